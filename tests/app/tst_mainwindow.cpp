// The program's shell as a user meets it: opening a file, logging in, the menus, the permission
// test of every command and the tab bar of the child windows.
#include "app/TFCont.h"
#include "app/TFMain.h"
#include "app/Tamdi.h"
#include "app/Windows.h"
#include "data/DM1.h"
#include "data/Session.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Template.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestDb.h"
#include "ui/AppMessage.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using velmora::test::ScriptedModal;
using velmora::test::TestDb;

namespace {

// A fresh program: main window and data module, nobody logged in.
struct Program
{
    // Sets the caption first, so every message box of the test carries it; tests compare
    // lastCaption with it.
    Program()
    {
        ui::setAppTitle(QStringLiteral("SISTEMA VELMORA"));
        main = new TFMain;
        dm = new TDM1;
        registerWindows(*main);
        main->show();
    }
    // The main window is deleted before the data module.
    ~Program()
    {
        delete main;
        delete dm;
    }
    // Chooses `path` in the file dialog and types `password` in the password dialog.
    void open(ScriptedModal& script, const QString& path, std::optional<QString> password,
              const QString& message = {})
    {
        // The script is queued in the order the program asks: file dialog, login dialog, then the
        // optional message.
        script.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), path);
        // A password types it and accepts; std::nullopt cancels the login dialog instead.
        if (password) {
            const QString pw = *password;
            script.expectDialog(QStringLiteral("TFCont"), [pw](QDialog* d) {
                auto* cont = static_cast<TFCont*>(d);
                // The box is emptied each time the dialog shows.
                if (!cont->edPassword->text().isEmpty())
                    return int(QDialog::Rejected);
                QTest::keyClicks(cont->edPassword, pw);
                return int(QDialog::Accepted);
            });
        } else {
            script.expectDialog(QStringLiteral("TFCont"), [](QDialog*) { return int(QDialog::Rejected); });
        }
        // Typically the refusal that follows a wrong password.
        if (!message.isEmpty())
            script.expectMessage(message);
        main->Abrirbasededatos1Click();
    }
    // The full menu is told apart from the one before login only by the menu bar's object name
    // "MENU2".
    bool hasFullMenu() const { return main->menuBar()->objectName() == QLatin1String("MENU2"); }

    TFMain* main = nullptr;
    TDM1* dm = nullptr;
};

// What the user sees of the program, and the file it works on, to compare before and after a command.
struct Seen
{
    // Snapshot of the window title, the app caption, the three labels, the menu's name, the
    // connection, its path, the DAT dataset and the login state.
    explicit Seen(const Program& p)
        : title(p.main->windowTitle()), appTitle(ui::appTitle()), company(p.main->DBText2->text()),
          user(p.main->LBLEMP->text()), file(p.main->LBLUBI->text()), menu(p.main->menuBar()->objectName()),
          connected(p.dm->CNN.isOpen()), path(p.dm->CNN.path()), companyOpen(p.dm->DAT->isOpen()),
          loggedIn(p.main->isLoggedIn())
    {
    }
    // Compares every field, which QCOMPARE uses on two snapshots.
    bool operator==(const Seen&) const = default;
    QString title, appTitle, company, user, file, menu;
    bool connected;
    QString path;
    bool companyOpen, loggedIn;
};

// QCOMPARE finds this overload for Seen, so a mismatch prints both snapshots field by field,
// joined by " | "; false booleans print as empty.
char* toString(const Seen& s)
{
    return QTest::toString(QStringList{s.title, s.appTitle, s.company, s.user, s.file, s.menu,
                                       s.connected ? QStringLiteral("abierta") : QStringLiteral("cerrada"),
                                       s.path, s.companyOpen ? QStringLiteral("DAT") : QString(),
                                       s.loggedIn ? QStringLiteral("ingresado") : QString()}
                               .join(QStringLiteral(" | ")));
}

