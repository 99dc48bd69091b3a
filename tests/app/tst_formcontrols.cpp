/*
 * Tests PrepareFormControls, which walks a window and adds behaviour to its controls. Grids get
 * title-click sorting, two rows of paging per wheel notch, Enter to save and move on, and striped
 * row colours. Line edits select their text on entering, memos take the focus on click, and the
 * window gets the Tahoma font. Fixture builds a TestDb of units, positions and employees, opens
 * Datasets over them and shows one dataset in a QTableView through a DatasetModel. Tests then call
 * PrepareFormControls after show(). Anything meant to change how a grid is prepared, such as a Tag
 * property or an own colour hook, is set before that call. Several tests prepare the same window
 * more than once to check that nothing is added twice.
 */
#include "app/FormControls.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestDb.h"
#include "ui/DatasetModel.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace velmora;
using velmora::test::ScriptedModal;
using velmora::test::TestDb;

namespace {

// Six units (names out of code order), three positions and four employees, shown in one grid of a
// plain window.
struct Fixture
{
    // Members are destroyed in reverse order. The window, with its grid and model, therefore goes
    // first, then the datasets, and the database file last.
    TestDb file;
    std::unique_ptr<Dataset> units;
    std::unique_ptr<Dataset> positions;
    std::unique_ptr<Dataset> employees;
    QWidget window;
    QTableView* grid = nullptr;
    ui::DatasetModel* model = nullptr;

