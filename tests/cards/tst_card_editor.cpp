/*
 * Drives the employee card window TFTarjeta against a seeded TestDb. Each test seeds catalogues,
 * cards and lines, may add a user with a list of numbered permission flags, logs in with
 * LoggedInApp and opens a card through openCardOf. It then acts on the header fields, the line
 * dataset DTAR with its grids, the side buttons and the modal dialogs. Checks cover both widgets
 * and stored rows. ScriptedModal answers the messages and dialogs registered before an action, and
 * verifyDone checks that they all came. PrintCalls swaps the CardPrinting hooks for recorders.
 * Several tests check layout geometry rather than data.
 */
#include "CardFixture.h"

#include "app/VelmoraApplication.h"
#include "cards/CardPrinting.h"
#include "cards/TFEdAc.h"
#include "cards/TFSFor.h"
#include "tests/support/ScriptedModal.h"
#include "ui/DatasetModel.h"
#include "ui/ElidedLabel.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>

#include <QScopeGuard>

#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

// The refusal text shared by the asset editor, label and classification cases.
const QString kNoAccess = QStringLiteral("No tiene permiso para acceder...");

// Collects CODIGO in DTAR's current order, unsorted, because several checks compare orders.
QStringList shownCodes(TFTarjeta* card)
{
    QStringList codes;
    for (int r = 0; r < card->DTAR->rowCount(); ++r)
        codes << card->DTAR->valueAt(r, QStringLiteral("CODIGO")).toString();
    return codes;
}

// Column 1 is "Código artículo"; the colour of this cell stands for the whole row.
QColor textColor(QTableView* grid, int row)
{
    return grid->model()->index(row, 1).data(Qt::ForegroundRole).value<QColor>();
}

// Installs recording lambdas into CardPrinting::printCard and printLabels, writing each call as
// "format/card" or "card/line/copies". The lambdas hold this, so the object must stay alive while
// anything can print. The destructor sets both hooks to nullptr so that no later test calls into a
// destroyed object.
struct PrintCalls
{
    PrintCalls()
    {
        CardPrinting::printCard = [this](int format, int card) {
            cards << QStringLiteral("%1/%2").arg(format).arg(card);
        };
        CardPrinting::printLabels = [this](int card, int line, int copies) {
            labels << QStringLiteral("%1/%2/%3").arg(card).arg(line).arg(copies);
        };
    }
    ~PrintCalls()
    {
        CardPrinting::printCard = nullptr;
        CardPrinting::printLabels = nullptr;
    }
    QStringList cards;
    QStringList labels;
};

} // namespace

class TstCardEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cardIsCreatedOnceForEmployeeWithoutOne();
    void headerShowsEmployeesPresentPositionAndUnit();
    void headerEditNeedsPermiso10_data();
    void headerEditNeedsPermiso10();
    void editCurrentLinePermissions_data();
    void editCurrentLinePermissions();
    void operateMarksShownLinesOnceAndOnlyThem();
    void longCardReadsOnAndOperatesEveryLine();
    void titleClickSortsStoredColumnsOnly();
    void namesakesShareOneWindow();
    void printCardThroughFormatChooser_data();
    void printCardThroughFormatChooser();
    void enterPrintsTheMarkedFormat_data();
    void enterPrintsTheMarkedFormat();
    void labelsNeedPermiso7AndUseOwnCard();
    void closingDiscardsPendingHeader();
    void classificationsNeedPermiso8_data();
    void classificationsNeedPermiso8();
    void refreshShowsOtherWorkstationsChanges();
    void gridTitlesAndButtonsInOrder();
    void longNameAndTitlesStayWhole();
    void tilingThreeWindowsKeepsTheirSize();
    void cancelKeyDiscardsPendingHeader_data();
    void cancelKeyDiscardsPendingHeader();
    void refusedDateStaysTypedAndIsNotSaved();
};

