// Loading speed of the windows' datasets on a large inventory: makes a demo file of N asset lines
// (or uses the one given) and opens the card lines, the batch view and a card printout over it.
//
//   velmora_bench_dataset [--lines N] [--file PATH]
#include "cards/TRtarjetaResp.h"
#include "data/DM1.h"
#include "data/DemoData.h"
#include "data/Template.h"
#include "printing/PageModel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace velmora;

namespace {

// Runs fn once and returns the wall time in seconds.
template <typename F> double timed(F fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("lines"), QStringLiteral("asset lines of the demo file"),
                      QStringLiteral("N"), QStringLiteral("100000")});
    parser.addOption(
        {QStringLiteral("file"), QStringLiteral("an existing inventory file"), QStringLiteral("PATH")});
    parser.addHelpOption();
    parser.process(app);

    // The demo file lives in a temporary directory, which is removed when dir goes out of scope at
    // the end of main.
    QTemporaryDir dir;
    QString path = parser.value(QStringLiteral("file"));
    // With no --file, the timing covers creating the template file and filling it with --lines
    // asset lines, 100000 by default.
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("bench.edx"));
        const double made = timed([&] {
            TemplateOptions options;
            options.adminPassword = QStringLiteral("velmora");
            options.cost = passwords::minimalCost();
            createTemplateFile(path, options);
            Database db;
            db.open(path);
            demo::fill(db, parser.value(QStringLiteral("lines")).toInt());
        });
        std::printf("demo file: %.2f s\n", made);
    }

    TDM1 dm;
    // The real line count is read back, so a given file and a made one are reported alike and the
    // last line can be located by number.
    dm.openDatabase(path);
    const int lines = dm.CNN.scalar(QStringLiteral("select count(*) from DTRESP")).toInt();
    std::printf("asset lines: %d\n", lines);

    // A plain table dataset over every line, timed for open, re-sort and a locate of the last
    // CODDETALLE.
    Dataset all(dm.CNN, QStringLiteral("DTRESP"));
    all.setSql(QStringLiteral("select * from DTRESP order by CODDETALLE"));
    all.setUpdateTable(QStringLiteral("DTRESP"));
    std::printf("open every line: %.3f s\n", timed([&] { all.open(); }));
    std::printf("sort by description: %.3f s\n",
                timed([&] { all.setSort(QStringLiteral("DESCRIPCION ASC")); }));
    std::printf("locate the last line by number: %.3f s\n",
                timed([&] { all.locate(QStringLiteral("CODDETALLE"), lines); }));

    // The shared datasets must be opened before the batch view's parameter can be set and queried.
    dm.openSharedDatasets();
    // What the window sends when nothing is typed.
    dm.QBAct->setParam(QStringLiteral("CODIGO"), QStringLiteral("%%"));
    const double openAll = timed([&] { dm.QBAct->open(); });
    std::printf("batch view, all operated lines: %.3f s (%d rows)\n", openAll, dm.QBAct->rowCount());
    // requery runs the view again with the new pattern, so the search is timed without reopening.
    dm.QBAct->setParam(QStringLiteral("CODIGO"), QStringLiteral("%silla%"));
    const double search = timed([&] { dm.QBAct->requery(); });
    std::printf("batch view, search \"silla\": %.3f s (%d rows)\n", search, dm.QBAct->rowCount());

    // The card with the most lines is chosen, so the printout timing covers the longest card.
    const int biggest = dm.CNN
                            .scalar(QStringLiteral("select CODTARJETA from DTRESP group by CODTARJETA "
                                                   "order by count(*) desc limit 1"))
                            .toInt();
    TRtarjetaResp& card = cardPrintout(TRtarjetaResp::Formato1);
    card.CODTARJETA = biggest;
    std::shared_ptr<const printing::ReportDocument> doc;
    const double s = timed([&] { doc = card.generate(); });
    // The page count shows how large the timed document was.
    std::printf("largest card printout: %.3f s (%d pages)\n", s, doc->pageCount());
    return 0;
}
