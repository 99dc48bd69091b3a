// The catalogue dialogs end to end on real files: units, employees, positions, classifications and
// the company data window.
#include "app/TFMain.h"
#include "catalogues/TFClas.h"
#include "catalogues/TFDat.h"
#include "catalogues/TFEdUnOp.h"
#include "catalogues/TFEmp.h"
#include "catalogues/TFPtos.h"
#include "tests/catalogues/CatalogueFixture.h"
#include "ui/DatasetModel.h"

#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kUnitSaveFailed =
    QStringLiteral("No es posible guardar, quizá le faltan algunos campos por rellenar, verifique...");
const QString kEmployeeSaveFailed =
    QStringLiteral("No puede guardar, quizá le falta rellenar algunos datos importantes, verifique");
const QString kDeleteQuestion = QStringLiteral("¿Eliminar el registro?");

// Clicks the button as a user would and returns the dialog's result code afterwards, so a scripted
// handler reports the result that click left behind: the one OK sets when it closes the dialog, or
// whatever the dialog already held if the click did not close it.
int click(QDialog* d, QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    return d->result();
}

// Builds a small 40×20 PNG in memory, filled with a single colour. It is a real picture, so the
// company window can load it; logoChange uses one call for the stored logo and another, with bytes
// appended, for the replacement file.
QByteArray pngBytes()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x60, 0xA0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes the bytes under the given name inside the temporary directory and returns the full path.
// The file lasts only as long as the directory object, which is destroyed when the calling test
// returns.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

// QTest runs each private slot as its own test. A slot ending in _data fills a table of rows, and
// the slot of the same name without the suffix then runs once per row, reading the columns with
// QFETCH.
class TestCatalogues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newUnitTakesFirstFreeCode();
    void newEmployeeTakesFirstFreeCodeInSelectedUnit();
    void okWithoutChangesClosesSilently_data();
    void okWithoutChangesClosesSilently();
    void failedUnitSaveKeepsDialogAndValues();
    void failedEmployeeSaveKeepsDialog_data();
    void failedEmployeeSaveKeepsDialog();
    void savedCodesAreNotRetyped();
    void positionAddedFromEmployeeEditorIsChoosable();
    void positionInUseIsNotDeleted();
    void classificationAddedInGrid();
    void closingSavesTheRowBeingTyped();
    void classificationDeletionAsks_data();
    void classificationDeletionAsks();
    void classificationGridLooksAndSorts();
    void companyDataWindowIsSingle();
    void typingIntoEmptyCompanyDataStartsItsRow();
    void failedCompanySaveIsDiscarded();
    void companyDataKeys_data();
    void companyDataKeys();
    void logoChange_data();
    void logoChange();
};

// Units 1, 2 and 4 exist, so Agregar must propose 3, the lowest unused code, not one past the
// highest (5). The new unit is typed in lower case and is expected back in upper case.
void TestCatalogues::newUnitTakesFirstFreeCode()
{
    TestDb db;
    addUnits(db, {{1, "ADMINISTRACION"}, {2, "BODEGA"}, {4, "SISTEMAS"}});
    LoggedInApp app(db);
    QVERIFY(app.loggedIn);
    QVERIFY(!DM1->QUNI->isOpen());

    ScriptedModal script;
    // The handler runs when a dialog of that class opens, and its return value becomes the
    // dialog's result. The -1 returned for a wrong proposed code is not the result OK gives, so a
    // wrong proposal shows up as a failed check below.
    script.expectDialog(QStringLiteral("TFEdUnOp"), [](QDialog* d) {
        auto* dlg = static_cast<TFEdUnOp*>(d);
        QTest::mouseClick(dlg->btnAgregar, Qt::LeftButton);
        if (dlg->edCodigo->text() != QLatin1String("3"))
            return -1;
        typeInto(dlg->edNombre, QStringLiteral("compras"));
        return click(d, dlg->btnOk);
    });
    QVERIFY(TFEdUnOp::execute());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    // "compras" was typed but "COMPRAS" is read back, so the unit editor upper-cases the name
    // before storing it.
    QCOMPARE(valueIn(db, QStringLiteral("select NOMBREUNIDAD from UNIDADOP where CODUNIDAD = 3")).toString(),
             QStringLiteral("COMPRAS"));
    // The re-save on OK re-reads the unit list behind the employees' unit lookup.
    QVERIFY(DM1->QUNI->isOpen());
    // Four rows: the three seeded units plus the one just saved.
    QCOMPARE(DM1->QUNI->rowCount(), 4);
}

