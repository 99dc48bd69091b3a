/*
 * Exercises the long-running depreciation commands: batch value change, depreciation booking and
 * its preview, over more lines than one statement writes. Each test seeds an inventory, starts a
 * logged-in app, opens a window through the main menu and queues the expected dialogs on a
 * ScriptedModal before clicking. A ScriptedProgress cancels at a chosen progress text. Results are
 * checked through row counts and through table dumps taken before and after. A refused or
 * cancelled command must leave the dumps of DTRESP, DeprecAcum and DeprecAdj exactly as they were,
 * and must close every progress window it opened.
 */
#include "DeprecFixture.h"

#include "app/TFMain.h"
#include "data/DM1.h"
#include "depreciation/BatchValues.h"
#include "depreciation/DepreciationBooking.h"
#include "depreciation/TFBAct.h"
#include "depreciation/TFDeprec.h"
#include "depreciation/TFDeprec2.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/ScriptedProgress.h"
#include "ui/DateBox.h"
#include "ui/Progress.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// More committed lines than one statement of a batch command writes, so that a command crosses
// several statements: every third line fungible and not depreciable, each with its own accumulated
// depreciation.
constexpr int Lines = 2 * batchvalues::LinesPerStatement + 100;

// Seeds the people, one card and Lines detail lines attached to that card, all inside one
// transaction, so the inserts are committed together.
struct Inventory
{
    explicit Inventory(TestDb& db)
    {
        seedPeople(db);
        card = db.insert(QStringLiteral("TRESP"), {{"EMPLEADO", QStringLiteral("00001")}});
        Transaction tx(db.db());
        for (int i = 0; i < Lines; ++i) {
            QVariantMap extra{{"DeprecAcum", money(i)}, {"ImporteNeto", money(1000 - i)}};
            if (i % 3 == 0) {
                extra.insert(QStringLiteral("FUNGIBLE"), 1);
                extra.insert(QStringLiteral("DEPRECIABLE"), 0);
            }
            // Codes are zero-padded to four digits: i = 7 gives "L0007".
            lines << deprecLine(db, card, QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')), extra);
        }
        tx.commit();
    }
    qlonglong card = 0;
    QList<qlonglong> lines;
};

// Processing events lets the menu command create the window before it is looked up by title.
// Clicking search with the box emptied is expected by the tests to list every line.
TFBAct* openBatchWindow(TFMain* main)
{
    main->runCommand(MenuCommand::Lote);
    QCoreApplication::processEvents();
    auto* w = qobject_cast<TFBAct*>(main->findChildWindow(QStringLiteral("Cambio de valores de activos en lote")));
    w->edBuscar->clear();
    w->btnBuscar->click();
    return w;
}

// Selects every row of the lines grid but the last one.
void selectAllButLast(TFBAct* w)
{
    QItemSelectionModel* sel = w->G1->selectionModel();
    QAbstractItemModel* m = w->G1->model();
    // Selects rows 0 through rowCount - 2 across all columns, which leaves the last row out: with
    // Lines rows, Lines - 1 are selected. The grid needs at least two rows for the range to be
    // valid.
    sel->select(QItemSelection(m->index(0, 0), m->index(m->rowCount() - 2, m->columnCount() - 1)),
                QItemSelectionModel::ClearAndSelect);
}

// The condition is appended raw after "where", and its named parameters are bound from params.
int countWhere(TestDb& db, const QString& condition, const QVariantMap& params = {})
{
    return db.db().scalar(QStringLiteral("select count(*) from DTRESP where ") + condition, params).toInt();
}

// Concatenates the three table dumps so that one comparison covers all of them.
QStringList fileState(TestDb& db)
{
    return dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")) +
           dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum")) +
           dump(db.db(), QStringLiteral("DeprecAdj"), QStringLiteral("codigo"));
}

// "Cambiar valor de seleccionados" on `column`, typing `answer`; `then` is the message expected after.
void changeValue(TFBAct* w, const QString& column, const QString& answer, ScriptedModal& script,
                 const QString& then = {})
{
    w->edCampo->setText(column);
    // Expectations are queued before the click because the click is what raises the input box and
    // any message.
    script.expectInput(QStringLiteral("Ingrese el valor para todas las celdas seleccionadas..."), answer);
    if (!then.isEmpty())
        script.expectMessage(then);
    w->btnCambiar->click();
}

TFDeprec* openDeprecWindow(TFMain* main)
{
    main->runCommand(MenuCommand::Depreciaciones);
    QCoreApplication::processEvents();
    return qobject_cast<TFDeprec*>(main->findChildWindow(QStringLiteral("Depreciaciones")));
}

// Builds a dialog script that adds a run with the given description, saves it and returns the
// dialog's result as its answer.
ScriptedModal::DialogScript addRun(const QString& descripcion)
{
    return [descripcion](QDialog* d) {
        auto* dlg = static_cast<TFDeprec2*>(d);
        dlg->btnAgregar->click();
        dlg->mmDescripcion->setPlainText(descripcion);
        dlg->btnGuardar->click();
        return dlg->result();
    };
}

} // namespace

class TstLongCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void batchValueOverManyLines_data();
    void batchValueOverManyLines();
    void batchValueRefusedWhenALineChangedMeanwhile();
    void batchSaveCancelledLeavesTheFileAsItWas();
    void bookingCancelledLeavesTheFileAsItWas_data();
    void bookingCancelledLeavesTheFileAsItWas();
    void previewCancelledShowsNoFigures();
};

// Each row names the column typed, the answer entered, and a condition over :v that must hold on
// every changed line.
void TstLongCommands::batchValueOverManyLines_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("holds"); // what every changed line must hold afterwards
    QTest::addColumn<QVariant>("value");
    QTest::newRow("amount: net amount follows")
        << "IMPORTE" << "2500" << "IMPORTE = :v" << QVariant(money(2500));
    QTest::newRow("accumulated depreciation: net amount follows")
        << "DeprecAcum" << "10" << "DeprecAcum = :v" << QVariant(money(10));
    QTest::newRow("depreciable: no longer fungible") << "DEPRECIABLE" << "SI" << "DEPRECIABLE = :v" << QVariant(1);
    // Lines that are depreciable must keep FUNGIBLE off; only lines with DEPRECIABLE = 0 may take
    // the new value.
    QTest::newRow("fungible stays off on depreciable lines")
        << "FUNGIBLE" << "SI" << "(FUNGIBLE = :v) = (DEPRECIABLE = 0)" << QVariant(1);
    QTest::newRow("text") << "localizacion" << "BODEGA 2" << "LOCALIZACION = :v" << QVariant(QStringLiteral("BODEGA 2"));
    QTest::newRow("cost") << "COSTO" << "0" << "COSTO = :v" << QVariant(0);
}

void TstLongCommands::batchValueOverManyLines()
{
    QFETCH(QString, column);
    QFETCH(QString, answer);
    QFETCH(QString, holds);
    QFETCH(QVariant, value);
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openBatchWindow(app.main);
    QCOMPARE(w->QBAct->rowCount(), Lines);
    // The last grid row is the one left unselected; its dump lines are kept so that they can be
    // compared afterwards.
    const qlonglong untouched = w->QBAct->valueAt(Lines - 1, QStringLiteral("CODDETALLE")).toLongLong();
    // Dump lines start with the key followed by a pipe, so the pattern keeps only the untouched
    // line's entries.
    const QStringList untouchedBefore =
        dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")).filter(
            QRegularExpression(QStringLiteral("^%1\\|").arg(untouched)));
    selectAllButLast(w);
    ScriptedModal script;
    changeValue(w, column, answer, script);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    const QVariantMap v{{QStringLiteral("v"), value}, {QStringLiteral("u"), untouched}};
    // Every line except the untouched one must satisfy the row's condition, which means all Lines
    // - 1 selected lines were written.
    QCOMPARE(countWhere(db, QStringLiteral("CODDETALLE <> :u and ") + holds, v), Lines - 1);
    // What the line's own save rule derives holds on every line.
    QCOMPARE(countWhere(db, QStringLiteral("ImporteNeto <> IMPORTE - coalesce(DeprecAcum, 0)")), 0);
    // Neither the value typed nor the derived fields may leave any line both depreciable and
    // fungible.
    QCOMPARE(countWhere(db, QStringLiteral("DEPRECIABLE = 1 and FUNGIBLE = 1")), 0);
    QCOMPARE(dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"))
                 .filter(QRegularExpression(QStringLiteral("^%1\\|").arg(untouched))),
             untouchedBefore);
    // The grid shows what was saved and keeps its selection.
    QCOMPARE(w->G1->selectionModel()->selectedRows().size(), Lines - 1);
    QCOMPARE(w->QBAct->rowCount(), Lines);
}

void TstLongCommands::batchValueRefusedWhenALineChangedMeanwhile()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openBatchWindow(app.main);
    selectAllButLast(w);
    // Another workstation changes a line the third statement would write.
    const qlonglong other = w->QBAct->valueAt(Lines - 10, QStringLiteral("CODDETALLE")).toLongLong();
    // The update goes straight to the database, outside the app, so the grid still holds the older
    // value.
    db.db().exec(QStringLiteral("update DTRESP set IMPORTE = :v where CODDETALLE = :d"),
                 {{QStringLiteral("v"), money(777)}, {QStringLiteral("d"), other}});
    const QStringList before = fileState(db);
    ScriptedModal script;
    changeValue(w, QStringLiteral("IMPORTE"), QStringLiteral("2500"), script, batchvalues::conflictMessage());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // Lines belonging to the first two statements must not stay written either.
    QCOMPARE(fileState(db), before);
    // The grid shows what the file holds now.
    QCOMPARE(Money::fromVariant(w->QBAct->valueAt(Lines - 10, QStringLiteral("IMPORTE"))), Money::fromWhole(777));
}