// Runs statements on a file through a plain connection, as another program would.
void rawExec(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        c.setDatabaseName(path);
        QVERIFY(c.open());
        for (const QString& st : statements)
            QVERIFY2(QSqlQuery(c).exec(st), qPrintable(st));
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// The same through the program's own connection, which knows the text collation of the columns.
void ownExec(const QString& path, const QStringList& statements)
{
    Database db;
    db.open(path);
    for (const QString& st : statements)
        db.exec(st);
}

// A file of the given kind at `path`: an inventory changed or spoilt as named, or another file.
void makeFile(const QString& kind, const QString& path)
{
    // Kinds that start from a real inventory with admin password "admin", then are changed below.
    const QStringList inventories{QStringLiteral("renamed column"), QStringLiteral("newer"),
                                  QStringLiteral("truncated"), QStringLiteral("read-only"),
                                  QStringLiteral("hash settings")};
    if (inventories.contains(kind)) {
        TemplateOptions options;
        options.adminPassword = QStringLiteral("admin");
        options.cost = passwords::minimalCost();
        createTemplateFile(path, options);
    }
    // Opening with WriteOnly creates the file; "empty" stays at zero bytes, "text" gets two lines
    // of CSV.
    if (kind == QLatin1String("text") || kind == QLatin1String("empty")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text"))
            f.write("CODIGO;DESCRIPCION\n0101;SILLA\n");
    } else if (kind == QLatin1String("foreign")) {
        // An SQLite file with a DATOS table but none of the inventory's other tables.
        rawExec(path, {QStringLiteral("create table DATOS (RAZONSOCIAL text)"),
                       QStringLiteral("insert into DATOS values ('OTRO PROGRAMA')")});
    } else if (kind == QLatin1String("renamed column")) {
        ownExec(path, {QStringLiteral("alter table DATOS rename column RAZONSOCIAL to NOMBRE")});
    } else if (kind == QLatin1String("newer")) {
        // A schema version above what the program knows.
        rawExec(path, {QStringLiteral("PRAGMA user_version = 99")});
    } else if (kind == QLatin1String("truncated")) {
        QFile f(path);
        // Half the file's bytes are cut off.
        QVERIFY(f.resize(f.size() / 2));
    } else if (kind == QLatin1String("read-only")) {
        // No write permission for anyone.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    } else if (kind == QLatin1String("hash settings")) {
        // Passes every check of the file; the login itself then fails.
        ownExec(path, {QStringLiteral("update VELMORA_AJUSTES set VALOR = 'mucha' where CLAVE = 'pw_mem'")});
    }
}

// A bare child window with a caption, used to drive the tab bar.
class Child : public Tamdi
{
public:
    explicit Child(const QString& caption) : Tamdi(caption) {}
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void login_data();
    void login();
    void loginShowsUserAndFile();
    void olderFileNotUpgradedIsReportedAfterLogin();
    void emptyPasswordMatchesOnlyEmptyStored();
    void twoUsersWithOnePasswordTakeTheFirst();
    void refusedLoginThenReopen();
    void cancelledDialogsChangeNothing();
    void passwordBoxShowsAnAtPerCharacter();
    void foreignFileKeepsProgramRunning();
    void refusedFileLeavesTheProgramAsItWas_data();
    void refusedFileLeavesTheProgramAsItWas();
    void menuPermissions_data();
    void menuPermissions();
    void tabBarFollowsChildWindows();
    void unhandledErrorReachesTheErrorBox();
};

// The icon is kept as an int, 0 where no message is expected.
void TestMainWindow::login_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("user");

    const int info = int(ui::Icon::Information), error = int(ui::Icon::Error);
    // The typed text matches no stored password, so the login is refused with an information icon.
    QTest::newRow("wrong password") << "nada" << false << "CONTRASEÑA INVALIDA INTENTE MAS TARDE" << info
                                    << "";
    QTest::newRow("active user") << "clave1" << true << "" << 0 << "ANA LÓPEZ";
    // Letter case is ignored when matching passwords.
    QTest::newRow("other letter case") << "CLAVE1" << true << "" << 0 << "ANA LÓPEZ";
    QTest::newRow("inactive user") << "inactivo" << false << "NO TIENE PERMISO PARA ACCEDER" << error << "";
    // The maintenance account (last argument true) logs in even though it is inactive.
    QTest::newRow("inactive maintenance account") << "prog" << true << "" << 0 << "SOPORTE";
    // Twelve characters; refused though its first six match a stored password.
    QTest::newRow("longer than ten characters")
        << "clave1clave1" << false << "CONTRASEÑA INVALIDA INTENTE MAS TARDE" << info << "";
    // Upper-case accented letters match the stored lower-case "ñandú".
    QTest::newRow("accented letters fold") << "ÑANDÚ" << true << "" << 0 << "LUIS NÚÑEZ";
}

