/*
 * Tests the barcode label printing of the card window. Each test seeds one card through LabelCard,
 * logs in and sets DM1's labelProjectFile. It then installs a RecordingSink through SinkScope so
 * print jobs are captured, opens the card and clicks a print button. A ScriptedModal lists the
 * messages each click is expected to show, and verifyDone checks them. The tests cover which lines
 * print and in what order, how copies become labels, the PDF fallback when only the PDF printer is
 * listed, the messages for a missing project file or report, and the warning for codes that Code
 * 128 cannot encode.
 */
#include "CardFixture.h"

#include "printing/LabelEngine.h"
#include "tests/printing/LabelTestUtil.h"
#include "tests/support/ScriptedModal.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace velmora;
using namespace velmora::test;

namespace {

// Label project path set at build time; it holds the report "ETI1" and also serves as the source
// that projectFaultsShowMessageAndPrintNothing copies and alters.
const QString kDefaultProject = QStringLiteral(VELMORA_LABEL_PROJECT);

// A card of ANA PÉREZ with three current lines (one not yet operated), one retired and one in
// transit; the lines are entered out of code order so the line order shows.
struct LabelCard
{
    explicit LabelCard(TestDb& db)
    {
        seedCatalogues(db);
        card = addCard(db, QStringLiteral("00001"));
        // first keeps the id of the only line with a location; the PDF test later prints it five
        // times.
        first = addLine(db, card, QStringLiteral("010100000314"),
                        {{"OPERADO", 1}, {"LOCALIZACION", QStringLiteral("OFICINA 2")}});
        // Retired, so none of the print paths expected here show it.
        addLine(db, card, QStringLiteral("010100000414"), {{"OPERADO", 1}, {"RETIRADO", 1}});
        addLine(db, card, QStringLiteral("010100000114"), {{"OPERADO", 0}});
        // CAMBIO set marks the line in transit, and it is left out like the retired one.
        addLine(db, card, QStringLiteral("010100000514"), {{"OPERADO", 1}, {"CAMBIO", 1}});
        // Entered last, so it closes the label list; last is the line the selected-print test
        // locates.
        last = addLine(db, card, QStringLiteral("070100000214"), {{"OPERADO", 1}});
    }
    // Row ids from the fixture; the card id also ends every label text, as in "…|TARJETA|"
    // followed by the id.
    qlonglong card = 0;
    qlonglong first = 0;
    qlonglong last = 0;
};

} // namespace

class TstCardLabels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printAllGivesCurrentLinesInLineOrder();
    void printSelectedGivesItsCopies();
    void withoutPrinterSheetsGoToPdfThatScans();
    void projectFaultsShowMessageAndPrintNothing();
    void unencodableCodesAreCountedAtTheEnd();
};

void TstCardLabels::printAllGivesCurrentLinesInLineOrder()
{
    TestDb db;
    LabelCard data(db);
    LoggedInApp app(db);
    DM1->labelProjectFile = kDefaultProject;
    RecordingSink printer({QStringLiteral("Etiquetadora")});
    SinkScope scope(printer);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    // Set only to show the copies box is ignored here: each of the three current lines yields
    // exactly one label.
    card->spCopias->setValue(4); // not used for a whole card
    // No message is scripted, so verifyDone only passes if the click showed none.
    ScriptedModal script;
    card->btnImprimirTodas->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(printer.jobs.size(), size_t(1));
    QCOMPARE(printer.docs[0]->title, QStringLiteral("Etiquetas codigo de barras"));
    const QString c = QString::number(data.card);
    // Expected order is entry order (0314, 0114, 0214), not code order; retired 0414 and
    // in-transit 0514 are absent, and the location field appears only for the line that has one.
    QCOMPARE(labelTexts(*printer.docs[0]),
             (QStringList{QStringLiteral("010100000314|SILLA 010100000314|OFICINA 2|TARJETA|") + c,
                          QStringLiteral("010100000114|SILLA 010100000114|TARJETA|") + c,
                          QStringLiteral("070100000214|SILLA 070100000214|TARJETA|") + c}));
}

void TstCardLabels::printSelectedGivesItsCopies()
{
    TestDb db;
    LabelCard data(db);
    LoggedInApp app(db);
    DM1->labelProjectFile = kDefaultProject;
    RecordingSink printer({QStringLiteral("Etiquetadora")});
    SinkScope scope(printer);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    // locateLine takes an int, so the qlonglong id is narrowed.
    QVERIFY(card->locateLine(int(data.last)));
    card->spCopias->setValue(5);
    ScriptedModal script;
    card->btnImprimirSelec->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(printer.jobs.size(), size_t(1));
    // The five copies are laid out as five labels in one document, so the job itself carries one
    // copy.
    QCOMPARE(printer.jobs[0].copies, 1);
    QCOMPARE(labelTexts(*printer.docs[0]),
             QStringList(5, QStringLiteral("070100000214|SILLA 070100000214|TARJETA|%1").arg(data.card)));
}

