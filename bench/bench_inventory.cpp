// The inventory by operating unit on a large file: how soon its preview shows the first page, how
// long the preview takes to lay out the rest behind it and how much memory the program holds with
// the report in it (peak included); then how fast the whole report is laid out at once and written
// to PDF.
//
//   velmora_bench_inventory [--lines N] [--file PATH] [--pdf PATH] [--preview-only] [--loaded]
//
// The preview reads the report's rows forward on a connection of its own, a window at a time;
// --loaded shows the same preview over the query loaded whole on the program's connection first,
// as the program did before, for comparison (run it as a process of its own: the peak is per process).
//
// Without --file a demo inventory of N asset lines (100,000 unless told) is made first, in a child
// process, so that making it does not count in the program's peak memory. The preview runs first,
// so the peak it prints is the preview's own; --preview-only stops after it.
#include "data/DM1.h"
#include "data/DemoData.h"
#include "data/Passwords.h"
#include "data/Template.h"
#include "printing/DatasetSource.h"
#include "printing/PageRenderer.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"
#include "ui/DatasetModel.h"
#include "reports/TRInventarioOrd.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;

namespace {

// A line of /proc/self/status in MB (VmRSS: now, VmHWM: the peak so far).
double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

bool makeDemo(const QString& path, int lines)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        TemplateOptions options;
        options.adminPassword = QStringLiteral("velmora");
        options.cost = passwords::minimalCost();
        createTemplateFile(path, options);
        Database db;
        db.open(path);
        demo::fill(db, lines);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Time this process spent on a processor: on a loaded machine wall time also counts other programs.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Wall and processor time of one step.
struct Step
{
    QElapsedTimer wall;
    double cpu0 = 0;
    Step()
    {
        wall.start();
        cpu0 = cpuSeconds();
    }
    double wallSeconds() const { return wall.nsecsElapsed() / 1e9; }
    double cpu() const { return cpuSeconds() - cpu0; }
};

} // namespace

