/*
 * Tests that text typed or pasted into a box bound to a dataset field is either stored as the box
 * shows it or refused with one of the four messages below. When text is refused, the box keeps
 * that text and the focus. Each test seeds one DTRESP line, opens a Form over it, and queues the
 * expected messages in a ScriptedModal before acting. After acting, it checks the script was met
 * and reads the file with stored(). Grid cells and a standalone DateBox are held to the same rule,
 * including command buttons that must not run while a text is refused.
 */
#include "data/Database.h"
#include "data/Dataset.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestDb.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"
#include "ui/DateBox.h"
#include "ui/FieldBinding.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace velmora;
using namespace velmora::test;

namespace {

// Exact message texts. The ScriptedModal expectations compare against these, so any change to a
// message in the program must be made here too.
const QString kBadDate = QStringLiteral("La fecha no es válida.");
const QString kRange = QStringLiteral("El valor está fuera del rango permitido.");
const QString kInteger = QStringLiteral("El valor debe ser un número entero.");
const QString kNumber =
    QStringLiteral("El valor no es un número válido. Use el punto para los decimales y la coma "
                   "solo para separar los miles, por ejemplo 1,234.56.");

// A small form over one asset line of a real file: a box per kind of value and a save button.
struct Form
{
    // The Dataset is opened on the single line seeded by seedLine(), so every box edits that line.
    // The dialog is shown and activated before returning, because the focus checks in the tests
    // need an active window.
    explicit Form(TestDb& file) : ds(file.db(), QStringLiteral("DTAR"))
    {
        ds.setSql(QStringLiteral("select * from DTRESP where CODDETALLE = 1"));
        ds.setUpdateTable(QStringLiteral("DTRESP"));
        ds.open();
        auto* layout = new QVBoxLayout(&dialog);
        // FECHAINGRESO gets the date binding, which gives the box its date mask. The other four
        // fields share the generic edit binding.
        for (const char* name : {"FECHAINGRESO", "CANTIDAD", "COSTO", "PORDEPREC", "DESCRIPCION"}) {
            auto* box = new QLineEdit(&dialog);
            // The object name is the field name, which is what box() looks up.
            box->setObjectName(QString::fromLatin1(name));
            layout->addWidget(box);
            if (qstrcmp(name, "FECHAINGRESO") == 0)
                ui::bindDate(box, &ds, QString::fromLatin1(name));
            else
                ui::bindEdit(box, &ds, QString::fromLatin1(name));
        }
        save = new QPushButton(QStringLiteral("Aceptar"), &dialog);
        layout->addWidget(save);
        // The command is wrapped in ui::guard. aCommandWaitsForARefusedText expects `commands` to
        // stay 0 when Aceptar is clicked while a box holds refused text, so the lambda body must
        // not be reached then.
        QObject::connect(save, &QPushButton::clicked, &dialog, ui::guard([this] {
                             ++commands;
                             ds.post();
                             dialog.accept();
                         }));
        cancel = new QPushButton(QStringLiteral("Cancelar"), &dialog);
        cancel->setObjectName(QStringLiteral("btnCancelar"));
        layout->addWidget(cancel);
        // Cancelar gets the object name "btnCancelar" and its own guarded command that drops the
        // edit. aCommandWaitsForARefusedText expects a click on it to raise no message even with
        // refused text present.
        QObject::connect(cancel, &QPushButton::clicked, &dialog, ui::guard([this] { ds.cancel(); }));
        dialog.show();
        dialog.activateWindow();
        // Only a warning is printed, and construction carries on. If the dialog never became
        // active, the later focusWidget() comparisons are the ones that fail.
        if (!QTest::qWaitForWindowActive(&dialog))
            qWarning("the form did not become active");
    }
    // Returns null for a name that no box was given.
    QLineEdit* box(const QString& field) { return dialog.findChild<QLineEdit*>(field); }

