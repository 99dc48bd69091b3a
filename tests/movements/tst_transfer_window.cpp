// The transfer window end to end: from the menu, through the quantity dialog and every message, on
// a real inventory file.
#include "cards/TFDia1.h"
#include "cards/TRtarjetaResp.h"
#include "data/Money.h"
#include "movements/TFCambios.h"
#include "movements/TransferDocument.h"
#include "printing/PageModel.h"
#include "tests/movements/TransferFixture.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestEngine.h"
#include "tests/support/WindowInspector.h"
#include "ui/AppMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kCaption = QStringLiteral("Cambios de activos");
const QString kChangeCards = QStringLiteral(
    "Cambie el código de la tarjeta que recibe por favor, o el código de la tarjeta que entrega...");

struct Program
{
    // `app` is declared after `db` and `cards`. Members are destroyed in reverse order of
    // declaration, so the logged-in app always goes away before the test database it works on.
    TestDb db;
    TwoCards cards;
    std::unique_ptr<LoggedInApp> app;
    // Seeding happens in the body, after `db` is built, so every test begins with the two seeded
    // cards. It can add inventory lines through `db` before `start()` logs in and the window loads
    // them.
    Program() { cards = seedTwoCards(db); }
    void start() { app = std::make_unique<LoggedInApp>(db); }
    // The old app is reset before the new one is made, so two logged-in apps never exist at once.
    // `linesStayInTransitAcrossRestarts` uses this to check that a document in process survives
    // closing the program.
    void restart()
    {
        app.reset();
        start();
    }
    // Opens the window through the main window's menu command, as a user would. Queued events run
    // before the lookup by caption. The `qobject_cast` makes the result null when no child window
    // has that title or when the one found is not a `TFCambios`.
    TFCambios* open()
    {
        TFMain::instance()->runCommand(MenuCommand::Cambios);
        QCoreApplication::processEvents();
        return qobject_cast<TFCambios*>(TFMain::instance()->findChildWindow(kCaption));
    }
};

// Prefixes an answer for `answerQuantity` can carry. They are stripped before typing, so
// "cancel:1" types "1" and then presses "&Cancelar".
const QString kCancel = QStringLiteral("cancel:");
const QString kPaste = QStringLiteral("paste:");

// The quantity dialog as the user answers it: Enter at once (empty text), a quantity typed (or
// pasted, "paste:") and OK, or typed and "&Cancelar" ("cancel:"). OK refused with a message
// leaves the dialog open: the user then cancels it. `kept` receives the box's text after OK.
ScriptedModal::DialogScript answerQuantity(const QString& answer, QString* proposed = nullptr,
                                           QString* kept = nullptr)
{
    // The lambda copies `answer` and the two pointers. The strings those pointers name must still
    // exist when the dialog runs, which happens during a later button click, not here.
    return [answer, proposed, kept](QDialog* d) {
        // The `static_cast` relies on `ScriptedModal` handing over only the dialog registered
        // under the name "TFDia1". Any other dialog type reaching this script would be misread.
        auto* dialog = static_cast<TFDia1*>(d);
        // Read before anything is typed, so `proposed` gets the text the dialog opened with. In
        // `sendWholeAndPartOfLines` this is "5" for a line of 5.
        if (proposed)
            *proposed = dialog->Edit1->text();
        // An empty answer presses Enter on whichever widget has focus, accepting the proposed
        // text. For TRES, proposed "3", the whole line of 3 moves.
        if (answer.isEmpty()) {
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
            return dialog->result();
        }
        const bool cancel = answer.startsWith(kCancel);
        const bool paste = answer.startsWith(kPaste);
        // Only the first matching prefix is removed. So "paste:-5" types nothing and pastes "-5",
        // while a plain answer such as "2.5" is typed as it stands.
        const QString text = cancel ? answer.mid(kCancel.size()) : paste ? answer.mid(kPaste.size()) : answer;
        dialog->Edit1->setFocus();
        // Selecting all first makes the typed or pasted text replace the proposal. Without it, "2"
        // typed over a proposed "5" would leave "52" (or "25") in the box.
        dialog->Edit1->selectAll();
        if (paste) {
            // Pasting goes through the system clipboard and Ctrl+V, a different way into the box
            // than keystrokes. The data rows check that both ways are refused with the same
            // message.
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(dialog->Edit1, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(dialog->Edit1, text);
        }
        (cancel ? dialog->btnCancelar : dialog->btnOK)->click();
        // Read after OK, so a refused entry can be checked to still stand in the box exactly as
        // the user left it.
        if (kept)
            *kept = dialog->Edit1->text();
        // A dialog still visible after OK means OK was refused and a message was shown. Cancelling
        // it ends the modal loop, which would otherwise never return.
        if (dialog->isVisible())
            dialog->btnCancelar->click();
        // The dialog's result is returned to `ScriptedModal`, which hands it back to the code that
        // ran the dialog.
        return dialog->result();
    };
}

// A document in process with the two cards typed and saved.
void startDocument(TFCambios* w, const TwoCards& c)
{
    // Agregar fills both card boxes with "0". `typeOver` replaces that with the real card numbers
    // before the header is saved.
    w->btnAgregar->click();
    typeOver(w->edTARJETAENTREGA, QString::number(c.giver));
    typeOver(w->edTARJETARECIBE, QString::number(c.taker));
    // After the save a document is in process. The lines of the delivering card and those already
    // in transit toward the receiving card load into `QDT` and `QDR`.
    w->btnGuardar->click();
}

// Builds one "CODIGO×CANTIDAD" entry per row, in the dataset's row order. Comparisons with it
// therefore check the order as well as the contents, and an empty dataset gives an empty list.
QStringList codes(Dataset* lines)
{
    QStringList out;
    for (int r = 0; r < lines->rowCount(); ++r)
        out << lines->valueAt(r, QStringLiteral("CODIGO")).toString() + u'×' +
                   lines->valueAt(r, QStringLiteral("CANTIDAD")).toString();
    return out;
}

// Moves the dataset's current row to the line with that code and returns false when there is none.
// The send and return buttons act on the current row, so tests wrap this in `QVERIFY` before
// clicking.
bool select(Dataset* lines, const QString& code)
{
    return lines->locate(QStringLiteral("CODIGO"), code);
}

// For a look at the window: VELMORA_DUMP_DIR=/tmp/x saves a picture of the main window there.
void snapshot(const QString& name)
{
    // With the variable unset or empty this returns at once, so ordinary runs write no files.
    const QString dir = qEnvironmentVariable("VELMORA_DUMP_DIR");
    if (dir.isEmpty())
        return;
    TFMain* main = TFMain::instance();
    // The window is resized to a fixed 1360 x 768 before grabbing, so pictures from different runs
    // have the same size.
    main->resize(1360, 768);
    QCoreApplication::processEvents();
    main->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

// Reads each horizontal header's display text from the view's model, in column order, so a
// reordered or renamed column fails the comparison.
QStringList gridTitles(QTableView* grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

} // namespace

// Each slot builds its own `Program`, with a fresh database and app. No state passes from one test
// to the next, and the slots may run singly.
class TstTransferWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menuOpensOneWindowWithItsPermission_data();
    void menuOpensOneWindowWithItsPermission();
    void formShowsItsGridsAndHints();
    void quantityStaysInViewOnTheSmallestScreen();
    void withoutDocumentOnlyAgregarActs();
    void agregarStartsADocumentAndCancelarDropsIt();
    void oneDocumentInProcessForEveryWorkstation();
    void equalCardsAreRefused();
    void sendWholeAndPartOfLines();
    void sendRefusesWhatIsNoQuantity_data();
    void sendRefusesWhatIsNoQuantity();
    void returnWholeAndPartOfLines_data();
    void returnWholeAndPartOfLines();
    void moveTowardAMissingCardIsRefused_data();
    void moveTowardAMissingCardIsRefused();
    void sendAllAndReturnAll();
    void operarRecordsHistoryAndClosesTheDocument();
    void linesStayInTransitAcrossRestarts();
    void failureDuringOperarLeavesTheFileAsItWas();
    void quantityBeyondTheIntegerRangeIsRefused();
};

// Each row pairs a menu command with the permission number it needs and the caption of the window
// it opens.
void TstTransferWindow::menuOpensOneWindowWithItsPermission_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("permission");
    QTest::addColumn<QString>("caption");
    QTest::newRow("3. transfers") << int(MenuCommand::Cambios) << 11 << kCaption;
    QTest::newRow("5. prints") << int(MenuCommand::ImpCambios) << 13
                               << QStringLiteral(
                                      "Impresiónes de cambios de responsabilidad en activos fijos");
}

