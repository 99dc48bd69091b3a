#pragma once

#include "printing/ReportDefinition.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>

class QDateEdit;
class QWidget;

namespace velmora {

class Dataset;

// What the period listings and their reports share: the "Del"/"Al" pickers, the period bound to a
// statement and the company block at the top of a report page.
namespace period {

// A date picker with its drop-down calendar, showing dates as the grids do.
QDateEdit* makeDatePicker(QWidget* parent, const QString& objectName, const QDate& initial);

// The pickers' first day: yesterday; last day: today (the workstation's calendar).
QDate defaultFrom();
QDate defaultTo();

// The date as the user reads it ("dd/MM/yyyy"), the text handed to the reports.
QString shortText(const QDate& d);
// Back from that text; invalid when it is not a date.
QDate fromShortText(const QString& text);

// Binds a whole-day period to a statement written as
//   COLUMN >= :PFE and COLUMN < :DIASIGUIENTE
// so both days count whole, even for values holding a time of day.
void bindPeriod(Dataset& ds, const QDate& from, const QDate& to);
QString condition(const QString& column);

} // namespace period

// The organisation's data printed at the top of the reports, read from the data module's DAT.
struct CompanyData
{
    QString razonSocial;
    QString direccion;
    QString telefonos;
    QByteArray logo;

    static CompanyData fromDM1();
};

// The top of a report page: the logo at the top left; RAZONSOCIAL, DIRECCION and TELEFONOS as the
// shared company block at the top right, then `extraLine` (bold, when given) and the date and time of
// printing, right-aligned. Returns the height it takes, in mm; titles go below it.
double addCompanyHeader(printing::Band& band, const CompanyData& company, double rightEdge,
                        const QString& extraLine = {});

} // namespace velmora

namespace velmora {
namespace printing {
class TPrevisualizar;
class ReportDocument;
} // namespace printing

// Shows a generated report in a new preview window; `data` (the report's query) closes with it.
printing::TPrevisualizar* previewKeepingData(std::shared_ptr<const printing::ReportDocument> document,
                                             Dataset* data);

// A report's query on the data module's present connection, made again when the connection changed
// (a new file or a new start).
Dataset* reportQuery(QObject* owner, Dataset*& current, const char* name, const QString& sql);

} // namespace velmora
