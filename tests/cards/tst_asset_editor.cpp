/*
 * Exercises the asset editor reached from a card window and the quantity dialog on its own. Each
 * test builds a fresh TestDb, seeds the catalogues, adds a card with its lines, starts a
 * LoggedInApp and opens the card with openCardOf. editLine then registers the TFEdAc dialog with a
 * ScriptedModal, so the play callback drives the modal while it runs; `more` adds the message
 * boxes or nested dialogs the user meets on the way. Once the modal returns, the test reads DTRESP
 * back through lineValue or checks the card's grid. Play callbacks return int, so their
 * QVERIFY/QCOMPARE checks sit in immediately invoked void lambdas: a failure leaves only that
 * lambda, and the callback still returns the dialog's result.
 */
#include "CardFixture.h"

#include "cards/TFDia1.h"
#include "cards/TFEdAc.h"
#include "data/Dates.h"
#include "data/Money.h"
#include "tests/support/ScriptedModal.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QWindow>

using namespace velmora;
using namespace velmora::test;

namespace {

// Picks a classification the way a user would, by name rather than by code.
void chooseClassification(TFEdAc* editor, const QString& name)
{
    const int index = editor->cbCLASIFICACION->findText(name);
    // Fails the test when the name is not offered, for example a classification not yet loaded
    // into the combo.
    QVERIFY(index >= 0);
    editor->cbCLASIFICACION->setCurrentIndex(index);
    // setCurrentIndex alone emits currentIndexChanged but not activated, which Qt keeps for user
    // choices, so the signal is emitted by hand; the effect on edCODCLASI is what the tests check.
    Q_EMIT editor->cbCLASIFICACION->activated(index);
}

// Runs the asset editor from the card's "&Artículos" with `play` as the user.
void editLine(TFTarjeta* card, const std::function<int(TFEdAc*)>& play,
              const std::function<void(ScriptedModal&)>& more = {})
{
    // The editor is expected first; `play` gets the open dialog and returns the result the modal
    // should end with.
    ScriptedModal script;
    script.expectDialog(QStringLiteral("TFEdAc"), [&](QDialog* d) { return play(static_cast<TFEdAc*>(d)); });
    if (more)
        more(script);
    // The click opens the editor modally; the script acts inside that call, so the checks below
    // run only after the editor has closed.
    card->btnArticulos->click();
    // Fails when any expected dialog or message never appeared, with the script's report as the
    // reason.
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

} // namespace

// The `_data` slots fill the rows that QFETCH reads in the test of the same name.
class TstAssetEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newLinesCarryTheirOwnNumber();
    void fungibleIsNeverDepreciable();
    void amounts_data();
    void amounts();
    void generateCodeDoesNotSave();
    void deleteLine_data();
    void deleteLine();
    void refusedSaveKeepsWhatWasTyped();
    void newClassificationIsOfferedAtOnce();
    void calendarPicksTheDate();
    void quantityDialog_data();
    void quantityDialog();
    void keyboardPathAndCancelKey();
    void informationBoxesTakeEightCharacters();
    void centredOnTheScreen();
    void refusedValuesKeepTheEditorOpen();
};