    Fixture()
    {
        // Unit codes are 1 to 6 in this order, so sorting by name reorders the rows. Ascending by
        // name, ALMACEN (code 2) comes first.
        const char* names[] = {"FINANZAS", "ALMACEN", "DIRECCION", "BODEGA", "COMPRAS", "ENFERMERIA"};
        for (int i = 0; i < 6; ++i)
            file.insert(QStringLiteral("UNIDADOP"),
                        {{QStringLiteral("CODUNIDAD"), i + 1},
                         {QStringLiteral("NOMBREUNIDAD"), QString::fromLatin1(names[i])}});
        for (const char* p : {"CONTADOR", "AUXILIAR", "BODEGUERO"})
            file.insert(QStringLiteral("PUESTOS"),
                        {{QStringLiteral("NOMBREPUESTO"), QString::fromLatin1(p)}});
        // Unsorted, PEREZ ANA is first. By name ascending DIAZ EVA is first, and by name
        // descending RUIZ JUAN is first. The title-click rows below rely on this.
        const struct
        {
            const char* code;
            const char* name;
            int position;
        } people[] = {{"00001", "PEREZ ANA", 3},
                      {"00002", "LOPEZ LUIS", 1},
                      {"00003", "DIAZ EVA", 2},
                      {"00004", "RUIZ JUAN", 1}};
        for (const auto& p : people)
            file.insert(QStringLiteral("EMPLEADOS"),
                        {{QStringLiteral("CODEMPLEADO"), QString::fromLatin1(p.code)},
                         {QStringLiteral("UNIDADOP"), 1},
                         {QStringLiteral("NOMBRE"), QString::fromLatin1(p.name)},
                         {QStringLiteral("PUESTO"), p.position}});

        // Only units has an update table. This is the dataset that the Enter and save tests write
        // back to the file.
        units = std::make_unique<Dataset>(file.db(), QStringLiteral("UNI"));
        units->setSql(QStringLiteral("select * from UNIDADOP order by CODUNIDAD"));
        units->setUpdateTable(QStringLiteral("UNIDADOP"));
        units->open();
        positions = std::make_unique<Dataset>(file.db(), QStringLiteral("PTOS"));
        positions->setSql(QStringLiteral("select * from PUESTOS"));
        positions->open();
        employees = std::make_unique<Dataset>(file.db(), QStringLiteral("EMP"));
        employees->setSql(QStringLiteral("select * from EMPLEADOS"));
        // bPUESTO is a lookup, added before open(), that shows NOMBREPUESTO from positions
        // wherever CODPUESTO equals PUESTO.
        employees->addLookupField(QStringLiteral("bPUESTO"), QStringLiteral("PUESTO"), positions.get(),
                                  QStringLiteral("CODPUESTO"), QStringLiteral("NOMBREPUESTO"), 50);
        employees->open();

        // The grid and the layout are children of the window, which owns them.
        grid = new QTableView(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        window.resize(500, 400);
    }

    void showUnits() { show(units.get(), {col("CODUNIDAD"), col("NOMBREUNIDAD")}); }

    void showEmployees() { show(employees.get(), {col("CODEMPLEADO"), col("NOMBRE"), col("bPUESTO")}); }

    // Each call makes a new model parented to the grid and attaches it, then shows the window. The
    // model pointer always names the latest one.
    void show(Dataset* ds, QVector<ui::GridColumn> columns)
    {
        model = new ui::DatasetModel(ds, std::move(columns), grid);
        model->attach(grid);
        window.show();
    }

    // Builds a column with only its field name set, leaving every other GridColumn setting at its
    // default.
    static ui::GridColumn col(const char* field)
    {
        ui::GridColumn c;
        c.field = QString::fromLatin1(field);
        return c;
    }

    // Clicks the horizontal middle of a header section, in the header viewport's coordinates, as a
    // user click on the title would.
    void clickTitle(int section)
    {
        QHeaderView* header = grid->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // Sends a vertical wheel event straight to the grid's viewport centre. 120 is one notch, and a
    // negative delta scrolls down.
    void wheel(int delta)
    {
        const QPointF at(grid->viewport()->width() / 2.0, grid->viewport()->height() / 2.0);
        QWheelEvent event(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &event);
    }

    // Reads the stored name from the database rather than the dataset, so it shows only what was
    // saved.
    QString unitName(int code)
    {
        return file.db()
            .scalar(QStringLiteral("select NOMBREUNIDAD from UNIDADOP where CODUNIDAD = :c"),
                    {{QStringLiteral("c"), code}})
            .toString();
    }
};

} // namespace

class TestFormControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleClickSorts_data();
    void titleClickSorts();
    void preparingAgainAddsNothing();
    void gridWithTagIsLeftAlone();
    void wheelMovesTwoRowsPerNotch_data();
    void wheelMovesTwoRowsPerNotch();
    void enterSavesAndMovesOn_data();
    void enterSavesAndMovesOn();
    void stripesFollowRecordNumbers();
    void ownColourHookIsKept();
    void fixedPainterColours_data();
    void fixedPainterColours();
    void textBoxesSelectOnEntering();
    void memosTakeFocusOnClickWithoutSelecting();
    void windowsGetTahoma();
};

void TestFormControls::titleClickSorts_data()
{
    // clicks lists the header sections clicked in turn. sort is the dataset's expected sort text,
    // which keeps its trailing space.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("firstName");

    // Employee grid: CODEMPLEADO, NOMBRE, bPUESTO (a lookup).
    QTest::newRow("first click ascending") << QList<int>{1} << "NOMBRE ASC "
                                           << "DIAZ EVA";
    QTest::newRow("second click descending") << QList<int>{1, 1} << "NOMBRE DESC "
                                             << "RUIZ JUAN";
    QTest::newRow("third click ascending again") << QList<int>{1, 1, 1} << "NOMBRE ASC "
                                                 << "DIAZ EVA";
    // After an ascending sort on NOMBRE, clicking CODEMPLEADO gives CODEMPLEADO DESC. The
    // direction alternates from one click to the next, not per column, and 00004 RUIZ JUAN comes
    // first.
    QTest::newRow("another column after ascending sorts it descending")
        << QList<int>{1, 0} << "CODEMPLEADO DESC "
        << "RUIZ JUAN";
    // Clicking the lookup column leaves the sort empty, and the first row stays in table order.
    QTest::newRow("lookup column changes nothing") << QList<int>{2} << ""
                                                   << "PEREZ ANA";
    QTest::newRow("lookup column after a sort keeps it") << QList<int>{1, 2} << "NOMBRE ASC "
                                                         << "DIAZ EVA";
}

void TestFormControls::titleClickSorts()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, sort);
    QFETCH(QString, firstName);

    Fixture f;
    f.showEmployees();
    PrepareFormControls(&f.window);
    ScriptedModal script; // no message of any kind is expected
    for (int section : clicks)
        f.clickTitle(section);

    QCOMPARE(f.employees->sort(), sort);
    QCOMPARE(f.employees->valueAt(0, QStringLiteral("NOMBRE")).toString(), firstName);
    // The model shows the same first name, so the grid follows the dataset's new order.
    QCOMPARE(f.model->index(0, 1).data().toString(), firstName);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TestFormControls::preparingAgainAddsNothing()
{
    Fixture f;
    f.showUnits();
    // Preparing three times must not stack handlers. One click still sorts ascending, one notch
    // moves two rows (0 to 2), and Enter moves one row (2 to 3).
    for (int showing = 0; showing < 3; ++showing)
        PrepareFormControls(&f.window);

    f.clickTitle(1);
    QCOMPARE(f.units->sort(), QStringLiteral("NOMBREUNIDAD ASC "));
    f.units->setSort(QString());
    f.units->first();
    f.wheel(-120);
    QCOMPARE(f.units->currentRow(), 2);
    QTest::keyClick(f.grid, Qt::Key_Return);
    QCOMPARE(f.units->currentRow(), 3);
}

