// The rules of a transfer document without any window: partial and whole moves both ways, the
// moves of all lines, operating, and that a failure part-way leaves the file as it was.
#include "movements/TransferDocument.h"
#include "tests/movements/TransferFixture.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// A fixed day keeps the expected codes and dates exact: the year part of a new code is 2024 and
// FECHAINGRESO is "2024-06-14".
const QDate kToday(2024, 6, 14);

// Shorthand for lineValue with a Latin-1 column name, so the tables of expected values below can
// list plain string literals.
QVariant col(TestDb& db, qlonglong line, const char* column)
{
    return lineValue(db, line, QString::fromLatin1(column));
}

} // namespace

class TstTransferDocument : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitAssetCode_data();
    void splitAssetCode();
    void send_data();
    void send();
    void sendingPartCreatesALineOfItsOwn();
    void giveBack_data();
    void giveBack();
    void givingBackPartLeavesANormalLine();
    void moveTowardAMissingCardIsRefused_data();
    void moveTowardAMissingCardIsRefused();
    void sendAllTakesRetiredLinesGiveBackAllOnlyInTransit();
    void operateWritesHistoryAndClearsEveryMark();
    void operateWithoutLines();
    void failurePartWayLeavesTheFileUnchanged_data();
    void failurePartWayLeavesTheFileUnchanged();
    void tooLongCodeMovesNothing();
    void oneDocumentInProcessAcrossConnections();
};

// The expected codes are classification, "/", unit, "-/", line, "/" and a four-digit year, so
// "0105", 3, 812, 2024 gives "0105/3-/812/2024". An empty classification leaves the code starting
// with "/", and year 999 is padded to "0999".
void TstTransferDocument::splitAssetCode_data()
{
    QTest::addColumn<QString>("clasi");
    QTest::addColumn<qlonglong>("unit");
    QTest::addColumn<qlonglong>("line");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("code");
    QTest::newRow("the usual form") << "0105" << 3LL << 812LL << 2024 << "0105/3-/812/2024";
    QTest::newRow("no classification, unit 0") << "" << 0LL << 7LL << 2014 << "/0-/7/2014";
    QTest::newRow("early year keeps four digits") << "07" << 12LL << 1LL << 999 << "07/12-/1/0999";
}

void TstTransferDocument::splitAssetCode()
{
    QFETCH(QString, clasi);
    QFETCH(qlonglong, unit);
    QFETCH(qlonglong, line);
    QFETCH(int, year);
    QFETCH(QString, code);
    QCOMPARE(TransferDocument::SplitAssetCode(clasi, unit, line, year), code);
}

// Taking every unit moves the line itself (left -1, no new line). Taking part splits off a new
// line and leaves have - take on the giver, so 2 of 5 leaves 3 and makes 1 line. Zero or negative
// gives kZeroReturn and more than held gives kTooMany. Refused rows set left to have, so the split
// branch below checks that nothing changed.
void TstTransferDocument::send_data()
{
    QTest::addColumn<int>("have");
    QTest::addColumn<int>("take");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("left");     // units left on the giver's line, -1: the line moved whole
    QTest::addColumn<int>("newLines"); // lines created
    QTest::newRow("1 of 1 moves the line") << 1 << 1 << QString() << -1 << 0;
    QTest::newRow("5 of 5 moves the line") << 5 << 5 << QString() << -1 << 0;
    QTest::newRow("2 of 5 splits") << 5 << 2 << QString() << 3 << 1;
    QTest::newRow("0 is refused") << 5 << 0 << TransferDocument::kZeroReturn << 5 << 0;
    QTest::newRow("negative is refused") << 5 << -3 << TransferDocument::kZeroReturn << 5 << 0;
    QTest::newRow("6 of 5 is refused") << 5 << 6 << TransferDocument::kTooMany << 5 << 0;
}