// Nine employees, 00001 to 00009, all belong to unit 1, while the new employee goes into unit 7,
// which has none. The expected code 00010 comes from the next free number across all employees,
// padded to five digits, and not from a count within unit 7 (which would give 00001).
void TestCatalogues::newEmployeeTakesFirstFreeCodeInSelectedUnit()
{
    TestDb db;
    addUnits(db, {{1, "ADMINISTRACION"}, {7, "TALLER"}});
    addPositions(db, {"MECANICO", "SOLDADOR"});
    for (int i = 1; i <= 9; ++i)
        db.insert(QStringLiteral("EMPLEADOS"),
                  {{QStringLiteral("CODEMPLEADO"), QStringLiteral("0000%1").arg(i)},
                   {QStringLiteral("UNIDADOP"), 1},
                   {QStringLiteral("PUESTO"), 1}});
    LoggedInApp app(db);
    QVERIFY(app.loggedIn);
    // Makes unit 7 the current row of the units dataset. The employee editor takes the unit for a
    // new employee from this row, as the TALLER check inside the handler shows.
    QVERIFY(DM1->UNI->locate(QStringLiteral("CODUNIDAD"), 7));

    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFEmp"), [](QDialog* d) {
        auto* dlg = static_cast<TFEmp*>(d);
        QTest::mouseClick(dlg->btnAgregar, Qt::LeftButton);
        // The new employee is shown in the selected unit.
        if (dlg->edCodigo->text() != QLatin1String("00010") ||
            dlg->cbUnidad->currentText() != QLatin1String("TALLER"))
            return -1;
        // The name and the phone numbers are typed in lower case and come back upper-cased, but
        // the address is stored exactly as typed ("Calle 5"), as the checks below show.
        typeInto(dlg->edNombre, QStringLiteral("núñez rosa"));
        typeText(dlg->mmDireccion, QStringLiteral("Calle 5"));
        typeInto(dlg->edTelefonos, QStringLiteral("555-01 ext a"));
        // The position is chosen by its visible text. What is stored is its CODPUESTO, which is
        // why the check further down joins PUESTOS to get the name back.
        chooseItem(dlg->cbPuesto, QStringLiteral("SOLDADOR"));
        return click(d, dlg->btnOk);
    });
    QVERIFY(TFEmp::execute());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    const QVariantMap code{{QStringLiteral("c"), QStringLiteral("00010")}};
    QCOMPARE(
        valueIn(db, QStringLiteral("select UNIDADOP from EMPLEADOS where CODEMPLEADO = :c"), code).toInt(),
        7);
    QCOMPARE(
        valueIn(db, QStringLiteral("select NOMBRE from EMPLEADOS where CODEMPLEADO = :c"), code).toString(),
        QStringLiteral("NÚÑEZ ROSA"));
    QCOMPARE(valueIn(db, QStringLiteral("select TELEFONOS from EMPLEADOS where CODEMPLEADO = :c"), code)
                 .toString(),
             QStringLiteral("555-01 EXT A"));
    QCOMPARE(valueIn(db, QStringLiteral("select DIRECCION from EMPLEADOS where CODEMPLEADO = :c"), code)
                 .toString(),
             QStringLiteral("Calle 5"));
    QCOMPARE(valueIn(db,
                     QStringLiteral("select p.NOMBREPUESTO from EMPLEADOS e join PUESTOS p on p.CODPUESTO = "
                                    "e.PUESTO where e.CODEMPLEADO = :c"),
                     code)
                 .toString(),
             QStringLiteral("SOLDADOR"));
    // After the save, sEmp holds the code of the employee just created.
    QCOMPARE(DM1->sEmp, QStringLiteral("00010"));
}

// One row per editor. Each opens with existing data and is closed with OK without anything being
// typed.
void TestCatalogues::okWithoutChangesClosesSilently_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("unit editor") << QStringLiteral("TFEdUnOp");
    QTest::newRow("employee editor") << QStringLiteral("TFEmp");
}

// OK is found by object name, so this test relies on both editors naming their OK button "btnOk".
// Passing means that no dataset is left in edit state and that no row is added to either table.
void TestCatalogues::okWithoutChangesClosesSilently()
{
    QFETCH(QString, dialog);
    TestDb db;
    addUnits(db, {{1, "ADMINISTRACION"}});
    addPositions(db, {"JEFE"});
    addEmployees(db, {{"00001", 1, "ANA"}});
    LoggedInApp app(db);

    ScriptedModal script;
    script.expectDialog(
        dialog, [](QDialog* d) { return click(d, d->findChild<QPushButton*>(QStringLiteral("btnOk"))); });
    // The static execute() of the class named in the row runs the dialog. Both calls return true
    // on an OK that saved nothing.
    const bool ok = dialog == QLatin1String("TFEdUnOp") ? TFEdUnOp::execute() : TFEmp::execute();
    QVERIFY(ok);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(!DM1->UNI->isEditing());
    QVERIFY(!DM1->EMP->isEditing());
    QCOMPARE(valueIn(db, QStringLiteral("select count(*) from UNIDADOP")).toInt(), 1);
    QCOMPARE(valueIn(db, QStringLiteral("select count(*) from EMPLEADOS")).toInt(), 1);
}

