/*
 * Tests for the TFBajas window, where one open disposal document (a BAJAS row) is entered for a
 * card. Its header is saved or cancelled, card lines move between the left list Dtar and the right
 * list QDBajas, and "Operar" retires the chosen lines. Each test seeds a fresh TestDb, logs in and
 * opens the window with MenuCommand::Bajas, then drives buttons and keys and checks the database
 * through lineState, lineValue and disposalValue. In the lineState strings, choosing a line sets
 * the middle field to 1 and records the document number. Operating sets the first field to 1 and
 * the middle back to 0. A line no document touched reads 0/0/0. ScriptedModal holds the expected
 * messages in order, with the answer to give, and verifyDone checks that each was shown.
 */
#include "DisposalFixture.h"

#include "movements/DisposalDocument.h"
#include "movements/TFBajas.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestEngine.h"
#include "tests/support/WindowInspector.h"
#include "ui/DatasetModel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

using namespace velmora;
using namespace velmora::test;

namespace {

// The window's exact texts; ScriptedModal compares messages to these strings.
const QString kNoDelete = QStringLiteral("No es posible eliminar ningún registro...");
const QString kConfirm =
    QStringLiteral("Confirme que desea retirar definitivamente los activos seleccionados...");

// Every disposal window now open, used to prove that the window opens only once.
QList<TFBajas*> disposalWindows()
{
    QList<TFBajas*> found;
    for (QWidget* w : TFMain::instance()->childWindows())
        if (auto* b = qobject_cast<TFBajas*>(w))
            found << b;
    return found;
}

// Returns nullptr when the command opened no window, for example when it was refused.
TFBajas* openDisposals()
{
    TFMain::instance()->runCommand(MenuCommand::Bajas);
    QCoreApplication::processEvents();
    const auto all = disposalWindows();
    return all.isEmpty() ? nullptr : all.first();
}

// CODIGO of each loaded row, in dataset order. With a small page size only the loaded rows appear.
QStringList codes(const Dataset* ds)
{
    QStringList out;
    for (int r = 0; r < ds->rowCount(); ++r)
        out << ds->valueAt(r, QStringLiteral("CODIGO")).toString();
    return out;
}

// Documents not yet operated; at most one is expected at a time.
int openDocuments(TestDb& db)
{
    return db.db().scalar(QStringLiteral("select count(*) from BAJAS where OPERADO = 0")).toInt();
}

// Opens the cell editor of `column` on the current row of the grid's dataset, types `text` and presses Enter.
void typeInCell(QTableView* grid, int column, const QString& text)
{
    // The row comes from the dataset's current row, not the view's, and the cast requires the
    // grid's model to be a ui::DatasetModel.
    const int row = static_cast<ui::DatasetModel*>(grid->model())->dataset()->currentRow();
    const QModelIndex index = grid->model()->index(row, column);
    grid->setFocus();
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(index));
    QVERIFY2(editor, "the cell has no text editor");
    // Selecting all first makes the typed text replace the cell's value instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over once the key has been processed.
    QCoreApplication::processEvents();
}

} // namespace

class TstDisposalsWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menuNeedsPermiso6AndOpensOnce_data();
    void menuNeedsPermiso6AndOpensOnce();
    void headerCommandsAndTheirMessages();
    void firstChoiceSavesTheNewDocument();
    void quantityStaysInViewOnTheSmallestScreen();
    void gridCellsChooseAndRefuseDeletionAndInsertion();
    void changingTheCardUnchoosesEveryLine();
    void longListsCountAndMoveEveryLine();
    void operateRetiresTheChosenLines();
    void operateFailingChangesNothing();
    void operateWaitsForARefusedDate();
    void anotherWorkstationsOpenDocumentBlocksANewOne();
};

void TstDisposalsWindow::menuNeedsPermiso6AndOpensOnce_data()
{
    // Run with a user who holds permission 6 and with one who holds only 14.
    QTest::addColumn<bool>("permiso6");
    QTest::newRow("granted") << true;
    QTest::newRow("refused") << false;
}

