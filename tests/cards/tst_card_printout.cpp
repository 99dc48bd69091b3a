// The printed responsibility card: which lines print, the fixed texts of an empty card, the notes of
// the detailed format and the holder's present unit.
#include "cards/CardPrinting.h"
#include "cards/TRtarjetaResp.h"
#include "printing/PageModel.h"
#include "printing/PageRenderer.h"
#include "printing/Exporters.h"
#include "printing/TPrevisualizar.h"
#include "tests/cards/CardFixture.h"

#include <QApplication>

using namespace velmora;
using namespace velmora::test;

namespace {

QStringList allTexts(const printing::ReportDocument& doc)
{
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i)
        for (const QString& t : doc.pageTexts(i))
            out << printing::flattenText(t);
    return out;
}

bool containsText(const QStringList& texts, const QString& needle)
{
    for (const QString& t : texts)
        if (t.contains(needle))
            return true;
    return false;
}

struct Program
{
    TestDb db;
    std::unique_ptr<LoggedInApp> app;
    Program() { seedCatalogues(db); }
    void start() { app = std::make_unique<LoggedInApp>(db); }
};

std::shared_ptr<const printing::ReportDocument> print(TRtarjetaResp::Format format, qlonglong card)
{
    TRtarjetaResp& report = cardPrintout(format);
    report.CODTARJETA = int(card);
    return report.generate();
}

} // namespace

class TestCardPrintout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyOperatedLinesShownOnTheCardPrint_data();
    void onlyOperatedLinesShownOnTheCardPrint();
    void emptyCardPrintsTheForm();
    void detailedFormatPrintsNotes();
    void presentUnitAndPosition();
    void printFichaOpensThePreview();
};

void TestCardPrintout::onlyOperatedLinesShownOnTheCardPrint_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("formato 1") << int(TRtarjetaResp::Formato1);
    QTest::newRow("formato 2") << int(TRtarjetaResp::Formato2);
}

void TestCardPrintout::onlyOperatedLinesShownOnTheCardPrint()
{
    QFETCH(int, format);
    Program p;
    const qlonglong card = addCard(p.db, QStringLiteral("00001"));
    addLine(p.db, card, QStringLiteral("OPERADA-1"), {{"OPERADO", 1}});
    addLine(p.db, card, QStringLiteral("SIN-OPERAR"), {{"OPERADO", 0}});
    addLine(p.db, card, QStringLiteral("EN-TRANSITO"), {{"OPERADO", 1}, {"CAMBIO", 1}});
    addLine(p.db, card, QStringLiteral("RETIRADA"), {{"OPERADO", 1}, {"RETIRADO", 1}});
    addLine(p.db, card, QStringLiteral("SIN-CLASE"), {{"OPERADO", 1}, {"CODCLASI", QStringLiteral("9999")}});
    addLine(p.db, card, QStringLiteral("OPERADA-2"), {{"OPERADO", 1}, {"CANTIDAD", 4},
                                                      {"LOCALIZACION", QStringLiteral("OFICINA DE CONTABILIDAD")},
                                                      {"NOTAS", QStringLiteral("COLOR NEGRO, CON RODOS")}});
    p.db.insert(QStringLiteral("DATOS"), {{"RAZONSOCIAL", QStringLiteral("COOPERATIVA AGRÍCOLA SAN MIGUEL, S.A.")},
                                          {"DIRECCION", QStringLiteral("KM 5 CARRETERA NORTE")},
                                          {"TELEFONOS", QStringLiteral("2222-0000")}});
    p.start();

    const auto doc = print(TRtarjetaResp::Format(format), card);
    // For a look at the page: VELMORA_DUMP_DIR=/tmp/x writes the printout as PDF there.
    if (const QString dir = qEnvironmentVariable("VELMORA_DUMP_DIR"); !dir.isEmpty()) {
        const QString base = dir + QStringLiteral("/tarjeta-formato%1").arg(format + 1);
        printing::writePdf(*doc, base + QStringLiteral(".pdf"));
        printing::exportReport(*doc, printing::ExportFormat::Rtf, base + QStringLiteral(".rtf"));
        printing::exportReport(*doc, printing::ExportFormat::Xlsx, base + QStringLiteral(".xlsx"));
        printing::exportReport(*doc, printing::ExportFormat::Csv, base + QStringLiteral(".csv"));
    }
    const QStringList texts = allTexts(*doc);
    QVERIFY(containsText(texts, QStringLiteral("OPERADA-1")));
    QVERIFY(containsText(texts, QStringLiteral("OPERADA-2")));
    for (const char* absent : {"SIN-OPERAR", "EN-TRANSITO", "RETIRADA", "SIN-CLASE"})
        QVERIFY2(!containsText(texts, QString::fromLatin1(absent)), absent);
    // Two detail bands, numbered 1 and 2 by the report itself.
    int details = 0;
    for (const auto& band : doc->pages[0].bands)
        if (band.kind == printing::BandKind::Detail) {
            const QStringList row = doc->bandTexts(doc->pages[0], band);
            QCOMPARE(row.value(0), QString::number(++details));
        }
    QCOMPARE(details, 2);
    QVERIFY(texts.contains(QStringLiteral("ANA PÉREZ")));
}