// A new unit reuses code 2, which BODEGA already holds, so the save on OK fails. The dialog must
// stay open with the typed values and the dataset still inserting. Cancelar then closes it, and
// the unsaved row must vanish without touching BODEGA.
void TestCatalogues::failedUnitSaveKeepsDialogAndValues()
{
    TestDb db;
    addUnits(db, {{1, "ADMINISTRACION"}, {2, "BODEGA"}});
    LoggedInApp app(db);

    ScriptedModal script;
    bool keptOpen = false;
    script.expectDialog(QStringLiteral("TFEdUnOp"), [&](QDialog* d) {
        auto* dlg = static_cast<TFEdUnOp*>(d);
        QTest::mouseClick(dlg->btnAgregar, Qt::LeftButton);
        typeInto(dlg->edCodigo, QStringLiteral("2"));
        typeInto(dlg->edNombre, QStringLiteral("DUPLICADA"));
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        // Read right after the failed OK and before Cancelar, while the error message has already
        // been answered by the script.
        keptOpen = d->isVisible() && dlg->edCodigo->text() == QLatin1String("2") &&
                   dlg->edNombre->text() == QLatin1String("DUPLICADA") &&
                   DM1->UNI->state() == Dataset::State::Insert;
        return click(d, dlg->btnCancelar);
    });
    script.expectMessage(kUnitSaveFailed);
    QVERIFY(!TFEdUnOp::execute());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(keptOpen);
    // The error message offers only an OK button.
    QCOMPARE(script.lastButtons, ui::Buttons::Ok);

    // "Cancelar" leaves the caller to discard the new row.
    QVERIFY(!DM1->UNI->isEditing());
    QCOMPARE(DM1->UNI->rowCount(), 2);
    QCOMPARE(valueIn(db, QStringLiteral("select count(*) from UNIDADOP")).toInt(), 2);
    QCOMPARE(valueIn(db, QStringLiteral("select NOMBREUNIDAD from UNIDADOP where CODUNIDAD = 2")).toString(),
             QStringLiteral("BODEGA"));
}

// Each row makes the save fail in a different way: a code already taken by an employee of another
// unit (so codes must be unique across units), an empty code, and no position chosen.
void TestCatalogues::failedEmployeeSaveKeepsDialog_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("choosePosition");

    QTest::newRow("code of another unit's employee") << QStringLiteral("00001") << true;
    QTest::newRow("no code") << QString() << true;
    QTest::newRow("no position") << QStringLiteral("00002") << false;
}

void TestCatalogues::failedEmployeeSaveKeepsDialog()
{
    QFETCH(QString, code);
    QFETCH(bool, choosePosition);

    TestDb db;
    addUnits(db, {{1, "ADMINISTRACION"}, {2, "BODEGA"}});
    addPositions(db, {"JEFE"});
    addEmployees(db, {{"00001", 1, "ANA"}});
    LoggedInApp app(db);
    // With unit 2 selected, the only seeded employee (in unit 1) is outside the current unit.
    // After the cancelled insert, EMP is therefore expected to hold no rows.
    QVERIFY(DM1->UNI->locate(QStringLiteral("CODUNIDAD"), 2));

    ScriptedModal script;
    bool keptOpen = false;
    script.expectDialog(QStringLiteral("TFEmp"), [&](QDialog* d) {
        auto* dlg = static_cast<TFEmp*>(d);
        QTest::mouseClick(dlg->btnAgregar, Qt::LeftButton);
        typeInto(dlg->edNombre, QStringLiteral("PEDRO"));
        typeInto(dlg->edCodigo, code);
        if (choosePosition)
            chooseItem(dlg->cbPuesto, QStringLiteral("JEFE"));
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        keptOpen = d->isVisible() && dlg->edNombre->text() == QLatin1String("PEDRO") &&
                   dlg->edCodigo->text() == code && DM1->EMP->state() == Dataset::State::Insert;
        return click(d, dlg->btnCancelar);
    });
    script.expectMessage(kEmployeeSaveFailed);
    QVERIFY(!TFEmp::execute());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(keptOpen);
    QVERIFY(DM1->EMP->isEmpty());
    QCOMPARE(valueIn(db, QStringLiteral("select count(*) from EMPLEADOS")).toInt(), 1);
    // ANA keeps unit 1, so the clashing code in the first row neither overwrote her row nor moved
    // her to unit 2.
    QCOMPARE(
        valueIn(db, QStringLiteral("select UNIDADOP from EMPLEADOS where CODEMPLEADO = '00001'")).toInt(), 1);
}