// Another card takes the first 11 line numbers, so the new lines get numbers above 11 and their
// codes must be built from their own numbers.
void TstAssetEditor::newLinesCarryTheirOwnNumber()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong other = addCard(db, QStringLiteral("00001"));
    for (int i = 0; i < 11; ++i)
        addLine(db, other, QStringLiteral("X%1").arg(i));
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00002"));
    // Employee 00002 has no lines, so the rows queried below by this card's number are only the
    // ones added here.
    QVERIFY(card->DTAR->isEmpty());

    editLine(card, [&](TFEdAc* ed) {
        [&] {
            QCOMPARE(ed->windowTitle(), QStringLiteral("Edición de activos"));
            QCOMPARE(ed->lblNota->text(),
                     QStringLiteral("*** Un bien FUNGIBLE NO PUDE SER DEPRECIABLE. ***"));
            QVERIFY(ed->edDESCRIPCION->text().isEmpty());
            // The first Agregar starts a new line, whose default values are checked next.
            ed->btnAgregar->click();
            // Defaults of a new line.
            QCOMPARE(ed->edCANTIDAD->text(), QStringLiteral("1"));
            QVERIFY(ed->chkDEPRECIABLE->isChecked());
            QVERIFY(!ed->chkFUNGIBLE->isChecked());
            QVERIFY(!ed->chkOPERADO->isChecked());
            // New lines take today's date in the two-digit-year form that the date box shows.
            QCOMPARE(ed->edFECHAINGRESO->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yy")));
            QCOMPARE(ed->edCOSTO->text(), QStringLiteral("0.0000"));
            QVERIFY(ed->edCODIGO->text().isEmpty());
            // The depreciation start box shows its mask slashes even when empty, so they are
            // removed before the emptiness check.
            QVERIFY(ed->edDEPRECDESDE->text().remove(u'/').trimmed().isEmpty());

            typeOver(ed->edDESCRIPCION, QStringLiteral("escritorio"));
            chooseClassification(ed, QStringLiteral("MUEBLES"));
            QCOMPARE(ed->edCODCLASI->text(), QStringLiteral("0101"));
            // "150314" is read as 15/03/14, and the year's "14" ends the generated code.
            typeOver(ed->edFECHAINGRESO, QStringLiteral("150314"));
            // A second Agregar stores the line being typed and starts another one, with the editor
            // still open and the description cleared.
            ed->btnAgregar->click();
            QVERIFY(ed->isVisible());
            QVERIFY(ed->edDESCRIPCION->text().isEmpty());
            typeOver(ed->edDESCRIPCION, QStringLiteral("silla"));
            chooseClassification(ed, QStringLiteral("MUEBLES"));
            typeOver(ed->edFECHAINGRESO, QStringLiteral("010214"));
            // Aceptar stores the second line and closes the editor.
            ed->btnAceptar->click();
        }();
        return ed->result();
    });

    // Reads both new lines back in creation order to check their codes and flags.
    QSqlQuery q =
        db.db().exec(QStringLiteral("select CODDETALLE, CODIGO, DESCRIPCION, CANTIDAD, DEPRECIABLE, OPERADO, "
                                    "CAMBIO, RETIRADO, IMPORTE, FECHAINGRESO from DTRESP "
                                    "where CODTARJETA = :c order by CODDETALLE"),
                     {{QStringLiteral("c"), card->codTarjeta()}});
    QStringList descriptions;
    while (q.next()) {
        const qlonglong line = q.value(0).toLongLong();
        // Line numbers follow those of the other card, which took at least 1 to 11.
        QVERIFY(line > 11);
        QCOMPARE(q.value(1).toString(), QStringLiteral("0101") +
                                            QStringLiteral("%1").arg(line, 6, 10, QLatin1Char('0')) +
                                            QStringLiteral("14"));
        descriptions << q.value(2).toString();
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(4).toInt(), 1);
        QCOMPARE(q.value(5).toInt(), 0);
        QCOMPARE(q.value(6).toInt(), 0);
        QCOMPARE(q.value(7).toInt(), 0);
        // Cost was left at 0.0000, so the amount with quantity 1 is stored as 0.
        QCOMPARE(q.value(8).toLongLong(), 0LL);
    }
    // Descriptions are stored in capitals whatever case was typed.
    QCOMPARE(descriptions, (QStringList{"ESCRITORIO", "SILLA"}));
    // Back in the card, both new lines in red.
    QCOMPARE(card->DTAR->rowCount(), 2);
    // Column 1 of the second grid row is expected in red, like every line added in this session.
    QCOMPARE(card->G1->model()->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
}

// addLine makes the line depreciable; ticking FUNGIBLE and saving must clear that flag.
void TstAssetEditor::fungibleIsNeverDepreciable()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    const qlonglong line = addLine(db, cardNo, QStringLiteral("A"));
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    editLine(card, [&](TFEdAc* ed) {
        // A real mouse click, so the check box's user handlers run rather than just its state
        // changing.
        QTest::mouseClick(ed->chkFUNGIBLE, Qt::LeftButton);
        ed->btnAceptar->click();
        return ed->result();
    });
    QCOMPARE(lineValue(db, line, QStringLiteral("FUNGIBLE")).toInt(), 1);
    QCOMPARE(lineValue(db, line, QStringLiteral("DEPRECIABLE")).toInt(), 0);
}

