/*
 * Drives the batch window for asset values (TFBAct) through a logged-in application on a fresh
 * test database. The tests cover search, the grid's columns and read-only cells, changing one
 * column across selected lines, reclassifying, rebuilding and editing each line's yearly
 * depreciation ledger, book values at a date and a summary by classification. Each test builds the
 * same Inventory, opens the window through the Lote menu command and answers its dialogs with a
 * ScriptedModal set up before the click that raises them. The ledger tests require a ledger row
 * and its line's accumulated and net amounts to be written together: a failure injected on either
 * table must leave both tables, and the window, as they were.
 */
#include "DeprecFixture.h"

#include "app/TFMain.h"
#include "cards/TFEdAc.h"
#include "data/DM1.h"
#include "depreciation/LedgerRules.h"
#include "depreciation/TFBAct.h"
#include "depreciation/Tfselclasif.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestEngine.h"
#include "ui/DatasetModel.h"
#include "ui/DateBox.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Committed lines of two holders, a retired and an uncommitted one that the window never shows.
struct Inventory
{
    explicit Inventory(TestDb& db)
    {
        seedPeople(db);
        db.insert(QStringLiteral("EMPLEADOS"), {{"CODEMPLEADO", QStringLiteral("00002")},
                                                {"UNIDADOP", 1},
                                                {"NOMBRE", QStringLiteral("LUIS GÓMEZ")},
                                                {"PUESTO", 1}});
        // The two cards made here become the CODTARJETA of the lines below, two per card among the
        // listed ones.
        ana = db.insert(QStringLiteral("TRESP"), {{"EMPLEADO", QStringLiteral("00001")}});
        luis = db.insert(QStringLiteral("TRESP"), {{"EMPLEADO", QStringLiteral("00002")}});
        redChair = deprecLine(db, ana, QStringLiteral("C1"),
                              {{"DESCRIPCION", QStringLiteral("SILLA ROJA")},
                               {"DeprecAcum", money(1100)},
                               {"FECHAINGRESO", QStringLiteral("2011-05-02")}});
        desk = deprecLine(db, ana, QStringLiteral("C2"),
                          {{"DESCRIPCION", QStringLiteral("ESCRITORIO")},
                           {"DeprecAcum", money(100)},
                           {"FECHAINGRESO", QStringLiteral("2012-01-10")}});
        pc = deprecLine(db, luis, QStringLiteral("C3"),
                        {{"DESCRIPCION", QStringLiteral("COMPUTADORA")},
                         {"CODCLASI", QStringLiteral("07")},
                         {"IMPORTE", money(3000)},
                         {"FECHAINGRESO", QStringLiteral("2012-06-01")}});
        blueChair = deprecLine(db, luis, QStringLiteral("C4"),
                               {{"DESCRIPCION", QStringLiteral("SILLA AZUL")},
                                {"FUNGIBLE", 1},
                                {"DEPRECIABLE", 0},
                                {"FECHAINGRESO", QStringLiteral("2012-02-01")}});
        deprecLine(db, ana, QStringLiteral("C5"),
                   {{"DESCRIPCION", QStringLiteral("SILLA VIEJA")}, {"RETIRADO", 1}});
        deprecLine(db, ana, QStringLiteral("C6"),
                   {{"DESCRIPCION", QStringLiteral("SILLA NUEVA")}, {"OPERADO", 0}});
        // The ledger rows add up to each line's DeprecAcum: 400 + 700 = 1100 for redChair and 100
        // for desk; pc has no ledger row.
        ledger(db, redChair, 2012, 400);
        ledger(db, redChair, 2013, 700);
        ledger(db, desk, 2013, 100);
    }
    // Codigo is the line's key, and CodigoAdj is 1 in every row.
    static qlonglong ledger(TestDb& db, qlonglong line, int year, double amount)
    {
        return db.insert(QStringLiteral("DeprecAcum"),
                         {{"Codigo", line}, {"ANIO", year}, {"DeprecAcum", money(amount)}, {"CodigoAdj", 1}});
    }
    qlonglong ana, luis, redChair, desk, pc, blueChair;
};

// Runs the menu command, lets pending events run, then looks the window up by its title; the cast
// gives null when no such window is found.
TFBAct* openWindow(TFMain* main)
{
    main->runCommand(MenuCommand::Lote);
    QCoreApplication::processEvents();
    return qobject_cast<TFBAct*>(
        main->findChildWindow(QStringLiteral("Cambio de valores de activos en lote")));
}

// Clicks the button; searchPattern checks Enter in the box on its own.
void search(TFBAct* w, const QString& text)
{
    w->edBuscar->setText(text);
    w->btnBuscar->click();
}

