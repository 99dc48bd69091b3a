/*
 * Tests DisposalDocument's rules on a TestDb seeded with the card fixtures: who holds a card,
 * choosing and unchoosing committed lines for a disposal document, operating a document so that
 * its chosen lines are retired, and allowing only one open document. Lines are checked through
 * lineState's R/S/C text, so "0/1/5" means not retired, chosen, and under document 5. Each test
 * builds its own TestDb, so no state carries from one test to the next.
 */
#include "DisposalFixture.h"
#include "tests/support/TestEngine.h"

#include "movements/DisposalDocument.h"

using namespace velmora;
using namespace velmora::test;

class TstDisposalDocument : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void holderIsTheEmployeesPresentUnit();
    void chooseAndUnchooseKeepTheDocumentNumber();
    void chooseRefusesAClosedDocument_data();
    void chooseRefusesAClosedDocument();
    void operateRetiresExactlyTheChosenLines();
    void operateFailingPartWayChangesNothing();
    void onlyOneOpenDocument();
};

// The holder comes from where the employee works now, unit 2, and not from the unit the card
// records. A card number that has no row gives an empty employee and unit 0 instead of an error.
void TstDisposalDocument::holderIsTheEmployeesPresentUnit()
{
    TestDb db;
    seedCatalogues(db);
    // The card still records unit 1; employee 00003 works in unit 2 now.
    const qlonglong card = addCard(db, QStringLiteral("00003"), 2, 1);
    DisposalDocument rules(db.db());
    const auto h = rules.holderOfCard(card);
    QCOMPARE(h.employee, QStringLiteral("00003"));
    QCOMPARE(h.unit, 2);
    const auto none = rules.holderOfCard(card + 100);
    QCOMPARE(none.employee, QString());
    QCOMPARE(none.unit, 0);
}

// Only committed lines that are not yet retired can be chosen. Choosing sets SELECCIONADO and
// writes the document number into CODIGORETIRO. Unchoosing clears SELECCIONADO but leaves
// CODIGORETIRO as it was.
void TstDisposalDocument::chooseAndUnchooseKeepTheDocumentNumber()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    const qlonglong other = addCard(db, QStringLiteral("00002"));
    const qlonglong a = addCommittedLine(db, card, QStringLiteral("A"));
    const qlonglong b = addCommittedLine(db, card, QStringLiteral("B"));
    // Without OPERADO = 1 this line is not committed, so chooseLines skips it. Of the four lines
    // named, only a and b count, which gives 2.
    const qlonglong draft = addLine(db, card, QStringLiteral("DRAFT")); // not committed
    const qlonglong gone =
        addCommittedLine(db, card, QStringLiteral("GONE"), {{"RETIRADO", 1}, {"CODIGORETIRO", 1}});
    const qlonglong elsewhere =
        addCommittedLine(db, other, QStringLiteral("X"), {{"SELECCIONADO", 1}, {"CODIGORETIRO", 7}});
    const int doc = int(addDisposal(db, card, false, QDate::currentDate()));

    DisposalDocument rules(db.db());
    QCOMPARE(rules.openDocument(), doc);
    QCOMPARE(rules.chooseLines(doc, {a, b, draft, gone}), 2);
    QCOMPARE(lineState(db, a), QStringLiteral("0/1/%1").arg(doc));
    QCOMPARE(lineState(db, b), QStringLiteral("0/1/%1").arg(doc));
    QCOMPARE(lineState(db, draft), QStringLiteral("0/0/0"));
    QCOMPARE(lineState(db, gone), QStringLiteral("1/0/1"));

    QCOMPARE(rules.unchooseLines({a}), 1);
    QCOMPARE(lineState(db, a), QStringLiteral("0/0/%1").arg(doc));

    // Every chosen line of the table, whatever its document.
    QCOMPARE(rules.unchooseAll(), 2);
    QCOMPARE(lineState(db, b), QStringLiteral("0/0/%1").arg(doc));
    QCOMPARE(lineState(db, elsewhere), QStringLiteral("0/0/7"));

    // The whole card at once takes the same lines as naming them, and gives back only this
    // document's.
    QCOMPARE(rules.chooseCard(doc, card), 2);
    QCOMPARE(lineState(db, a), QStringLiteral("0/1/%1").arg(doc));
    QCOMPARE(lineState(db, draft), QStringLiteral("0/0/0"));
    QCOMPARE(lineState(db, gone), QStringLiteral("1/0/1"));
    db.db().exec(QStringLiteral("update DTRESP set SELECCIONADO = 1 where CODDETALLE = :l"),
                 {{QStringLiteral("l"), elsewhere}});
    // 2 counts a and b. elsewhere, chosen again just above, keeps SELECCIONADO because its
    // CODIGORETIRO is 7 and not doc.
    QCOMPARE(rules.unchooseDocument(doc), 2);
    QCOMPARE(lineState(db, b), QStringLiteral("0/0/%1").arg(doc));
    QCOMPARE(lineState(db, elsewhere), QStringLiteral("0/1/7"));
}