void TstCardEditor::cardIsCreatedOnceForEmployeeWithoutOne()
{
    TestDb db;
    seedCatalogues(db);
    LoggedInApp app(db);
    QVERIFY(app.loggedIn);

    // Employee 00002 has no card yet, so opening the window inserts one TRESP row.
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00002"));
    QVERIFY(card);
    QCOMPARE(card->caption(), QStringLiteral("Tarjeta de - LUIS GÓMEZ"));
    QCOMPARE(card->lblEmpleado->text(), QStringLiteral("LUIS GÓMEZ"));
    // The new row must hold the employee code and the values 2 and 1 in position and unit, with no
    // date and no remarks. Its key is what edCODTARJETA shows.
    QSqlQuery q = db.db().exec(QStringLiteral(
        "select EMPLEADO, PUESTO, UNIDADOPERATIVA, FECHA, OBSERVACIONES, CODTARJETA from TRESP"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("00002"));
    QCOMPARE(q.value(1).toInt(), 2);
    QCOMPARE(q.value(2).toInt(), 1);
    QVERIFY(q.value(3).isNull());
    QVERIFY(q.value(4).isNull());
    QCOMPARE(card->edCODTARJETA->text(), q.value(5).toString());
    QVERIFY(!q.next());
    // A new card opens with no pending edit, so the status label stays hidden.
    QVERIFY(card->lblEstado->isHidden());

    // Opened again, closed or not, the same card shows.
    QCOMPARE(openCardOf(QStringLiteral("1"), QStringLiteral("00002")), card);
    card->closeWindow();
    // Closing only schedules deletion. Flushing deferred deletes is what brings the count of card
    // windows to zero.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(cardWindowCount(), 0);
    QVERIFY(openCardOf(QStringLiteral("1"), QStringLiteral("00002")));
    // Reopening after the close finds the existing card instead of inserting a second row.
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from TRESP")).toInt(), 1);
}

void TstCardEditor::headerShowsEmployeesPresentPositionAndUnit()
{
    TestDb db;
    seedCatalogues(db);
    // The card keeps the position and unit of its day; the header shows today's.
    addCard(db, QStringLiteral("00002"), 1, 2);
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00002"));
    QCOMPARE(card->edbPUESTO->text(), QStringLiteral("AUXILIAR"));
    QCOMPARE(card->edbUNIDAD->text(), QStringLiteral("CONTABILIDAD"));
    QCOMPARE(card->edEMPLEADO->text(), QStringLiteral("00002"));
    QCOMPARE(card->edbEMPLEADO->text(), QStringLiteral("LUIS GÓMEZ"));

    // Ana's header reads her address from the employee record.
    TFTarjeta* ana = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    QCOMPARE(ana->mmbDIREMPLEADO->toPlainText(), QStringLiteral("Calle Real 12"));
    QCOMPARE(ana->edbPUESTO->text(), QStringLiteral("CONTADOR"));
}

void TstCardEditor::headerEditNeedsPermiso10_data()
{
    QTest::addColumn<bool>("permiso10");
    QTest::newRow("granted") << true;
    QTest::newRow("refused") << false;
}

void TstCardEditor::headerEditNeedsPermiso10()
{
    QFETCH(bool, permiso10);
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    // An old date and old remarks give both rows a known value to check against.
    db.db().exec(QStringLiteral(
                     "update TRESP set FECHA = '2013-01-10', OBSERVACIONES = 'vieja' where CODTARJETA = :c"),
                 {{QStringLiteral("c"), cardNo}});
    // Flags 3 and 9 are in both rows; only flag 10 differs.
    QList<int> flags{3, 9};
    if (permiso10)
        flags << 10;
    db.addUser(QStringLiteral("U1"), QStringLiteral("USUARIA"), QStringLiteral("clave"), true, flags);
    LoggedInApp app(db, QStringLiteral("clave"));
    QVERIFY(app.loggedIn);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    // The stored 2013-01-10 is shown as 10/01/13.
    QCOMPARE(card->edFECHA->text(), QStringLiteral("10/01/13"));

    ScriptedModal script;
    // Without flag 10, the first keystroke in the date raises the refusal.
    if (!permiso10)
        script.expectMessage(QStringLiteral("No tiene permiso para modificar..."));
    card->edFECHA->setFocus();
    card->edFECHA->setCursorPosition(0);
    // With the text selected, "250314" replaces it and becomes 25/03/14, which is saved as
    // 2014-03-25.
    if (permiso10)
        card->edFECHA->selectAll();
    QTest::keyClicks(card->edFECHA, permiso10 ? QStringLiteral("250314") : QStringLiteral("2"));
    if (permiso10) {
        QVERIFY(card->QTAR->isEditing());
        QVERIFY(!card->lblEstado->isHidden());
        QCOMPARE(card->lblEstado->text(),
                 QStringLiteral("Registro pendiente de guardar, actualmente en edición ..."));
        // Saving hides the status label and leaves a single space as its text.
        card->btnGuardar->click();
        QVERIFY(card->lblEstado->isHidden());
        QCOMPARE(card->lblEstado->text(), QStringLiteral(" "));
        QCOMPARE(storedText(db.db().scalar(QStringLiteral("select FECHA from TRESP"))),
                 QStringLiteral("2014-03-25"));
    } else {
        QVERIFY(!card->QTAR->isEditing());
        QVERIFY(card->lblEstado->isHidden());
        QCOMPARE(card->edFECHA->text(), QStringLiteral("10/01/13"));
        // The remarks box refuses too: a second message is expected and "vieja" stays.
        script.expectMessage(QStringLiteral("No tiene permiso para modificar..."));
        QTest::keyClicks(card->mmOBSERVACIONES, QStringLiteral("x"));
        QCOMPARE(card->mmOBSERVACIONES->toPlainText(), QStringLiteral("vieja"));
        QCOMPARE(storedText(db.db().scalar(QStringLiteral("select FECHA from TRESP"))),
                 QStringLiteral("2013-01-10"));
    }
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstCardEditor::editCurrentLinePermissions_data()
{
    QTest::addColumn<bool>("permiso9");
    QTest::addColumn<bool>("permiso16");
    QTest::addColumn<bool>("operated");
    QTest::addColumn<QString>("refusal"); // empty: the asset editor opens
    const QString operatedRefusal =
        QStringLiteral("No tiene permiso para modificar artículos ya operados ...");
    // Without flag 9, every line is refused with the general message. With 9 but not 16, only an
    // operated line is refused, with its own text. With both, even an operated line opens in the
    // editor.
    QTest::newRow("no 9, line not operated") << false << true << false << kNoAccess;
    QTest::newRow("no 9, operated line") << false << true << true << kNoAccess;
    QTest::newRow("9 without 16, line not operated") << true << false << false << QString();
    QTest::newRow("9 without 16, operated line") << true << false << true << operatedRefusal;
    QTest::newRow("9 and 16, operated line") << true << true << true << QString();
}

void TstCardEditor::editCurrentLinePermissions()
{
    QFETCH(bool, permiso9);
    QFETCH(bool, permiso16);
    QFETCH(bool, operated);
    QFETCH(QString, refusal);
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    // Line A comes first, so locateLine has to move the cursor to line B.
    addLine(db, cardNo, QStringLiteral("A"));
    const qlonglong line = addLine(db, cardNo, QStringLiteral("B"), {{"OPERADO", operated ? 1 : 0}});
    QList<int> flags{3};
    if (permiso9)
        flags << 9;
    if (permiso16)
        flags << 16;
    db.addUser(QStringLiteral("U1"), QStringLiteral("USUARIA"), QStringLiteral("clave"), true, flags);
    LoggedInApp app(db, QStringLiteral("clave"));
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    QVERIFY(card->locateLine(int(line)));

    // The three ways in: the button, Enter in the grid, a double click on the line.
    const std::function<void()> triggers[] = {
        [&] { card->btnArticulos->click(); },
        [&] { QTest::keyClick(card->G1, Qt::Key_Return); },
        [&] {
            // The double click aims at column 2 of the current row, so it lands on the line just
            // located.
            const QRect cell = card->G1->visualRect(card->G1->model()->index(card->DTAR->currentRow(), 2));
            QTest::mouseClick(card->G1->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(card->G1->viewport(), Qt::LeftButton, {}, cell.center());
        },
    };
    for (const auto& trigger : triggers) {
        ScriptedModal script;
        int shownLine = -1, shownCard = -1;
        // The editor is rejected once its line and card keys are read, so nothing is saved between
        // the three triggers.
        if (refusal.isEmpty())
            script.expectDialog(QStringLiteral("TFEdAc"), [&](QDialog* d) {
                auto* editor = static_cast<TFEdAc*>(d);
                shownLine = editor->codigodetalle;
                shownCard = editor->codtarjeta;
                return int(QDialog::Rejected);
            });
        else
            script.expectMessage(refusal);
        trigger();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        if (refusal.isEmpty()) {
            QCOMPARE(shownLine, int(line));
            QCOMPARE(shownCard, int(cardNo));
        }
        // On the same line afterwards.
        QCOMPARE(card->DTAR->integer(QStringLiteral("CODDETALLE")), int(line));
    }
}

void TstCardEditor::operateMarksShownLinesOnceAndOnlyThem()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    // A1 and A2 are open, A3 is already operated, T1 is in transit and R1 is retired.
    const qlonglong open1 = addLine(db, cardNo, QStringLiteral("A1"));
    const qlonglong open2 = addLine(db, cardNo, QStringLiteral("A2"));
    addLine(db, cardNo, QStringLiteral("A3"), {{"OPERADO", 1}});
    const qlonglong inTransit = addLine(db, cardNo, QStringLiteral("T1"), {{"CAMBIO", 1}});
    const qlonglong retired = addLine(db, cardNo, QStringLiteral("R1"), {{"RETIRADO", 1}});
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    // Only A1 to A3 are listed; in-transit and retired lines stay off the grid.
    QCOMPARE(shownCodes(card), (QStringList{"A1", "A2", "A3"}));
    // With A3 current, rows 0 and 1 show their normal colour, red for lines not yet operated.
    card->DTAR->setCurrentRow(2);
    QCOMPARE(textColor(card->G1, 0), QColor(Qt::red));
    QCOMPARE(textColor(card->G1, 1), QColor(Qt::red));
    // The current row: background F1F1F1, navy text.
    QCOMPARE(textColor(card->G1, 2), QColor(0, 0, 0x80));
    QCOMPARE(card->G1->model()->index(2, 0).data(Qt::BackgroundRole).value<QColor>(),
             QColor(0xF1, 0xF1, 0xF1));

    const QString question =
        QStringLiteral("Confirme por favor que realmente desea operar la tarjeta seleccionada?...");
    {
        // Answering Cancel leaves every line as it was.
        ScriptedModal script;
        script.expectMessage(question, ui::Answer::Cancel);
        card->btnOperar->click();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QCOMPARE(script.lastIcon, ui::Icon::Question);
        QCOMPARE(script.lastButtons, ui::Buttons::OkCancel);
        QCOMPARE(lineValue(db, open1, QStringLiteral("OPERADO")).toInt(), 0);
    }
    // Operating twice still counts three operated lines, A1, A2 and A3. T1 and R1 stay untouched,
    // the cursor stays on A3, and rows 0 and 1 turn black.
    for (int round = 0; round < 2; ++round) {
        ScriptedModal script;
        script.expectMessage(question, ui::Answer::Ok);
        card->btnOperar->click();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from DTRESP where OPERADO = 1")).toInt(), 3);
        QCOMPARE(lineValue(db, open2, QStringLiteral("OPERADO")).toInt(), 1);
        QCOMPARE(lineValue(db, inTransit, QStringLiteral("OPERADO")).toInt(), 0);
        QCOMPARE(lineValue(db, retired, QStringLiteral("OPERADO")).toInt(), 0);
        QCOMPARE(card->DTAR->currentRow(), 2);
        QCOMPARE(textColor(card->G1, 0), QColor(Qt::black));
        QCOMPARE(textColor(card->G1, 1), QColor(Qt::black));
    }
}

// A card longer than the grid's page: the grid reads on as it is walked, and "Operar" reaches the
// lines not read yet.
void TstCardEditor::longCardReadsOnAndOperatesEveryLine()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    QStringList all;
    for (int i = 1; i <= 7; ++i) {
        all << QStringLiteral("L%1").arg(i);
        addLine(db, cardNo, all.last());
    }
    const qlonglong inTransit = addLine(db, cardNo, QStringLiteral("T1"), {{"CAMBIO", 1}});
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    // With a page of 2, only two rows are read. The total counts the seven L lines and leaves T1
    // out.
    card->DTAR->setPageSize(2);
    card->DTAR->requery();
    QCOMPARE(card->DTAR->rowCount(), 2);
    QCOMPARE(card->DTAR->totalRowCount(), 7);

    QStringList walked;
    // first, next and eof walk past the page, reading the other five lines on the way.
    for (card->DTAR->first(); !card->DTAR->eof(); card->DTAR->next())
        walked << card->DTAR->text(QStringLiteral("CODIGO"));
    QCOMPARE(walked, all);

    // Requerying goes back to two loaded rows, so operating has to reach five lines not yet read.
    card->DTAR->requery();
    ScriptedModal script;
    script.expectMessage(
        QStringLiteral("Confirme por favor que realmente desea operar la tarjeta seleccionada?..."),
        ui::Answer::Ok);
    card->btnOperar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // All seven L lines end up operated, while T1 stays at 0.
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from DTRESP where OPERADO = 1")).toInt(), 7);
    QCOMPARE(lineValue(db, inTransit, QStringLiteral("OPERADO")).toInt(), 0);
}

void TstCardEditor::titleClickSortsStoredColumnsOnly()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    // Lines are added as C, A, B, with costs of 10, 30 and 20 times 10000.
    addLine(db, cardNo, QStringLiteral("C"), {{"CODCLASI", QStringLiteral("07")}, {"COSTO", 10 * 10000}});
    addLine(db, cardNo, QStringLiteral("A"), {{"CODCLASI", QStringLiteral("0101")}, {"COSTO", 30 * 10000}});
    addLine(db, cardNo, QStringLiteral("B"), {{"CODCLASI", QStringLiteral("07")}, {"COSTO", 20 * 10000}});
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    auto* header = card->G1->horizontalHeader();
    const QStringList byNumber{"C", "A", "B"};
    // Before any click, the rows keep the order in which they were added.
    QCOMPARE(shownCodes(card), byNumber);
    ScriptedModal script;             // no message of any kind
    // Clicking Clasificación, or Importe below, leaves the order as it was and raises no message.
    Q_EMIT header->sectionClicked(0); // "Clasificación"
    QCOMPARE(shownCodes(card), byNumber);
    Q_EMIT header->sectionClicked(6); // "Importe"
    QCOMPARE(shownCodes(card), byNumber);
    QCOMPARE(card->G1->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Código artículo"));
    Q_EMIT header->sectionClicked(1);
    QCOMPARE(shownCodes(card), (QStringList{"A", "B", "C"}));
    Q_EMIT header->sectionClicked(1); // always ascending
    QCOMPARE(shownCodes(card), (QStringList{"A", "B", "C"}));
    // Ascending cost gives C at 100000, B at 200000 and A at 300000, hence C, B, A.
    Q_EMIT header->sectionClicked(5); // "Costo"
    QCOMPARE(shownCodes(card), (QStringList{"C", "B", "A"}));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstCardEditor::namesakesShareOneWindow()
{
    TestDb db;
    seedCatalogues(db);
    addCard(db, QStringLiteral("00001"));
    addCard(db, QStringLiteral("00003"), 2, 2);
    LoggedInApp app(db);
    TFTarjeta* first = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    openCardOf(QStringLiteral("1"), QStringLiteral("00002"));
    // Asking for employee 00003 brings back the window already open for 00001, which keeps its
    // employee code. With 00002's window, that makes two.
    TFTarjeta* second = openCardOf(QStringLiteral("2"), QStringLiteral("00003"));
    QCOMPARE(second, first);
    QCOMPARE(first->employeeCode(), QStringLiteral("00001"));
    QCOMPARE(cardWindowCount(), 2);
    // The reused window is brought to the front.
    QCOMPARE(app.main->mdiArea()->activeSubWindow()->widget(), first);
}

void TstCardEditor::printCardThroughFormatChooser_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("printed");
    // item is the list row picked, ok chooses OK or Cancelar, and printed is the expected
    // "format/card" record.
    QTest::newRow("format 1") << 0 << true << "0/%1";
    QTest::newRow("more details") << 1 << true << "1/%1";
    QTest::newRow("cancelled") << 1 << false << "";
    // -1 leaves nothing marked, so nothing prints even though OK is pressed.
    QTest::newRow("nothing chosen") << -1 << true << "";
}

void TstCardEditor::printCardThroughFormatChooser()
{
    QFETCH(int, item);
    QFETCH(bool, ok);
    QFETCH(QString, printed);
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    LoggedInApp app(db);
    PrintCalls calls;
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFSFor"), [&](QDialog* d) {
        auto* chooser = static_cast<TFSFor*>(d);
        // The checks run in an immediately called lambda because QCOMPARE returns from its
        // function on failure, and the handler must still return an int.
        [&] {
            QCOMPARE(chooser->windowTitle(), QStringLiteral("Selección de formato"));
            QCOMPARE(chooser->lbFormatos->count(), 2);
            QCOMPARE(chooser->lbFormatos->item(0)->text(),
                     QStringLiteral("Tarjeta de responsabilidad formato 1"));
            QCOMPARE(chooser->lbFormatos->item(1)->text(),
                     QStringLiteral("Tarjeta de responsabilidad con más detalles"));
            QCOMPARE(chooser->btnCancelar->text(), QStringLiteral("Cancelar"));
            // The list has the focus as the chooser shows.
            QCOMPARE(chooser->focusWidget(), chooser->lbFormatos);
        }();
        // Clearing the selection first lets the -1 row mean that nothing is chosen.
        chooser->lbFormatos->clearSelection();
        if (item >= 0)
            chooser->lbFormatos->setCurrentRow(item);
        (ok ? chooser->btnOK : chooser->btnCancelar)->click();
        // The chooser's own result is handed back as the dialog's answer.
        return chooser->result();
    });
    card->btnImprimirFicha->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // "0/%1" stands for format 0 printed for this card's key.
    QCOMPARE(calls.cards, printed.isEmpty() ? QStringList() : QStringList{printed.arg(cardNo)});
}

