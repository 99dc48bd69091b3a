/*
 * Builds a throwaway inventory for one test and starts the program logged in on it. TestDb creates
 * the inventory in its temporary folder on construction and drops it on destruction. It opens its
 * own connection lazily through db(), which insert() and addUser() use to arrange rows.
 * LoggedInApp drives the real open-database command, with a ScriptedModal answering its file and
 * password prompts.
 */
#include "tests/support/TestDb.h"

#include "app/TFCont.h"
#include "app/TFMain.h"
#include "app/Windows.h"
#include "data/DM1.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Schema.h"
#include "data/Template.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestEngine.h"
#include "ui/AppMessage.h"

#include <QLineEdit>

namespace velmora::test {

TestDb::TestDb()
{
    m_path = m_dir.filePath(QStringLiteral("prueba.edx"));
    TemplateOptions options;
    options.adminPassword = QStringLiteral("admin");
    options.cost = passwords::minimalCost();
    createInventory(m_path, options);
}

TestDb::~TestDb()
{
    // The test's own connection is closed before the inventory is dropped.
    delete m_db;
    dropInventory(m_path);
}

Database& TestDb::db()
{
    if (!m_db) {
        m_db = new Database;
        m_db->open(m_path);
    }
    return *m_db;
}

qlonglong TestDb::insert(const QString& table, const QVariantMap& values)
{
    QStringList cols, marks;
    QVariantMap params;
    int i = 0;
    // Parameters are named p0, p1, … in the map's key order, which is sorted: {"NOMBRE", "CODIGO"}
    // binds CODIGO as :p0 and NOMBRE as :p1.
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
        cols << db().name(it.key());
        marks << QStringLiteral(":p%1").arg(i);
        params.insert(QStringLiteral("p%1").arg(i), it.value());
    }
    const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(db().name(table), cols.join(u','), marks.join(u','));
    // The first AutoInc column in the schema supplies the returned key. A table with none, or one
    // unknown to the schema, gets a plain insert and 0.
    if (const TableDef* t = schema::table(table))
        for (const ColumnDef& c : t->columns)
            if (c.type == FieldType::AutoInc)
                return db().insertReturningKey(sql, params, c.name).toLongLong();
    db().exec(sql, params);
    return 0;
}

void TestDb::addUser(const QString& code, const QString& name, const QString& password, bool active,
                     const QList<int>& permisos, bool programador)
{
    QVariantMap v{{QStringLiteral("CODEMPLEADO"), code},
                  {QStringLiteral("Nombres"), name},
                  {QStringLiteral("Contrasenia"), passwords::hash(db(), password)},
                  {QStringLiteral("ACTIVO"), active ? 1 : 0},
                  {QStringLiteral("PROGRAMADOR"), programador ? 1 : 0}};
    // Each listed number sets one flag column: {3, 7} sets PERMISO3 and PERMISO7, and all others
    // keep their column default.
    for (int p : permisos)
        v.insert(QStringLiteral("PERMISO%1").arg(p), 1);
    insert(QStringLiteral("USUARIOS"), v);
}

LoggedInApp::LoggedInApp(TestDb& db, const QString& password)
{
    ui::setAppTitle(QStringLiteral("SISTEMA VELMORA"));
    main = new TFMain;
    dm = new TDM1;
    registerWindows(*main);
    main->show();
    // The script lives only for this constructor, so the modal handler is cleared again once the
    // login has run.
    ScriptedModal script;
    script.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), db.path());
    script.expectDialog(QStringLiteral("TFCont"), [password](QDialog* d) {
        auto* cont = static_cast<TFCont*>(d);
        cont->edPassword->setText(password);
        return int(QDialog::Accepted);
    });
    main->Abrirbasededatos1Click();
    // Counts as logged in only when the main window says so and both scripted prompts were
    // answered with no unexpected one.
    loggedIn = main->isLoggedIn() && script.verifyDone();
}

LoggedInApp::~LoggedInApp()
{
    delete main; // closes and destroys the child windows
    delete dm;
}

} // namespace velmora::test
