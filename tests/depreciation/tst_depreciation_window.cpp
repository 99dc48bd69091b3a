/*
 * Drives the depreciation window TFDeprec as a user would. The window is opened from the main
 * menu, a period is previewed with Recalcular, it is booked through the run dialog TFDeprec2 with
 * Aplicar, and reports are printed from the second tab. Each test seeds an Inventory, opens the
 * window through openWindow, and lists with ScriptedModal the dialogs and messages it expects; the
 * run dialog's clicks are scripted in a lambda. Afterwards the database is read back through
 * count, dump and scalar queries, so a refused action is seen to write nothing. Aplicar only has
 * something to book after Recalcular has built a preview.
 */
#include "DeprecFixture.h"

#include "app/TFMain.h"
#include "cards/TFTarjeta.h"
#include "data/DM1.h"
#include "depreciation/DepreciationBooking.h"
#include "depreciation/TFDeprec.h"
#include "depreciation/TFDeprec2.h"
#include "printing/PageModel.h"
#include "printing/TPrevisualizar.h"
#include "tests/printing/ReportTestUtil.h"
#include "tests/support/ScriptedModal.h"
#include "ui/DatasetModel.h"
#include "ui/DateBox.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Two lines on one card. The year line keeps deprecLine's defaults, seen in the clipboard row as
// gross 1000, rate 10 and last depreciation 15/03/2014. The negative line has gross and net of
// -100.
struct Inventory
{
    explicit Inventory(TestDb& db)
    {
        seedPeople(db);
        card = db.insert(QStringLiteral("TRESP"), {{"EMPLEADO", QStringLiteral("00001")}});
        year = deprecLine(db, card, QStringLiteral("010100000114"));
        negative = deprecLine(db, card, QStringLiteral("010100000214"),
                              {{"IMPORTE", money(-100)}, {"ImporteNeto", money(-100)}});
    }
    qlonglong card, year, negative;
};

// processEvents lets the menu command's window appear before it is looked up by caption. The
// result is null if no such window exists or it is of another class, which is why callers QVERIFY
// it.
TFDeprec* openWindow(TFMain* main)
{
    main->runCommand(MenuCommand::Depreciaciones);
    QCoreApplication::processEvents();
    return qobject_cast<TFDeprec*>(main->findChildWindow(QStringLiteral("Depreciaciones")));
}

// The end date is set before the click because Recalcular computes the preview up to dtFin.
void recalcular(TFDeprec* w, const QDate& day)
{
    w->dtFin->setDate(day);
    w->btnRecalcular->click();
}

// The run dialog as a user fills it: "Agregar", a description, "&Guardar".
ScriptedModal::DialogScript addRun(const QString& descripcion)
{
    // The description is captured by value because the script runs after addRun has returned. The
    // date and year are left as the dialog proposes them, so the run gets today's date and the
    // current year. The returned result() is what the script reports as the dialog's outcome.
    return [descripcion](QDialog* d) {
        auto* dlg = static_cast<TFDeprec2*>(d);
        dlg->btnAgregar->click();
        dlg->mmDescripcion->setPlainText(descripcion);
        dlg->btnGuardar->click();
        return dlg->result();
    };
}

// The table name is pasted inside double quotes rather than bound; callers pass fixed literals
// only.
int count(TestDb& db, const QString& table)
{
    return db.db().scalar(QStringLiteral("select count(*) from \"%1\"").arg(table)).toInt();
}

} // namespace

class TstDepreciationWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void previewShowsEveryColumnFormatAndColour();
    void bookingThroughTheRunDialog();
    void nothingToBook_data();
    void nothingToBook();
    void runDialogRules();
    void doubleClickOpensTheCardOnTheLine();
    void copyAndReportsTab();
    void yearReportPreviewsTheTypedYear();
    void previewMutesTheLinesTheBookingLeavesOut();
    void runYearIsCheckedInTheDialog_data();
    void runYearIsCheckedInTheDialog();
    void endDateYearIsCheckedBeforeComputing_data();
    void endDateYearIsCheckedBeforeComputing();
    void periodBookedMeanwhileByAnotherWorkstation();
    void runDateIsRefusedWhereTyped();
};