// Money is stored scaled by 10000: "12.5" shown as 37.5000 after x3 is stored as 375000, and the
// second row's 100000, 40000 and 10000 are 10, 4 and 1 units.
void TstAssetEditor::amounts_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<qlonglong>("reval");
    QTest::addColumn<qlonglong>("deprec");
    QTest::addColumn<qlonglong>("earlier");
    QTest::addColumn<QString>("amountShown");
    QTest::addColumn<QString>("totalShown");
    QTest::addColumn<qlonglong>("stored");
    QTest::newRow("3 x 12.5") << "3"
                              << "12.5" << 0LL << 0LL << 0LL << "37.5000"
                              << "37.5000" << 375000LL;
    QTest::newRow("total of 100") << "1"
                                  << "100" << 100000LL << 40000LL << 10000LL << "100.0000"
                                  << "105.0000" << 1000000LL;
}

// The amount box follows quantity times cost while typing; the total box also takes in the
// accumulated columns seeded on the line.
void TstAssetEditor::amounts()
{
    QFETCH(QString, quantity);
    QFETCH(QString, cost);
    QFETCH(qlonglong, reval);
    QFETCH(qlonglong, deprec);
    QFETCH(qlonglong, earlier);
    QFETCH(QString, amountShown);
    QFETCH(QString, totalShown);
    QFETCH(qlonglong, stored);
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    // The accumulated columns are seeded directly, since the editor shows them without their boxes
    // being in the tab path.
    const qlonglong line =
        addLine(db, cardNo, QStringLiteral("A"),
                {{"RevalAcum", reval}, {"DeprecAcum", deprec}, {"DeprecAnterior", earlier}});
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    editLine(card, [&](TFEdAc* ed) {
        [&] {
            typeOver(ed->edCANTIDAD, quantity);
            typeOver(ed->edCOSTO, cost);
            QCOMPARE(ed->edIMPORTE->text(), amountShown);
            QCOMPARE(ed->edImporteTotal->text(), totalShown);
        }();
        ed->btnAceptar->click();
        return ed->result();
    });
    QCOMPARE(lineValue(db, line, QStringLiteral("IMPORTE")).toLongLong(), stored);
    // The card grid shows two decimals, so "37.5000" appears there as "37.50".
    QCOMPARE(card->G1->model()->index(0, 6).data().toString(), amountShown.chopped(2));
}

void TstAssetEditor::generateCodeDoesNotSave()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    addLine(db, cardNo, QStringLiteral("VIEJO"),
            {{"CODDETALLE", 5},
             {"CODCLASI", QStringLiteral("07")},
             {"FECHAINGRESO", QStringLiteral("1999-06-01")}});
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    editLine(card, [&](TFEdAc* ed) {
        // Generar only fills the code box; the row keeps "VIEJO" while the editor is open and
        // after Cancel.
        ed->btnGenerar->click();
        [&] {
            QCOMPARE(ed->btnGenerar->toolTip(), QStringLiteral("Genera el código automáticamente"));
            QCOMPARE(ed->edCODIGO->text(), QStringLiteral("0700000599"));
            QCOMPARE(lineValue(db, 5, QStringLiteral("CODIGO")).toString(), QStringLiteral("VIEJO"));
            QVERIFY(ed->isVisible());
        }();
        ed->btnCancelar->click();
        return ed->result();
    });
    QCOMPARE(lineValue(db, 5, QStringLiteral("CODIGO")).toString(), QStringLiteral("VIEJO"));
}

