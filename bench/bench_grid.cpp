// The first screen of the grids over asset lines on a large inventory: the batch value window and
// the code search, each paired (A, B, A, B…) with raw SQLite reading the same first page and count,
// with medians, the paired ratio and the memory the program's side holds.
//
//   velmora_bench_grid --file PATH [--runs N] [--pattern CODE] [--all] [--keep-schema]
#include "cards/TfBusq.h"
#include "data/DM1.h"
#include "data/Dataset.h"
#include "depreciation/TFBAct.h"
#include "ui/DatasetModel.h"
#include "RawText.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace velmora;

namespace {

// Rows of a first screen the grid paints.
constexpr int ScreenRows = 40;

template <typename F> double timed(F fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

// The processor time of this thread in ms: on a machine shared with other work the wall clock
// counts the waits for a core as well.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

sqlite3* openRaw(const QString& path)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: cannot open %s\n", qPrintable(path));
        std::exit(3);
    }
    bench::registerPlainText(h);
    return h;
}

// The statement with its named parameters bound as text, read to the end; returns the rows.
int rawRun(sqlite3* h, const QString& sql, const QVariantMap& params)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(h));
        std::exit(3);
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const int i = sqlite3_bind_parameter_index(st, (u':' + it.key()).toUtf8().constData());
        if (i <= 0)
            continue;
        if (it.value().typeId() == QMetaType::QString) {
            const QByteArray t = it.value().toString().toUtf8();
            sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(st, i, it.value().toLongLong());
        }
    }
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            (void)sqlite3_column_text(st, c);
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// What is timed of a first screen: its first page, the count of every row found, or both.
enum class Part { Page, Count, Both };

// The program's side: the dataset's first page and count, and the first screen's cells as painted.
void programFirstScreen(Dataset& ds, const QString& param, const QString& value, Part part = Part::Both)
{
    if (part != Part::Count) {
        ds.setParam(param, value);
        if (ds.isOpen())
            ds.requery();
        else
            ds.open();
    }
    if (part == Part::Count) {
        // The statement the count line runs, without reading the page again.
        (void)ds.aggregate({QStringLiteral("count(*)")});
        return;
    }
    if (part == Part::Both)
        (void)ds.totalRowCount();
    const QStringList fields = ds.fieldNames();
    for (int r = 0; r < std::min(ScreenRows, ds.rowCount()); ++r)
        for (const QString& f : fields)
            (void)ds.displayText(r, f);
}