void TestMainWindow::login()
{
    QFETCH(QString, typed);
    QFETCH(bool, loggedIn);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QString, user);

    // Users added with their permission flags; the inactive user has the same flags as the active
    // one.
    TestDb db;
    db.addUser(QStringLiteral("AL"), QStringLiteral("ANA LÓPEZ"), QStringLiteral("clave1"), true, {2, 3});
    db.addUser(QStringLiteral("IN"), QStringLiteral("INÉS"), QStringLiteral("inactivo"), false, {2, 3});
    db.addUser(QStringLiteral("SP"), QStringLiteral("SOPORTE"), QStringLiteral("prog"), false, {}, true);
    db.addUser(QStringLiteral("LN"), QStringLiteral("LUIS NÚÑEZ"), QStringLiteral("ñandú"), true, {});

    Program p;
    ScriptedModal script;
    p.open(script, db.path(), typed, message);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(p.main->isLoggedIn(), loggedIn);
    QCOMPARE(p.hasFullMenu(), loggedIn);
    // The icon and caption are only checked when a message was expected.
    if (!message.isEmpty()) {
        QCOMPARE(int(script.lastIcon), icon);
        QCOMPARE(script.lastCaption, QStringLiteral("SISTEMA VELMORA"));
    }
    if (loggedIn)
        QCOMPARE(session().userName(), user);
}

