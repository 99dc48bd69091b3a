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

// CSV and Excel hold the report as a table, as a reader reads it: the columns are the headings of
// the column-header band (or the texts of the first detail band when it has none); then every
// line of every band except page headers and footers makes a row in print order (the headings
// once, title, group headers, details, group footers, summary), each text under the column it
// lines up with.

// RFC 4180 quoting, UTF-8 with a byte-order mark, CRLF line ends; numbers plain (1972.50).
void exportCsv(const ReportDocument& doc, const QString& path);
// Numbers and dates as values formatted with the report's masks; headings and totals bold.
void exportXlsx(const ReportDocument& doc, const QString& path);
// The texts of every band, line by line at their heights, one RTF page per report page, with the
// rules, frames and pictures drawn at their places.
void exportRtf(const ReportDocument& doc, const QString& path);

// The CSV field as written: quoted when it holds a comma, a quote or a line break.
QString csvField(const QString& text);
// Text escaped for RTF: control characters of RTF escaped, hard line breaks as \line, non-ASCII
// as \uN followed by its Windows-1252 byte, or '?', as one \'xx escape.
QByteArray rtfEscape(const QString& text);

} // namespace velmora::printing