    // The Dataset is declared before the dialog, so the dialog and its boxes are destroyed first.
    // The bindings in those boxes hold &ds, so they never outlive the Dataset they point to.
    Dataset ds;
    QDialog dialog;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    // This count stays 0 when a refused text blocks the command, and goes up only when the click
    // reaches the lambda.
    int commands = 0; // presses of "Aceptar" that reached its command
};

// Selecting all first makes the typed keys replace the whole text. For empty text, Delete clears
// the selection instead. A masked date box then still shows its separators, "//".
void typeOver(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
}

// The seeded values are what the refusal tests expect to find unchanged. For example, FECHAINGRESO
// 1940-05-01 reappears as "01/05/40" after a cancel, and COSTO 50000 must still be there after a
// refused grid edit.
void seedLine(TestDb& file)
{
    file.insert(QStringLiteral("DTRESP"), {{"CODDETALLE", 1},
                                           {"CODTARJETA", 1},
                                           {"DESCRIPCION", QStringLiteral("SILLA")},
                                           {"CANTIDAD", 3},
                                           {"COSTO", 50000},
                                           {"PORDEPREC", 10.0},
                                           {"FECHAINGRESO", QStringLiteral("1940-05-01")}});
}

// Reads the file directly, not through the Dataset, so it sees only what post() actually wrote.
// The field name is double-quoted inside the SQL.
QVariant stored(TestDb& file, const QString& field)
{
    return file.db().scalar(QStringLiteral("select \"%1\" from DTRESP where CODDETALLE = 1").arg(field));
}

} // namespace

// What is typed in a bound box is stored exactly as the box shows it, or refused with a message
// while the box keeps the text and the focus.
class TstFieldBinding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the field, the keys typed, the box text expected after typing, the stored
    // result, and the refusal message, which is empty when the value is accepted.
    void typedValueIsStoredOrRefused_data();
    void typedValueIsStoredOrRefused();
    void clickingAnotherBoxSaysItOnce();
    void cancelDropsTheRefusedText();
    void otherBoxesDoNotOverwriteARefusedText();
    void gridCellsFollowTheSameRule();
    void pastedTextIsReadLikeTypedText_data();
    void pastedTextIsReadLikeTypedText();
    void aCommandWaitsForARefusedText_data();
    void aCommandWaitsForARefusedText();
    void dateBoxRefusesWhatIsNoDate_data();
    void dateBoxRefusesWhatIsNoDate();
};