void TstTransferWindow::menuOpensOneWindowWithItsPermission()
{
    QFETCH(int, command);
    QFETCH(int, permission);
    QFETCH(QString, caption);
    Program p;
    // Collects every permission from 2 to 17 except the one under test. For permission 11 that is
    // 2 to 10 and 12 to 17, so the user lacks exactly the one that matters.
    QList<int> others;
    for (int f = 2; f <= 17; ++f)
        if (f != permission)
            others << f;
    p.db.addUser(QStringLiteral("SINP"), QStringLiteral("SIN PERMISO"), QStringLiteral("sinpermiso"), true,
                 others);
    {
        // Kept in its own block, so this app is destroyed before `p.start()` logs in again as the
        // default user.
        LoggedInApp app(p.db, QStringLiteral("sinpermiso"));
        QVERIFY(app.loggedIn);
        ScriptedModal script;
        // The command must answer with this refusal and nothing else, and no window with that
        // caption may remain open.
        script.expectMessage(QStringLiteral("No tiene permiso para acceder..."));
        app.main->runCommand(MenuCommand(command));
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QVERIFY(!app.main->findChildWindow(caption));
    }
    p.start();
    // A script with no expectations: any message or dialog during the second phase fails the test.
    ScriptedModal script;
    p.app->main->runCommand(MenuCommand(command));
    QWidget* first = p.app->main->findChildWindow(caption);
    QVERIFY(first);
    // Running the command a second time must bring back the first window rather than add a second.
    // The loop counts child windows by exact title.
    p.app->main->runCommand(MenuCommand(command));
    int windows = 0;
    for (QWidget* w : p.app->main->childWindows())
        windows += w->windowTitle() == caption;
    QCOMPARE(windows, 1);
    // The first window is cast to `Tamdi` to reach its MDI sub-window, which must open maximized.
    QVERIFY(static_cast<Tamdi*>(first)->subWindow()->isMaximized());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstTransferWindow::formShowsItsGridsAndHints()
{
    Program p;
    p.start();
    TFCambios* w = p.open();
    QVERIFY(w);
    // The two lists differ in column order. On `GT`, "Cantidad" follows "Cód. Clasificación"; on
    // `GR`, it comes before it.
    QCOMPARE(gridTitles(w->GT),
             QStringList({"Código Artículo", "Descripción artículo", "Localización", "Cód. Clasificación",
                          "Cantidad", "Costo", "Importe", "¿Fungible?", "¿Depreciable?", "% Deprec.",
                          "Val. rescate", "Fecha ingreso", "Deprec. desde:"}));
    QCOMPARE(gridTitles(w->GR),
             QStringList({"Código Artículo", "Descripción artículo", "Localización", "Cantidad",
                          "Cód. Clasificación", "Costo", "Importe", "¿Fungible?", "¿Depreciable?",
                          "% Deprec.", "Val. rescate", "Fecha ingreso", "Deprec. desde:"}));
    // Each button's caption and tooltip are compared exactly, including the trailing space in the
    // tooltip of "&gt;&gt;".
    const QList<std::pair<QPushButton*, QString>> hints{
        {w->btnEnviar, QStringLiteral("Envía un activo a la tarjeta")},
        {w->btnEnviarTodos, QStringLiteral("Envía todos los artículos ")},
        {w->btnRetornar, QStringLiteral("Retorna un activo")},
        {w->btnRetornarTodos, QStringLiteral("Retorna el total de los activos a la tarjeta")}};
    const QStringList captions{">", ">>", "<", "<<"};
    for (int i = 0; i < hints.size(); ++i) {
        QCOMPARE(hints[i].first->text(), captions[i]);
        QCOMPARE(hints[i].first->toolTip(), hints[i].second);
    }
    QCOMPARE(
        w->lblAyuda->text(),
        QStringLiteral("Ingrese el código de las tarjetas y presione ENTER para que el sistema las ubique"));
    // Both grids are painted by the striped painter: the first two rows differ.
    const qlonglong a = addLine(p.db, p.cards.giver, QStringLiteral("A"), {{"OPERADO", 1}});
    addLine(p.db, p.cards.giver, QStringLiteral("B"), {{"OPERADO", 1}});
    Q_UNUSED(a);
    startDocument(w, p.cards);
    QCOMPARE(w->QDT->rowCount(), 2);
    // The background role must be set on both of the first two rows and must differ between them.
    // A grid painted in one colour, or not painted at all, fails this.
    const QVariant row0 = w->GT->model()->index(0, 0).data(Qt::BackgroundRole);
    const QVariant row1 = w->GT->model()->index(1, 0).data(Qt::BackgroundRole);
    QVERIFY(row0.isValid() && row1.isValid());
    QVERIFY(row0 != row1);
}

// At 1024 x 768 the two lists share the width: long descriptions and places give up room so that
// each line's quantity is read without scrolling, and take it back on a wider screen.
void TstTransferWindow::quantityStaysInViewOnTheSmallestScreen()
{
    Program p;
    // Long texts in description, place and code are what push the columns wide. The same values,
    // marked `CAMBIO`, on the receiving card fill the second list too.
    const QVariantMap longTexts{
        {"OPERADO", 1},
        {"DESCRIPCION", QStringLiteral("ESCRITORIO EJECUTIVO DE MADERA DE CAOBA CON TRES GAVETAS Y LLAVE")},
        {"LOCALIZACION", QStringLiteral("OFICINA DE GERENCIA GENERAL, SEGUNDO NIVEL, ALA NORTE")},
        {"CODIGO", QStringLiteral("0105/3-/812/2024")}};
    addLine(p.db, p.cards.giver, QStringLiteral("A"), longTexts);
    QVariantMap inTransit = longTexts;
    inTransit.insert(QStringLiteral("CAMBIO"), 1);
    addLine(p.db, p.cards.taker, QStringLiteral("B"), inTransit);
    p.start();
    TFMain* main = TFMain::instance();
    // The main window is taken out of its maximized state so the resize to 1024 x 768 really sets
    // the width the window is laid out in.
    main->showNormal();
    main->resize(1024, 768);
    TFCambios* w = p.open();
    QVERIFY(w);
    startDocument(w, p.cards);
    QCOMPARE(w->QDT->rowCount(), 1);
    QCOMPARE(w->QDR->rowCount(), 1);
    QCoreApplication::processEvents();
    QStringList faults;
    // `inspectWindow` reports many kinds of layout fault. Only widgets out of view and cut columns
    // fail this test.
    for (const QString& f : inspectWindow(w, kCaption))
        if (f.contains(QStringLiteral("fuera de la vista")) || f.contains(QStringLiteral("columna cortada")))
            faults << f;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    // The width of column 1 at 1024 must be smaller than at 1900. The columns give room back on a
    // wider screen instead of staying at their narrowest.
    const int narrow = w->GT->columnWidth(1);
    main->resize(1900, 1000);
    QCoreApplication::processEvents();
    QVERIFY2(w->GT->columnWidth(1) > narrow, qPrintable(QString::number(narrow)));
}

void TstTransferWindow::withoutDocumentOnlyAgregarActs()
{
    Program p;
    addLine(p.db, p.cards.giver, QStringLiteral("A"), {{"OPERADO", 1}});
    addLine(p.db, p.cards.taker, QStringLiteral("B"), {{"OPERADO", 1}, {"CAMBIO", 1}});
    p.start();
    TFCambios* w = p.open();
    QVERIFY(!w->hasDocument());
    // The movement dump before and after the clicks must be identical, so no button without a
    // document writes anything.
    const QString before = dumpMovements(p.db.db());
    // Buttons are clicked in a row with no document in process.
    ScriptedModal script; // any message would fail the test
    for (QPushButton* b : {w->btnEnviar, w->btnEnviarTodos, w->btnRetornar, w->btnRetornarTodos,
                           w->btnGuardar, w->btnCancelar, w->btnOperar})
        b->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(dumpMovements(p.db.db()), before);
    QVERIFY(w->edCODIGO->text().isEmpty());
}

// Before Agregar, no edition notice shows and Guardar is grey. After it, Guardar and Cancelar turn
// red and the notice shows.
void TstTransferWindow::agregarStartsADocumentAndCancelarDropsIt()
{
    Program p;
    p.start();
    TFCambios* w = p.open();
    QVERIFY(!w->lblEdicion->isVisible());
    QVERIFY(w->btnGuardar->styleSheet().contains(u"gray"));
    w->btnAgregar->click();
    QCOMPARE(w->edTARJETAENTREGA->text(), QStringLiteral("0"));
    QCOMPARE(w->edTARJETARECIBE->text(), QStringLiteral("0"));
    // The date box shows today in "dd/MM/yy" form, two-digit year included.
    QCOMPARE(w->edFECHA->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yy")));
    QVERIFY(!w->chkOPERADO->isChecked());
    // Both boxes start at "0", equal and unknown. The warning about two different cards and both
    // "no encontrada" labels therefore show until real cards are typed.
    QCOMPARE(w->lblAviso->text(),
             QStringLiteral("Tienen que ser 2 tarjetas diferentes.  Verifique por favor"));
    QVERIFY(w->lblEntregaNoEncontrada->isVisible());
    QVERIFY(w->lblRecibeNoEncontrada->isVisible());
    QVERIFY(w->lblEdicion->isVisible());
    QCOMPARE(w->lblEdicion->text(), QStringLiteral("Registro en edición, pendiente de guardar"));
    QVERIFY(w->btnGuardar->styleSheet().contains(u"red"));
    QVERIFY(w->btnCancelar->styleSheet().contains(u"red"));
    snapshot(QStringLiteral("transfer-window-new"));

    // Typing a card finds it: its unit and holder show, the warning and its "no encontrada" go.
    typeOver(w->edTARJETAENTREGA, QString::number(p.cards.giver));
    QVERIFY(!w->lblEntregaNoEncontrada->isVisible());
    QVERIFY(w->lblRecibeNoEncontrada->isVisible());
    // Only the delivering side is looked up here. The receiving side's label stays visible because
    // its box still reads "0".
    QCOMPARE(w->edbCODUNIENTREGA->text(), QStringLiteral("1"));
    QCOMPARE(w->edbUNIENTREGA->text(), QStringLiteral("CONTABILIDAD"));
    QCOMPARE(w->edbEMPENTREGA->text(), QStringLiteral("ANA PÉREZ"));
    QVERIFY(w->lblAviso->text().isEmpty());

    // Escape drops the unsaved document: nothing reached the file.
    QTest::keyClick(w->edTARJETAENTREGA, Qt::Key_Escape);
    QVERIFY(!w->hasDocument());
    QVERIFY(!w->lblEdicion->isVisible());
    // Escape leaves no row in `CAMBIOS`: the document dropped was never written.
    QCOMPARE(count(p.db.db(), QStringLiteral("select count(*) from CAMBIOS")), 0LL);

    // Enter in a card box saves, as "&Guardar" does.
    w->btnAgregar->click();
    typeOver(w->edTARJETAENTREGA, QString::number(p.cards.giver));
    typeOver(w->edTARJETARECIBE, QString::number(p.cards.taker));
    // Enter in the receiving card box saves as Guardar does. The row written must be in process,
    // not operated, and hold both card numbers.
    QTest::keyClick(w->edTARJETARECIBE, Qt::Key_Return);
    QVERIFY(!w->lblEdicion->isVisible());
    QCOMPARE(count(p.db.db(),
                   QStringLiteral("select count(*) from CAMBIOS where ENPROCESO = 1 and OPERADO = 0 "
                                  "and TARJETAENTREGA = :g and TARJETARECIBE = :t"),
                   {{"g", p.cards.giver}, {"t", p.cards.taker}}),
             1LL);
    // The saved document's code now shows in `edCODIGO`, and the receiving card's unit has been
    // looked up.
    QVERIFY(!w->edCODIGO->text().isEmpty());
    QCOMPARE(w->edbUNIRECIBE->text(), QStringLiteral("BODEGA"));
}

void TstTransferWindow::oneDocumentInProcessForEveryWorkstation()
{
    Program p;
    p.start();
    TFCambios* w = p.open();
    ScriptedModal script;
    startDocument(w, p.cards);
    // A second Agregar while this window's own document is in process is refused, and the message
    // must carry the error icon.
    script.expectMessage(TransferDocument::kOneInProcess);
    w->btnAgregar->click();
    QCOMPARE(script.lastIcon, ui::Icon::Error);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    // Operar closes the empty document. The following Agregar then starts a new one, which
    // Cancelar drops before the next step.
    w->btnOperar->click();
    QVERIFY(!w->hasDocument());
    w->btnAgregar->click();
    QVERIFY(w->hasDocument());
    w->btnCancelar->click();

    // Another workstation starts one while this window shows none: refused here, and shown.
    const qlonglong theirs =
        addDocument(p.db, QDate::currentDate().toString(Qt::ISODate), p.cards.taker, p.cards.giver, false);
    script.expectMessage(TransferDocument::kOneInProcess);
    w->btnAgregar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(w->edCODIGO->text(), QString::number(theirs));

    // Both start one at once: the second save is refused inside its write, and stays to be cancelled.
    w->btnOperar->click();
    w->btnAgregar->click();
    typeOver(w->edTARJETAENTREGA, QString::number(p.cards.giver));
    typeOver(w->edTARJETARECIBE, QString::number(p.cards.taker));
    // The competing header is written after the cards are typed but before Guardar. The refusal
    // must come from the check inside the save's own write, not from Agregar.
    addDocument(p.db, QDate::currentDate().toString(Qt::ISODate), p.cards.taker, p.cards.giver, false);
    script.expectMessage(TransferDocument::kOneInProcess);
    w->btnGuardar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // After the refusal the header is still being edited, and only the other workstation's
    // document is in process in the file.
    QVERIFY(w->QCAMBIOS->isEditing());
    QCOMPARE(count(p.db.db(), QStringLiteral("select count(*) from CAMBIOS where ENPROCESO = 1")), 1LL);
}

void TstTransferWindow::equalCardsAreRefused()
{
    Program p;
    p.start();
    TFCambios* w = p.open();
    ScriptedModal script;
    w->btnAgregar->click();
    typeOver(w->edTARJETAENTREGA, QString::number(p.cards.giver));
    typeOver(w->edTARJETARECIBE, QString::number(p.cards.giver));
    QCOMPARE(w->lblAviso->text(),
             QStringLiteral("Tienen que ser 2 tarjetas diferentes.  Verifique por favor"));
    // Guardar and Operar refuse equal cards with messages that differ only in the suffix "  Es el
    // mismo". No header reaches the file.
    script.expectMessage(kChangeCards);
    w->btnGuardar->click();
    script.expectMessage(kChangeCards + QStringLiteral("  Es el mismo"));
    w->btnOperar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(w->QCAMBIOS->isEditing());
    QCOMPARE(count(p.db.db(), QStringLiteral("select count(*) from CAMBIOS")), 0LL);
}

void TstTransferWindow::sendWholeAndPartOfLines()
{
    Program p;
    // RETIRADA is withdrawn and SIN-OPERAR is not operated. Neither appears among the lines that
    // can be sent.
    addLine(p.db, p.cards.giver, QStringLiteral("UNA"), {{"OPERADO", 1}});
    const qlonglong five =
        addLine(p.db, p.cards.giver, QStringLiteral("CINCO"),
                {{"OPERADO", 1}, {"CANTIDAD", 5}, {"COSTO", 250000}, {"IMPORTE", 1250000}});
    addLine(p.db, p.cards.giver, QStringLiteral("TRES"), {{"OPERADO", 1}, {"CANTIDAD", 3}});
    addLine(p.db, p.cards.giver, QStringLiteral("RETIRADA"), {{"OPERADO", 1}, {"RETIRADO", 1}});
    addLine(p.db, p.cards.giver, QStringLiteral("SIN-OPERAR"), {{"OPERADO", 0}});
    p.start();
    TFCambios* w = p.open();
    ScriptedModal script;
    startDocument(w, p.cards);
    QCOMPARE(codes(w->QDT), QStringList({"UNA×1", "CINCO×5", "TRES×3"}));
    QVERIFY(codes(w->QDR).isEmpty());

    // One unit moves at once, without the dialog.
    QVERIFY(select(w->QDT, QStringLiteral("UNA")));
    w->btnEnviar->click();
    QCOMPARE(codes(w->QDT), QStringList({"CINCO×5", "TRES×3"}));
    QCOMPARE(codes(w->QDR), QStringList({"UNA×1"}));

    // 2 of 5: the dialog proposes 5, a new line of 2 goes over.
    QString proposed;
    script.expectDialog(QStringLiteral("TFDia1"), answerQuantity(QStringLiteral("2"), &proposed));
    QVERIFY(select(w->QDT, QStringLiteral("CINCO")));
    w->btnEnviar->click();
    QCOMPARE(proposed, QStringLiteral("5"));
    QCOMPARE(codes(w->QDT), QStringList({"CINCO×3", "TRES×3"}));
    QCOMPARE(w->QDR->rowCount(), 2);
    // The new line's code is checked against a pattern built from that line's `CODDETALLE` and the
    // current year.
    const QString split = w->QDR->valueAt(1, QStringLiteral("CODIGO")).toString();
    QCOMPARE(split, QStringLiteral("0101/2-/%1/%2")
                        .arg(w->QDR->valueAt(1, QStringLiteral("CODDETALLE")).toString())
                        .arg(QDate::currentDate().year()));
    // The amount left on the source line is recalculated: 3 × 250000 = 750000.
    QCOMPARE(lineValue(p.db, five, QStringLiteral("IMPORTE")).toLongLong(), 750000LL);
    snapshot(QStringLiteral("transfer-window-split"));

    // Enter at once takes the whole line; cancelling, a quantity too big or none moves nothing.
    script.expectDialog(QStringLiteral("TFDia1"), answerQuantity(QStringLiteral("cancel:1")));
    QVERIFY(select(w->QDT, QStringLiteral("TRES")));
    w->btnEnviar->click();
    script.expectDialog(QStringLiteral("TFDia1"), answerQuantity(QStringLiteral("4")));
    script.expectMessage(TransferDocument::kTooMany);
    QVERIFY(select(w->QDT, QStringLiteral("TRES")));
    w->btnEnviar->click();
    script.expectDialog(QStringLiteral("TFDia1"), answerQuantity(QStringLiteral("0")));
    script.expectMessage(numbers::notPositiveMessage());
    QVERIFY(select(w->QDT, QStringLiteral("TRES")));
    w->btnEnviar->click();
    QCOMPARE(codes(w->QDT), QStringList({"CINCO×3", "TRES×3"}));
    // Enter with the proposal unchanged sends all 3 of TRES. It lands after UNA and before the
    // split part in `QDR`.
    script.expectDialog(QStringLiteral("TFDia1"), answerQuantity(QString()));
    QVERIFY(select(w->QDT, QStringLiteral("TRES")));
    w->btnEnviar->click();
    QCOMPARE(codes(w->QDT), QStringList({"CINCO×3"}));
    QCOMPARE(codes(w->QDR), QStringList({"UNA×1", "TRES×3", split + QStringLiteral("×2")}));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    // The lines in transit show on neither card's editor.
    TFTarjeta* giverCard = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    QVERIFY(giverCard);
    QStringList onGiver;
    for (int r = 0; r < giverCard->DTAR->rowCount(); ++r)
        onGiver << giverCard->DTAR->valueAt(r, QStringLiteral("CODIGO")).toString();
    QCOMPARE(onGiver, QStringList({"CINCO", "SIN-OPERAR"}));
    TFTarjeta* takerCard = openCardOf(QStringLiteral("1"), QStringLiteral("00002"));
    QVERIFY(takerCard);
    QCOMPARE(takerCard->DTAR->rowCount(), 0);
    // Nor on either card's printout.
    for (const qlonglong card : {p.cards.giver, p.cards.taker}) {
        TRtarjetaResp& printout = cardPrintout(TRtarjetaResp::Formato1);
        printout.CODTARJETA = int(card);
        const auto doc = printout.generate();
        const QStringList texts = doc->pageTexts(0);
        for (const char* moved : {"UNA", "TRES"})
            QVERIFY(!texts.contains(QString::fromLatin1(moved)));
        QCOMPARE(texts.contains(QStringLiteral("CINCO")), card == p.cards.giver);
    }
}

void TstTransferWindow::sendRefusesWhatIsNoQuantity_data()
{
    QTest::addColumn<QString>("answer"); // see answerQuantity()
    QTest::addColumn<QString>("message");
    // "-5" lost its sign and moved the whole line of 5.
    QTest::newRow("negative typed") << "-5" << numbers::notPositiveMessage();
    QTest::newRow("negative pasted") << "paste:-5" << numbers::notPositiveMessage();
    QTest::newRow("zero") << "0" << numbers::notPositiveMessage();
    // Letters were answered with "demasiado grande".
    QTest::newRow("letters pasted") << "paste:abc" << numbers::notANumberMessage();
    QTest::newRow("letters typed") << "abc" << numbers::notANumberMessage();
    QTest::newRow("decimals") << "2.5" << numbers::notAnIntegerMessage();
}

void TstTransferWindow::sendRefusesWhatIsNoQuantity()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    Program p;
    // The line holds 5, so only the way the answer is written can make it invalid, not its size.
    addLine(p.db, p.cards.giver, QStringLiteral("A"), {{"OPERADO", 1}, {"CANTIDAD", 5}});
    p.start();
    TFCambios* w = p.open();
    ScriptedModal script;
    startDocument(w, p.cards);
    QString kept;
    script.expectDialog(QStringLiteral("TFDia1"), answerQuantity(answer, nullptr, &kept));
    script.expectMessage(message);
    w->btnEnviar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The box must still hold the refused text, with the "paste:" prefix removed. The move must
    // leave both lists as they were.
    QCOMPARE(kept, answer.startsWith(kPaste) ? answer.mid(kPaste.size()) : answer);
    QCOMPARE(codes(w->QDT), QStringList({"A×5"}));
    QVERIFY(codes(w->QDR).isEmpty());
}

void TstTransferWindow::returnWholeAndPartOfLines_data()
{
    // `have` is the quantity of the in-transit line on the receiving card. An empty `message`
    // means no refusal is expected.
    QTest::addColumn<int>("have");
    QTest::addColumn<QString>("answer"); // empty: no dialog expected; see answerQuantity()
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("right");
    // A single unit goes back without a dialog. Returning 5 of 5 through the dialog behaves as a
    // whole-line return.
    QTest::newRow("one unit goes back")
        << 1 << QString() << QString() << QStringList{"EN-TRANSITO×1"} << QStringList{};
    QTest::newRow("2 of 5") << 5 << "2" << QString() << QStringList{"EN-TRANSITO×2"}
                            << QStringList{"EN-TRANSITO×3"};
    QTest::newRow("5 of 5 goes back whole")
        << 5 << "5" << QString() << QStringList{"EN-TRANSITO×5"} << QStringList{};
    QTest::newRow("0 is refused") << 5 << "0" << numbers::notPositiveMessage() << QStringList{}
                                  << QStringList{"EN-TRANSITO×5"};
    QTest::newRow("-2 is refused") << 5 << "-2" << numbers::notPositiveMessage() << QStringList{}
                                   << QStringList{"EN-TRANSITO×5"};
    QTest::newRow("6 of 5 is refused")
        << 5 << "6" << TransferDocument::kTooMany << QStringList{} << QStringList{"EN-TRANSITO×5"};
    QTest::newRow("cancelled") << 5 << "cancel:2" << QString() << QStringList{}
                               << QStringList{"EN-TRANSITO×5"};
}

void TstTransferWindow::returnWholeAndPartOfLines()
{
    QFETCH(int, have);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(QStringList, left);
    QFETCH(QStringList, right);
    Program p;
    // `CAMBIO` set on a line of the receiving card makes it a line in transit, shown in `QDR` when
    // the document opens.
    const qlonglong line = addLine(p.db, p.cards.taker, QStringLiteral("EN-TRANSITO"),
                                   {{"OPERADO", 1}, {"CAMBIO", 1}, {"CANTIDAD", have}});
    p.start();
    TFCambios* w = p.open();
    ScriptedModal script;
    startDocument(w, p.cards);
    // The dialog and the message are expected only when the row names them. The one-unit row
    // expects neither.
    if (!answer.isEmpty())
        script.expectDialog(QStringLiteral("TFDia1"), answerQuantity(answer));
    if (!message.isEmpty())
        script.expectMessage(message);
    w->btnRetornar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The split part shows with its own code: compare quantities by the source's code or "new".
    QStringList shownLeft;
    for (int r = 0; r < w->QDT->rowCount(); ++r)
        shownLeft << QStringLiteral("EN-TRANSITO×") +
                         w->QDT->valueAt(r, QStringLiteral("CANTIDAD")).toString();
    QCOMPARE(shownLeft, left);
    QCOMPARE(codes(w->QDR), right);
    // A whole line stays in transit on the delivering card; a part there is a normal line.
    if (!left.isEmpty()) {
        const bool whole = right.isEmpty();
        QCOMPARE(w->QDT->valueAt(0, QStringLiteral("CAMBIO")).toBool(), whole);
        QCOMPARE(lineValue(p.db, line, QStringLiteral("CODTARJETA")).toLongLong(),
                 whole ? p.cards.giver : p.cards.taker);
    }
}

void TstTransferWindow::moveTowardAMissingCardIsRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow(">") << ">";
    QTest::newRow(">>") << ">>";
    QTest::newRow("<") << "<";
    QTest::newRow("<<") << "<<";
}