void TestFormControls::gridWithTagIsLeftAlone()
{
    Fixture f;
    // A non-zero Tag set before preparing makes PrepareFormControls skip this grid.
    f.grid->setProperty("Tag", 1);
    f.showUnits();
    PrepareFormControls(&f.window);

    // The skipped grid gets no colour hook or stripes, clicks do not sort, and the wheel does not
    // move the record. Enter neither saves nor moves, so the edit stays pending and the file still
    // says FINANZAS.
    QVERIFY(!f.model->hasColorHook());
    QVERIFY(!f.model->index(1, 0).data(Qt::BackgroundRole).isValid());
    f.clickTitle(1);
    QCOMPARE(f.units->sort(), QString());
    f.wheel(-120);
    QCOMPARE(f.units->currentRow(), 0);
    f.units->setValue(QStringLiteral("NOMBREUNIDAD"), QStringLiteral("CAMBIADA"));
    QTest::keyClick(f.grid, Qt::Key_Return);
    QCOMPARE(f.units->currentRow(), 0);
    QVERIFY(f.units->isEditing());
    QCOMPARE(f.unitName(1), QStringLiteral("FINANZAS"));
}

void TestFormControls::wheelMovesTwoRowsPerNotch_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("expected");

    // One notch moves two rows. −240 moves four, and two half notches of −60 add up to one notch.
    // Moves stop at the last row (index 5 of six) and at the first row.
    QTest::newRow("down one notch") << 0 << QList<int>{-120} << 2;
    QTest::newRow("up one notch") << 4 << QList<int>{120} << 2;
    QTest::newRow("two notches in one event") << 0 << QList<int>{-240} << 4;
    QTest::newRow("half notches add up") << 0 << QList<int>{-60, -60} << 2;
    QTest::newRow("down at the end stays on the last row") << 4 << QList<int>{-120} << 5;
    QTest::newRow("up at the beginning stays on the first row") << 1 << QList<int>{120} << 0;
}

void TestFormControls::wheelMovesTwoRowsPerNotch()
{
    QFETCH(int, start);
    QFETCH(QList<int>, deltas);
    QFETCH(int, expected);

    Fixture f;
    f.showUnits();
    PrepareFormControls(&f.window);
    f.units->setCurrentRow(start);
    for (int delta : deltas)
        f.wheel(delta);
    QCOMPARE(f.units->currentRow(), expected);
    // The grid's current index must follow the dataset's current row.
    QCOMPARE(f.grid->currentIndex().row(), expected);
}

void TestFormControls::enterSavesAndMovesOn_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");

    // An empty typed value means nothing is edited before Enter. On the last row, Enter saves any
    // pending change but does not move.
    QTest::newRow("no pending change moves on") << 0 << QString() << 1;
    QTest::newRow("pending change saved, then next row") << 2 << QStringLiteral("DIRECCION GENERAL") << 3;
    QTest::newRow("last row stays") << 5 << QString() << 5;
    QTest::newRow("pending change on the last row saved, stays") << 5 << QStringLiteral("ENFERMERIA 2") << 5;
}

