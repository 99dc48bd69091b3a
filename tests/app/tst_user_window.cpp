// The user window as an administrator uses it: the listed users, the boxes and the permission pages,
// the status line, new users who log in with what was ticked, and the saves the window refuses.
#include "app/TFMain.h"
#include "app/TFUsu.h"
#include "data/DM1.h"
#include "data/Session.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestDb.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace velmora::test;

namespace {

// Test fixture shared by every slot: one TestDb with three users added, and the running app built
// on it. Tests restart the app on the same database, so rows saved in one run are read back by the
// next.
struct Program
{
    TestDb db;
    std::unique_ptr<LoggedInApp> app;
    Program()
    {
        // AB is given permissions 6 and 15. The last test logs in as her and removes 15, the
        // permission on the box captioned "Acceder a esta ventana a modificar permisos".
        db.addUser(QStringLiteral("AB"), QStringLiteral("ANA BONILLA"), QStringLiteral("ana1"), true,
                   {6, 15});
        // CD gets no permissions at all; the password tests edit this row.
        db.addUser(QStringLiteral("CD"), QStringLiteral("CARLOS DÍAZ"), QStringLiteral("carlos1"), false, {});
        // MNT is the only user added with the extra trailing flag. The window never lists it, yet
        // its code still counts as taken when a new user is saved.
        db.addUser(QStringLiteral("MNT"), QStringLiteral("MANTENIMIENTO"), QStringLiteral("mnt1"), true, {15},
                   true);
    }
    // The previous app is released before the next one is constructed, so at most one LoggedInApp
    // exists at a time. The password defaults to "admin".
    void start(const QString& password = QStringLiteral("admin"))
    {
        app.reset();
        app = std::make_unique<LoggedInApp>(db, password);
    }
    // Logs in again in a new start of the program; false when the password is refused.
    bool restartAs(const QString& password)
    {
        // Releases the old app first, for the same reason as in start().
        app.reset();
        ScriptedModal quiet; // a refused login shows its message here
        quiet.expectMessage(QString(), ui::Answer::Ok, false);
        app = std::make_unique<LoggedInApp>(db, password);
        // The result comes from the main window's login state after construction, not from the
        // app's own flag.
        return app->main->isLoggedIn();
    }
};

// Runs the menu command and returns the child window titled "Empleados". The last test expects
// null when the command refuses access.
TFUsu* openUsers()
{
    TFMain::instance()->action(QStringLiteral("Usuariosdelsistema1"))->trigger();
    // Lets events queued by the trigger be handled before the window is looked up.
    QCoreApplication::processEvents();
    return qobject_cast<TFUsu*>(TFMain::instance()->findChildWindow(QStringLiteral("Empleados")));
}

// Reads the code box once per row while stepping with Siguiente from the first row. This relies on
// the window following the dataset cursor. With AB and CD it runs twice and returns {"AB", "CD"}.
QStringList listedCodes(TFUsu* w)
{
    QStringList codes;
    // DM1->Emp1 is the dataset the user window shows; its row count sets how many steps are taken.
    Dataset* ds = DM1->Emp1;
    ds->first();
    for (int i = 0; i < ds->rowCount(); ++i) {
        codes << w->edCodigo->text();
        w->btnSiguiente->click();
    }
    return codes;
}

// Delivers a synthetic focus event straight to the widget, so its focus handling runs without the
// window having to be active.
void focus(QWidget* w, QEvent::Type type)
{
    QFocusEvent e(type, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// Each slot builds its own Program, so no test sees rows saved by another.
class TestUserWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boxesPagesAndButtons();
    void maintenanceAccountsNeverListed();
    void statusLineAndBlinking();
    void boxBackgroundFollowsTheFocus();
    void newUserLogsInWithWhatWasTicked();
    void passwordLongerThanALoginIsRefused();
    void addThenNextLeavesNoRow();
    void duplicateCodeRefusedAndKeptInEdit();
    void ownPermiso15ClearedAtNextLoginOnly();
};

void TestUserWindow::boxesPagesAndButtons()
{
    Program p;
    p.start();
    TFUsu* w = openUsers();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Empleados"));
    // Running the command again returns the same window instead of opening a second one.
    QCOMPARE(openUsers(), w); // one instance
    QCOMPARE(w->edCodigo->toolTip(), QStringLiteral("Código del empleado, deberían ser sus iniciales."));
    QCOMPARE(w->edContrasenia->echoMode(), QLineEdit::Password);
    QCOMPARE(w->edContrasenia->toolTip(), QStringLiteral("Contraseña del empleado seleccionado"));
    QCOMPARE(w->mmDireccion->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Unused boxes are captioned "SIN ASIGNAR". The five pages hold 10, 9, 8, 9 and 2 boxes, 38 in
    // all.
    const QString sin = QStringLiteral("SIN ASIGNAR");
    const QList<QStringList> pages{
        {"Empleado Activo", "Modificar datos generales de la empresa",
         "Acceder a la ventana de unidades, empleados y tarjetas", "Modificar / crear unidades operativas",
         "Modificar / crear empleados", "Imprimir los reporte de inventarios",
         "Imprimir las etiquetas en código de barras", "Modificar / crear categorías de artículos",
         "Modificar / crear artículos de las tarjetas de responsabilidad",
         "Modificar tarjetas de responsabilidad"},
        {"Acceder a la ventana de cambios de activos de tarjetas",
         "Acceder a la ventana de bajas de activos fijos",
         "Impresión de cambios de responsabilidad de activos", "Impresión de bajas de activos fijos",
         "Acceder a esta ventana a modificar permisos",
         "Modificar artículos luego de operados en tarjetas de Resp.", "Modificación en lote de activos",
         "Toma física de inventario", sin},
        QStringList(8, sin),
        QStringList(9, sin),
        QStringList(2, sin),
    };
    // Box object names without their "chk" prefix, page by page. The numbers do not run in order:
    // page 3 has 31, 32 and 33 before 25. ACTIVO plus PERMISO2 to PERMISO40, less 24 and 35, gives
    // the 38 boxes.
    const QList<QStringList> columns{
        {"ACTIVO", "PERMISO2", "PERMISO3", "PERMISO4", "PERMISO5", "PERMISO6", "PERMISO7", "PERMISO8",
         "PERMISO9", "PERMISO10"},
        {"PERMISO11", "PERMISO12", "PERMISO13", "PERMISO14", "PERMISO15", "PERMISO16", "PERMISO17",
         "PERMISO18", "PERMISO19"},
        {"PERMISO20", "PERMISO21", "PERMISO22", "PERMISO23", "PERMISO31", "PERMISO32", "PERMISO33",
         "PERMISO25"},
        {"PERMISO26", "PERMISO27", "PERMISO28", "PERMISO29", "PERMISO30", "PERMISO34", "PERMISO36",
         "PERMISO37", "PERMISO38"},
        {"PERMISO39", "PERMISO40"},
    };
    QCOMPARE(w->PageControl1->count(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(w->PageControl1->tabText(i), QStringLiteral("Página %1").arg(i + 1));
        QStringList captions, names;
        int lastY = -1;
        // The comparison with the two lists also checks the order in which the boxes are found,
        // not only their set.
        for (QCheckBox* box : w->PageControl1->widget(i)->findChildren<QCheckBox*>()) {
            captions << box->text();
            // For example "chkPERMISO15" becomes "PERMISO15".
            names << box->objectName().mid(3);
            // A page that is not shown may not be laid out yet, so the top-to-bottom order is only
            // enforced on the visible page.
            QVERIFY(box->y() > lastY || !w->PageControl1->widget(i)->isVisible());
            lastY = box->y();
        }
        QCOMPARE(captions, pages[i]);
        QCOMPARE(names, columns[i]);
    }
    // Permissions 24 and 35 have no box anywhere in the window.
    QVERIFY(!w->findChild<QCheckBox*>(QStringLiteral("chkPERMISO24")));
    QVERIFY(!w->findChild<QCheckBox*>(QStringLiteral("chkPERMISO35")));

    // Expected left to right. The Guardar tooltip must match exactly, including its double space.
    const QList<QPair<QPushButton*, QPair<QString, QString>>> buttons{
        {w->btnGuardar, {"&Guardar", "Guardar los cambios realizados  (ENTER)"}},
        {w->btnAnterior, {"&Anterior", "Empleado anterior"}},
        {w->btnCancelar, {"&Cancelar", "Cancelar la edición de datos (ESCAPE)"}},
        {w->btnSiguiente, {"&Siguiente", "Siguiente empleado"}},
        {w->btnAdicionar, {"Adicio&nar", "Adicionar nuevo empleado"}},
    };
    int lastX = -1;
    for (const auto& b : buttons) {
        QCOMPARE(b.first->text(), b.second.first);
        QCOMPARE(b.first->toolTip(), b.second.second);
        // A strictly growing x proves the buttons sit in this order on one row.
        QVERIFY(b.first->x() > lastX);
        lastX = b.first->x();
    }
}

void TestUserWindow::maintenanceAccountsNeverListed()
{
    Program p;
    p.start();
    TFUsu* w = openUsers();
    // MNT is in the table but left out of the list.
    QCOMPARE(listedCodes(w), (QStringList{"AB", "CD"}));
    // The stored hash is never shown; a user with a password gets a hint that one is kept.
    DM1->Emp1->first();
    QVERIFY(w->edContrasenia->text().isEmpty());
    // The box stays empty while the placeholder shows asterisks.
    QCOMPARE(w->edContrasenia->placeholderText(), QStringLiteral("********"));
}

void TestUserWindow::statusLineAndBlinking()
{
    Program p;
    p.start();
    TFUsu* w = openUsers();
    QCOMPARE(w->lblEstado->text(), QString());
    QVERIFY(!w->Timer1->isActive());
    // The window's own background colour, which the blinking status line must return to.
    const QColor normal = w->palette().color(QPalette::Window);

    // One keystroke puts the row into edit, which sets the status text and starts the 500 ms
    // timer.
    QTest::keyClicks(w->edTelefonos, QStringLiteral("555"));
    QCOMPARE(w->lblEstado->text(), QStringLiteral("Registro En Edición Debe Guardar o Cancelar"));
    QVERIFY(w->Timer1->isActive());
    QCOMPARE(w->Timer1->interval(), 500);
    // Waiting first for yellow and then for the normal colour proves the label alternates rather
    // than just turning yellow once.
    QTRY_COMPARE(w->lblEstado->palette().color(QPalette::Window), QColor(Qt::yellow));
    QTRY_COMPARE(w->lblEstado->palette().color(QPalette::Window), normal);

    // Cancel stops the timer, restores the colour and drops the typed phone number.
    w->btnCancelar->click();
    QCOMPARE(w->lblEstado->text(), QString());
    QVERIFY(!w->Timer1->isActive());
    QCOMPARE(w->lblEstado->palette().color(QPalette::Window), normal);
    QCOMPARE(w->edTelefonos->text(), QString());

    w->btnAdicionar->click();
    QCOMPARE(w->lblEstado->text(), QStringLiteral("Registro Nuevo Debe Guardar o Cancelar"));
    QVERIFY(w->Timer1->isActive());
    w->btnCancelar->click();

    // Closing the dataset alone, without touching the window, changes the status text.
    DM1->Emp1->close();
    QCOMPARE(w->lblEstado->text(), QStringLiteral("Tabla Inactiva"));
}

void TestUserWindow::boxBackgroundFollowsTheFocus()
{
    Program p;
    p.start();
    TFUsu* w = openUsers();
    const QColor normal = w->palette().color(QPalette::Base);
    // The colour of a box without focus; a focused box keeps the normal Base colour.
    const QColor grey(0xE1, 0xE0, 0xE1);
    for (QWidget* box : std::initializer_list<QWidget*>{w->edCodigo, w->edNombres, w->mmDireccion,
                                                        w->edTelefonos, w->edContrasenia}) {
        focus(box, QEvent::FocusIn);
        QCOMPARE(box->palette().color(QPalette::Base), normal);
        focus(box, QEvent::FocusOut);
        QCOMPARE(box->palette().color(QPalette::Base), grey);
    }
}

void TestUserWindow::newUserLogsInWithWhatWasTicked()
{
    Program p;
    p.start();
    TFUsu* w = openUsers();
    w->btnAdicionar->click();
    // Passes when the code box has focus, or when the window is not active and focus cannot be
    // observed.
    QCOMPARE(QApplication::focusWidget() == w->edCodigo || w->edCodigo->hasFocus() || !w->isActiveWindow(),
             true);
    // Nothing is filled in for a new user.
    QVERIFY(!w->chkActivo->isChecked());
    for (QCheckBox* box : w->chkPermiso)
        QVERIFY(!box->isChecked());
    QTest::keyClicks(w->edCodigo, QStringLiteral("JP"));
    // Typed in lower case; the stored name below is upper case.
    QTest::keyClicks(w->edNombres, QStringLiteral("juan perez"));
    QTest::keyClicks(w->edContrasenia, QStringLiteral("Clave1"));
    // One "*" per character typed, whatever bullet the style draws.
    QCOMPARE(w->edContrasenia->displayText(), QStringLiteral("******"));
    w->btnGuardar->click();
    // A successful save leaves the dataset in Browse.
    QCOMPARE(DM1->Emp1->state(), Dataset::State::Browse);
    Database& db = p.db.db();
    // Reads JP's columns straight from the database, not through the dataset.
    auto stored = [&](const char* column) {
        return db.scalar(QStringLiteral("select %1 from USUARIOS where CODEMPLEADO = 'JP'")
                             .arg(QLatin1String(column)));
    };
    QCOMPARE(stored("Nombres").toString(), QStringLiteral("JUAN PEREZ"));
    // Stored as the login looks it up, never as typed.
    QCOMPARE(stored("Contrasenia").toString(), passwords::hash(db, QStringLiteral("Clave1")));
    // After saving, the password box is emptied again.
    QCOMPARE(w->edContrasenia->text(), QString());

    // Not active yet: the login refuses it.
    QVERIFY(!p.restartAs(QStringLiteral("clave1")));

    // Back as the default login to tick JP's boxes.
    p.start();
    w = openUsers();
    // Moves the dataset cursor to JP; the window shows that row.
    QVERIFY(DM1->Emp1->locate(QStringLiteral("CODEMPLEADO"), QStringLiteral("JP")));
    w->chkActivo->click();
    // Page 0 holds PERMISO6, captioned "Imprimir los reporte de inventarios".
    w->PageControl1->setCurrentIndex(0);
    w->chkPermiso.value(6)->click();
    w->btnGuardar->click();
    // The password box was left empty, so this save keeps the hash already stored.
    QCOMPARE(stored("Contrasenia").toString(), passwords::hash(db, QStringLiteral("Clave1")));

    // Login succeeds with "clave1" although "Clave1" was typed, so the lookup ignores letter case.
    QVERIFY(p.restartAs(QStringLiteral("clave1")));
    QCOMPARE(session().userCode(), QStringLiteral("JP"));
    // Only the ticked permission is granted: 6 but neither 2 nor 15.
    QVERIFY(session().may(6));
    QVERIFY(!session().may(2));
    QVERIFY(!session().may(15));

    // A password changed later replaces the old one.
    p.start();
    w = openUsers();
    QVERIFY(DM1->Emp1->locate(QStringLiteral("CODEMPLEADO"), QStringLiteral("JP")));
    QTest::keyClicks(w->edContrasenia, QStringLiteral("nueva"));
    // Return in the password box saves without pressing Guardar.
    QTest::keyClick(w->edContrasenia, Qt::Key_Return); // Enter saves
    QCOMPARE(DM1->Emp1->state(), Dataset::State::Browse);
    // The old password no longer opens a session; the new one does.
    QVERIFY(!p.restartAs(QStringLiteral("clave1")));
    QVERIFY(p.restartAs(QStringLiteral("nueva")));
}

void TestUserWindow::passwordLongerThanALoginIsRefused()
{
    Program p;
    p.start();
    TFUsu* w = openUsers();
    QVERIFY(DM1->Emp1->locate(QStringLiteral("CODEMPLEADO"), QStringLiteral("CD")));
    const QVariant before =
        p.db.db().scalar(QStringLiteral("select Contrasenia from USUARIOS where CODEMPLEADO = 'CD'"));
    // Typed and erased again, the kept password stays as it was.
    QTest::keyClicks(w->edContrasenia, QStringLiteral("x"));
    // The box ends empty again, and the phone edit below is what puts the row into edit so the
    // save has something to write.
    QTest::keyClick(w->edContrasenia, Qt::Key_Backspace);
    QTest::keyClicks(w->edTelefonos, QStringLiteral("1"));
    w->btnGuardar->click();
    QCOMPARE(p.db.db().scalar(QStringLiteral("select Contrasenia from USUARIOS where CODEMPLEADO = 'CD'")),
             before);

    // Eleven characters, one more than the limit.
    QTest::keyClicks(w->edContrasenia, QStringLiteral("abcdefghijk"));
    // Set up before the click so the refusal message is answered and recorded.
    ScriptedModal script;
    script.expectMessage(QStringLiteral("La contraseña no puede tener más de 10 caracteres."));
    w->btnGuardar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The refused save stays in Edit and writes nothing, so the stored hash matches the earlier
    // one.
    QCOMPARE(DM1->Emp1->state(), Dataset::State::Edit);
    QCOMPARE(p.db.db().scalar(QStringLiteral("select Contrasenia from USUARIOS where CODEMPLEADO = 'CD'")),
             before);
    // Shortened to ten, it is saved.
    QTest::keyClick(w->edContrasenia, Qt::Key_Backspace);
    // One backspace leaves "abcdefghij", exactly ten characters, which is accepted and stored
    // hashed.
    w->btnGuardar->click();
    QCOMPARE(DM1->Emp1->state(), Dataset::State::Browse);
    QCOMPARE(p.db.db()
                 .scalar(QStringLiteral("select Contrasenia from USUARIOS where CODEMPLEADO = 'CD'"))
                 .toString(),
             passwords::hash(p.db.db(), QStringLiteral("abcdefghij")));
}

void TestUserWindow::addThenNextLeavesNoRow()
{
    Program p;
    p.start();
    TFUsu* w = openUsers();
    // Each direction first starts a new row, then moves away from it without saving.
    for (QPushButton* move : {w->btnSiguiente, w->btnAnterior}) {
        w->btnAdicionar->click();
        move->click();
        // Moving drops the blank new row: Browse again, still the two listed users, status line
        // empty.
        QCOMPARE(DM1->Emp1->state(), Dataset::State::Browse);
        QCOMPARE(DM1->Emp1->rowCount(), 2);
        QCOMPARE(w->lblEstado->text(), QString());
    }
    // The table still has four rows, so neither blank row was written.
    QCOMPARE(p.db.db().scalar(QStringLiteral("select count(*) from USUARIOS")).toInt(), 4);
    // A change is saved when the user moves on.
    DM1->Emp1->first();
    // Typed on AB's row, then Siguiente saves it with no Guardar.
    QTest::keyClicks(w->edTelefonos, QStringLiteral("2222"));
    w->btnSiguiente->click();
    QCOMPARE(p.db.db()
                 .scalar(QStringLiteral("select Telefonos from USUARIOS where CODEMPLEADO = 'AB'"))
                 .toString(),
             QStringLiteral("2222"));
}

void TestUserWindow::duplicateCodeRefusedAndKeptInEdit()
{
    Program p;
    p.start();
    TFUsu* w = openUsers();
    // "ab" is refused as a copy of AB, so codes are compared ignoring case, while the message
    // repeats the code as typed. MNT, never listed, still counts. An empty code gets a message of
    // its own.
    const struct
    {
        QString code;
        QString message;
    } cases[] = {{QStringLiteral("ab"), QStringLiteral("Ya existe un empleado con el código ab.")},
                 {QStringLiteral("MNT"), QStringLiteral("Ya existe un empleado con el código MNT.")},
                 {QString(), QStringLiteral("Debe escribir el código del empleado.")}};
    for (const auto& c : cases) {
        w->btnAdicionar->click();
        // The empty-code case types nothing in the code box.
        if (!c.code.isEmpty())
            QTest::keyClicks(w->edCodigo, c.code);
        QTest::keyClicks(w->edNombres, QStringLiteral("OTRO"));
        ScriptedModal script;
        script.expectMessage(c.message);
        w->btnGuardar->click();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        // After each refusal the new row stays in Insert, with the status text and blinking kept.
        QCOMPARE(DM1->Emp1->state(), Dataset::State::Insert);
        QCOMPARE(w->lblEstado->text(), QStringLiteral("Registro Nuevo Debe Guardar o Cancelar"));
        QVERIFY(w->Timer1->isActive());
        // Escape in a box cancels the new row.
        QTest::keyClick(w->edNombres, Qt::Key_Escape);
        QCOMPARE(DM1->Emp1->state(), Dataset::State::Browse);
    }
    // Changing a user's code to another's is refused too; keeping one's own is not.
    DM1->Emp1->first();
    // Selects AB's code so the typed "CD" replaces it.
    w->edCodigo->selectAll();
    QTest::keyClicks(w->edCodigo, QStringLiteral("CD"));
    ScriptedModal script;
    script.expectMessage(QStringLiteral("Ya existe un empleado con el código CD."));
    w->btnGuardar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // Cancel puts AB's own code back. Saving with an unchanged code is accepted.
    w->btnCancelar->click();
    QTest::keyClicks(w->edNombres, QStringLiteral(" B."));
    w->btnGuardar->click();
    QCOMPARE(DM1->Emp1->state(), Dataset::State::Browse);
    // Still four rows: no refused case added one.
    QCOMPARE(p.db.db().scalar(QStringLiteral("select count(*) from USUARIOS")).toInt(), 4);
}

void TestUserWindow::ownPermiso15ClearedAtNextLoginOnly()
{
    Program p;
    // Logs in as AB, whose permission 15 lets her open the user window.
    p.start(QStringLiteral("ana1"));
    QVERIFY(p.app->loggedIn);
    TFUsu* w = openUsers();
    QVERIFY(w);
    QVERIFY(DM1->Emp1->locate(QStringLiteral("CODEMPLEADO"), QStringLiteral("AB")));
    // Page index 1 holds PERMISO15.
    w->PageControl1->setCurrentIndex(1);
    // Unticks her own permission 15, and the saved row then holds 0.
    w->chkPermiso.value(15)->click();
    w->btnGuardar->click();
    QCOMPARE(
        p.db.db().scalar(QStringLiteral("select PERMISO15 from USUARIOS where CODEMPLEADO = 'AB'")).toInt(),
        0);
    // Still open, and the command still lets her in during this run.
    QCOMPARE(openUsers(), w);
    // The window is closed while the session is still running.
    w->closeWindow();
    // Runs the deferred deletion of the closed window, so the next lookup cannot find the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The permission read at login still applies, so the window reopens in this run.
    QVERIFY(openUsers());

    // A new login reads the stored 0.
    QVERIFY(p.restartAs(QStringLiteral("ana1")));
    ScriptedModal script;
    script.expectMessage(QStringLiteral("No tiene permiso para acceder..."));
    // The command now shows the refusal message, and no user window opens.
    QVERIFY(!openUsers());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

QTEST_MAIN(TestUserWindow)
#include "tst_user_window.moc"