void TstCardEditor::enterPrintsTheMarkedFormat_data()
{
    QTest::addColumn<QList<int>>("keys"); // pressed on the list before Enter; Qt::Key_Space with Ctrl
    QTest::addColumn<QString>("printed");
    QTest::newRow("at once") << QList<int>{} << "0/%1";
    QTest::newRow("down") << QList<int>{Qt::Key_Down} << "1/%1";
    QTest::newRow("down and up") << QList<int>{Qt::Key_Down, Qt::Key_Up} << "0/%1";
    // Ctrl+Space on the current item takes its mark off, and Enter then prints nothing.
    QTest::newRow("mark taken off") << QList<int>{Qt::Key_Space} << "";
}

// What the list shows marked is what Enter prints; with nothing marked, OK cannot be pressed.
void TstCardEditor::enterPrintsTheMarkedFormat()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, printed);
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    LoggedInApp app(db);
    PrintCalls calls;
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFSFor"), [&](QDialog* d) {
        auto* chooser = static_cast<TFSFor*>(d);
        QListWidget* list = chooser->lbFormatos;
        for (int key : keys)
            QTest::keyClick(list, Qt::Key(key), key == Qt::Key_Space ? Qt::ControlModifier : Qt::NoModifier);
        [&] {
            const QList<QListWidgetItem*> marked = list->selectedItems();
            // OK is enabled exactly when some item is marked, and the marked item must be the
            // current one.
            QCOMPARE(chooser->btnOK->isEnabled(), !marked.isEmpty());
            if (!marked.isEmpty())
                QCOMPARE(marked.first(), list->currentItem());
        }();
        // Enter on the list closes the chooser; its result decides whether anything prints.
        QTest::keyClick(list, Qt::Key_Return);
        return chooser->result();
    });
    card->btnImprimirFicha->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(calls.cards, printed.isEmpty() ? QStringList() : QStringList{printed.arg(cardNo)});
}