// Both editors open on an already saved row, and a 9 is typed into its code box. After OK, the
// stored unit code is still 1 and the employee code still 00001, so saved codes ignore typing.
void TestCatalogues::savedCodesAreNotRetyped()
{
    TestDb db;
    addUnits(db, {{1, "ADMINISTRACION"}});
    addPositions(db, {"JEFE"});
    addEmployees(db, {{"00001", 1, "ANA"}});
    LoggedInApp app(db);

    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFEdUnOp"), [](QDialog* d) {
        auto* dlg = static_cast<TFEdUnOp*>(d);
        // Employees and cards refer to the unit by this code.
        typeText(dlg->edCodigo, QStringLiteral("9"));
        return click(d, dlg->btnOk);
    });
    script.expectDialog(QStringLiteral("TFEmp"), [](QDialog* d) {
        auto* dlg = static_cast<TFEmp*>(d);
        // Same rule for the employee code, which other records also use to refer to the employee.
        typeText(dlg->edCodigo, QStringLiteral("9"));
        return click(d, dlg->btnOk);
    });
    QVERIFY(TFEdUnOp::execute());
    QVERIFY(TFEmp::execute());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(valueIn(db, QStringLiteral("select CODUNIDAD from UNIDADOP")).toInt(), 1);
    QCOMPARE(valueIn(db, QStringLiteral("select CODEMPLEADO from EMPLEADOS")).toString(),
             QStringLiteral("00001"));
}

// The Puestos button opens the positions grid as a nested modal dialog, whose handler below runs
// before this one continues. When that grid closes, the employee's position combo must already
// list the position added there, and choosing it must be saved with the employee.
void TestCatalogues::positionAddedFromEmployeeEditorIsChoosable()
{
    TestDb db;
    addUnits(db, {{1, "ADMINISTRACION"}});
    addPositions(db, {"JEFE"});
    addEmployees(db, {{"00001", 1, "ANA"}});
    LoggedInApp app(db);

    ScriptedModal script;
    bool listed = false;
    script.expectDialog(QStringLiteral("TFEmp"), [&](QDialog* d) {
        auto* dlg = static_cast<TFEmp*>(d);
        QTest::mouseClick(dlg->btnPuestos, Qt::LeftButton);
        listed = dlg->cbPuesto->findText(QStringLiteral("ALMACENISTA")) >= 0;
        chooseItem(dlg->cbPuesto, QStringLiteral("ALMACENISTA"));
        return click(d, dlg->btnOk);
    });
    script.expectDialog(QStringLiteral("TFPtos"), [](QDialog* d) {
        auto* dlg = static_cast<TFPtos*>(d);
        // Insert starts a new row in the positions grid, and Return commits the typed name. The
        // dialog is then rejected, not accepted, so the row must already be stored by the time the
        // grid closes.
        QTest::keyClick(dlg->grid, Qt::Key_Insert);
        typeInCell(dlg->grid, QStringLiteral("ALMACENISTA"), Qt::Key_Return);
        d->reject(); // closing the window
        return d->result();
    });
    QVERIFY(TFEmp::execute());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(listed);
    QCOMPARE(
        valueIn(db, QStringLiteral("select p.NOMBREPUESTO from EMPLEADOS e join PUESTOS p on p.CODPUESTO = "
                                   "e.PUESTO where e.CODEMPLEADO = '00001'"))
            .toString(),
        QStringLiteral("ALMACENISTA"));
}