// Codes come in the dataset's order, so comparisons also check sorting.
QStringList found(TFBAct* w)
{
    QStringList codes;
    for (int r = 0; r < w->QBAct->rowCount(); ++r)
        codes << w->QBAct->valueAt(r, QStringLiteral("CODIGO")).toString();
    return codes;
}

// Gives -1 when the line is not listed.
int rowOf(TFBAct* w, qlonglong line)
{
    for (int r = 0; r < w->QBAct->rowCount(); ++r)
        if (w->QBAct->valueAt(r, QStringLiteral("CODDETALLE")).toLongLong() == line)
            return r;
    return -1;
}

// Makes the file refuse `event` ("update on DTRESP", "delete on DeprecAcum") from now on.
void refuse(TestDb& db, const QString& event)
{
    // The failure is named falla and fires before the given kind of statement on the given table.
    test::failOn(db.db(), QStringLiteral("falla"), QStringLiteral("before ") + event);
}

// Takes back refuse(`event`).
void allow(TestDb& db, const QString& event)
{
    // Only the last word of the event, the table, is passed: "update on DTRESP" stops falla on
    // DTRESP.
    test::stopFailing(db.db(), QStringLiteral("falla"), event.section(u' ', -1));
}

// The ledger of a line as stored: "year:amount" by year.
QStringList ledgerOf(TestDb& db, qlonglong line)
{
    QStringList rows;
    QSqlQuery q = db.db().exec(
        QStringLiteral("select ANIO, DeprecAcum from DeprecAcum where Codigo = :c order by ANIO"),
        {{QStringLiteral("c"), line}});
    // Amounts print with four decimals, as in 2013:700.0000.
    while (q.next())
        rows << QStringLiteral("%1:%2")
                    .arg(q.value(0).toInt())
                    .arg(Money::fromUnits(q.value(1).toLongLong()).toString());
    return rows;
}

void selectLines(TFBAct* w, const QList<qlonglong>& lines)
{
    // The selection is cleared first, so the listed lines are the whole selection; each is
    // selected as a full row through its column 0.
    QItemSelectionModel* sel = w->G1->selectionModel();
    sel->clearSelection();
    for (qlonglong l : lines)
        sel->select(w->G1->model()->index(rowOf(w, l), 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

// Each slot builds its own TestDb and Inventory, so no test depends on another.
class TstBatchValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchPattern_data();
    void searchPattern();
    void gridColumnsAndReadOnlyColours();
    void changeValueOfSelection();
    void changeValueRefusals_data();
    void changeValueRefusals();
    void classifySelection();
    void reconfigureLedger();
    void ledgerRowSavedRecomputesTheLine();
    void ledgerRowAndLineApplyTogether_data();
    void ledgerRowAndLineApplyTogether();
    void refusedLedgerChangesLeaveTheWindowAsItWas();
    void bookValueAtADate();
    void summaryByClassification();
    void needsPermission17();
    void doubleClickOpensTheAssetEditor();
};

void TstBatchValues::searchPattern_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("codes");
    // Expected codes follow the dataset's order, C3, C2, C4, C1, not code order; blank and empty
    // text list the same four.
    QTest::newRow("two blanks, four percent signs") << "  " << QStringList{"C3", "C2", "C4", "C1"};
    QTest::newRow("empty") << "" << QStringList{"C3", "C2", "C4", "C1"};
    QTest::newRow("words in order") << "silla roja" << QStringList{"C1"};
    // Words must appear in the typed order to match.
    QTest::newRow("words out of order") << "roja silla" << QStringList{};
    // Search also reaches the holder's name and, in the next row, the classification name.
    QTest::newRow("holder's name") << "luis" << QStringList{"C3", "C4"};
    QTest::newRow("classification") << "cómputo" << QStringList{"C3"};
}

// Before any search the label reports zero records; after one it reports how many codes were
// found.
void TstBatchValues::searchPattern()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, codes);
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openWindow(app.main);
    QVERIFY(w);
    QCOMPARE(w->lblRegistros->text(), QStringLiteral("0 registros encontrados..."));
    search(w, typed);
    QCOMPARE(found(w), codes);
    QCOMPARE(w->lblRegistros->text(), QStringLiteral("%1 registros encontrados...").arg(codes.size()));
    // Enter in the box searches too.
    w->edBuscar->setText(QStringLiteral("escritorio"));
    QTest::keyClick(w->edBuscar, Qt::Key_Return);
    QCOMPARE(found(w), QStringList{QStringLiteral("C2")});
}

