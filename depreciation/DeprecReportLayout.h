#pragma once

#include "printing/ReportDefinition.h"

#include <QStringList>

#include <memory>

namespace velmora {

class Dataset;
namespace printing {
class ReportDocument;
class TPrevisualizar;
} // namespace printing

// The shared layout of the depreciation reports: company header, title, the run's date and
// description when there is a run, the column headings, one line per classification and the totals.
struct DeprecReportSpec
{
    printing::Orientation orientation = printing::Orientation::Portrait;
    QString title;        // centred in bold
    QString subtitle;     // under the title (the year), when not empty
    bool showRun = false; // "Fecha de la depreciación" and "Descripción"
    QString runFecha;     // printed text
    QString runDescripcion;
    QStringList headings; // one per column; "\n" splits a heading in two lines
    QStringList fields;   // one per column; the first is the classification's name
};

printing::ReportDefinition deprecReportDefinition(const DeprecReportSpec& form);

// Generates `form` over `main`'s rows, with the company data of the data module.
std::shared_ptr<const printing::ReportDocument> generateDeprecReport(DeprecReportSpec form, Dataset& main);

// Shows `doc` in a new preview; `main` is closed when the preview closes.
printing::TPrevisualizar* previewDeprecReport(std::shared_ptr<const printing::ReportDocument> doc,
                                              Dataset* main);

// The run's date and description as printed in the header.
void readRun(Dataset& run, QString& fecha, QString& descripcion);

} // namespace velmora