// Covers the operated refusal, a declined confirmation and an accepted one.
void TstAssetEditor::deleteLine_data()
{
    QTest::addColumn<bool>("operated");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    const QString confirm =
        QStringLiteral("Confirme que desea eliminar el artículo seleccionado por favor...");
    // Operated lines cannot be deleted; the message is acknowledged with Ok and the line stays.
    QTest::newRow("operated line") << true << "No se puede eliminar un artículo operado..."
                                   << int(ui::Answer::Ok) << false;
    QTest::newRow("not confirmed") << false << confirm << int(ui::Answer::Cancel) << false;
    QTest::newRow("confirmed") << false << confirm << int(ui::Answer::Ok) << true;
}

void TstAssetEditor::deleteLine()
{
    QFETCH(bool, operated);
    QFETCH(QString, message);
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    // OPERADO is set directly on the row so the editor opens on an operated line.
    const qlonglong line = addLine(db, cardNo, QStringLiteral("A"), {{"OPERADO", operated ? 1 : 0}});
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    int result = -1;
    editLine(
        card,
        [&](TFEdAc* ed) {
            ed->btnEliminar->click();
            result = ed->result();
            return result;
        },
        [&](ScriptedModal& script) { script.expectMessage(message, ui::Answer(answer)); });
    // Eliminar ends the editor with Accepted in every row, whether or not the line went.
    QCOMPARE(result, int(QDialog::Accepted));
    // The card had one line, so the count is 0 after a delete and 1 otherwise.
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from DTRESP")).toInt(), deleted ? 0 : 1);
    QCOMPARE(card->DTAR->rowCount(), deleted ? 0 : 1);
    // A removed row reads back as a null value through lineValue.
    QCOMPARE(lineValue(db, line, QStringLiteral("CODIGO")).isNull(), deleted);
}

// The row is changed behind the editor's back, so saving must be refused and what was typed must
// survive the refusal.
void TstAssetEditor::refusedSaveKeepsWhatWasTyped()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    const qlonglong line = addLine(db, cardNo, QStringLiteral("A"));
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    editLine(
        card,
        [&](TFEdAc* ed) {
            // Another workstation changes the line meanwhile.
            db.db().exec(QStringLiteral("update DTRESP set DESCRIPCION = 'OTRA' where CODDETALLE = :d"),
                         {{QStringLiteral("d"), line}});
            // The first keystroke, which puts the line in edit, types over the selected text.
            typeOver(ed->edDESCRIPCION, QStringLiteral("mesa nueva"));
            // Aceptar meets the changed row; the expected message mentions "otro usuario".
            ed->btnAceptar->click();
            [&] {
                QVERIFY(ed->isVisible());
                QCOMPARE(ed->edDESCRIPCION->text(), QStringLiteral("MESA NUEVA"));
                // The editor stays in edit state, so the typed text is not discarded by the
                // refusal.
                QVERIFY(ed->DTAR->isEditing());
            }();
            // Cancel drops the typed text, leaving the other workstation's value in the row.
            ed->btnCancelar->click();
            return ed->result();
        },
        [](ScriptedModal& script) {
            script.expectMessage(QStringLiteral("otro usuario"), ui::Answer::Ok, false);
        });
    // The value written from outside survives; the editor did not overwrite it.
    QCOMPARE(lineValue(db, line, QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("OTRA"));
}