void TstBatchValues::gridColumnsAndReadOnlyColours()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openWindow(app.main);
    search(w, QString());
    QAbstractItemModel* model = w->G1->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // Nineteen titles in grid order; the column indexes used below refer to these.
    QCOMPARE(titles, (QStringList{"No.", "Código", "Tarjeta", "Descripción", "Localización", "Cód. Clasific.",
                                  "CLASIFICACIÓN", "Cantidad", "Costo", "Importe", "Deprec. Acum.",
                                  "Importe Neto", "DEPRECIABLE", "FUNGIBLE", "% Deprec.", "Val. Rescate",
                                  "Deprec. Desde?", "EMPLEADO ", "FECHAINGRESO"}));
    w->G1->setCurrentIndex(model->index(0, 3));
    // Columns 0, 1, 2, 5, 9 and 17 (No., Código, Tarjeta, Cód. Clasific., Importe, EMPLEADO) must
    // be grey 241,241,241 and not editable, while Descripción at 3 is editable.
    for (int c : {0, 1, 2, 5, 9, 17}) {
        QCOMPARE(model->data(model->index(1, c), Qt::BackgroundRole).value<QColor>(), QColor(241, 241, 241));
        QVERIFY(!(model->flags(model->index(1, c)) & Qt::ItemIsEditable));
    }
    QVERIFY(model->flags(model->index(1, 3)) & Qt::ItemIsEditable);
    // Row 3 is C1 in the order C3, C2, C4, C1: a MUEBLES line of card ana.
    QCOMPARE(model->data(model->index(3, 6), Qt::DisplayRole).toString(), QStringLiteral("MUEBLES"));
    // The line's own card, not lost to the join with the card table.
    QCOMPARE(model->data(model->index(3, 2), Qt::DisplayRole).toString(), QString::number(inv.ana));
    // Entering a column writes its field name in the box.
    w->G1->setCurrentIndex(model->index(1, 8));
    // Column 8 is Costo, so the box gets COSTO.
    QCOMPARE(w->edCampo->text(), QStringLiteral("COSTO"));
    // The ledger of the current line, by year.
    w->G1->setCurrentIndex(model->index(rowOf(w, inv.redChair), 3));
    // redChair has ledger rows for 2012 and 2013; row 1 is 2013's 700.
    QCOMPARE(w->QDep->rowCount(), 2);
    QCOMPARE(w->G2->model()->data(w->G2->model()->index(1, 1)).toString(), QStringLiteral("700.0000"));
    // Title click sorts stored columns and leaves calculated ones alone.
    w->G1->horizontalHeader()->sectionClicked(1);
    QCOMPARE(found(w), (QStringList{"C1", "C2", "C3", "C4"}));
    w->G1->horizontalHeader()->sectionClicked(0);
    QCOMPARE(found(w), (QStringList{"C1", "C2", "C3", "C4"}));
    // "Copiar" puts the grid on the clipboard: 4 rows, titles in capitals a-z only.
    w->btnCopiar->click();
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines[0].startsWith(
        QStringLiteral("NO.\tCóDIGO\tTARJETA\tDESCRIPCIóN\tLOCALIZACIóN\tCóD. CLASIFIC.\tCLASIFICACIÓN")));
    // After the sort, the first data row starts with its number 1 and then C1.
    QVERIFY(lines[1].startsWith(QStringLiteral("1\tC1\t")));
}

void TstBatchValues::changeValueOfSelection()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openWindow(app.main);
    search(w, QString());
    // blueChair is left out of the selection and must keep its amount.
    selectLines(w, {inv.redChair, inv.desk, inv.pc});
    w->edCampo->setText(QStringLiteral("IMPORTE"));
    ScriptedModal script;
    // One question covers every selected line, and the answer 2500 is written to each of them.
    script.expectInput(QStringLiteral("Ingrese el valor para todas las celdas seleccionadas..."),
                       QStringLiteral("2500"));
    w->btnCambiar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    const struct
    {
        qlonglong line;
        double acum;
    } expected[] = {{inv.redChair, 1100}, {inv.desk, 100}, {inv.pc, 0}};
    // Net is recomputed from each line's own accumulation: 2500 - 1100 = 1400, 2500 - 100 = 2400
    // and 2500 - 0 = 2500.
    for (const auto& e : expected) {
        QCOMPARE(lineMoney(db, e.line, QStringLiteral("IMPORTE")), Money::fromWhole(2500));
        QCOMPARE(lineMoney(db, e.line, QStringLiteral("ImporteNeto")),
                 Money::fromWhole(2500) - Money::fromDouble(e.acum));
    }
    // The unselected blueChair keeps its default 1000.
    QCOMPARE(lineMoney(db, inv.blueChair, QStringLiteral("IMPORTE")), Money::fromWhole(1000));
    // No selection: the current line only.
    w->G1->selectionModel()->clearSelection();
    w->QBAct->setCurrentRow(rowOf(w, inv.blueChair));
    // The column is named in lower case and still matches LOCALIZACION.
    w->edCampo->setText(QStringLiteral("localizacion"));
    ScriptedModal one;
    one.expectInput(QStringLiteral("Ingrese el valor para todas las celdas seleccionadas..."),
                    QStringLiteral("BODEGA 2"));
    w->btnCambiar->click();
    QVERIFY2(one.verifyDone(), qPrintable(one.report()));
    QCOMPARE(lineAt(db, inv.blueChair, QStringLiteral("LOCALIZACION")).toString(),
             QStringLiteral("BODEGA 2"));
    // With nothing selected, only the current line changes, and pc keeps an empty location.
    QVERIFY(lineAt(db, inv.pc, QStringLiteral("LOCALIZACION")).toString().isEmpty());
}

