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
// The report as a word processor's document with the paper, orientation and margins of the print:
// the title lines as paragraphs, then one table in print order: the headings as a header row the
// word processor repeats on each page, each detail line a row with a cell per column (the
// column's place and width, its text aligned as printed and wrapped inside it), the lines of
// group headers and footers, totals and summary as rows of a cell per text. Rules become cell
// borders. The page header and footer repeat as the document's own from the second page on, with
// page numbers as fields, so the word processor lays out about as many pages as the print.
void exportRtf(const ReportDocument& doc, const QString& path);

// The CSV field as written: quoted when it holds a comma, a quote or a line break.
QString csvField(const QString& text);
// Text escaped for RTF: control characters of RTF escaped, hard line breaks as \line, non-ASCII
// as \uN followed by its Windows-1252 byte, or '?', as one \'xx escape.
QByteArray rtfEscape(const QString& text);

} // namespace velmora::printing
