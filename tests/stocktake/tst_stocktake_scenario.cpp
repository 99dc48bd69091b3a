// A card's count from beginning to end, as the clerk does it: the card's labels printed to a PDF,
// read back by a barcode reader and typed into the code box as a scanner types them, one asset of
// another card found in the office and one missing, the discrepancy report exported from the
// preview, and the transfer of the stray asset started from the result.
//
// With VELMORA_SHOTS=<folder> the windows of each step are saved there as pictures.
#include "app/TFCont.h"
#include "app/TFMain.h"
#include "app/Windows.h"
#include "cards/TFTarjeta.h"
#include "data/DM1.h"
#include "printing/LabelEngine.h"
#include "printing/TPrevisualizar.h"
#include "stocktake/TFTomaFisica.h"
#include "tests/printing/LabelTestUtil.h"
#include "tests/stocktake/StocktakeFixture.h"
#include "tests/support/ScriptedModal.h"
#include "ui/AppMessage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Saves a picture of `w` when the run asks for pictures.
void shot(QWidget* w, const QString& name)
{
    const QString folder = qEnvironmentVariable("VELMORA_SHOTS");
    if (folder.isEmpty() || !w)
        return;
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QString pdfText(const QString& pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

printing::TPrevisualizar* visiblePreview()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pv = qobject_cast<printing::TPrevisualizar*>(w); pv && pv->isVisible())
            return pv;
    return nullptr;
}

} // namespace

class TstStocktakeScenario : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void labelsScannedFromTheirPdfThroughToTheTransfer();
};

