/*
 * Exercises DepreciationBooking end to end against a fresh SQLite test database in each test.
 * Varied seeds one card with a line for each case the booking must treat differently, and each
 * test reads back the DTRESP lines and the DeprecAcum ledger that the booking produced. The
 * preview, total and counts queries run with params(kF) and are compared with what book() later
 * writes, so the preview must predict the booking line by line. Further tests check four things. A
 * repeated end date books nothing. A failing insert or a locked file leaves both tables as they
 * were dumped before. Two connections booking the same period book it once. Run years and end
 * dates outside yearRange are refused.
 */
#include "DeprecFixture.h"

#include "data/Dates.h"
#include "depreciation/DepreciationBooking.h"

#include <QSqlRecord>
#include <QTest>
#include <QThread>

using namespace velmora;
using namespace velmora::test;

namespace {

// Most tests book up to this instant. endOf puts the given day at 15:36:18, and
// endDateIsTheDayAtTheFixedTime pins that down.
const QDateTime kF = DepreciationBooking::endOf(QDate(2015, 3, 15));
// The text form expected for the parameter F and for every moved DEPRECDESDE: ISO date and time,
// with no milliseconds.
const QString kFStored = QStringLiteral("2015-03-15T15:36:18");

// Builds the override map passed to deprecLine from string-literal keys converted through Latin-1.
// A key given twice keeps its last value, because insert replaces it. An empty list gives an empty
// map.
QVariantMap m(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    QVariantMap out;
    for (const auto& [k, v] : values)
        out.insert(QString::fromLatin1(k), v);
    return out;
}

// A varied inventory; every line is named after what it shows. Periods end at 15:36:18, so most
// spans are whole days; the salvage line starts at midnight and counts the fraction.
struct Varied
{
    // Seeds the staff, one TRESP card held by employee 00001, and one DTRESP line per case,
    // keeping each returned line code in the field of the same name. The two extra ledger rows
    // must come after the lines they belong to, since they need those codes.
    explicit Varied(TestDb& db)
    {
        seedPeople(db);
        // The key of this card is passed to every line except the orphan, so those lines survive
        // the preview's join to card and employee.
        card = db.insert(QStringLiteral("TRESP"), {{"EMPLEADO", QStringLiteral("00001")}, {"PUESTO", 1}});
        // No overrides. The amounts expected for it further down (1000 at 10 % over 365 days,
        // giving 100) come from deprecLine's defaults.
        year = deprecLine(db, card, QStringLiteral("A-365"));
        // An accumulated 950 of 1000 leaves 50, less than the straight 100 for the year, so it is
        // marked NothingWouldRemain. OPERADO 0 keeps its stored 950 instead of rebuilding it from
        // the ledger.
        above = deprecLine(db, card, QStringLiteral("B-ABOVE"),
                           m({{"OPERADO", 0}, {"DeprecAcum", money(950)}, {"ImporteNeto", money(50)}}));
        // 1000 minus 900 leaves exactly the straight 100, and an equal remainder is treated like a
        // smaller one.
        equal =
            deprecLine(db, card, QStringLiteral("C-EQUAL"), m({{"OPERADO", 0}, {"DeprecAcum", money(900)}}));
        // A negative rate yields a zero amount: previewed as ZeroAmount, written back with 0
        // accumulated, and given no ledger row.
        negative = deprecLine(db, card, QStringLiteral("D-NEG"),
                              m({{"OPERADO", 0}, {"PORDEPREC", -10.0}, {"DeprecAcum", money(300)}}));
        // Rate 0 keeps it out of the preview. With no ledger rows, its typed 250 is rebuilt to 0.
        typed = deprecLine(db, card, QStringLiteral("E-TYPED"),
                           m({{"PORDEPREC", 0.0}, {"DeprecAcum", money(250)}}));
        // Depreciation would start after kF while the entry date is before it, so the line is not
        // previewed, and its start is moved back to kF.
        later = deprecLine(db, card, QStringLiteral("F-LATER"),
                           m({{"FECHAINGRESO", QStringLiteral("2014-01-01")},
                              {"DEPRECDESDE", QStringLiteral("2015-06-01")}}));
        // Card 999 is never inserted, so the preview's join drops this line, yet book() still
        // books it at 2000 × 20 % = 400.
        orphan = deprecLine(db, 999, QStringLiteral("G-ORPHAN"),
                            m({{"IMPORTE", money(2000)}, {"PORDEPREC", 20.0}, {"ImporteNeto", money(2000)}}));
        // Starting at midnight on 2014-09-15 gives 181 whole days plus the 56178 seconds of
        // 15:36:18. The salvage of 300 lowers the base to 1200.
        salvage = deprecLine(db, card, QStringLiteral("H-SALVAGE"),
                             m({{"IMPORTE", money(1500)},
                                {"VALORRESCATE", money(300)},
                                {"PORDEPREC", 25.0},
                                {"DeprecAcum", money(100)},
                                {"ImporteNeto", money(1400)},
                                {"FECHAINGRESO", QStringLiteral("2014-09-15")},
                                {"DEPRECDESDE", QStringLiteral("2014-09-15")}}));
        // The earlier run's row of the salvage line, its net amount never computed.
        db.insert(QStringLiteral("DeprecAcum"), {{"CodigoAdj", 1},
                                                 {"ANIO", 2014},
                                                 {"Codigo", salvage},
                                                 {"ImporteBruto", money(1500)},
                                                 {"DeprecAcum", money(100)},
                                                 {"Revaluaciones", 0}});
        // 1000.50 at 1 % is 10.005, exactly halfway between cents, so the stored 10.00 shows ties
        // rounding to even.
        halfEven = deprecLine(db, card, QStringLiteral("I-HALF"),
                              m({{"IMPORTE", money(1000.50)}, {"PORDEPREC", 1.0}}));
        // A retired line keeps its 77 and gets no ledger row, but its DEPRECDESDE still moves to
        // kF.
        retired = deprecLine(db, card, QStringLiteral("J-RETIRED"),
                             m({{"RETIRADO", 1}, {"DeprecAcum", money(77)}}));
        // The fungible flag must not change the outcome: it books like any other line.
        fungible = deprecLine(db, card, QStringLiteral("K-FUNGIBLE"),
                              m({{"FUNGIBLE", 1}, {"IMPORTE", money(500)}, {"PORDEPREC", 20.0}}));
        uncommitted = deprecLine(
            db, card, QStringLiteral("L-UNCOMMITTED"),
            m({{"OPERADO", 0}, {"IMPORTE", money(800)}, {"PORDEPREC", 50.0}, {"DeprecAcum", money(100)}}));
        // Puts 100 of this uncommitted line on the ledger already; its accumulated value after
        // booking must include that row.
        db.insert(QStringLiteral("DeprecAcum"),
                  {{"CodigoAdj", 1}, {"ANIO", 2014}, {"Codigo", uncommitted}, {"DeprecAcum", money(100)}});
        // Null accumulated, revaluation and net are read as 0, so the line is marked Booked, and
        // RevalAcum is stored back as 0.
        nulls = deprecLine(db, card, QStringLiteral("M-NULLS"),
                           m({{"IMPORTE", money(1200)},
                              {"DeprecAcum", QVariant()},
                              {"RevalAcum", QVariant()},
                              {"ImporteNeto", QVariant()}}));
        // A null salvage keeps the line out of the preview and the ledger.
        nullSalvage = deprecLine(db, card, QStringLiteral("N-NULLSALV"), m({{"VALORRESCATE", QVariant()}}));
        // Entered after kF, so its start is the one date that does not move.
        entered = deprecLine(db, card, QStringLiteral("O-ENTERED"),
                             m({{"FECHAINGRESO", QStringLiteral("2015-04-01")},
                                {"DEPRECDESDE", QStringLiteral("2015-04-01")}}));
        // Rate 0 leaves it unbooked. Being uncommitted, its net is recomputed from gross,
        // accumulated and revaluation.
        revalued = deprecLine(
            db, card, QStringLiteral("P-REVAL"),
            m({{"OPERADO", 0}, {"PORDEPREC", 0.0}, {"DeprecAcum", money(100)}, {"RevalAcum", money(50)}}));
    }
    // Line codes returned by deprecLine (card is the TRESP key), matched against CODDETALLE and
    // DeprecAcum.Codigo.
    qlonglong card, year, above, equal, negative, typed, later, orphan, salvage, halfEven, retired, fungible,
        uncommitted, nulls, nullSalvage, entered, revalued;
};

// Returns the CODDETALLE of each preview row for end f, in the query's order. An empty list means
// nothing is left to book up to f.
QList<qlonglong> previewLines(Database& db, const QDateTime& f)
{
    QList<qlonglong> lines;
    QSqlQuery q = db.exec(DepreciationBooking::previewSql(), DepreciationBooking::params(f));
    while (q.next())
        lines << q.value(QStringLiteral("CODDETALLE")).toLongLong();
    return lines;
}

} // namespace

