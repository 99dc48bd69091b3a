// The rules of a physical stocktake without any window: what a scan answers, the running counts,
// stocktakes surviving a closed or failing connection, two at once, a finished one, the documents
// started from the result, and the upgrade that brings the tables into an older file.
#include "stocktake/Stocktake.h"
#include "stocktake/TRTomaFisica.h"
#include "tests/printing/ReportTestUtil.h"
#include "tests/stocktake/StocktakeFixture.h"
#include "tests/support/TestEngine.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// The user and station passed with every scan; scanAnswers reads them back from the USUARIO and
// ESTACION columns of the stored scan.
const QString kUser = QStringLiteral("ADMIN");
const QString kStation = QStringLiteral("CAJA-1");
// A fixed date handed to startTransfer and startDisposal as the document date; no test reads that
// date back.
const QDate kToday(2025, 3, 10);

// Returns the first column of the first row as a qlonglong, so counts can be compared with
// literals such as 1LL.
qlonglong scalarOf(Database& db, const QString& sql, const QVariantMap& params = {})
{
    return db.scalar(sql, params).toLongLong();
}

// Runs f and returns the message of a DbError it throws, or an empty string when f goes through.
// Callers therefore test isEmpty() or compare with one of the Stocktake::k… messages. Any other
// exception is not caught and ends the test.
QString refusal(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

// Reads the whole file, or returns an empty array when the file cannot be opened. The read-only
// test compares these bytes before and after an open that must be refused.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each slot builds its own TestDb, so no state carries over from one slot to the next; most slots
// seed it with the three cards of seedStocktake.
class TstStocktake : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scanAnswers_data();
    void scanAnswers();
    void countsWorkedOutByHand();
    void moreUnitsThanTheLineHoldsAreRefused();
    void resumedFromAnotherConnection();
    void twoConnectionsCountTwoUnits();
    void failureBetweenScansLosesNothingStored();
    void finishedStocktakeIsReadOnly();
    void oneOpenStocktakePerScope();
    void resultLists();
    void reportTotalsWorkedOutByHand();
    void transferHoldsExactlyTheChosenLines();
    void disposalHoldsExactlyTheChosenLines();
    void documentsRefuseLinesNotInTheResult_data();
    void documentsRefuseLinesNotInTheResult();
    void olderFileIsUpgradedAfterABackup();
    void readOnlyOlderFileIsNotChanged();
};

// Each row starts a fresh stocktake, may scan one code with quantity 1 first, and then checks the
// answer to the typed scan.
void TstStocktake::scanAnswers_data()
{
    QTest::addColumn<int>("scope");      // 1 card a, 2 unit 1
    QTest::addColumn<QString>("before"); // a code scanned first
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("card"); // "a", "b", "c" or "" (no line)
    QTest::addColumn<int>("counted");
    QTest::addColumn<QString>("words"); // a piece of the answer in words

    // The outcomes are stored as ints because the column is declared as int; scanAnswers casts the
    // answer's outcome the same way before comparing.
    const int found = int(ScanOutcome::Found), elsewhere = int(ScanOutcome::Elsewhere),
              retired = int(ScanOutcome::Retired), unknown = int(ScanOutcome::Unknown),
              repeated = int(ScanOutcome::Repeated);
    QTest::newRow("on the card as expected") << 1 << ""
                                             << "0101000001" << 1 << found << "a" << 1 << "como se esperaba";
    QTest::newRow("lower-case code") << 1 << ""
                                     << "silla-01" << 1 << found << "a" << 1 << "SILLA-01";
    QTest::newRow("blanks around the code") << 1 << ""
                                            << "  0101000001 \t" << 1 << found << "a" << 1 << "0101000001";
    // The split line holds 2 units, and both are counted in one scan of quantity 2, so counted is
    // 2 and the text reads "2 de 2".
    QTest::newRow("code of a split line, both units")
        << 1 << ""
        << "0101/1-/9/2024" << 2 << found << "a" << 2 << "Contadas 2 de 2";
    QTest::newRow("part of a lot") << 1 << ""
                                   << "0101000002" << 3 << found << "a" << 3 << "Contadas 3 de 5";
    // The earlier scan counts 1 unit of the lot of 5 and this one counts 4, so counted becomes 1 +
    // 4 = 5.
    QTest::newRow("rest of a lot") << 1 << "0101000002"
                                   << "0101000002" << 4 << found << "a" << 5 << "Contadas 5 de 5";
    // "%b" is replaced by card b's id in scanAnswers, because that id is only known once seeding
    // has assigned it.
    QTest::newRow("on another card") << 1 << ""
                                     << "0101000010" << 1 << elsewhere << "b" << 1
                                     << "tarjeta %b de LUIS GÓMEZ (00002)";
    // 0101000011 has CAMBIO = 1 on card b. It is answered as Elsewhere on card b, with the
    // in-transit wording rather than the employee's.
    QTest::newRow("in transit") << 1 << ""
                                << "0101000011" << 1 << elsewhere << "b" << 1
                                << "cambio de responsabilidad en proceso";
    // The retired line counts no unit, and FECHARETIRO 2023-05-02 is shown as 02/05/2023.
    QTest::newRow("retired") << 1 << ""
                             << "0101000004" << 1 << retired << "a" << 0 << "se retiró el 02/05/2023";
    QTest::newRow("unknown code") << 1 << ""
                                  << "ZZ-999" << 1 << unknown << "" << 0 << "ZZ-999";
    QTest::newRow("scanned already") << 1 << "0101000001"
                                     << "0101000001" << 1 << repeated << "a" << 1 << "ya se contó";
    // The first read is lower case. After upper-casing, both reads are the same code, so the
    // second is Repeated and still has no card or line.
    QTest::newRow("unknown code again, other case") << 1 << "zz-999"
                                                    << "ZZ-999" << 1 << repeated << "" << 0 << "ya se leyó";
    // A retired line read twice is Repeated, and its counted stays at 0.
    QTest::newRow("retired again") << 1 << "0101000004"
                                   << "0101000004" << 1 << repeated << "a" << 0 << "Ya leído";
    // With unit scope on unit 1, card b's line belongs to the scope and is Found. Card c is in
    // unit 2, so its line is Elsewhere.
    QTest::newRow("unit: another card of the unit")
        << 2 << ""
        << "0101000010" << 1 << found << "b" << 1 << "como se esperaba";
    QTest::newRow("unit: a card of another unit")
        << 2 << ""
        << "0101000020" << 1 << elsewhere << "c" << 1 << "ANA PÉREZ (00003)";
}

