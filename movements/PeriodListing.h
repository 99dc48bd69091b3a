#pragma once

#include "printing/CompanyData.h"
#include "printing/ReportDefinition.h"
#include "ui/DatasetModel.h"

#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>

class QPushButton;
class QTableView;
class QVBoxLayout;

namespace velmora {

class Dataset;
namespace ui {
class DateBox;
}
namespace printing {
class TPrevisualizar;
class ReportDocument;
} // namespace printing

// What the period listings and their reports share: the "Del" / "Al" pickers, the period bound to a
// statement, the listing grid and side panel, and the company block at the top of a report page.

// The "Del" / "Al" pickers of a period listing: yesterday and today when the window opens. Laid out
// in a row, or one under the other with each caption above its picker.
class PeriodPicker : public QWidget
{
    Q_OBJECT
public:
    explicit PeriodPicker(Qt::Orientation orientation, QWidget* parent = nullptr);

    QDate from() const;
    QDate to() const;
    // Both dates at once: one periodChanged, not two.
    void setPeriod(const QDate& from, const QDate& to);

    ui::DateBox* Del = nullptr;
    ui::DateBox* Al = nullptr;

Q_SIGNALS:
    // Either date changed.
    void periodChanged();
};

namespace period {

// The pickers' first day: yesterday; last day: today (the workstation's calendar).
QDate defaultFrom();
QDate defaultTo();

// The date as the user reads it ("dd/MM/yyyy"), the text handed to the reports.
QString shortText(const QDate& d);
// Back from that text; invalid when it is not a date.
QDate fromShortText(const QString& text);

// Binds a whole-day period to a statement written with condition(column):
//   COLUMN >= :PFE and COLUMN < :DIASIGUIENTE
// so both days count whole, even for values holding a time of day.
void bindPeriod(Dataset& ds, const QDate& from, const QDate& to);
QString condition(const QString& column);

// Reads `ds` again for the period the picker shows (opening it the first time).
void requery(Dataset& ds, const PeriodPicker& picker);

} // namespace period

// A listing's grid column; width 0 leaves the width to the grid.
ui::GridColumn listingColumn(const char* field, const QString& title, int width = 0);

// Makes `grid` a read-only, striped listing of `ds` with these columns and returns its model.
ui::DatasetModel* setupListingGrid(QTableView* grid, Dataset* ds, QVector<ui::GridColumn> columns);

// The right-hand column of a listing window: the period, then the buttons, from the top.
QVBoxLayout* listingSidePanel(PeriodPicker* period, const QList<QPushButton*>& buttons);

// Where addCompanyHeader puts its parts, in band mm.
struct CompanyHeaderLayout
{
    QRectF logo{2.1, 2.1, 50, 24};
    // Left edge of the company texts, right of the logo; they end at the header's right edge.
    double textLeft = 56;
    // A bold line under the company texts (the period of a list); none when empty.
    QString extraLine;
    // The least height the header returns, so titles keep below the logo.
    double minHeight = 27;
};

// The top of a report page: the logo at the top left; RAZONSOCIAL, DIRECCION and TELEFONOS as the
// shared company block at the top right, then the extra line (when given) and the date and time of
// printing, right-aligned. Returns the height it takes, in mm; titles go below it.
double addCompanyHeader(printing::Band& band, const CompanyData& company, double rightEdge,
                        const CompanyHeaderLayout& layout = {});

// Shows a generated report in a new preview window; `data` (the report's query) closes with it.
printing::TPrevisualizar* previewKeepingData(std::shared_ptr<const printing::ReportDocument> document,
                                             Dataset* data);

// A report's query on the data module's present connection, made again when the connection changed
// (a new file or a new start); returned closed.
Dataset* reportQuery(QObject* owner, Dataset*& current, const char* name, const QString& sql);

// A period list's document: its query "QRes1" (kept in `query`, see reportQuery) read for the days
// `from` to `to`, laid out by `definition`. The rows stay open for previewKeepingData.
std::shared_ptr<const printing::ReportDocument>
generatePeriodReport(QObject* owner, Dataset*& query, const QString& sql, const QDate& from, const QDate& to,
                     const printing::ReportDefinition& definition);

// The end of a period list `width` mm wide: a rule under its last line, and the page number centred
// at the foot of each page.
void addListEnd(printing::ReportDefinition& r, double width);

} // namespace velmora