// The first run uses a user without rights to the classification list; the second, with the
// default user, adds a classification from the editor and uses it at once.
void TstAssetEditor::newClassificationIsOfferedAtOnce()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    const qlonglong line = addLine(db, cardNo, QStringLiteral("A"));
    // Creates a user whose rights do not reach the classification list, as the permission message
    // below checks.
    db.addUser(QStringLiteral("U1"), QStringLiteral("SIN CATEGORIAS"), QStringLiteral("sin"), true, {3, 9});
    {
        LoggedInApp app(db, QStringLiteral("sin"));
        TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
        editLine(
            card,
            [](TFEdAc* ed) {
                // Refused with a message, so the editor stays open.
                ed->btnCrearModificar->click();
                // Visible means the refusal left the editor open, so the script ends it with
                // Rejected; -1 marks an editor that closed on its own.
                return ed->isVisible() ? int(QDialog::Rejected) : -1;
            },
            [](ScriptedModal& script) {
                script.expectMessage(QStringLiteral("No tiene permiso para acceder..."));
            });
    }
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    editLine(
        card,
        [&](TFEdAc* ed) {
            // Opens the classification list (TFClas), where the script adds HERRAMIENTAS.
            ed->btnCrearModificar->click();
            // The new classification is in the combo as soon as the list closes, without reopening
            // the editor.
            chooseClassification(ed, QStringLiteral("HERRAMIENTAS"));
            [&] { QCOMPARE(ed->edCODCLASI->text(), QStringLiteral("0401")); }();
            ed->btnAceptar->click();
            return ed->result();
        },
        [](ScriptedModal& script) {
            // Plays the user inside the list: a new row with code 0401 is appended and posted on
            // the data module's table.
            script.expectDialog(QStringLiteral("TFClas"), [](QDialog*) {
                // The user adds a classification in the list.
                DM1->CLAS->append();
                DM1->CLAS->setValue(QStringLiteral("CODIGO"), QStringLiteral("0401"));
                DM1->CLAS->setValue(QStringLiteral("CLASIFICACION"), QStringLiteral("HERRAMIENTAS"));
                DM1->CLAS->post();
                return int(QDialog::Accepted);
            });
        });
    // The saved code takes the new classification, the line number and the year "14" from the
    // seeded 2014 entry date.
    QCOMPARE(lineValue(db, line, QStringLiteral("CODIGO")).toString(),
             QStringLiteral("0401%1").arg(line, 6, 10, QLatin1Char('0')) + QStringLiteral("14"));
}

// The calendar button opens a calendar named "calendario", and a clicked date fills the
// depreciation start box.
void TstAssetEditor::calendarPicksTheDate()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    const qlonglong line = addLine(db, cardNo, QStringLiteral("A"));
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    editLine(card, [&](TFEdAc* ed) {
        ed->btnCalDEPRECDESDE->click();
        auto* calendar = ed->findChild<QCalendarWidget*>(QStringLiteral("calendario"));
        [&] {
            QVERIFY(calendar && calendar->isVisible());
            // The box is empty, so the calendar starts on today's date.
            QCOMPARE(calendar->selectedDate(), QDate::currentDate());
        }();
        // A failed check above leaves only its lambda, so the pointer is tested before the signal
        // is emitted.
        if (calendar)
            Q_EMIT calendar->clicked(QDate(2015, 1, 31));
        // The date is shown with a two-digit year and stored as 2015-01-31.
        [&] { QCOMPARE(ed->edDEPRECDESDE->text(), QStringLiteral("31/01/15")); }();
        ed->btnAceptar->click();
        return ed->result();
    });
    QCOMPARE(storedText(lineValue(db, line, QStringLiteral("DEPRECDESDE"))), QStringLiteral("2015-01-31"));
}

// Each row gives the proposed quantity, the keys typed, OK or Cancel, the text seen, any refusal
// message, and cantidad after the dialog closes.
void TstAssetEditor::quantityDialog_data()
{
    const QString number = numbers::notANumberMessage();
    const QString notPositive = numbers::notPositiveMessage();
    QTest::addColumn<int>("proposed");
    // "<" is Backspace, "!" is Delete, "*" selects all, "^" pastes what follows it
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("refusal"); // OK refused: the dialog stays open with the text as typed
    QTest::addColumn<int>("cantidad");
    QTest::newRow("typed quantity") << 5 << "*2" << true << "2" << QString() << 2;
    // No keys: Return on the focused OK accepts the proposed 7.
    QTest::newRow("enter at once accepts") << 7 << "" << true << "7" << QString() << 7;
    // The cursor starts at the end, so Backspace turns "34" into "3".
    QTest::newRow("backspace removes") << 34 << "<" << true << "3" << QString() << 3;
    // Cancel leaves cantidad at 0, not at the proposed 34.
    QTest::newRow("delete then cancel") << 34 << "*!" << false << "" << QString() << 0;
    // A minus sign was dropped, so "-5" took the whole line of 5.
    QTest::newRow("negative") << 5 << "*-5" << true << "-5" << notPositive << 0;
    QTest::newRow("zero") << 5 << "*0" << true << "0" << notPositive << 0;
    QTest::newRow("empty") << 5 << "*!" << true << "" << notPositive << 0;
    // Letters were dropped as typed and, pasted, answered with "demasiado grande".
    QTest::newRow("letters typed") << 5 << "*1a2" << true << "1a2" << number << 0;
    QTest::newRow("letters pasted") << 5 << "*^abc" << true << "abc" << number << 0;
    QTest::newRow("negative pasted") << 5 << "*^-3" << true << "-3" << notPositive << 0;
    // "3.5" is refused as not an integer rather than rounded.
    QTest::newRow("decimals") << 8 << "*3.5" << true << "3.5" << numbers::notAnIntegerMessage() << 0;
    // 99999999999 is above the largest int, 2147483647, so it is refused as out of range.
    QTest::newRow("beyond the integer range")
        << 5 << "*99999999999" << true << "99999999999" << numbers::outOfRangeMessage() << 0;
    // Cancel on a text that OK would refuse shows no message.
    QTest::newRow("refused text then cancel") << 5 << "*-5" << false << "-5" << QString() << 0;
}