void TstLongCommands::batchSaveCancelledLeavesTheFileAsItWas()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openBatchWindow(app.main);
    selectAllButLast(w);
    const QStringList before = fileState(db);
    ScriptedProgress progress;
    // After the first statement has written its lines.
    progress.cancelAt = QStringLiteral("Guardando %1 de").arg(batchvalues::LinesPerStatement);
    ScriptedModal script;
    changeValue(w, QStringLiteral("IMPORTE"), QStringLiteral("2500"), script, ui::Cancelled::nothingChanged());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(progress.cancelled);
    // Zero means every progress window that was opened was also closed.
    QCOMPARE(progress.open, 0);
    // The save must show exactly one progress window, under this title.
    QCOMPARE(progress.titles, QStringList{QStringLiteral("Cambio de valores en lote")});
    QCOMPARE(fileState(db), before);
    // Row 0 still shows its original amount of 1000 rather than the 2500 that was typed.
    QCOMPARE(Money::fromVariant(w->QBAct->valueAt(0, QStringLiteral("IMPORTE"))), Money::fromWhole(1000));
}

void TstLongCommands::bookingCancelledLeavesTheFileAsItWas_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("before the first statement") << 1;
    // Integer division picks the middle step.
    QTest::newRow("half-way") << DepreciationBooking::Steps / 2;
    QTest::newRow("before the last statement") << int(DepreciationBooking::Steps);
}

void TstLongCommands::bookingCancelledLeavesTheFileAsItWas()
{
    QFETCH(int, step);
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openDeprecWindow(app.main);
    w->dtFin->setDate(QDate(2015, 3, 15));
    // Computes the preview first, because the booking applies what the preview lists.
    w->btnRecalcular->click();
    const int previewed = w->Depr->rowCount();
    // The preview must cross a statement boundary for the cancel to be meaningful.
    QVERIFY(previewed > batchvalues::LinesPerStatement);
    const QStringList before = fileState(db);
    ScriptedProgress progress;
    progress.cancelAt = QStringLiteral("paso %1 de").arg(step);
    ScriptedModal script;
    // The expectations are queued in the order the apply command raises them: the run dialog, then
    // the confirmation, then the cancel notice.
    script.expectDialog(QStringLiteral("TFDeprec2"), addRun(QStringLiteral("Cancelada")));
    script.expectMessage(QStringLiteral("Confirme que desea iniciar el proceso de depreciación por favor..."),
                         ui::Answer::Ok);
    script.expectMessage(ui::Cancelled::nothingChanged());
    w->btnAplicar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(progress.cancelled);
    QCOMPARE(progress.open, 0);
    QCOMPARE(fileState(db), before);
    // The preview still stands: nothing was booked.
    QCOMPARE(w->Depr->rowCount(), previewed);
}

void TstLongCommands::previewCancelledShowsNoFigures()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openDeprecWindow(app.main);
    w->dtFin->setDate(QDate(2015, 3, 15));
    ScriptedProgress progress;
    // Cancels while the preview is still being calculated.
    progress.cancelAt = QStringLiteral("Calculando la vista previa");
    ScriptedModal script;
    script.expectMessage(ui::Cancelled::nothingChanged());
    w->btnRecalcular->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(progress.open, 0);
    // A cancelled preview leaves the grid closed and the total blank, instead of showing partial
    // figures.
    QVERIFY(!w->Depr->isOpen());
    QVERIFY(w->edTotal->text().isEmpty());
    // Asked again without cancelling, the preview reads every line it reads in one go.
    progress.cancelAt.clear();
    // The cancelled flag is reset as well, so the second run is not treated as cancelled.
    progress.cancelled = false;
    w->btnRecalcular->click();
    // Wraps the preview query as a subquery and counts it with the same parameters, taken for the
    // end of 15 March 2015.
    QCOMPARE(w->Depr->rowCount(),
             db.db().scalar(QStringLiteral("select count(*) %1").arg(QStringLiteral("from (") +
                                                                     DepreciationBooking::previewSql(db.db()) +
                                                                     QStringLiteral(") p")),
                            DepreciationBooking::params(DepreciationBooking::endOf(QDate(2015, 3, 15))))
                 .toInt());
}

QTEST_MAIN(TstLongCommands)
#include "tst_long_commands.moc"