// Beyond the answer itself, the test reads back the newest TOMAFISICALEC row to prove that the
// scan was written as soon as it was made.
void TstStocktake::scanAnswers()
{
    QFETCH(int, scope);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(int, quantity);
    QFETCH(int, outcome);
    QFETCH(QString, card);
    QFETCH(int, counted);
    QFETCH(QString, words);
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    // The unit scope is given the unit number 1 itself, not a card id.
    const qlonglong id = scope == 1 ? Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser)
                                    : Stocktake::start(db.db(), StocktakeScope::Unit, 1, kUser);
    Stocktake st(db.db(), id);
    if (!before.isEmpty())
        st.scan(before, 1, kUser, kStation);
    const ScanAnswer a = st.scan(typed, quantity, kUser, kStation);
    QCOMPARE(int(a.outcome), outcome);
    // The empty key maps to 0, so a row with no card expects both a.card and a.line to be zero.
    const QHash<QString, qlonglong> cards{{"a", s.a}, {"b", s.b}, {"c", s.c}, {"", 0}};
    QCOMPARE(a.card, cards.value(card));
    QCOMPARE(a.line == 0, card.isEmpty());
    QCOMPARE(a.counted, counted);
    const QString expectedWords = QString(words).replace(QLatin1String("%b"), QString::number(s.b));
    QVERIFY2(a.text().contains(expectedWords), qPrintable(a.text()));
    // Stored at once, as typed and normalised, with who and where.
    QSqlQuery q = db.db().exec(QStringLiteral("select CODIGOLEIDO, CODIGO, RESULTADO, ESTACION, USUARIO from "
                                              "TOMAFISICALEC where CODTOMA = :t order by CODLECTURA desc"),
                               {{QStringLiteral("t"), id}});
    // Rows are ordered by CODLECTURA descending, so this is the typed scan's row and not the
    // earlier one.
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), typed);
    // CODIGOLEIDO keeps the raw input, while CODIGO is trimmed and upper-cased. For example "
    // 0101000001 \t" is stored as "0101000001" and "silla-01" as "SILLA-01".
    QCOMPARE(q.value(1).toString(), typed.trimmed().toUpper());
    QCOMPARE(q.value(2).toInt(), outcome);
    QCOMPARE(q.value(3).toString(), kStation);
    QCOMPARE(q.value(4).toString(), kUser);
}

