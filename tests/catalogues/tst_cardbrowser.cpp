// The card browser end to end: the three ways to an employee, the checks of "Continuar", the editor
// buttons and their permissions, and the main-window command that opens the chosen card.
#include "app/TFMain.h"
#include "cards/TFBase.h"
#include "cards/TFUnOp.h"
#include "catalogues/TFEdUnOp.h"
#include "catalogues/TFEmp.h"
#include "tests/catalogues/CatalogueFixture.h"
#include "ui/DatasetModel.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QWheelEvent>

using namespace velmora;
using namespace velmora::test;

namespace {

// The refusal shown instead of an editor when the user lacks the permission its button needs.
const QString kNoPermission = QStringLiteral("No tiene permiso para acceder...");

// Three units (the third without employees), six employees and two cards; the first card was made
// while its holder, LÓPEZ JUAN, belonged to unit 1, and he has since moved to unit 2.
void organisation(TestDb& db)
{
    addUnits(db, {{1, "ADMINISTRACIÓN"}, {2, "BODEGA"}, {3, "SISTEMAS"}});
    addPositions(db, {"JEFE"});
    addEmployees(db, {{"00001", 1, "MARTÍNEZ ANA"},
                      {"00002", 2, "LÓPEZ JUAN"},
                      {"00003", 1, "GÓMEZ PEDRO"},
                      {"00004", 2, "RODRIGUEZ LUIS"},
                      {"00005", 2, "NÚÑEZ ROSA"},
                      {"00006", 1, "CASTRO EVA"}});
    // This card keeps unit 1 although its holder is now in unit 2. cardSearch relies on it to show
    // that the card's stored unit, not the holder's, gets selected.
    db.insert(QStringLiteral("TRESP"), {{QStringLiteral("EMPLEADO"), QStringLiteral("00002")},
                                        {QStringLiteral("UNIDADOPERATIVA"), 1},
                                        {QStringLiteral("PUESTO"), 1}});
    db.insert(QStringLiteral("TRESP"), {{QStringLiteral("EMPLEADO"), QStringLiteral("00004")},
                                        {QStringLiteral("UNIDADOPERATIVA"), 2},
                                        {QStringLiteral("PUESTO"), 1}});
}

// Moves the data module's unit cursor, then its employee cursor. With no employee given, the
// employee cursor stays wherever the unit change left it. A failed locate returns from this helper
// only, but QTest still records the failure.
void select(int unit, const QString& employee)
{
    QVERIFY(DM1->UNI->locate(QStringLiteral("CODUNIDAD"), unit));
    if (!employee.isEmpty())
        QVERIFY(DM1->EMP->locate(QStringLiteral("CODEMPLEADO"), employee));
}

// The current unit and employee codes as "unit/employee", e.g. "2/00004". A unit with no employees
// leaves the employee part empty, as in "3/".
QString selection()
{
    return DM1->UNI->text(QStringLiteral("CODUNIDAD")) + u'/' + DM1->EMP->text(QStringLiteral("CODEMPLEADO"));
}

// All values of one field in row order, read through valueAt by row index.
QStringList column(Dataset* ds, const QString& field)
{
    QStringList out;
    for (int r = 0; r < ds->rowCount(); ++r)
        out << ds->valueAt(r, field).toString();
    return out;
}

// Valid only for the card browser dialog, since the cast is not checked.
TFBase* frame(QDialog* d)
{
    return static_cast<TFUnOp*>(d)->FBase;
}

// Clicks the middle of one header section. sectionViewportPosition is measured in the header's
// viewport, so the point stays on the right section even after scrolling.
void clickTitle(QTableView* grid, int section)
{
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// One notch down: an angle delta of -120 is one standard wheel step, sent straight to the grid's
// viewport.
void wheelDown(QTableView* grid)
{
    const QPointF at(grid->viewport()->width() / 2.0, grid->viewport()->height() / 2.0);
    QWheelEvent event(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &event);
}

// Returns the dialog's result after Cerrar, which is the code the dialog scripts hand back.
int close(QDialog* d)
{
    QTest::mouseClick(static_cast<TFUnOp*>(d)->btnCerrar, Qt::LeftButton);
    return d->result();
}

// Runs the main window's card command with the browser played by `script`, expecting `messages` while
// it shows; returns the names the card-editor hook was called with.
QStringList runCardCommand(LoggedInApp& app, ScriptedModal& script, ScriptedModal::DialogScript browser,
                           const QStringList& messages = {})
{
    // The hook records each name instead of opening the card editor, so the test sees what would
    // be opened and no editor shows.
    QStringList opened;
    app.main->openCardEditor = [&opened](const QString& name) { opened << name; };
    // Expectations are queued before the command runs: the browser first, then any messages shown
    // while it is open.
    script.expectDialog(QStringLiteral("TFUnOp"), std::move(browser));
    for (const QString& m : messages)
        script.expectMessage(m);
    app.main->runCommand(MenuCommand::Tarjetas);
    return opened;
}

} // namespace

class TestCardBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void continuarChecks_data();
    void continuarChecks();
    void cerrarOpensNothing();
    void nameSearch_data();
    void nameSearch();
    void cardSearch_data();
    void cardSearch();
    void editorButtons_data();
    void editorButtons();
    void arrowKeysMoveBetweenBoxAndGrid();
    void keepsTabAndSearchBetweenShowings();
    void showingPreparesTheGrids();
    void firstUnitAndEmployeeMadeFromTheBrowser();
};