void TstDisposalDocument::chooseRefusesAClosedDocument_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("operated meanwhile") << true;
    QTest::newRow("no such document") << false;
}

// A document that is already operated and a number with no document both give the same
// kAlreadyOperated message. Neither choosing call touches the line. QFAIL returns from the test
// and does not throw, so the catch blocks cannot swallow it.
void TstDisposalDocument::chooseRefusesAClosedDocument()
{
    QFETCH(bool, exists);
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    const qlonglong a = addCommittedLine(db, card, QStringLiteral("A"));
    const int doc = exists ? int(addDisposal(db, card, true, QDate::currentDate())) : 42;
    DisposalDocument rules(db.db());
    try {
        rules.chooseLines(doc, {a});
        QFAIL("a closed document took a line");
    } catch (const RuleError& e) {
        QCOMPARE(e.message(), DisposalDocument::kAlreadyOperated);
    }
    QCOMPARE(lineState(db, a), QStringLiteral("0/0/0"));
    try {
        rules.chooseCard(doc, card);
        QFAIL("a closed document took a card's lines");
    } catch (const RuleError& e) {
        QCOMPARE(e.message(), DisposalDocument::kAlreadyOperated);
    }
    QCOMPARE(lineState(db, a), QStringLiteral("0/0/0"));
    try {
        rules.operate(doc, QDate::currentDate());
        QFAIL("a closed document was operated again");
    } catch (const RuleError&) {
    }
}

