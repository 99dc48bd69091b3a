#pragma once

#include <QString>

class QTableView;

namespace velmora {

class Dataset;

// Puts a data grid on the clipboard as tab-separated text: a line of column titles (letters a-z in
// capitals), then one line per row with the stored values as plain text, each line ended by CR LF.
// A grid without rows leaves the clipboard empty.
void CopiarGrid(QTableView* grid);

// The text CopiarGrid puts on the clipboard.
QString gridCopyText(QTableView* grid);

// A value as plain text, not in the grid's display format: amounts with the decimals they need
// ("1234.5"), dates as the engine writes them, yes/no as "Verdadero"/"Falso".
QString plainText(const Dataset& ds, int row, const QString& field);

} // namespace velmora
