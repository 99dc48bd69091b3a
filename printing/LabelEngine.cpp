/*
 * Turns a label report and a data source into a ReportDocument with one Detail band per printed
 * label, then sends it to a printer or to a PDF, HTML, RTF or plain-text file. generateLabels
 * walks the source's rows and repeats each row `settings.copies` times. For each label it asks the
 * report where that label goes and has LabelPainter turn the items into primitives, scaled by the
 * settings' percentages. Barcodes that cannot be laid out become crossed boxes: they are counted,
 * and the problem with each distinct code is collected for a warning. LabelEngine::execute ties
 * these steps together and reports each failure it meets as an app message rather than passing it
 * on.
 */
#include "printing/LabelEngine.h"

#include "printing/Exporters.h"
#include "printing/PageRenderer.h"
#include "printing/PrintError.h"
#include "printing/PrintSink.h"
#include "printing/ReportSource.h"
#include "printing/TextMetrics.h"
#include "ui/AppMessage.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace velmora::printing {

namespace {

// A null value gives an empty string. Any other value is converted to text and trimmed.
QString valueText(const ReportSource& source, const QString& field)
{
    const QVariant v = source.value(field);
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Places one label's primitives on a page, mapping label millimetres to paper millimetres.
class LabelPainter
{
public:
    // Scales label millimetres by scaleX/scaleY percent and adds the left margin unscaled. For
    // example, scaleX 90, leftMargin 5 and origin.x 40 put the label's left edge at 5 + 40 * 0.9 =
    // 41 mm.
    LabelPainter(ReportDocument& doc, Page& page, const LabelSettings& s, QPointF origin)
        : m_doc(doc), m_page(page), m_sx(s.scaleX / 100.0), m_sy(s.scaleY / 100.0),
          m_origin(s.leftMargin + origin.x() * m_sx, origin.y() * m_sy)
    {
    }

    QRectF map(const QRectF& r) const
    {
        return QRectF(m_origin.x() + r.x() * m_sx, m_origin.y() + r.y() * m_sy, r.width() * m_sx,
                      r.height() * m_sy);
    }

    // Appends to the page's primitives, so each primitive lands inside the band whose `first` was
    // taken before painting began. The returned reference is valid only until the next primitive
    // is added.
    Primitive& add(Primitive::Kind kind, const QRectF& labelRect)
    {
        Primitive& p = m_page.primitives.emplace_back();
        p.kind = kind;
        const QRectF r = map(labelRect);
        p.x = float(r.x());
        p.y = float(r.y());
        p.w = float(r.width());
        p.h = float(r.height());
        return p;
    }

    // Only the vertical factor scales the size. A label squeezed sideways keeps its text height,
    // so its text is cut or wrapped sooner.
    FontSpec scaled(const FontSpec& f) const
    {
        FontSpec s = f;
        s.pointSize = f.pointSize * m_sy;
        return s;
    }

    // An empty value adds no primitive. Wrapped text gets top alignment and one-line text gets
    // vertical centring, while the horizontal alignment comes from the item.
    void text(const QString& value, const QRectF& box, const FontSpec& font, Qt::Alignment align, bool wrap)
    {
        if (value.isEmpty())
            return;
        const FontSpec f = scaled(font);
        QString shown = value;
        TextFlow flow = TextFlow::Clip;
        if (wrap) {
            const QRectF r = map(box);
            QStringList lines = text::wrap(value, f, r.width());
            const double lh = text::lineHeight(f);
            // The number of lines kept is as many whole lines as fit in the box, with 0.01 mm of
            // slack for rounding and never fewer than one. For example, a 10 mm box with 4.2 mm
            // lines keeps floor(10.01 / 4.2) = 2 lines.
            const int fit = std::max(1, int(std::floor((r.height() + 0.01) / lh)));
            if (lines.size() > fit)
                lines = lines.mid(0, fit);
            shown = lines.join(QChar::LineSeparator);
            flow = TextFlow::Wrap;
        } else {
            shown.replace(u'\n', u' ').remove(u'\r');
            // Cut at a whole letter, a little inside the box, so no half glyph shows on any device.
            const double room = map(box).width() - 0.2;
            if (text::width(shown, f) > room) {
                qsizetype fits = 1, tooLong = shown.size(); // a prefix that fits, one that does not
                // This is a binary search that keeps `fits` as a prefix that fits and `tooLong` as
                // one that does not, stopping when they are one character apart.
                while (tooLong - fits > 1) {
                    const qsizetype mid = (fits + tooLong) / 2;
                    (text::width(shown.left(mid), f) <= room ? fits : tooLong) = mid;
                }
                shown = shown.left(fits).trimmed();
            }
        }
        Primitive& p = add(Primitive::Text, box);
        p.text = shown;
        p.flow = flow;
        p.font = quint16(m_doc.fontIndex(f));
        p.alignment = quint16((align & Qt::AlignHorizontal_Mask) | (wrap ? Qt::AlignTop : Qt::AlignVCenter));
    }

    void line(const QRectF& r, double pen)
    {
        Primitive& p = add(Primitive::Line, r);
        // The pen scales by the smaller factor, so a stretched label does not get heavier strokes.
        p.penWidth = float(pen * std::min(m_sx, m_sy));
    }

    void frame(const QRectF& r, double pen)
    {
        Primitive& p = add(Primitive::Rect, r);
        p.penWidth = float(pen * std::min(m_sx, m_sy));
    }

    void image(int index, const QSize& size, const QRectF& box)
    {
        // Keeps the picture's proportions, centred in its box.
        QSizeF s = QSizeF(size).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF r(box.x() + (box.width() - s.width()) / 2, box.y() + (box.height() - s.height()) / 2,
                       s.width(), s.height());
        Primitive& p = add(Primitive::Image, r);
        p.image = index;
    }

    // False (and a mark drawn instead) when the code cannot be printed as a barcode.
    bool barcode(const LabelItem& it, const QString& code, QString& problem)
    {
        const double barHeight = it.barHeight();
        const BarcodeShape shape =
            layoutBarcode(it.symbology, code, it.rect.width() * m_sx, barHeight * m_sy, it.moduleWidth);
        const QRectF bars(it.rect.x(), it.rect.y(), it.rect.width(), barHeight);
        if (shape.ok()) {
            const QRectF box = map(bars);
            for (const QRectF& m : shape.modules) {
                Primitive& p = m_page.primitives.emplace_back();
                p.kind = Primitive::Fill;
                p.x = float(box.x() + m.x());
                p.y = float(box.y() + m.y());
                p.w = float(m.width());
                p.h = float(m.height());
            }
        } else {
            // A crossed box: nobody scans it, and nobody takes it for a code.
            frame(bars, 0.3);
            // The two diagonals run top-left to bottom-right and bottom-left to top-right. The
            // second uses a negative height to go upward.
            line(QRectF(bars.topLeft(), bars.size()), 0.3);
            line(QRectF(bars.bottomLeft(), QSizeF(bars.width(), -bars.height())), 0.3);
            problem = shape.error;
        }
        // The human-readable text sits below the bars, in the item's text height, whether the code
        // printed or not.
        if (it.humanReadable)
            text(code, QRectF(it.rect.x(), it.rect.y() + barHeight, it.rect.width(), it.textHeight()),
                 it.font, Qt::AlignHCenter, false);
        return shape.ok();
    }

private:
    ReportDocument& m_doc;
    Page& m_page;
    double m_sx, m_sy;
    QPointF m_origin;
};

QString marksMessage(const LabelRun& run)
{
    // run.marked counts labels while run.problems holds one line per distinct code, so the two
    // numbers can differ.
    QString text =
        run.marked == 1
            ? QStringLiteral("1 etiqueta se imprimió con una marca en lugar del código de barras:")
            : QStringLiteral("%1 etiquetas se imprimieron con una marca en lugar del código de barras:")
                  .arg(run.marked);
    constexpr int Shown = 10;
    for (int i = 0; i < std::min<int>(Shown, int(run.problems.size())); ++i)
        text += u'\n' + run.problems.at(i);
    // At most ten codes are listed. For example, 12 problem codes show ten lines and "... y 2
    // códigos más."
    if (run.problems.size() > Shown)
        text += QStringLiteral("\n... y %1 códigos más.").arg(run.problems.size() - Shown);
    return text;
}

// Plain text on a character grid, as a line printer would put it.
void exportText(const ReportDocument& doc, const QString& path)
{
    // Uses a grid of 10 characters per inch and 6 lines per inch. An A4 page of 210 × 297 mm gives
    // ceil(82.68) = 83 columns and ceil(70.16) = 71 rows. Only text primitives are written.
    constexpr double Cpi = 10.0, Lpi = 6.0, MmPerInch = 25.4;
    const QSizeF size = doc.pageSize();
    const int columns = int(std::ceil(size.width() / MmPerInch * Cpi));
    const int rows = int(std::ceil(size.height() / MmPerInch * Lpi));
    QString out;
    for (size_t pi = 0; pi < doc.pages.size(); ++pi) {
        QStringList grid(rows, QString(columns, u' '));
        for (const Primitive& p : doc.pages[pi].primitives) {
            if (p.kind != Primitive::Text || p.text.isEmpty())
                continue;
            const int col = std::clamp(int(std::lround(p.x / MmPerInch * Cpi)), 0, columns - 1);
            const int width = std::max(1, int(p.w / MmPerInch * Cpi));
            // A one-line text goes on the line that holds its box's middle.
            const double top = p.flow == TextFlow::Wrap ? std::lround(p.y / MmPerInch * Lpi)
                                                        : std::floor((p.y + p.h / 2) / MmPerInch * Lpi);
            int row = std::clamp(int(top), 0, rows - 1);
            for (QString line : p.text.split(QChar::LineSeparator)) {
                if (row >= rows)
                    break;
                line = line.left(width);
                const int h = p.alignment & Qt::AlignHorizontal_Mask;
                int at = col;
                // Right or centre alignment is measured within the primitive's width in columns.
                // The start is then clamped to the grid, and the line overwrites the spaces that
                // are already there.
                if (h & Qt::AlignRight)
                    at = col + width - int(line.size());
                else if (h & Qt::AlignHCenter)
                    at = col + (width - int(line.size())) / 2;
                at = std::clamp(at, 0, columns - 1);
                grid[row].replace(at, std::min<qsizetype>(line.size(), columns - at),
                                  line.left(columns - at));
                ++row;
            }
        }
        // Trailing spaces and trailing blank rows are dropped. Pages are separated by a form feed,
        // and lines end in CR LF.
        for (QString& line : grid)
            while (line.endsWith(u' '))
                line.chop(1);
        while (!grid.isEmpty() && grid.last().isEmpty())
            grid.removeLast();
        if (pi > 0)
            out += u'\f';
        out += grid.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
    QFile file(path);
    // Writes the output as UTF-8. Failing to open, write or flush the file throws a PrintError
    // that names the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out.toUtf8()) < 0 ||
        !file.flush())
        throw PrintError(
            QStringLiteral("No se pudo escribir el archivo \"%1\": %2").arg(path, file.errorString()));
}

QString mm(double v)
{
    // Gives two decimals plus the unit, the form the CSS lengths below use.
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

// Each page a box of its paper size: texts as positioned blocks, shapes and bars in one SVG.
void exportHtml(const ReportDocument& doc, const QString& path)
{
    // The SVG's viewBox is the page size, so shapes use page millimetres directly as user units.
    // Texts and images are placed as absolute elements after the SVG, which puts them above the
    // shapes.
    const QSizeF size = doc.pageSize();
    QString out;
    out += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n<style>\n"
                          ".page{position:relative;width:%2;height:%3;margin:0 auto 8mm;background:#fff;"
                          "overflow:hidden;page-break-after:always;box-shadow:0 0 2mm #999}\n"
                          ".page svg,.page div,.page img{position:absolute}\n"
                          ".t{white-space:pre;overflow:hidden;line-height:1.15}\n"
                          "body{background:#ddd}\n</style></head><body>\n")
               .arg(doc.title.toHtmlEscaped(), mm(size.width()), mm(size.height()));
    std::vector<QString> images;
    // Each image is encoded once as a PNG data URI, and its position matches the index that
    // primitives use.
    for (const QImage& img : doc.images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        images.push_back(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    }
    for (const Page& page : doc.pages) {
        out += QStringLiteral("<div class=\"page\">\n<svg style=\"left:0;top:0\" width=\"%1\" height=\"%2\" "
                              "viewBox=\"0 0 %3 %4\">\n")
                   .arg(mm(size.width()), mm(size.height()))
                   .arg(size.width())
                   .arg(size.height());
        QString texts;
        for (const Primitive& p : page.primitives) {
            switch (p.kind) {
            // A rect with no fill attribute is filled black, which is how the barcode modules
            // show.
            case Primitive::Fill:
                out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>\n")
                           .arg(p.x)
                           .arg(p.y)
                           .arg(p.w)
                           .arg(p.h);
                break;
            case Primitive::Rect:
                out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"none\" "
                                      "stroke=\"#000\" stroke-width=\"%5\"/>\n")
                           .arg(p.x)
                           .arg(p.y)
                           .arg(p.w)
                           .arg(p.h)
                           .arg(std::max(0.1f, p.penWidth));
                break;
            case Primitive::Line:
                out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"#000\" "
                                      "stroke-width=\"%5\"/>\n")
                           .arg(p.x)
                           .arg(p.y)
                           .arg(p.x + p.w)
                           .arg(p.y + p.h)
                           .arg(std::max(0.1f, p.penWidth));
                break;
            case Primitive::Image:
                // Image primitives whose index has no image are skipped.
                if (p.image >= 0 && size_t(p.image) < images.size())
                    texts += QStringLiteral("<img src=\"%1\" style=\"left:%2;top:%3;width:%4;height:%5\">\n")
                                 .arg(images[size_t(p.image)], mm(p.x), mm(p.y), mm(p.w), mm(p.h));
                break;
            case Primitive::Text: {
                const FontSpec& f = doc.fonts[p.font];
                const int h = p.alignment & Qt::AlignHorizontal_Mask;
                const QString align = (h & Qt::AlignRight)     ? QStringLiteral("right")
                                      : (h & Qt::AlignHCenter) ? QStringLiteral("center")
                                                               : QStringLiteral("left");
                QString body = p.text.toHtmlEscaped();
                // Wrapped lines are joined by LineSeparator, which becomes a <br> here. The CSS
                // class keeps other spaces as they are.
                body.replace(QChar::LineSeparator, QStringLiteral("<br>"));
                texts += QStringLiteral("<div class=\"t\" style=\"left:%1;top:%2;width:%3;height:%4;"
                                        "font:%5%6%7pt '%8';text-align:%9\">")
                             .arg(mm(p.x), mm(p.y), mm(p.w), mm(p.h),
                                  f.italic ? QStringLiteral("italic ") : QString(),
                                  f.bold ? QStringLiteral("bold ") : QString(), QString::number(f.pointSize),
                                  f.family.toHtmlEscaped(), align) +
                         body + QStringLiteral("</div>\n");
                break;
            }
            }
        }
        out += QStringLiteral("</svg>\n") + texts + QStringLiteral("</div>\n");
    }
    out += QStringLiteral("</body></html>\n");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out.toUtf8()) < 0 ||
        !file.flush())
        throw PrintError(
            QStringLiteral("No se pudo escribir el archivo \"%1\": %2").arg(path, file.errorString()));
}

} // namespace