void TstTransferDocument::send()
{
    QFETCH(int, have);
    QFETCH(int, take);
    QFETCH(QString, error);
    QFETCH(int, left);
    QFETCH(int, newLines);
    // Each row gets a fresh database, so no row sees lines or marks left by another.
    TestDb db;
    const TwoCards c = seedTwoCards(db);
    // IMPORTE is COSTO times CANTIDAD, so after a split the giver's line is expected to hold
    // 125000 * left.
    const qlonglong line =
        addLine(db, c.giver, QStringLiteral("SILLA"),
                {{"CANTIDAD", have}, {"COSTO", 125000}, {"IMPORTE", 125000 * have}, {"OPERADO", 1}});
    TransferDocument doc(db.db());
    // thrown stays a null string when send succeeds, so comparing it with the row's error also
    // checks that successful rows raise nothing.
    QString thrown;
    try {
        doc.send(line, c.taker, take, kToday);
    } catch (const RuleError& e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, error);
    // One line is seeded, so the count is 1 plus the lines created. Refused rows create none.
    QCOMPARE(count(db.db(), QStringLiteral("select count(*) from DTRESP")), qlonglong(1 + newLines));
    // A whole move changes the card of the same line and marks it CAMBIO 1, keeping its quantity.
    if (left < 0) {
        QCOMPARE(col(db, line, "CODTARJETA").toLongLong(), c.taker);
        QCOMPARE(col(db, line, "CAMBIO").toInt(), 1);
        QCOMPARE(col(db, line, "CANTIDAD").toInt(), have);
    } else {
        QCOMPARE(col(db, line, "CODTARJETA").toLongLong(), c.giver);
        QCOMPARE(col(db, line, "CAMBIO").toInt(), 0);
        QCOMPARE(col(db, line, "CANTIDAD").toInt(), left);
        QCOMPARE(col(db, line, "IMPORTE").toLongLong(), 125000LL * left);
    }
}

void TstTransferDocument::sendingPartCreatesALineOfItsOwn()
{
    TestDb db;
    const TwoCards c = seedTwoCards(db);
    const qlonglong line = addLine(db, c.giver, QStringLiteral("0105000001"),
                                   {{"CODCLASI", QStringLiteral("0105")},
                                    {"CANTIDAD", 5},
                                    {"COSTO", 333333},
                                    {"IMPORTE", 5 * 333333},
                                    {"OPERADO", 1},
                                    {"FUNGIBLE", 1},
                                    {"DEPRECIABLE", 0},
                                    {"PORDEPREC", 12.5},
                                    {"VALORRESCATE", 10000},
                                    {"LOCALIZACION", QStringLiteral("SALA 2")},
                                    {"DEPRECDESDE", QStringLiteral("2015-01-31")},
                                    {"NOTAS", QStringLiteral("NO SE COPIA")},
                                    {"LOCALIZACIONANT", QStringLiteral("NO SE COPIA")}});
    // send returns the id of the line that now holds the moved units. For a part this is a new
    // line, not the source.
    const qlonglong made = TransferDocument(db.db()).send(line, c.taker, 2, kToday);
    QVERIFY(made != line);
    // The unit part of the code is 2 here and 1 when giving back to the giver, so it follows the
    // receiving card. The line part is the new line's own id. IMPORTE is 2 * 333333 = 666666, and
    // FECHAINGRESO is the day of the move, not the source's date. DEPRECDESDE, PORDEPREC,
    // VALORRESCATE and LOCALIZACION are copied as they were.
    const struct
    {
        const char* column;
        QVariant value;
    } expected[] = {
        {"CODTARJETA", c.taker},
        {"CODIGO", QStringLiteral("0105/2-/%1/2024").arg(made)},
        {"CODCLASI", QStringLiteral("0105")},
        {"DESCRIPCION", QStringLiteral("SILLA 0105000001")},
        {"LOCALIZACION", QStringLiteral("SALA 2")},
        {"CANTIDAD", 2},
        {"COSTO", 333333},
        {"IMPORTE", 666666},
        {"FUNGIBLE", 1},
        {"DEPRECIABLE", 0},
        {"OPERADO", 1},
        {"CAMBIO", 1},
        {"PORDEPREC", 12.5},
        {"VALORRESCATE", 10000},
        {"FECHAINGRESO", QStringLiteral("2024-06-14")},
        {"DEPRECDESDE", QStringLiteral("2015-01-31")},
        {"RETIRADO", 0},
    };
    // Values are compared as strings so integers, 12.5 and text all compare alike. The failure
    // message names the column and the value actually found.
    for (const auto& e : expected)
        QVERIFY2(col(db, made, e.column).toString() == e.value.toString(),
                 qPrintable(QStringLiteral("%1 = %2").arg(QLatin1String(e.column),
                                                          col(db, made, e.column).toString())));
    // Notes and the previous location are not carried to the new line.
    QVERIFY(col(db, made, "NOTAS").toString().isEmpty());
    QVERIFY(col(db, made, "LOCALIZACIONANT").toString().isEmpty());
    // The source keeps 5 - 2 = 3 units, an amount of 3 * 333333 = 999999, and its own code.
    QCOMPARE(col(db, line, "CANTIDAD").toInt(), 3);
    QCOMPARE(col(db, line, "IMPORTE").toLongLong(), 999999LL);
    QCOMPARE(col(db, line, "CODIGO").toString(), QStringLiteral("0105000001"));
}