void TstFieldBinding::typedValueIsStoredOrRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // the box's text after typing
    QTest::addColumn<QVariant>("result"); // as stored in the file; invalid when refused
    QTest::addColumn<QString>("refusal");
    const QVariant refused;
    const auto text = [](const char* s) { return QVariant(QString::fromUtf8(s)); };
    const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

    // Dates through the "99/99/99" mask: only digits go in.
    row("date") << "FECHAINGRESO"
                << "050314"
                << "05/03/14" << text("2014-03-05") << QString();
    // 2024 is a leap year, so 29/02 is accepted. The same day in 2023, two rows below, is refused.
    row("date leap day") << "FECHAINGRESO"
                         << "290224"
                         << "29/02/24" << text("2024-02-29") << QString();
    // With the seeded date in 1940, the two-digit year 40 is expected to be stored as 1940, not
    // 2040.
    row("date keeps its century") << "FECHAINGRESO"
                                  << "020540"
                                  << "02/05/40" << text("1940-05-02") << QString();
    // Emptying the date is accepted and stores null, even though the box still shows the mask's
    // separators.
    row("date emptied") << "FECHAINGRESO"
                        << ""
                        << "//" << QVariant() << QString();
    row("date 31 February") << "FECHAINGRESO"
                            << "310207"
                            << "31/02/07" << refused << kBadDate;
    row("date 31 February 2023") << "FECHAINGRESO"
                                 << "310223"
                                 << "31/02/23" << refused << kBadDate;
    row("date 29 February not leap") << "FECHAINGRESO"
                                     << "290223"
                                     << "29/02/23" << refused << kBadDate;
    row("date month 13") << "FECHAINGRESO"
                         << "121314"
                         << "12/13/14" << refused << kBadDate;
    row("date zeros") << "FECHAINGRESO"
                      << "000000"
                      << "00/00/00" << refused << kBadDate;
    // A single digit fills only the first position of the mask, leaving "1//", which is refused as
    // a bad date.
    row("date one digit") << "FECHAINGRESO"
                          << "1"
                          << "1//" << refused << kBadDate;
    // The mask drops the letters, so only "12" gets in and the box shows "12//".
    row("date letters") << "FECHAINGRESO"
                        << "ab12"
                        << "12//" << refused << kBadDate;

    row("quantity") << "CANTIDAD"
                    << "12"
                    << "12" << QVariant(12) << QString();
    // 2147483647 is the largest 32-bit int and is stored as is.
    row("quantity largest") << "CANTIDAD"
                            << "2147483647"
                            << "2147483647" << QVariant(2147483647) << QString();
    // The exponent form is refused as not being a number, not as out of range.
    row("quantity exponent") << "CANTIDAD"
                             << "1e20"
                             << "1e20" << refused << kNumber;
    // The int64 maximum is read as a number but refused as out of range for this field.
    row("quantity int64 max") << "CANTIDAD"
                              << "9223372036854775807"
                              << "9223372036854775807" << refused << kRange;
    // A fraction in an integer field gets its own message, not the number message.
    row("quantity decimals") << "CANTIDAD"
                             << "2.7"
                             << "2.7" << refused << kInteger;
    // Grouping commas are accepted here; the value 99999999999 exceeds 32 bits and is refused as
    // out of range.
    row("quantity beyond 32 bits") << "CANTIDAD"
                                   << "99,999,999,999"
                                   << "99,999,999,999" << refused << kRange;

    // The expected stored value is the amount times 10000: 12.5 becomes 125000.
    row("cost") << "COSTO"
                << "12.5"
                << "12.5" << QVariant(qlonglong(125000)) << QString();
    // Commas are read as thousands separators: 1,234.56 becomes 1234.56, stored as 12345600.
    row("cost grouped") << "COSTO"
                        << "1,234.56"
                        << "1,234.56" << QVariant(qlonglong(12345600)) << QString();
    // The refusal message says the comma only groups thousands, so the comma is not taken as a
    // decimal point here.
    row("cost comma decimal") << "COSTO"
                              << "12,5"
                              << "12,5" << refused << kNumber;
    row("cost other convention") << "COSTO"
                                 << "1.234,56"
                                 << "1.234,56" << refused << kNumber;
    row("cost letters") << "COSTO"
                        << "abc"
                        << "abc" << refused << kNumber;
    // Refused as out of range rather than as not a number.
    row("cost fifteen digits") << "COSTO"
                               << "99999999999999"
                               << "99999999999999" << refused << kRange;

    // The rate is stored as a double, unscaled: 12.5 stays 12.5.
    row("percentage") << "PORDEPREC"
                      << "12.5"
                      << "12.5" << QVariant(12.5) << QString();
    // inf, 1e308 and nan all get the number message, not the range message.
    row("percentage inf") << "PORDEPREC"
                          << "inf"
                          << "inf" << refused << kNumber;
    row("percentage 1e308") << "PORDEPREC"
                            << "1e308"
                            << "1e308" << refused << kNumber;
    row("percentage nan") << "PORDEPREC"
                          << "nan"
                          << "nan" << refused << kNumber;
}

