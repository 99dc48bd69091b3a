// The program's file dialog: dates in Spanish whatever the system's locale, and a list wide enough
// to show a long inventory name beside its date.
#include "app/VelmoraApplication.h"
#include "ui/Modal.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace velmora;

// A Qt Test case: QTEST_MAIN runs initTestCase once, then the test function once for each row its
// _data function adds.
class TstFileDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void listShowsNameAndSpanishDate_data();
    void listShowsNameAndSpanishDate();
};

void TstFileDialog::initTestCase()
{
    // As the program starts.
    installSpanish(*qApp);
    // Set before any dialog is made, so the list takes this font, and the width checks below
    // measure the text with it through list->font().
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
}

// Each row opens the dialog once: save chooses the save form over the open form, and name is the
// one file put in the folder.
void TstFileDialog::listShowsNameAndSpanishDate_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("name");
    // The long name with an accented letter is the case for the width of column 0.
    QTest::newRow("open, long name") << false << "inventario de la cooperativa agrícola el roble 2025.edx";
    QTest::newRow("save, short name") << true << "bajas.edx";
}

void TstFileDialog::listShowsNameAndSpanishDate()
{
    QFETCH(bool, save);
    QFETCH(QString, name);
    // The folder and the file in it are deleted when this object goes out of scope at the end of
    // each row.
    QTemporaryDir folder;
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'x'));
    QVERIFY(file.flush());
    // A fixed modification time makes the expected text of column 3 exact; the file must still be
    // open for setFileTime.
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(8, 5)), QFileDevice::FileModificationTime));
    file.close();

    ui::FileRequest request;
    request.title = QStringLiteral("Abrir base de datos de inventarios");
    request.filter = QStringLiteral("Base de datos de Velmora (*.edx)");
    request.defaultSuffix = QStringLiteral("edx");
    request.directory = folder.path();
    const std::unique_ptr<QFileDialog> dialog = ui::makeFileDialog(nullptr, request, save);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Found by object name; the check below fails if there is no such child or it is hidden.
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(list && list->isVisible());
    // The listing fills in only after events run, so the row count is polled until the single file
    // appears or the timeout ends.
    QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 1);

    const QModelIndex row = list->model()->index(0, 0, list->rootIndex());
    QCOMPARE(row.data().toString(), name);
    // Column 3 is the modification time, written in the format of the locale installed in
    // initTestCase, not the system's.
    QCOMPARE(row.siblingAtColumn(3).data().toString(), QStringLiteral("13/12/2026 08:05"));

    // The name and the date are both in sight, neither cut.
    QHeaderView* header = list->header();
    const QFontMetrics fm(list->font());
    // Room for the icon and its margins: with a 16 px icon, column 0 must be at least the name's
    // advance plus 32 px.
    const int iconRoom = list->iconSize().width() + 16;
    QVERIFY2(header->sectionSize(0) >= fm.horizontalAdvance(name) + iconRoom,
             qPrintable(QString::number(header->sectionSize(0))));
    QVERIFY2(header->sectionSize(3) >= fm.horizontalAdvance(row.siblingAtColumn(3).data().toString()) + 8,
             qPrintable(QString::number(header->sectionSize(3))));
    // Each column must start at or right of the viewport's left edge and end inside its width,
    // e.g. 10 + 300 within 400 passes, 150 + 300 fails.
    for (int column : {0, 3})
        QVERIFY2(header->sectionViewportPosition(column) >= 0 &&
                     header->sectionViewportPosition(column) + header->sectionSize(column) <=
                         list->viewport()->width(),
                 qPrintable(QStringLiteral("column %1 at %2 + %3 in %4")
                                .arg(column)
                                .arg(header->sectionViewportPosition(column))
                                .arg(header->sectionSize(column))
                                .arg(list->viewport()->width())));
}

QTEST_MAIN(TstFileDialog)
#include "tst_file_dialog.moc"