// The line sits on the taker marked CAMBIO 1, as a send leaves it. Returning all of it moves it
// back whole, while the refusals mirror those of send.
void TstTransferDocument::giveBack_data()
{
    QTest::addColumn<int>("have");
    QTest::addColumn<int>("take");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("left"); // -1: the line went back whole
    QTest::newRow("1 of 1 goes back in transit") << 1 << 1 << QString() << -1;
    QTest::newRow("5 of 5 goes back whole") << 5 << 5 << QString() << -1;
    QTest::newRow("0 is refused") << 5 << 0 << TransferDocument::kZeroReturn << 5;
    QTest::newRow("6 of 5 is refused") << 5 << 6 << TransferDocument::kTooMany << 5;
}

void TstTransferDocument::giveBack()
{
    QFETCH(int, have);
    QFETCH(int, take);
    QFETCH(QString, error);
    QFETCH(int, left);
    TestDb db;
    const TwoCards c = seedTwoCards(db);
    const qlonglong line =
        addLine(db, c.taker, QStringLiteral("SILLA"), {{"CANTIDAD", have}, {"OPERADO", 1}, {"CAMBIO", 1}});
    // A dump of every movement taken before the call lets a refused row prove that nothing at all
    // was written.
    const QString before = dumpMovements(db.db());
    QString thrown;
    try {
        TransferDocument(db.db()).giveBack(line, c.giver, take, kToday);
    } catch (const RuleError& e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, error);
    if (left < 0) {
        QCOMPARE(col(db, line, "CODTARJETA").toLongLong(), c.giver);
        // A whole return keeps the mark CAMBIO 1, so the line still counts as in transit until the
        // document is operated.
        QCOMPARE(col(db, line, "CAMBIO").toInt(), 1);
    } else {
        QCOMPARE(dumpMovements(db.db()), before);
    }
}