// ANA is seeded with position 1 (JEFE), so deleting JEFE must be refused, while VIGILANTE, which
// no one holds, is deleted once confirmed. In this grid a plain Delete key deletes, whereas the
// classification grid uses Ctrl+Delete.
void TestCatalogues::positionInUseIsNotDeleted()
{
    TestDb db;
    addUnits(db, {{1, "ADMINISTRACION"}});
    addPositions(db, {"JEFE", "VIGILANTE"});
    addEmployees(db, {{"00001", 1, "ANA", 1}});
    LoggedInApp app(db);

    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFPtos"), [](QDialog* d) {
        auto* dlg = static_cast<TFPtos*>(d);
        DM1->PTOS->locate(QStringLiteral("NOMBREPUESTO"), QStringLiteral("JEFE"));
        QTest::keyClick(dlg->grid, Qt::Key_Delete);
        DM1->PTOS->locate(QStringLiteral("NOMBREPUESTO"), QStringLiteral("VIGILANTE"));
        QTest::keyClick(dlg->grid, Qt::Key_Delete);
        d->reject();
        return d->result();
    });
    // Messages are listed in the order the two deletions raise them: the refusal for JEFE first,
    // then the confirmation question for VIGILANTE, answered OK.
    script.expectMessage(
        QStringLiteral("No se puede eliminar este puesto porque hay empleados que lo tienen asignado."));
    script.expectMessage(kDeleteQuestion, ui::Answer::Ok);
    // The positions grid is a single shared instance run through ui::execDialog, not through a
    // static execute() like the editors.
    ui::execDialog(TFPtos::instance());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(valueIn(db, QStringLiteral("select count(*) from PUESTOS")).toInt(), 1);
    QCOMPARE(valueIn(db, QStringLiteral("select NOMBREPUESTO from PUESTOS")).toString(), QStringLiteral("JEFE"));
}

void TestCatalogues::classificationAddedInGrid()
{
    TestDb db;
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{QStringLiteral("CODIGO"), QStringLiteral("01")},
               {QStringLiteral("CLASIFICACION"), QStringLiteral("EQUIPO")}});
    LoggedInApp app(db);

    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFClas"), [](QDialog* d) {
        auto* dlg = static_cast<TFClas*>(d);
        // Moving down from the last row starts a new one. The next line puts the cursor on that
        // row's first column, CODIGO, so typing starts in the code cell.
        QTest::keyClick(dlg->grid, Qt::Key_Down); // past the last row: a new one
        dlg->grid->setCurrentIndex(dlg->model->index(DM1->CLAS->currentRow(), 0));
        // Of the five typed characters only "MOBI" is kept, which is the code the check below
        // looks up. Tab commits the code and moves on to the name column.
        typeInCell(dlg->grid, QStringLiteral("MOBIL"), Qt::Key_Tab); // at most 4 characters
        typeInCell(dlg->grid, QStringLiteral("MOBILIARIO DE OFICINA"), Qt::Key_Return);
        // The handler closes nothing itself. Return has already committed the row, and the
        // Accepted result is just what the script reports.
        return int(QDialog::Accepted);
    });
    ui::execDialog(TFClas::instance());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    QCOMPARE(valueIn(db, QStringLiteral("select CLASIFICACION from CLASIFICACIONES where CODIGO = 'MOBI'"))
                 .toString(),
             QStringLiteral("MOBILIARIO DE OFICINA"));
    QVERIFY(!DM1->CLAS->isEditing());
    // findIndexed must find the new code, so a row added in the grid is also reachable by code
    // lookup afterwards.
    QVERIFY(DM1->CLAS->findIndexed(QStringLiteral("CODIGO"), QStringLiteral("MOBI")) >= 0);
}

// The table starts empty, so Insert creates row 0. The code is committed with Tab, but the name is
// left uncommitted in the open cell editor when the dialog is rejected. Closing must commit that
// editor and post the row, leaving nothing in edit state.
void TestCatalogues::closingSavesTheRowBeingTyped()
{
    TestDb db;
    LoggedInApp app(db);

    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFClas"), [](QDialog* d) {
        auto* dlg = static_cast<TFClas*>(d);
        QTest::keyClick(dlg->grid, Qt::Key_Insert);
        dlg->grid->setCurrentIndex(dlg->model->index(0, 0));
        typeInCell(dlg->grid, QStringLiteral("0301"), Qt::Key_Tab);
        // The name is still in its cell editor when the window is closed.
        typeText(dlg->grid->indexWidget(dlg->grid->currentIndex()), QStringLiteral("VEHÍCULOS"));
        d->reject();
        return d->result();
    });
    ui::execDialog(TFClas::instance());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(!DM1->CLAS->isEditing());
    QCOMPARE(valueIn(db, QStringLiteral("select CLASIFICACION from CLASIFICACIONES where CODIGO = '0301'"))
                 .toString(),
             QStringLiteral("VEHÍCULOS"));
}

// answer is the reply given to the confirmation question, or -1 when no question is expected
// because deletion is refused. remaining lists the codes left afterwards, comma-separated in code
// order, as joinedIn returns them.
void TestCatalogues::classificationDeletionAsks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("remaining");

    QTest::newRow("confirmed") << QStringLiteral("02") << int(ui::Answer::Ok) << QStringLiteral("01");
    QTest::newRow("cancelled") << QStringLiteral("02") << int(ui::Answer::Cancel) << QStringLiteral("01,02");
    QTest::newRow("used by an asset line: refused") << QStringLiteral("01") << -1 << QStringLiteral("01,02");
}