void TestCardBrowser::continuarChecks_data()
{
    QTest::addColumn<bool>("withData");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("opened");

    // With no data, nothing is selected and Continuar must refuse with the message about missing
    // units.
    QTest::newRow("no units at all") << false << 0
                                     << QStringLiteral("No hay unidades operativas creadas, primero debe "
                                                       "crear una y los empleados que la componene...")
                                     << QStringList();
    // Unit 3 exists but holds no employees, so Continuar stops at the second check.
    QTest::newRow("unit without employees")
        << true << 3
        << QStringLiteral(
               "No hay empleados creados para esta sección, primero debe crear uno para agregarle una "
               "tarjeta de responsabilidad...")
        << QStringList();
    // Unit 2 with employee 00005 passes both checks, and the editor hook receives that employee's
    // name.
    QTest::newRow("unit and employee: the card opens")
        << true << 2 << QString() << QStringList{QStringLiteral("NÚÑEZ ROSA")};
}

void TestCardBrowser::continuarChecks()
{
    QFETCH(bool, withData);
    QFETCH(int, unit);
    QFETCH(QString, message);
    QFETCH(QStringList, opened);

    TestDb db;
    if (withData)
        organisation(db);
    LoggedInApp app(db);
    QVERIFY(app.loggedIn);
    // Unit 0 means select nothing. Only the unit 2 row also picks an employee, 00005.
    if (unit)
        select(unit, withData && unit == 2 ? QStringLiteral("00005") : QString());

    ScriptedModal script;
    bool stayed = false;
    const QStringList cards = runCardCommand(
        app, script,
        [&](QDialog* d) {
            // An accepted dialog has already closed, so its result goes back at once. Otherwise
            // the browser must still be visible after the refusal, which is recorded before
            // Cerrar.
            QTest::mouseClick(static_cast<TFUnOp*>(d)->btnContinuar, Qt::LeftButton);
            if (d->result() == QDialog::Accepted)
                return d->result();
            stayed = d->isVisible();
            return close(d);
        },
        message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(cards, opened);
    // The browser stays open exactly in the rows that expect a message.
    QCOMPARE(stayed, !message.isEmpty());
}

void TestCardBrowser::cerrarOpensNothing()
{
    TestDb db;
    organisation(db);
    LoggedInApp app(db);
    select(2, QStringLiteral("00004"));

    ScriptedModal script;
    const QStringList cards = runCardCommand(app, script, [](QDialog* d) {
        // Browsing a little, then leaving.
        typeText(frame(d)->edTarjeta, QStringLiteral("xyz"));
        return close(d);
    });
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(cards.isEmpty());
    // A card search that matches nothing, followed by Cerrar, leaves the data module's selection
    // where setup put it.
    QCOMPARE(selection(), QStringLiteral("2/00004"));
}

void TestCardBrowser::nameSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");

    // The search ignores case, so "ez" also finds RODRIGUEZ, and results come sorted by name.
    QTest::newRow("part of several names, ordered by name")
        << QStringLiteral("ez")
        << QStringList{QStringLiteral("GÓMEZ PEDRO"), QStringLiteral("LÓPEZ JUAN"),
                       QStringLiteral("MARTÍNEZ ANA"), QStringLiteral("NÚÑEZ ROSA"),
                       QStringLiteral("RODRIGUEZ LUIS")};
    // A lowercase "ñ" matches the uppercase Ñ of NÚÑEZ.
    QTest::newRow("accented letters in any case")
        << QStringLiteral("ñez") << QStringList{QStringLiteral("NÚÑEZ ROSA")};
    QTest::newRow("start of a first name")
        << QStringLiteral("EVA") << QStringList{QStringLiteral("CASTRO EVA")};
    // With no result the selection stays on unit 3 with no employee, which the end of nameSearch
    // checks.
    QTest::newRow("nothing found") << QStringLiteral("qx") << QStringList();
}