void TstCardEditor::labelsNeedPermiso7AndUseOwnCard()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong anaCard = addCard(db, QStringLiteral("00001"));
    const qlonglong luisCard = addCard(db, QStringLiteral("00002"), 2);
    addLine(db, anaCard, QStringLiteral("A1"));
    const qlonglong a2 = addLine(db, anaCard, QStringLiteral("A2"));
    addLine(db, luisCard, QStringLiteral("L1"));
    // This user has flag 3 only.
    db.addUser(QStringLiteral("U1"), QStringLiteral("SIN ETIQUETAS"), QStringLiteral("sin"), true, {3});
    {
        LoggedInApp app(db, QStringLiteral("sin"));
        PrintCalls calls;
        TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
        ScriptedModal script;
        // Two refusals are expected, one for each label button, and no label is printed.
        script.expectMessage(kNoAccess).expectMessage(kNoAccess);
        card->btnImprimirTodas->click();
        card->btnImprimirSelec->click();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QVERIFY(calls.labels.isEmpty());
    }
    // A second login, with LoggedInApp's default arguments, starts after the block above has ended
    // its own login and recorders.
    LoggedInApp app(db);
    PrintCalls calls;
    TFTarjeta* ana = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    TFTarjeta* luis = openCardOf(QStringLiteral("1"), QStringLiteral("00002"));
    QVERIFY(ana != luis);
    // Copies range from 1 to 1000 and start at 1.
    QCOMPARE(ana->spCopias->minimum(), 1);
    QCOMPARE(ana->spCopias->maximum(), 1000);
    QCOMPARE(ana->spCopias->value(), 1);
    ana->spCopias->setValue(3);
    ana->locateLine(int(a2));
    ScriptedModal script;
    ana->btnImprimirTodas->click();
    // Printing all loads Ana's two lines, A1 and A2, into Qeti.
    QCOMPARE(DM1->Qeti->rowCount(), 2);
    ana->btnImprimirSelec->click();
    // Printing the selection loads only the current line, A2.
    QCOMPARE(DM1->QETI1->text(QStringLiteral("CODIGO")), QStringLiteral("A2"));
    luis->btnImprimirTodas->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(calls.labels, (QStringList{QStringLiteral("%1/0/1").arg(anaCard),
                                        QStringLiteral("%1/%2/3").arg(anaCard).arg(a2),
                                        QStringLiteral("%1/0/1").arg(luisCard)}));
}