int main(int argc, char** argv)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("lines"), QStringLiteral("asset lines of the demo file"),
                      QStringLiteral("N"), QStringLiteral("100000")});
    parser.addOption(
        {QStringLiteral("file"), QStringLiteral("an existing inventory file"), QStringLiteral("PATH")});
    parser.addOption(
        {QStringLiteral("pdf"), QStringLiteral("where to write the PDF"), QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("preview-only"), QStringLiteral("only the preview, as the user opens it")});
    parser.addOption({QStringLiteral("loaded"), QStringLiteral("the preview over the query loaded whole first")});
    parser.addOption({QStringLiteral("with-batch"),
                      QStringLiteral("the batch window's list open on every line while the preview runs")});
    parser.addHelpOption();
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    parser.process(args);

    QTemporaryDir dir;
    QString path = parser.value(QStringLiteral("file"));
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("bench.edx"));
        QElapsedTimer t;
        t.start();
        if (!makeDemo(path, parser.value(QStringLiteral("lines")).toInt())) {
            std::fprintf(stderr, "could not make the demo file\n");
            return 2;
        }
        std::printf("demo file: %.2f s\n", t.nsecsElapsed() / 1e9);
    }

    QApplication app(argc, argv);
    TDM1 dm;
    dm.openDatabase(path);
    std::printf("asset lines in the file: %d\n",
                dm.CNN.scalar(QStringLiteral("select count(*) from DTRESP")).toInt());
    std::printf("memory at start: %.0f MB\n", statusMb("VmRSS:"));

    // The batch window's list as the window shows it: its first page in a grid, with its count.
    std::unique_ptr<QTableView> batchGrid;
    std::unique_ptr<ui::DatasetModel> batchModel;
    if (parser.isSet(QStringLiteral("with-batch"))) {
        dm.openSharedDatasets();
        dm.searchBatch(QStringLiteral("%%"));
        dm.QBAct->setPageSize(ui::kGridPageRows);
        dm.QBAct->open();
        batchGrid = std::make_unique<QTableView>();
        batchGrid->resize(1000, 700);
        QList<ui::GridColumn> columns;
        for (const QString& f : dm.QBAct->fieldNames()) {
            ui::GridColumn c;
            c.field = f;
            columns.append(c);
        }
        batchModel = std::make_unique<ui::DatasetModel>(dm.QBAct, columns);
        batchModel->attach(batchGrid.get());
        batchGrid->show();
        QCoreApplication::processEvents();
        std::printf("batch list open: %d lines found, %d read; memory %.0f MB now, %.0f MB peak\n",
                    dm.QBAct->totalRowCount(), dm.QBAct->rowCount(), statusMb("VmRSS:"), statusMb("VmHWM:"));
    }

    TRInventarioOrd& report = inventoryReport(InventoryMember::TRInventarioOrdUn);
    {
        // As the user opens it: the query, the first page on show, then the rest laid out in slices
        // between the window's events.
        const bool loaded = parser.isSet(QStringLiteral("loaded"));
        std::unique_ptr<Dataset> whole;
        Step first;
        printing::TPrevisualizar* preview = nullptr;
        if (loaded) {
            whole.reset(Dataset::makeReadOnly(dm.CNN, QStringLiteral("QRES1"),
                                              TRInventarioOrd::statementOf(InventoryMember::TRInventarioOrdUn),
                                              nullptr));
            whole->open();
            printing::GenerateOptions options;
            options.packPages = true;
            const Dataset& rows = *whole;
            preview = printing::TPrevisualizar::preview(std::make_unique<printing::ReportGenerator>(
                report.definition(CompanyData::current()), std::make_unique<printing::DatasetSource>(rows),
                options));
        } else {
            preview = report.preview();
        }
        const double firstWall = first.wallSeconds(), firstCpu = first.cpu();
        std::printf("preview (%s), first page on show: %.3f s (%.3f s of processor), %d lines held by the query\n",
                    loaded ? "query loaded whole" : "rows read forward", firstWall, firstCpu,
                    loaded ? whole->rowCount() : report.query()->rowCount());
        std::printf("memory with the first page on show: %.0f MB now, %.0f MB peak\n", statusMb("VmRSS:"),
                    statusMb("VmHWM:"));
        std::fflush(stdout);
        Step rest;
        while (!preview->layoutComplete())
            QCoreApplication::processEvents();
        const double restWall = rest.wallSeconds(), restCpu = rest.cpu();
        const int pages = preview->pageCount();
        std::printf("preview, every page laid out: %.3f s more (%.3f s of processor), %d pages, %.0f pages/s\n",
                    restWall, restCpu, pages, pages / restWall);
        std::printf("preview, pages kept: %.1f MB (%.1f KB a page)\n",
                    preview->document().pageBytes() / 1048576.0, preview->document().pageBytes() / 1024.0 / pages);
        preview->lastPage();
        QCoreApplication::processEvents();
        std::printf("memory with the report in the preview: %.0f MB now, %.0f MB peak\n", statusMb("VmRSS:"),
                    statusMb("VmHWM:"));
        std::fflush(stdout);
        preview->close();
        QCoreApplication::processEvents();
        if (parser.isSet(QStringLiteral("preview-only")))
            return 0;
    }

    // A first run warms fonts and caches; the timed ones read the whole file.
    QElapsedTimer t;
    t.start();
    auto doc = report.generate();
    const double firstRun = t.nsecsElapsed() / 1e9;
    const int pages = doc->pageCount();
    std::printf("first run (query + layout): %.3f s, %d pages\n", firstRun, pages);
    doc.reset();

    // The query loaded whole on the program's connection, then laid out: the two parts apart.
    std::unique_ptr<Dataset> whole(Dataset::makeReadOnly(
        dm.CNN, QStringLiteral("QRES1"), TRInventarioOrd::statementOf(InventoryMember::TRInventarioOrdUn), nullptr));
    Step query;
    whole->open();
    const int rows = whole->rowCount();
    std::printf("query loaded whole: %.3f s (%.3f s of processor), %d lines\n", query.wallSeconds(), query.cpu(),
                rows);
    Step layout;
    {
        const Dataset& loadedRows = *whole;
        printing::DatasetSource source(loadedRows);
        doc = printing::generateReport(report.definition(CompanyData::current()), source);
    }
    const double layoutWall = layout.wallSeconds(), layoutCpu = layout.cpu();
    std::printf(
        "generation: %d pages in %.3f s (%.3f s of processor): %.0f pages/s (%.0f by processor time)\n",
        doc->pageCount(), layoutWall, layoutCpu, doc->pageCount() / layoutWall, doc->pageCount() / layoutCpu);

    const QString pdf = parser.isSet(QStringLiteral("pdf")) ? parser.value(QStringLiteral("pdf"))
                                                            : dir.filePath(QStringLiteral("inventario.pdf"));
    Step writing;
    printing::writePdf(*doc, pdf);
    const double writeWall = writing.wallSeconds(), writeCpu = writing.cpu();
    std::printf(
        "PDF writing: %.3f s (%.3f s of processor): %.0f pages/s (%.0f by processor time), %.1f MB file\n",
        writeWall, writeCpu, doc->pageCount() / writeWall, doc->pageCount() / writeCpu,
        QFile(pdf).size() / 1048576.0);

    std::printf("memory after the whole layout: %.0f MB peak\n", statusMb("VmHWM:"));
    return 0;
}
