#pragma once

#include "printing/PageModel.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>

class QPainter;
class QPrinter;

namespace velmora::printing {

// The one drawing of a page, for the preview, the printer, PDF files and page pictures.
// `index` is 0-based; the page's top-left corner goes to `origin` (device coordinates) and one
// millimetre spans `pxPerMm` device pixels.
void drawPage(QPainter& painter, const ReportDocument& doc, int index, QPointF origin, double pxPerMm);

// Pages are 1-based and inclusive below; last = 0 means up to the end.

// Prints on a printer already chosen; the paper and orientation are the report's.
void printPages(const ReportDocument& doc, QPrinter& printer, int first = 1, int last = 0);
// Writes a PDF whose texts stay texts. Throws PrintError when the file cannot be written.
void writePdf(const ReportDocument& doc, const QString& path, int first = 1, int last = 0);
QByteArray pdfData(const ReportDocument& doc, int first = 1, int last = 0);
// A raster picture of one page (0-based) at `dpi`, white background.
QImage pageImage(const ReportDocument& doc, int index, double dpi);

} // namespace velmora::printing