void TstBatchValues::changeValueRefusals_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("script"); // "input:<answer>" or "message:<text>"
    // Excluded columns are refused with no dialog at all, since the script expects none.
    QTest::newRow("excluded, lower case") << "codigo" << QStringList{};
    QTest::newRow("excluded name") << "SNAME" << QStringList{};
    // An empty answer stands for cancelling the input box.
    QTest::newRow("cancelled") << "IMPORTE" << QStringList{"input:"};
    // Told in the user's terms, before any value is asked for.
    QTest::newRow("no such column")
        << "precio"
        << QStringList{
               "message:La lista de activos no tiene ninguna columna \"precio\". Escriba en \"Cambiar "
               "valor de seleccionados\" el nombre de una de sus columnas, o entre en la columna que "
               "desea cambiar."};
    // A key column that is only shown gets its own refusal before any value is asked for.
    QTest::newRow("the line's key")
        << "CODDETALLE"
        << QStringList{"message:La columna \"CODDETALLE\" de la lista de activos no se puede cambiar en "
                       "lote: solo se muestra."};
    // A box holding only blanks counts as empty.
    QTest::newRow("empty box") << "  "
                               << QStringList{
                                      "message:Escriba en \"Cambiar valor de seleccionados\" el nombre "
                                      "de la columna que desea cambiar, o entre en esa columna de la "
                                      "lista."};
    // Bad values are asked for first and refused afterwards, with the column name as typed.
    QTest::newRow("letters for money")
        << "IMPORTE" << QStringList{"input:abc", "message:\"abc\" no es un valor válido para IMPORTE."};
    // Typed numbers follow the rule of every box: never misread, never rounded.
    QTest::newRow("fifth decimal of an amount")
        << "IMPORTE"
        << QStringList{"input:10.12345", "message:\"10.12345\" no es un valor válido para IMPORTE."};
    QTest::newRow("decimal comma in a rate")
        << "PORDEPREC" << QStringList{"input:12,5", "message:\"12,5\" no es un valor válido para PORDEPREC."};
    QTest::newRow("fraction of a quantity")
        << "CANTIDAD" << QStringList{"input:2.5", "message:\"2.5\" no es un valor válido para CANTIDAD."};
}