// Card a expects 5 lines, with the retired one left out: 1 + 5 + 1 + 2 + 1 = 10 units, worth 100 +
// 100 + 300 + 100 + 10 = 610. Before any scan, everything expected is also missing.
void TstStocktake::countsWorkedOutByHand()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    Stocktake st(db.db(), Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser));
    QCOMPARE(st.counts().expected.lines, 5LL);
    QCOMPARE(st.counts().expected.units, 10LL);
    QCOMPARE(st.counts().expected.value, Money::fromWhole(610));
    QCOMPARE(st.counts().missing.value, Money::fromWhole(610));
    st.scan(QStringLiteral("0101000001"), 1, kUser, kStation);
    st.scan(QStringLiteral("0101000002"), 3, kUser, kStation);
    st.scan(QStringLiteral("silla-01"), 1, kUser, kStation);
    st.scan(QStringLiteral("0101000010"), 1, kUser, kStation);
    // "xyz" and "XYZ" are one unknown code read twice: it counts once in unknown, but both reads
    // count as scans.
    st.scan(QStringLiteral("xyz"), 1, kUser, kStation);
    st.scan(QStringLiteral("XYZ"), 1, kUser, kStation);
    st.scan(QStringLiteral("0101000004"), 1, kUser, kStation);
    // A second read of 0101000001 is Repeated and adds nothing to found.
    st.scan(QStringLiteral("0101000001"), 1, kUser, kStation);

    // Found 100 + 3 × 20 + 10; missing the rest of the lot, 0101000003 and the split line.
    auto check = [&](const StocktakeCounts& c) {
        // Found holds 0101000001, the lot and SILLA-01: 3 lines, 1 + 3 + 1 = 5 units and 170.
        QCOMPARE(c.found.lines, 3LL);
        QCOMPARE(c.found.units, 5LL);
        QCOMPARE(c.found.value, Money::fromWhole(170));
        // The lot appears in both found and missing. Missing holds its 2 remaining units (40),
        // 0101000003 (300) and the split line's 2 × 50: 3 lines, 5 units and 440. Found plus
        // missing gives 170 + 440 = 610.
        QCOMPARE(c.missing.lines, 3LL);
        QCOMPARE(c.missing.units, 5LL);
        QCOMPARE(c.missing.value, Money::fromWhole(440));
        // 0101000010 belongs to card b and was read on card a's stocktake: one line worth 400.
        QCOMPARE(c.elsewhere.lines, 1LL);
        QCOMPARE(c.elsewhere.units, 1LL);
        QCOMPARE(c.elsewhere.value, Money::fromWhole(400));
        QCOMPARE(c.unknown, 1LL);
        QCOMPARE(c.retired, 1LL);
        // Every one of the 8 scan calls counts, including the repeats, the unknown code and the
        // retired line.
        QCOMPARE(c.scans, 8LL);
    };
    check(st.counts()); // kept up by each scan
    st.refresh();
    check(st.counts()); // read again from the file
}

// After 3 of the lot's 5 units are counted, 3 more would make 6, so that scan is refused. A
// quantity of 0 and a blank code are refused with their own messages.
void TstStocktake::moreUnitsThanTheLineHoldsAreRefused()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    Stocktake st(db.db(), Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser));
    st.scan(QStringLiteral("0101000002"), 3, kUser, kStation);
    const QString refused = refusal([&] { st.scan(QStringLiteral("0101000002"), 3, kUser, kStation); });
    QVERIFY2(refused.contains(QLatin1String("ya se contaron 3")), qPrintable(refused));
    QCOMPARE(refusal([&] { st.scan(QStringLiteral("0101000002"), 0, kUser, kStation); }),
             Stocktake::kBadQuantity);
    QCOMPARE(refusal([&] { st.scan(QStringLiteral("   "), 1, kUser, kStation); }), Stocktake::kEmptyCode);
    // None of the three refusals stored a scan row, and found still shows only the first 3 units.
    QCOMPARE(scalarOf(db.db(), QStringLiteral("select count(*) from TOMAFISICALEC")), 1LL);
    QCOMPARE(st.counts().found.units, 3LL);
}

