#pragma once

#include "import/JetImport.h"
#include "printing/PageModel.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;

namespace velmora {

// The summary of an import shown to the user before the new inventory opens: per table the rows
// read and written and each money column's sum before and after, every difference and every row
// that could not be stored standing out in red. "Imprimir" shows the same summary in the preview,
// which prints and exports it like any report.
class ImportSummaryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImportSummaryDialog(ImportSummary summary, QWidget* parent = nullptr);

    const ImportSummary& summary() const { return m_summary; }

    QLabel* verdict = nullptr;
    QTableWidget* tables = nullptr;   // one row per money column (one for a table without money)
    QTableWidget* rejected = nullptr; // hidden when every row was stored
    QPushButton* printButton = nullptr;
    QPushButton* okButton = nullptr;

    // The column captions of `tables`, and the texts of its result column.
    static QStringList tableColumns();
    static QString equalText();
    static QString differentText();

public Q_SLOTS:
    // Opens the preview of the summary; returns it for tests.
    QWidget* printSummary();

private:
    void fillTables();
    void fillRejected();

    ImportSummary m_summary;
};

namespace importsummary {

// An amount of ten-thousandths written whole: thousands separated, four decimals, so that two sums
// that differ by one ten-thousandth never look alike.
QString exactAmount(qint64 units);
// The one sentence that says whether everything came over.
QString verdictText(const ImportSummary& summary);
// The summary laid out as a report: the tables with their counts and sums, then the rows not stored.
std::shared_ptr<printing::ReportDocument> report(const ImportSummary& summary);

} // namespace importsummary
} // namespace velmora