// Each script step becomes an expectation, in order. After the click every step must have happened
// and DTRESP must match its dump from before.
void TstBatchValues::changeValueRefusals()
{
    QFETCH(QString, column);
    QFETCH(QStringList, script);
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openWindow(app.main);
    search(w, QString());
    selectLines(w, {inv.redChair, inv.desk});
    const QStringList before = dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"));
    w->edCampo->setText(column);
    ScriptedModal modal;
    for (const QString& step : script) {
        if (step.startsWith(QStringLiteral("input:"))) {
            // mid(6) drops "input:", and mid(8) below drops "message:".
            const QString answer = step.mid(6);
            modal.expectInput(QStringLiteral("Ingrese el valor"),
                              answer.isEmpty() ? std::nullopt : std::optional<QString>(answer));
        } else {
            modal.expectMessage(step.mid(8));
        }
    }
    w->btnCambiar->click();
    QVERIFY2(modal.verifyDone(), qPrintable(modal.report()));
    QCOMPARE(dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")), before);
}

void TstBatchValues::classifySelection()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openWindow(app.main);
    search(w, QString());
    selectLines(w, {inv.redChair, inv.blueChair});
    ScriptedModal script;
    QString title;
    // The picker is worked from inside its dialog: its first row is chosen, Aceptar is clicked,
    // and its result becomes the dialog's.
    script.expectDialog(QStringLiteral("Tfselclasif"), [&](QDialog* d) -> int {
        auto* picker = static_cast<Tfselclasif*>(d);
        title = picker->windowTitle();
        // The list is ordered by name: "EQUIPO DE CÓMPUTO" first.
        picker->G1->setCurrentIndex(picker->G1->model()->index(0, 0));
        picker->btnAceptar->click();
        return picker->result();
    });
    w->btnClasificar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(title, QStringLiteral("Seleccionar clasificación"));
    // Both selected lines move to 07, while desk, not selected, keeps 0101.
    QCOMPARE(lineAt(db, inv.redChair, QStringLiteral("CODCLASI")).toString(), QStringLiteral("07"));
    QCOMPARE(lineAt(db, inv.blueChair, QStringLiteral("CODCLASI")).toString(), QStringLiteral("07"));
    QCOMPARE(lineAt(db, inv.desk, QStringLiteral("CODCLASI")).toString(), QStringLiteral("0101"));
    // Cancel changes nothing.
    ScriptedModal cancel;
    // Rejecting the picker must leave desk's classification as it was, although desk is selected.
    cancel.expectDialog(QStringLiteral("Tfselclasif"), [](QDialog*) { return int(QDialog::Rejected); });
    selectLines(w, {inv.desk});
    w->btnClasificar->click();
    QCOMPARE(lineAt(db, inv.desk, QStringLiteral("CODCLASI")).toString(), QStringLiteral("0101"));
}

void TstBatchValues::reconfigureLedger()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openWindow(app.main);
    search(w, QString());
    // 1000 with ledger 400 (2012) and 700 (2013) and 1100 accumulated: the 2013 row becomes 600.
    w->G1->setCurrentIndex(w->G1->model()->index(rowOf(w, inv.redChair), 3));
    w->btnReconfigurar->click();
    // The ledger is cut back to the gross: 400 + 600 = 1000.
    QCOMPARE(
        db.db()
            .scalar(QStringLiteral("select DeprecAcum from DeprecAcum where Codigo = :c and ANIO = 2013"),
                    {{QStringLiteral("c"), inv.redChair}})
            .toLongLong(),
        money(600));
    // The line's accumulated follows the ledger total, so net drops to 1000 - 1000 = 0.
    QCOMPARE(lineMoney(db, inv.redChair, QStringLiteral("DeprecAcum")), Money::fromWhole(1000));
    QCOMPARE(lineMoney(db, inv.redChair, QStringLiteral("ImporteNeto")), Money());
    // After reconfiguring, the grid's current row is 0.
    QCOMPARE(w->QBAct->currentRow(), 0);
    // No ledger row: one is made with what is missing to reach the gross amount.
    w->G1->setCurrentIndex(w->G1->model()->index(rowOf(w, inv.pc), 3));
    w->btnReconfigurar->click();
    // pc's single new ledger row is its whole gross of 3000.
    QCOMPARE(db.db()
                 .scalar(QStringLiteral("select DeprecAcum from DeprecAcum where Codigo = :c"),
                         {{QStringLiteral("c"), inv.pc}})
                 .toLongLong(),
             money(3000));
    QCOMPARE(lineMoney(db, inv.pc, QStringLiteral("DeprecAcum")), Money::fromWhole(3000));
}

void TstBatchValues::ledgerRowSavedRecomputesTheLine()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openWindow(app.main);
    search(w, QString());
    w->G1->setCurrentIndex(w->G1->model()->index(rowOf(w, inv.redChair), 3));
    QAbstractItemModel* ledger = w->G2->model();
    // Row 0 is 2012: after the ledger posts, 250 + 700 = 950 is accumulated and 1000 - 950 = 50 is
    // net.
    QVERIFY(ledger->setData(ledger->index(0, 1), QStringLiteral("250"), Qt::EditRole));
    w->QDep->post();
    QCOMPARE(lineMoney(db, inv.redChair, QStringLiteral("DeprecAcum")), Money::fromWhole(950));
    QCOMPARE(lineMoney(db, inv.redChair, QStringLiteral("ImporteNeto")), Money::fromWhole(50));
    // Ctrl+Del deletes the row after the question; the line is recomputed from what is left.
    w->G2->setFocus();
    w->G2->setCurrentIndex(ledger->index(1, 1));
    ScriptedModal script;
    // Ok answers the confirmation, so the delete goes ahead.
    script.expectMessage(QStringLiteral("¿Eliminar el registro?"), ui::Answer::Ok);
    QTest::keyClick(w->G2, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // Only the 2012 row of 250 is left, so accumulated is 250 and net is 750.
    QCOMPARE(db.db()
                 .scalar(QStringLiteral("select count(*) from DeprecAcum where Codigo = :c"),
                         {{QStringLiteral("c"), inv.redChair}})
                 .toInt(),
             1);
    QCOMPARE(lineMoney(db, inv.redChair, QStringLiteral("DeprecAcum")), Money::fromWhole(250));
    QCOMPARE(lineMoney(db, inv.redChair, QStringLiteral("ImporteNeto")), Money::fromWhole(750));
    // Moving past the last ledger row adds none.
    QTest::keyClick(w->G2, Qt::Key_Down);
    // Down on the last row must not append an empty ledger row.
    QCOMPARE(w->QDep->rowCount(), 1);
}

