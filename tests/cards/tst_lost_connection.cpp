// A card worked on while the server connection goes away: between two saves (the connection ended
// from another one) and in the middle of a command that changes several lines. What was committed
// stays, the interrupted command leaves nothing behind, the user is told to try again, and the try
// again works on a new connection without restarting.
#include "tests/cards/CardFixture.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestEngine.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace velmora;
using namespace velmora::test;

class TstLostConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void saveAfterConnectionEndedFromOutside();
    void commandCutHalfWayLeavesNothing();
};

namespace {

const QString kConfirmOperate =
    QStringLiteral("Confirme por favor que realmente desea operar la tarjeta seleccionada?...");

// The program's own server process, seen from the test's connection.
qlonglong programBackend()
{
    return DM1->CNN.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
}

bool backendAlive(TestDb& db, qlonglong pid)
{
    return db.db()
               .scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = :p"),
                       {{QStringLiteral("p"), pid}})
               .toInt() > 0;
}

QString observaciones(TestDb& db)
{
    return db.db().scalar(QStringLiteral("select OBSERVACIONES from TRESP")).toString();
}

void append(QPlainTextEdit* box, const QString& text)
{
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, text);
}

} // namespace

void TstLostConnection::initTestCase()
{
    requireServerIfAsked();
    if (!onServer())
        QSKIP("A file has no connection to lose.");
}

void TstLostConnection::saveAfterConnectionEndedFromOutside()
{
    TestDb db;
    seedCatalogues(db);
    addCard(db, QStringLiteral("00001"));
    LoggedInApp app(db);
    QVERIFY(app.loggedIn);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    QVERIFY(card);

    append(card->mmOBSERVACIONES, QStringLiteral("primera"));
    card->btnGuardar->click();
    QCOMPARE(observaciones(db), QStringLiteral("primera"));

    const qlonglong pid = programBackend();
    QVERIFY(db.db().scalar(QStringLiteral("select pg_terminate_backend(:p)"), {{QStringLiteral("p"), pid}})
                .toBool());
    QTRY_VERIFY(!backendAlive(db, pid));

    append(card->mmOBSERVACIONES, QStringLiteral(" y segunda"));
    ScriptedModal script;
    script.expectMessage(dberrors::connectionLost());
    card->btnGuardar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(script.lastIcon, ui::Icon::Error);
    QCOMPARE(observaciones(db), QStringLiteral("primera"));
    // What was typed is still there to save again.
    QVERIFY(card->QTAR->isEditing());
    QCOMPARE(card->mmOBSERVACIONES->toPlainText(), QStringLiteral("primera y segunda"));

    card->btnGuardar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(!card->QTAR->isEditing());
    QCOMPARE(observaciones(db), QStringLiteral("primera y segunda"));
    QVERIFY(programBackend() != pid);
}

void TstLostConnection::commandCutHalfWayLeavesNothing()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    addLine(db, cardNo, QStringLiteral("A1"));
    addLine(db, cardNo, QStringLiteral("CORTE"));
    // The program's connection ends itself when the second line is changed, after the first was.
    db.db().exec(QStringLiteral(
        "CREATE FUNCTION corte_f() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
        "IF NEW.CODIGO = 'CORTE' THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
        "PERFORM pg_sleep(5); END IF; RETURN NEW; END $f$"));
    db.db().exec(QStringLiteral("CREATE TRIGGER corte BEFORE UPDATE ON DTRESP FOR EACH ROW EXECUTE FUNCTION corte_f()"));
    LoggedInApp app(db);
    QVERIFY(app.loggedIn);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    QVERIFY(card);
    QCOMPARE(card->DTAR->rowCount(), 2);

    ScriptedModal script;
    script.expectMessage(kConfirmOperate, ui::Answer::Ok);
    script.expectMessage(dberrors::connectionLost());
    card->btnOperar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from DTRESP where OPERADO = 1")).toInt(), 0);

    db.db().exec(QStringLiteral("DROP TRIGGER corte ON DTRESP"));
    script.expectMessage(kConfirmOperate, ui::Answer::Ok);
    card->btnOperar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from DTRESP where OPERADO = 1")).toInt(), 2);
}

QTEST_MAIN(TstLostConnection)
#include "tst_lost_connection.moc"