void TstStocktakeScenario::initTestCase()
{
    for (const char* tool : {"zbarimg", "pdftoppm", "pdftotext"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
}

void TstStocktakeScenario::labelsScannedFromTheirPdfThroughToTheTransfer()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    ui::setAppTitle(QStringLiteral("SISTEMA VELMORA"));
    auto* main = new TFMain;
    auto* dm = new TDM1;
    registerWindows(*main);
    main->resize(1024, 740);
    main->show();
    const auto cleanup = qScopeGuard([&] {
        delete main;
        delete dm;
    });

    ScriptedModal script;
    script.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), db.path());
    script.expectDialog(QStringLiteral("TFCont"), [](QDialog* d) {
        static_cast<TFCont*>(d)->edPassword->setText(QStringLiteral("admin"));
        return int(QDialog::Accepted);
    });
    main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(main->isLoggedIn());

    // 1. The labels of card a, and of card b, whose asset will turn up in card a's office: no label
    // printer here, so each sheet goes to a PDF.
    QTemporaryDir labels;
    DM1->labelProjectFile = QStringLiteral(VELMORA_LABEL_PROJECT);
    printing::LabelEngine::setPdfFolder(labels.path());
    RecordingSink noPrinter({printing::pdfPrinterName()});
    SinkScope sinkScope(noPrinter);
    const QString saved = QStringLiteral("No hay una impresora instalada. Las etiquetas se guardaron en el archivo ");
    TFTarjeta* cardA = openCardOf(QStringLiteral("1"), QStringLiteral("00001"));
    QVERIFY(cardA);
    shot(main, QStringLiteral("01-tarjeta"));
    script.expectMessage(saved, ui::Answer::Ok, false);
    cardA->btnImprimirTodas->click();
    const QString pdfA = printing::labelEngine().lastPdfFile();
    TFTarjeta* cardB = openCardOf(QStringLiteral("1"), QStringLiteral("00002"));
    QVERIFY(cardB);
    script.expectMessage(saved, ui::Answer::Ok, false);
    cardB->btnImprimirTodas->click();
    const QString pdfB = printing::labelEngine().lastPdfFile();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    printing::LabelEngine::setPdfFolder({});
    cardA->close();
    cardB->close();

    // 2. What a scanner reads off the sheets: card a's current lines (not the retired one), card b's
    // line that is not in transit.
    const QStringList onA = zbarPdf(pdfA);
    QCOMPARE(onA, (QStringList{QStringLiteral("0101/1-/9/2024"), QStringLiteral("0101000001"),
                               QStringLiteral("0101000002"), QStringLiteral("0101000003"),
                               QStringLiteral("SILLA-01")}));
    QCOMPARE(zbarPdf(pdfB), QStringList{QStringLiteral("0101000010")});

    // 3. The count of card a: every label found except 0101000003's, with the units of the lines of
    // several units counted by hand, and card b's asset found here too.
    main->action(QStringLiteral("Tomafisica1"))->trigger();
    auto* w = qobject_cast<TFTomaFisica*>(main->findChildWindow(QStringLiteral("Toma física de inventario")));
    QVERIFY(w);
    w->cbAlcance->setCurrentIndex(0);
    w->edClave->setText(QString::number(s.a));
    w->btnIniciar->click();
    QVERIFY(w->current());
    const QHash<QString, int> units{{QStringLiteral("0101000002"), 5}, {QStringLiteral("0101/1-/9/2024"), 2}};
    QStringList scanned = onA;
    scanned.removeOne(QStringLiteral("0101000003"));
    scanned << zbarPdf(pdfB);
    for (const QString& code : scanned) {
        w->spCantidad->setValue(units.value(code, 1));
        QTest::keyClicks(w->edCodigo, code);
        QTest::keyClick(w->edCodigo, Qt::Key_Return);
        QVERIFY(w->edCodigo->text().isEmpty());
        if (code == QLatin1String("0101000010")) {
            QVERIFY2(w->lblRespuesta->text().startsWith(QLatin1String("En otra tarjeta:")),
                     qPrintable(w->lblRespuesta->text()));
            shot(main, QStringLiteral("02-lectura-en-otra-tarjeta"));
        } else {
            QVERIFY2(w->lblRespuesta->text().startsWith(QLatin1String("Encontrado:")),
                     qPrintable(code + QLatin1String(": ") + w->lblRespuesta->text()));
        }
    }
    // Expected 10 units, 610.00; found 100 + 5 × 20 + 2 × 50 + 10; 0101000003 missing; card b's
    // 400.00 elsewhere; no unknown code.
    QCOMPARE(w->tbCuentas->item(1, 2)->text(), QStringLiteral("9"));
    QCOMPARE(w->tbCuentas->item(1, 3)->text(), QStringLiteral("310.00"));
    QCOMPARE(w->tbCuentas->item(2, 2)->text(), QStringLiteral("1"));
    QCOMPARE(w->tbCuentas->item(2, 3)->text(), QStringLiteral("300.00"));
    QCOMPARE(w->tbCuentas->item(3, 3)->text(), QStringLiteral("400.00"));
    QCOMPARE(w->tbCuentas->item(4, 1)->text(), QStringLiteral("0"));

    // 4. The discrepancy report, exported to PDF from the preview.
    w->btnReporte->click();
    printing::TPrevisualizar* preview = visiblePreview();
    QVERIFY(preview);
    preview->resize(1000, 740);
    shot(preview, QStringLiteral("03-reporte-de-diferencias"));
    QTemporaryDir out;
    const QString reportPdf = out.filePath(QStringLiteral("diferencias.pdf"));
    script.expectSaveFile(QStringLiteral("Exportar reporte"), reportPdf, 0);
    preview->exportReport();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    preview->close();
    const QString text = pdfText(reportPdf);
    for (const char* expected : {"0101000003", "0101000010", "LUIS", "300.00", "400.00", "310.00"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);

    // 5. The transfer of card b's asset to card a, started from the result and then seen in the
    // transfer window as an ordinary document in process.
    script.expectDialog(QStringLiteral("TFTomaLineas"), [](QDialog* d) {
        auto* list = d->findChild<QListWidget*>(QStringLiteral("lstLineas"));
        if (list && list->count() == 1 && list->item(0)->text().contains(QLatin1String("0101000010")))
            shot(d, QStringLiteral("04-lineas-del-cambio"));
        return list && list->count() == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    script.expectMessage(QStringLiteral("Se inició el cambio de responsabilidad número"), ui::Answer::Ok, false);
    w->btnCambio->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(db.db()
                 .scalar(QStringLiteral("select count(*) from CAMBIOS where ENPROCESO = 1 and TARJETAENTREGA = :b "
                                        "and TARJETARECIBE = :a"),
                         {{QStringLiteral("a"), s.a}, {QStringLiteral("b"), s.b}})
                 .toInt(),
             1);
    QCOMPARE(lineValue(db, s.line.value(QStringLiteral("0101000010")), QStringLiteral("CAMBIO")).toInt(), 1);
    QCOMPARE(lineValue(db, s.line.value(QStringLiteral("0101000003")), QStringLiteral("CAMBIO")).toInt(), 0);
    main->action(QStringLiteral("Cambios1"))->trigger();
    QCoreApplication::processEvents();
    shot(main, QStringLiteral("05-cambio-en-proceso"));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

QTEST_MAIN(TstStocktakeScenario)
#include "tst_stocktake_scenario.moc"