void TstBatchValues::ledgerRowAndLineApplyTogether_data()
{
    QTest::addColumn<bool>("remove");     // delete the 2013 row instead of setting it to 250
    QTest::addColumn<QString>("refused"); // the write the file refuses, if any
    QTest::addColumn<QStringList>("ledger");
    QTest::addColumn<double>("acum");
    const QStringList before{"2012:400.0000", "2013:700.0000"};
    // Saving the 2013 row as 250 gives 400 + 250 = 650, and deleting it leaves 400; when either
    // table refuses, the ledger stays at 400 and 700 and the line at 1100.
    QTest::newRow("row saved") << false << "" << QStringList{"2012:400.0000", "2013:250.0000"} << 650.0;
    QTest::newRow("save, line refused") << false << "update on DTRESP" << before << 1100.0;
    QTest::newRow("save, row refused") << false << "update on DeprecAcum" << before << 1100.0;
    QTest::newRow("row deleted") << true << "" << QStringList{"2012:400.0000"} << 400.0;
    QTest::newRow("delete, line refused") << true << "update on DTRESP" << before << 1100.0;
    QTest::newRow("delete, row refused") << true << "delete on DeprecAcum" << before << 1100.0;
}

void TstBatchValues::ledgerRowAndLineApplyTogether()
{
    QFETCH(bool, remove);
    QFETCH(QString, refused);
    QFETCH(QStringList, ledger);
    QFETCH(double, acum);
    TestDb db;
    Inventory inv(db);
    // The data module's lines and the window's ledger, without the window.
    TDM1 dm;
    dm.openDatabase(db.path());
    dm.CLAS->open();
    // % matches every code, so all listed lines are loaded.
    dm.QBAct->setParam(QStringLiteral("CODIGO"), QStringLiteral("%"));
    dm.QBAct->open();
    Dataset* dep = ledger::makeLedger(*dm.QBAct, &dm);
    dep->setParam(QStringLiteral("CODDETALLE"), 0);
    dep->open();
    QVERIFY(dm.QBAct->locate(QStringLiteral("CODDETALLE"), inv.redChair));
    QCOMPARE(dep->rowCount(), 2);
    // Both tables as text, so a refused change can be shown to have written nothing to either.
    const auto stored = [&] {
        return dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")) +
               dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum"));
    };
    const QStringList before = stored();
    if (!refused.isEmpty())
        refuse(db, refused);

    QString error;
    try {
        // last() is the 2013 row, the one the expected ledgers change.
        dep->last();
        if (remove) {
            ledger::removeRow(*dep, *dm.QBAct);
        } else {
            dep->setMoney(QStringLiteral("DeprecAcum"), Money::fromWhole(250));
            dep->post();
        }
    } catch (const DbError& e) {
        error = e.message();
    }
    // The injected failure's message contains "disco lleno", and it must appear exactly when a
    // write was refused.
    QCOMPARE(error.contains(QStringLiteral("disco lleno")), !refused.isEmpty());
    QCOMPARE(ledgerOf(db, inv.redChair), ledger);
    QCOMPARE(lineMoney(db, inv.redChair, QStringLiteral("DeprecAcum")), Money::fromDouble(acum));
    if (refused.isEmpty())
        QCOMPARE(lineMoney(db, inv.redChair, QStringLiteral("ImporteNeto")),
                 Money::fromWhole(1000) - Money::fromDouble(acum));
    else
        QCOMPARE(stored(), before);
    // The datasets show what the file holds; a refused save keeps what was typed, still in edit.
    QVERIFY(!dm.QBAct->isEditing());
    QCOMPARE(dm.QBAct->money(QStringLiteral("DeprecAcum")), Money::fromDouble(acum));
    QCOMPARE(dep->rowCount(), ledger.size());
    // Only a refused save keeps the ledger in edit with the typed 250; a refused delete leaves
    // nothing in edit.
    QCOMPARE(dep->isEditing(), !remove && !refused.isEmpty());
    if (dep->isEditing()) {
        QCOMPARE(dep->money(QStringLiteral("DeprecAcum")), Money::fromWhole(250));
        dep->cancel();
        QCOMPARE(dep->money(QStringLiteral("DeprecAcum")), Money::fromWhole(700));
    }
    // The file takes the change again once it no longer refuses it.
    if (!refused.isEmpty()) {
        // Once the failure is removed, the same step must succeed: 650 after saving, 400 after
        // deleting.
        allow(db, refused);
        dep->last();
        if (remove) {
            ledger::removeRow(*dep, *dm.QBAct);
        } else {
            dep->setMoney(QStringLiteral("DeprecAcum"), Money::fromWhole(250));
            dep->post();
        }
        QCOMPARE(lineMoney(db, inv.redChair, QStringLiteral("DeprecAcum")),
                 Money::fromWhole(remove ? 400 : 650));
    }
}

