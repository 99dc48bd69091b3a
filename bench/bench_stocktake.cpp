// A physical stocktake on a large file: how long opening a stocktake of the whole inventory takes
// (its expected lines and counts read in), and how long the answer to one scan takes.
//
//   velmora_bench_stocktake [--lines N] [--file PATH] [--scans N]
//
// Without --file a demo inventory of N asset lines (100,000 unless told) is made first.
#include "data/Database.h"
#include "data/DemoData.h"
#include "data/Passwords.h"
#include "data/Template.h"
#include "stocktake/Stocktake.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace velmora;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption linesOpt(QStringLiteral("lines"), QStringLiteral("asset lines of the demo"),
                                QStringLiteral("N"), QStringLiteral("100000"));
    QCommandLineOption fileOpt(QStringLiteral("file"), QStringLiteral("an existing inventory"),
                               QStringLiteral("PATH"));
    QCommandLineOption scansOpt(QStringLiteral("scans"), QStringLiteral("scans timed"), QStringLiteral("N"),
                                QStringLiteral("500"));
    parser.addOptions({linesOpt, fileOpt, scansOpt});
    parser.process(app);

    QTemporaryDir dir;
    QString path = parser.value(fileOpt);
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("bench.edx"));
        TemplateOptions options;
        options.adminPassword = QStringLiteral("velmora");
        options.cost = passwords::minimalCost();
        createTemplateFile(path, options);
        Database db;
        db.open(path);
        std::printf("making %d lines...\n", parser.value(linesOpt).toInt());
        demo::fill(db, parser.value(linesOpt).toInt());
    }
    Database db;
    db.open(path);
    if (db.upgradePending())
        db.upgradeWithBackup();
    const qlonglong lines = db.scalar(QStringLiteral("select count(*) from DTRESP")).toLongLong();

    QStringList codes;
    {
        QSqlQuery q = db.exec(QStringLiteral("select CODIGO from DTRESP where RETIRADO = 0 and CAMBIO = 0"));
        while (q.next())
            codes << q.value(0).toString();
    }

    std::vector<double> opens;
    qlonglong id = 0;
    for (int i = 0; i < 7; ++i) {
        if (id == 0)
            id = Stocktake::start(db, StocktakeScope::All, 0, QStringLiteral("BENCH"));
        QElapsedTimer t;
        t.start();
        Stocktake st(db, id);
        opens.push_back(t.nsecsElapsed() / 1e6);
    }

    Stocktake st(db, id);
    std::vector<double> scans;
    const int n = parser.value(scansOpt).toInt();
    QRandomGenerator rng(42);
    for (int i = 0; i < n && !codes.isEmpty(); ++i) {
        // Most codes are labels of the inventory, typed in lower case now and then; some name nothing.
        QString code = i % 10 == 9 ? QStringLiteral("NO-%1").arg(i)
                                   : codes.at(int(rng.bounded(qsizetype(codes.size()))));
        if (i % 3 == 0)
            code = code.toLower();
        QElapsedTimer t;
        t.start();
        st.scan(code, 1, QStringLiteral("BENCH"), QStringLiteral("BENCH"));
        scans.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("inventory: %lld lines\n", lines);
    std::printf("open whole-inventory stocktake: median %.1f ms (7 runs)\n", median(opens));
    std::printf("scan answer (stored, counts kept): median %.2f ms, 95th percentile %.2f ms (%zu scans)\n",
                median(scans), percentile(scans, 0.95), scans.size());
    return 0;
}