void TestCatalogues::classificationDeletionAsks()
{
    QFETCH(QString, code);
    QFETCH(int, answer);
    QFETCH(QString, remaining);

    TestDb db;
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{QStringLiteral("CODIGO"), QStringLiteral("01")},
               {QStringLiteral("CLASIFICACION"), QStringLiteral("EQUIPO")}});
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{QStringLiteral("CODIGO"), QStringLiteral("02")},
               {QStringLiteral("CLASIFICACION"), QStringLiteral("VEHICULOS")}});
    // An asset line (DTRESP) uses classification 01, which is what makes the "refused" row's
    // deletion fail.
    db.insert(QStringLiteral("DTRESP"),
              {{QStringLiteral("CODTARJETA"), 1}, {QStringLiteral("CODCLASI"), QStringLiteral("01")}});
    LoggedInApp app(db);

    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFClas"), [&](QDialog* d) {
        auto* dlg = static_cast<TFClas*>(d);
        DM1->CLAS->locate(QStringLiteral("CODIGO"), code);
        // In this grid, Ctrl+Delete on the current row starts the deletion. locate has just made
        // the row's code current.
        QTest::keyClick(dlg->grid, Qt::Key_Delete, Qt::ControlModifier);
        return int(QDialog::Accepted);
    });
    if (answer < 0)
        script.expectMessage(
            QStringLiteral("No se puede eliminar esta clasificación porque hay activos que la usan."));
    else
        script.expectMessage(kDeleteQuestion, ui::Answer(answer));
    ui::execDialog(TFClas::instance());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(joinedIn(db, QStringLiteral("select CODIGO from CLASIFICACIONES order by CODIGO")), remaining);
    // Rows left in the dataset equal the number of codes in remaining: one more than its commas,
    // for example "01,02" gives 2.
    QCOMPARE(DM1->CLAS->rowCount(), remaining.count(u',') + 1);
}

// Rows are inserted as 02 then 01, so on opening, the grid's first row holds 02 until a header
// click sorts it by code.
void TestCatalogues::classificationGridLooksAndSorts()
{
    TestDb db;
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{QStringLiteral("CODIGO"), QStringLiteral("02")},
               {QStringLiteral("CLASIFICACION"), QStringLiteral("EQUIPO")}});
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{QStringLiteral("CODIGO"), QStringLiteral("01")},
               {QStringLiteral("CLASIFICACION"), QStringLiteral("VEHICULOS")}});
    LoggedInApp app(db);

    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFClas"), [](QDialog* d) {
        auto* dlg = static_cast<TFClas*>(d);
        QTableView* grid = dlg->grid;
        // Column 0's header shows the field name CODIGO as it stands.
        if (grid->model()->headerData(0, Qt::Horizontal).toString() != QLatin1String("CODIGO"))
            return -1;
        const QModelIndex current = dlg->model->index(DM1->CLAS->currentRow(), 1);
        // With exactly two rows, 1 - currentRow is the other row's number (0 gives 1, and 1 gives
        // 0).
        const QModelIndex other = dlg->model->index(1 - DM1->CLAS->currentRow(), 1);
        // Column 1 of the current row must have the listed background colour and blue text, while
        // the other row has no background at all.
        if (current.data(Qt::BackgroundRole).value<QColor>() != QColor(0xF1, 0xF1, 0xF1) ||
            current.data(Qt::ForegroundRole).value<QColor>() != QColor(Qt::blue) ||
            other.data(Qt::BackgroundRole).isValid())
            return -2;
        // A saved code is not typed over: asset lines refer to it.
        grid->setCurrentIndex(dlg->model->index(0, 0));
        grid->edit(grid->currentIndex());
        if (grid->indexWidget(grid->currentIndex()))
            return -3;
        QHeaderView* header = grid->horizontalHeader();
        // Clicks 5 pixels into header section 0, halfway down the header, to sort by CODIGO.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        return int(QDialog::Accepted);
    });
    QCOMPARE(ui::execDialog(TFClas::instance()), int(QDialog::Accepted));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The sort string ends in a space, "CODIGO ASC ", and is compared exactly. After sorting, row
    // 0 holds 01 even though it was inserted last.
    QCOMPARE(DM1->CLAS->sort(), QStringLiteral("CODIGO ASC "));
    QCOMPARE(DM1->CLAS->valueAt(0, QStringLiteral("CODIGO")).toString(), QStringLiteral("01"));
}