void TstBatchValues::refusedLedgerChangesLeaveTheWindowAsItWas()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openWindow(app.main);
    search(w, QString());
    QAbstractItemModel* lines = w->G1->model();
    const int chair = rowOf(w, inv.redChair);
    w->G1->setCurrentIndex(lines->index(chair, 3));
    // From here every update of DTRESP fails, so any ledger change that also has to update its
    // line is refused.
    refuse(db, QStringLiteral("update on DTRESP"));
    const QStringList before = dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")) +
                               dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum"));

    // The 2013 row typed as 250, then the user moves up: the save is refused as a whole.
    QAbstractItemModel* ledger = w->G2->model();
    w->G2->setFocus();
    w->G2->setCurrentIndex(ledger->index(1, 1));
    QVERIFY(ledger->setData(ledger->index(1, 1), QStringLiteral("250"), Qt::EditRole));
    ScriptedModal script;
    script.expectMessage(QStringLiteral("disco lleno"), ui::Answer::Ok, false);
    // Up leaves the edited row and tries to save it; the refusal is shown and answered Ok.
    QTest::keyClick(w->G2, Qt::Key_Up);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The cursor stays on the edited row, which still shows 250, and the line's Deprec. Acum.
    // column (10) still shows 1,100.00.
    QCOMPARE(w->G2->currentIndex().row(), 1);
    QCOMPARE(ledger->data(ledger->index(1, 1)).toString(), QStringLiteral("250.0000"));
    QCOMPARE(lines->data(lines->index(chair, 10)).toString(), QStringLiteral("1,100.00"));
    // Escape drops the typed value.
    QTest::keyClick(w->G2, Qt::Key_Escape);
    QCOMPARE(ledger->data(ledger->index(1, 1)).toString(), QStringLiteral("700.0000"));

    // Ctrl+Del refused: the row stays in the grid and in the file.
    ScriptedModal remove;
    // The confirmation is answered Ok first, then the refusal message.
    remove.expectMessage(QStringLiteral("¿Eliminar el registro?"), ui::Answer::Ok);
    remove.expectMessage(QStringLiteral("disco lleno"), ui::Answer::Ok, false);
    QTest::keyClick(w->G2, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY2(remove.verifyDone(), qPrintable(remove.report()));
    // Both ledger rows remain, and the 2013 row shows 700.
    QCOMPARE(w->QDep->rowCount(), 2);
    QCOMPARE(ledger->data(ledger->index(1, 1)).toString(), QStringLiteral("700.0000"));
    QCOMPARE(dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")) +
                 dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum")),
             before);
}