void TestFormControls::enterSavesAndMovesOn()
{
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(int, expected);

    Fixture f;
    f.showUnits();
    PrepareFormControls(&f.window);
    f.units->setCurrentRow(start);
    const int code = f.units->integer(QStringLiteral("CODUNIDAD"));
    const QString before = f.unitName(code);
    // setValue puts the dataset into editing, which leaves a change pending for Enter.
    if (!typed.isEmpty())
        f.units->setValue(QStringLiteral("NOMBREUNIDAD"), typed);

    QTest::keyClick(f.grid, Qt::Key_Return);

    QCOMPARE(f.units->currentRow(), expected);
    QVERIFY(!f.units->isEditing());
    // The stored name is the typed one when something was typed, and otherwise the one read before
    // Enter.
    QCOMPARE(f.unitName(code), typed.isEmpty() ? before : typed);
}

void TestFormControls::stripesFollowRecordNumbers()
{
    Fixture f;
    f.showUnits();
    PrepareFormControls(&f.window);
    f.units->setCurrentRow(3);

    auto colours = [&](int row) {
        const QModelIndex i = f.model->index(row, 1);
        return qMakePair(i.data(Qt::BackgroundRole).value<QColor>(),
                         i.data(Qt::ForegroundRole).value<QColor>());
    };
    // Record numbers are 1-based: the first row is odd.
    QCOMPARE(colours(0), qMakePair(QColor(Qt::white), QColor(Qt::black)));
    // Row 1 is record 2, which is even, and gets the stripe colour. Row 3 is also even but
    // current, so it is white.
    QCOMPARE(colours(1), qMakePair(QColor(0xF9, 0xEC, 0xEE), QColor(Qt::black)));
    QCOMPARE(colours(2), qMakePair(QColor(Qt::white), QColor(Qt::black)));
    QCOMPARE(colours(3), qMakePair(QColor(Qt::white), QColor(Qt::black))); // current, although even
    QCOMPARE(colours(5), qMakePair(QColor(0xF9, 0xEC, 0xEE), QColor(Qt::black)));

    // The program-wide settings are read at painting time.
    const StripeColors saved = stripeColors();
    stripeColors().currentBackground = Qt::yellow;
    QCOMPARE(colours(3).first, QColor(Qt::yellow));
    stripeColors() = saved;
}

void TestFormControls::ownColourHookIsKept()
{
    Fixture f;
    f.showUnits();
    // A hook set before preparing stays in place. It colours the current row green, and
    // PrepareFormControls adds no stripes next to it.
    f.model->setColorHook([](int, int, bool current, ui::CellColors& c) {
        if (current)
            c.background = Qt::green;
    });
    PrepareFormControls(&f.window);

    QCOMPARE(f.model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
    // Row 1 has no background at all, which proves the stripe painter was not chained in.
    QVERIFY(!f.model->index(1, 0).data(Qt::BackgroundRole).isValid());
    // Title sort and wheel paging are still added.
    f.clickTitle(1);
    QCOMPARE(f.units->sort(), QStringLiteral("NOMBREUNIDAD ASC "));
    f.units->first();
    f.wheel(-120);
    QCOMPARE(f.units->currentRow(), 2);
}

void TestFormControls::fixedPainterColours_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");

    // PaintStripedRow uses fixed colours: odd records get the first tint and even records white.
    // The current row gets grey with white text. Rows that are not current leave the text colour
    // unset, which gives an invalid QColor.
    QTest::newRow("first row (record 1, odd)") << 0 << false << QColor(0xFA, 0xF6, 0xFA) << QColor();
    QTest::newRow("second row (record 2, even)") << 1 << false << QColor(Qt::white) << QColor();
    QTest::newRow("current row") << 2 << true << QColor(0xA2, 0xA0, 0xA2) << QColor(Qt::white);
}