void TstCardEditor::closingDiscardsPendingHeader()
{
    TestDb db;
    seedCatalogues(db);
    addCard(db, QStringLiteral("00001"));
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    // Typing in the remarks starts an edit.
    QTest::keyClicks(card->mmOBSERVACIONES, QStringLiteral("sin guardar"));
    QVERIFY(card->QTAR->isEditing());
    // Nothing is expected: closing with a pending edit must not ask anything.
    ScriptedModal script;
    card->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(cardWindowCount(), 0);
    // The typed remarks never reach the database, which still holds null.
    QVERIFY(db.db().scalar(QStringLiteral("select OBSERVACIONES from TRESP")).isNull());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstCardEditor::classificationsNeedPermiso8_data()
{
    QTest::addColumn<bool>("permiso8");
    QTest::newRow("granted") << true;
    QTest::newRow("refused") << false;
}

void TstCardEditor::classificationsNeedPermiso8()
{
    QFETCH(bool, permiso8);
    TestDb db;
    seedCatalogues(db);
    addCard(db, QStringLiteral("00001"));
    db.addUser(QStringLiteral("U1"), QStringLiteral("USUARIA"), QStringLiteral("clave"), true,
               permiso8 ? QList<int>{3, 8} : QList<int>{3});
    LoggedInApp app(db, QStringLiteral("clave"));
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    ScriptedModal script;
    if (permiso8)
        script.expectDialog(QStringLiteral("TFClas"), [](QDialog*) { return int(QDialog::Rejected); });
    else
        script.expectMessage(kNoAccess);
    card->btnClasificaciones->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstCardEditor::refreshShowsOtherWorkstationsChanges()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    addLine(db, cardNo, QStringLiteral("A"));
    const qlonglong b = addLine(db, cardNo, QStringLiteral("B"));
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    // The cursor is put on B before the data changes.
    card->locateLine(int(b));
    // Meanwhile, at another workstation:
    addLine(db, cardNo, QStringLiteral("0"));
    db.db().exec(QStringLiteral(
        "update EMPLEADOS set PUESTO = 2, DIRECCION = 'Avenida 5' where CODEMPLEADO = '00001'"));
    db.db().exec(QStringLiteral("update TRESP set OBSERVACIONES = 'revisada'"));
    // Changes made behind the window stay unseen until Actualizar is pressed.
    QCOMPARE(shownCodes(card), (QStringList{"A", "B"}));
    card->btnActualizar->click();
    // The new line "0" was added last and is listed last, after A and B, so the order is not by
    // code.
    QCOMPARE(shownCodes(card), (QStringList{"A", "B", "0"}));
    // The cursor stays on B through the refresh.
    QCOMPARE(card->DTAR->integer(QStringLiteral("CODDETALLE")), int(b));
    // The header and remarks are read again too: position, address and remarks all show the new
    // values.
    QCOMPARE(card->edbPUESTO->text(), QStringLiteral("AUXILIAR"));
    QCOMPARE(card->mmbDIREMPLEADO->toPlainText(), QStringLiteral("Avenida 5"));
    QCOMPARE(card->mmOBSERVACIONES->toPlainText(), QStringLiteral("revisada"));
}

void TstCardEditor::gridTitlesAndButtonsInOrder()
{
    TestDb db;
    seedCatalogues(db);
    addCard(db, QStringLiteral("00001"));
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    auto titles = [](QTableView* grid) {
        QStringList t;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            t << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return t;
    };
    // Column 0 is Clasificación, 5 is Costo and 6 is Importe, the indices clicked in the sorting
    // test.
    QCOMPARE(titles(card->G1),
             (QStringList{"Clasificación", "Código artículo", "Descripción", "Localización", "Cantidad",
                          "Costo", "Importe", "Val. Rescate", "¿Fungible?", "¿Depreciable?", "¿Operado?",
                          "% depreciación", "Fecha de Ingreso", "Depreciación desde:"}));
    QCOMPARE(titles(card->G2),
             (QStringList{"Código Deprec.", "Año:", "Cód. Artículo", "Importe Bruto", "Deprec. Aplicada",
                          "Revaluaciones", "Importe Neto", "Descripción", "Digitador", "Fecha aplicación"}));
    // The right-hand column, top to bottom.
    QList<QPushButton*> side{card->btnClasificaciones, card->btnArticulos, card->btnActualizar,
                             card->btnImprimirFicha,   card->btnOperar,    card->btnImprimirTodas,
                             card->btnImprimirSelec};
    QStringList texts;
    // Each button must sit lower in the card than the one before it.
    for (int i = 0; i < side.size(); ++i) {
        texts << side[i]->text();
        if (i > 0)
            QVERIFY(side[i]->mapTo(card, QPoint()).y() > side[i - 1]->mapTo(card, QPoint()).y());
    }
    // "&" marks the mnemonic letter of each button.
    QCOMPARE(texts, (QStringList{"Clasificaciones", "&Artículos", "Actualizar", "Imprimir ficha", "&Operar",
                                 "&Imprimir todas", "Imprimir &Selec."}));
    QCOMPARE(card->btnGuardar->text(), QStringLiteral("&Guardar"));
    QCOMPARE(card->btnCancelar->text(), QStringLiteral("&Cancelar"));
}

void TstCardEditor::cancelKeyDiscardsPendingHeader_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Escape") << true;
    QTest::newRow("\"&Cancelar\"") << false;
}