// The flow is type, then Tab out, then click Aceptar. A refused text must survive both exits.
void TstFieldBinding::typedValueIsStoredOrRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QVariant, result);
    QFETCH(QString, refusal);
    TestDb file;
    seedLine(file);
    // Taken before the form opens, so the refused cases can prove the file did not change.
    const QVariant before = stored(file, field);
    Form form(file);
    QLineEdit* box = form.box(field);
    ScriptedModal script;
    // The refusal is expected twice: once for the Tab, once for the Aceptar click.
    if (!refusal.isEmpty())
        script.expectMessage(refusal).expectMessage(refusal);

    typeOver(box, typed);
    // Checked before leaving the box, so the mask's effect on the typed keys is tested on its own.
    QCOMPARE(box->text(), shown);
    // Tab out of the box: a refused text stays, with the focus.
    QTest::keyClick(box, Qt::Key_Tab);
    if (!refusal.isEmpty()) {
        QCOMPARE(box->text(), shown);
        QCOMPARE(QApplication::focusWidget(), box);
    }
    // "Aceptar" meets the refusal again: nothing is saved and the form stays open.
    form.save->click();
    // Checked before the outcome, so a missing or extra message fails with the script's report.
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    if (refusal.isEmpty()) {
        QCOMPARE(form.dialog.result(), int(QDialog::Accepted));
        const QVariant now = stored(file, field);
        // Null is compared first, then the string forms. The stored QVariant may carry another
        // type than the expected one, for example a 64-bit integer against an int.
        QCOMPARE(now.isNull(), result.isNull());
        QCOMPARE(now.toString(), result.toString());
    } else {
        QVERIFY(form.dialog.isVisible());
        // The Dataset is still in edit mode, so the refused save did not post.
        QVERIFY(form.ds.isEditing());
        QCOMPARE(box->text(), shown);
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(stored(file, field).toString(), before.toString());
    }
}

// A mouse click into another box is expected to show the message exactly once, not once per focus
// change.
void TstFieldBinding::clickingAnotherBoxSaysItOnce()
{
    TestDb file;
    seedLine(file);
    Form form(file);
    ScriptedModal script;
    script.expectMessage(kNumber);
    typeOver(form.box(QStringLiteral("COSTO")), QStringLiteral("12,5"));
    QTest::mouseClick(form.box(QStringLiteral("DESCRIPCION")), Qt::LeftButton);
    // Lets queued events run, such as the focus returning to COSTO, before focus and messages are
    // checked.
    QCoreApplication::processEvents();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(QApplication::focusWidget(), form.box(QStringLiteral("COSTO")));
    QCOMPARE(form.box(QStringLiteral("COSTO"))->text(), QStringLiteral("12,5"));

    // Mended, it is stored as shown.
    typeOver(form.box(QStringLiteral("COSTO")), QStringLiteral("12.5"));
    // Once the text is mended, the same save goes through with no message, and 12.5 is stored as
    // 125000.
    form.save->click();
    QCOMPARE(stored(file, QStringLiteral("COSTO")).toLongLong(), 125000LL);
}

void TstFieldBinding::cancelDropsTheRefusedText()
{
    TestDb file;
    seedLine(file);
    Form form(file);
    // No expectation is queued, so any message, including one from the save click, fails
    // verifyDone().
    ScriptedModal script; // no message: cancelling is not leaving the box with the text
    typeOver(form.box(QStringLiteral("FECHAINGRESO")), QStringLiteral("310207"));
    // Calls cancel() on the Dataset directly, not through the button. The box must then show the
    // stored date again, and its binding must clear the refusal.
    form.ds.cancel();
    QCOMPARE(form.box(QStringLiteral("FECHAINGRESO"))->text(), QStringLiteral("01/05/40"));
    // The FieldBinding is found as a child of the box. Its refusal() is the text of the message
    // still pending for that box.
    QVERIFY(form.box(QStringLiteral("FECHAINGRESO"))->findChild<ui::FieldBinding*>()->refusal().isEmpty());
    form.save->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(stored(file, QStringLiteral("FECHAINGRESO")).toString(), QStringLiteral("1940-05-01"));
}