// The first connection and its Stocktake are destroyed at the end of the block. Everything the
// second connection sees must therefore come from the stored rows.
void TstStocktake::resumedFromAnotherConnection()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    qlonglong id = 0;
    {
        Database first;
        first.open(db.path());
        id = Stocktake::start(first, StocktakeScope::Card, s.a, kUser);
        Stocktake st(first, id);
        st.scan(QStringLiteral("0101000001"), 1, kUser, kStation);
        st.scan(QStringLiteral("0101000002"), 2, kUser, kStation);
    } // the window closed, the workstation shut down
    Database second;
    second.open(db.path());
    // list reports the one stocktake, still unfinished.
    QCOMPARE(Stocktake::list(second).size(), 1);
    QVERIFY(!Stocktake::list(second).first().finished);
    Stocktake st(second, id);
    // The two stored scans give 1 + 2 = 3 found units.
    QCOMPARE(st.counts().found.units, 3LL);
    QCOMPARE(st.scans().size(), 2);
    // Counting goes on where it stopped: the lot has 3 units left.
    QCOMPARE(st.scan(QStringLiteral("0101000002"), 3, kUser, QStringLiteral("CAJA-2")).counted, 5);
    QCOMPARE(int(st.scan(QStringLiteral("0101000001"), 1, kUser, kStation).outcome),
             int(ScanOutcome::Repeated));
}

// Two connections to the same file each keep an open unit stocktake at the same time, with scans
// interleaved between them.
void TstStocktake::twoConnectionsCountTwoUnits()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    Database one, two;
    one.open(db.path());
    two.open(db.path());
    Stocktake unit1(one, Stocktake::start(one, StocktakeScope::Unit, 1, kUser));
    Stocktake unit2(two, Stocktake::start(two, StocktakeScope::Unit, 2, QStringLiteral("LUIS")));
    QCOMPARE(int(unit1.scan(QStringLiteral("0101000001"), 1, kUser, kStation).outcome),
             int(ScanOutcome::Found));
    QCOMPARE(int(unit2.scan(QStringLiteral("0101000020"), 1, kUser, kStation).outcome),
             int(ScanOutcome::Found));
    QCOMPARE(int(unit1.scan(QStringLiteral("0101000010"), 1, kUser, kStation).outcome),
             int(ScanOutcome::Found));
    // Card a is in unit 1, so unit 2's stocktake answers its line as Elsewhere.
    QCOMPARE(int(unit2.scan(QStringLiteral("0101000001"), 1, kUser, kStation).outcome),
             int(ScanOutcome::Elsewhere));
    // Unit 1 expects card a's 5 lines and card b's line not in transit; unit 2 card c's line.
    QCOMPARE(unit1.counts().expected.lines, 6LL);
    // Unit 1 found 0101000001 (100) and card b's 0101000010 (400), a total of 500.
    QCOMPARE(unit1.counts().found.value, Money::fromWhole(500));
    QCOMPARE(unit2.counts().expected.lines, 1LL);
    // Card c's only line was found, so nothing is missing in unit 2. Its elsewhere value is
    // 0101000001's 100.
    QCOMPARE(unit2.counts().missing.lines, 0LL);
    QCOMPARE(unit2.counts().elsewhere.value, Money::fromWhole(100));
    // Each sees its own scans only, from any connection.
    Stocktake again(db.db(), unit1.info().id);
    QCOMPARE(again.counts().found.lines, 2LL);
    QCOMPARE(again.counts().elsewhere.lines, 0LL);
}

// Only the first scan reaches the file: the second fails as it is written, and the finishing
// update is never committed.
void TstStocktake::failureBetweenScansLosesNothingStored()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    qlonglong id = 0;
    {
        Database station;
        station.open(db.path());
        id = Stocktake::start(station, StocktakeScope::Card, s.a, kUser);
        Stocktake st(station, id);
        st.scan(QStringLiteral("0101000001"), 1, kUser, kStation);
        // The next scan fails as it is written (a full disk) ...
        failOn(db.db(), QStringLiteral("lleno"), QStringLiteral("BEFORE INSERT ON TOMAFISICALEC"));
        // Any refusal will do here; the message is not checked.
        QCOMPARE(refusal([&] { st.scan(QStringLiteral("0101000003"), 1, kUser, kStation); }).isEmpty(),
                 false);
        // ... and the one after that is cut off before it is committed, as by a power cut.
        station.begin();
        station.exec(QStringLiteral("update TOMAFISICA set FINALIZADA = 1 where CODTOMA = :t"),
                     {{QStringLiteral("t"), id}});
    } // closed without a commit
    // Read back on another connection, the stocktake is still unfinished and holds just
    // 0101000001's one line worth 100.
    Stocktake st(db.db(), id);
    QVERIFY(!st.finished());
    QCOMPARE(st.scans().size(), 1);
    QCOMPARE(st.counts().found.lines, 1LL);
    QCOMPARE(st.counts().found.value, Money::fromWhole(100));
}