void TestCardBrowser::nameSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);

    TestDb db;
    organisation(db);
    LoggedInApp app(db);
    // Starting on unit 3, which has no employees, means any employee selected afterwards was
    // chosen by the search.
    select(3, QString());

    ScriptedModal script;
    QStringList listed, followed;
    script.expectDialog(QStringLiteral("TFUnOp"), [&](QDialog* d) {
        TFBase* f = frame(d);
        // Index 1 is the names tab; index 2 is the cards tab.
        f->PageControl1->setCurrentIndex(1);
        typeText(f->edNombre, text);
        listed = column(f->Q1, QStringLiteral("NOMBRE"));
        // Moving through the list re-selects unit and employee.
        for (int row = 0; row < f->Q1->rowCount(); ++row) {
            if (row > 0)
                QTest::keyClick(f->gridNombres, Qt::Key_Down);
            // Each entry reads "row name=data-module name". The expected list repeats the name on
            // both sides, so an employee cursor that failed to follow the row shows up as a
            // mismatch.
            followed << QStringLiteral("%1 %2=%3")
                            .arg(f->Q1->currentRow())
                            .arg(f->Q1->text(QStringLiteral("NOMBRE")),
                                 DM1->EMP->text(QStringLiteral("NOMBRE")));
            // Both the unit code and the selected employee code must equal those of the current
            // result row, or "not followed" is added and the comparison fails.
            if (DM1->UNI->integer(QStringLiteral("CODUNIDAD")) !=
                    f->Q1->integer(QStringLiteral("UNIDADOP")) ||
                DM1->sEmp != f->Q1->text(QStringLiteral("CODEMPLEADO")))
                followed << QStringLiteral("not followed");
        }
        return close(d);
    });
    // The browser is shown modally, and the script above runs while it is open.
    ui::execDialog(TFUnOp::instance());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(listed, names);
    QStringList expected;
    for (int i = 0; i < names.size(); ++i)
        expected << QStringLiteral("%1 %2=%2").arg(i).arg(names[i]);
    QCOMPARE(followed, expected);
    if (names.isEmpty())
        QCOMPARE(selection(), QStringLiteral("3/"));
}