void TstFieldBinding::otherBoxesDoNotOverwriteARefusedText()
{
    TestDb file;
    seedLine(file);
    Form form(file);
    ScriptedModal script;
    script.expectMessage(kBadDate);
    typeOver(form.box(QStringLiteral("FECHAINGRESO")), QStringLiteral("310207"));
    // Typing elsewhere by program (a calculated value, another box's rule) changes the row.
    form.ds.setValue(QStringLiteral("DESCRIPCION"), QStringLiteral("MESA"));
    QCOMPARE(form.box(QStringLiteral("FECHAINGRESO"))->text(), QStringLiteral("31/02/07"));
    // The one expected message comes from this click. Since the save is refused, "MESA" never
    // reaches the file and DESCRIPCION stays SILLA.
    form.save->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(stored(file, QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("SILLA"));
}

void TstFieldBinding::gridCellsFollowTheSameRule()
{
    TestDb file;
    seedLine(file);
    // A bare Dataset is built the same way as in Form, but with no form, so only the model's
    // setData path is exercised.
    Dataset ds(file.db(), QStringLiteral("DTAR"));
    ds.setSql(QStringLiteral("select * from DTRESP where CODDETALLE = 1"));
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.open();
    ui::DatasetModel model(&ds, {ui::GridColumn{QStringLiteral("COSTO"), {}, {}, false, {}, 0},
                                 ui::GridColumn{QStringLiteral("PORDEPREC"), {}, {}, false, {}, 0},
                                 ui::GridColumn{QStringLiteral("CANTIDAD"), {}, {}, false, {}, 0}});
    // A rate is edited as text: a spin box would round it to two decimals.
    QCOMPARE(model.data(model.index(0, 1), Qt::EditRole), QVariant(QStringLiteral("10")));

    ScriptedModal script;
    // The expectations are in call order: first the number message for COSTO, then the integer
    // message for CANTIDAD.
    script.expectMessage(kNumber).expectMessage(kInteger);
    // A refused cell makes setData return false and leaves the row as it was.
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("12,5"), Qt::EditRole));
    QVERIFY(!model.setData(model.index(0, 2), QStringLiteral("2.7"), Qt::EditRole));
    // Three decimals are accepted and stored unrounded: 12.125.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("12.125"), Qt::EditRole));
    // Posting writes the one accepted change. The two refused cells keep their seeded values,
    // 50000 and 3.
    ds.post();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(stored(file, QStringLiteral("COSTO")).toLongLong(), 50000LL);
    QCOMPARE(stored(file, QStringLiteral("CANTIDAD")).toInt(), 3);
    QCOMPARE(stored(file, QStringLiteral("PORDEPREC")).toDouble(), 12.125);
}

void TstFieldBinding::pastedTextIsReadLikeTypedText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QVariant>("result"); // invalid when refused
    QTest::addColumn<QString>("refusal");
    QTest::newRow("integer letters") << "CANTIDAD"
                                     << "abc" << QVariant() << kNumber;
    QTest::newRow("integer digits then letters") << "CANTIDAD"
                                                 << "12abc" << QVariant() << kNumber;
    QTest::newRow("integer decimals") << "CANTIDAD"
                                      << "2.5" << QVariant() << kInteger;
    // A grouped integer is accepted from a paste: "1,234" is stored as 1234.
    QTest::newRow("integer") << "CANTIDAD"
                             << "1,234" << QVariant(1234) << QString();
    QTest::newRow("money letters") << "COSTO"
                                   << "abc" << QVariant() << kNumber;
    QTest::newRow("money other convention") << "COSTO"
                                            << "1.234,56" << QVariant() << kNumber;
    QTest::newRow("money") << "COSTO"
                           << "1,234.56" << QVariant(qlonglong(12345600)) << QString();
    QTest::newRow("rate letters") << "PORDEPREC"
                                  << "abc" << QVariant() << kNumber;
    QTest::newRow("rate") << "PORDEPREC"
                          << "7.25" << QVariant(7.25) << QString();
}