// Restarts the source at its first row. Each row is printed `copies` times, and `copies` is never
// less than one. A logo, when there is one, is image 0.
LabelRun generateLabels(const LabelReport& report, ReportSource& source, const LabelSettings& settings,
                        const QImage& logo)
{
    LabelRun run;
    auto doc = std::make_shared<ReportDocument>();
    doc->title = settings.jobTitle;
    doc->page = report.page;
    doc->printTime = QDateTime::currentDateTime();
    int logoIndex = -1;
    if (!logo.isNull()) {
        doc->images.push_back(logo);
        logoIndex = 0;
    }
    const int copies = std::max(1, settings.copies);
    QStringList problemCodes;
    for (source.first(); !source.atEnd(); source.next()) {
        for (int copy = 0; copy < copies; ++copy) {
            // The place comes from how many labels have been laid so far, so copies and rows fill
            // positions in order. Pages are added until that page exists.
            const LabelReport::Place place = report.place(run.labels);
            while (int(doc->pages.size()) <= place.page)
                doc->pages.emplace_back();
            Page& page = doc->pages[size_t(place.page)];
            BandRecord band;
            band.kind = BandKind::Detail;
            // The band covers the primitives this label adds. Its top is the label's mapped
            // origin, and its height is the label height scaled by scaleY.
            band.first = int(page.primitives.size());
            LabelPainter painter(*doc, page, settings, place.origin);
            band.top = float(painter.map(QRectF(QPointF(0, 0), report.labelSize)).y());
            band.height = float(report.labelSize.height() * settings.scaleY / 100.0);
            bool marked = false;
            for (const LabelItem& it : report.items) {
                switch (it.kind) {
                case LabelItemKind::Barcode: {
                    const QString code = valueText(source, it.field);
                    QString problem;
                    if (!painter.barcode(it, code, problem)) {
                        marked = true;
                        const QString shown = code.isEmpty() ? QStringLiteral("(sin código)") : code;
                        // A code is listed once however many labels carry it, and an empty code is
                        // shown as "(sin código)".
                        if (!problemCodes.contains(shown)) {
                            problemCodes << shown;
                            run.problems << QStringLiteral("%1: %2").arg(shown, problem);
                        }
                    }
                    break;
                }
                case LabelItemKind::Field:
                    painter.text(valueText(source, it.field), it.rect, it.font, it.alignment, it.wrap);
                    break;
                case LabelItemKind::Text:
                    painter.text(it.text, it.rect, it.font, it.alignment, it.wrap);
                    break;
                case LabelItemKind::Line:
                    painter.line(it.rect, it.penWidth);
                    break;
                case LabelItemKind::Frame:
                    painter.frame(it.rect, it.penWidth);
                    break;
                case LabelItemKind::Logo:
                    if (logoIndex >= 0)
                        painter.image(logoIndex, logo.size(), it.rect);
                    break;
                }
            }
            band.count = int(page.primitives.size()) - band.first;
            page.bands.push_back(band);
            ++run.labels;
            // A label counts as marked once, however many of its barcodes failed.
            if (marked)
                ++run.marked;
        }
    }
    run.doc = std::move(doc);
    return run;
}