// elsewhere is built on a second connection before finish runs. Its refusals show the finished
// state is seen across connections, not just in the object that called finish.
void TstStocktake::finishedStocktakeIsReadOnly()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    const qlonglong id = Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser);
    Database other;
    other.open(db.path());
    Stocktake elsewhere(other, id); // a workstation still has it open
    Stocktake st(db.db(), id);
    st.scan(QStringLiteral("0101000001"), 1, kUser, kStation);
    st.finish(QStringLiteral("LUIS"));
    QVERIFY(st.finished());
    QCOMPARE(st.info().finishedBy, QStringLiteral("LUIS"));
    // finishedAt follows the clock, not kToday, so it is compared with today's date.
    QCOMPARE(st.info().finishedAt.date(), QDate::currentDate());
    QCOMPARE(refusal([&] { st.scan(QStringLiteral("0101000003"), 1, kUser, kStation); }),
             Stocktake::kFinished);
    QCOMPARE(refusal([&] { elsewhere.scan(QStringLiteral("0101000003"), 1, kUser, kStation); }),
             Stocktake::kFinished);
    // After its refused scan, the object built before finish also reports the stocktake as
    // finished.
    QVERIFY(elsewhere.finished());
    QCOMPARE(refusal([&] { elsewhere.finish(kUser); }), Stocktake::kFinished);
    // Only the scan made before finish was stored.
    QCOMPARE(scalarOf(db.db(), QStringLiteral("select count(*) from TOMAFISICALEC")), 1LL);
    // Once finished, the scope may be counted again.
    QVERIFY(Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser) > id);
}

// Only one open stocktake is allowed for the same scope. A different card, or the All scope, may
// still start while card a's is open.
void TstStocktake::oneOpenStocktakePerScope()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    const qlonglong id = Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser);
    const QString refused = refusal([&] { Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser); });
    // The refusal names the number of the stocktake already open.
    QVERIFY2(refused.contains(QStringLiteral("número %1").arg(id)), qPrintable(refused));
    // Unknown cards and units are refused with kNoScope, filled in with the scope's description.
    QCOMPARE(refusal([&] { Stocktake::start(db.db(), StocktakeScope::Card, 9999, kUser); }),
             Stocktake::kNoScope.arg(QStringLiteral("la tarjeta 9999")));
    QCOMPARE(refusal([&] { Stocktake::start(db.db(), StocktakeScope::Unit, 77, kUser); }),
             Stocktake::kNoScope.arg(QStringLiteral("la unidad operativa 77")));
    QVERIFY(Stocktake::start(db.db(), StocktakeScope::Card, s.b, kUser) > id);
    QVERIFY(Stocktake::start(db.db(), StocktakeScope::All, 0, kUser) > id);
}

// The fixture stores amounts at 10000 per whole unit, so the value is divided by 10000 to print
// whole amounts, e.g. 2 units of the lot at 20 give 40.
void TstStocktake::resultLists()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    Stocktake st(db.db(), Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser));
    st.scan(QStringLiteral("0101000002"), 2, kUser, kStation);
    st.scan(QStringLiteral("0101000010"), 1, kUser, kStation);
    st.scan(QStringLiteral("nada"), 1, kUser, kStation);
    st.scan(QStringLiteral("NADA"), 1, kUser, kStation);
    auto codes = [](const QVector<StocktakeResultLine>& lines) {
        QStringList out;
        for (const StocktakeResultLine& l : lines)
            out << QStringLiteral("%1:%2:%3").arg(l.code).arg(l.units).arg(l.value.units() / 10000);
        return out.join(u' ');
    };
    QCOMPARE(codes(st.foundLines()), QStringLiteral("0101000002:2:40"));
    // The lot is listed in both lists: 2 units found worth 40, and 3 units missing worth 60.
    QCOMPARE(codes(st.missingLines()),
             QStringLiteral(
                 "0101000001:1:100 0101000002:3:60 0101000003:1:300 0101/1-/9/2024:2:100 SILLA-01:1:10"));
    QCOMPARE(codes(st.elsewhereLines()), QStringLiteral("0101000010:1:400"));
    QCOMPARE(st.elsewhereLines().first().employeeName, QStringLiteral("LUIS GÓMEZ"));
    // "nada" and "NADA" collapse into one upper-case code, listed with 2 reads and no value.
    QCOMPARE(codes(st.unknownCodes()), QStringLiteral("NADA:2:0"));
}