void TstAssetEditor::quantityDialog()
{
    QFETCH(int, proposed);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, shown);
    QFETCH(QString, refusal);
    QFETCH(int, cantidad);
    TFDia1 dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialogo"));
    QCOMPARE(dialog.Label1->text(), QStringLiteral("Ingrese la cantidad por favor"));
    // The proposed quantity is set before the dialog runs and appears as its initial text.
    dialog.cantidad = proposed;
    ScriptedModal script;
    QString initial, seen, afterOk;
    bool stayedOpen = false;
    script.expectDialog(QStringLiteral("TFDia1"), [&](QDialog*) {
        initial = dialog.Edit1->text();
        if (typed.isEmpty()) {
            // The focus starts on "OK".
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
            return dialog.result();
        }
        // The cursor goes to the end without selecting, so keys append unless "*" selected all
        // first.
        dialog.Edit1->setFocus();
        dialog.Edit1->end(false);
        for (int i = 0; i < typed.size(); ++i) {
            const QChar c = typed.at(i);
            if (c == u'<') {
                QTest::keyClick(dialog.Edit1, Qt::Key_Backspace);
            } else if (c == u'!') {
                QTest::keyClick(dialog.Edit1, Qt::Key_Delete);
            } else if (c == u'*') {
                dialog.Edit1->selectAll();
            } else if (c == u'^') {
                // Everything after "^" is pasted with Ctrl+V and ends the keys, so "^-3" pastes
                // "-3" as one piece.
                QGuiApplication::clipboard()->setText(typed.mid(i + 1));
                QTest::keyClick(dialog.Edit1, Qt::Key_V, Qt::ControlModifier);
                break;
            } else {
                QTest::keyClicks(dialog.Edit1, QString(c));
            }
        }
        seen = dialog.Edit1->text();
        (ok ? dialog.btnOK : dialog.btnCancelar)->click();
        // Still visible after OK means the value was refused; Cancel then closes the dialog.
        stayedOpen = dialog.isVisible();
        afterOk = dialog.Edit1->text();
        if (stayedOpen)
            dialog.btnCancelar->click();
        return dialog.result();
    });
    if (!refusal.isEmpty())
        script.expectMessage(refusal);
    // Runs the dialog modally; the script answers inside this call.
    const int result = ui::execDialog(&dialog);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(initial, QString::number(proposed));
    // Accepted only when OK was pressed and no refusal came; a refusal followed by Cancel ends
    // Rejected.
    QCOMPARE(result, ok && refusal.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (!typed.isEmpty()) {
        QCOMPARE(seen, shown);
        QCOMPARE(afterOk, shown); // never altered, not even when refused
    }
    // The dialog stays open after OK exactly in the rows that expect a refusal message.
    QCOMPARE(stayedOpen, !refusal.isEmpty());
    QCOMPARE(dialog.cantidad, cantidad);
}