// The document starts with an empty employee and unit 0. Operating it fills both from the card's
// present holder, 00003 in unit 2, and keeps its own FECHA. Each retired line gets the day passed
// to operate as its FECHARETIRO.
void TstDisposalDocument::operateRetiresExactlyTheChosenLines()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00003"), 2, 1);
    QList<qlonglong> chosen;
    for (const char* code : {"A", "B", "C"})
        chosen << addCommittedLine(db, card, QString::fromLatin1(code));
    // A line in transit under a transfer in process is chosen and retired like any other.
    chosen << addCommittedLine(db, card, QStringLiteral("T"), {{"CAMBIO", 1}});
    const qlonglong unchosen = addCommittedLine(db, card, QStringLiteral("U"));
    const qlonglong kept = addCommittedLine(db, card, QStringLiteral("K"));
    const int doc = int(
        addDisposal(db, card, false, QDate(2026, 1, 5), {{"EMPLEADO", QString()}, {"UNIDADOPERATIVA", 0}}));
    DisposalDocument rules(db.db());
    rules.chooseLines(doc, chosen + QList<qlonglong>{unchosen});
    rules.unchooseLines({unchosen});

    const QDate day(2026, 3, 1);
    QCOMPARE(rules.operate(doc, day), 4);
    for (qlonglong line : chosen) {
        QCOMPARE(lineState(db, line), QStringLiteral("1/0/%1").arg(doc));
        QCOMPARE(test::storedText(lineValue(db, line, QStringLiteral("FECHARETIRO"))),
                 QStringLiteral("2026-03-01"));
        QCOMPARE(lineValue(db, line, QStringLiteral("CANTIDAD")).toInt(), 1);
        QCOMPARE(lineValue(db, line, QStringLiteral("CODTARJETA")).toLongLong(), card);
    }
    // Unchosen keeps CODIGORETIRO = doc from its earlier choosing, but operate retires only lines
    // that are still selected.
    QCOMPARE(lineState(db, unchosen), QStringLiteral("0/0/%1").arg(doc));
    QVERIFY(lineValue(db, unchosen, QStringLiteral("FECHARETIRO")).isNull());
    QCOMPARE(lineState(db, kept), QStringLiteral("0/0/0"));
    QCOMPARE(disposalValue(db, doc, QStringLiteral("OPERADO")).toInt(), 1);
    QCOMPARE(disposalValue(db, doc, QStringLiteral("EMPLEADO")).toString(), QStringLiteral("00003"));
    QCOMPARE(disposalValue(db, doc, QStringLiteral("UNIDADOPERATIVA")).toInt(), 2);
    QCOMPARE(test::storedText(disposalValue(db, doc, QStringLiteral("FECHA"))), QStringLiteral("2026-01-05"));
    // After the only open document is operated, openDocument reports 0.
    QCOMPARE(rules.openDocument(), 0);

    // A document without chosen lines may be operated too.
    const int empty = int(addDisposal(db, card, false, day));
    QCOMPARE(rules.operate(empty, day), 0);
    QCOMPARE(disposalValue(db, empty, QStringLiteral("OPERADO")).toInt(), 1);
}

// failOn adds a trigger that raises an error when OPERADO on BAJAS is updated. The error comes
// after the lines' updates, so this test shows that operate rolls back the whole work: no
// transaction stays open, every line is still chosen and not retired, and the document stays
// unoperated.
void TstDisposalDocument::operateFailingPartWayChangesNothing()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    QList<qlonglong> lines;
    for (const char* code : {"A", "B", "C"})
        lines << addCommittedLine(db, card, QString::fromLatin1(code));
    const int doc = int(addDisposal(db, card, false, QDate::currentDate()));
    DisposalDocument rules(db.db());
    rules.chooseLines(doc, lines);
    // The document refuses to close after the lines were retired.
    test::failOn(db.db(), QStringLiteral("refuse_close"),
                 QStringLiteral("before update of OPERADO on BAJAS"));
    try {
        rules.operate(doc, QDate::currentDate());
        QFAIL("the failure did not reach the caller");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("disco lleno")), qPrintable(e.message()));
    }
    QVERIFY(!db.db().inTransaction());
    for (qlonglong line : lines)
        QCOMPARE(lineState(db, line), QStringLiteral("0/1/%1").arg(doc));
    QCOMPARE(disposalValue(db, doc, QStringLiteral("OPERADO")).toInt(), 0);
}

// Operated documents do not count as open. Passing a document's number leaves that document out of
// the check, so the open one passes for itself. Without an argument, any open document makes the
// check throw kOnlyOneOpen.
void TstDisposalDocument::onlyOneOpenDocument()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    DisposalDocument rules(db.db());
    rules.checkNoOtherOpen();
    addDisposal(db, card, true, QDate::currentDate());
    rules.checkNoOtherOpen();
    const int open = int(addDisposal(db, card, false, QDate::currentDate()));
    rules.checkNoOtherOpen(open);
    try {
        rules.checkNoOtherOpen();
        QFAIL("a second open document was allowed");
    } catch (const RuleError& e) {
        QCOMPARE(e.message(), DisposalDocument::kOnlyOneOpen);
    }
}

QTEST_GUILESS_MAIN(TstDisposalDocument)
#include "tst_disposal_document.moc"