void TstCardLabels::withoutPrinterSheetsGoToPdfThatScans()
{
    TestDb db;
    LabelCard data(db);
    LoggedInApp app(db);
    QTemporaryDir dir;
    DM1->labelProjectFile = kDefaultProject;
    printing::LabelEngine::setPdfFolder(dir.path());
    // The only listed printer is the PDF one, which the engine treats as no printer installed.
    RecordingSink noPrinter({printing::pdfPrinterName()});
    SinkScope scope(noPrinter);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    // Only the opening of the message; the file name and folder that follow are checked against
    // the last shown text further down.
    const QString saved =
        QStringLiteral("No hay una impresora instalada. Las etiquetas se guardaron en el archivo ");

    ScriptedModal script;
    script.expectMessage(saved, ui::Answer::Ok, false);
    card->btnImprimirTodas->click();
    // Read right after each click, because the next print replaces it.
    const QString all = printing::labelEngine().lastPdfFile();
    QVERIFY(card->locateLine(int(data.first)));
    card->spCopias->setValue(5);
    script.expectMessage(saved, ui::Answer::Ok, false);
    card->btnImprimirSelec->click();
    const QString selected = printing::labelEngine().lastPdfFile();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // Reset so later prints do not go into the temporary folder, which is removed when the test
    // ends.
    printing::LabelEngine::setPdfFolder({});

    // Each print makes its own file.
    QVERIFY(all != selected);
    QVERIFY2(script.lastCaption.endsWith(QStringLiteral("] Sistema Velmora")),
             qPrintable(script.lastCaption));
    // The full text adds the file name and the folder in native separators, here for the second,
    // selected print.
    QCOMPARE(script.shown.last(),
             QStringLiteral("message: ") + saved +
                 QStringLiteral("\"%1\" de la carpeta \"%2\".")
                     .arg(QFileInfo(selected).fileName(), QDir::toNativeSeparators(dir.path())));
    // The scanned codes are compared in code order, unlike the print order checked in the first
    // test; the retired and in-transit lines must not scan.
    QCOMPARE(zbarPdf(all), (QStringList{QStringLiteral("010100000114"), QStringLiteral("010100000314"),
                                        QStringLiteral("070100000214")}));
    // zbarimg reports a code once per picture however often it shows: count the copies in the text.
    QCOMPARE(zbarPdf(selected), QStringList{QStringLiteral("010100000314")});
    // pdftotext with "-" writes to standard output, so the five copies can be counted in the
    // extracted text.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {selected, QStringLiteral("-")});
    text.waitForFinished();
    QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()).count(QStringLiteral("SILLA 010100000314")), 5);
}

void TstCardLabels::projectFaultsShowMessageAndPrintNothing()
{
    TestDb db;
    LabelCard data(db);
    LoggedInApp app(db);
    QTemporaryDir dir;
    // Path inside an empty temporary folder, so the file does not exist yet.
    const QString path = dir.filePath(QStringLiteral("Velmora2014.Rav"));
    DM1->labelProjectFile = path;
    RecordingSink printer({QStringLiteral("Etiquetadora")});
    SinkScope scope(printer);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));

    ScriptedModal script;
    const QString missing = QStringLiteral("No se encuentra el archivo de etiquetas \"%1\".").arg(path);
    // One message per button: both print paths look for the file before printing.
    script.expectMessage(missing).expectMessage(missing);
    card->btnImprimirTodas->click();
    card->btnImprimirSelec->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // lastIcon reflects only the last message shown, the second missing-file one.
    QCOMPARE(script.lastIcon, ui::Icon::Error);

    // A project without "ETI1": the whole card prints, the single line says what is missing.
    QFile source(kDefaultProject);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray json = source.readAll();
    // replace changes every occurrence, so no "ETI1" remains in the copy.
    json.replace("\"ETI1\"", "\"ETI2\"");
    QFile target(path);
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write(json);
    // Closed before printing so the whole content is on disk when the engine reads it.
    target.close();
    script.expectMessage(
        QStringLiteral("El archivo de etiquetas \"%1\" no tiene el reporte \"ETI1\"; no se imprimió nada.")
            .arg(path));
    // The selected print is tried first and must print nothing; the whole-card print, which does
    // not need "ETI1", then produces the three current lines.
    card->btnImprimirSelec->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(printer.jobs.empty());
    card->btnImprimirTodas->click();
    QCOMPARE(printer.jobs.size(), size_t(1));
    QCOMPARE(labelTexts(*printer.docs[0]).size(), 3);
}

void TstCardLabels::unencodableCodesAreCountedAtTheEnd()
{
    TestDb db;
    LabelCard data(db);
    // Typed with a dash from a word processor: not a character Code 128 has.
    addLine(db, data.card, QStringLiteral("0101–000614"), {{"OPERADO", 1}});
    LoggedInApp app(db);
    DM1->labelProjectFile = kDefaultProject;
    RecordingSink printer({QStringLiteral("Etiquetadora")});
    SinkScope scope(printer);
    TFTarjeta* card = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    ScriptedModal script;
    // The count and the singular wording follow from the single unencodable line.
    script.expectMessage(QStringLiteral("1 etiqueta se imprimió con una marca en lugar del código de barras:\n"
                                        "0101–000614: tiene caracteres que Code 128 no admite"));
    card->btnImprimirTodas->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(script.lastIcon, ui::Icon::Warning);
    // Printed all the same, the marked label with its code in text.
    QCOMPARE(printer.jobs.size(), size_t(1));
    const QStringList texts = labelTexts(*printer.docs[0]);
    // Three current lines plus the marked one.
    QCOMPARE(texts.size(), 4);
    QVERIFY(texts.last().startsWith(QStringLiteral("0101–000614|")));
}

QTEST_MAIN(TstCardLabels)
#include "tst_card_labels.moc"