void TstCardEditor::cancelKeyDiscardsPendingHeader()
{
    QFETCH(bool, byKey);
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    db.db().exec(QStringLiteral("update TRESP set OBSERVACIONES = 'vieja' where CODTARJETA = :c"),
                 {{QStringLiteral("c"), cardNo}});
    LoggedInApp app(db);
    // The main window is shown and made active before keys are typed and pressed in the card.
    app.main->show();
    QApplication::setActiveWindow(app.main);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    ScriptedModal script; // no message of any kind
    card->mmOBSERVACIONES->setFocus();
    // The cursor goes to the end so that " y nueva" is appended to "vieja".
    card->mmOBSERVACIONES->moveCursor(QTextCursor::End);
    QTest::keyClicks(card->mmOBSERVACIONES, QStringLiteral(" y nueva"));
    QVERIFY(card->QTAR->isEditing());
    QVERIFY(!card->lblEstado->isHidden());
    if (byKey)
        QTest::keyClick(card->mmOBSERVACIONES, Qt::Key_Escape);
    else
        card->btnCancelar->click();
    // Either way, the edit ends, the status label hides, and "vieja" is back both in the box and
    // in the database.
    QVERIFY(!card->QTAR->isEditing());
    QVERIFY(card->lblEstado->isHidden());
    QCOMPARE(card->mmOBSERVACIONES->toPlainText(), QStringLiteral("vieja"));
    QCOMPARE(db.db().scalar(QStringLiteral("select OBSERVACIONES from TRESP")).toString(),
             QStringLiteral("vieja"));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstCardEditor::refusedDateStaysTypedAndIsNotSaved()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    db.db().exec(QStringLiteral("update TRESP set FECHA = '2013-01-10' where CODTARJETA = :c"),
                 {{QStringLiteral("c"), cardNo}});
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    // 31/02/07 was stored as 2007-12-31 before.
    ScriptedModal script;
    script.expectMessage(QStringLiteral("La fecha no es válida."));
    // "310207" becomes 31/02/07, a day that February does not have.
    typeOver(card->edFECHA, QStringLiteral("310207"));
    card->btnGuardar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The refused text stays as typed, focus stays on the date and the edit is still pending.
    QCOMPARE(card->edFECHA->text(), QStringLiteral("31/02/07"));
    QCOMPARE(card->edFECHA->window()->focusWidget(), card->edFECHA);
    QVERIFY(card->QTAR->isEditing());
    QCOMPARE(storedText(db.db().scalar(QStringLiteral("select FECHA from TRESP"))),
             QStringLiteral("2013-01-10"));

    // Mended, it is saved as shown.
    typeOver(card->edFECHA, QStringLiteral("280207"));
    card->btnGuardar->click();
    QCOMPARE(storedText(db.db().scalar(QStringLiteral("select FECHA from TRESP"))),
             QStringLiteral("2007-02-28"));
}