// Giving back 2 of 5 at 20000 each makes a new line on the giver with 2 units and an amount of
// 40000. That line is unmarked and operated. The source stays marked on the taker with 3 units and
// 60000.
void TstTransferDocument::givingBackPartLeavesANormalLine()
{
    TestDb db;
    const TwoCards c = seedTwoCards(db);
    const qlonglong line =
        addLine(db, c.taker, QStringLiteral("SILLA"),
                {{"CANTIDAD", 5}, {"COSTO", 20000}, {"IMPORTE", 100000}, {"OPERADO", 1}, {"CAMBIO", 1}});
    const qlonglong made = TransferDocument(db.db()).giveBack(line, c.giver, 2, kToday);
    QCOMPARE(col(db, made, "CODTARJETA").toLongLong(), c.giver);
    QCOMPARE(col(db, made, "CANTIDAD").toInt(), 2);
    QCOMPARE(col(db, made, "IMPORTE").toLongLong(), 40000LL);
    QCOMPARE(col(db, made, "CAMBIO").toInt(), 0);
    QCOMPARE(col(db, made, "OPERADO").toInt(), 1);
    // The line sets no CODCLASI, so the "0101" in the expected code comes from the seeded data.
    // The unit 1 is the receiving giver's unit.
    QCOMPARE(col(db, made, "CODIGO").toString(), QStringLiteral("0101/1-/%1/2024").arg(made));
    QCOMPARE(col(db, line, "CODTARJETA").toLongLong(), c.taker);
    QCOMPARE(col(db, line, "CANTIDAD").toInt(), 3);
    QCOMPARE(col(db, line, "IMPORTE").toLongLong(), 60000LL);
    QCOMPARE(col(db, line, "CAMBIO").toInt(), 1);
}

void TstTransferDocument::moveTowardAMissingCardIsRefused_data()
{
    // ">" sends a whole line and "> part" sends 2 of 5. ">>" is sendAll, "<" is giveBack and "<<"
    // is giveBackAll.
    QTest::addColumn<QString>("command");
    QTest::newRow(">") << ">";
    QTest::newRow("> part") << "> part";
    QTest::newRow(">>") << ">>";
    QTest::newRow("<") << "<";
    QTest::newRow("<<") << "<<";
}

void TstTransferDocument::moveTowardAMissingCardIsRefused()
{
    QFETCH(QString, command);
    TestDb db;
    const TwoCards c = seedTwoCards(db);
    const qlonglong one = addLine(db, c.giver, QStringLiteral("A"), {{"OPERADO", 1}});
    const qlonglong five = addLine(db, c.giver, QStringLiteral("B"), {{"OPERADO", 1}, {"CANTIDAD", 5}});
    const qlonglong back = addLine(db, c.taker, QStringLiteral("C"), {{"OPERADO", 1}, {"CAMBIO", 1}});
    // No card is seeded with this id.
    const qlonglong missing = 999;
    const QString before = dumpMovements(db.db());
    TransferDocument doc(db.db());
    QString thrown;
    try {
        // Every command must refuse with kCardMissing before writing. For "> part" that means no
        // split line is created either.
        if (command == u">")
            doc.send(one, missing, 1, kToday);
        else if (command == u"> part")
            doc.send(five, missing, 2, kToday);
        else if (command == u">>")
            doc.sendAll(c.giver, missing);
        else if (command == u"<")
            doc.giveBack(back, missing, 1, kToday);
        else
            doc.giveBackAll(c.taker, missing);
    } catch (const RuleError& e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, TransferDocument::kCardMissing);
    QCOMPARE(dumpMovements(db.db()), before);
}

// sendAll moves the giver's operated lines, retired ones included, but leaves the OPERADO 0 line
// behind. giveBackAll takes back only lines marked in transit, so the unmarked line already on the
// taker stays put.
void TstTransferDocument::sendAllTakesRetiredLinesGiveBackAllOnlyInTransit()
{
    TestDb db;
    const TwoCards c = seedTwoCards(db);
    const qlonglong shown = addLine(db, c.giver, QStringLiteral("A"), {{"OPERADO", 1}});
    const qlonglong retired = addLine(db, c.giver, QStringLiteral("B"), {{"OPERADO", 1}, {"RETIRADO", 1}});
    const qlonglong pending = addLine(db, c.giver, QStringLiteral("C"), {{"OPERADO", 0}});
    const qlonglong settled = addLine(db, c.taker, QStringLiteral("D"), {{"OPERADO", 1}});
    TransferDocument doc(db.db());
    // The returned count is the number of lines moved.
    QCOMPARE(doc.sendAll(c.giver, c.taker), 2);
    for (qlonglong l : {shown, retired}) {
        QCOMPARE(col(db, l, "CODTARJETA").toLongLong(), c.taker);
        QCOMPARE(col(db, l, "CAMBIO").toInt(), 1);
    }
    QCOMPARE(col(db, pending, "CODTARJETA").toLongLong(), c.giver);

    QCOMPARE(doc.giveBackAll(c.taker, c.giver), 2);
    for (qlonglong l : {shown, retired}) {
        QCOMPARE(col(db, l, "CODTARJETA").toLongLong(), c.giver);
        QCOMPARE(col(db, l, "CAMBIO").toInt(), 0);
    }
    QCOMPARE(col(db, settled, "CODTARJETA").toLongLong(), c.taker);
}