void exportLabels(const ReportDocument& doc, LabelFileFormat format, const QString& path)
{
    // PDF and RTF are written by code outside this file. HTML and text use the exporters above.
    switch (format) {
    case LabelFileFormat::Pdf:
        writePdf(doc, path);
        break;
    case LabelFileFormat::Html:
        exportHtml(doc, path);
        break;
    case LabelFileFormat::Rtf:
        exportRtf(doc, path);
        break;
    case LabelFileFormat::Text:
        exportText(doc, path);
        break;
    }
}

const LabelProject& LabelEngine::project()
{
    // Reloads when nothing is loaded yet or projectFile has changed since the last load. Resetting
    // first means that a load which throws leaves nothing loaded, so the next call tries again.
    if (!m_project || m_loadedFrom != projectFile) {
        m_project.reset();
        m_project = loadLabelProject(projectFile);
        m_loadedFrom = projectFile;
    }
    return *m_project;
}

// Returns true only after something was printed or saved. A PrintError from loading, generating or
// output is shown as an error message, while other exceptions pass through.
bool LabelEngine::execute(const QString& reportName, QWidget* parent)
{
    try {
        const LabelProject& p = project();
        const LabelReport* report = p.report(reportName);
        if (!report) {
            ui::ShowAppMessage(
                QStringLiteral("El archivo de etiquetas \"%1\" no tiene el reporte \"%2\"; no se "
                               "imprimió nada.")
                    .arg(projectFile, reportName),
                ui::Buttons::Ok, ui::Icon::Error);
            return false;
        }
        auto source = connections.find(report->data);
        // A missing or null connection is reported together with the names of the connections that
        // are offered.
        if (source == connections.end() || !source->second) {
            QStringList offered;
            for (const auto& [name, s] : connections)
                offered << name;
            ui::ShowAppMessage(
                QStringLiteral("El reporte \"%1\" del archivo de etiquetas \"%2\" lee la conexión de "
                               "datos \"%3\", que el programa no ofrece (ofrece %4).")
                    .arg(reportName, projectFile, report->data, offered.join(QStringLiteral(", "))),
                ui::Buttons::Ok, ui::Icon::Error);
            return false;
        }
        const LabelRun run = generateLabels(*report, *source->second, settings, logo);
        if (run.labels == 0) {
            ui::ShowAppMessage(QStringLiteral("No hay artículos para imprimir etiquetas."), ui::Buttons::Ok,
                               ui::Icon::Information);
            return false;
        }
        output(parent, *run.doc, reportName);
        if (run.marked > 0)
            ui::ShowAppMessage(marksMessage(run), ui::Buttons::Ok, ui::Icon::Warning);
        return true;
    } catch (const PrintError& e) {
        ui::ShowAppMessage(QString::fromStdString(e.what()), ui::Buttons::Ok, ui::Icon::Error);
        return false;
    }
}