void TstCardEditor::longNameAndTitlesStayWhole()
{
    // The house style is applied to the whole application. The guard clears the style sheet when
    // the test ends, failures included, so later tests run unstyled.
    applyHouseStyle(*qApp);
    auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    TestDb db;
    seedCatalogues(db);
    // 21 characters of name, 60 X and 15 more characters make 96 in all.
    const QString longName = QStringLiteral("MARÍA DE LOS ÁNGELES ") + QStringLiteral("X").repeated(60) +
                             QStringLiteral(" FIN DEL NOMBRE");
    db.insert(
        QStringLiteral("EMPLEADOS"),
        {{"CODEMPLEADO", QStringLiteral("00009")}, {"UNIDADOP", 1}, {"NOMBRE", longName}, {"PUESTO", 1}});
    addCard(db, QStringLiteral("00009"));
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00009"));
    QVERIFY(card);
    // The window is maximised and events are processed so the layout is settled before any size is
    // read.
    card->subWindow()->showMaximized();
    QCoreApplication::processEvents();
    // For a look at the window: VELMORA_DUMP_DIR=/tmp/x saves a picture of it there.
    if (const QString dir = qEnvironmentVariable("VELMORA_DUMP_DIR"); !dir.isEmpty())
        TFMain::instance()->grab().save(dir + QStringLiteral("/tarjeta-nombre-largo.png"));

    // The footer shortens the name in its middle and shows it whole in its tool tip.
    auto* footer = qobject_cast<ui::ElidedLabel*>(card->lblEmpleado);
    QVERIFY(footer);
    QCOMPARE(footer->text(), longName);
    // The footer is painted once before its shortened text is read.
    footer->grab();
    const QString shown = footer->shownText();
    // 0x2026 is the ellipsis. The name must keep its start and its end, with the ellipsis between
    // them.
    QVERIFY2(shown.startsWith(QStringLiteral("MARÍA")) && shown.endsWith(QStringLiteral("NOMBRE")) &&
                 shown.contains(QChar(0x2026)),
             qPrintable(shown));
    QCOMPARE(footer->toolTip(), longName);
    // The tab keeps a sensible width and names the window whole in its tool tip.
    QTabBar* tabs = TFMain::instance()->ttb1;
    int tab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == card->caption())
            tab = i;
    QVERIFY(tab >= 0);
    // The tab may be at most 340 pixels wide; its width is printed on failure.
    QVERIFY2(tabs->tabRect(tab).width() <= 340, qPrintable(QString::number(tabs->tabRect(tab).width())));
    QCOMPARE(tabs->tabToolTip(tab), card->caption());

    // Every grid title shows whole.
    for (QTableView* grid : {card->G1, card->G2})
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                QVERIFY2(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c),
                         qPrintable(grid->model()->headerData(c, Qt::Horizontal).toString()));
    // The side buttons keep a gap, and the frame holds its caption.
    QList<QWidget*> side{card->btnClasificaciones, card->btnArticulos, card->btnActualizar,
                         card->btnImprimirFicha,   card->btnOperar,    card->btnImprimirTodas};
    for (int i = 1; i < side.size(); ++i)
        QVERIFY(side[i]->geometry().top() - side[i - 1]->geometry().bottom() >= 3);
    auto* frame = card->findChild<QGroupBox*>(QStringLiteral("gbImprimirSelec"));
    QVERIFY(frame);
    // The frame must leave 16 pixels beyond its caption's width.
    QVERIFY(frame->width() >= frame->fontMetrics().horizontalAdvance(frame->title()) + 16);
    // Its caption sits on the frame: the box's first child starts below the caption's line.
    QVERIFY(card->btnImprimirSelec->y() >= frame->fontMetrics().height());
    QVERIFY(frame->geometry().top() - card->btnImprimirTodas->geometry().bottom() >= 3);
}