void TstTransferDocument::operateWritesHistoryAndClearsEveryMark()
{
    TestDb db;
    const TwoCards c = seedTwoCards(db);
    // The last argument false makes the document one still in process, which operate needs.
    const qlonglong document = addDocument(db, QStringLiteral("2024-06-14"), c.giver, c.taker, false);
    // T-1 and T-2 are marked on the taker and not retired, so they alone get history rows.
    // ALREADY-THERE carries no mark and RETIRED is retired.
    addLine(
        db, c.taker, QStringLiteral("T-1"),
        {{"OPERADO", 1}, {"CAMBIO", 1}, {"CANTIDAD", 2}, {"LOCALIZACION", QStringLiteral("BODEGA NORTE")}});
    addLine(db, c.taker, QStringLiteral("T-2"), {{"OPERADO", 1}, {"CAMBIO", 1}});
    addLine(db, c.taker, QStringLiteral("ALREADY-THERE"), {{"OPERADO", 1}});
    addLine(db, c.taker, QStringLiteral("RETIRED"), {{"OPERADO", 1}, {"CAMBIO", 1}, {"RETIRADO", 1}});
    // A mark left on another card is cleared too: only one document is ever in process.
    const qlonglong elsewhere =
        addLine(db, c.giver, QStringLiteral("ELSEWHERE"), {{"OPERADO", 1}, {"CAMBIO", 1}});

    // operate returns the number of history rows written.
    QCOMPARE(TransferDocument(db.db()).operate(document, c.giver, c.taker), 2);

    // Each row holds the document id, the line code, the quantity, the old and new card codes, and
    // the location before and after. Both locations come from the line's present LOCALIZACION, so
    // T-2 with none leaves two empty cells.
    QSqlQuery h =
        db.db().exec(QStringLiteral("select CODIGOCAMBIOS, CODBIENENTREGADO, CANTIDAD, CODEMPANT, CODEMPACT, "
                                    "LOCALIZACIONANT, LOCALIZACIONACT from DCAMBIOS order by CODIGO"));
    QStringList rows;
    while (h.next()) {
        QStringList cells;
        // The seven selected columns are joined with '|' so each history row compares as one
        // string.
        for (int i = 0; i < 7; ++i)
            cells << h.value(i).toString();
        rows << cells.join(u'|');
    }
    QCOMPARE(rows,
             QStringList({QStringLiteral("%1|T-1|2|00001|00002|BODEGA NORTE|BODEGA NORTE").arg(document),
                          QStringLiteral("%1|T-2|1|00001|00002||").arg(document)}));
    // No line anywhere is left marked after operating.
    QCOMPARE(count(db.db(), QStringLiteral("select count(*) from DTRESP where CAMBIO <> 0")), 0LL);
    QCOMPARE(col(db, elsewhere, "CAMBIO").toInt(), 0);
    // count returns the single value the query selects. 1 means the only document now has
    // ENPROCESO 0 and OPERADO 1.
    QCOMPARE(count(db.db(), QStringLiteral("select ENPROCESO * 10 + OPERADO from CAMBIOS")), 1LL);
    QCOMPARE(TransferDocument(db.db()).documentInProcess(), 0LL);
}