// Walks the tab order from the first focused box, checks a read-only check box ignores clicks, and
// ends with Escape.
void TstAssetEditor::keyboardPathAndCancelKey()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    const qlonglong line = addLine(db, cardNo, QStringLiteral("A"), {{"OPERADO", 1}});
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    QList<QWidget*> path;
    editLine(card, [&](TFEdAc* ed) {
        // Without an active window the simulated Tab keys would not move focus.
        QApplication::setActiveWindow(ed);
        path << ed->focusWidget();
        // 24 Tabs is more than the 14 boxes in the order, so the path wraps; boxes outside the
        // order must be absent from the whole path.
        for (int i = 0; i < 24; ++i) {
            QTest::keyClick(ed->focusWidget(), Qt::Key_Tab);
            path << ed->focusWidget();
        }
        // The read-only "OPERADO" does not change by a click where the user clicks it.
        QTest::mouseClick(ed->windowHandle(), Qt::LeftButton, {},
                          ed->chkOPERADO->mapTo(ed, ed->chkOPERADO->rect().center()));
        [&] {
            QVERIFY(ed->chkOPERADO->isChecked());
            // The click must not put the line into edit either.
            QVERIFY(!ed->DTAR->isEditing());
        }();
        ed->edDESCRIPCION->setFocus();
        typeOver(ed->edDESCRIPCION, QStringLiteral("cambiada"));
        [&] { QVERIFY(ed->DTAR->isEditing()); }();
        // Escape from the description closes the editor as Cancel does.
        QTest::keyClick(ed->edDESCRIPCION, Qt::Key_Escape);
        return ed->result();
    });
    QVERIFY(!path.isEmpty());
    // The editor object is read through TFEdAc::instance() after it has closed; its description
    // box holds focus when it opens.
    QCOMPARE(path.first(), TFEdAc::instance()->edDESCRIPCION);
    TFEdAc* ed = TFEdAc::instance();
    QList<QWidget*> expected;
    expected << ed->edDESCRIPCION << ed->edLOCALIZACION << ed->cbCLASIFICACION << ed->btnCrearModificar
             << ed->edCANTIDAD << ed->edCOSTO << ed->edIMPORTE << ed->chkFUNGIBLE << ed->chkDEPRECIABLE
             << ed->edPORDEPREC << ed->edVALORRESCATE << ed->edFECHAINGRESO << ed->edDEPRECDESDE
             << ed->mmNOTAS;
    QCOMPARE(path.mid(0, expected.size()), expected);
    // Out of the tab order: the code, the classification code, "OPERADO" and the depreciation boxes.
    QList<QWidget*> outsiders;
    outsiders << ed->edCODIGO << ed->edCODCLASI << ed->chkOPERADO << ed->edDeprecAcum << ed->edRevalAcum
              << ed->edImporteNeto << ed->edDeprecAnterior << ed->edImporteTotal;
    // Each outsider is named on failure through its object name.
    for (QWidget* outside : outsiders)
        QVERIFY2(!path.contains(outside), qPrintable(outside->objectName()));
    // The cancel key closed the dialog and dropped the change.
    QVERIFY(!ed->isVisible());
    QCOMPARE(ed->result(), int(QDialog::Rejected));
    // The description typed before Escape is not stored; the row keeps addLine's "SILLA A".
    QCOMPARE(lineValue(db, line, QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("SILLA A"));
}

void TstAssetEditor::informationBoxesTakeEightCharacters()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    // RevalAcum starts at 0, so the stored value comes only from the eight digits kept.
    const qlonglong line = addLine(db, cardNo, QStringLiteral("A"), {{"RevalAcum", 0}});
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    editLine(card, [&](TFEdAc* ed) {
        // The ninth digit is not taken; 12345678 is stored as 123456780000 at the 10000 scale.
        typeOver(ed->edRevalAcum, QStringLiteral("123456789"));
        [&] { QCOMPARE(ed->edRevalAcum->text(), QStringLiteral("12345678")); }();
        ed->btnAceptar->click();
        return ed->result();
    });
    QCOMPARE(lineValue(db, line, QStringLiteral("RevalAcum")).toLongLong(), 12345678LL * 10000);
}