void TstDisposalsWindow::menuNeedsPermiso6AndOpensOnce()
{
    QFETCH(bool, permiso6);
    TestDb db;
    seedCatalogues(db);
    db.addUser(QStringLiteral("U1"), QStringLiteral("USUARIA"), QStringLiteral("clave"), true,
               permiso6 ? QList<int>{6} : QList<int>{14});
    LoggedInApp app(db, QStringLiteral("clave"));
    QVERIFY(app.loggedIn);
    ScriptedModal script;
    if (!permiso6)
        script.expectMessage(QStringLiteral("No tiene permiso para acceder..."));
    TFBajas* w = openDisposals();
    // A refused open must show its message and open no window.
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    if (!permiso6) {
        QVERIFY(!w);
        return;
    }
    QVERIFY(w);
    QCOMPARE(w->caption(), QStringLiteral("Bajas de activos fijos"));
    // A second menu run returns the same window, not a new one.
    QCOMPARE(openDisposals(), w);
    QCOMPARE(disposalWindows().size(), 1);
    const QStringList buttons{w->btnAgregar->text(), w->btnGuardar->text(), w->btnCancelar->text(),
                              w->btnOperar->text()};
    QCOMPARE(buttons, (QStringList{"&Agregar", "&Guardar", "&Cancelar", "Operar"}));
    QCOMPARE(w->btnEnviarTodos->toolTip(), QStringLiteral("Envía todos los artículos "));
    QCOMPARE(w->G1Model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Seleccionar"));
    // The left grid has exactly one column more than the right one.
    QCOMPARE(w->G1Model->columnCount(), w->G2Model->columnCount() + 1);
    QCOMPARE(w->lblRegistros1->text(), QStringLiteral("0 Registros ..."));

    // Closing discards a document still being entered.
    w->btnAgregar->click();
    // Closing with an unsaved header writes no BAJAS row, and a reopened window starts with no
    // document and is not editing.
    QTest::keyClicks(w->mmJUSTIFICACION, QStringLiteral("Sin guardar"));
    w->closeWindow();
    // Delivers the closed window's deferred deletion, so the list of windows no longer holds it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(disposalWindows().isEmpty());
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from BAJAS")).toInt(), 0);
    w = openDisposals();
    QCOMPARE(w->documentNumber(), 0);
    QVERIFY(!w->Qbajas->isEditing());
}

void TstDisposalsWindow::headerCommandsAndTheirMessages()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    addCommittedLine(db, card, QStringLiteral("A"));
    addCommittedLine(db, card, QStringLiteral("B"));
    addLine(db, card, QStringLiteral("DRAFT"));
    addCommittedLine(db, card, QStringLiteral("GONE"), {{"RETIRADO", 1}});
    LoggedInApp app(db);
    // Makes the main window active so focus and typing behave as they do for a user.
    QApplication::setActiveWindow(app.main);
    TFBajas* w = openDisposals();
    QVERIFY(w);
    QVERIFY(w->lblTarjeta->text().isEmpty());

    ScriptedModal script;
    // Nothing to operate yet: no question.
    w->btnOperar->click();
    w->btnAgregar->click();
    QVERIFY(w->Qbajas->isEditing());
    // Guardar turns red while the header is being edited and gray again once it is saved.
    QVERIFY(w->btnGuardar->styleSheet().contains(QLatin1String("red")));
    // A new header is dated today, shown as dd/MM/yy.
    QCOMPARE(w->edFECHA->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yy")));
    // A card number that does not exist gives the label message and an empty left list.
    typeOver(w->edCODTARJETA, QString::number(card + 50));
    QCOMPARE(w->lblTarjeta->text(), QStringLiteral("No existe la tarjeta seleccionada"));
    QVERIFY(w->Dtar->isEmpty());
    QCOMPARE(w->lblRegistros1->text(), QStringLiteral("0 Registros ..."));
    script.expectMessage(QStringLiteral(
        "Aún no ha agregado el código de la tarjeta de la cual va a dar de baja los activos..."));
    // Saving without a valid card is refused; the header stays in editing and no row is written.
    w->btnGuardar->click();
    QVERIFY(w->Qbajas->isEditing());
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from BAJAS")).toInt(), 0);
    // Pressing Agregar while a header is still unsaved asks for a save first.
    script.expectMessage(QStringLiteral("Guarde primero sus datos por favor..."));
    w->btnAgregar->click();

    // A real card clears the label and loads its committed, unretired lines A and B. DRAFT (not
    // committed) and GONE (retired) stay out.
    typeOver(w->edCODTARJETA, QString::number(card));
    QVERIFY(w->lblTarjeta->text().isEmpty());
    QCOMPARE(codes(w->Dtar), (QStringList{"A", "B"}));
    QCOMPARE(w->lblRegistros1->text(), QStringLiteral("2 Registros ..."));
    QTest::keyClicks(w->mmJUSTIFICACION, QStringLiteral("Equipo roto"));
    w->btnGuardar->click();
    QVERIFY(!w->Qbajas->isEditing());
    QVERIFY(w->btnGuardar->styleSheet().contains(QLatin1String("gray")));
    // Saving assigns the document number and shows it in edCODIGOBAJAS.
    const int doc = w->documentNumber();
    QVERIFY(doc > 0);
    QCOMPARE(w->edCODIGOBAJAS->text(), QString::number(doc));
    QCOMPARE(disposalValue(db, doc, QStringLiteral("JUSTIFICACION")).toString(),
             QStringLiteral("Equipo roto"));
    QCOMPARE(disposalValue(db, doc, QStringLiteral("FECHA")).toDate(), QDate::currentDate());
    // The employee and unit come from the card.
    QCOMPARE(w->cbEMPLEADO->currentText(), QStringLiteral("ANA PÉREZ"));
    QCOMPARE(w->cbUNIDADOPERATIVA->currentText(), QStringLiteral("CONTABILIDAD"));

    // Once a document is open, Agregar is refused with kOnlyOneOpen.
    script.expectMessage(DisposalDocument::kOnlyOneOpen);
    w->btnAgregar->click();
    // Esc discards a pending change of the header.
    w->mmJUSTIFICACION->setFocus();
    QTest::keyClicks(w->mmJUSTIFICACION, QStringLiteral(" x"));
    QVERIFY(w->Qbajas->isEditing());
    // Esc reverts the memo to its saved text and leaves editing.
    QTest::keyClick(w->mmJUSTIFICACION, Qt::Key_Escape);
    QVERIFY(!w->Qbajas->isEditing());
    QCOMPARE(w->mmJUSTIFICACION->toPlainText(), QStringLiteral("Equipo roto"));

    // Opened again later, the open document shows with its card's lines.
    w->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A reopened window finds the open document on its own and loads that card's lines.
    w = openDisposals();
    QCOMPARE(w->documentNumber(), doc);
    QCOMPARE(codes(w->Dtar), (QStringList{"A", "B"}));
    QVERIFY(w->lblTarjeta->text().isEmpty());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstDisposalsWindow::firstChoiceSavesTheNewDocument()
{
    TestDb db;
    seedCatalogues(db);
    // The card records unit 1; its employee is in unit 2 now.
    const qlonglong card = addCard(db, QStringLiteral("00003"), 2, 1);
    const qlonglong a = addCommittedLine(db, card, QStringLiteral("A"));
    const qlonglong b = addCommittedLine(db, card, QStringLiteral("B"));
    const qlonglong c = addCommittedLine(db, card, QStringLiteral("C"));
    LoggedInApp app(db);
    TFBajas* w = openDisposals();
    ScriptedModal script;
    w->btnAgregar->click();
    typeOver(w->edCODTARJETA, QString::number(card));
    // locate makes B the current line. With an unsaved header, ">" first saves the new document
    // and then chooses B.
    QVERIFY(w->Dtar->locate(QStringLiteral("CODDETALLE"), b));
    w->btnEnviar->click();

    const int doc = w->documentNumber();
    QVERIFY(doc > 0);
    QVERIFY(!w->Qbajas->isEditing());
    // The document takes the card's employee and that employee's current unit 2 (BODEGA), not the
    // unit 1 the card records.
    QCOMPARE(disposalValue(db, doc, QStringLiteral("EMPLEADO")).toString(), QStringLiteral("00003"));
    QCOMPARE(disposalValue(db, doc, QStringLiteral("UNIDADOPERATIVA")).toInt(), 2);
    QCOMPARE(w->cbUNIDADOPERATIVA->currentText(), QStringLiteral("BODEGA"));
    QCOMPARE(lineState(db, b), QStringLiteral("0/1/%1").arg(doc));
    QCOMPARE(codes(w->Dtar), (QStringList{"A", "C"}));
    QCOMPARE(codes(w->QDBajas), (QStringList{"B"}));
    QCOMPARE(w->lblRegistros1->text(), QStringLiteral("2 Registros ..."));
    QCOMPARE(w->lblRegistros2->text(), QStringLiteral("1 Registros ..."));

    // "<" returns the current right-hand line. It stays tied to the document but is no longer
    // chosen, and the left list shows it again only after "Actualizar".
    w->btnRetornar->click();
    QCOMPARE(lineState(db, b), QStringLiteral("0/0/%1").arg(doc));
    w->btnActualizar->click();
    QCOMPARE(codes(w->Dtar), (QStringList{"A", "B", "C"}));
    QVERIFY(w->QDBajas->isEmpty());

    // ">>" chooses all three lines for the same document.
    w->btnEnviarTodos->click();
    QCOMPARE(codes(w->QDBajas), (QStringList{"A", "B", "C"}));
    for (qlonglong line : {a, b, c})
        QCOMPARE(lineState(db, line), QStringLiteral("0/1/%1").arg(doc));
    // Empty left list: ">" and ">>" do nothing, without an error.
    w->btnEnviar->click();
    w->btnEnviarTodos->click();
    // "<<" brings all three back to the left list at once.
    w->btnRetornarTodos->click();
    QCOMPARE(codes(w->Dtar), (QStringList{"A", "B", "C"}));
    // With the right list empty, "<" and "<<" do nothing and show nothing either.
    w->btnRetornar->click();
    w->btnRetornarTodos->click();
    QCOMPARE(w->lblRegistros2->text(), QStringLiteral("0 Registros ..."));
    // None of these clicks started a second document.
    QCOMPARE(openDocuments(db), 1);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

// At 1024 x 768 the two lists share the width: long descriptions and places give up room so that
// each line's quantity is read without scrolling, and take it back on a wider screen.
void TstDisposalsWindow::quantityStaysInViewOnTheSmallestScreen()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    const QVariantMap longTexts{
        {"DESCRIPCION", QStringLiteral("ESCRITORIO EJECUTIVO DE MADERA DE CAOBA CON TRES GAVETAS Y LLAVE")},
        {"LOCALIZACION", QStringLiteral("OFICINA DE GERENCIA GENERAL, SEGUNDO NIVEL, ALA NORTE")}};
    const qlonglong chosen = addCommittedLine(db, card, QStringLiteral("0105/3-/812/2024"), longTexts);
    addCommittedLine(db, card, QStringLiteral("0105/3-/813/2024"), longTexts);
    LoggedInApp app(db);
    // A normal, unmaximized main window at the smallest supported size.
    app.main->showNormal();
    app.main->resize(1024, 768);
    TFBajas* w = openDisposals();
    QVERIFY(w);
    w->btnAgregar->click();
    typeOver(w->edCODTARJETA, QString::number(card));
    QVERIFY(w->Dtar->locate(QStringLiteral("CODDETALLE"), chosen));
    w->btnEnviar->click();
    QCOMPARE(w->Dtar->rowCount(), 1);
    QCOMPARE(w->QDBajas->rowCount(), 1);
    QCoreApplication::processEvents();
    QStringList faults;
    // Of the faults inspectWindow reports, only controls out of view and cut columns count here.
    for (const QString& f : inspectWindow(w, QStringLiteral("Bajas de activos fijos")))
        if (f.contains(QStringLiteral("fuera de la vista")) || f.contains(QStringLiteral("columna cortada")))
            faults << f;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    // The width of G1's column 3 at the narrow size; it must grow once the window is wider.
    const int narrow = w->G1->columnWidth(3);
    app.main->resize(1900, 1000);
    QCoreApplication::processEvents();
    QVERIFY2(w->G1->columnWidth(3) > narrow, qPrintable(QString::number(narrow)));
}

void TstDisposalsWindow::gridCellsChooseAndRefuseDeletionAndInsertion()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    addCommittedLine(db, card, QStringLiteral("A"));
    const qlonglong b = addCommittedLine(db, card, QStringLiteral("B"));
    // An open document already exists, so the window opens on it with its card's lines.
    const int doc = int(addDisposal(db, card, false, QDate::currentDate()));
    LoggedInApp app(db);
    TFBajas* w = openDisposals();
    QCOMPARE(codes(w->Dtar), (QStringList{"A", "B"}));
    ScriptedModal script;

    QVERIFY(w->Dtar->locate(QStringLiteral("CODDETALLE"), b));
    // Row 1 (B) starts unchosen.
    QCOMPARE(w->G1->model()->index(1, 0).data().toString(), QStringLiteral("NO"));
    // Typing SI chooses B in the database at once.
    typeInCell(w->G1, 0, QStringLiteral("SI"));
    QCOMPARE(lineState(db, b), QStringLiteral("0/1/%1").arg(doc));
    // The line changes lists at the next refresh.
    QCOMPARE(codes(w->Dtar), (QStringList{"A", "B"}));
    w->btnActualizar->click();
    QCOMPARE(codes(w->Dtar), (QStringList{"A"}));
    QCOMPARE(codes(w->QDBajas), (QStringList{"B"}));
    QCOMPARE(w->G2->model()->index(0, 0).data().toString(), QStringLiteral("SI"));

    // Only "Seleccionar" (and "CODIGO" on the left) can be typed in.
    QVERIFY(w->G1->model()->flags(w->G1->model()->index(0, 1)) & Qt::ItemIsEditable);
    QVERIFY(!(w->G1->model()->flags(w->G1->model()->index(0, 2)) & Qt::ItemIsEditable));
    QVERIFY(!(w->G2->model()->flags(w->G2->model()->index(0, 1)) & Qt::ItemIsEditable));

    // In both grids, Delete shows kNoDelete once. Insert and Down on the last row add nothing and
    // show nothing, so each grid expects one message.
    for (QTableView* grid : {w->G1, w->G2}) {
        grid->setFocus();
        script.expectMessage(kNoDelete);
        QTest::keyClick(grid, Qt::Key_Delete);
        QTest::keyClick(grid, Qt::Key_Insert);
        QTest::keyClick(grid, Qt::Key_Down);
    }
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(w->Dtar->rowCount(), 1);
    QCOMPARE(w->QDBajas->rowCount(), 1);
    QVERIFY(!w->Dtar->isEditing() && !w->QDBajas->isEditing());
    // The key presses added no line to the database.
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from DTRESP")).toInt(), 2);

    w->G2->setCurrentIndex(w->G2->model()->index(0, 0));
    // Typing NO on the right returns B to the card, still tied to the document.
    typeInCell(w->G2, 0, QStringLiteral("NO"));
    w->btnActualizar->click();
    QCOMPARE(codes(w->Dtar), (QStringList{"A", "B"}));
    QCOMPARE(lineState(db, b), QStringLiteral("0/0/%1").arg(doc));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

// Lists longer than a grid's page: the counts and ">>" / "<<" take every line, read or not.
void TstDisposalsWindow::longListsCountAndMoveEveryLine()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00003"), 2, 1);
    // A second card, whose line X must stay untouched by ">>".
    const qlonglong other = addCard(db, QStringLiteral("00001"), 1, 1);
    QList<qlonglong> lines;
    for (int i = 0; i < 7; ++i)
        lines << addCommittedLine(db, card, QStringLiteral("L%1").arg(i));
    const qlonglong elsewhere = addCommittedLine(db, other, QStringLiteral("X"));
    LoggedInApp app(db);
    TFBajas* w = openDisposals();
    // A page size of 2 means the datasets load two rows at a time, while the labels count every
    // row.
    for (Dataset* ds : {w->Dtar, w->QDBajas})
        ds->setPageSize(2);
    ScriptedModal script;
    w->btnAgregar->click();
    typeOver(w->edCODTARJETA, QString::number(card));
    QCOMPARE(w->Dtar->rowCount(), 2);
    QCOMPARE(w->lblRegistros1->text(), QStringLiteral("7 Registros ..."));

    // ">" saves the new document and moves the first line, so the counts read 6 and 1.
    w->btnEnviar->click();
    const int doc = w->documentNumber();
    QVERIFY(doc > 0);
    QCOMPARE(w->lblRegistros1->text(), QStringLiteral("6 Registros ..."));
    QCOMPARE(w->lblRegistros2->text(), QStringLiteral("1 Registros ..."));

    // ">>" chooses all seven lines, loaded or not, and leaves the other card's line alone.
    w->btnEnviarTodos->click();
    for (qlonglong line : lines)
        QCOMPARE(lineState(db, line), QStringLiteral("0/1/%1").arg(doc));
    QCOMPARE(lineState(db, elsewhere), QStringLiteral("0/0/0"));
    QCOMPARE(w->lblRegistros1->text(), QStringLiteral("0 Registros ..."));
    QCOMPARE(w->lblRegistros2->text(), QStringLiteral("7 Registros ..."));
    // Only one page of the seven chosen lines is loaded on the right.
    QCOMPARE(w->QDBajas->rowCount(), 2);

    // "<<" also returns all seven, not only the loaded ones.
    w->btnRetornarTodos->click();
    for (qlonglong line : lines)
        QCOMPARE(lineState(db, line), QStringLiteral("0/0/%1").arg(doc));
    QCOMPARE(w->lblRegistros1->text(), QStringLiteral("7 Registros ..."));
    QCOMPARE(w->lblRegistros2->text(), QStringLiteral("0 Registros ..."));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstDisposalsWindow::changingTheCardUnchoosesEveryLine()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong first = addCard(db, QStringLiteral("00001"));
    const qlonglong second = addCard(db, QStringLiteral("00002"));
    const qlonglong a = addCommittedLine(db, first, QStringLiteral("A"));
    const qlonglong b = addCommittedLine(db, first, QStringLiteral("B"));
    addCommittedLine(db, second, QStringLiteral("Z"));
    const int doc = int(addDisposal(db, first, false, QDate::currentDate()));
    // A and B are chosen for the open document before the window opens.
    DisposalDocument(db.db()).chooseLines(doc, {a, b});
    LoggedInApp app(db);
    TFBajas* w = openDisposals();
    QCOMPARE(codes(w->QDBajas), (QStringList{"A", "B"}));

    ScriptedModal script;
    // Typing a different card on the open document unchooses its lines A and B but keeps them tied
    // to it, and loads the new card's line Z.
    typeOver(w->edCODTARJETA, QString::number(second));
    QVERIFY(w->QDBajas->isEmpty());
    QCOMPARE(codes(w->Dtar), (QStringList{"Z"}));
    QCOMPARE(lineState(db, a), QStringLiteral("0/0/%1").arg(doc));
    QCOMPARE(lineState(db, b), QStringLiteral("0/0/%1").arg(doc));
    // The save stores the new card and that card's employee, 00002.
    w->btnGuardar->click();
    QCOMPARE(disposalValue(db, doc, QStringLiteral("CODTARJETA")).toLongLong(), second);
    QCOMPARE(disposalValue(db, doc, QStringLiteral("EMPLEADO")).toString(), QStringLiteral("00002"));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstDisposalsWindow::operateRetiresTheChosenLines()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    QList<qlonglong> chosen;
    for (const char* code : {"A", "B"})
        chosen << addCommittedLine(db, card, QString::fromLatin1(code));
    // In transit under a transfer still in process.
    chosen << addCommittedLine(db, card, QStringLiteral("T"), {{"CAMBIO", 1}});
    const qlonglong kept = addCommittedLine(db, card, QStringLiteral("K"));
    LoggedInApp app(db);
    TFBajas* w = openDisposals();
    ScriptedModal script;
    w->btnAgregar->click();
    typeOver(w->edCODTARJETA, QString::number(card));
    QCOMPARE(codes(w->Dtar), (QStringList{"A", "B", "T", "K"}));
    // Each pass makes the first left row current and sends it, so A, B and then T move and K
    // stays.
    for (int i = 0; i < 3; ++i) {
        w->Dtar->first();
        w->btnEnviar->click();
    }
    QCOMPARE(codes(w->QDBajas), (QStringList{"A", "B", "T"}));
    const int doc = w->documentNumber();
    // The justification is typed but not saved before Operar.
    QTest::keyClicks(w->mmJUSTIFICACION, QStringLiteral("Obsoletos"));

    // Cancel on the OK/Cancel question changes nothing: the lines stay chosen and the document
    // stays open.
    script.expectMessage(kConfirm, ui::Answer::Cancel);
    w->btnOperar->click();
    QCOMPARE(script.lastIcon, ui::Icon::Question);
    QCOMPARE(script.lastButtons, ui::Buttons::OkCancel);
    for (qlonglong line : chosen)
        QCOMPARE(lineState(db, line), QStringLiteral("0/1/%1").arg(doc));
    QCOMPARE(disposalValue(db, doc, QStringLiteral("OPERADO")).toInt(), 0);

    // With OK the lines are retired, followed by the "Hecho" message.
    script.expectMessage(kConfirm, ui::Answer::Ok);
    script.expectMessage(QStringLiteral("Hecho"));
    w->btnOperar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    for (qlonglong line : chosen) {
        // Each chosen line is retired and no longer chosen, keeps the document number and gets
        // today as its retire date.
        QCOMPARE(lineState(db, line), QStringLiteral("1/0/%1").arg(doc));
        QCOMPARE(lineValue(db, line, QStringLiteral("FECHARETIRO")).toDate(), QDate::currentDate());
    }
    QCOMPARE(lineState(db, kept), QStringLiteral("0/0/0"));
    QCOMPARE(disposalValue(db, doc, QStringLiteral("OPERADO")).toInt(), 1);
    // The justification typed before Operar was saved with the operated document.
    QCOMPARE(disposalValue(db, doc, QStringLiteral("JUSTIFICACION")).toString(), QStringLiteral("Obsoletos"));
    // The window is left empty, ready for a new document.
    QCOMPARE(w->documentNumber(), 0);
    QVERIFY(w->edCODIGOBAJAS->text().isEmpty());
    QVERIFY(w->Dtar->isEmpty() && w->QDBajas->isEmpty());
    // Nothing left to operate: no question.
    w->btnOperar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    // Gone from the card editor.
    TFTarjeta* editor = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    QVERIFY(editor);
    QCOMPARE(codes(editor->DTAR), (QStringList{"K"}));
}

void TstDisposalsWindow::operateFailingChangesNothing()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    QList<qlonglong> lines;
    for (const char* code : {"A", "B", "C"})
        lines << addCommittedLine(db, card, QString::fromLatin1(code));
    const int doc = int(addDisposal(db, card, false, QDate::currentDate()));
    DisposalDocument(db.db()).chooseLines(doc, lines);
    // Makes the update of OPERADO fail, so Operar shows the database's message after the
    // confirmation.
    test::failOn(db.db(), QStringLiteral("refuse_close"), QStringLiteral("before update of OPERADO on BAJAS"));
    LoggedInApp app(db);
    TFBajas* w = openDisposals();
    QTest::keyClicks(w->mmJUSTIFICACION, QStringLiteral("Rotos"));
    ScriptedModal script;
    script.expectMessage(kConfirm, ui::Answer::Ok);
    script.expectMessage(QStringLiteral("disco lleno"), ui::Answer::Ok, false);
    w->btnOperar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The failure changes nothing: the lines are still chosen, OPERADO is 0, the typed
    // justification was not stored, and the window still shows the document.
    for (qlonglong line : lines)
        QCOMPARE(lineState(db, line), QStringLiteral("0/1/%1").arg(doc));
    QCOMPARE(disposalValue(db, doc, QStringLiteral("OPERADO")).toInt(), 0);
    QVERIFY(disposalValue(db, doc, QStringLiteral("JUSTIFICACION")).isNull());
    QCOMPARE(w->documentNumber(), doc);
    QCOMPARE(codes(w->QDBajas), (QStringList{"A", "B", "C"}));
}