void TestCardBrowser::cardSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("selected");

    // The card's stored unit is chosen; its holder is no longer there, so the employee selection stays
    // on that unit's first employee.
    QTest::newRow("card of a holder who moved") << QStringLiteral("1") << 1 << QStringLiteral("1/00001");
    // Card 2's stored unit and holder are both in unit 2, so the selection becomes 2/00004.
    QTest::newRow("card of a holder still in the unit")
        << QStringLiteral("2") << 1 << QStringLiteral("2/00004");
    // Text that is no card number, or an unknown number, finds no card. Without a row, the
    // selection set up earlier, 2/00005, is untouched.
    QTest::newRow("letters find nothing") << QStringLiteral("abc") << 0 << QStringLiteral("2/00005");
    QTest::newRow("unknown number finds nothing") << QStringLiteral("77") << 0 << QStringLiteral("2/00005");
}

void TestCardBrowser::cardSearch()
{
    QFETCH(QString, text);
    QFETCH(int, rows);
    QFETCH(QString, selected);

    TestDb db;
    organisation(db);
    LoggedInApp app(db);
    select(2, QStringLiteral("00005"));

    ScriptedModal script; // no error of any kind
    int found = -1;
    QStringList row;
    script.expectDialog(QStringLiteral("TFUnOp"), [&](QDialog* d) {
        TFBase* f = frame(d);
        f->PageControl1->setCurrentIndex(2);
        typeText(f->edTarjeta, text);
        found = f->q2xcodtar->rowCount();
        // Each cell of the first row is paired with the dataset field in the same position. Grid
        // columns 0 to 3 must therefore show CODTARJETA, EMPLEADO, NOMBRE and NOMBREUNIDAD in that
        // order.
        if (found > 0)
            for (const char* field : {"CODTARJETA", "EMPLEADO", "NOMBRE", "NOMBREUNIDAD"})
                row << f->gridTarjetas->model()->index(0, int(row.size())).data().toString() + u'=' +
                           f->q2xcodtar->text(QString::fromLatin1(field));
        return close(d);
    });
    ui::execDialog(TFUnOp::instance());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(found, rows);
    QCOMPARE(selection(), selected);
    // Every pair must have equal halves: grid text on the left, dataset value on the right.
    for (const QString& cell : row)
        QVERIFY2(cell.section(u'=', 0, 0) == cell.section(u'=', 1), qPrintable(cell));
}

void TestCardBrowser::editorButtons_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QList<int>>("permisos");
    QTest::addColumn<QString>("shows");

    // Every user holds 3. The rows add 8 for the units button or 5 for the employees button where
    // the row expects the editor.
    const QList<int> none{3};
    QTest::newRow("units button without PERMISO8") << "btnUnidades" << none << kNoPermission;
    QTest::newRow("units button with PERMISO8") << "btnUnidades" << QList<int>{3, 8} << "TFEdUnOp";
    // Double-clicking a grid opens its editor whatever the user's permissions.
    QTest::newRow("units double-click needs no permission") << "gridUnidades" << none << "TFEdUnOp";
    // Holding 8 opens the units editor but not the employees one.
    QTest::newRow("employees button without PERMISO5") << "btnEmpleados" << QList<int>{3, 8} << kNoPermission;
    QTest::newRow("employees button with PERMISO5") << "btnEmpleados" << QList<int>{3, 5} << "TFEmp";
    QTest::newRow("employees double-click needs no permission") << "gridEmpleados" << none << "TFEmp";
}