void TstTransferWindow::moveTowardAMissingCardIsRefused()
{
    // Each row names a button by its caption, mapped to the button below.
    QFETCH(QString, button);
    Program p;
    addLine(p.db, p.cards.giver, QStringLiteral("A"), {{"OPERADO", 1}});
    addLine(p.db, p.cards.taker, QStringLiteral("B"), {{"OPERADO", 1}, {"CAMBIO", 1}});
    p.start();
    TFCambios* w = p.open();
    ScriptedModal script;
    startDocument(w, p.cards);
    const QString before = dumpMovements(p.db.db());
    // The other side's card is typed wrong; the list of the side that moves still shows.
    const bool sending = button.startsWith(u'>');
    typeOver(sending ? w->edTARJETARECIBE : w->edTARJETAENTREGA, QStringLiteral("999"));
    QVERIFY((sending ? w->lblRecibeNoEncontrada : w->lblEntregaNoEncontrada)->isVisible());
    // The typed number is kept in the header (it is saved before the move), but no line moves.
    typeOver(sending ? w->edTARJETARECIBE : w->edTARJETAENTREGA, QStringLiteral("999"));
    script.expectMessage(TransferDocument::kCardMissing);
    // The button under test is picked by its caption.
    QPushButton* b = button == u">"    ? w->btnEnviar
                     : button == u">>" ? w->btnEnviarTodos
                     : button == u"<"  ? w->btnRetornar
                                       : w->btnRetornarTodos;
    b->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    const QString after = dumpMovements(p.db.db());
    // Only the header's card number changed.
    QCOMPARE(after.section(u'\n', 1), before.section(u'\n', 1));
}

