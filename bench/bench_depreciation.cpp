// Speed of a depreciation run on a large inventory: makes a demo file of N asset lines with ten
// earlier yearly runs, then times the preview (statement + dataset + grid) and the booking with its
// rebuild, each beside raw SQLite running the same statements on a copy of the same file.
//
//   velmora_bench_depreciation [--lines N] [--runs R] [--file DEMO.edx] [--save PATH] [--plans]
//
// --file times a copy of an existing demo file instead of making one; --plans prints how SQLite
// runs each statement (EXPLAIN QUERY PLAN) before timing it.
#include "RawText.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/DemoData.h"
#include "data/Template.h"
#include "depreciation/DepreciationBooking.h"
#include "ui/DatasetModel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>

using namespace velmora;

namespace {

template <typename F> double timed(F fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

// The raw connection needs what the statements and the schema use: the text collation (plain
// UTF-8, as any build has it) and the half-even rounding of money to cents.
void roundm(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // SQL NULL stays NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Integers are rounded exactly to a multiple of 100, half to even. 250 gives 200 (2 is even),
    // 350 gives 400 (3 is odd), 251 gives 300, and -150 gives -200.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 u = sqlite3_value_int64(argv[0]);
        sqlite3_int64 q = u / 100;
        const sqlite3_int64 r = u % 100;
        // The remainder keeps the sign of u, so its absolute value is doubled to compare against a
        // half.
        const sqlite3_int64 twice = 2 * (r < 0 ? -r : r);
        if (twice > 100 || (twice == 100 && (q % 2 != 0)))
            q += (u < 0 ? -1 : 1);
        sqlite3_result_int64(ctx, q * 100);
        return;
    }
    // Doubles use a tolerance scaled to the value, so results such as 2.4999999 still count as an
    // exact half. 250.0 gives v 2.5, whole 2 (even) and the result 200.
    const double v = sqlite3_value_double(argv[0]) / 100.0;
    double whole = std::floor(v);
    const double frac = v - whole;
    const double tolerance = std::max(1e-9, std::fabs(v) * 1e-12);
    if (std::fabs(frac - 0.5) < tolerance)
        whole += std::fmod(whole, 2.0) != 0.0 ? 1.0 : 0.0;
    else if (frac > 0.5)
        whole += 1.0;
    sqlite3_result_int64(ctx, sqlite3_int64(whole) * 100);
}

// Exits the benchmark if the copy cannot be opened. It registers the same helpers the program's
// statements call (collation, like, roundm), without which the statements fail to prepare.
sqlite3* openRaw(const QString& path)
{
    sqlite3* h = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &h) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    bench::registerPlainText(h);
    sqlite3_create_function(h, "roundm", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, roundm, nullptr,
                            nullptr);
    // Waits up to 5 s on a locked file instead of failing at once with SQLITE_BUSY.
    sqlite3_exec(h, "PRAGMA busy_timeout = 5000", nullptr, nullptr, nullptr);
    return h;
}

// SQLITE_DONE and SQLITE_ROW count as success, because step results pass through here as well as
// prepare results.
void check(sqlite3* h, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(h));
        std::exit(1);
    }
}

// Binds named parameters as :KEY. Keys the statement does not use are skipped, because
// bind_parameter_index returns 0 for them. Int and LongLong are bound as 64-bit integers, and
// everything else as UTF-8 text.
sqlite3_stmt* prepare(sqlite3* h, const QString& sql, const QVariantMap& params)
{
    sqlite3_stmt* st = nullptr;
    check(h, sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr));
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const int i = sqlite3_bind_parameter_index(st, (u':' + it.key()).toUtf8().constData());
        if (i == 0)
            continue;
        const QVariant& v = it.value();
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(st, i, v.toLongLong());
        else {
            const QByteArray t = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, since t is destroyed at the end of this
            // block.
            sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
    return st;
}