void TstBatchValues::bookValueAtADate()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openWindow(app.main);
    // At 2012-12-31 only ledger rows up to 2012 count.
    w->dtFecha->setDate(QDate(2012, 12, 31));
    w->btnActualizarFecha->click();
    // Fungible lines are left out; the desk's only row is of 2013.
    QCOMPARE(w->QFecha->rowCount(), 3);
    auto row = [&](const QString& code) {
        for (int r = 0; r < w->QFecha->rowCount(); ++r)
            if (w->QFecha->valueAt(r, QStringLiteral("CODIGO")).toString() == code)
                return r;
        return -1;
    };
    const int chair = row(QStringLiteral("C1"));
    // C1 has 400 depreciated in 2012, leaving 1000 - 400 = 600 book value.
    QCOMPARE(Money::fromVariant(w->QFecha->valueAt(chair, QStringLiteral("sdepac"))), Money::fromWhole(400));
    QCOMPARE(Money::fromVariant(w->QFecha->valueAt(chair, QStringLiteral("sneto"))), Money::fromWhole(600));
    QCOMPARE(w->QFecha->valueAt(chair, QStringLiteral("cdias")).toInt(), 609); // 2011-05-02 to 2012-12-31
    const int desk = row(QStringLiteral("C2"));
    // Nothing of desk is depreciated by this date, so its book value is its whole gross of 1000.
    QCOMPARE(Money::fromVariant(w->QFecha->valueAt(desk, QStringLiteral("sdepac"))), Money());
    QCOMPARE(Money::fromVariant(w->QFecha->valueAt(desk, QStringLiteral("sneto"))), Money::fromWhole(1000));
    QStringList titles;
    for (int c = 0; c < w->G3->model()->columnCount(); ++c)
        titles << w->G3->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // Nine titles, one per column of the book-value grid.
    QCOMPARE(titles,
             (QStringList{"Código", "Nombre del bien", "Ubicación", "Fecha de Ingreso", "Valor de Ingreso",
                          "% Depreciación", "Días Deprec.", "Valor Depreciado", "Valor en Libros"}));
}

void TstBatchValues::summaryByClassification()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openWindow(app.main);
    w->dtResumen->setDate(QDate(2013, 12, 31));
    w->btnActualizarResumen->click();
    QAbstractItemModel* model = w->G4->model();
    // Three rows: EQUIPO DE CÓMPUTO, MUEBLES and the totals. MUEBLES is 1000 + 1000 gross with
    // 1100 + 100 depreciated, leaving 800. The totals take pc's 3000 as net, so 3000 + 800 = 3800,
    // although pc's own net cell is blank.
    QCOMPARE(model->rowCount(), 3);
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->data(model->index(r, c)).toString();
        rows << cells.join(u'|');
    }
    // Muebles: chair and desk (the blue chair is fungible); the ledger of every line counts.
    QCOMPARE(rows, (QStringList{"EQUIPO DE CÓMPUTO|3,000.00||", "MUEBLES|2,000.00|1,200.00|800.00",
                                "Sumatorias ===>|5,000.00|1,200.00|3,800.00"}));
    // The totals row, third in the grid, has orden 2.
    QCOMPARE(w->QRes->valueAt(2, QStringLiteral("orden")).toInt(), 2);
    // Before every entry: empty, without a totals row; "Copiar" leaves the clipboard empty.
    w->dtResumen->setDate(QDate(2010, 1, 1));
    w->btnActualizarResumen->click();
    QCOMPARE(model->rowCount(), 0);
    // The clipboard is first given other text, so the check shows that "Copiar" emptied it.
    QApplication::clipboard()->setText(QStringLiteral("antes"));
    w->btnCopiarResumen->click();
    QCOMPARE(QApplication::clipboard()->text(), QString());
}

void TstBatchValues::needsPermission17()
{
    TestDb db;
    Inventory inv(db);
    // The new user holds permissions 3 and 6 only, not 17.
    db.addUser(QStringLiteral("00009"), QStringLiteral("SIN LOTE"), QStringLiteral("sinlote"), true, {3, 6});
    LoggedInApp app(db, QStringLiteral("sinlote"));
    ScriptedModal script;
    // The refusal comes as a message, and no batch window opens.
    script.expectMessage(QStringLiteral("No tiene permiso para acceder..."));
    app.main->runCommand(MenuCommand::Lote);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(!app.main->findChildWindow(QStringLiteral("Cambio de valores de activos en lote")));
}

void TstBatchValues::doubleClickOpensTheAssetEditor()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openWindow(app.main);
    search(w, QString());
    const QModelIndex line = w->G1->model()->index(rowOf(w, inv.pc), 3);
    w->G1->setCurrentIndex(line);
    int shownLine = 0, shownCard = 0;
    ScriptedModal script;
    // The editor is read from inside its dialog and then rejected, so nothing is saved.
    script.expectDialog(QStringLiteral("TFEdAc"), [&](QDialog* d) -> int {
        auto* editor = static_cast<TFEdAc*>(d);
        shownLine = editor->codigodetalle;
        shownCard = editor->codtarjeta;
        return QDialog::Rejected;
    });
    // doubleClicked is emitted directly on the grid; the editor must open on pc with the card of
    // luis.
    Q_EMIT w->G1->doubleClicked(line);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(shownLine, int(inv.pc));
    QCOMPARE(shownCard, int(inv.luis));
}

QTEST_MAIN(TstBatchValues)
#include "tst_batch_values.moc"
