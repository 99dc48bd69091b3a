// Qt's own dialogs speak Spanish once the program has started: buttons, file and print dialogs,
// calendars.
#include "app/VelmoraApplication.h"
#include "tests/support/WindowInspector.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

using namespace velmora;

class TestSpanish : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // installSpanish must report success on the running application before any row runs; every
    // later check relies on the translations it loads there.
    void initTestCase() { QVERIFY(installSpanish(*qApp)); }
    void standardButtons_data();
    void standardButtons();
    void fileDialogAndCalendar();
    void printDialog();
};

void TestSpanish::standardButtons_data()
{
    // Each row holds one button value, used once as a QDialogButtonBox::StandardButton and once as
    // a QMessageBox::StandardButton. Qt gives both enums the same values, so one int names the
    // same button in both widgets.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("Cancelar");
    // The expected text keeps the ampersand of the keyboard mnemonic, because text() returns the
    // label with it.
    QTest::newRow("yes") << int(QDialogButtonBox::Yes) << QStringLiteral("&Sí");
    QTest::newRow("close") << int(QDialogButtonBox::Close) << QStringLiteral("Cerrar");
    QTest::newRow("save") << int(QDialogButtonBox::Save) << QStringLiteral("Guardar");
}

void TestSpanish::standardButtons()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QDialogButtonBox box{QDialogButtonBox::StandardButtons(button)};
    QCOMPARE(box.button(QDialogButtonBox::StandardButton(button))->text(), text);
    QMessageBox message;
    message.setStandardButtons(QMessageBox::StandardButton(button));
    QCOMPARE(message.button(QMessageBox::StandardButton(button))->text(), text);
}

void TestSpanish::fileDialogAndCalendar()
{
    QFileDialog dialog(nullptr, QStringLiteral("Exportar reporte"));
    // Only the non-native dialog is built from Qt widgets, so its labels can be found as QLabel
    // children.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList labels;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    // All label texts are joined with '|' so that a failure prints every label the dialog has.
    QVERIFY2(labels.join(u'|').contains(QStringLiteral("Nombre de fichero")), qPrintable(labels.join(u'|')));
    QVERIFY(!labels.join(u'|').contains(QStringLiteral("Look in")));

    QCalendarWidget calendar;
    // Month 3 is March in the calendar's locale. The check on the next line expects a point as its
    // decimal separator.
    QCOMPARE(calendar.locale().monthName(3), QStringLiteral("marzo"));
    QCOMPARE(calendar.locale().decimalPoint(), QStringLiteral("."));
}

void TestSpanish::printDialog()
{
    QPrinter printer;
    QPrintDialog dialog(&printer);
    // The dialog is shown and events are processed so that it is laid out before it is pictured
    // and inspected.
    dialog.show();
    QApplication::processEvents();
    test::saveShot(&dialog, qEnvironmentVariable("VELMORA_WALK_SHOTS"), QStringLiteral("imprimir"));
    QStringList english;
    // Only faults that mention English text fail this test; the inspector's other findings are
    // ignored here.
    for (const QString& fault : test::inspectWindow(&dialog, QStringLiteral("imprimir")))
        if (fault.contains(QStringLiteral("en inglés")))
            english << fault;
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
}

QTEST_MAIN(TestSpanish)
#include "tst_spanish.moc"