void TstCardEditor::tilingThreeWindowsKeepsTheirSize()
{
    TestDb db;
    seedCatalogues(db);
    db.insert(QStringLiteral("EMPLEADOS"), {{"CODEMPLEADO", QStringLiteral("00004")},
                                            {"UNIDADOP", 2},
                                            {"NOMBRE", QStringLiteral("JULIO ROSALES")},
                                            {"PUESTO", 2}});
    for (const char* code : {"00001", "00002", "00004"})
        addCard(db, QString::fromLatin1(code));
    LoggedInApp app(db);
    QList<TFTarjeta*> cards{openCardOf(QStringLiteral("1"), QStringLiteral("00001")),
                            openCardOf(QStringLiteral("1"), QStringLiteral("00002")),
                            openCardOf(QStringLiteral("2"), QStringLiteral("00004"))};
    // Three distinct windows, one per employee.
    QCOMPARE(QSet<TFTarjeta*>(cards.begin(), cards.end()).size(), 3);
    for (TFTarjeta* c : cards)
        QVERIFY(c);
    TFMain* main = TFMain::instance();
    // At 1024 pixels wide, three cards of at least 640 each would need 1920, so they cannot all
    // fit.
    main->resize(1024, 700);
    QCoreApplication::processEvents();
    main->tileVertical();
    QCoreApplication::processEvents();
    // Side by side, none narrower than its minimum nor over another: the workspace scrolls instead.
    std::sort(cards.begin(), cards.end(),
              [](TFTarjeta* a, TFTarjeta* b) { return a->subWindow()->x() < b->subWindow()->x(); });
    for (int i = 0; i < cards.size(); ++i) {
        QVERIFY(cards[i]->minimumWidth() >= 640);
        QVERIFY(cards[i]->width() >= cards[i]->minimumWidth());
        if (i > 0)
            QVERIFY(cards[i]->subWindow()->x() >= cards[i - 1]->subWindow()->geometry().right());
    }
    // The header boxes keep room for their texts.
    QVERIFY(cards[0]->edbEMPLEADO->width() >=
            cards[0]->edbEMPLEADO->fontMetrics().horizontalAdvance(QStringLiteral("ANA PÉREZ")));
}

QTEST_MAIN(TstCardEditor)
#include "tst_card_editor.moc"