// Each slot builds its own TestDb and Varied, so no test depends on another's bookings.
class TstDepreciationBooking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endDateIsTheDayAtTheFixedTime();
    void previewListsTheBaseFilterJoinedToCardAndEmployee();
    void wholeBookingMatchesHandWorkedAmounts();
    void repeatedEndDateBooksNothing();
    void failureMidBookingLeavesTheFileUnchanged();
    void secondWorkstationIsRefusedWhileTheFileIsLocked();
    void twoWorkstationsBookingTheSamePeriod_data();
    void twoWorkstationsBookingTheSamePeriod();
    void runYearsThatCannotBeRightAreRefused_data();
    void runYearsThatCannotBeRightAreRefused();
    void previewMarksTheLinesTheBookingLeavesOut();
};

void TstDepreciationBooking::endDateIsTheDayAtTheFixedTime()
{
    QCOMPARE(kF, QDateTime(QDate(2015, 3, 15), QTime(15, 36, 18)));
    // params carries the end under the key F as text, so the form the SQL compares against is
    // fixed here.
    QCOMPARE(DepreciationBooking::params(kF).value(QStringLiteral("F")).toString(), kFStored);
}

void TstDepreciationBooking::previewListsTheBaseFilterJoinedToCardAndEmployee()
{
    TestDb db;
    Varied v(db);
    // Rows are keyed by column 0 and also kept in result order, which the sort check below needs.
    QSqlQuery q = db.db().exec(DepreciationBooking::previewSql(), DepreciationBooking::params(kF));
    QHash<qlonglong, QSqlRecord> rows;
    QList<qlonglong> order;
    while (q.next()) {
        rows.insert(q.value(0).toLongLong(), q.record());
        order << q.value(0).toLongLong();
    }
    // Not listed: rate 0, period starting after F, retired, null salvage, the orphan card's line.
    QCOMPARE(QSet<qlonglong>(order.begin(), order.end()),
             (QSet<qlonglong>{v.year, v.above, v.equal, v.negative, v.salvage, v.halfEven, v.fungible,
                              v.uncommitted, v.nulls}));
    // Largest value after depreciation first.
    double last = 1e300;
    for (qlonglong line : order) {
        // Rows with no value after depreciation are skipped, so they may sit anywhere in the
        // order.
        if (rows[line].value(QStringLiteral("valddeprec")).isNull())
            continue;
        const double vd = rows[line].value(QStringLiteral("valddeprec")).toDouble();
        QVERIFY(vd <= last);
        last = vd;
    }
    const QSqlRecord a = rows[v.year];
    QCOMPARE(a.value(QStringLiteral("Dias")).toDouble(), 365.0);
    // Multiplying by 10000 and rounding puts the double in the same units as money(), so 100 of
    // 1000 at 10 % compares exactly.
    QCOMPARE(qRound64(a.value(QStringLiteral("Expr1")).toDouble() * 10000), money(100));
    QCOMPARE(qRound64(a.value(QStringLiteral("valddeprec")).toDouble() * 10000), money(900));
    QCOMPARE(qRound64(a.value(QStringLiteral("deprec_aplicable")).toDouble() * 10000), money(100));
    // A period starting at midnight counts the end's time of day as well.
    QVERIFY(qAbs(rows[v.salvage].value(QStringLiteral("Dias")).toDouble() - (181 + 56178.0 / 86400)) < 1e-6);
    // Straight above what remains: the value after depreciation is the gross amount.
    const QSqlRecord b = rows[v.above];
    // Nothing applies here, so the value after depreciation stays at the gross 1000 instead of
    // dropping to 50.
    QCOMPARE(qRound64(b.value(QStringLiteral("valddeprec")).toDouble() * 10000), money(1000));
    QCOMPARE(b.value(QStringLiteral("deprec_aplicable")).toDouble(), 0.0);
    // The total sums deprec_aplicable over the same lines.
    double sum = 0;
    // rows holds one record per previewed line, so the total must cover exactly the preview's
    // lines and nothing else.
    for (const QSqlRecord& r : rows)
        sum += r.value(QStringLiteral("deprec_aplicable")).toDouble();
    QVERIFY(qAbs(db.db().scalar(DepreciationBooking::totalSql(), DepreciationBooking::params(kF)).toDouble() -
                 sum) < 1e-6);
}

