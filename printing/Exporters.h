#pragma once

#include "printing/PageModel.h"

#include <QString>

namespace velmora::printing {

// The file formats of "Exportar", in the order of the save dialog's filters.
enum class ExportFormat
{
    Pdf,
    Csv,
    Xlsx,
    Rtf
};

// Writes the whole report to `path`. Throws PrintError when the file cannot be written.
void exportReport(const ReportDocument& doc, ExportFormat format, const QString& path);

// One line per detail band, its texts left to right; RFC 4180 quoting, UTF-8, CRLF line ends.
void exportCsv(const ReportDocument& doc, const QString& path);
// One row per detail band, one cell per text left to right; amounts and counts as numbers.
void exportXlsx(const ReportDocument& doc, const QString& path);
// The texts of every band, line by line in reading order, one RTF page per report page.
void exportRtf(const ReportDocument& doc, const QString& path);

// The CSV field as written: quoted when it holds a comma, a quote or a line break.
QString csvField(const QString& text);
// Text escaped for RTF: control characters of RTF escaped, non-ASCII as \uN?.
QByteArray rtfEscape(const QString& text);

} // namespace velmora::printing