void LabelEngine::output(QWidget* parent, const ReportDocument& doc, const QString& reportName)
{
    PrintSink& sink = printSink();
    const QStringList printers = sink.printers();
    // An index outside the printer list gives an empty name, which falls through to saving a PDF.
    const QString printer = printers.value(sink.defaultPrinter());
    if (!printer.isEmpty() && printer != pdfPrinterName()) {
        PrintJob job;
        job.printer = printer;
        job.copies = 1; // the copies are already laid out on the sheets
        sink.print(parent, doc, job);
        return;
    }
    // Without a usable printer, or when the default printer is the PDF printer, the labels are
    // saved to a uniquely named PDF in the PDF folder. That path is remembered in m_lastPdf.
    const QString folder = pdfFolder();
    if (!QDir().mkpath(folder))
        throw PrintError(
            QStringLiteral("No se pudo crear la carpeta \"%1\" para guardar las etiquetas.").arg(folder));
    const QString path = uniquePdfPath(folder, QStringLiteral("Etiquetas ") + reportName);
    writePdf(doc, path);
    m_lastPdf = path;
    const QFileInfo info(path);
    ui::ShowAppMessage(
        QStringLiteral("No hay una impresora instalada. Las etiquetas se guardaron en el archivo "
                       "\"%1\" de la carpeta \"%2\".")
            .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())),
        ui::Buttons::Ok, ui::Icon::Information);
}

QString LabelEngine::pdfFolder()
{
    // The folder is the one the printing namespace keeps, so it is shared with the other code that
    // uses it.
    return printing::pdfFolder();
}

void LabelEngine::setPdfFolder(const QString& folder)
{
    printing::setPdfFolder(folder);
}

LabelEngine& labelEngine()
{
    // A single engine is created on the first call and kept until the program ends.
    static LabelEngine engine;
    return engine;
}

} // namespace velmora::printing