void TstDepreciationBooking::wholeBookingMatchesHandWorkedAmounts()
{
    TestDb db;
    Varied v(db);
    DepreciationBooking booking(db.db());
    QList<int> steps;
    // Run code 7, the description and the employee must reach every ledger row this run writes.
    // The callback collects each reported step.
    const auto result = booking.book(kF, 7, QStringLiteral("Cierre primer trimestre"),
                                     QStringLiteral("00001"), [&](int s) { steps << s; });
    // One callback per step, so a skipped or repeated step changes the count.
    QCOMPARE(steps.size(), DepreciationBooking::Steps);

    // One expected outcome per Varied line. booked is this run's ledger amount; the rest are the
    // line's own columns after booking.
    struct Expect
    {
        const char* name;
        qlonglong line;
        double booked; // this run's ledger row; -1 when none
        double deprecAcum;
        double importeNeto;
        QString deprecDesde;
    };
    // Every line whose start was at or before kF is expected to carry kF as its new start, in the
    // stored text form.
    const QString moved = kFStored;
    const Expect expected[] = {
        // 1000 at 10 % for 365 days: 100; committed, so the ledger sum.
        {"365-day year", v.year, 100, 100, 900, moved},
        // Remaining 50 < straight 100: not booked; uncommitted, keeps 950; net rounded 1000-950.
        {"straight above remaining", v.above, -1, 950, 50, moved},
        // Straight equals remaining (100): nothing would remain, not booked.
        {"straight equals remaining", v.equal, -1, 900, 100, moved},
        // Negative rate: updated with 0 (no ledger row), uncommitted so not rebuilt.
        {"negative rate", v.negative, -1, 0, 1000, moved},
        // Committed with a hand-typed amount and no ledger rows: rebuilt to 0.
        {"typed amount rebuilt", v.typed, -1, 0, 1000, moved},
        // Period starting after F, entered before it: moved back to F, rebuilt to 0.
        {"period after F", v.later, -1, 0, 1000, moved},
        // Card missing: not previewed but booked, 2000 at 20 %.
        {"orphan card", v.orphan, 400, 400, 1600, moved},
        // (1500-300) at 25 % for 181.650208 days = 149.3015: 149.30, plus the earlier 100.
        {"salvage and fraction", v.salvage, 149.30, 249.30, 1250.70, moved},
        // 1000.50 at 1 %: 10.005, half to even: 10.00.
        {"half to even", v.halfEven, 10.00, 10.00, 990.50, moved},
        // Retired: not booked, not rebuilt; its period is consumed all the same.
        {"retired", v.retired, -1, 77, 923, moved},
        // Fungible lines are not told apart: 500 at 20 %.
        {"fungible", v.fungible, 100, 100, 400, moved},
        // Uncommitted and booked: 800 at 50 % = 400, plus its earlier 100 from the ledger.
        {"uncommitted booked", v.uncommitted, 400, 500, 300, moved},
        // Nulls become 0 first: 1200 at 10 %.
        {"nulls", v.nulls, 120, 120, 1080, moved},
        // Null salvage: never booked; committed, rebuilt to 0.
        {"null salvage", v.nullSalvage, -1, 0, 1000, moved},
        // Entered after F: its period start stays.
        {"entered after F", v.entered, -1, 0, 1000, QStringLiteral("2015-04-01")},
        // Not booked, uncommitted: net = 1000 - 100 + 50.
        {"revaluation in the net", v.revalued, -1, 100, 950, moved},
    };
    Money total;
    int bookedLines = 0;
    for (const Expect& e : expected) {
        // The case name labels the QVERIFY2 failures, so a broken case is named.
        const QByteArray what = e.name;
        QCOMPARE(lineMoney(db, e.line, QStringLiteral("DeprecAcum")), Money::fromDouble(e.deprecAcum));
        QCOMPARE(lineMoney(db, e.line, QStringLiteral("ImporteNeto")), Money::fromDouble(e.importeNeto));
        QVERIFY2(lineAt(db, e.line, QStringLiteral("DEPRECDESDE")).toString() == e.deprecDesde, what);
        QSqlQuery q =
            db.db().exec(QStringLiteral("select CodigoAdj, ANIO, ImporteBruto, DeprecAcum, Revaluaciones, "
                                        "ImporteNeto, Descripcion, Empleado, Fecha from DeprecAcum "
                                        "where Codigo = :c and CodigoAdj = 7"),
                         {{QStringLiteral("c"), e.line}});
        // An unbooked line has no run-7 row and an empty DeprecTemp. The ledger-sum check at the
        // end relies on DeprecTemp to find booked lines.
        if (e.booked < 0) {
            QVERIFY2(!q.next(), what);
            QCOMPARE(lineMoney(db, e.line, QStringLiteral("DeprecTemp")), Money());
            continue;
        }
        QVERIFY2(q.next(), what);
        const Money gross = lineMoney(db, e.line, QStringLiteral("IMPORTE"));
        // Checks the columns in select order. The year is 2015, from kF's date. The gross is the
        // line's IMPORTE and revaluations are 0. The net is gross minus this run's amount. Then
        // come the description, the employee, and the date in dd/MM/yyyy HH:mm:ss form.
        QCOMPARE(q.value(1).toInt(), 2015);
        QCOMPARE(Money::fromUnits(q.value(2).toLongLong()), gross);
        QCOMPARE(Money::fromUnits(q.value(3).toLongLong()), Money::fromDouble(e.booked));
        QCOMPARE(q.value(4).toLongLong(), 0);
        QCOMPARE(Money::fromUnits(q.value(5).toLongLong()), gross - Money::fromDouble(e.booked));
        QCOMPARE(q.value(6).toString(), QStringLiteral("Cierre primer trimestre"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("00001"));
        QCOMPARE(q.value(8).toString(), QStringLiteral("15/03/2015 15:36:18"));
        // Exactly one ledger row per line per run.
        QVERIFY2(!q.next(), what);
        QCOMPARE(lineMoney(db, e.line, QStringLiteral("DeprecTemp")), Money::fromDouble(e.booked));
        total += Money::fromDouble(e.booked);
        ++bookedLines;
    }
    // Seven lines book 100, 400, 149.30, 10, 100, 400 and 120, summing to 1279.30.
    QCOMPARE(result.bookedLines, bookedLines);
    QCOMPARE(result.booked, total);
    QCOMPARE(result.booked, Money::fromDouble(1279.30));
    // The earlier ledger row's net amount is computed too, and nulls are gone.
    QCOMPARE(
        db.db()
            .scalar(QStringLiteral("select ImporteNeto from DeprecAcum where CodigoAdj = 1 and Codigo = :c"),
                    {{QStringLiteral("c"), v.salvage}})
            .toLongLong(),
        money(1400));
    // M-NULLS began with RevalAcum null; booking writes 0.
    QCOMPARE(lineAt(db, v.nulls, QStringLiteral("RevalAcum")).toLongLong(), 0);
    // Every booked line's accumulated depreciation is its ledger sum.
    QCOMPARE(db.db()
                 .scalar(QStringLiteral(
                     "select count(*) from DTRESP where DeprecTemp <> 0 and DeprecAcum <> "
                     "(select sum(a.DeprecAcum) from DeprecAcum a where a.Codigo = CODDETALLE)"))
                 .toInt(),
             0);
}

void TstDepreciationBooking::repeatedEndDateBooksNothing()
{
    TestDb db;
    Varied v(db);
    DepreciationBooking booking(db.db());
    // Run 1 moves every eligible start to kF, so a second preview up to the same instant finds no
    // days to book.
    booking.book(kF, 1, QStringLiteral("primero"), QStringLiteral("00001"));
    QVERIFY(previewLines(db.db(), kF).isEmpty());
    const QStringList ledger = dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum"));
    // Same end, different run code and description: nothing is booked, and the ledger dump is
    // unchanged.
    const auto second = booking.book(kF, 2, QStringLiteral("segundo"), QStringLiteral("00001"));
    QCOMPARE(second.bookedLines, 0);
    QCOMPARE(dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum")), ledger);
    // A later end date books the days since the first run: 1000 at 10 % for 10 days.
    const QDateTime later = DepreciationBooking::endOf(QDate(2015, 3, 25));
    // Ten days on, the default line appears again. It earns 100 a year, so 10 days give 2.74.
    QVERIFY(previewLines(db.db(), later).contains(v.year));
    booking.book(later, 3, QStringLiteral("tercero"), QStringLiteral("00001"));
    QCOMPARE(
        db.db()
            .scalar(QStringLiteral("select DeprecAcum from DeprecAcum where CodigoAdj = 3 and Codigo = :c"),
                    {{QStringLiteral("c"), v.year}})
            .toLongLong(),
        money(2.74)); // 100 / 365 * 10 = 2.7397
    // The 100 from run 1 plus the 2.74 from run 3.
    QCOMPARE(lineMoney(db, v.year, QStringLiteral("DeprecAcum")), Money::fromDouble(102.74));
}

void TstDepreciationBooking::failureMidBookingLeavesTheFileUnchanged()
{
    TestDb db;
    Varied v(db);
    // The ledger refuses the salvage line's row, after the period update has run.
    db.db().exec(QStringLiteral("create trigger refuse before insert on DeprecAcum when new.Codigo = %1 "
                                "begin select raise(abort, 'disco lleno'); end")
                     .arg(v.salvage));
    // Snapshots of both tables, compared after the failure to show that nothing was kept.
    const QStringList lines = dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"));
    const QStringList ledger = dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum"));
    DepreciationBooking booking(db.db());
    int reached = 0;
    try {
        // reached keeps the last step reported before the exception escapes.
        booking.book(kF, 1, QStringLiteral("falla"), QStringLiteral("00001"), [&](int s) { reached = s; });
        QFAIL("the booking should fail");
    } catch (const DbError& e) {
        QVERIFY(e.message().contains(QStringLiteral("disco lleno")));
    }
    // The failure falls in step 4, so the changes of the earlier steps must have been undone with
    // it.
    QCOMPARE(reached, 4);
    QCOMPARE(dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")), lines);
    QCOMPARE(dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum")), ledger);
    // The rollback must also close the transaction on this connection.
    QVERIFY(!db.db().inTransaction());
}

void TstDepreciationBooking::secondWorkstationIsRefusedWhileTheFileIsLocked()
{
    TestDb db;
    Varied v(db);
    // A second connection to the same file plays the other workstation.
    Database other;
    other.open(db.path());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the booking's own write cannot start.
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    const QStringList lines = dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"));
    DepreciationBooking booking(db.db());
    try {
        booking.book(kF, 1, QStringLiteral("a la vez"), QStringLiteral("00001"));
        QFAIL("the booking should be refused");
    } catch (const RuleError& e) {
        // A locked file surfaces as a RuleError carrying a user message, not as a DbError.
        QVERIFY(e.message().startsWith(QStringLiteral("Otra estación de trabajo")));
    }
    // Once the lock is released, the same object books normally: seven lines, as in the full
    // booking.
    other.exec(QStringLiteral("ROLLBACK"));
    QCOMPARE(dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")), lines);
    QCOMPARE(booking.book(kF, 1, QStringLiteral("después"), QStringLiteral("00001")).bookedLines, 7);
}

void TstDepreciationBooking::twoWorkstationsBookingTheSamePeriod_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("one after the other, both previewed first") << false;
    QTest::newRow("at the same moment") << true;
}

void TstDepreciationBooking::twoWorkstationsBookingTheSamePeriod()
{
    QFETCH(bool, atOnce);
    TestDb db;
    Varied v(db);
    const QStringList lines = dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"));
    const int ledgerBefore = db.db().scalar(QStringLiteral("select count(*) from DeprecAcum")).toInt();
    // Same run date and year, and the same end below. Only the description differs, so the single
    // DeprecAdj row shows which station won.
    const DepreciationBooking::Run runs[2] = {
        {QDate(2015, 3, 16), 2015, QStringLiteral("Estación uno")},
        {QDate(2015, 3, 16), 2015, QStringLiteral("Estación dos")},
    };
    // -1 marks a station that booked nothing; refused keeps its DbError message.
    int booked[2] = {-1, -1};
    QString refused[2];
    // Each station opens its own connection, so in the threaded row the two compete for the file
    // instead of sharing one handle.
    auto workstation = [&](int n) {
        Database station;
        station.open(db.path());
        try {
            booked[n] = DepreciationBooking(station).book(kF, runs[n], QStringLiteral("00001")).bookedLines;
        } catch (const DbError& e) {
            refused[n] = e.message();
        }
    };
    if (atOnce) {
        // QThread::create passes the station index as the lambda's argument.
        QThread* a = QThread::create(workstation, 0);
        QThread* b = QThread::create(workstation, 1);
        a->start();
        b->start();
        // Each station gets up to 60 s, so a deadlock fails the test instead of hanging it.
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        delete a;
        delete b;
    } else {
        // Both previewed the same lines; the second books after the first has committed.
        QVERIFY(!previewLines(db.db(), kF).isEmpty());
        // Run in turn: the second station starts only after the first returned and committed.
        workstation(0);
        workstation(1);
    }
    // Whichever station booked counts as first. If neither booked, first is 1 and the next check
    // fails.
    const int first = booked[0] >= 0 ? 0 : 1;
    const int second = 1 - first;
    QCOMPARE(booked[first], 7);
    QCOMPARE(booked[second], -1);
    QVERIFY2(refused[first].isEmpty(), qPrintable(refused[first]));
    // The loser's message opens with the no-data text and ends with the nothing-saved text.
    QVERIFY2(
        refused[second].startsWith(QStringLiteral("No hay datos para depreciar ...\nDesde que se calculó")),
        qPrintable(refused[second]));
    QVERIFY(refused[second].endsWith(QStringLiteral("No se guardó nada.")));
    // One run record, the first one's, and every line once in the ledger.
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from DeprecAdj")).toInt(), 1);
    QCOMPARE(db.db().scalar(QStringLiteral("select Descripcion from DeprecAdj")).toString(),
             runs[first].descripcion);
    // Seven new ledger rows, and no line has two 2015 rows.
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from DeprecAcum")).toInt(), ledgerBefore + 7);
    QCOMPARE(
        db.db()
            .scalar(QStringLiteral("select count(*) from (select Codigo from DeprecAcum where ANIO = 2015 "
                                   "group by Codigo having count(*) > 1) d"))
            .toInt(),
        0);
    // The lines did change, so the winner's booking was kept.
    QVERIFY(dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")) != lines);
}

void TstDepreciationBooking::runYearsThatCannotBeRightAreRefused_data()
{
    // The upper bound moves with the calendar: next year is accepted, the one after it is not.
    const int next = QDate::currentDate().year() + 1;
    QTest::addColumn<QVariant>("anio");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("endRefused"); // the end date's year, not the run's, is the fault
    const QDate end = kF.date();
    // These rows put the run year below the earliest entry year (2014), above next year, or leave
    // it empty. The last two rows keep a valid run year and move the end date out of range.
    QTest::newRow("0") << QVariant(0) << end << false << false;
    QTest::newRow("1") << QVariant(1) << end << false << false;
    QTest::newRow("1999") << QVariant(1999) << end << false << false;
    QTest::newRow("year before the earliest entry") << QVariant(2013) << end << false << false;
    QTest::newRow("2101") << QVariant(2101) << end << false << false;
    QTest::newRow("9999") << QVariant(9999) << end << false << false;
    QTest::newRow("two years ahead") << QVariant(next + 1) << end << false << false;
    QTest::newRow("left empty") << QVariant() << end << false << false;
    // Both ends of the range are accepted.
    QTest::newRow("year of the earliest entry") << QVariant(2014) << end << true << false;
    QTest::newRow("next year") << QVariant(next) << end << true << false;
    QTest::newRow("end date in 1999") << QVariant(2015) << QDate(1999, 12, 31) << false << true;
    QTest::newRow("end date in 2101") << QVariant(2015) << QDate(2101, 1, 1) << false << true;
}

void TstDepreciationBooking::runYearsThatCannotBeRightAreRefused()
{
    QFETCH(QVariant, anio);
    QFETCH(QDate, end);
    QFETCH(bool, accepted);
    QFETCH(bool, endRefused);
    TestDb db;
    Varied v(db);
    // The range is read from the file: the year of the earliest entry date (2014, from the later
    // and salvage lines) through the current year plus one.
    const DepreciationBooking::YearRange range = DepreciationBooking::yearRange(db.db());
    QCOMPARE(range.first, 2014); // the earliest entry date on file
    QCOMPARE(range.last, QDate::currentDate().year() + 1);
    const QStringList lines = dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"));
    const QStringList ledger = dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum"));
    const QDateTime f = DepreciationBooking::endOf(end);
    DepreciationBooking booking(db.db());
    try {
        // This overload creates the DeprecAdj record itself. An accepted row must store the given
        // year under result.codAdj.
        const auto result =
            booking.book(f, {QDate(2015, 3, 16), anio, QStringLiteral("Cierre")}, QStringLiteral("00001"));
        QVERIFY(accepted);
        QCOMPARE(db.db()
                     .scalar(QStringLiteral("select Anio from DeprecAdj where codigo = :c"),
                             {{QStringLiteral("c"), result.codAdj}})
                     .toInt(),
                 anio.toInt());
        return;
    } catch (const RuleError& e) {
        QVERIFY2(!accepted, qPrintable(e.message()));
        // The message depends on which check failed, and both quote the range as "first y last".
        QCOMPARE(e.message(), endRefused ? DepreciationBooking::endDateMessage(range)
                                         : DepreciationBooking::runYearMessage(range));
        QVERIFY(e.message().contains(QStringLiteral("%1 y %2").arg(range.first).arg(range.last)));
    }
    // The refusal comes before anything is written or left open.
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from DeprecAdj")).toInt(), 0);
    QCOMPARE(dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")), lines);
    QCOMPARE(dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum")), ledger);
    QVERIFY(!db.db().inTransaction());
    // The booking of an existing record checks the end date as well.
    if (endRefused)
        QVERIFY_THROWS_EXCEPTION(RuleError,
                                 booking.book(f, 1, QStringLiteral("Cierre"), QStringLiteral("00001")));
}

void TstDepreciationBooking::previewMarksTheLinesTheBookingLeavesOut()
{
    TestDb db;
    Varied v(db);
    // NoAplica for each previewed line, keyed by CODDETALLE. The unpreviewed orphan line has no
    // entry.
    QHash<qlonglong, int> skip;
    QSqlQuery q = db.db().exec(DepreciationBooking::previewSql(), DepreciationBooking::params(kF));
    while (q.next())
        skip.insert(q.value(QStringLiteral("CODDETALLE")).toLongLong(),
                    q.value(QStringLiteral("NoAplica")).toInt());
    // Both lines expected to get a ledger row are marked Booked.
    QCOMPARE(skip.value(v.year), int(DepreciationBooking::Booked));
    QCOMPARE(skip.value(v.nulls), int(DepreciationBooking::Booked)); // null accumulated counts as 0
    QCOMPARE(skip.value(v.above), int(DepreciationBooking::NothingWouldRemain));
    QCOMPARE(skip.value(v.equal), int(DepreciationBooking::NothingWouldRemain));
    QCOMPARE(skip.value(v.negative), int(DepreciationBooking::ZeroAmount));
    // countsSql returns four columns: all previewed lines, the Booked ones, and two more counts.
    // Here those two are 2 and 1, which matches the two NothingWouldRemain lines and the single
    // ZeroAmount line.
    QSqlQuery counts = db.db().exec(DepreciationBooking::countsSql(), DepreciationBooking::params(kF));
    QVERIFY(counts.next());
    QCOMPARE(counts.value(0).toInt(), skip.size());
    // Six of the nine previewed lines are marked Booked.
    QCOMPARE(counts.value(1).toInt(), int(skip.values().count(DepreciationBooking::Booked)));
    QCOMPARE(counts.value(2).toInt(), 2);
    QCOMPARE(counts.value(3).toInt(), 1);

    // The mark says exactly which previewed lines get a ledger row.
    DepreciationBooking(db.db()).book(kF, 7, QStringLiteral("Cierre"), QStringLiteral("00001"));
    // Only previewed lines are checked, so the orphan, booked but never previewed, is not part of
    // this loop.
    for (auto it = skip.cbegin(); it != skip.cend(); ++it) {
        const bool inLedger =
            db.db()
                .scalar(QStringLiteral("select count(*) from DeprecAcum where CodigoAdj = 7 "
                                       "and Codigo = :c"),
                        {{QStringLiteral("c"), it.key()}})
                .toInt() == 1;
        // Each line gets a run-7 row exactly when it is marked Booked.
        QVERIFY2(inLedger == (it.value() == DepreciationBooking::Booked),
                 qPrintable(QString::number(it.key())));
    }
}

// Runs the slots without a GUI application. The moc include supplies the Q_OBJECT code for a class
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TstDepreciationBooking)
#include "tst_depreciation_booking.moc"