void TestCardPrintout::emptyCardPrintsTheForm()
{
    Program p;
    p.db.insert(QStringLiteral("DATOS"), {{"RAZONSOCIAL", QStringLiteral("COOPERATIVA EL ROBLE")},
                                          {"DIRECCION", QStringLiteral("KM 5 CARRETERA NORTE")},
                                          {"TELEFONOS", QStringLiteral("2222-0000")}});
    const qlonglong card = addCard(p.db, QStringLiteral("00002"));
    p.start();
    for (auto format : {TRtarjetaResp::Formato1, TRtarjetaResp::Formato2}) {
        const auto doc = print(format, card);
        QCOMPARE(doc->pageCount(), 1);
        const QStringList texts = allTexts(*doc);
        for (const char* fixed : {"TARJETA DE RESPONSABILIDAD DE ACTIVOS FIJOS", "NOMBRE", "PUESTO", "UNIDAD OPERATIVA",
                                  "FECHA", "FIRMA", "COOPERATIVA EL ROBLE", "KM 5 CARRETERA NORTE", "2222-0000"})
            QVERIFY2(containsText(texts, QString::fromUtf8(fixed)), fixed);
        QVERIFY(containsText(texts, QStringLiteral("NOTA:  En caso de recibo adicional")));
        QVERIFY(containsText(texts, QStringLiteral("El Mobiliario y/o Equipo")));
        // No line: the holder's name is not printed.
        QVERIFY(!texts.contains(QStringLiteral("LUIS GÓMEZ")));
    }
}

void TestCardPrintout::detailedFormatPrintsNotes()
{
    Program p;
    const qlonglong card = addCard(p.db, QStringLiteral("00001"));
    addLine(p.db, card, QStringLiteral("C-1"), {{"OPERADO", 1}, {"NOTAS", QStringLiteral("RAYÓN EN LA TAPA")}});
    p.db.db().exec(QStringLiteral("update TRESP set FECHA = '2014-03-05', OBSERVACIONES = 'ENTREGA INICIAL'"));
    p.start();
    const QStringList f1 = allTexts(*print(TRtarjetaResp::Formato1, card));
    const QStringList f2 = allTexts(*print(TRtarjetaResp::Formato2, card));
    QVERIFY(!containsText(f1, QStringLiteral("RAYÓN EN LA TAPA")));
    QVERIFY(containsText(f2, QStringLiteral("RAYÓN EN LA TAPA")));
    QVERIFY(f1.contains(QStringLiteral("CANTIDAD")));
    QVERIFY(f2.contains(QStringLiteral("Observaciones")));
    for (const QStringList& texts : {f1, f2}) {
        QVERIFY(texts.contains(QStringLiteral("05 de marzo de 2014")));
        QVERIFY(containsText(texts, QStringLiteral("ENTREGA INICIAL")));
    }
}

void TestCardPrintout::presentUnitAndPosition()
{
    Program p;
    // The card was made in CONTABILIDAD as CONTADOR; the employee has since moved.
    const qlonglong card = addCard(p.db, QStringLiteral("00001"), 1, 1);
    addLine(p.db, card, QStringLiteral("C-1"), {{"OPERADO", 1}});
    p.db.db().exec(QStringLiteral("update EMPLEADOS set UNIDADOP = 2, PUESTO = 2 where CODEMPLEADO = '00001'"));
    p.start();
    const QStringList texts = allTexts(*print(TRtarjetaResp::Formato1, card));
    QVERIFY(texts.contains(QStringLiteral("BODEGA")));
    QVERIFY(texts.contains(QStringLiteral("AUXILIAR")));
    QVERIFY(!texts.contains(QStringLiteral("CONTABILIDAD")));
}

void TestCardPrintout::printFichaOpensThePreview()
{
    Program p;
    const qlonglong card = addCard(p.db, QStringLiteral("00001"));
    addLine(p.db, card, QStringLiteral("C-1"), {{"OPERADO", 1}});
    p.start();
    QVERIFY(CardPrinting::printCard);
    CardPrinting::printCard(1, int(card));
    printing::TPrevisualizar* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pv = qobject_cast<printing::TPrevisualizar*>(w); pv && pv->isVisible())
            preview = pv;
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Reporte: Tarjeta de responsabilidad con más detalles"));
    QVERIFY(containsText(allTexts(preview->document()), QStringLiteral("C-1")));
    preview->close();
}

QTEST_MAIN(TestCardPrintout)
#include "tst_card_printout.moc"