// How SQLite runs `sql`: one line per step of its plan, indented by depth.
void printPlan(sqlite3* h, const QString& what, const QString& sql, const QVariantMap& params)
{
    std::printf("plan of %s:\n", qPrintable(what));
    sqlite3_stmt* st = prepare(h, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
    // Plan rows give an id, a parent id and a detail text in column 3. A step whose parent is 0
    // gets depth 1 and no indent, and each child is indented two spaces more than its parent.
    QHash<int, int> depth;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int id = sqlite3_column_int(st, 0);
        const int parent = sqlite3_column_int(st, 1);
        depth[id] = depth.value(parent, 0) + 1;
        std::printf("  %*s%s\n", 2 * (depth[id] - 1), "",
                    reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    }
    sqlite3_finalize(st);
}

// Raw booking: the same statements in one immediate transaction.
// Prints each statement's time.
void rawBooking(sqlite3* h, const QVector<QPair<QString, QVariantMap>>& statements)
{
    // IMMEDIATE takes the write lock before the first statement, and all statements are committed
    // together, as one booking.
    check(h, sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    int n = 0;
    for (const auto& [sql, params] : statements) {
        QElapsedTimer t;
        t.start();
        sqlite3_stmt* st = prepare(h, sql, params);
        check(h, sqlite3_step(st));
        sqlite3_finalize(st);
        std::printf("  raw booking statement %d: %.3f s\n", ++n, t.nsecsElapsed() / 1e9);
    }
    check(h, sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr));
}

// Steps once and discards the result. Only the time of running the statement matters.
void rawScalar(sqlite3* h, const QString& sql, const QVariantMap& params)
{
    sqlite3_stmt* st = prepare(h, sql, params);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

// Raw preview as the window asks for it: the counts, the first page (or every row) with every
// column read, and the total.
int rawPreview(sqlite3* h, const Database& db, const QDateTime& f, bool whole)
{
    // Runs the same statements as the program's preview: counts, rows, total.
    const QVariantMap params = DepreciationBooking::params(f);
    rawScalar(h, DepreciationBooking::countsSql(db), params);
    // The page run reads one row past a grid page, kGridPageRows + 1, while `whole` reads every
    // row.
    sqlite3_stmt* st =
        prepare(h,
                DepreciationBooking::previewSql(db) +
                    (whole ? QString() : QStringLiteral(" LIMIT %1").arg(ui::kGridPageRows + 1)),
                params);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Every column is fetched as text, so the raw side pays for reading values as the grid
        // does.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            (void)sqlite3_column_text(st, c);
        ++rows;
    }
    sqlite3_finalize(st);
    rawScalar(h, DepreciationBooking::totalSql(db), params);
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("lines"), QStringLiteral("asset lines of the demo file"),
                      QStringLiteral("N"), QStringLiteral("100000")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("earlier yearly runs"), QStringLiteral("R"),
                      QStringLiteral("10")});
    parser.addOption({QStringLiteral("file"), QStringLiteral("an existing demo file to time a copy of"),
                      QStringLiteral("DEMO.edx")});
    parser.addOption({QStringLiteral("plans"), QStringLiteral("print the statements' query plans")});
    parser.addOption({QStringLiteral("save"), QStringLiteral("keep a copy of the demo file made, for --file"),
                      QStringLiteral("PATH")});
    parser.addHelpOption();
    parser.process(app);
    const int lines = parser.value(QStringLiteral("lines")).toInt();
    const int runs = parser.value(QStringLiteral("runs")).toInt();

    // Holds both files: bench.edx for the program and raw.edx for raw SQLite.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.edx"));
    const QString given = parser.value(QStringLiteral("file"));
    // The "made" time covers either the copy of --file or the full build: template, demo lines and
    // the earlier runs.
    const double made = timed([&] {
        if (!given.isEmpty()) {
            QFile::copy(given, path);
            return;
        }
        TemplateOptions options;
        options.adminPassword = QStringLiteral("velmora");
        options.cost = passwords::minimalCost();
        createTemplateFile(path, options);
        Database db;
        db.open(path);
        demo::fill(db, lines);
        DepreciationBooking booking(db);
        // Earlier runs end in 2023. With --runs 10 they cover 2014..2023, and the timed run is for
        // 2024.
        const int last = 2023;
        for (int y = last - runs + 1; y <= last; ++y)
            booking.book(DepreciationBooking::endOf(QDate(y, 12, 31)), y, QStringLiteral("Cierre %1").arg(y),
                         QStringLiteral("00001"));
        // Folds the write-ahead log into the main file, so copies of bench.edx alone hold every
        // booked row.
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    });
    if (parser.isSet(QStringLiteral("save")) && given.isEmpty())
        QFile::copy(path, parser.value(QStringLiteral("save")));
    {
        Database db;
        db.open(path);
        std::printf("demo file: %lld lines, %lld ledger rows: %.2f s\n",
                    db.scalar(QStringLiteral("select count(*) from DTRESP")).toLongLong(),
                    db.scalar(QStringLiteral("select count(*) from DeprecAcum")).toLongLong(), made);
    }
    // Each side books on its own copy, so both start from the same ledger and the two bookings do
    // not see each other's rows.
    const QString rawPath = dir.filePath(QStringLiteral("raw.edx"));
    QFile::copy(path, rawPath);

    const QDateTime f = DepreciationBooking::endOf(QDate(2024, 12, 31));

    // Preview.
    Database db;
    db.open(path);
    sqlite3* raw = openRaw(rawPath);
    if (parser.isSet(QStringLiteral("plans"))) {
        const QVariantMap pf = DepreciationBooking::params(f);
        printPlan(raw, QStringLiteral("the preview"), DepreciationBooking::previewSql(db), pf);
        printPlan(raw, QStringLiteral("the preview's total"), DepreciationBooking::totalSql(db), pf);
        int n = 0;
        for (const auto& [sql, params] : DepreciationBooking::statements(
                 db, f, 99, QStringLiteral("Cierre 2024"), QStringLiteral("00001")))
            printPlan(raw, QStringLiteral("booking statement %1").arg(++n), sql, params);
    }
    int rawRows = 0;
    // The whole-row run gives the row count to compare against the program's count. Only the
    // one-page run is the time compared.
    const double rawWhole = timed([&] { rawRows = rawPreview(raw, db, f, true); });
    const double rawPreviewTime = timed([&] { (void)rawPreview(raw, db, f, false); });
    std::printf("raw preview with every row: %d rows, %.3f s\n", rawRows, rawWhole);

    Dataset depr(db, QStringLiteral("Depr"));
    depr.setSql(DepreciationBooking::previewSql(db));
    depr.setReadOnly(true);
    // These computed columns are read as doubles in the preview dataset.
    for (const char* name : {"Dias", "Expr1", "valddeprec", "deprec_aplicable"})
        depr.setFieldType(QString::fromLatin1(name), FieldType::Double);
    QTableView grid;
    grid.resize(1200, 700);
    ui::DatasetModel model(&depr, {{QStringLiteral("CODDETALLE")},
                                   {QStringLiteral("CODIGO")},
                                   {QStringLiteral("IMPORTE")},
                                   {QStringLiteral("Dias")},
                                   {QStringLiteral("Expr1")},
                                   {QStringLiteral("valddeprec")}});
    model.attach(&grid);
    grid.show();
    // The dataset reads one grid page at a time, matching the raw one-page run.
    depr.setPageSize(ui::kGridPageRows);
    int counted = 0;
    // The program's time includes painting the grid, as the window would.
    const double previewTime = timed([&] {
        const QVariantMap params = DepreciationBooking::params(f);
        counted = db.scalar(DepreciationBooking::countsSql(db), params).toInt();
        depr.setParam(QStringLiteral("F"), params.value(QStringLiteral("F")));
        depr.open();
        db.scalar(DepreciationBooking::totalSql(db), params);
        grid.viewport()->repaint();
    });
    std::printf("preview (counts, first page, total): %d lines, %d read; program %.3f s, raw SQLite %.3f s, "
                "ratio %.2f (goal <= 2)\n",
                counted, depr.rowCount(), previewTime, rawPreviewTime, previewTime / rawPreviewTime);
    // rawRows counts every preview row, so it should equal the count the program's statement
    // returned.
    if (rawRows != counted)
        std::printf("  row counts differ: raw %d\n", rawRows);
    // The preview dataset is closed before booking on the same database.
    depr.close();

    // Booking with its rebuild.
    const auto statements =
        DepreciationBooking::statements(db, f, 99, QStringLiteral("Cierre 2024"), QStringLiteral("00001"));
    const double rawBook = timed([&] { rawBooking(raw, statements); });
    // The raw connection is closed before the program books, so it holds nothing open on the
    // directory during the program's run.
    sqlite3_close(raw);
    DepreciationBooking booking(db);
    DepreciationBooking::Result result;
    const double book =
        timed([&] { result = booking.book(f, 99, QStringLiteral("Cierre 2024"), QStringLiteral("00001")); });
    std::printf(
        "booking + rebuild: %d lines booked; program %.3f s, raw SQLite %.3f s, ratio %.2f (goal <= 1.5)\n",
        result.bookedLines, book, rawBook, book / rawBook);
    return 0;
}