void TstDisposalsWindow::anotherWorkstationsOpenDocumentBlocksANewOne()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    addCommittedLine(db, card, QStringLiteral("A"));
    LoggedInApp app(db);
    TFBajas* w = openDisposals();
    // The window opens before another workstation's document exists, so it starts with no
    // document.
    QCOMPARE(w->documentNumber(), 0);
    // Another workstation starts its document after this window was opened.
    addDisposal(db, card, false, QDate::currentDate());

    ScriptedModal script;
    // Agregar is still allowed here, since this window has not seen the other document.
    w->btnAgregar->click();
    typeOver(w->edCODTARJETA, QString::number(card));
    script.expectMessage(DisposalDocument::kOnlyOneOpen);
    // Both Guardar and ">" are refused with kOnlyOneOpen.
    w->btnGuardar->click();
    w->Dtar->first();
    script.expectMessage(DisposalDocument::kOnlyOneOpen);
    w->btnEnviar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // Still only the other workstation's document is open, and the first line was not chosen.
    QCOMPARE(openDocuments(db), 1);
    QCOMPARE(lineValue(db, w->Dtar->valueAt(0, QStringLiteral("CODDETALLE")).toLongLong(),
                       QStringLiteral("SELECCIONADO"))
                 .toInt(),
             0);
}