void TestMainWindow::loginShowsUserAndFile()
{
    TestDb db;
    db.insert(QStringLiteral("DATOS"),
              {{QStringLiteral("RAZONSOCIAL"), QStringLiteral("COOPERATIVA EL ROBLE")}});
    Program p;
    QCOMPARE(p.main->windowTitle(), QStringLiteral("Inventario de activos"));
    // Before login the open command carries Ctrl+A; after login the same shortcut belongs to
    // Tarjetas1 in the full menu.
    QVERIFY(p.main->action(QStringLiteral("Abrirbasededatos1")));
    QCOMPARE(p.main->action(QStringLiteral("Abrirbasededatos1"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+A")));
    QVERIFY(p.main->Label1->text().startsWith(QStringLiteral("Versión: ")));

    ScriptedModal script;
    p.open(script, db.path(), QStringLiteral("admin"));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    const QString title = QStringLiteral("[ADMINISTRADOR] Sistema Velmora");
    QCOMPARE(p.main->windowTitle(), title);
    QCOMPARE(ui::appTitle(), title);
    QCOMPARE(p.main->LBLEMP->text(), QStringLiteral("USUARIO ACTIVO: ADMINISTRADOR"));
    QVERIFY(p.main->LBLUBI->text().startsWith(QStringLiteral("BASE DE DATOS SELECCIONADA: ")));
    // Every TestDb file is named prueba.edx.
    QVERIFY(p.main->LBLUBI->text().endsWith(QStringLiteral("prueba.edx")));
    QCOMPARE(p.main->DBText2->text(), QStringLiteral("COOPERATIVA EL ROBLE"));
    // The full menu, with its shortcuts.
    QCOMPARE(p.main->action(QStringLiteral("Tarjetas1"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    QCOMPARE(p.main->action(QStringLiteral("Buscaractivos1"))->text(),
             QStringLiteral("10. Buscar activos por su código"));
    QCOMPARE(p.main->action(QStringLiteral("Buscaractivos1"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+B")));
    for (const char* name : {"Cascada1", "Vertical1", "Horizontal1", "Minimizartodas1", "Restaurartodas1",
                             "Cerrartodas1", "Manualdeusuario2", "Salirdelsistema2", "Depreciaciones1"})
        QVERIFY2(p.main->action(QString::fromLatin1(name)), name);
    // The catalogues are open after login.
    for (Dataset* ds : {p.dm->CLAS, p.dm->PTOS, p.dm->EMP, p.dm->UNI, p.dm->DAT})
        QVERIFY2(ds->isOpen(), qPrintable(ds->name()));
    // Messages now carry the user's title.
    ScriptedModal after;
    after.expectMessage(QStringLiteral("hola"));
    ui::ShowAppMessage(QStringLiteral("hola"));
    QCOMPARE(after.lastCaption, title);
}

// A file of schema version 1 holding two cards for one employee logs in with a warning and is left
// at version 1.
void TestMainWindow::olderFileNotUpgradedIsReportedAfterLogin()
{
    TestDb db;
    // A file of the first schema version in which one employee already has two cards.
    db.db().exec(QStringLiteral("DROP INDEX TRESP_EMPLEADO"));
    db.db().exec(QStringLiteral("CREATE INDEX TRESP_EMPLEADO ON TRESP (EMPLEADO)"));
    db.db().setSchemaVersion(1);
    db.insert(QStringLiteral("TRESP"), {{QStringLiteral("EMPLEADO"), QStringLiteral("00001")}});
    db.insert(QStringLiteral("TRESP"), {{QStringLiteral("EMPLEADO"), QStringLiteral("00001")}});
    Program p;
    ScriptedModal script;
    p.open(
        script, db.path(), QStringLiteral("admin"),
        QStringLiteral("Hay empleados con más de una tarjeta de responsabilidad: 00001 (tarjetas 1, 2). La "
                       "ventana de la tarjeta muestra solo la de número menor de cada uno. Mientras no quede "
                       "una sola tarjeta por empleado, el archivo no se actualiza a la regla de una tarjeta "
                       "por empleado."));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(script.lastIcon, ui::Icon::Warning);
    QVERIFY(p.main->isLoggedIn());
    QVERIFY(p.hasFullMenu());
    QCOMPARE(db.db().schemaVersion(), 1);
}

// A user whose password was never set is not matched by an empty password; a user whose stored
// password is empty is.
void TestMainWindow::emptyPasswordMatchesOnlyEmptyStored()
{
    TestDb db;
    // No password column is given, so this user's password is left unset.
    db.insert(QStringLiteral("USUARIOS"), {{QStringLiteral("CODEMPLEADO"), QStringLiteral("NU")},
                                           {QStringLiteral("Nombres"), QStringLiteral("SIN CLAVE NULA")},
                                           {QStringLiteral("ACTIVO"), 1}});
    {
        Program p;
        ScriptedModal script;
        p.open(script, db.path(), QString(), QStringLiteral("CONTRASEÑA INVALIDA INTENTE MAS TARDE"));
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QVERIFY(!p.main->isLoggedIn());
    }
    db.addUser(QStringLiteral("VA"), QStringLiteral("CLAVE VACÍA"), QString(), true, {});
    Program p;
    ScriptedModal script;
    p.open(script, db.path(), QString());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(p.main->isLoggedIn());
    QCOMPARE(session().userName(), QStringLiteral("CLAVE VACÍA"));
}

// Both users share a password: the one added first logs in, with its flag 2 and without the second
// user's flag 3.
void TestMainWindow::twoUsersWithOnePasswordTakeTheFirst()
{
    TestDb db;
    db.addUser(QStringLiteral("P1"), QStringLiteral("PRIMERO"), QStringLiteral("igual"), true, {2});
    db.addUser(QStringLiteral("P2"), QStringLiteral("SEGUNDO"), QStringLiteral("igual"), true, {3});
    Program p;
    ScriptedModal script;
    p.open(script, db.path(), QStringLiteral("igual"));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(session().userName(), QStringLiteral("PRIMERO"));
    QVERIFY(session().may(2));
    QVERIFY(!session().may(3));
}

// A refused login leaves the chosen file open and its company name shown; opening a second file
// then replaces both.
void TestMainWindow::refusedLoginThenReopen()
{
    TestDb first;
    first.insert(QStringLiteral("DATOS"), {{QStringLiteral("RAZONSOCIAL"), QStringLiteral("PRIMERA")}});
    TestDb second;
    second.insert(QStringLiteral("DATOS"), {{QStringLiteral("RAZONSOCIAL"), QStringLiteral("SEGUNDA")}});
    Program p;
    ScriptedModal script;
    p.open(script, first.path(), QStringLiteral("mala"),
           QStringLiteral("CONTRASEÑA INVALIDA INTENTE MAS TARDE"));
    QVERIFY(!p.main->isLoggedIn());
    QVERIFY(!p.hasFullMenu());
    // The organisation is already shown, while the menu is still the one before login.
    QCOMPARE(p.main->DBText2->text(), QStringLiteral("PRIMERA"));
    QVERIFY(p.dm->CNN.isOpen());

    p.open(script, second.path(), QStringLiteral("admin"));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(p.main->isLoggedIn());
    // Both test files are named prueba.edx, so only the full path comparison below tells them
    // apart.
    QVERIFY(p.dm->CNN.path().endsWith(QStringLiteral("prueba.edx")));
    QCOMPARE(p.dm->CNN.path(), QFileInfo(second.path()).absoluteFilePath());
    QCOMPARE(p.main->DBText2->text(), QStringLiteral("SEGUNDA"));
}

void TestMainWindow::cancelledDialogsChangeNothing()
{
    TestDb db;
    Program p;
    ScriptedModal script;
    // An empty path is a cancelled file dialog: nothing is opened.
    script.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), QString());
    p.main->Abrirbasededatos1Click();
    QVERIFY(!p.dm->CNN.isOpen());
    QCOMPARE(script.lastFileRequest.filter, QStringLiteral("Base de datos de Velmora (*.edx)"));
    QCOMPARE(script.lastFileRequest.defaultSuffix, QStringLiteral("edx"));

    // The file opens but the login is cancelled: connection open, nobody logged in, pre-login
    // menu.
    p.open(script, db.path(), std::nullopt);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(p.dm->CNN.isOpen());
    QVERIFY(!p.main->isLoggedIn());
    QVERIFY(!p.hasFullMenu());
}

// The password mixes upper case, accented letters and blanks; six characters show as six "@".
void TestMainWindow::passwordBoxShowsAnAtPerCharacter()
{
    TestDb db;
    db.addUser(QStringLiteral("NU"), QStringLiteral("NÚÑEZ"), QStringLiteral("Ñu á 1"), true, {});
    Program p;
    ScriptedModal script;
    QString shown;
    script.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), db.path());
    script.expectDialog(QStringLiteral("TFCont"), [&shown](QDialog* d) {
        auto* cont = static_cast<TFCont*>(d);
        // Key by key, accents too (keyClicks knows only ASCII).
        for (const QChar c : QStringLiteral("Ñu á 1"))
            QTest::sendKeyEvent(QTest::Click, cont->edPassword, Qt::Key_unknown, QString(c), Qt::NoModifier);
        shown = cont->edPassword->displayText();
        return int(QDialog::Accepted);
    });
    p.main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(shown, QStringLiteral("@@@@@@"));
    // What was typed, blanks and accents included, is what logs in.
    QVERIFY(p.main->isLoggedIn());
    // The dialog keeps exactly the typed text.
    QCOMPARE(p.main->FCont->Contrasenia, QStringLiteral("Ñu á 1"));
}

void TestMainWindow::foreignFileKeepsProgramRunning()
{
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("dañado.edx"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x', not a database of any kind.
    f.write(QByteArray(4096, 'x'));
    f.close();
    Program p;
    ScriptedModal script;
    script.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), junk);
    // The fixed text of the open command, a blank line, then the reason.
    script.expectMessage(
        QStringLiteral("BOTON DE ABRIR...FRMMAIN\n\nEl archivo no es una base de datos de Velmora."));
    p.main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(!p.main->isLoggedIn());
    QVERIFY(!p.hasFullMenu());
    // A real file afterwards still opens.
    TestDb db;
    p.open(script, db.path(), QStringLiteral("admin"));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(p.main->isLoggedIn());
}

// "<archivo>" in a reason is replaced by the chosen file's native absolute path. Only the "hash
// settings" kind reaches the login, and for it the reason is just the start of the text.
void TestMainWindow::refusedFileLeavesTheProgramAsItWas_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // <archivo>: the chosen file
    QTest::addColumn<bool>("asksPassword");
    const QString notOurs = QStringLiteral("El archivo no es una base de datos de Velmora.");
    QTest::newRow("text file") << "text" << notOurs << false;
    QTest::newRow("empty file") << "empty" << notOurs << false;
    QTest::newRow("truncated inventory")
        << "truncated" << QStringLiteral("El archivo está dañado. Restaure una copia de respaldo.") << false;
    QTest::newRow("another program's database") << "foreign" << notOurs << false;
    QTest::newRow("inventory with a renamed column") << "renamed column" << notOurs << false;
    QTest::newRow("inventory of a newer version")
        << "newer"
        << QStringLiteral("El archivo fue guardado por una versión más nueva de Velmora. Instale la versión "
                          "nueva del programa para abrirlo.")
        << false;
    QTest::newRow("read-only inventory")
        << "read-only"
        << QStringLiteral("El archivo <archivo> es de solo lectura, o lo es su carpeta: no se podría guardar "
                          "nada en él. Pida permiso de escritura o copie el archivo a una carpeta propia.")
        << false;
    QTest::newRow("missing file") << "missing" << QStringLiteral("No se encuentra el archivo <archivo>.")
                                  << false;
    QTest::newRow("folder that is gone")
        << "gone/missing" << QStringLiteral("No se encuentra el archivo <archivo>.") << false;
    // The file passes every check, so the password dialog shows; the login then fails on the
    // file's settings.
    QTest::newRow("login fails on the file's settings") << "hash settings" << QStringLiteral("La ") << true;
}

// A file refused while opening, or a login that fails on it, says why beneath the fixed text and
// leaves the program as it was: nothing open, or the inventory open before with its company name.
void TestMainWindow::refusedFileLeavesTheProgramAsItWas()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, asksPassword);
    QTemporaryDir dir;
    const QString path =
        dir.filePath(kind.contains(u'/') ? kind + QStringLiteral(".edx") : QStringLiteral("elegido.edx"));
    // Both missing kinds create nothing at the path.
    if (!kind.contains(QLatin1String("missing")))
        makeFile(kind, path);
    // A failed QVERIFY in makeFile only returns from makeFile, so the test stops here instead.
    QVERIFY(!QTest::currentTestFailed());
    const QString shownPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString text = QStringLiteral("BOTON DE ABRIR...FRMMAIN\n\n") +
                         QString(reason).replace(QLatin1String("<archivo>"), shownPath);
    TestDb before;
    before.insert(QStringLiteral("DATOS"), {{QStringLiteral("RAZONSOCIAL"), QStringLiteral("PRIMERA")}});

    // Each kind runs twice: with nothing open, and with an inventory left open by a refused login,
    // so the snapshot also holds PRIMERA and an open connection.
    for (const bool inventoryOpen : {false, true}) {
        Program p;
        ScriptedModal script;
        if (inventoryOpen) {
            p.open(script, before.path(), QStringLiteral("mala"),
                   QStringLiteral("CONTRASEÑA INVALIDA INTENTE MAS TARDE"));
            QCOMPARE(p.main->DBText2->text(), QStringLiteral("PRIMERA"));
        }
        // Taken before the click, to be compared with the state after the refusal.
        const Seen seen(p);
        script.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), path);
        if (asksPassword)
            script.expectDialog(QStringLiteral("TFCont"), [](QDialog* d) {
                QTest::keyClicks(static_cast<TFCont*>(d)->edPassword, QStringLiteral("admin"));
                return int(QDialog::Accepted);
            });
        // The engine's own reason is not known word for word when the login fails; the others are.
        script.expectMessage(text, ui::Answer::Ok, !asksPassword);
        p.main->Abrirbasededatos1Click();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QCOMPARE(Seen(p), seen);
        QCOMPARE(script.lastButtons, ui::Buttons::Ok);
        QCOMPARE(script.lastCaption, QStringLiteral("SISTEMA VELMORA"));
    }
}