// Ctrl+V goes through the same reading as typing: "abc" is not a number, whatever the box.
void TstFieldBinding::pastedTextIsReadLikeTypedText()
{
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QVariant, result);
    QFETCH(QString, refusal);
    TestDb file;
    seedLine(file);
    const QVariant before = stored(file, field);
    Form form(file);
    QLineEdit* box = form.box(field);
    ScriptedModal script;
    if (!refusal.isEmpty())
        script.expectMessage(refusal);
    box->setFocus();
    box->selectAll();
    // Setting the system clipboard replaces whatever it held before.
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // The pasted text lands in the box exactly as given, letters included. The check comes only on
    // leaving the box.
    QCOMPARE(box->text(), pasted);
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    if (refusal.isEmpty()) {
        form.save->click();
        QCOMPARE(stored(file, field).toString(), result.toString());
    } else {
        QCOMPARE(box->text(), pasted);
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(stored(file, field).toString(), before.toString());
    }
}

void TstFieldBinding::aCommandWaitsForARefusedText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("date") << "FECHAINGRESO"
                          << "310207" << kBadDate;
    QTest::newRow("quantity") << "CANTIDAD"
                              << "abc" << kNumber;
    QTest::newRow("amount") << "COSTO"
                            << "12,5" << kNumber;
}

