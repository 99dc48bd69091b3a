// "Abrir base de datos" on an old Jet inventory: the offer to import it, the progress and its
// cancel, the summary and the login on the new file; and a file given on the command line.
#include "app/TFCont.h"
#include "app/TFMain.h"
#include "app/Windows.h"
#include "data/DM1.h"
#include "data/Session.h"
#include "data/Database.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/ScriptedProgress.h"
#include "tests/support/TestDb.h"
#include "ui/AppMessage.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using velmora::test::ScriptedModal;
using velmora::test::ScriptedProgress;

namespace {

const QString OpenTitle = QStringLiteral("Abrir base de datos de inventarios");
const QString Question = QStringLiteral("¿Desea importarlo a un inventario nuevo de Velmora?");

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
    bool hasFullMenu() const { return main->menuBar()->objectName() == QLatin1String("MENU2"); }
    TFMain* main = nullptr;
    TDM1* dm = nullptr;
};

void typePassword(ScriptedModal& script, const QString& password)
{
    script.expectDialog(QStringLiteral("TFCont"), [password](QDialog* d) {
        QTest::keyClicks(static_cast<TFCont*>(d)->edPassword, password);
        return int(QDialog::Accepted);
    });
}

// A copy of a committed Jet fixture in its own folder, as an office would have it.
QString copyFixture(const QTemporaryDir& dir, const QString& name, const QString& as)
{
    const QString path = dir.filePath(as);
    QFile::copy(QStringLiteral(VELMORA_JET_FIXTURES "/") + name, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QStringList filesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestJetOpen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importsAndOpensAtLogin();
    void declinedOrCancelledLeavesNothing_data();
    void declinedOrCancelledLeavesNothing();
    void refusedFileIsExplained_data();
    void refusedFileIsExplained();
    void fileGivenAtStartOpensAtLogin();
};

void TestJetOpen::importsAndOpensAtLogin()
{
    QTemporaryDir dir;
    const QString old =
        copyFixture(dir, QStringLiteral("inventario-jet4.edx"), QStringLiteral("Oficina 2014.edx"));
    Program p;
    ScriptedModal script;
    ScriptedProgress progress;
    script.expectOpenFile(OpenTitle, old);
    script.expectMessage(Question, ui::Answer::Yes, false);
    script.expectMessage(QStringLiteral("Se guardaron todas las filas."), ui::Answer::Ok, false);
    typePassword(script, QStringLiteral("VELMORA")); // the old engine ignored case; so does the login
    p.main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    QVERIFY(p.main->isLoggedIn());
    QVERIFY(p.hasFullMenu());
    QCOMPARE(session().userName(), QStringLiteral("ADMINISTRADOR"));
    const QString created = dir.filePath(QStringLiteral("Oficina 2014 (importado).edx"));
    QCOMPARE(QFileInfo(p.dm->CNN.path()).absoluteFilePath(), QFileInfo(created).absoluteFilePath());
    QCOMPARE(progress.titles, QStringList{QStringLiteral("Importar inventario")});
    QVERIFY2(progress.labels.contains(QStringLiteral("Leyendo la tabla DTRESP (9 de 14): 0 filas")),
             qPrintable(progress.labels.join(u'\n')));
    QCOMPARE(progress.open, 0);
    // The summary shows the money read and written.
    QVERIFY(
        script.shown.join(u'\n').contains(QStringLiteral("DTRESP.IMPORTE: 304375930.1743 / 304375930.1743")));
    QCOMPARE(p.dm->CNN.scalar(QStringLiteral("select sum(IMPORTE) from DTRESP")).toLongLong(),
             Q_INT64_C(3043759301743));
}

void TestJetOpen::declinedOrCancelledLeavesNothing_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("cancelAt");
    QTest::addColumn<QString>("message");
    QTest::newRow("declined") << false << QString() << QString();
    QTest::newRow("cancelled") << true << QStringLiteral("DTRESP")
                               << QStringLiteral("Importación cancelada: no se creó ningún inventario.");
}

void TestJetOpen::declinedOrCancelledLeavesNothing()
{
    QFETCH(bool, accept);
    QFETCH(QString, cancelAt);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString old = copyFixture(dir, QStringLiteral("inventario-jet4.edx"), QStringLiteral("viejo.edx"));
    Program p;
    ScriptedModal script;
    ScriptedProgress progress;
    progress.cancelAt = cancelAt;
    script.expectOpenFile(OpenTitle, old);
    script.expectMessage(Question, accept ? ui::Answer::Yes : ui::Answer::No, false);
    if (!message.isEmpty())
        script.expectMessage(message);
    p.main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(!p.main->isLoggedIn());
    QVERIFY(!p.dm->CNN.isOpen());
    QCOMPARE(filesIn(dir), QStringList{QStringLiteral("viejo.edx")});
    QCOMPARE(progress.open, 0);
}

void TestJetOpen::refusedFileIsExplained_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("message");
    QTest::newRow("jet 3") << "testV1997.mdb"
                           << "tiene el formato de Access 97 o anterior (Jet 3)";
    QTest::newRow("another program") << "test2V2000.mdb"
                                     << "no es un inventario de Velmora: le faltan las tablas";
}

void TestJetOpen::refusedFileIsExplained()
{
    QFETCH(QString, fixture);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString old = copyFixture(dir, fixture, QStringLiteral("viejo.edx"));
    Program p;
    ScriptedModal script;
    ScriptedProgress progress;
    script.expectOpenFile(OpenTitle, old);
    script.expectMessage(Question, ui::Answer::Yes, false);
    script.expectMessage(message, ui::Answer::Ok, false);
    p.main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(script.lastIcon, ui::Icon::Warning);
    QVERIFY(!p.main->isLoggedIn());
    QCOMPARE(filesIn(dir), QStringList{QStringLiteral("viejo.edx")});
}

void TestJetOpen::fileGivenAtStartOpensAtLogin()
{
    test::TestDb db;
    Program p;
    ScriptedModal script;
    typePassword(script, QStringLiteral("admin"));
    p.main->openAtStart(db.path());
    QTRY_VERIFY(p.main->isLoggedIn());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

QTEST_MAIN(TestJetOpen)
#include "tst_jet_open.moc"