void TestCardBrowser::editorButtons()
{
    QFETCH(QString, control);
    QFETCH(QList<int>, permisos);
    QFETCH(QString, shows);

    TestDb db;
    organisation(db);
    db.addUser(QStringLiteral("CLERK"), QStringLiteral("OFICINISTA"), QStringLiteral("clave"), true,
               permisos);
    LoggedInApp app(db, QStringLiteral("clave"));
    QVERIFY(app.loggedIn);

    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFUnOp"), [&](QDialog* d) {
        QWidget* w = d->findChild<QWidget*>(control);
        // Buttons get a click; grids get a double-click on the middle of row 0, column 1.
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            auto* grid = qobject_cast<QTableView*>(w);
            const QRect first = grid->visualRect(grid->model()->index(0, 1));
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, first.center());
        }
        return close(d);
    });
    // The second expectation is either the refusal message or the editor, which its script cancels
    // at once.
    if (shows == kNoPermission)
        script.expectMessage(kNoPermission);
    else
        script.expectDialog(shows, [](QDialog* d) {
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnCancelar")), Qt::LeftButton);
            return d->result();
        });
    ui::execDialog(TFUnOp::instance());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TestCardBrowser::arrowKeysMoveBetweenBoxAndGrid()
{
    TestDb db;
    organisation(db);
    LoggedInApp app(db);

    ScriptedModal script;
    QStringList focus;
    script.expectDialog(QStringLiteral("TFUnOp"), [&](QDialog* d) {
        TFBase* f = frame(d);
        // Only widgets of the active window take focus, so the script waits for activation.
        // Returning -1 ends it without the focus list the comparison expects.
        d->activateWindow();
        if (!QTest::qWaitForWindowActive(d))
            return -1;
        // Records the focused widget's name and the name results' current row, or "-" when nothing
        // has focus.
        auto where = [&] {
            QWidget* w = QApplication::focusWidget();
            focus << (w ? w->objectName() : QStringLiteral("-")) + u':' +
                         QString::number(f->Q1->currentRow());
        };
        f->PageControl1->setCurrentIndex(1);
        f->edNombre->setFocus();
        typeText(f->edNombre, QStringLiteral("ez"));
        // Down from the search box moves into the result grid, on its first row.
        QTest::keyClick(f->edNombre, Qt::Key_Down);
        where(); // the result grid, on its first row
        QTest::keyClick(f->gridNombres, Qt::Key_Up);
        where(); // right after a search: back to the box
        // Into the grid, down to row 1 and up again. The first Up on row 0 stays in the grid, and
        // only the second returns to the box.
        QTest::keyClick(f->edNombre, Qt::Key_Down);
        QTest::keyClick(f->gridNombres, Qt::Key_Down);
        QTest::keyClick(f->gridNombres, Qt::Key_Up);
        where(); // back on the first row, still in the grid
        QTest::keyClick(f->gridNombres, Qt::Key_Up);
        where(); // an Up on the first row reaches the beginning
        QTest::keyClick(f->gridNombres, Qt::Key_Up);
        where(); // and the next one goes back to the box

        // The cards tab moves the same way, with one key each direction.
        f->PageControl1->setCurrentIndex(2);
        f->edTarjeta->setFocus();
        typeText(f->edTarjeta, QStringLiteral("2"));
        QTest::keyClick(f->edTarjeta, Qt::Key_Down);
        focus << QApplication::focusWidget()->objectName();
        QTest::keyClick(f->gridTarjetas, Qt::Key_Up);
        focus << QApplication::focusWidget()->objectName();
        return close(d);
    });
    ui::execDialog(TFUnOp::instance());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(focus, (QStringList{QStringLiteral("gridNombres:0"), QStringLiteral("edNombre:0"),
                                 QStringLiteral("gridNombres:0"), QStringLiteral("gridNombres:0"),
                                 QStringLiteral("edNombre:0"), QStringLiteral("gridTarjetas"),
                                 QStringLiteral("edTarjeta")}));
}

