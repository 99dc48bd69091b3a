// Opening an inventory on a server whose user logs in with a password that libpq's own files do not
// give: the password is asked for in a dialog, asked again with the reason while the server refuses
// it, kept in memory only, and a cancelled question opens and writes nothing.
#include "app/ServerPasswordDialog.h"
#include "app/TFCont.h"
#include "app/TFMain.h"
#include "app/Windows.h"
#include "data/DM1.h"
#include "data/Database.h"
#include "data/ServerConnection.h"
#include "data/Session.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestEngine.h"
#include "ui/AppMessage.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestServerPassword : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void askedUntilAcceptedThenRemembered();
    void cancelOpensAndWritesNothing();

private:
    // A connection file for the inventory of `db` as the password user.
    QString passwordUserFile(TestDb& db);
};

namespace {

const QString kRole = QStringLiteral("velmora_clave"); // logs in with a password (scripts/pg-cluster.sh)
const QString kPassword = QStringLiteral("correcta");

// The program as started, with the file dialog answered by `script`.
struct Program
{
    Program()
    {
        ui::setAppTitle(QStringLiteral("SISTEMA VELMORA"));
        main = new TFMain;
        dm = new TDM1;
        registerWindows(*main);
        main->show();
    }
    ~Program()
    {
        delete main;
        delete dm;
    }
    TFMain* main = nullptr;
    TDM1* dm = nullptr;
};

ScriptedModal::DialogScript typePassword(const QString& password, const QString& reason)
{
    return [password, reason](QDialog* d) {
        auto* dialog = static_cast<ServerPasswordDialog*>(d);
        // Masked, and the reason of the last refusal shown above the question (none the first time).
        if (dialog->edPassword->echoMode() != QLineEdit::Password ||
            dialog->lblMotivo->isHidden() != reason.isEmpty() || !dialog->lblMotivo->text().contains(reason))
            return int(QDialog::Rejected);
        dialog->edPassword->setText(password);
        return int(QDialog::Accepted);
    };
}

ScriptedModal::DialogScript login(const QString& password)
{
    return [password](QDialog* d) {
        static_cast<TFCont*>(d)->edPassword->setText(password);
        return int(QDialog::Accepted);
    };
}

} // namespace

void TestServerPassword::initTestCase()
{
    requireServerIfAsked();
    if (!onServer())
        QSKIP("Only a server asks for a password of its own.");
    // No password file of the machine's user may answer for the dialog.
    qputenv("PGPASSFILE", QByteArray("/nonexistent/velmora-pgpass"));
    QSqlQuery admin(QSqlDatabase::database(adminConnection()));
    QVERIFY(admin.prepare(QStringLiteral("select count(*) from pg_roles where rolname = :r")));
    admin.bindValue(QStringLiteral(":r"), kRole);
    QVERIFY(admin.exec());
    admin.next();
    // A role's name and password are written into the statement: CREATE ROLE takes no parameters.
    if (admin.value(0).toInt() == 0)
        QVERIFY2(admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(kRole, kPassword)),
                 qPrintable(admin.lastError().text()));
}

QString TestServerPassword::passwordUserFile(TestDb& db)
{
    db.db().exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(kRole));
    db.db().exec(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(kRole));
    ServerConnection c = connections::parse(qEnvironmentVariable("VELMORA_TEST_PG"));
    c.dbname = db.db().scalar(QStringLiteral("select current_database()")).toString();
    c.user = kRole;
    const QString path = db.path() + QStringLiteral(".clave.edx");
    QFile::remove(path);
    connections::write(path, c);
    connections::rememberPassword(c, QString());
    return path;
}

void TestServerPassword::askedUntilAcceptedThenRemembered()
{
    TestDb db;
    const QString path = passwordUserFile(db);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();

    Program p;
    ScriptedModal script;
    script.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), path);
    script.expectDialog(QStringLiteral("ServerPasswordDialog"), typePassword(QStringLiteral("equivocada"), {}));
    script.expectDialog(QStringLiteral("ServerPasswordDialog"),
                        typePassword(kPassword, QStringLiteral("rechazó el usuario o la contraseña")));
    script.expectDialog(QStringLiteral("TFCont"), login(QStringLiteral("admin")));
    p.main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(p.main->isLoggedIn());
    QCOMPARE(p.dm->CNN.scalar(QStringLiteral("select current_user")).toString(), kRole);
    QCOMPARE(connections::rememberedPassword(connections::read(path)), kPassword);

    // Opened again in this run: not asked again.
    ScriptedModal again;
    again.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), path);
    again.expectDialog(QStringLiteral("TFCont"), login(QStringLiteral("admin")));
    p.main->Abrirbasededatos1Click();
    QVERIFY2(again.verifyDone(), qPrintable(again.report()));
    QVERIFY(session().isLoggedIn());

    // The connection file never learns it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written);
}

void TestServerPassword::cancelOpensAndWritesNothing()
{
    TestDb db;
    const QString path = passwordUserFile(db);
    Program p;
    ScriptedModal script;
    script.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), path);
    script.expectDialog(QStringLiteral("ServerPasswordDialog"), [](QDialog* d) {
        static_cast<ServerPasswordDialog*>(d)->edPassword->setText(kPassword);
        return int(QDialog::Rejected);
    });
    p.main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(!p.main->isLoggedIn());
    QVERIFY(!p.dm->CNN.isOpen());
    QVERIFY(connections::rememberedPassword(connections::read(path)).isEmpty());
}

QTEST_MAIN(TestServerPassword)
#include "tst_server_password.moc"