void TestCatalogues::companyDataWindowIsSingle()
{
    TestDb db;
    LoggedInApp app(db);
    // Running the command twice must bring back the same company window instead of opening a
    // second one.
    app.main->runCommand(MenuCommand::Datos);
    app.main->runCommand(MenuCommand::Datos);

    int windows = 0;
    for (QWidget* w : app.main->childWindows())
        windows += w->windowTitle() == QLatin1String("Datos generales empresa");
    QCOMPARE(windows, 1);
    QVERIFY(qobject_cast<TFDat*>(app.main->findChildWindow(QStringLiteral("Datos generales empresa"))));
    // ttb1 stays with no entries after the window opens.
    QCOMPARE(app.main->ttb1->count(), 0);

    // Closed, it is gone; the next command makes a new one.
    app.main->mdiArea()->closeAllSubWindows();
    // Processes pending deferred deletions, so a window closed with deleteLater is really gone
    // before the lookup. Without this step it would still be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!app.main->findChildWindow(QStringLiteral("Datos generales empresa")));
    app.main->runCommand(MenuCommand::Datos);
    QVERIFY(app.main->findChildWindow(QStringLiteral("Datos generales empresa")));
}

// DATOS starts empty, so typing into the window must itself start an inserted row. Guardar stores
// it, and the main window then shows the new company name in DBText2.
void TestCatalogues::typingIntoEmptyCompanyDataStartsItsRow()
{
    TestDb db;
    LoggedInApp app(db);
    app.main->runCommand(MenuCommand::Datos);
    auto* dat = qobject_cast<TFDat*>(app.main->findChildWindow(QStringLiteral("Datos generales empresa")));
    QVERIFY(dat);
    QVERIFY(DM1->DAT->isEmpty());

    typeText(dat->edRazonSocial, QStringLiteral("HOSPITAL SAN JOSÉ"));
    typeText(dat->edNit, QStringLiteral("0614-010190-101-5"));
    QCOMPARE(DM1->DAT->state(), Dataset::State::Insert);
    QTest::mouseClick(dat->btnGuardar, Qt::LeftButton);

    QVERIFY(!DM1->DAT->isEditing());
    QCOMPARE(valueIn(db, QStringLiteral("select count(*) from DATOS")).toInt(), 1);
    QCOMPARE(valueIn(db, QStringLiteral("select RAZONSOCIAL || '|' || NIT from DATOS")).toString(),
             QStringLiteral("HOSPITAL SAN JOSÉ|0614-010190-101-5"));
    QCOMPARE(app.main->DBText2->text(), QStringLiteral("HOSPITAL SAN JOSÉ"));

    // "Cancelar" discards what was typed since.
    typeText(dat->edDireccion, QStringLiteral("AV. NORTE"));
    QTest::mouseClick(dat->btnCancelar, Qt::LeftButton);
    QVERIFY(!DM1->DAT->isEditing());
    QCOMPARE(dat->edDireccion->text(), QString());
    QVERIFY(valueIn(db, QStringLiteral("select DIRECCION from DATOS")).isNull());
}

// The row is changed behind the window by a direct update, so saving the typed name fails. The
// edit is then dropped rather than left pending.
void TestCatalogues::failedCompanySaveIsDiscarded()
{
    TestDb db;
    db.insert(QStringLiteral("DATOS"), {{QStringLiteral("RAZONSOCIAL"), QStringLiteral("EMPRESA")}});
    LoggedInApp app(db);
    app.main->runCommand(MenuCommand::Datos);
    auto* dat = qobject_cast<TFDat*>(app.main->findChildWindow(QStringLiteral("Datos generales empresa")));
    QVERIFY(dat);

    // Another workstation changes the row meanwhile: this save is refused.
    db.db().exec(QStringLiteral("update DATOS set RAZONSOCIAL = 'OTRA EMPRESA'"));
    typeInto(dat->edRazonSocial, QStringLiteral("MI EMPRESA"));
    ScriptedModal script;
    script.expectMessage(QStringLiteral("Se va a cancelar debido a errores intente mas tarde ..."));
    QTest::mouseClick(dat->btnGuardar, Qt::LeftButton);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    QVERIFY(!DM1->DAT->isEditing());
    // The box goes back to EMPRESA, the value the window loaded, not the OTRA EMPRESA now stored,
    // so the dataset is not re-read after the failure. The database keeps the other change.
    QCOMPARE(dat->edRazonSocial->text(), QStringLiteral("EMPRESA"));
    QCOMPARE(valueIn(db, QStringLiteral("select RAZONSOCIAL from DATOS")).toString(),
             QStringLiteral("OTRA EMPRESA"));
}