// The report groups rows by result section and, within each section, by card. Each section closes
// with its card's footer followed by the section's own total footer.
void TstStocktake::reportTotalsWorkedOutByHand()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    Stocktake st(db.db(), Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser));
    for (const char* code :
         {"0101000001", "silla-01", "0101000010", "xyz", "XYZ", "0101000004", "0101000001"})
        st.scan(QString::fromLatin1(code), 1, kUser, kStation);
    st.scan(QStringLiteral("0101000002"), 3, kUser, kStation);
    const auto doc = stocktakereport::generate(db.db(), st.info(), CompanyData{});
    // Found 100 + 10 + 3 × 20; missing 2 × 20 + 300 + 2 × 50; elsewhere 400 on card b; one unknown
    // code read twice.
    QCOMPARE(bandTexts(*doc, printing::BandKind::GroupFooter),
             (QStringList{QStringLiteral("Total de la tarjeta|5|170.00"),
                          QStringLiteral("Total de encontrados|5|170.00"),
                          QStringLiteral("Total de la tarjeta|5|440.00"),
                          QStringLiteral("Total de faltantes|5|440.00"),
                          QStringLiteral("Total de la tarjeta|1|400.00"),
                          QStringLiteral("Total de encontrados en otra tarjeta|1|400.00"),
                          QStringLiteral("Total de la tarjeta|2|0.00"),
                          QStringLiteral("Total de códigos desconocidos|2|0.00")}));
    // The elsewhere section's group header names card b and its employee.
    const QStringList headers = bandTexts(*doc, printing::BandKind::GroupHeader);
    QVERIFY2(headers.contains(QStringLiteral("Tarjeta %1 de LUIS GÓMEZ").arg(s.b)),
             qPrintable(headers.join(u'\n')));
    // There are 8 detail rows: 3 found, 3 missing, 1 elsewhere and 1 unknown code. The retired
    // line adds none.
    QCOMPARE(bandTexts(*doc, printing::BandKind::Detail).size(), 8);
}

// Card b is given a lot of 4 and a single line, and all three of card b's lines are scanned on
// card a's stocktake. Only 0101000010 and 3 of the lot's units are handed to startTransfer.
void TstStocktake::transferHoldsExactlyTheChosenLines()
{
    TestDb db;
    StocktakeCards s = seedStocktake(db);
    // A second line on card b found here, and a lot of 4 of which 3 were found.
    s.line.insert(QStringLiteral("0101000012"),
                  addLine(db, s.b, QStringLiteral("0101000012"), {{"OPERADO", 1}, {"CANTIDAD", 4}}));
    s.line.insert(QStringLiteral("0101000013"),
                  addLine(db, s.b, QStringLiteral("0101000013"), {{"OPERADO", 1}}));
    Stocktake st(db.db(), Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser));
    st.scan(QStringLiteral("0101000010"), 1, kUser, kStation);
    st.scan(QStringLiteral("0101000012"), 3, kUser, kStation);
    st.scan(QStringLiteral("0101000013"), 1, kUser, kStation);
    // The transfer is asked for the two lines by id. The lot goes by its scanned quantity of 3,
    // not its full 4.
    const qlonglong doc = st.startTransfer(
        {s.line.value(QStringLiteral("0101000010")), s.line.value(QStringLiteral("0101000012"))}, kToday);
    QSqlQuery h =
        db.db().exec(QStringLiteral("select TARJETAENTREGA, TARJETARECIBE, ENPROCESO, OPERADO from CAMBIOS "
                                    "where CODIGO = :c"),
                     {{QStringLiteral("c"), doc}});
    // The CAMBIOS document goes from card b to card a, is in process, and is not operated.
    QVERIFY(h.next());
    QCOMPARE(h.value(0).toLongLong(), s.b);
    QCOMPARE(h.value(1).toLongLong(), s.a);
    QCOMPARE(h.value(2).toInt(), 1);
    QCOMPARE(h.value(3).toInt(), 0);
    // In transit on card a: the whole line, and a new line of the 3 units counted of the lot.
    QSqlQuery q =
        db.db().exec(QStringLiteral("select CODDETALLE, CANTIDAD from DTRESP where CODTARJETA = :a and "
                                    "CAMBIO = 1 order by CODDETALLE"),
                     {{QStringLiteral("a"), s.a}});
    // Ordered by CODDETALLE, the first row is the moved whole line itself. The second is a new
    // line with the 3 counted units of the lot.
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), s.line.value(QStringLiteral("0101000010")));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toInt(), 3);
    QVERIFY(!q.next());
    // The lot's own line keeps the 4 − 3 = 1 unit that was not found.
    QCOMPARE(lineValue(db, s.line.value(QStringLiteral("0101000012")), QStringLiteral("CANTIDAD")).toInt(),
             1);
    // 0101000013 was scanned but not chosen, so it stays on card b.
    QCOMPARE(
        lineValue(db, s.line.value(QStringLiteral("0101000013")), QStringLiteral("CODTARJETA")).toLongLong(),
        s.b);
    // Nothing was operated: no history yet, and only one document may be in process.
    QCOMPARE(scalarOf(db.db(), QStringLiteral("select count(*) from DCAMBIOS")), 0LL);
    QVERIFY(
        !refusal([&] { st.startTransfer({s.line.value(QStringLiteral("0101000013"))}, kToday); }).isEmpty());
}