// A date the box refused stops "Operar" before its question, not after the lines were confirmed.
void TstDisposalsWindow::operateWaitsForARefusedDate()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    const qlonglong line = addCommittedLine(db, card, QStringLiteral("A"));
    LoggedInApp app(db);
    TFBajas* w = openDisposals();
    ScriptedModal script;
    w->btnAgregar->click();
    typeOver(w->edCODTARJETA, QString::number(card));
    w->btnEnviar->click();
    const int doc = w->documentNumber();
    QVERIFY(doc > 0);
    const QDate day = disposalValue(db, doc, QStringLiteral("FECHA")).toDate();
    // Typed into the active window, as a user does: the focus moves for real.
    QApplication::setActiveWindow(app.main);

    // The six typed digits show as 31/02/24, an invalid date. Clicking Operar shows only that
    // message, before any question.
    script.expectMessage(QStringLiteral("La fecha no es válida."));
    typeOver(w->edFECHA, QStringLiteral("310224"));
    QTest::mouseClick(w->btnOperar, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(w->edFECHA->text(), QStringLiteral("31/02/24"));
    // Focus returns to the date box, and nothing was retired.
    QCOMPARE(QApplication::focusWidget(), w->edFECHA);
    QCOMPARE(lineState(db, line), QStringLiteral("0/1/%1").arg(doc));
    QCOMPARE(disposalValue(db, doc, QStringLiteral("OPERADO")).toInt(), 0);

    // "&Cancelar" drops the text without a word; then "Operar" asks and retires.
    QTest::mouseClick(w->btnCancelar, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(!w->Qbajas->isEditing());
    // After the cancel, Operar asks its question and retires the line.
    script.expectMessage(kConfirm, ui::Answer::Ok);
    script.expectMessage(QStringLiteral("Hecho"));
    QTest::mouseClick(w->btnOperar, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(lineState(db, line), QStringLiteral("1/0/%1").arg(doc));
    // The refused date was dropped, so the document keeps the day it was saved with.
    QCOMPARE(disposalValue(db, doc, QStringLiteral("FECHA")).toDate(), day);
}

QTEST_MAIN(TstDisposalsWindow)
#include "tst_disposals_window.moc"