// The editor is placed on the screen's centre, not on its owner window.
void TstAssetEditor::centredOnTheScreen()
{
    TestDb db;
    seedCatalogues(db);
    addLine(db, addCard(db, QStringLiteral("00001")), QStringLiteral("A"));
    LoggedInApp app(db);
    // The main window is shown and moved to the corner so that centring on it would give a
    // different point.
    app.main->show();
    // A small main window in a corner of the screen.
    app.main->setGeometry(0, 0, 420, 300);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    QPoint centre, screenCentre;
    editLine(card, [&](TFEdAc* ed) {
        centre = ed->frameGeometry().center();
        // Uses the available geometry of the editor's own screen, which leaves out areas such as
        // task bars.
        screenCentre = ed->screen()->availableGeometry().center();
        ed->btnCancelar->click();
        return ed->result();
    });
    // Allows two pixels of rounding between the frame's centre and the screen's; the message
    // prints both points.
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 / %3,%4")
                                                                            .arg(centre.x())
                                                                            .arg(centre.y())
                                                                            .arg(screenCentre.x())
                                                                            .arg(screenCentre.y())));
}

// Refused numbers and dates keep the editor open, the typed text and the focus in the refused box;
// nothing is stored until every value passes.
void TstAssetEditor::refusedValuesKeepTheEditorOpen()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong cardNo = addCard(db, QStringLiteral("00001"));
    const qlonglong line = addLine(db, cardNo, QStringLiteral("A"));
    LoggedInApp app(db);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    const QString number =
        QStringLiteral("El valor no es un número válido. Use el punto para los decimales y la "
                       "coma solo para separar los miles, por ejemplo 1,234.56.");
    const QString date = QStringLiteral("La fecha no es válida.");
    editLine(
        card,
        [&](TFEdAc* ed) {
            [&] {
                // "12,5" was stored as 125.0000; letters reverted on Tab without a word.
                typeOver(ed->edCOSTO, QStringLiteral("12,5"));
                // The first number message comes when focus leaves the box; the text stays and the
                // box keeps focus.
                QTest::keyClick(ed->edCOSTO, Qt::Key_Tab);
                QCOMPARE(ed->edCOSTO->text(), QStringLiteral("12,5"));
                QCOMPARE(QApplication::focusWidget(), ed->edCOSTO);
                // Aceptar meets the same refusal, the second number message, and the editor stays
                // open.
                ed->btnAceptar->click();
                QVERIFY(ed->isVisible());
                typeOver(ed->edCOSTO, QStringLiteral("12.5"));
                // 310223 was stored as 2023-12-31.
                typeOver(ed->edFECHAINGRESO, QStringLiteral("310223"));
                ed->btnAceptar->click();
                // 31 February is refused with the date message and the focus moves to the date
                // box.
                QVERIFY(ed->isVisible());
                QCOMPARE(ed->edFECHAINGRESO->text(), QStringLiteral("31/02/23"));
                QCOMPARE(QApplication::focusWidget(), ed->edFECHAINGRESO);
                // The valid cost typed before the refused date is not stored yet; the row keeps
                // 100 * 10000.
                QCOMPARE(lineValue(db, line, QStringLiteral("COSTO")).toLongLong(), 100 * 10000LL);
                typeOver(ed->edFECHAINGRESO, QStringLiteral("280223"));
                ed->btnAceptar->click();
            }();
            return ed->result();
        },
        [&](ScriptedModal& script) {
            // Messages are expected in the order they appear: Tab, then Aceptar on the cost, then
            // Aceptar on the date.
            script.expectMessage(number).expectMessage(number).expectMessage(date);
        });
    // Cost 12.5 at the 10000 scale is 125000.
    QCOMPARE(lineValue(db, line, QStringLiteral("COSTO")).toLongLong(), 125000LL);
    QCOMPARE(storedText(lineValue(db, line, QStringLiteral("FECHAINGRESO"))), QStringLiteral("2023-02-28"));
}

QTEST_MAIN(TstAssetEditor)
#include "tst_asset_editor.moc"