void TestCardBrowser::keepsTabAndSearchBetweenShowings()
{
    TestDb db;
    organisation(db);
    LoggedInApp app(db);

    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFUnOp"), [](QDialog* d) {
        TFBase* f = frame(d);
        // The first showing starts on the units, with the focus in their grid.
        if (f->PageControl1->currentIndex() != 0 || d->focusWidget() != f->gridUnidades)
            return -1;
        f->PageControl1->setCurrentIndex(1);
        typeText(f->edNombre, QStringLiteral("ez"));
        // Down in the result grid moves from the first name found to the second.
        QTest::keyClick(f->gridNombres, Qt::Key_Down);
        return close(d);
    });
    bool kept = false;
    script.expectDialog(QStringLiteral("TFUnOp"), [&](QDialog* d) {
        TFBase* f = frame(d);
        // The second showing must come back with the state of the first: names tab, focus in the
        // box, "ez", five results and row 1.
        kept = f->PageControl1->currentIndex() == 1 && d->focusWidget() == f->edNombre &&
               f->edNombre->text() == QLatin1String("ez") && f->Q1->rowCount() == 5 &&
               f->Q1->currentRow() == 1;
        return close(d);
    });
    ui::execDialog(TFUnOp::instance());
    ui::execDialog(TFUnOp::instance());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(kept);
    // The selection is the data module's: the second name found, LÓPEZ JUAN of unit 2.
    QCOMPARE(selection(), QStringLiteral("2/00002"));
}

void TestCardBrowser::showingPreparesTheGrids()
{
    TestDb db;
    organisation(db);
    LoggedInApp app(db);
    select(1, QStringLiteral("00001"));

    ScriptedModal script;
    QStringList seen;
    script.expectDialog(QStringLiteral("TFUnOp"), [&](QDialog* d) {
        TFBase* f = frame(d);
        auto stripe = [](QTableView* grid) {
            // The second record is even: the program-wide stripe colour.
            return grid->model()->index(1, 1).data(Qt::BackgroundRole).value<QColor>().name();
        };
        // The first tab: stripes, Enter moves on (the dialog stays), the wheel pages two rows.
        seen << stripe(f->gridUnidades) + u' ' + stripe(f->gridEmpleados);
        // Enter in the units grid moves to unit 2, whose first employee is 00002, and leaves the
        // dialog open.
        QTest::keyClick(f->gridUnidades, Qt::Key_Return);
        seen << selection() + (d->isVisible() ? QStringLiteral(" open") : QStringLiteral(" closed"));
        // Enter in the employees grid moves from 00002 to 00004, the next employee of unit 2.
        QTest::keyClick(f->gridEmpleados, Qt::Key_Return);
        seen << selection();
        // Clicking column 1's title sorts the employees by NOMBRE, ascending.
        clickTitle(f->gridEmpleados, 1);
        seen << DM1->EMP->sort();
        // From unit 2 the wheel can only go as far as unit 3, the last one, whose empty employee
        // list gives "3/".
        wheelDown(f->gridUnidades);
        seen << selection();

        // The result grids: stripes and title sorting too.
        f->PageControl1->setCurrentIndex(1);
        typeText(f->edNombre, QStringLiteral("ez"));
        seen << stripe(f->gridNombres);
        // Two clicks on the same title sort ascending, then descending, so the five names come
        // back reversed.
        clickTitle(f->gridNombres, 1);
        clickTitle(f->gridNombres, 1);
        seen << f->Q1->sort() + u'|' + column(f->Q1, QStringLiteral("NOMBRE")).join(u',');
        f->PageControl1->setCurrentIndex(2);
        typeText(f->edTarjeta, QStringLiteral("1"));
        // Column 2 of the card grid is NOMBRE, matching cardSearch's column order. One click sorts
        // ascending, and the colour hook shows the grid is striped.
        clickTitle(f->gridTarjetas, 2);
        seen << f->q2xcodtar->sort() + u'|' +
                    (static_cast<ui::DatasetModel*>(f->gridTarjetas->model())->hasColorHook()
                         ? QStringLiteral("striped")
                         : QStringLiteral("plain"));
        return close(d);
    });
    ui::execDialog(TFUnOp::instance());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(seen, (QStringList{
                       QStringLiteral("#f9ecee #f9ecee"),
                       QStringLiteral("2/00002 open"),
                       QStringLiteral("2/00004"),
                       QStringLiteral("NOMBRE ASC "),
                       QStringLiteral("3/"),
                       QStringLiteral("#f9ecee"),
                       QStringLiteral("NOMBRE DESC |RODRIGUEZ LUIS,NÚÑEZ ROSA,MARTÍNEZ ANA,LÓPEZ JUAN,GÓMEZ PEDRO"),
                       QStringLiteral("NOMBRE ASC |striped"),
                   }));
}

