#pragma once

#include "ui/DatasetModel.h"

#include <QColor>

class QAbstractItemView;
class QTableView;
class QWidget;

namespace velmora {

// Colours of the shared striped grid painter, set once when the main window is first shown.
struct StripeColors
{
    QColor evenBackground;
    QColor evenText;
    QColor oddBackground;
    QColor oddText;
    QColor currentBackground;
    QColor currentText;
};
StripeColors& stripeColors();

// Wires the shared grid and edit-box behaviour into every control of `container` that has not been
// given its own: for grids (QTableView over a ui::DatasetModel) whose dynamic property "Tag" is 0 or
// unset — wheel paging, title-click sort, striped painting, Enter saves and moves on; for line edits —
// select-all on entering, focus on click. Runs on every showing without piling up.
void PrepareFormControls(QWidget* container);

// The grid mouse-wheel handling: wheel down moves the grid's dataset two rows forward, up two back.
void attachGridWheel(QAbstractItemView* grid);

// The striped painting of PrepareFormControls, as a colour hook (uses stripeColors()).
void stripedPainting(const Dataset& ds, int row, bool current, ui::CellColors& colors);

// The fixed striped painter windows call from their own grid painting: white / RGB FAF6FA by record
// number, the current row RGB A2A0A2 with white text.
void PaintStripedRow(const Dataset& ds, int row, bool current, ui::CellColors& colors);

} // namespace velmora