void TestFormControls::fixedPainterColours()
{
    QFETCH(int, row);
    QFETCH(bool, current);
    QFETCH(QColor, background);
    QFETCH(QColor, text);

    Fixture f;
    f.showUnits();
    // The test's hook calls PaintStripedRow with the units dataset. The expected colours therefore
    // come from that painter, not from the program-wide settings.
    f.model->setColorHook(
        [&f](int r, int, bool cur, ui::CellColors& c) { PaintStripedRow(*f.units, r, cur, c); });
    PrepareFormControls(&f.window);
    // For a row that must not be current, the current row is put three rows away. For example, row
    // 1 makes row 4 current.
    f.units->setCurrentRow(current ? row : (row + 3) % 6);

    const QModelIndex i = f.model->index(row, 0);
    QCOMPARE(i.data(Qt::BackgroundRole).value<QColor>(), background);
    QCOMPARE(i.data(Qt::ForegroundRole).value<QColor>(), text);
}

void TestFormControls::textBoxesSelectOnEntering()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QLineEdit(QStringLiteral("ALMACEN"), &window);
    auto* readOnly = new QLineEdit(QStringLiteral("SOLO LECTURA"), &window);
    readOnly->setReadOnly(true);
    auto* other = new QLineEdit(&window);
    for (QLineEdit* e : {plain, readOnly, other})
        layout->addWidget(e);
    window.show();
    window.activateWindow();
    // The focus checks below need the window to be active, since hasFocus() is false in an
    // inactive window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    PrepareFormControls(&window);
    // Preparing twice must still give exactly one select-on-entering behaviour.
    PrepareFormControls(&window);

    other->setFocus(Qt::OtherFocusReason);
    plain->setFocus(Qt::OtherFocusReason);
    QVERIFY(plain->hasFocus());
    // Entering a plain box from another box selects its whole text.
    QCOMPARE(plain->selectedText(), QStringLiteral("ALMACEN"));

    readOnly->setFocus(Qt::OtherFocusReason);
    QVERIFY(!readOnly->hasSelectedText());

    // A click gives a box the focus even when the window moved it elsewhere.
    other->setFocus(Qt::OtherFocusReason);
    // With NoFocus, focus can come only from the click handling that was added, and it still
    // selects nothing in a read-only box.
    readOnly->setFocusPolicy(Qt::NoFocus);
    QTest::mouseClick(readOnly, Qt::LeftButton);
    QVERIFY(readOnly->hasFocus());
    QVERIFY(!readOnly->hasSelectedText());
}

void TestFormControls::memosTakeFocusOnClickWithoutSelecting()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* group = new QGroupBox(&window);
    auto* inner = new QVBoxLayout(group);
    auto* memo = new QPlainTextEdit(QStringLiteral("3A. CALLE 5-20\nZONA 1"), group);
    inner->addWidget(memo);
    auto* other = new QLineEdit(&window);
    layout->addWidget(group);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The memo sits inside a group box, so preparing has to reach controls nested in containers.
    PrepareFormControls(&window);

    // A memo inside a container is reached too; entering it selects nothing.
    other->setFocus(Qt::OtherFocusReason);
    memo->setFocus(Qt::OtherFocusReason);
    QVERIFY(memo->hasFocus());
    QVERIFY(!memo->textCursor().hasSelection());

    // A press on it gives it the focus even when the window moved it elsewhere.
    other->setFocus(Qt::OtherFocusReason);
    memo->setFocusPolicy(Qt::NoFocus);
    // The click goes to the viewport because QPlainTextEdit takes its mouse events there.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    QVERIFY(memo->hasFocus());
    QVERIFY(!memo->textCursor().hasSelection());
}

void TestFormControls::windowsGetTahoma()
{
    QWidget window;
    auto* group = new QGroupBox(&window);
    auto* box = new QLineEdit(group);
    PrepareFormControls(&window);
    // Preparing twice must not add Tahoma to the family list a second time. The next check counts
    // exactly one.
    PrepareFormControls(&window);
    QCOMPARE(window.font().families().value(0), QStringLiteral("Tahoma"));
    QCOMPARE(window.font().families().count(QStringLiteral("Tahoma")), 1);
    // Only the window is set; its controls inherit it.
    QVERIFY(!group->testAttribute(Qt::WA_SetFont));
    QCOMPARE(box->font().families().value(0), QStringLiteral("Tahoma"));
}

// QTEST_MAIN creates the QApplication that the widget tests need.
QTEST_MAIN(TestFormControls)
#include "tst_formcontrols.moc"