// With no marked lines, operating writes no history yet still marks the document operated.
void TstTransferDocument::operateWithoutLines()
{
    TestDb db;
    const TwoCards c = seedTwoCards(db);
    const qlonglong document = addDocument(db, QStringLiteral("2024-06-14"), c.giver, c.taker, false);
    QCOMPARE(TransferDocument(db.db()).operate(document, c.giver, c.taker), 0);
    QCOMPARE(count(db.db(), QStringLiteral("select count(*) from DCAMBIOS")), 0LL);
    QCOMPARE(count(db.db(), QStringLiteral("select OPERADO from CAMBIOS")), 1LL);
    // Operated once: a second run is refused and writes nothing.
    QVERIFY_THROWS_EXCEPTION(RuleError, TransferDocument(db.db()).operate(document, c.giver, c.taker));
}

// Each trigger aborts one chosen write with a recognisable message, placed after earlier writes of
// the same command have already happened.
void TstTransferDocument::failurePartWayLeavesTheFileUnchanged_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("split: the reduced source line fails")
        << "split"
        << "CREATE TRIGGER fail BEFORE UPDATE OF CANTIDAD ON DTRESP BEGIN SELECT RAISE(ABORT, 'disco "
           "lleno'); END";
    QTest::newRow("split: the new line's code fails")
        << "split"
        << "CREATE TRIGGER fail BEFORE UPDATE OF CODIGO ON DTRESP BEGIN SELECT RAISE(ABORT, 'disco lleno'); "
           "END";
    // The WHEN clause lets the first history row in and aborts only the second.
    QTest::newRow("operate: the second history row fails")
        << "operate"
        << "CREATE TRIGGER fail BEFORE INSERT ON DCAMBIOS WHEN (SELECT count(*) FROM DCAMBIOS) >= 1 "
           "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END";
    // Clearing the marks comes after the history rows, so this fails with history already written.
    QTest::newRow("operate: clearing the marks fails")
        << "operate"
        << "CREATE TRIGGER fail BEFORE UPDATE OF CAMBIO ON DTRESP BEGIN SELECT RAISE(ABORT, 'disco lleno'); "
           "END";
    // The trigger aborts only when the line coded T-2 changes card, so any line handled before it
    // has already moved.
    QTest::newRow(">>: fails on the second line")
        << "sendAll"
        << "CREATE TRIGGER fail BEFORE UPDATE OF CODTARJETA ON DTRESP WHEN OLD.CODIGO = 'T-2' "
           "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END";
}

void TstTransferDocument::failurePartWayLeavesTheFileUnchanged()
{
    QFETCH(QString, command);
    QFETCH(QString, trigger);
    TestDb db;
    const TwoCards c = seedTwoCards(db);
    // The document is in process so the operate rows reach their writes.
    const qlonglong document = addDocument(db, QStringLiteral("2024-06-14"), c.giver, c.taker, false);
    const qlonglong five = addLine(db, c.giver, QStringLiteral("FIVE"), {{"OPERADO", 1}, {"CANTIDAD", 5}});
    addLine(db, c.giver, QStringLiteral("T-2"), {{"OPERADO", 1}});
    addLine(db, c.taker, QStringLiteral("T-1"), {{"OPERADO", 1}, {"CAMBIO", 1}});
    addLine(db, c.taker, QStringLiteral("T-3"), {{"OPERADO", 1}, {"CAMBIO", 1}});
    // The trigger is installed after seeding so it cannot block the seed lines themselves.
    db.db().exec(trigger);
    const QString before = dumpMovements(db.db());
    TransferDocument doc(db.db());
    QString thrown;
    try {
        if (command == u"split")
            doc.send(five, c.taker, 2, kToday);
        else if (command == u"operate")
            doc.operate(document, c.giver, c.taker);
        else
            doc.sendAll(c.giver, c.taker);
    } catch (const DbError& e) {
        // A database failure arrives as DbError carrying the trigger's message, unlike the rule
        // refusals above.
        thrown = e.message();
    }
    QVERIFY2(thrown.contains(u"disco lleno"), qPrintable(thrown));
    // The file must match the snapshot and no transaction may be left open, so the earlier writes
    // were rolled back.
    QCOMPARE(dumpMovements(db.db()), before);
    QVERIFY(!db.db().inTransaction());
}