void rawFirstScreen(sqlite3* h, const QString& sql, int pageRows, const QString& param, const QString& value,
                    Part part = Part::Both)
{
    const QVariantMap params{
        {param, value}, {QStringLiteral("vpage_n"), pageRows + 1}, {QStringLiteral("vpage_k"), 0}};
    if (part != Part::Count)
        rawRun(h, sql + QStringLiteral(" LIMIT :vpage_n OFFSET :vpage_k"), params);
    if (part == Part::Page)
        return;
    // The count needs no order, as the program's count leaves it out.
    static const QRegularExpression trailingOrder(QStringLiteral("\\border\\s+by\\s+[^()'\";]*$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QString unordered = sql;
    unordered.remove(trailingOrder);
    rawRun(h, QStringLiteral("SELECT count(*) FROM (%1) vagg").arg(unordered), params);
}

void pair(const char* what, int runs, const std::function<void()>& program, const std::function<void()>& raw)
{
    std::vector<double> a, b, ratio, ca, cb, cpuRatio;
    for (int i = 0; i < runs; ++i) {
        double c = cpuMs();
        const double ta = timed(program);
        ca.push_back(cpuMs() - c);
        c = cpuMs();
        const double tb = timed(raw);
        cb.push_back(cpuMs() - c);
        a.push_back(ta);
        b.push_back(tb);
        ratio.push_back(ta / tb);
        cpuRatio.push_back(ca.back() / std::max(0.001, cb.back()));
    }
    std::printf("%-34s program %8.1f ms   raw %8.1f ms   ratio %.2f  (medians of %d pairs)\n", what,
                median(a), median(b), median(ratio), runs);
    std::printf("%-34s   processor %6.1f ms   raw %8.1f ms   ratio %.2f\n", "", median(ca), median(cb),
                median(cpuRatio));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("file"), QStringLiteral("an inventory file"), QStringLiteral("PATH")});
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("pairs of runs"), QStringLiteral("N"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("pattern"), QStringLiteral("part of a code the search is given"),
                      QStringLiteral("CODE"), QStringLiteral("0101")});
    parser.addOption(
        {QStringLiteral("all"), QStringLiteral("also read every row (the load without paging)")});
    parser.addOption({QStringLiteral("keep-schema"),
                      QStringLiteral("leave an older file as it is (measured without the newer indexes)")});
    parser.addHelpOption();
    parser.process(app);
    const QString path = parser.value(QStringLiteral("file"));
    if (path.isEmpty()) {
        std::fprintf(stderr, "--file PATH is needed (velmora-demo FILE --lines N makes one)\n");
        return 2;
    }
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());

    TDM1 dm;
    dm.openDatabase(path);
    if (dm.CNN.upgradePending() && !parser.isSet(QStringLiteral("keep-schema"))) {
        // The indexes of the current schema, as the program lays them once the user agrees.
        const double ms = timed([&] { dm.CNN.upgradeWithBackup(); });
        std::printf("file upgraded to the current schema in %.0f ms (a copy of it was kept)\n", ms);
    }
    dm.openSharedDatasets();
    sqlite3* raw = openRaw(path);
    const int lines = dm.CNN.scalar(QStringLiteral("select count(*) from DTRESP")).toInt();
    std::printf("asset lines: %d\n", lines);
    const long before = statusKb("VmRSS:");

    // The batch window: every operated line (the window sends "%%" for an empty search).
    Dataset& batch = *dm.QBAct;
    batch.setPageSize(TFBAct::PageRows);
    const QString all = QStringLiteral("%%");
    const auto batchPair = [&](const char* what, const QString& value, Part part) {
        pair(
            what, runs,
            [&] {
                dm.searchBatch(value);
                programFirstScreen(batch, QStringLiteral("CODIGO"), value, part);
            },
            [&] { rawFirstScreen(raw, batch.sql(), TFBAct::PageRows, QStringLiteral("CODIGO"), value, part); });
    };
    batchPair("batch window, first page", all, Part::Page);
    batchPair("batch window, count", all, Part::Count);
    batchPair("batch window, first screen", all, Part::Both);
    std::printf("  %d lines found, %d read\n", batch.totalRowCount(), batch.rowCount());
    const QString typed = QStringLiteral("%silla%");
    batchPair("batch window, \"silla\" typed, page", typed, Part::Page);
    batchPair("batch window, \"silla\" typed, count", typed, Part::Count);
    batchPair("batch window, \"silla\" typed", typed, Part::Both);
    std::printf("  %d lines found, %d read\n", batch.totalRowCount(), batch.rowCount());

    // The code search, with many hits and with one.
    Dataset search(dm.CNN, QStringLiteral("Q1"));
    search.setSql(TfBusq::searchSql());
    search.setReadOnly(true);
    search.setPageSize(TfBusq::PageRows);
    search.setOrderKey({QStringLiteral("CODDETALLE")});
    const auto searchPair = [&](const char* what, const QString& value, Part part) {
        pair(
            what, runs, [&] { programFirstScreen(search, QStringLiteral("COD"), value, part); },
            [&] { rawFirstScreen(raw, TfBusq::searchSql(), TfBusq::PageRows, QStringLiteral("COD"), value, part); });
    };
    const QString pattern = u'%' + parser.value(QStringLiteral("pattern")) + u'%';
    searchPair("code search, first page", pattern, Part::Page);
    searchPair("code search, count", pattern, Part::Count);
    searchPair("code search, first screen", pattern, Part::Both);
    std::printf("  %d hits, %d read\n", search.totalRowCount(), search.rowCount());
    // The whole code of the last line, as a user types it.
    const QString one =
        u'%' + dm.CNN.scalar(QStringLiteral("select CODIGO from DTRESP order by CODDETALLE desc limit 1")).toString() +
        u'%';
    searchPair("code search one code, first screen", one, Part::Both);
    std::printf("  %d hits, %d read\n", search.totalRowCount(), search.rowCount());
    const long open = statusKb("VmRSS:");
    std::printf("memory: resident %.1f MB with both grids open (%.1f MB before them), peak %.1f MB\n",
                open / 1024.0, before / 1024.0, statusKb("VmHWM:") / 1024.0);

    if (parser.isSet(QStringLiteral("all"))) {
        // Every line read, as a grid scrolled to its end holds them: the memory per row.
        batch.close();
        search.close();
        const long empty = statusKb("VmRSS:");
        Dataset every(dm.CNN, QStringLiteral("every"));
        every.setSql(batch.sql());
        every.setParam(QStringLiteral("CODIGO"), all);
        const double ms = timed([&] { every.open(); });
        const long full = statusKb("VmRSS:");
        std::printf("every line read: %.0f ms, %d rows, %.0f bytes per row resident, peak %.1f MB\n", ms,
                    every.rowCount(), (full - empty) * 1024.0 / std::max(1, every.rowCount()),
                    statusKb("VmHWM:") / 1024.0);
    }
    sqlite3_close(raw);
    return 0;
}
