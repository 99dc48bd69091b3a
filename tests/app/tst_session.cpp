// The session: the user and permission flags read from USUARIOS at login, emptied when the inventory is
// closed or another is opened, and the one place a window asks before a guarded command.
#include "app/TFMain.h"
#include "cards/TFUnOp.h"
#include "data/DM1.h"
#include "data/Database.h"
#include "data/Session.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestEngine.h"

#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { requireServerIfAsked(); }
    void loginReadsUserAndFlags_data();
    void loginReadsUserAndFlags();
    void closingOrSwappingEmptiesIt();
    void windowAsksTheSession();
};

namespace {

const QString kNoAccess = QStringLiteral("No tiene permiso para acceder...");

void addUsers(TestDb& db)
{
    db.addUser(QStringLiteral("AC"), QStringLiteral("ACTIVA"), QStringLiteral("activa"), true, {3, 8, 40});
    db.addUser(QStringLiteral("IN"), QStringLiteral("INACTIVA"), QStringLiteral("inactiva"), false, {3, 8});
    db.addUser(QStringLiteral("PR"), QStringLiteral("PROGRAMADOR"), QStringLiteral("prog"), false, {2},
               true);
}

} // namespace

void TestSession::loginReadsUserAndFlags_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<int>>("flags");

    QTest::newRow("active user: her own flags, the highest included") << "activa" << "AC" << QList<int>{3, 8, 40};
    QTest::newRow("programmer logs in even when inactive") << "prog" << "PR" << QList<int>{2};
    QTest::newRow("inactive user: nobody") << "inactiva" << "" << QList<int>{};
    QTest::newRow("wrong password: nobody") << "otra" << "" << QList<int>{};
}

void TestSession::loginReadsUserAndFlags()
{
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(QList<int>, flags);
    TestDb db;
    addUsers(db);
    TDM1 dm;
    dm.openDatabase(db.path());
    QCOMPARE(session().database(), &dm.CNN);
    QVERIFY(session().isOpen());
    dm.login(QStringLiteral("activa"));
    // A later login replaces the user before it, refused or not.
    dm.login(password);
    QCOMPARE(session().isLoggedIn(), !code.isEmpty());
    QCOMPARE(session().userCode(), code);
    for (int flag = -1; flag <= Session::MaxFlag + 1; ++flag)
        QVERIFY2(session().may(flag) == flags.contains(flag), qPrintable(QString::number(flag)));
}

void TestSession::closingOrSwappingEmptiesIt()
{
    TestDb first, second;
    addUsers(first);
    TDM1 dm;
    dm.openDatabase(first.path());
    QCOMPARE(dm.login(QStringLiteral("activa")), TDM1::LoginResult::Ok);
    QVERIFY(session().may(8));

    // Another inventory opened: nobody is logged in on it until its own login.
    dm.openDatabase(second.path());
    QVERIFY(!session().isLoggedIn());
    QVERIFY(!session().may(8));
    // Given up: the user of the one before is back with her flags.
    dm.restoreDatabase();
    QCOMPARE(session().userCode(), QStringLiteral("AC"));
    QVERIFY(session().may(8));
    // Kept: nobody.
    dm.openDatabase(second.path());
    dm.keepDatabase();
    QVERIFY(!session().isLoggedIn());
    QCOMPARE(session().userName(), QString());

    dm.closeDatabase();
    dm.openDatabase(first.path());
    QCOMPARE(dm.login(QStringLiteral("activa")), TDM1::LoginResult::Ok);
    dm.closeDatabase();
    QVERIFY(!session().isLoggedIn());
    QVERIFY(!session().may(3));
    QVERIFY(!session().isOpen());
}

// A flag taken from the session (not from the users table) is what the window goes by.
void TestSession::windowAsksTheSession()
{
    TestDb db;
    addUsers(db);
    db.insert(QStringLiteral("UNIDADOP"),
              {{QStringLiteral("CODUNIDAD"), 1}, {QStringLiteral("NOMBREUNIDAD"), QStringLiteral("CONTABILIDAD")}});
    LoggedInApp app(db, QStringLiteral("activa"));
    QVERIFY(app.loggedIn);
    for (const bool granted : {true, false}) {
        Session::User user = session().user();
        user.flags.set(8, granted);
        session().logIn(user);
        ScriptedModal script;
        script.expectDialog(QStringLiteral("TFUnOp"), [](QDialog* d) {
            auto* units = static_cast<TFUnOp*>(d);
            QTest::mouseClick(units->findChild<QPushButton*>(QStringLiteral("btnUnidades")), Qt::LeftButton);
            QTest::mouseClick(units->btnCerrar, Qt::LeftButton);
            return d->result();
        });
        if (granted)
            script.expectDialog(QStringLiteral("TFEdUnOp"), [](QDialog* d) {
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnCancelar")), Qt::LeftButton);
                return d->result();
            });
        else
            script.expectMessage(kNoAccess);
        ui::execDialog(TFUnOp::instance());
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    }
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