// Flag 0 marks a command that needs no permission; flag 14 guards two print commands and flag 6
// two others.
void TestMainWindow::menuPermissions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("flag");
    QTest::newRow("1 datos") << "Datosgenerales1" << int(MenuCommand::Datos) << 2;
    QTest::newRow("2 tarjetas") << "Tarjetas1" << int(MenuCommand::Tarjetas) << 3;
    QTest::newRow("3 cambios") << "Cambios1" << int(MenuCommand::Cambios) << 11;
    QTest::newRow("4 bajas") << "Bajasdeactivosfijos1" << int(MenuCommand::Bajas) << 6;
    QTest::newRow("5 imp cambios") << "Impresionesdecambios1" << int(MenuCommand::ImpCambios) << 13;
    QTest::newRow("6 imp bajas") << "Impresionesdebajas1" << int(MenuCommand::ImpBajas) << 14;
    QTest::newRow("7 imp ingresos") << "Impresionesdeingresos1" << int(MenuCommand::ImpIngresos) << 14;
    QTest::newRow("8 reportes") << "Reportesdelsistema1" << int(MenuCommand::Reportes) << 6;
    QTest::newRow("9 lote") << "Modificacionenlote1" << int(MenuCommand::Lote) << 17;
    QTest::newRow("10 buscar") << "Buscaractivos1" << int(MenuCommand::Buscar) << 0;
    QTest::newRow("11 usuarios") << "Usuariosdelsistema1" << int(MenuCommand::Usuarios) << 15;
    QTest::newRow("12 depreciaciones") << "Depreciaciones1" << int(MenuCommand::Depreciaciones) << 0;
    QTest::newRow("13 toma fisica") << "Tomafisica1" << int(MenuCommand::TomaFisica) << 18;
}

