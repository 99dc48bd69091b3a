// Generation speed and memory of the band engine on a large inventory report.
//
//   velmora_bench_report [--rows N] [--exports DIR] [--min-pages-per-second P]
//
// First the layout as the preview runs it (pages packed as they are finished): the time to the first
// page, to the last, and the memory the pages take and the process's peak after it. Then prints
// rows, pages, seconds, pages per second and the resident memory the page model took for the
// whole layout at once, then the speed of writing the large report as PDF; exits with 1 when
// generation is slower than the minimum (500 pages per second unless told).

#include "bench/SampleReports.h"
#include "printing/Exporters.h"
#include "printing/PageRenderer.h"
#include "printing/ReportEngine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>

#include <cstdio>

using namespace velmora;

namespace {

// Pages per second the PDF writer should reach on the large report.
constexpr double PdfGoal = 1000;

// A line of the kernel's accounting of this process in kB (VmRSS: resident now, VmHWM: its peak).
long statusKb(const char* key = "VmRSS:")
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

long residentKb()
{
    return statusKb();
}

// The layout a slice at a time with packed pages, as the preview runs it.
void streamed(int rows, const QByteArray& logo)
{
    bench::GeneratedAssets source(rows);
    const printing::ReportDefinition def = bench::inventoryByUnit(logo);
    printing::GenerateOptions options;
    options.packPages = true;
    QElapsedTimer timer;
    timer.start();
    printing::ReportGenerator generator(def, source, options);
    generator.layOut(1);
    const double first = timer.nsecsElapsed() / 1e9;
    generator.finish();
    const double total = timer.nsecsElapsed() / 1e9;
    const auto doc = generator.document();
    std::printf("%10d %8d %12.3f %10.3f %10.0f %10.1f %12.0f %10.0f\n", rows, doc->pageCount(), first, total,
                doc->pageCount() / total, doc->pageBytes() / 1048576.0, double(doc->pageBytes()) / doc->pageCount(),
                statusKb("VmHWM:") / 1024.0);
    std::fflush(stdout);
}

// Bytes the page model holds: primitives, band records, texts and images.
double modelBytes(const printing::ReportDocument& doc)
{
    double bytes = 0;
    for (const printing::Page& p : doc.pages) {
        bytes += p.primitives.capacity() * sizeof(printing::Primitive) +
                 p.bands.capacity() * sizeof(printing::BandRecord);
        for (const printing::Primitive& prim : p.primitives)
            if (!prim.text.isEmpty())
                bytes += prim.text.capacity() * 2 + 16;
    }
    for (const QImage& img : doc.images)
        bytes += img.sizeInBytes();
    return bytes;
}

struct Run
{
    int rows = 0;
    int pages = 0;
    double seconds = 0;
    long memoryKb = 0;
    std::shared_ptr<printing::ReportDocument> doc;
};

Run generate(int rows, const QByteArray& logo)
{
    Run r;
    r.rows = rows;
    bench::GeneratedAssets source(rows);
    const printing::ReportDefinition def = bench::inventoryByUnit(logo);
    const long before = residentKb();
    QElapsedTimer timer;
    timer.start();
    r.doc = printing::generateReport(def, source);
    r.seconds = timer.nsecsElapsed() / 1e9;
    r.memoryKb = residentKb() - before;
    r.pages = r.doc->pageCount();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Rows of the large run."),
                                  QStringLiteral("N"), QStringLiteral("100000"));
    QCommandLineOption exportsOption(
        QStringLiteral("exports"), QStringLiteral("Also time the exports into DIR."), QStringLiteral("DIR"));
    QCommandLineOption minOption(QStringLiteral("min-pages-per-second"), QStringLiteral("Required speed."),
                                 QStringLiteral("P"), QStringLiteral("500"));
    parser.addOptions({rowsOption, exportsOption, minOption});
    parser.process(app);
    const int rows = parser.value(rowsOption).toInt();
    const double required = parser.value(minOption).toDouble();
    const QByteArray logo = bench::sampleLogo();

    generate(2000, logo); // warm-up: fonts, caches, allocator
    std::printf("streamed layout, pages packed:\n%10s %8s %12s %10s %10s %10s %12s %10s\n", "rows", "pages",
                "first page s", "total s", "pages/s", "pages MB", "B/page", "peak MB");
    for (int n : {rows / 4, rows})
        streamed(n, logo);
    std::printf("whole layout:\n");
    // The large run goes first, so its growth of resident memory is not hidden by memory freed
    // from an earlier run; the smaller runs show how the model's size follows the page count.
    std::printf("%10s %8s %9s %10s %10s %12s %14s\n", "rows", "pages", "seconds", "pages/s", "model MB",
                "model B/page", "RSS growth MB");
    Run large;
    for (int n : {rows, rows / 2, rows / 4}) {
        Run r = generate(n, logo);
        const double model = modelBytes(*r.doc);
        std::printf("%10d %8d %9.3f %10.0f %10.1f %12.0f %14.1f\n", r.rows, r.pages, r.seconds,
                    r.pages / r.seconds, model / 1048576.0, model / r.pages, r.memoryKb / 1024.0);
        std::fflush(stdout);
        if (n == rows)
            large = std::move(r);
    }

    if (parser.isSet(exportsOption)) {
        const QDir dir(parser.value(exportsOption));
        struct Out
        {
            printing::ExportFormat format;
            const char* name;
        };
        for (Out o : {Out{printing::ExportFormat::Csv, "inventario.csv"},
                      Out{printing::ExportFormat::Xlsx, "inventario.xlsx"},
                      Out{printing::ExportFormat::Rtf, "inventario.rtf"},
                      Out{printing::ExportFormat::Pdf, "inventario.pdf"}}) {
            QElapsedTimer t;
            t.start();
            printing::exportReport(*large.doc, o.format, dir.filePath(QString::fromLatin1(o.name)));
            std::printf("export %-16s %8.2f s\n", o.name, t.nsecsElapsed() / 1e9);
            std::fflush(stdout);
        }
    }

    // Writing the PDF of the large report, the slowest output a user waits for.
    double pdfSpeed = 0;
    {
        QTemporaryFile pdf;
        pdf.open();
        QElapsedTimer t;
        t.start();
        printing::writePdf(*large.doc, pdf.fileName());
        const double seconds = t.nsecsElapsed() / 1e9;
        pdfSpeed = large.pages / seconds;
        std::printf("pdf %8d pages %9.3f s %10.0f pages/s %8.1f MB\n", large.pages, seconds, pdfSpeed,
                    double(QFileInfo(pdf.fileName()).size()) / 1048576.0);
    }

    const double speed = large.pages / large.seconds;
    std::printf("%s: generation %.0f pages/s, PDF %.0f pages/s on %d rows (required %.0f, PDF goal %.0f)\n",
                speed >= required ? "ok" : "TOO SLOW", speed, pdfSpeed, large.rows, required, PdfGoal);
    return speed >= required ? 0 : 1;
}