// Only lines wholly missing from card a are chosen: 0101000003 and the split line, while
// 0101000001 was found.
void TstStocktake::disposalHoldsExactlyTheChosenLines()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    Stocktake st(db.db(), Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser));
    st.scan(QStringLiteral("0101000001"), 1, kUser, kStation);
    const qlonglong missing = s.line.value(QStringLiteral("0101000003"));
    const qlonglong split = s.line.value(QStringLiteral("0101/1-/9/2024"));
    const int doc = st.startDisposal({missing, split}, kToday);
    QSqlQuery h = db.db().exec(
        QStringLiteral(
            "select CODTARJETA, EMPLEADO, UNIDADOPERATIVA, OPERADO from BAJAS where CODIGOBAJAS = :d"),
        {{QStringLiteral("d"), doc}});
    // The BAJAS header takes card a, its employee 00001 and unit 1 from the card, and is left
    // unoperated.
    QVERIFY(h.next());
    QCOMPARE(h.value(0).toLongLong(), s.a);
    QCOMPARE(h.value(1).toString(), QStringLiteral("00001"));
    QCOMPARE(h.value(2).toInt(), 1);
    QCOMPARE(h.value(3).toInt(), 0);
    // The chosen lines are marked SELECCIONADO with the document's number in CODIGORETIRO; they
    // are read back in CODDETALLE order.
    QSqlQuery q = db.db().exec(QStringLiteral("select CODDETALLE from DTRESP where SELECCIONADO = 1 and "
                                              "CODIGORETIRO = :d order by CODDETALLE"),
                               {{QStringLiteral("d"), doc}});
    QStringList chosen;
    while (q.next())
        chosen << q.value(0).toString();
    QCOMPARE(chosen, (QStringList{QString::number(missing), QString::number(split)}));
    // Nothing is retired until the document is operated in its window.
    QCOMPARE(scalarOf(db.db(), QStringLiteral("select count(*) from DTRESP where RETIRADO = 1")), 1LL);
}

// A transfer only accepts lines found on the stocktake that belong to another card. A disposal
// only accepts lines wholly missing from it.
void TstStocktake::documentsRefuseLinesNotInTheResult_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("words");
    QTest::newRow("transfer of a line found here") << "transfer"
                                                   << "0101000001"
                                                   << "no se encontró en otra tarjeta";
    QTest::newRow("transfer of a line not scanned") << "transfer"
                                                    << "0101000020"
                                                    << "no se encontró en otra tarjeta";
    QTest::newRow("disposal of a line found") << "disposal"
                                              << "0101000001"
                                              << "no falta";
    // 1 of the lot's 5 units was counted, so the disposal is refused even though 4 units are
    // missing.
    QTest::newRow("disposal of a lot partly counted") << "disposal"
                                                      << "0101000002"
                                                      << "se contaron unidades";
    // 0101000010 belongs to card b and was found there, so it is not missing from card a.
    QTest::newRow("disposal of a line of another card") << "disposal"
                                                        << "0101000010"
                                                        << "no falta";
}

