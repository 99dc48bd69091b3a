// Ways of writing the PDF of the inventory by unit, compared on the same page model:
//
//   (a) our writer with the standard Type 1 fonts (Windows-1252 codes, nothing embedded);
//   (b) our writer with the preview's font files embedded as subsets (the program's default);
//   (c) cairo's PDF surface drawing the same pages with the same fonts, when the benchmark was
//       built with cairo (it is not part of the program; see bench/CMakeLists.txt).
//
//   velmora_bench_pdf_fonts [--rows N] [--repeat R] [--out DIR]
//
// Prints, per way, pages, the median wall and CPU seconds of R runs, pages per second on each, and
// the file's size; exits with 1 when (b) writes fewer than 1,000 pages per second of CPU time.

#include "bench/SampleReports.h"
#include "printing/PageModel.h"
#include "printing/PdfWriter.h"
#include "printing/ReportEngine.h"
#include "printing/TextMetrics.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#ifdef VELMORA_BENCH_CAIRO
#include <cairo-pdf.h>
#include <cairo.h>
#endif

using namespace velmora;

namespace {

// Returns the CPU time used by the whole process, all threads included, in seconds. A writer that
// uses several threads can therefore show more CPU than wall time.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Holds one way's result: the median wall and CPU seconds, and the size in bytes of the file left
// by the last run.
struct Timing
{
    double wall = 0, cpu = 0;
    qint64 bytes = 0;
};

// Runs write `repeat` times on the same path and returns the middle element of each sorted list.
// For example, walls of 0.9, 1.2 and 1.0 sort to 0.9, 1.0, 1.2, and index 1 gives 1.0. For an even
// count, index size/2 takes the upper of the two middle values. The wall and CPU medians are
// picked separately, so they may come from different runs. repeat must be at least 1.
Timing measure(int repeat, const QString& path, const std::function<void(const QString&)>& write)
{
    std::vector<double> walls, cpus;
    for (int i = 0; i < repeat; ++i) {
        // Deletes the previous run's output, so each run creates its file anew rather than
        // overwriting one.
        QFile::remove(path);
        QElapsedTimer timer;
        const double cpu0 = cpuSeconds();
        timer.start();
        write(path);
        walls.push_back(timer.nsecsElapsed() / 1e9);
        cpus.push_back(cpuSeconds() - cpu0);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    // The size is read once, after the last run, from whatever that run wrote.
    return {walls[walls.size() / 2], cpus[cpus.size() / 2], QFileInfo(path).size()};
}

// Writes pages 1 to pageCount, which is every page, with the chosen fonts. A file that cannot be
// opened aborts the benchmark instead of timing a failed write.
void writeWith(const printing::ReportDocument& doc, const QString& path, printing::PdfFonts fonts)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    printing::writePdfDocument(file, doc, 1, doc.pageCount(), fonts);
}

#ifdef VELMORA_BENCH_CAIRO
// The page model drawn on cairo's PDF surface: texts with cairo's own font selection through
// fontconfig (the same families the painter finds), cut texts elided as the writer does; lines,
// frames, bars and pictures as they are. Cairo subsets and embeds the fonts itself.
void writeCairo(const printing::ReportDocument& doc, const QString& path)
{
    // Page-model coordinates are in millimetres and cairo works in points. At 72 points per 25.4
    // mm, 210 mm becomes about 595.3 pt.
    constexpr double PtPerMm = 72.0 / 25.4;
    const QSizeF mm = doc.pageSize();
    cairo_surface_t* surface =
        cairo_pdf_surface_create(path.toLocal8Bit().constData(), mm.width() * PtPerMm, mm.height() * PtPerMm);
    cairo_t* cr = cairo_create(surface);
    // The image surfaces are created lazily, one per document image on first use. They draw
    // straight from argb's pixel buffers, so argb must outlive them. They are released only after
    // the PDF surface is finished.
    std::vector<cairo_surface_t*> images(doc.images.size(), nullptr);
    std::vector<QImage> argb(doc.images.size());
    std::vector<cairo_font_face_t*> faces;
    // Creates one face per entry of doc.fonts, in the same order, so a primitive's font index
    // selects both its FontSpec and its cairo face.
    for (const printing::FontSpec& f : doc.fonts)
        faces.push_back(cairo_toy_font_face_create(
            f.family.toUtf8().constData(), f.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
            f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL));
    for (const printing::Page& page : doc.pages) {
        for (const printing::Primitive& p : page.primitives) {
            const double x = p.x * PtPerMm, y = p.y * PtPerMm, w = p.w * PtPerMm, h = p.h * PtPerMm;
            switch (p.kind) {
            case printing::Primitive::Text: {
                if (p.text.isEmpty())
                    break;
                const printing::FontSpec& font = doc.fonts[p.font];
                cairo_set_font_face(cr, faces[p.font]);
                cairo_set_font_size(cr, font.pointSize);
                // Text is placed by its baseline. The reference ascent is converted from pixels to
                // millimetres to points and added below the top of each line.
                const double ascent =
                    printing::text::referenceMetrics(font).ascent() * printing::text::mmPerPixel * PtPerMm;
                // Only Wrap text is split into lines; every other flow draws its whole text as one
                // line.
                const QStringList lines =
                    p.flow == printing::TextFlow::Wrap ? printing::textLines(p.text) : QStringList{p.text};
                const double lineHeight = printing::text::lineHeight(font) * PtPerMm;
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    QString s = lines.at(i);
                    // Width is compared in millimetres. A clipped line wider than its box is
                    // elided to the box width minus cutGapMm.
                    if (p.flow == printing::TextFlow::Clip && printing::text::width(s, font) > p.w)
                        s = printing::text::elide(s, font, p.w - printing::text::cutGapMm);
                    const QByteArray utf8 = s.toUtf8();
                    cairo_text_extents_t extents;
                    double left = x;
                    // Only right-aligned or centred text needs cairo's extents, whose x_advance is
                    // the drawn width. For a box at x 10 pt with w 100 pt and an advance of 40 pt,
                    // right alignment gives left = 70 and centring gives left = 40.
                    if (p.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
                        cairo_text_extents(cr, utf8.constData(), &extents);
                        left = (p.alignment & Qt::AlignRight) ? x + w - extents.x_advance
                                                              : x + (w - extents.x_advance) / 2;
                    }
                    // Line i is drawn i line heights below the first line.
                    cairo_move_to(cr, left, y + double(i) * lineHeight + ascent);
                    cairo_show_text(cr, utf8.constData());
                }
                break;
            }
            case printing::Primitive::Line:
                // The pen width is floored at 0.05 pt, so a zero-width pen still strokes.
                cairo_set_line_width(cr, std::max(0.05, p.penWidth * PtPerMm));
                cairo_move_to(cr, x, y);
                cairo_line_to(cr, x + w, y + h);
                cairo_stroke(cr);
                break;
            case printing::Primitive::Rect:
                cairo_set_line_width(cr, std::max(0.05, p.penWidth * PtPerMm));
                cairo_rectangle(cr, x, y, w, h);
                cairo_stroke(cr);
                break;
            case printing::Primitive::Fill:
                cairo_rectangle(cr, x, y, w, h);
                cairo_fill(cr);
                break;
            case printing::Primitive::Image: {
                // An image index outside doc.images draws nothing.
                if (p.image < 0 || size_t(p.image) >= doc.images.size())
                    break;
                cairo_surface_t*& image = images[size_t(p.image)];
                if (!image) {
                    // QImage's premultiplied ARGB32 matches cairo's ARGB32 layout. The stride is
                    // taken from the QImage because its rows may be padded.
                    argb[size_t(p.image)] =
                        doc.images[size_t(p.image)].convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    QImage& a = argb[size_t(p.image)];
                    image = cairo_image_surface_create_for_data(a.bits(), CAIRO_FORMAT_ARGB32, a.width(),
                                                                a.height(), int(a.bytesPerLine()));
                }
                cairo_save(cr);
                // Translate and scale stretch the image's pixel size to fill the w by h box
                // exactly, ignoring aspect ratio. Save and restore keep this transform from
                // reaching later primitives.
                cairo_translate(cr, x, y);
                cairo_scale(cr, w / cairo_image_surface_get_width(image),
                            h / cairo_image_surface_get_height(image));
                cairo_set_source_surface(cr, image, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
                break;
            }
            }
        }
        // Each Page of the model becomes one PDF page.
        cairo_show_page(cr);
    }
    for (cairo_font_face_t* f : faces)
        cairo_font_face_destroy(f);
    cairo_destroy(cr);
    // Finishing the surface writes out the rest of the PDF before the surface and the image
    // surfaces are released.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    for (cairo_surface_t* s : images)
        if (s)
            cairo_surface_destroy(s);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    // Qt's font, text-metric and image classes need a QGuiApplication to exist.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Asset lines of the report."),
                                  QStringLiteral("N"), QStringLiteral("100000"));
    QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs of each way (median)."),
                                    QStringLiteral("R"), QStringLiteral("3"));
    QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Keep the files in DIR."),
                                 QStringLiteral("DIR"));
    parser.addOptions({rowsOption, repeatOption, outOption});
    parser.process(app);
    // A rows value that is not a number becomes 0.
    const int rows = parser.value(rowsOption).toInt();
    // repeat is clamped to at least 1, which measure needs to take a median.
    const int repeat = std::max(1, parser.value(repeatOption).toInt());
    QTemporaryDir temporary;
    // Without --out, the files go to a directory that is deleted when temporary goes out of scope
    // at the end of main.
    const QDir dir(parser.isSet(outOption) ? parser.value(outOption) : temporary.path());

    bench::GeneratedAssets source(rows);
    // The report is generated once, and every way writes this same document, so only the writing
    // is timed.
    const auto doc = printing::generateReport(bench::inventoryByUnit(bench::sampleLogo()), source);
    const int pages = doc->pageCount();
    std::printf("inventory by unit: %d rows, %d pages\n", rows, pages);
    std::printf("%-28s %8s %9s %9s %10s %10s %9s\n", "way", "pages", "wall s", "CPU s", "pages/s", "CPU p/s",
                "MB");
    // The rates divide pages by the median times. For example, 2,000 pages in 1.6 CPU seconds
    // gives 1250 CPU p/s. MB is bytes divided by 1,048,576.
    auto report = [&](const char* way, const Timing& t) {
        std::printf("%-28s %8d %9.3f %9.3f %10.0f %10.0f %9.1f\n", way, pages, t.wall, t.cpu, pages / t.wall,
                    pages / t.cpu, double(t.bytes) / 1048576.0);
        std::fflush(stdout);
    };

    // Fonts, metrics and font files are opened once per process: a first small run pays for it.
    {
        // Uses a copy cut to at most 20 pages. Both font modes write it to the same warm.pdf, and
        // the second overwrites the first.
        printing::ReportDocument few = *doc;
        few.pages.resize(std::min<size_t>(few.pages.size(), 20));
        writeWith(few, dir.filePath(QStringLiteral("warm.pdf")), printing::PdfFonts::Embedded);
        writeWith(few, dir.filePath(QStringLiteral("warm.pdf")), printing::PdfFonts::Standard);
    }
    // Each way gets its own file name, so --out keeps all of the outputs side by side.
    const Timing standard =
        measure(repeat, dir.filePath(QStringLiteral("standard.pdf")),
                [&](const QString& p) { writeWith(*doc, p, printing::PdfFonts::Standard); });
    report("(a) writer, standard fonts", standard);
    const Timing embedded =
        measure(repeat, dir.filePath(QStringLiteral("embedded.pdf")),
                [&](const QString& p) { writeWith(*doc, p, printing::PdfFonts::Embedded); });
    report("(b) writer, embedded subsets", embedded);
#ifdef VELMORA_BENCH_CAIRO
    const Timing cairo = measure(repeat, dir.filePath(QStringLiteral("cairo.pdf")),
                                 [&](const QString& p) { writeCairo(*doc, p); });
    report("(c) cairo PDF surface", cairo);
#else
    std::printf("(c) cairo PDF surface: not built (cairo was not found)\n");
#endif
    // The pass or fail check uses only (b)'s median CPU time. For example, 5,000 pages in 4.2 CPU
    // seconds is about 1190 pages/s and exits 0, while 6 seconds gives about 833 and exits 1.
    const double speed = pages / embedded.cpu;
    std::printf("%s: embedded subsets at %.0f pages/s of CPU time (goal 1000)\n",
                speed >= 1000 ? "ok" : "TOO SLOW", speed);
    return speed >= 1000 ? 0 : 1;
}