void TestMainWindow::menuPermissions()
{
    QFETCH(QString, action);
    QFETCH(int, command);
    QFETCH(int, flag);

    // One user holds every flag but the one under test; a second holds only that one.
    QList<int> allBut, only;
    // Flags 2 to 40, all but the one under test.
    for (int i = 2; i <= 40; ++i)
        if (i != flag)
            allBut << i;
    // With flag 0 the second user holds no flag at all.
    if (flag)
        only << flag;
    TestDb db;
    db.addUser(QStringLiteral("SIN"), QStringLiteral("SIN EL PERMISO"), QStringLiteral("sin"), true, allBut);
    db.addUser(QStringLiteral("CON"), QStringLiteral("SOLO EL PERMISO"), QStringLiteral("con"), true, only);

    for (const bool granted : {false, true}) {
        Program p;
        ScriptedModal script;
        p.open(script, db.path(), granted ? QStringLiteral("con") : QStringLiteral("sin"));
        QVERIFY(p.main->isLoggedIn());
        int opened = 0;
        // The handler counts openings in place of the command's window, so only the permission
        // test is checked.
        p.main->setCommandHandler(MenuCommand(command), [&opened](TFMain&) { ++opened; });
        // A refusal is expected only when the command needs a flag and the user lacks it.
        const bool refused = flag != 0 && !granted;
        if (refused)
            script.expectMessage(QStringLiteral("No tiene permiso para acceder..."));
        p.main->action(action)->trigger();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QCOMPARE(opened, refused ? 0 : 1);
        if (refused) {
            QCOMPARE(script.lastIcon, ui::Icon::None);
            QCOMPARE(script.lastButtons, ui::Buttons::Ok);
        }
    }
}