void TstDepreciationWindow::previewShowsEveryColumnFormatAndColour()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    QVERIFY(w);
    QCOMPARE(w->PageControl1->tabText(0), QStringLiteral("Cálculo de las depreciaciones"));
    QCOMPARE(w->PageControl1->tabText(1), QStringLiteral("Reportes de depreciaciones"));
    // The end date starts at today, and nothing is listed until Recalcular runs.
    QCOMPARE(w->dtFin->date(), QDate::currentDate());
    QCOMPARE(w->lblTotal->text(), QStringLiteral("Total activos depreciables:  0"));
    // 15/03/2015 is exactly one year after the year line's last depreciation. That gives 365 days
    // and 10 % of 1000 = 100.0000 for the period.
    recalcular(w, QDate(2015, 3, 15));
    QCOMPARE(w->lblTotal->text(), QStringLiteral("Total activos depreciables:  2"));
    QAbstractItemModel* model = w->G1->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(titles, (QStringList{"Código Numérico", "Código AlfaNum.", "Tarjeta", "Importe Bruto",
                                  "% Deprec.", "Valor Rescate", "Ultima Deprec.", "Dias", "Depreciación",
                                  "Deprec. Acum.", "Val.depues de Depreciación"}));
    // Largest value after depreciation first: the 1000 line (900 left), then the negative one.
    QCOMPARE(w->Depr->valueAt(0, QStringLiteral("CODDETALLE")).toLongLong(), inv.year);
    auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return model->data(model->index(row, column), role);
    };
    // Display formats: the rate carries " %", days are centred, the period amount shows four
    // decimals, a zero accumulation shows "  -  ", and negatives are shown in parentheses.
    QCOMPARE(cell(0, 4).toString(), QStringLiteral("10.00 %"));
    QCOMPARE(cell(0, 7).toString(), QStringLiteral("365"));
    QVERIFY(cell(0, 7, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHCenter);
    QCOMPARE(cell(0, 8).toString(), QStringLiteral("100.0000"));
    QCOMPARE(cell(0, 9).toString(), QStringLiteral("  -  "));
    QCOMPARE(cell(0, 10).toString(), QStringLiteral("900.00"));
    QCOMPARE(cell(1, 10).toString(), QStringLiteral("(100.00)"));
    // The period column has a (225,225,225) background and the value-after column is yellow; both
    // are checked on the negative row.
    QCOMPARE(cell(1, 8, Qt::BackgroundRole).value<QColor>(), QColor(225, 225, 225));
    QCOMPARE(cell(1, 10, Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    // The negative value after depreciation paints its row red; the other row is not red.
    QCOMPARE(cell(1, 0, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(cell(0, 0, Qt::ForegroundRole).value<QColor>() != QColor(Qt::red));
    // Total: 1000 line applies 100; the negative line's net -100 minus -100 is 0.
    QCOMPARE(w->edTotal->text(), QStringLiteral("100.00"));
    // The total is the sum of the period amounts: 100 from the year line plus 0 from the negative
    // one.
    QVERIFY(w->edTotal->isReadOnly());
}

void TstDepreciationWindow::bookingThroughTheRunDialog()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    recalcular(w, QDate(2015, 3, 15));
    ScriptedModal script;
    // Expected order: the run dialog, then the confirmation answered Ok, then "Hecho...".
    script.expectDialog(QStringLiteral("TFDeprec2"), addRun(QStringLiteral("Primer trimestre 2015")));
    script.expectMessage(QStringLiteral("Confirme que desea iniciar el proceso de depreciación por favor..."),
                         ui::Answer::Ok);
    script.expectMessage(QStringLiteral("Hecho..."));
    w->btnAplicar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // With an empty DeprecAdj before the booking, the largest codigo is the run just created.
    const int run = db.db().scalar(QStringLiteral("select max(codigo) from DeprecAdj")).toInt();
    QVERIFY(run > 0);
    QCOMPARE(db.db()
                 .scalar(QStringLiteral("select Descripcion from DeprecAdj where codigo = :c"),
                         {{QStringLiteral("c"), run}})
                 .toString(),
             QStringLiteral("Primer trimestre 2015"));
    QCOMPARE(db.db()
                 .scalar(QStringLiteral("select Anio from DeprecAdj where codigo = :c"),
                         {{QStringLiteral("c"), run}})
                 .toInt(),
             QDate::currentDate().year());
    QCOMPARE(
        db.db()
            .scalar(QStringLiteral("select DeprecAcum from DeprecAcum where CodigoAdj = :c and Codigo = :l"),
                    {{QStringLiteral("c"), run}, {QStringLiteral("l"), inv.year}})
            .toLongLong(),
        money(100));
    // The ledger row is stamped with the logged-in user, ADMIN, not with the card's employee.
    QCOMPARE(db.db()
                 .scalar(QStringLiteral("select Empleado from DeprecAcum where CodigoAdj = :c"),
                         {{QStringLiteral("c"), run}})
                 .toString(),
             QStringLiteral("ADMIN"));
    // The booking also updates the line itself: 1000 - 100 = 900 left.
    QCOMPARE(lineMoney(db, inv.year, QStringLiteral("ImporteNeto")), Money::fromWhole(900));
    // The preview is redone: every line's period is consumed.
    QCOMPARE(w->lblTotal->text(), QStringLiteral("Total activos depreciables:  0"));
    // The runs list is reloaded together with the preview and now holds the new run.
    QCOMPARE(w->QAdj->rowCount(), 1);

    // The same end date again: nothing to book, no dialog.
    ScriptedModal again;
    // Aplicar with the same end date finds every period consumed. It shows an error-icon message
    // and never opens the run dialog.
    again.expectMessage(QStringLiteral("No hay datos para depreciar ..."));
    w->btnAplicar->click();
    QVERIFY2(again.verifyDone(), qPrintable(again.report()));
    QCOMPARE(again.lastIcon, ui::Icon::Error);
    QCOMPARE(count(db, QStringLiteral("DeprecAdj")), 1);

    // A later run through the same dialog gets a record of its own.
    recalcular(w, QDate(2015, 12, 31));
    ScriptedModal second;
    second.expectDialog(QStringLiteral("TFDeprec2"), addRun(QStringLiteral("Cierre 2015")));
    // No answer is scripted here, yet the second run is booked, so the default answer counts as
    // confirming.
    second.expectMessage(
        QStringLiteral("Confirme que desea iniciar el proceso de depreciación por favor..."));
    second.expectMessage(QStringLiteral("Hecho..."));
    w->btnAplicar->click();
    QVERIFY2(second.verifyDone(), qPrintable(second.report()));
    QCOMPARE(count(db, QStringLiteral("DeprecAdj")), 2);
    // Each run's ledger rows carry that run's own code, so two runs give two distinct CodigoAdj
    // values.
    QCOMPARE(db.db().scalar(QStringLiteral("select count(distinct CodigoAdj) from DeprecAcum")).toInt(), 2);
}

void TstDepreciationWindow::nothingToBook_data()
{
    // Aplicar is tried twice: with no preview at all, and with a preview that lists nothing.
    QTest::addColumn<bool>("recalculate");
    QTest::newRow("before Recalcular") << false;
    QTest::newRow("empty preview") << true;
}

void TstDepreciationWindow::nothingToBook()
{
    QFETCH(bool, recalculate);
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    if (recalculate)
        recalcular(w, QDate(2014, 3, 1)); // before every period start
    const QStringList lines = dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"));
    ScriptedModal script;
    script.expectMessage(QStringLiteral("No hay datos para depreciar ..."));
    w->btnAplicar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The lines table is compared whole, row by row, to prove Aplicar left every line untouched.
    QCOMPARE(dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")), lines);
    QCOMPARE(count(db, QStringLiteral("DeprecAdj")), 0);
}

void TstDepreciationWindow::runDialogRules()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    recalcular(w, QDate(2015, 3, 15));
    const QStringList lines = dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"));
    ScriptedModal script;
    QString title, proposedDate;
    bool guardarIsDefault = false, openAfterGuardar = false, openAfterCancel = false;
    // The dialog's state is copied into locals captured by reference, because the dialog no longer
    // exists once the script returns.
    script.expectDialog(QStringLiteral("TFDeprec2"), [&](QDialog* d) -> int {
        auto* dlg = static_cast<TFDeprec2*>(d);
        title = dlg->windowTitle();
        guardarIsDefault = dlg->btnGuardar->isDefault();
        // "&Guardar" with no new record starts one and asks for it; the dialog stays.
        dlg->btnGuardar->click();
        openAfterGuardar = dlg->isVisible();
        proposedDate = dlg->Fecha->text();
        // A second "Agregar" while one is being entered.
        dlg->btnAgregar->click();
        // Longer than the ledger's 200 characters: refused.
        dlg->mmDescripcion->setPlainText(QString(201, u'x'));
        dlg->btnGuardar->click();
        // Cancel at the confirmation leaves the dialog as it was.
        dlg->mmDescripcion->setPlainText(QString(200, u'x'));
        dlg->btnGuardar->click();
        openAfterCancel = dlg->isVisible();
        dlg->btnCancelar->click();
        return dlg->result();
    });
    // The four messages, in the order the script's clicks raise them: Guardar with no record, a
    // second Agregar, the 201-character description, and the confirmation for the 200-character
    // one, answered Cancel.
    script.expectMessage(
        QStringLiteral("Ingrese la fecha, el año y la descripción del nuevo proceso de depreciación "
                       "y presione Guardar..."));
    script.expectMessage(QStringLiteral("No puede agregar otro proceso hasta no definir que hacer con el que "
                                        "actualmente tiene ingresado..."));
    script.expectMessage(QStringLiteral("La descripción no puede tener más de 200 caracteres (tiene 201)."));
    script.expectMessage(QStringLiteral("Confirme que desea iniciar el proceso de depreciación por favor..."),
                         ui::Answer::Cancel);
    w->btnAplicar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(title, QStringLiteral("Dialogo de configuración"));
    QVERIFY(guardarIsDefault);
    QVERIFY(openAfterGuardar);
    QVERIFY(openAfterCancel);
    // The proposed run date is today, in dd/MM/yyyy.
    QCOMPARE(proposedDate, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(count(db, QStringLiteral("DeprecAdj")), 0);
    QCOMPARE(dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")), lines);
}

void TstDepreciationWindow::doubleClickOpensTheCardOnTheLine()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    recalcular(w, QDate(2015, 3, 15));
    // Row 1 is the negative line, because the preview lists the 900 line before the -100 one.
    const QModelIndex second = w->G1->model()->index(1, 1);
    w->G1->setCurrentIndex(second);
    // The signal is emitted directly instead of simulating a mouse double-click on the view.
    Q_EMIT w->G1->doubleClicked(second);
    QCoreApplication::processEvents();
    auto* card = qobject_cast<TFTarjeta*>(
        app.main->findChildWindow(TFTarjeta::captionFor(QStringLiteral("ANA PÉREZ"))));
    QVERIFY(card);
    // Opening the card also makes the card's employee the current one in DM1.
    QCOMPARE(DM1->sEmp, QStringLiteral("00001"));
    QCOMPARE(card->DTAR->value(QStringLiteral("CODDETALLE")).toLongLong(), inv.negative);
}

void TstDepreciationWindow::copyAndReportsTab()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    w->btnCopiar->click();
    // Before Recalcular there is nothing to copy, and the clipboard is left empty.
    QCOMPARE(QApplication::clipboard()->text(), QString());
    recalcular(w, QDate(2015, 3, 15));
    w->btnCopiar->click();
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4); // header, two rows, the empty text after the last CR LF
    // The header is the column titles upper-cased; accented letters stay lower case, so "Código"
    // becomes "CóDIGO".
    QCOMPARE(
        lines[0],
        QStringLiteral("CóDIGO NUMéRICO\tCóDIGO ALFANUM.\tTARJETA\tIMPORTE BRUTO\t% DEPREC.\tVALOR RESCATE\t"
                       "ULTIMA DEPREC.\tDIAS\tDEPRECIACIóN\tDEPREC. ACUM.\tVAL.DEPUES DE DEPRECIACIóN"));
    // Copied values are raw rather than display-formatted: 1000 without a separator, rate 10
    // without "%", and 0 where the grid shows "  -  ".
    QCOMPARE(lines[1],
             QStringLiteral("%1\t010100000114\t%2\t1000\t10\t0\t15/03/2014 15:36:18\t365\t100\t0\t900")
                 .arg(inv.year)
                 .arg(inv.card));
    QCOMPARE(lines[3], QString());

    // The report year box accepts 2000 to 2100 and starts at the current year.
    QCOMPARE(w->spAnio->minimum(), 2000);
    QCOMPARE(w->spAnio->maximum(), 2100);
    QCOMPARE(w->spAnio->value(), QDate::currentDate().year());
    QCOMPARE(w->btnImprimir1->text(), QStringLiteral("Imprimir reporte al código seleccionado I"));
    QCOMPARE(w->btnImprimir2->text(), QStringLiteral("Imprimir reporte al código seleccionado II"));
    QCOMPARE(w->btnImprimirAnio->text(), QStringLiteral("Imprimir reporte agrupado para el año:"));
    QCOMPARE(w->Label5->text(),
             QStringLiteral("Favor de aplicar las depreciaciones para lapsos no más grandes de 1 "
                            "año.  Por Favor."));
    // The runs list shows the description of the selected run.
    db.insert(QStringLiteral("DeprecAdj"), {{"Fecha", QStringLiteral("2015-03-15")},
                                            {"Descripcion", QStringLiteral("Primera")},
                                            {"Anio", 2015}});
    db.insert(QStringLiteral("DeprecAdj"), {{"Fecha", QStringLiteral("2015-06-30")},
                                            {"Descripcion", QStringLiteral("Segunda")},
                                            {"Anio", 2015}});
    // Recalcular also reloads the runs list, so the two runs inserted straight into the table
    // appear in it.
    w->btnRecalcular->click();
    QCOMPARE(w->QAdj->rowCount(), 2);
    w->G2->setCurrentIndex(w->G2->model()->index(1, 0));
    QCOMPARE(w->mmDescripcion->toPlainText(), QStringLiteral("Segunda"));
    // Report II asks for a date; Cancel prints nothing.
    ScriptedModal script;
    // Rejecting the date dialog must end report II with no further message or preview.
    script.expectDialog(QStringLiteral("Tfselfecha"), [](QDialog*) { return int(QDialog::Rejected); });
    w->btnImprimir2->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstDepreciationWindow::yearReportPreviewsTheTypedYear()
{
    TestDb db;
    Inventory inv(db);
    // A third line in classification 07 with gross 3000, so the year report has two
    // classifications.
    const qlonglong pc = deprecLine(db, inv.card, QStringLiteral("070100000314"),
                                    {{"CODCLASI", QStringLiteral("07")}, {"IMPORTE", money(3000)}});
    // Runs 1 and 3 were recorded for 2014 although run 1 ended in 2015 (its rows carry 2015);
    // run 2 is of 2015; a row booked without a run record (run 0) belongs to no year.
    const struct
    {
        int codigo;
        const char* fecha;
        int anio;
    } runs[] = {{1, "2015-03-15", 2014}, {2, "2015-06-30", 2015}, {3, "2014-12-31", 2014}};
    for (const auto& r : runs)
        db.insert(QStringLiteral("DeprecAdj"), {{"codigo", r.codigo},
                                                {"Fecha", QString::fromLatin1(r.fecha)},
                                                {"Descripcion", QStringLiteral("Proceso %1").arg(r.codigo)},
                                                {"Anio", r.anio}});
    // The year report selects by the run's Anio. Run 1's rows carry 2015 yet count for 2014, and
    // run 0's 2014 row counts nowhere.
    const struct
    {
        int run, year;
        qlonglong line;
        double gross, amount;
    } rows[] = {{1, 2015, inv.year, 1000, 100},
                {1, 2015, pc, 3000, 600},
                {3, 2014, pc, 3000, 200},
                {2, 2015, inv.year, 1000, 80},
                {0, 2014, inv.year, 1000, 50}};
    for (const auto& r : rows)
        db.insert(QStringLiteral("DeprecAcum"), {{"CodigoAdj", r.run},
                                                 {"ANIO", r.year},
                                                 {"Codigo", r.line},
                                                 {"ImporteBruto", money(r.gross)},
                                                 {"DeprecAcum", money(r.amount)},
                                                 {"Revaluaciones", 0},
                                                 {"ImporteNeto", money(r.gross - r.amount)}});
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    w->PageControl1->setCurrentIndex(1);

    // 2014 takes runs 1 and 3. EQUIPO DE CÓMPUTO: 3000+3000=6000 gross, 600+200=800 applied, 5200
    // net; MUEBLES: 1000/100 from run 1. 2015 takes run 2 only (1000/80). No run has Anio 2016, so
    // that case prints only zero sums.
    const struct
    {
        const char* typed;
        QStringList detail;
        QString summary;
    } cases[] = {
        {"2014",
         {"EQUIPO DE CÓMPUTO|6,000.00|800.00|0.00|5,200.00", "MUEBLES|1,000.00|100.00|0.00|900.00"},
         "Sumatorias|7,000.00|900.00|0.00|6,100.00"},
        {"2015", {"MUEBLES|1,000.00|80.00|0.00|920.00"}, "Sumatorias|1,000.00|80.00|0.00|920.00"},
        {"2016", {}, "Sumatorias|0.00|0.00|0.00|0.00"},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        // Selecting all first makes the typed digits replace the box's value instead of adding to
        // it.
        w->spAnio->setFocus();
        w->spAnio->selectAll();
        QTest::keyClicks(w->spAnio, typed);
        QCOMPARE(w->spAnio->value(), typed.toInt());
        ScriptedModal script; // the preview opens without any message
        w->btnImprimirAnio->click();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        printing::TPrevisualizar* preview = nullptr;
        // The preview is found as a visible top-level TPrevisualizar, since the button opens it
        // without returning it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* pv = qobject_cast<printing::TPrevisualizar*>(top); pv && pv->isVisible())
                preview = pv;
        QVERIFY2(preview, c.typed);
        const printing::ReportDocument& doc = preview->document();
        QVERIFY(bandTexts(doc, printing::BandKind::PageHeader)
                    .join(u'#')
                    .contains(QStringLiteral("Reporte agrupado de depreciaciones por el año:|") + typed));
        QCOMPARE(bandTexts(doc, printing::BandKind::Detail), c.detail);
        QCOMPARE(bandTexts(doc, printing::BandKind::Summary), QStringList{c.summary});
        // Closing it keeps the next year's search from finding this preview.
        preview->close();
    }
}

void TstDepreciationWindow::previewMutesTheLinesTheBookingLeavesOut()
{
    TestDb db;
    Inventory inv(db);
    // 50 left to depreciate against a straight 100: the booking leaves it out.
    const qlonglong nearlyDone =
        deprecLine(db, inv.card, QStringLiteral("010100000314"), {{"DeprecAcum", money(950)}});
    // A negative rate gives 0.00 for the period.
    const qlonglong negativeRate =
        deprecLine(db, inv.card, QStringLiteral("010100000414"), {{"PORDEPREC", -10.0}});
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    QCOMPARE(w->lblAplicacion->text(), QString());
    recalcular(w, QDate(2015, 3, 15));
    // Four lines are listed: year, negative, nearlyDone and negativeRate.
    QCOMPARE(w->lblTotal->text(), QStringLiteral("Total activos depreciables:  4"));
    // Only the year line is booked. The two with 0.01 or less left are nearlyDone and the negative
    // line; the one at 0.00 is negativeRate.
    QCOMPARE(
        w->lblAplicacion->text(),
        QStringLiteral("Se aplicará la depreciación a 1 de 4. No se aplicará a 3 (en gris y cursiva): 2 "
                       "porque después de este período les quedaría 0.01 o menos por depreciar; 1 porque "
                       "su depreciación del período es 0.00."));
    QAbstractItemModel* model = w->G1->model();
    auto rowOf = [&](qlonglong line) {
        for (int r = 0; r < model->rowCount(); ++r)
            if (w->Depr->valueAt(r, QStringLiteral("CODDETALLE")).toLongLong() == line)
                return r;
        return -1;
    };
    // Away from the current row, so the current row's colours do not hide the marks.
    w->G1->setCurrentIndex(model->index(rowOf(inv.negative), 0));
    // The booked row sets no text colour, so its foreground is an invalid QColor. Muted rows are
    // italic in columns 0, 8 and 10 and grey in column 0.
    const struct
    {
        const char* what;
        qlonglong line;
        bool muted;
        QColor text;
    } rows[] = {
        {"booked", inv.year, false, QColor()},
        {"nothing would remain", nearlyDone, true, QColor(128, 128, 128)},
        {"amount 0.00", negativeRate, true, QColor(128, 128, 128)},
    };
    for (const auto& r : rows) {
        const int row = rowOf(r.line);
        QVERIFY2(row >= 0, r.what);
        for (int c : {0, 8, 10}) {
            const QModelIndex cell = model->index(row, c);
            QCOMPARE(model->data(cell, Qt::FontRole).value<QFont>().italic(), r.muted);
            if (c == 0)
                QVERIFY2(model->data(cell, Qt::ForegroundRole).value<QColor>() == r.text, r.what);
        }
    }
    // A negative value stays red, and is marked as left out all the same.
    const QModelIndex negative = model->index(rowOf(inv.negative), 0);
    // The current row moves to the year line so the negative row can be read without current-row
    // colours.
    w->G1->setCurrentIndex(model->index(rowOf(inv.year), 0));
    QCOMPARE(model->data(negative, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(model->data(negative, Qt::FontRole).value<QFont>().italic());

    // The booking writes exactly the line shown as booked.
    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFDeprec2"), addRun(QStringLiteral("Marcas")));
    script.expectMessage(
        QStringLiteral("Confirme que desea iniciar el proceso de depreciación por favor..."));
    script.expectMessage(QStringLiteral("Hecho..."));
    w->btnAplicar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The ledger holds a single row, for the year line, matching the one line the label said would
    // be booked.
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from DeprecAcum")).toInt(), 1);
    QCOMPARE(db.db().scalar(QStringLiteral("select Codigo from DeprecAcum")).toLongLong(), inv.year);
    QCOMPARE(w->lblAplicacion->text(), QString());
}

void TstDepreciationWindow::runYearIsCheckedInTheDialog_data()
{
    QTest::addColumn<QString>("typed");
    // Every value lies outside 2014 to next year; the empty one needs a non-empty row name, hence
    // "empty".
    for (const char* y : {"0", "1", "1999", "2013", "2101", "9999", ""})
        QTest::newRow(*y ? y : "empty") << QString::fromLatin1(y);
}

void TstDepreciationWindow::runYearIsCheckedInTheDialog()
{
    QFETCH(QString, typed);
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    recalcular(w, QDate(2015, 3, 15));
    const QStringList lines = dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"));
    // The lower bound 2014 comes from the oldest asset's entry year, and the upper bound is next
    // year.
    const QString refused =
        QStringLiteral(
            "El año de la depreciación debe estar entre 2014 y %1: no puede ser anterior al ingreso "
            "del activo más antiguo ni posterior al año siguiente al actual.")
            .arg(QDate::currentDate().year() + 1);
    bool openAfterRefusal = false;
    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFDeprec2"), [&](QDialog* d) -> int {
        auto* dlg = static_cast<TFDeprec2*>(d);
        dlg->btnAgregar->click();
        dlg->Anio->setText(typed);
        dlg->mmDescripcion->setPlainText(QStringLiteral("Año equivocado"));
        dlg->btnGuardar->click();
        // A refused year keeps the dialog open and not accepted, so the user can correct it.
        openAfterRefusal = dlg->isVisible() && dlg->result() != QDialog::Accepted;
        dlg->btnCancelar->click();
        return dlg->result();
    });
    script.expectMessage(refused);
    w->btnAplicar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(openAfterRefusal);
    QCOMPARE(count(db, QStringLiteral("DeprecAdj")), 0);
    QCOMPARE(dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")), lines);
}

void TstDepreciationWindow::endDateYearIsCheckedBeforeComputing_data()
{
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("previewFirst"); // a good preview, then the date changed before Aplicar
    // A bad date is tried both when typed before Recalcular and when changed after a good preview
    // but before Aplicar.
    QTest::newRow("1999 at Recalcular") << QDate(1999, 12, 31) << false;
    QTest::newRow("2101 at Recalcular") << QDate(2101, 1, 1) << false;
    QTest::newRow("9999 at Aplicar") << QDate(9999, 12, 31) << true;
    // Two years ahead is one year past the upper bound, whatever the current year is.
    QTest::newRow("two years ahead at Aplicar") << QDate(QDate::currentDate().year() + 2, 1, 1) << true;
}

void TstDepreciationWindow::endDateYearIsCheckedBeforeComputing()
{
    QFETCH(QDate, end);
    QFETCH(bool, previewFirst);
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    const QStringList lines = dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"));
    const QString refused =
        QStringLiteral("La fecha final de la depreciación debe caer entre los años 2014 y %1: no puede ser "
                       "anterior al ingreso del activo más antiguo ni posterior al año siguiente al actual.")
            .arg(QDate::currentDate().year() + 1);
    ScriptedModal script;
    script.expectMessage(refused);
    if (previewFirst) {
        recalcular(w, QDate(2015, 3, 15));
        w->dtFin->setDate(end);
        // Only the refusal is expected, so Aplicar refuses before any confirmation.
        w->btnAplicar->click(); // no run dialog
    } else {
        recalcular(w, end);
        // A refusal at Recalcular leaves the preview dataset closed, the total empty and the count
        // at 0.
        QVERIFY(!w->Depr->isOpen());
        QCOMPARE(w->edTotal->text(), QString());
        QCOMPARE(w->lblTotal->text(), QStringLiteral("Total activos depreciables:  0"));
    }
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(count(db, QStringLiteral("DeprecAdj")), 0);
    QCOMPARE(dump(db.db(), QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE")), lines);
}

void TstDepreciationWindow::periodBookedMeanwhileByAnotherWorkstation()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    recalcular(w, QDate(2015, 3, 15));
    QCOMPARE(w->lblTotal->text(), QStringLiteral("Total activos depreciables:  2"));
    // The other workstation books the same period after this one's preview.
    {
        // A second connection to the same database file acts as another workstation. The block
        // closes it before this window continues.
        Database other;
        other.open(db.path());
        // The other workstation books up to the same end date as this window's preview, for
        // employee 00002, consuming every period the preview still shows.
        DepreciationBooking(other).book(DepreciationBooking::endOf(QDate(2015, 3, 15)),
                                        {QDate(2015, 3, 15), 2015, QStringLiteral("Otra estación")},
                                        QStringLiteral("00002"));
    }
    const QStringList ledger = dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum"));
    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFDeprec2"), addRun(QStringLiteral("Esta estación")));
    script.expectMessage(
        QStringLiteral("Confirme que desea iniciar el proceso de depreciación por favor..."));
    // The confirmation is still asked; the booking then finds nothing left and reports that
    // nothing was saved.
    script.expectMessage(
        QStringLiteral("No hay datos para depreciar ...\nDesde que se calculó la vista previa, otra "
                       "estación de trabajo aplicó la depreciación hasta esta fecha o se "
                       "cambiaron los activos. No se guardó nada."));
    w->btnAplicar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(count(db, QStringLiteral("DeprecAdj")), 1);
    QCOMPARE(db.db().scalar(QStringLiteral("select Descripcion from DeprecAdj")).toString(),
             QStringLiteral("Otra estación"));
    // The ledger dump taken after the other booking is unchanged, so this workstation wrote no
    // row.
    QCOMPARE(dump(db.db(), QStringLiteral("DeprecAcum"), QStringLiteral("AutoNum")), ledger);
    // The preview shows what is left now.
    QCOMPARE(w->lblTotal->text(), QStringLiteral("Total activos depreciables:  0"));
}

// A run date that cannot be is refused in its box: no question is asked and no run is booked.
void TstDepreciationWindow::runDateIsRefusedWhereTyped()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFDeprec* w = openWindow(app.main);
    recalcular(w, QDate(2015, 3, 15));
    const int runs = count(db, QStringLiteral("DeprecAdj"));
    const QString bad = QStringLiteral("La fecha no es válida.");
    const QString confirm =
        QStringLiteral("Confirme que desea iniciar el proceso de depreciación por favor...");
    ScriptedModal script;
    QString kept;
    bool focusKept = false, openAfterClick = false;
    script.expectDialog(QStringLiteral("TFDeprec2"), [&](QDialog* d) -> int {
        auto* dlg = static_cast<TFDeprec2*>(d);
        dlg->activateWindow();
        // Focus checks below need the dialog to be the active window. If it cannot be activated,
        // the script rejects it and the expected messages are never shown.
        if (!QTest::qWaitForWindowActive(dlg))
            return QDialog::Rejected;
        dlg->btnAgregar->click();
        dlg->mmDescripcion->setPlainText(QStringLiteral("Cierre"));
        dlg->Fecha->setFocus();
        dlg->Fecha->selectAll();
        // The box's format turns these eight digits into "01/01/0001".
        QTest::keyClicks(dlg->Fecha, QStringLiteral("01010001"));
        QTest::keyClick(dlg->Fecha, Qt::Key_Tab);
        // Tab on an impossible date shows the refusal and keeps focus in the box.
        focusKept = QApplication::focusWidget() == dlg->Fecha;
        QTest::mouseClick(dlg->btnGuardar, Qt::LeftButton);
        QCoreApplication::processEvents();
        openAfterClick = dlg->isVisible();
        // A shortcut presses the button without leaving the box: the command asks the box first.
        dlg->btnGuardar->click();
        kept = dlg->Fecha->text();
        dlg->btnCancelar->click();
        return dlg->result();
    });
    // One refusal each from Tab, the mouse click on Guardar and the direct click().
    script.expectMessage(bad).expectMessage(bad).expectMessage(bad);
    w->btnAplicar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // Recorded entries are prefixed "message: ", so this proves the confirmation never appeared.
    QVERIFY(!script.shown.contains(QStringLiteral("message: ") + confirm));
    QVERIFY(focusKept);
    QVERIFY(openAfterClick);
    // The refused text stays in the box rather than being reset.
    QCOMPARE(kept, QStringLiteral("01/01/0001"));
    QCOMPARE(count(db, QStringLiteral("DeprecAdj")), runs);
}

QTEST_MAIN(TstDepreciationWindow)
#include "tst_depreciation_window.moc"