void TestCardBrowser::firstUnitAndEmployeeMadeFromTheBrowser()
{
    TestDb db;
    // Only a position exists, with no unit or employee, so the first Continuar must refuse.
    addPositions(db, {"JEFE"});
    LoggedInApp app(db);
    QStringList opened;
    app.main->openCardEditor = [&opened](const QString& name) { opened << name; };

    auto doubleClick = [](QTableView* grid) {
        // The grid is empty: a double-click anywhere on it opens the editor.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->viewport()->rect().center());
    };
    ScriptedModal script;
    // The whole sequence runs in one showing. Each Continuar refuses until the missing part has
    // been made by double-clicking its empty grid, and the third is accepted.
    script.expectDialog(QStringLiteral("TFUnOp"), [&](QDialog* d) {
        auto* dlg = static_cast<TFUnOp*>(d);
        QTest::mouseClick(dlg->btnContinuar, Qt::LeftButton);
        doubleClick(dlg->FBase->gridUnidades);
        QTest::mouseClick(dlg->btnContinuar, Qt::LeftButton);
        doubleClick(dlg->FBase->gridEmpleados);
        QTest::mouseClick(dlg->btnContinuar, Qt::LeftButton);
        return d->result();
    });
    // Expectations are matched in the order queued: message, units editor, message, employees
    // editor.
    script.expectMessage(QStringLiteral(
        "No hay unidades operativas creadas, primero debe crear una y los empleados que la componene..."));
    script.expectDialog(QStringLiteral("TFEdUnOp"), [](QDialog* d) {
        auto* dlg = static_cast<TFEdUnOp*>(d);
        // Typing into the empty list starts the first unit.
        typeText(dlg->edNombre, QStringLiteral("bodega"));
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        return d->result();
    });
    script.expectMessage(QStringLiteral("No hay empleados creados para esta sección, primero debe crear uno "
                                        "para agregarle una tarjeta de responsabilidad..."));
    script.expectDialog(QStringLiteral("TFEmp"), [](QDialog* d) {
        auto* dlg = static_cast<TFEmp*>(d);
        typeText(dlg->edNombre, QStringLiteral("castro eva"));
        chooseItem(dlg->cbPuesto, QStringLiteral("JEFE"));
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        return d->result();
    });
    app.main->runCommand(MenuCommand::Tarjetas);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    // The new records get codes 1 and 00001 and the lowercase text is stored in capitals. The last
    // Continuar opened the card of the new employee, who is now selected.
    QCOMPARE(opened, QStringList{QStringLiteral("CASTRO EVA")});
    QCOMPARE(selection(), QStringLiteral("1/00001"));
    QCOMPARE(DM1->sEmp, QStringLiteral("00001"));
    // || joins the columns into one value, which both engines accept.
    QCOMPARE(valueIn(db, QStringLiteral("select CODUNIDAD || '|' || NOMBREUNIDAD from UNIDADOP")).toString(),
             QStringLiteral("1|BODEGA"));
    QCOMPARE(valueIn(db, QStringLiteral("select CODEMPLEADO || '|' || UNIDADOP || '|' || NOMBRE from EMPLEADOS"))
                 .toString(),
             QStringLiteral("00001|1|CASTRO EVA"));
}

QTEST_MAIN(TestCardBrowser)
#include "tst_cardbrowser.moc"