// A click on a command button is a way out of the box like any other: the box says why and keeps
// the focus, and the command does not run (it used to, and met the refusal only when it saved,
// after any question it asked first). "Cancelar" still drops the text without a word.
void TstFieldBinding::aCommandWaitsForARefusedText()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    TestDb file;
    seedLine(file);
    const QVariant before = stored(file, field);
    Form form(file);
    QLineEdit* box = form.box(field);
    // Kept to prove that the Cancelar click later restores the box to this text.
    const QString shownBefore = box->text();
    ScriptedModal script;
    script.expectMessage(refusal);
    typeOver(box, typed);
    const QString shown = box->text();
    // Clicking Aceptar is a way out of the box. The one expected message must come from this
    // click, and the command must not run.
    QTest::mouseClick(form.save, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(form.commands, 0);
    QVERIFY(form.dialog.isVisible());
    QCOMPARE(box->text(), shown);
    QCOMPARE(QApplication::focusWidget(), box);

    // The next click, the text mended, goes through.
    QTest::mouseClick(form.cancel, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The Cancelar click dropped the edit: the Dataset left edit mode and the box shows the loaded
    // text again.
    QVERIFY(!form.ds.isEditing());
    QCOMPARE(box->text(), shownBefore);
    // With no refused text left, Aceptar runs once. Since the edit was dropped, the stored value
    // is the seeded one.
    QTest::mouseClick(form.save, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(form.commands, 1);
    QCOMPARE(stored(file, field).toString(), before.toString());
}

// These rows use a four-digit-year mask. A two-digit year is accepted, and the box shows it with
// four digits once left.
void TstFieldBinding::dateBoxRefusesWhatIsNoDate_data()
{
    QTest::addColumn<QString>("typed"); // digits into the "99/99/9900" mask; empty: the box cleared
    QTest::addColumn<QString>("shown"); // the box's text after typing
    QTest::addColumn<QDate>("date");    // invalid: refused
    QTest::addColumn<QString>("left");  // the box's text once left
    QTest::newRow("four-digit year") << "05032014"
                                     << "05/03/2014" << QDate(2014, 3, 5) << "05/03/2014";
    // "050314" is accepted as 2014-03-05, and the box shows "05/03/2014" after leaving it.
    QTest::newRow("two-digit year") << "050314"
                                    << "05/03/14" << QDate(2014, 3, 5) << "05/03/2014";
    QTest::newRow("leap day") << "29022024"
                              << "29/02/2024" << QDate(2024, 2, 29) << "29/02/2024";
    // Year 100 is the earliest accepted and year 9999 the latest. Years 1 and 99, below, are
    // refused.
    QTest::newRow("first storable day") << "01010100"
                                        << "01/01/0100" << QDate(100, 1, 1) << "01/01/0100";
    QTest::newRow("last storable day") << "31129999"
                                       << "31/12/9999" << QDate(9999, 12, 31) << "31/12/9999";
    // Refused only after the run was confirmed.
    QTest::newRow("year 1") << "01010001"
                            << "01/01/0001" << QDate() << "01/01/0001";
    QTest::newRow("year 99") << "31120099"
                             << "31/12/0099" << QDate() << "31/12/0099";
    QTest::newRow("31 February") << "31022024"
                                 << "31/02/2024" << QDate() << "31/02/2024";
    QTest::newRow("29 February not leap") << "29022023"
                                          << "29/02/2023" << QDate() << "29/02/2023";
    QTest::newRow("month 13") << "12132024"
                              << "12/13/2024" << QDate() << "12/13/2024";
    QTest::newRow("zeros") << "00000000"
                           << "00/00/0000" << QDate() << "00/00/0000";
    // Three year digits are refused, and the box keeps the text as typed.
    QTest::newRow("three-digit year") << "0101202"
                                      << "01/01/202" << QDate() << "01/01/202";
    // Unlike a bound box, where emptying stores null, the standalone date box refuses an empty
    // date.
    QTest::newRow("emptied") << ""
                             << "//" << QDate() << "//";
}

// A DateBox with no dataset is tested against a plain line edit and a command button. The refusal
// must block every way out: Tab, a click into another box, and a click on the command.
void TstFieldBinding::dateBoxRefusesWhatIsNoDate()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QDate, date);
    QFETCH(QString, left);
    const QDate before(2020, 6, 15);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new ui::DateBox(&dialog);
    auto* other = new QLineEdit(&dialog);
    auto* run = new QPushButton(QStringLiteral("Aplicar"), &dialog);
    int runs = 0;
    QDate ranWith;
    // The command records how many times it ran and which date it read, so the test can tell
    // whether it saw the typed date.
    QObject::connect(run, &QPushButton::clicked, &dialog, [&] {
        ++runs;
        ranWith = box->date();
    });
    for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(other), static_cast<QWidget*>(run)})
        layout->addWidget(w);
    box->setDate(before);
    QCOMPARE(box->text(), QStringLiteral("15/06/2020"));
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QList<QDate> changes;
    // Connected after setDate(), so the initial 2020-06-15 is not recorded. Only changes made by
    // typing are counted.
    QObject::connect(box, &ui::DateBox::dateChanged, &dialog, [&](const QDate& d) { changes << d; });

    ScriptedModal script;
    const bool refused = !date.isValid();
    if (refused)
        script.expectMessage(kBadDate).expectMessage(kBadDate).expectMessage(kBadDate);
    typeOver(box, typed);
    QCOMPARE(box->text(), shown);
    // The refusal is known while still typing, before the box is left.
    QCOMPARE(box->refusal(), refused ? kBadDate : QString());
    // While the text is refused, date() keeps returning the last good date. A valid text gives the
    // new date straight away.
    QCOMPARE(box->date(), refused ? before : date);

    // Tab, a click into another box or on a command: said each time, and the focus stays.
    QTest::keyClick(box, Qt::Key_Tab);
    if (refused) {
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::mouseClick(other, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), box);
    }
    // For an accepted date, the click leaves the box and runs the command once.
    QTest::mouseClick(run, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // On leaving, a two-digit year is shown with four digits. A refused text stays as typed.
    QCOMPARE(box->text(), left);
    QCOMPARE(runs, refused ? 0 : 1);
    if (refused) {
        QCOMPARE(QApplication::focusWidget(), box);
        // A refused text never emits dateChanged.
        QVERIFY(changes.isEmpty());
        // A command that reads the box asks it first.
        script.expectMessage(kBadDate);
        // reportRefusal() shows the pending message again and returns true. A command that reads
        // the box can stop on that result.
        QVERIFY(box->reportRefusal());
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    } else {
        QCOMPARE(ranWith, date);
        // The last emitted change is the accepted date. value() returns a default QDate if the
        // list is empty, which would fail the comparison.
        QCOMPARE(changes.value(changes.size() - 1), date);
        QVERIFY(!box->reportRefusal());
    }
}

// Creates the QApplication that the widgets, focus and clipboard need, then runs every slot and
// every data row.
QTEST_MAIN(TstFieldBinding)
#include "tst_field_binding.moc"