// Three windows give two tabs, since two share the caption "Igual".
void TestMainWindow::tabBarFollowsChildWindows()
{
    Program p;
    QVERIFY(p.main->ttb1->isHidden());
    auto* a = new Child(QStringLiteral("Igual"));
    auto* b = new Child(QStringLiteral("Igual"));
    auto* c = new Child(QStringLiteral("Otra"));
    // Activation registers one tab per caption, in order of first activation.
    a->bringToFront();
    b->bringToFront();
    c->bringToFront();
    QCOMPARE(p.main->ttb1->count(), 2);
    QCOMPARE(p.main->ttb1->tabText(0), QStringLiteral("Igual"));
    QCOMPARE(p.main->ttb1->tabText(1), QStringLiteral("Otra"));
    QVERIFY(!p.main->ttb1->isHidden());
    QCOMPARE(a->paneltitulo12345()->text(), QStringLiteral("Igual"));

    // Selecting a tab brings forward the first window of that caption.
    Q_EMIT p.main->ttb1->tabBarClicked(0);
    QCOMPARE(p.main->mdiArea()->activeSubWindow(), a->subWindow());
    QCOMPARE(p.main->findChildWindow(QStringLiteral("Igual")), a);

    // Its close button closes that first window, which removes the first tab of its caption; the
    // window activated next registers its own tab again.
    QPointer<Child> pa = a;
    Q_EMIT p.main->ttb1->tabCloseRequested(0);
    QTRY_VERIFY(pa.isNull());
    QCOMPARE(p.main->childWindows(), (QList<QWidget*>{b, c}));
    QStringList tabs;
    for (int i = 0; i < p.main->ttb1->count(); ++i)
        tabs << p.main->ttb1->tabText(i);
    // Sorted because only which captions remain is checked, not their order after the new
    // registration.
    tabs.sort();
    QCOMPARE(tabs, (QStringList{QStringLiteral("Igual"), QStringLiteral("Otra")}));

    // Closing the last windows hides the bar; a new one shows it again.
    p.main->closeAll();
    // Closing runs through the event loop, so the count is polled until it reaches zero.
    QTRY_COMPARE(p.main->childWindows().size(), 0);
    QVERIFY(p.main->ttb1->isHidden());
    auto* d = new Child(QStringLiteral("Nueva"));
    d->bringToFront();
    QVERIFY(!p.main->ttb1->isHidden());
}

// An exception thrown inside a guarded slot shows its text in an error box with the app caption,
// and the program goes on.
void TestMainWindow::unhandledErrorReachesTheErrorBox()
{
    Program p;
    ScriptedModal script;
    QAction failing(QStringLiteral("falla"));
    QObject::connect(&failing, &QAction::triggered, &failing, ui::guard([] {
        throw DbError(QStringLiteral("UNIQUE constraint failed: UNIDADOP.CODUNIDAD"));
    }));
    script.expectMessage(QStringLiteral("UNIQUE constraint failed: UNIDADOP.CODUNIDAD"));
    failing.trigger();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(script.lastIcon, ui::Icon::Error);
    QCOMPARE(script.lastCaption, QStringLiteral("SISTEMA VELMORA"));
    // The program goes on: the main window still answers.
    QVERIFY(p.main->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