void TestCatalogues::companyDataKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("stored");

    // "Guardar" is the default button and "Cancelar" answers the cancel key.
    QTest::newRow("Enter saves") << int(Qt::Key_Return) << QStringLiteral("2222-0000");
    // Escape leaves the phone number that was already stored.
    QTest::newRow("Escape discards") << int(Qt::Key_Escape) << QStringLiteral("2469-3100");
}

void TestCatalogues::companyDataKeys()
{
    QFETCH(int, key);
    QFETCH(QString, stored);

    TestDb db;
    db.insert(QStringLiteral("DATOS"), {{QStringLiteral("RAZONSOCIAL"), QStringLiteral("EMPRESA")},
                                        {QStringLiteral("TELEFONOS"), QStringLiteral("2469-3100")}});
    LoggedInApp app(db);
    app.main->runCommand(MenuCommand::Datos);
    auto* dat = qobject_cast<TFDat*>(app.main->findChildWindow(QStringLiteral("Datos generales empresa")));
    QVERIFY(dat);

    // Keys reach the window as a user's do: in the active main window, in the focused box.
    app.main->show();
    QApplication::setActiveWindow(app.main);
    dat->edTelefonos->setFocus();
    typeInto(dat->edTelefonos, QStringLiteral("2222-0000"));
    QVERIFY(DM1->DAT->isEditing());
    // Either key ends editing. The box then shows the stored value: the new number after Return,
    // the old one after Escape.
    QTest::keyClick(dat->edTelefonos, Qt::Key(key));

    QVERIFY(!DM1->DAT->isEditing());
    QCOMPARE(dat->edTelefonos->text(), stored);
    QCOMPARE(valueIn(db, QStringLiteral("select TELEFONOS from DATOS")).toString(), stored);
}

// An empty file name stands for a file dialog closed without choosing a file.
void TestCatalogues::logoChange_data()
{
    QTest::addColumn<QString>("file"); // "", "picture" or "text"
    QTest::addColumn<bool>("stored");

    QTest::newRow("a picture is stored as its file's bytes") << QStringLiteral("picture") << true;
    QTest::newRow("a file that is not a picture leaves the old logo") << QStringLiteral("text") << false;
    QTest::newRow("cancelled dialog changes nothing") << QString() << false;
}

void TestCatalogues::logoChange()
{
    QFETCH(QString, file);
    QFETCH(bool, stored);

    QTemporaryDir dir;
    const QByteArray oldLogo = pngBytes();
    QByteArray newLogo = pngBytes();
    // The appended trailer means the new logo no longer decodes to exactly the bytes a fresh
    // encoding would give, so matching it below proves the file is stored byte for byte as read,
    // not re-encoded.
    newLogo.append("trailing bytes kept as read");
    const QString path =
        file == QLatin1String("picture")
            ? writeFile(dir, QStringLiteral("logo.png"), newLogo)
            : (file == QLatin1String("text") ? writeFile(dir, QStringLiteral("logo.bmp"), "no soy imagen")
                                             : QString());
    TestDb db;
    db.insert(QStringLiteral("DATOS"), {{QStringLiteral("RAZONSOCIAL"), QStringLiteral("EMPRESA")},
                                        {QStringLiteral("LOGO"), oldLogo}});
    LoggedInApp app(db);
    app.main->runCommand(MenuCommand::Datos);
    auto* dat = qobject_cast<TFDat*>(app.main->findChildWindow(QStringLiteral("Datos generales empresa")));
    QVERIFY(dat);
    // The stored logo is shown as a picture on opening, and it must still be shown after every
    // case below.
    QVERIFY(!dat->imgLogo->pixmap().isNull());

    ScriptedModal script;
    // The file dialog, titled "Cambiar imagen", returns this path, which is empty in the cancelled
    // case.
    script.expectOpenFile(QStringLiteral("Cambiar imagen"), path);
    if (file == QLatin1String("text"))
        script.expectMessage(QStringLiteral(
            "No se ha podido guardar la imagen, probablemente no es del tipo válido.   Intente después..."));
    QTest::mouseClick(dat->btnImagen, Qt::LeftButton);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The file dialog must offer the "all files" filter first and the bitmap filter second, with
    // this exact text.
    QCOMPARE(script.lastFileRequest.filter, QStringLiteral("Todos los archivos (*.*);;Mapa de bits (*.bmp)"));

    // The stored LOGO must match the new file's bytes only in the picture case, and the old logo
    // otherwise.
    QCOMPARE(valueIn(db, QStringLiteral("select LOGO from DATOS")).toByteArray(), stored ? newLogo : oldLogo);
    QVERIFY(!DM1->DAT->isEditing());
    QVERIFY(!dat->imgLogo->pixmap().isNull());
}

QTEST_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
