// The real message box of the modal seam, as the user sees it.
#include "tests/support/WindowInspector.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace velmora;

namespace {
// A title with a long accented name before the system name, wider than a small box would be.
const QString kLongUser =
    QStringLiteral("[MARÍA DE LOS ÁNGELES GUADALUPE HERNÁNDEZ DE LEÓN] Sistema Velmora");
}

class TestModal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messageBoxShowsItsWholeCaption_data();
    void messageBoxShowsItsWholeCaption();
    void messageBoxStaysOnTheScreen();
};

// The rows cover a plain title, a long title with short text, two buttons, and text long enough to
// wrap.
void TestModal::messageBoxShowsItsWholeCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    // Stored as int for the data column and turned back with ui::Buttons(buttons).
    QTest::addColumn<int>("buttons");
    QTest::newRow("before login") << "SISTEMA VELMORA"
                                  << "Hecho" << int(ui::Buttons::Ok);
    QTest::newRow("short message, long name") << kLongUser << "Hecho" << int(ui::Buttons::Ok);
    QTest::newRow("question") << kLongUser
                              << "Confirme que desea retirar definitivamente los activos seleccionados..."
                              << int(ui::Buttons::OkCancel);
    QTest::newRow("long text wraps")
        << kLongUser
        << QString::fromUtf8(
               "No puede iniciar el ingreso de datos a otro cambio hasta que no haya finalizado en "
               "el que tiene pendiente... No puede iniciar el ingreso de datos a otro cambio hasta "
               "que no haya finalizado en el que tiene pendiente...")
        << int(ui::Buttons::YesNo);
}

void TestModal::messageBoxShowsItsWholeCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, buttons);
    const std::unique_ptr<QMessageBox> box =
        ui::makeMessageBox(nullptr, caption, text, ui::Buttons(buttons), ui::Icon::Information);
    box->show();
    // Lets the box lay itself out after show before its title and layout are read.
    QApplication::processEvents();
    QCOMPARE(box->windowTitle(), caption);
    QCOMPARE(box->text(), text);
    // inspectWindow returns one text per fault it finds, labelled with the given name; any fault
    // fails the row and all of them are printed, one per line.
    const QStringList faults = test::inspectWindow(box.get(), QStringLiteral("mensaje"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    // Only the OkCancel row checks that the Cancel button shows the Spanish text.
    if (ui::Buttons(buttons) == ui::Buttons::OkCancel)
        QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
}

// A caption longer than any screen is cut rather than making the box wider than the screen.
void TestModal::messageBoxStaysOnTheScreen()
{
    // Six copies of the long title give a caption wider than the screen.
    const std::unique_ptr<QMessageBox> box = ui::makeMessageBox(
        nullptr, kLongUser.repeated(6), QStringLiteral("Hecho"), ui::Buttons::Ok, ui::Icon::None);
    box->show();
    QApplication::processEvents();
    // Compared with the primary screen's available area, which leaves out the panels.
    QVERIFY(box->width() <= QGuiApplication::primaryScreen()->availableGeometry().width());
}

QTEST_MAIN(TestModal)
#include "tst_modal.moc"