void TstStocktake::documentsRefuseLinesNotInTheResult()
{
    QFETCH(QString, document);
    QFETCH(QString, code);
    QFETCH(QString, words);
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    Stocktake st(db.db(), Stocktake::start(db.db(), StocktakeScope::Card, s.a, kUser));
    st.scan(QStringLiteral("0101000001"), 1, kUser, kStation);
    st.scan(QStringLiteral("0101000002"), 1, kUser, kStation);
    st.scan(QStringLiteral("0101000010"), 1, kUser, kStation);
    const QList<qlonglong> lines{s.line.value(code)};
    const QString refused = document == QLatin1String("transfer")
                                ? refusal([&] { st.startTransfer(lines, kToday); })
                                : refusal([&] { st.startDisposal(lines, kToday); });
    QVERIFY2(refused.contains(words), qPrintable(refused));
    QCOMPARE(scalarOf(db.db(), QStringLiteral("select count(*) from CAMBIOS")), 0LL);
    QCOMPARE(scalarOf(db.db(), QStringLiteral("select count(*) from BAJAS")), 0LL);
    // The one flagged line is the fixture's 0101000011, in transit with CAMBIO = 1. Neither
    // refused document marked any line.
    QCOMPARE(
        scalarOf(db.db(), QStringLiteral("select count(*) from DTRESP where CAMBIO = 1 or SELECCIONADO = 1")),
        1LL);
}

// The stocktake tables are dropped and the version is set back to 2, as in a file from before
// stocktakes. The test then checks that opening alone changes nothing and that upgradeWithBackup
// does the work.
void TstStocktake::olderFileIsUpgradedAfterABackup()
{
    TestDb db;
    seedStocktake(db);
    // The file as the version before stocktakes left it.
    db.db().exec(QStringLiteral("DROP TABLE TOMAFISICALEC"));
    db.db().exec(QStringLiteral("DROP TABLE TOMAFISICA"));
    db.db().setSchemaVersion(2);
    db.db().close();

    Database older;
    older.open(db.path()); // opening alone adds nothing
    QVERIFY(older.upgradePending());
    QCOMPARE(older.schemaVersion(), 2);
    QCOMPARE(older.upgradeNotice(), QString());
    // Until the upgrade, reading stocktakes fails because their tables are missing.
    QCOMPARE(refusal([&] { Stocktake::list(older); }).isEmpty(), false);
    // The backup path is taken before the upgrade, and upgradeWithBackup must return that same
    // path.
    const QString expectedCopy = older.upgradeBackupPath();
    const QString copy = older.upgradeWithBackup();
    QCOMPARE(copy, expectedCopy);
    QCOMPARE(older.schemaVersion(), schema::Version);
    QVERIFY(!older.upgradePending());
    QVERIFY(Stocktake::start(older, StocktakeScope::All, 0, kUser) > 0);
    if (onServer()) {
        QVERIFY(copy.isEmpty()); // a server's copies are the administrator's
        return;
    }
    QVERIFY(copy.endsWith(QLatin1String("prueba (copia antes de actualizar).edx")));
    Database saved;
    // The copy keeps the old version 2 and all 9 of the fixture's lines.
    saved.open(copy);
    QCOMPARE(saved.schemaVersion(), 2);
    QCOMPARE(saved.scalar(QStringLiteral("select count(*) from DTRESP")).toInt(), 9);
    saved.close();
    // A second copy never goes over the first.
    QVERIFY(older.upgradeBackupPath().endsWith(QLatin1String("prueba (copia antes de actualizar 2).edx")));
}

// The older file is made read-only; opening it must be refused without touching its bytes or
// writing a backup.
void TstStocktake::readOnlyOlderFileIsNotChanged()
{
    if (onServer())
        QSKIP("a file's permissions: the server has none");
    TestDb db;
    db.db().exec(QStringLiteral("DROP TABLE TOMAFISICALEC"));
    db.db().exec(QStringLiteral("DROP TABLE TOMAFISICA"));
    db.db().setSchemaVersion(2);
    // The checkpoint moves the log into the main file, and the -wal and -shm files are then
    // removed. This way the main file alone holds the state whose bytes are compared.
    db.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    db.db().close();
    QFile::remove(db.path() + QLatin1String("-wal"));
    QFile::remove(db.path() + QLatin1String("-shm"));
    const QByteArray before = bytesOf(db.path());
    QFile::setPermissions(db.path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    Database older;
    const QString refused = refusal([&] { older.open(db.path()); });
    QVERIFY2(refused.contains(QLatin1String("solo lectura")), qPrintable(refused));
    QCOMPARE(bytesOf(db.path()), before);
    // The backup copy's name is built from the file name; no such file may exist after the refused
    // open.
    QVERIFY(!QFile::exists(db.path().replace(QLatin1String("prueba.edx"),
                                             QLatin1String("prueba (copia antes de actualizar).edx"))));
    // The owner's write permission is given back once the checks are done.
    QFile::setPermissions(db.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QTEST_MAIN(TstStocktake)
#include "tst_stocktake.moc"