// A ten-character classification and unit 1234567 on the receiving card give
// "0123456789/1234567-/<id>/2024". With a one-digit id that is 26 characters, over the 25 the
// message names.
void TstTransferDocument::tooLongCodeMovesNothing()
{
    TestDb db;
    seedCatalogues(db);
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{"CODIGO", QStringLiteral("0123456789")}, {"CLASIFICACION", QStringLiteral("LARGA")}});
    db.insert(QStringLiteral("UNIDADOP"),
              {{"CODUNIDAD", 1234567}, {"NOMBREUNIDAD", QStringLiteral("LEJANA")}});
    const qlonglong giver = addCard(db, QStringLiteral("00001"));
    // The fourth argument gives the receiving card the long unit, which the new code takes.
    const qlonglong taker = addCard(db, QStringLiteral("00002"), 1, 1234567);
    const qlonglong line =
        addLine(db, giver, QStringLiteral("X"),
                {{"CODCLASI", QStringLiteral("0123456789")}, {"CANTIDAD", 5}, {"OPERADO", 1}});
    const QString before = dumpMovements(db.db());
    QString thrown;
    try {
        TransferDocument(db.db()).send(line, taker, 2, kToday);
    } catch (const RuleError& e) {
        thrown = e.message();
    }
    QVERIFY2(thrown.contains(u"25 caracteres"), qPrintable(thrown));
    // The refusal comes before any write, so the source line keeps all 5 units.
    QCOMPARE(dumpMovements(db.db()), before);
}

// Two connections on one file both see no document in process. The check inside save runs within
// the transaction, so the second one sees the first's committed document and is refused.
void TstTransferDocument::oneDocumentInProcessAcrossConnections()
{
    TestDb db;
    seedTwoCards(db);
    Database first, second;
    first.open(db.path());
    second.open(db.path());
    // Both looked before either saved: neither saw a document in process.
    QCOMPARE(TransferDocument(first).documentInProcess(), 0LL);
    QCOMPARE(TransferDocument(second).documentInProcess(), 0LL);
    // save checks and then inserts a document in process within one transaction. When the check
    // throws, the insert never runs and commit is never reached.
    auto save = [&](Database& conn) {
        Transaction t(conn);
        TransferDocument(conn).checkNoneInProcess();
        conn.exec(
            QStringLiteral("insert into CAMBIOS (FECHA, OPERADO, TARJETAENTREGA, TARJETARECIBE, ENPROCESO) "
                           "values (:f, 0, 0, 0, 1)"),
            {{QStringLiteral("f"), QStringLiteral("2024-06-14")}});
        t.commit();
    };
    save(first);
    QString thrown;
    try {
        save(second);
    } catch (const RuleError& e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, TransferDocument::kOneInProcess);
    // Only the first connection's document was stored.
    QCOMPARE(count(db.db(), QStringLiteral("select count(*) from CAMBIOS")), 1LL);
    // Once operated, the other connection may start the next one.
    const qlonglong document = TransferDocument(first).documentInProcess();
    // Operating the first document ends its process, so the second connection may start the next.
    TransferDocument(first).operate(document, 0, 0);
    save(second);
    // Exactly one document is in process: the second connection's, since the first is operated.
    QCOMPARE(count(db.db(), QStringLiteral("select count(*) from CAMBIOS where ENPROCESO = 1")), 1LL);
}

QTEST_GUILESS_MAIN(TstTransferDocument)
#include "tst_transfer_document.moc"