void TstTransferWindow::sendAllAndReturnAll()
{
    Program p;
    addLine(p.db, p.cards.giver, QStringLiteral("A"), {{"OPERADO", 1}});
    addLine(p.db, p.cards.giver, QStringLiteral("B"), {{"OPERADO", 1}, {"CANTIDAD", 4}});
    // The withdrawn line R is not listed, yet "&gt;&gt;" moves it to the receiving card all the
    // same.
    const qlonglong retired =
        addLine(p.db, p.cards.giver, QStringLiteral("R"), {{"OPERADO", 1}, {"RETIRADO", 1}});
    // YA-ESTABA already belongs to the receiving card and is not in transit. "&lt;&lt;" must leave
    // it there.
    const qlonglong settled = addLine(p.db, p.cards.taker, QStringLiteral("YA-ESTABA"), {{"OPERADO", 1}});
    p.start();
    TFCambios* w = p.open();
    ScriptedModal script;
    startDocument(w, p.cards);
    w->btnEnviarTodos->click();
    QVERIFY(codes(w->QDT).isEmpty());
    QCOMPARE(codes(w->QDR), QStringList({"A×1", "B×4"}));
    QCOMPARE(lineValue(p.db, retired, QStringLiteral("CODTARJETA")).toLongLong(), p.cards.taker);
    w->btnRetornarTodos->click();
    QCOMPARE(codes(w->QDT), QStringList({"A×1", "B×4"}));
    QVERIFY(codes(w->QDR).isEmpty());
    QCOMPARE(lineValue(p.db, settled, QStringLiteral("CODTARJETA")).toLongLong(), p.cards.taker);
    // After both moves, no line anywhere is left marked `CAMBIO`.
    QCOMPARE(count(p.db.db(), QStringLiteral("select count(*) from DTRESP where CAMBIO = 1")), 0LL);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstTransferWindow::operarRecordsHistoryAndClosesTheDocument()
{
    Program p;
    addLine(p.db, p.cards.giver, QStringLiteral("A"),
            {{"OPERADO", 1}, {"LOCALIZACION", QStringLiteral("OFICINA 3")}});
    addLine(p.db, p.cards.giver, QStringLiteral("B"), {{"OPERADO", 1}, {"CANTIDAD", 5}});
    p.start();
    TFCambios* w = p.open();
    ScriptedModal script;
    startDocument(w, p.cards);
    // The document's code is kept before Operar clears the window, so its header and history can
    // be read back afterwards.
    const qlonglong document = w->edCODIGO->text().toLongLong();
    // A moves whole with no dialog, and 2 of B's 5 go over as a split part. Operar must record
    // both.
    w->btnEnviar->click();
    script.expectDialog(QStringLiteral("TFDia1"), answerQuantity(QStringLiteral("2")));
    w->btnEnviar->click();
    // Remarks typed and not saved are saved with the operation.
    w->mmOBSERVACIONES->setFocus();
    QTest::keyClicks(w->mmOBSERVACIONES, QStringLiteral("Traslado por cambio de oficina"));
    w->btnOperar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    QVERIFY(!w->hasDocument());
    QVERIFY(w->edCODIGO->text().isEmpty());
    QSqlQuery doc = p.db.db().exec(
        QStringLiteral("select OPERADO, ENPROCESO, OBSERVACIONES from CAMBIOS where CODIGO = :c"),
        {{QStringLiteral("c"), document}});
    QVERIFY(doc.next());
    QCOMPARE(doc.value(0).toInt(), 1);
    QCOMPARE(doc.value(1).toInt(), 0);
    QCOMPARE(doc.value(2).toString(), QStringLiteral("Traslado por cambio de oficina"));
    // Reads one history row per moved line, ordered by `CODIGO`, with the line, quantity, and
    // previous and current holder and place.
    QSqlQuery h = p.db.db().exec(
        QStringLiteral("select CODBIENENTREGADO, CANTIDAD, CODEMPANT, CODEMPACT, LOCALIZACIONANT, "
                       "LOCALIZACIONACT from DCAMBIOS where CODIGOCAMBIOS = :c order by CODIGO"),
        {{QStringLiteral("c"), document}});
    QStringList rows;
    while (h.next())
        rows << QStringList{h.value(0).toString(), h.value(1).toString(), h.value(2).toString(),
                            h.value(3).toString(), h.value(4).toString(), h.value(5).toString()}
                    .join(u'|');
    QCOMPARE(rows.size(), 2);
    // A keeps "OFICINA 3" as both its previous and current place. The split part carries empty
    // places, and its code follows the split pattern.
    QCOMPARE(rows[0], QStringLiteral("A|1|00001|00002|OFICINA 3|OFICINA 3"));
    QVERIFY(rows[1].startsWith(QStringLiteral("0101/2-/")));
    QVERIFY(rows[1].endsWith(QStringLiteral("|2|00001|00002||")));
    // Once operated, no line is left in transit, and the receiving card's editor lists both lines
    // as its own.
    QCOMPARE(count(p.db.db(), QStringLiteral("select count(*) from DTRESP where CAMBIO = 1")), 0LL);

    // The receiving card now shows the two lines as its own.
    TFTarjeta* takerCard = openCardOf(QStringLiteral("1"), QStringLiteral("00002"));
    QVERIFY(takerCard);
    QCOMPARE(takerCard->DTAR->rowCount(), 2);
}

void TstTransferWindow::linesStayInTransitAcrossRestarts()
{
    Program p;
    addLine(p.db, p.cards.giver, QStringLiteral("A"), {{"OPERADO", 1}});
    addLine(p.db, p.cards.giver, QStringLiteral("B"), {{"OPERADO", 1}});
    p.start();
    TFCambios* w = p.open();
    startDocument(w, p.cards);
    QVERIFY(select(w->QDT, QStringLiteral("B")));
    w->btnEnviar->click();
    // The window is closed and queued events run before the restart, so the reopened window loads
    // everything from the file.
    w->closeWindow();
    QCoreApplication::processEvents();

    p.restart();
    w = p.open();
    QVERIFY(w);
    // After the restart the document in process comes back with both card numbers and each line on
    // its side. Both cards are found again.
    QVERIFY(w->hasDocument());
    QCOMPARE(w->edTARJETAENTREGA->text(), QString::number(p.cards.giver));
    QCOMPARE(w->edTARJETARECIBE->text(), QString::number(p.cards.taker));
    QCOMPARE(codes(w->QDT), QStringList({"A×1"}));
    QCOMPARE(codes(w->QDR), QStringList({"B×1"}));
    QVERIFY(!w->lblEntregaNoEncontrada->isVisible());
    QVERIFY(!w->lblRecibeNoEncontrada->isVisible());
}

void TstTransferWindow::failureDuringOperarLeavesTheFileAsItWas()
{
    Program p;
    addLine(p.db, p.cards.giver, QStringLiteral("A"), {{"OPERADO", 1}});
    addLine(p.db, p.cards.giver, QStringLiteral("B"), {{"OPERADO", 1}});
    p.start();
    TFCambios* w = p.open();
    ScriptedModal script;
    startDocument(w, p.cards);
    w->btnEnviarTodos->click();
    // A trigger named "fail" refuses inserts into `DCAMBIOS` once the table holds one row. The
    // first history row goes in, and the second fails partway through Operar.
    test::failOn(p.db.db(), QStringLiteral("fail"), QStringLiteral("BEFORE INSERT ON DCAMBIOS"),
                 QStringLiteral("(SELECT count(*) FROM DCAMBIOS) >= 1"));
    const QString before = dumpMovements(p.db.db());
    script.expectMessage(QStringLiteral("disco lleno"), ui::Answer::Ok, false);
    w->btnOperar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The dump must match its state before Operar. The history row already written was undone with
    // the rest, and the document stays open with both lines in transit.
    QCOMPARE(dumpMovements(p.db.db()), before);
    QVERIFY(w->hasDocument());
    QCOMPARE(codes(w->QDR), QStringList({"A×1", "B×1"}));

    // Once the fault is gone the same document operates.
    test::stopFailing(p.db.db(), QStringLiteral("fail"), QStringLiteral("DCAMBIOS"));
    w->btnOperar->click();
    QVERIFY(!w->hasDocument());
    QCOMPARE(count(p.db.db(), QStringLiteral("select count(*) from DCAMBIOS")), 2LL);
}

void TstTransferWindow::quantityBeyondTheIntegerRangeIsRefused()
{
    Program p;
    addLine(p.db, p.cards.giver, QStringLiteral("A"), {{"OPERADO", 1}, {"CANTIDAD", 5}});
    p.start();
    TFCambios* w = p.open();
    ScriptedModal script;
    startDocument(w, p.cards);
    bool stayedOpen = false;
    // Eleven digits is more than a 32-bit int can hold. OK must refuse it and leave the dialog
    // open, which `stayedOpen` records before Cancel closes it.
    script.expectDialog(QStringLiteral("TFDia1"), [&](QDialog* d) {
        auto* dialog = static_cast<TFDia1*>(d);
        dialog->Edit1->setFocus();
        dialog->Edit1->selectAll();
        QTest::keyClicks(dialog->Edit1, QStringLiteral("99999999999"));
        dialog->btnOK->click();
        // Captured by reference and checked only after the click returns, since the script runs
        // inside the dialog's modal loop.
        stayedOpen = dialog->isVisible();
        dialog->btnCancelar->click();
        return dialog->result();
    });
    script.expectMessage(numbers::outOfRangeMessage());
    w->btnEnviar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(stayedOpen);
    // The refused quantity moves nothing: A keeps its 5 and the receiving list stays empty.
    QCOMPARE(codes(w->QDT), QStringList({"A×5"}));
    QVERIFY(codes(w->QDR).isEmpty());
}

// Creates the application object `QTest` needs and runs every private slot of the class, each
// data-driven one once per row.
QTEST_MAIN(TstTransferWindow)
#include "tst_transfer_window.moc"
