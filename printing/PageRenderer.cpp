/*
 * Draws a document's pages with QPainter onto a printer, a PDF, or an image, and writes PDFs to
 * files or memory. Page ranges are 1-based and inclusive, clamped by clampRange() and then painted
 * page by page through drawPage(), which reads each page through ReportDocument::pageAt(). PDF
 * output goes through writePdfDocument() unless VELMORA_PDF_PAINTER=1 selects the painter's own
 * PDF. drawPage() maps millimetres to device pixels with a caller-given scale and builds fonts
 * lazily, once per call.
 */
#include "printing/PageRenderer.h"

#include "printing/PdfWriter.h"
#include "printing/PrintError.h"
#include "printing/TextMetrics.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <array>

namespace velmora::printing {

namespace {

QPageLayout pageLayout(const ReportDocument& doc)
{
    QPageSize::PageSizeId id = QPageSize::Letter;
    switch (doc.page.paper) {
    case PaperSize::Letter:
        id = QPageSize::Letter;
        break;
    case PaperSize::Legal:
        id = QPageSize::Legal;
        break;
    case PaperSize::A4:
        id = QPageSize::A4;
        break;
    case PaperSize::Custom:
        // Custom paper takes its millimetre size exactly, with no snapping to a named size. Like
        // the named sizes, it has zero margins, so millimetre positions count from the paper's
        // corner.
        return QPageLayout(
            QPageSize(doc.page.customSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
            doc.page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
            QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
    return QPageLayout(QPageSize(id),
                       doc.page.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

std::pair<int, int> clampRange(const ReportDocument& doc, int first, int last)
{
    const int count = doc.pageCount();
    // A last page of 0 or less, or beyond the end, means "to the end". With 10 pages, (0, 0) gives
    // 1..10; (12, 5) gives 10..5, which paints nothing.
    if (last <= 0 || last > count)
        last = count;
    first = std::clamp(first, 1, std::max(1, count));
    return {first, last};
}

void paintRange(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& doc, int first, int last,
                double pxPerMm)
{
    for (int page = first; page <= last; ++page) {
        // The device already holds a first page, so a new one is started only between pages.
        if (page > first)
            device.newPage();
        drawPage(painter, doc, page - 1, QPointF(0, 0), pxPerMm);
    }
}

// The painter's own PDF, kept to compare the writer's output against (VELMORA_PDF_PAINTER=1).
void paintPdfTo(QIODevice& device, const ReportDocument& doc, int first, int last)
{
    QPdfWriter writer(&device);
    writer.setResolution(1200);
    writer.setPageLayout(pageLayout(doc));
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Velmora"));
    QPainter painter;
    if (!painter.begin(&writer))
        throw PrintError(QStringLiteral("No se pudo generar el documento PDF."));
    if (doc.pageCount() > 0) {
        std::tie(first, last) = clampRange(doc, first, last);
        // At 1200 dpi this draws at about 47.24 pixels per millimetre.
        paintRange(painter, writer, doc, first, last, writer.resolution() / 25.4);
    }
    painter.end();
}

void writePdfTo(QIODevice& device, const ReportDocument& doc, int first, int last)
{
    // The environment is read once per process; later changes have no effect.
    static const bool painter = qEnvironmentVariableIntValue("VELMORA_PDF_PAINTER") == 1;
    if (painter) {
        paintPdfTo(device, doc, first, last);
        return;
    }
    if (doc.pageCount() > 0)
        std::tie(first, last) = clampRange(doc, first, last);
    else
        first = 1, last = 0;
    writePdfDocument(device, doc, first, last);
}

} // namespace

void drawPage(QPainter& painter, const ReportDocument& doc, int index, QPointF origin, double pxPerMm)
{
    if (index < 0 || index >= doc.pageCount())
        return;
    const PageView view = doc.pageAt(index);
    const Page& page = *view;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setBrush(Qt::NoBrush);

    // Fonts are given in points of the device: scale them so a point is 1/72 inch of paper.
    const double dpi = painter.device()->logicalDpiY();
    // Fonts are built in this device's logical points. Drawing at 300 dpi on a device reporting 96
    // gives 3.125, so a 10 pt font is made at 31.25 points and prints 10 pt tall on paper.
    const double fontScale = pxPerMm * 25.4 / dpi;
    std::vector<QFont> fonts(doc.fonts.size());
    std::vector<bool> made(doc.fonts.size(), false);
    // Per font, the advance of each Latin-1 letter (negative until measured): a text whose letters
    // add up to no more than its box fits without being shaped a second time just to find out.
    std::vector<std::array<float, 256>> advances(doc.fonts.size());
    int currentFont = -1;
    // Each font is built once per call, and setFont runs only when the font changes between
    // consecutive texts.
    auto useFont = [&](int i) {
        if (!made[size_t(i)]) {
            const FontSpec& fontSpec = doc.fonts[size_t(i)];
            fonts[size_t(i)] = text::qfont(fontSpec, fontSpec.pointSize * fontScale);
            advances[size_t(i)].fill(-1);
            made[size_t(i)] = true;
        }
        if (i != currentFont) {
            painter.setFont(fonts[size_t(i)]);
            currentFont = i;
        }
    };
    // Measures with painter.font(), which is only right after useFont(font) has run. Any character
    // outside Latin-1 answers "not sure" and leaves the decision to the exact width check.
    auto surelyFits = [&](int font, const QString& s, double width) {
        std::array<float, 256>& table = advances[size_t(font)];
        double sum = 0;
        for (QChar c : s) {
            const char16_t u = c.unicode();
            if (u >= 256)
                return false;
            if (table[u] < 0)
                table[u] = float(QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(c));
            sum += table[u];
            if (sum > width)
                return false;
        }
        // Kerning only brings letters closer; a small margin covers rounding.
        return sum <= width * 0.98;
    };
    auto map = [&](const Primitive& p) {
        return QRectF(origin.x() + p.x * pxPerMm, origin.y() + p.y * pxPerMm, p.w * pxPerMm, p.h * pxPerMm);
    };
    auto usePen = [&](float width) {
        // Pens are never thinner than half a device pixel, so hairlines still show at low
        // resolutions.
        QPen pen(Qt::black, std::max(0.5, width * pxPerMm));
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
    };
    QPen textPen(Qt::black);

    for (const Primitive& p : page.primitives) {
        switch (p.kind) {
        case Primitive::Text: {
            if (p.text.isEmpty())
                continue;
            useFont(p.font);
            painter.setPen(textPen);
            const QRectF r = map(p);
            const int align = p.alignment;
            if (p.flow == TextFlow::Wrap) {
                // Lines were broken when the report was generated; draw them as they are.
                const double lh = text::lineHeight(doc.fonts[p.font]) * pxPerMm;
                const int h = align & Qt::AlignHorizontal_Mask;
                const QStringList lines = textLines(p.text);
                for (int i = 0; i < lines.size(); ++i)
                    painter.drawText(QRectF(r.x(), r.y() + i * lh, r.width(), lh),
                                     h | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, lines.at(i));
            } else if (p.flow == TextFlow::Clip && !surelyFits(p.font, p.text, r.width()) &&
                       text::width(p.text, doc.fonts[p.font]) > p.w) {
                // A value cut at its box reads from its start and ends in an ellipsis, whole
                // letters only, clear of the next column.
                const QString cut = text::elide(p.text, doc.fonts[p.font], p.w - text::cutGapMm);
                painter.drawText(r,
                                 (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft | Qt::TextDontClip |
                                     Qt::TextSingleLine,
                                 cut);
            } else {
                // Texts that fit, and flows other than Clip and Wrap, are drawn whole with their
                // own alignment and are not clipped.
                painter.drawText(r, align | Qt::TextDontClip | Qt::TextSingleLine, p.text);
            }
            break;
        }
        case Primitive::Line: {
            usePen(p.penWidth);
            const QPointF a(origin.x() + p.x * pxPerMm, origin.y() + p.y * pxPerMm);
            painter.drawLine(a, a + QPointF(p.w * pxPerMm, p.h * pxPerMm));
            break;
        }
        case Primitive::Rect:
            usePen(p.penWidth);
            painter.drawRect(map(p));
            break;
        case Primitive::Fill:
            painter.fillRect(map(p), Qt::black);
            break;
        case Primitive::Image:
            // An image index outside the document's images draws nothing.
            if (p.image >= 0 && size_t(p.image) < doc.images.size())
                painter.drawImage(map(p), doc.images[size_t(p.image)]);
            break;
        }
    }
    painter.restore();
}

void printPages(const ReportDocument& doc, QPrinter& printer, int first, int last)
{
    if (doc.pageCount() == 0)
        return;
    std::tie(first, last) = clampRange(doc, first, last);
    // Full-page mode together with the zero-margin layout puts the painter's origin at the paper's
    // corner, matching the primitives' coordinates.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(doc));
    if (printer.docName().isEmpty())
        printer.setDocName(doc.title);
    QPainter painter;
    if (!painter.begin(&printer))
        throw PrintError(
            QStringLiteral("No se pudo iniciar la impresión en \"%1\".").arg(printer.printerName()));
    paintRange(painter, printer, doc, first, last, printer.resolution() / 25.4);
    painter.end();
}

void writePdf(const ReportDocument& doc, const QString& path, int first, int last)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw PrintError(
            QStringLiteral("No se pudo crear el archivo \"%1\": %2").arg(path, file.errorString()));
    writePdfTo(file, doc, first, last);
    // Write errors can surface only when the data is flushed, so they are checked after flushing
    // and not just after opening.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw PrintError(
            QStringLiteral("No se pudo escribir el archivo \"%1\": %2").arg(path, file.errorString()));
}

QByteArray pdfData(const ReportDocument& doc, int first, int last)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writePdfTo(buffer, doc, first, last);
    return bytes;
}

QImage pageImage(const ReportDocument& doc, int index, double dpi)
{
    const QSizeF mm = doc.pageSize();
    const double pxPerMm = dpi / 25.4;
    QImage img(qRound(mm.width() * pxPerMm), qRound(mm.height() * pxPerMm),
               QImage::Format_ARGB32_Premultiplied);
    // Dots per metre: 96 dpi gives 3780. An A4 page (210 mm) at 96 dpi is about 794 pixels wide.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // The image is filled white first, because drawPage() paints no background.
    img.fill(Qt::white);
    QPainter painter(&img);
    drawPage(painter, doc, index, QPointF(0, 0), pxPerMm);
    painter.end();
    return img;
}

} // namespace velmora::printing
