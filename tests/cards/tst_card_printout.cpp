// The printed responsibility card: which lines print, the fixed texts of an empty card, the notes of
// the detailed format and the holder's present unit.
#include "cards/CardPrinting.h"
#include "cards/TRtarjetaResp.h"
#include "printing/PageModel.h"
#include "printing/PageRenderer.h"
#include "printing/Exporters.h"
#include "printing/TPrevisualizar.h"
#include "printing/TextMetrics.h"
#include "tests/cards/CardFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>

using namespace velmora;
using namespace velmora::test;

namespace {

// Collects every text of every page, flattened, into one list in page order; containsText then
// matches by substring, while QStringList::contains needs the exact text.
QStringList allTexts(const printing::ReportDocument& doc)
{
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i)
        for (const QString& t : doc.pageTexts(i))
            out << printing::flattenText(t);
    return out;
}

// Substring search, so a fixed phrase matches even when it is printed inside a longer text;
// returns false for an empty list.
bool containsText(const QStringList& texts, const QString& needle)
{
    for (const QString& t : texts)
        if (t.contains(needle))
            return true;
    return false;
}

// Catalogues are seeded at construction but the app only starts in start(), so each test can add
// cards, lines and DATOS rows first; print relies on start having run.
struct Program
{
    TestDb db;
    std::unique_ptr<LoggedInApp> app;
    Program() { seedCatalogues(db); }
    void start() { app = std::make_unique<LoggedInApp>(db); }
};

// The first text primitive reading `text`, with the band that printed it.
struct Found
{
    const printing::Primitive* item = nullptr;
    const printing::BandRecord* band = nullptr;
};

// Walks each band's primitive range [first, first + count) page by page and returns the first text
// primitive whose flattened text equals text exactly. Both pointers stay null when none matches,
// so callers check item first. The pointers point into doc, which must outlive the result.
Found findText(const printing::ReportDocument& doc, const QString& text)
{
    for (const printing::Page& page : doc.pages)
        for (const printing::BandRecord& band : page.bands)
            for (int i = band.first; i < band.first + band.count; ++i) {
                const printing::Primitive& p = page.primitives[size_t(i)];
                if (p.kind == printing::Primitive::Text && printing::flattenText(p.text) == text)
                    return {&p, &band};
            }
    return {};
}

// cardPrintout hands back a report object for the format; CODTARJETA is set before every generate,
// so an earlier call's card does not carry over.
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
    void itemsWhereTheFormPutsThem_data();
    void itemsWhereTheFormPutsThem();
    void longRemarksStayInTheirBox_data();
    void longRemarksStayInTheirBox();
    void detailBoxesCutLongValues_data();
    void detailBoxesCutLongValues();
    void fiveDigitLineNumberFitsItsBox_data();
    void fiveDigitLineNumberFitsItsBox();
    void companyBlockKeepsOffTheTitle_data();
    void companyBlockKeepsOffTheTitle();
};

void TestCardPrintout::onlyOperatedLinesShownOnTheCardPrint_data()
{
    // Each data row runs the test once for one format.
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
    // A line with class code 9999; it must stay off the printout like the unoperated, in-transit
    // and retired lines.
    addLine(p.db, card, QStringLiteral("SIN-CLASE"), {{"OPERADO", 1}, {"CODCLASI", QStringLiteral("9999")}});
    // The one line with quantity, location and notes, so every detail column has a value.
    addLine(p.db, card, QStringLiteral("OPERADA-2"), {{"OPERADO", 1}, {"CANTIDAD", 4},
                                                      {"LOCALIZACION", QStringLiteral("OFICINA DE CONTABILIDAD")},
                                                      {"NOTAS", QStringLiteral("COLOR NEGRO, CON RODOS")}});
    // DATOS supplies the company block of the page header.
    p.db.insert(QStringLiteral("DATOS"), {{"RAZONSOCIAL", QStringLiteral("COOPERATIVA AGRÍCOLA SAN MIGUEL, S.A.")},
                                          {"DIRECCION", QStringLiteral("KM 5 CARRETERA NORTE")},
                                          {"TELEFONOS", QStringLiteral("2222-0000")}});
    p.start();

    // Cast back to the enum, since the QFETCH column is an int.
    const auto doc = print(TRtarjetaResp::Format(format), card);
    // For a look at the page: VELMORA_DUMP_DIR=/tmp/x writes the printout as PDF there.
    if (const QString dir = qEnvironmentVariable("VELMORA_DUMP_DIR"); !dir.isEmpty()) {
        // format + 1 names the file after the row, formato1 or formato2.
        const QString base = dir + QStringLiteral("/tarjeta-formato%1").arg(format + 1);
        printing::writePdf(*doc, base + QStringLiteral(".pdf"));
        printing::exportReport(*doc, printing::ExportFormat::Rtf, base + QStringLiteral(".rtf"));
        printing::exportReport(*doc, printing::ExportFormat::Xlsx, base + QStringLiteral(".xlsx"));
        printing::exportReport(*doc, printing::ExportFormat::Csv, base + QStringLiteral(".csv"));
    }
    const QStringList texts = allTexts(*doc);
    QVERIFY(containsText(texts, QStringLiteral("OPERADA-1")));
    QVERIFY(containsText(texts, QStringLiteral("OPERADA-2")));
    // The failure message names the line that showed up.
    for (const char* absent : {"SIN-OPERAR", "EN-TRANSITO", "RETIRADA", "SIN-CLASE"})
        QVERIFY2(!containsText(texts, QString::fromLatin1(absent)), absent);
    // Two detail bands, numbered 1 and 2 by the report itself.
    int details = 0;
    // Only the first page is read; the two printed lines fit on it.
    for (const auto& band : doc->pages[0].bands)
        if (band.kind == printing::BandKind::Detail) {
            const QStringList row = doc->bandTexts(doc->pages[0], band);
            // row.value(0) yields an empty string instead of failing when a band has no text; the
            // pre-increment makes the first expected number 1.
            QCOMPARE(row.value(0), QString::number(++details));
        }
    QCOMPARE(details, 2);
    // Exact match: the holder's name prints as a text of its own.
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
    // Both formats run on the same card within one test.
    for (auto format : {TRtarjetaResp::Formato1, TRtarjetaResp::Formato2}) {
        const auto doc = print(format, card);
        // Even with no lines the form fills exactly one page.
        QCOMPARE(doc->pageCount(), 1);
        const QStringList texts = allTexts(*doc);
        for (const char* fixed : {"TARJETA DE RESPONSABILIDAD DE ACTIVOS FIJOS", "NOMBRE", "PUESTO", "UNIDAD OPERATIVA",
                                  "FECHA", "FIRMA", "COOPERATIVA EL ROBLE", "KM 5 CARRETERA NORTE", "2222-0000"})
            QVERIFY2(containsText(texts, QString::fromUtf8(fixed)), fixed);
        // Substring match, because the note texts continue past these openings.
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
    // No where clause, so every TRESP row is updated, here only this card's.
    p.db.db().exec(QStringLiteral("update TRESP set FECHA = '2014-03-05', OBSERVACIONES = 'ENTREGA INICIAL'"));
    p.start();
    const QStringList f1 = allTexts(*print(TRtarjetaResp::Formato1, card));
    const QStringList f2 = allTexts(*print(TRtarjetaResp::Formato2, card));
    // Line notes print only in Formato2.
    QVERIFY(!containsText(f1, QStringLiteral("RAYÓN EN LA TAPA")));
    QVERIFY(containsText(f2, QStringLiteral("RAYÓN EN LA TAPA")));
    // Exact "CANTIDAD" is a Formato1 heading; Formato2 heads that column "Cant.", as the position
    // rows below show.
    QVERIFY(f1.contains(QStringLiteral("CANTIDAD")));
    QVERIFY(f2.contains(QStringLiteral("Observaciones")));
    for (const QStringList& texts : {f1, f2}) {
        // The stored ISO date must come out written in words in both formats.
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
    // Moves the employee to unit 2 and position 2 after the card was made.
    p.db.db().exec(QStringLiteral("update EMPLEADOS set UNIDADOP = 2, PUESTO = 2 where CODEMPLEADO = '00001'"));
    p.start();
    const QStringList texts = allTexts(*print(TRtarjetaResp::Formato1, card));
    QVERIFY(texts.contains(QStringLiteral("BODEGA")));
    QVERIFY(texts.contains(QStringLiteral("AUXILIAR")));
    // The unit stored with the card must not print; the employee's present one does.
    QVERIFY(!texts.contains(QStringLiteral("CONTABILIDAD")));
}

void TestCardPrintout::printFichaOpensThePreview()
{
    Program p;
    const qlonglong card = addCard(p.db, QStringLiteral("00001"));
    addLine(p.db, card, QStringLiteral("C-1"), {{"OPERADO", 1}});
    p.start();
    // printCard must be set before it is called with 1 and the card id.
    QVERIFY(CardPrinting::printCard);
    CardPrinting::printCard(1, int(card));
    printing::TPrevisualizar* preview = nullptr;
    // If several previews are visible, the last one in the top-level list is taken.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pv = qobject_cast<printing::TPrevisualizar*>(w); pv && pv->isVisible())
            preview = pv;
    QVERIFY(preview);
    // The title names the more detailed card format.
    QCOMPARE(preview->windowTitle(), QStringLiteral("Reporte: Tarjeta de responsabilidad con más detalles"));
    QVERIFY(containsText(allTexts(preview->document()), QStringLiteral("C-1")));
    // Closed so the window is not found again by later tests.
    preview->close();
}

void TestCardPrintout::itemsWhereTheFormPutsThem_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("band");
    // Position within the band, in mm from its left margin and top.
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("align");

    // Band kinds as ints, to match the int band column.
    const int ph = int(printing::BandKind::PageHeader), tb = int(printing::BandKind::Title),
              ch = int(printing::BandKind::ColumnHeader), sm = int(printing::BandKind::Summary);
    const int left = Qt::AlignLeft, centre = Qt::AlignHCenter;
    const QString title = QStringLiteral("TARJETA DE RESPONSABILIDAD DE ACTIVOS FIJOS");
    // Rows shared by both formats come first, then each format's own column headings.
    for (int f : {0, 1}) {
        const QString n = f == 0 ? QStringLiteral("f1 ") : QStringLiteral("f2 ");
        QTest::newRow(qPrintable(n + "title"))
            << f << title << ph << (f == 0 ? 57.7 : 61.4) << (f == 0 ? 10.6 : 6.3) << 12.0 << true << centre;
        QTest::newRow(qPrintable(n + "NOMBRE")) << f << "NOMBRE" << tb << 4.2 << 2.1 << 8.0 << false << left;
        QTest::newRow(qPrintable(n + "PUESTO")) << f << "PUESTO" << tb << 4.2 << 6.3 << 8.0 << false << left;
        QTest::newRow(qPrintable(n + "UNIDAD OPERATIVA"))
            << f << "UNIDAD OPERATIVA" << tb << 4.2 << 10.6 << 8.0 << false << left;
        QTest::newRow(qPrintable(n + "FECHA")) << f << "FECHA" << tb << 4.2 << 14.8 << 8.0 << false << left;
        QTest::newRow(qPrintable(n + "holder"))
            << f << "ANA PÉREZ" << tb << 33.9 << 2.1 << 8.0 << false << left;
        QTest::newRow(qPrintable(n + "FIRMA")) << f << "FIRMA" << sm << 90.5 << 35.2 << 8.0 << false << left;
    }
    // Formato1 headings are upper case without accents, while Formato2 uses mixed case and its own
    // notes column.
    QTest::newRow("f1 CANTIDAD") << 0 << "CANTIDAD" << ch << 8.7 << 0.5 << 8.0 << false << left;
    QTest::newRow("f1 CODIGO") << 0 << "CODIGO" << ch << 25.9 << 0.5 << 8.0 << false << left;
    QTest::newRow("f1 DESCRIPCION") << 0 << "DESCRIPCION" << ch << 61.9 << 0.5 << 8.0 << false << left;
    QTest::newRow("f1 LOCALIZACIÓN") << 0 << "LOCALIZACIÓN" << ch << 160.6 << 0.5 << 8.0 << false << left;
    QTest::newRow("f2 Cant.") << 1 << "Cant." << ch << 8.7 << 0.5 << 8.0 << false << left;
    QTest::newRow("f2 Código") << 1 << "Código" << ch << 17.5 << 0.5 << 8.0 << false << left;
    QTest::newRow("f2 Descripción") << 1 << "Descripción" << ch << 46.0 << 0.5 << 8.0 << false << left;
    QTest::newRow("f2 Observaciones") << 1 << "Observaciones" << ch << 99.0 << 0.5 << 8.0 << false << left;
    QTest::newRow("f2 Localización") << 1 << "Localización" << ch << 160.6 << 0.5 << 8.0 << false << left;
}

void TestCardPrintout::itemsWhereTheFormPutsThem()
{
    QFETCH(int, format);
    QFETCH(QString, text);
    QFETCH(int, band);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(int, align);
    Program p;
    const qlonglong card = addCard(p.db, QStringLiteral("00001"));
    addLine(p.db, card, QStringLiteral("C-1"), {{"OPERADO", 1}});
    p.start();
    const auto doc = print(TRtarjetaResp::Format(format), card);
    const Found found = findText(*doc, text);
    QVERIFY2(found.item, qPrintable(text));
    QCOMPARE(int(found.band->kind), band);
    // Page left margin in mm; x is measured from it and y from the band top, both within 0.01 mm.
    const double margin = 10;
    QVERIFY2(qAbs(found.item->x - (margin + x)) < 0.01, qPrintable(QString::number(found.item->x)));
    QVERIFY2(qAbs(found.item->y - (found.band->top + y)) < 0.01, qPrintable(QString::number(found.item->y)));
    // item->font is an index into doc->fonts.
    const printing::FontSpec& font = doc->fonts[found.item->font];
    QCOMPARE(font.pointSize, points);
    QCOMPARE(font.bold, bold);
    // Only the horizontal alignment bits are compared; vertical flags are ignored.
    QCOMPARE(int(found.item->alignment & Qt::AlignHorizontal_Mask), align);
}

void TestCardPrintout::longRemarksStayInTheirBox_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("formato 1") << int(TRtarjetaResp::Formato1);
    QTest::newRow("formato 2") << int(TRtarjetaResp::Formato2);
}

void TestCardPrintout::longRemarksStayInTheirBox()
{
    QFETCH(int, format);
    Program p;
    const qlonglong card = addCard(p.db, QStringLiteral("00001"));
    addLine(p.db, card, QStringLiteral("C-1"), {{"OPERADO", 1}});
    QStringList words;
    // 400 distinct words, far more than the box can hold.
    for (int i = 1; i <= 400; ++i)
        words << QStringLiteral("observación%1").arg(i);
    // Bound as a parameter; every TRESP row is updated.
    p.db.db().exec(QStringLiteral("update TRESP set OBSERVACIONES = :o"), {{"o", words.join(u' ')}});
    p.start();
    const auto doc = print(TRtarjetaResp::Format(format), card);
    // The remarks must not push the summary onto another page.
    QCOMPARE(doc->pageCount(), 1);
    const printing::Page& page = doc->pages[0];
    const printing::BandRecord* summary = nullptr;
    // Keeps the last Summary band on the page.
    for (const printing::BandRecord& b : page.bands)
        if (b.kind == printing::BandKind::Summary)
            summary = &b;
    QVERIFY(summary);
    // The summary keeps its 55.8 mm however long the remarks are.
    QVERIFY(qAbs(summary->height - 55.8) < 0.01);
    // The remarks are cut at the foot of their 17.2 mm box, above the signature rule.
    const printing::Primitive* remarks = nullptr;
    for (int i = summary->first; i < summary->first + summary->count; ++i)
        if (page.primitives[size_t(i)].text.startsWith(QStringLiteral("observación1 ")))
            remarks = &page.primitives[size_t(i)];
    QVERIFY(remarks);
    QVERIFY(qAbs(remarks->h - 17.2) < 0.01);
    // The kept text is a leading part of the full remarks: cut at the end, not shortened
    // elsewhere.
    QVERIFY(words.join(u' ').startsWith(printing::flattenText(remarks->text)));
    QVERIFY(!remarks->text.contains(QStringLiteral("observación400")));
    const Found signature = findText(*doc, QStringLiteral("FIRMA"));
    QVERIFY(signature.item);
    // The foot of the remarks box must lie above the signature text.
    QVERIFY(remarks->y + remarks->h < signature.item->y);
}

void TestCardPrintout::detailBoxesCutLongValues_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("align");
    const int left = Qt::AlignLeft, centre = Qt::AlignHCenter;
    // The W code tests the cut of a wide code; the other rows name the column whose long value is
    // sought.
    QTest::newRow("f1 code") << 0 << "WWWWWWWWWWWWWWWWWWWWWWWWW" << 25.7 << 34.4 << 8.0 << left;
    QTest::newRow("f1 description") << 0 << "DESCRIPCION" << 61.1 << 86.0 << 8.0 << left;
    QTest::newRow("f1 location") << 0 << "LOCALIZACION" << 148.4 << 44.7 << 8.0 << centre;
    // Formato2 details use 7 pt and narrower boxes, leaving room for the notes column.
    QTest::newRow("f2 code") << 1 << "WWWWWWWWWWWWWWWWWWWWWWWWW" << 17.5 << 27.3 << 7.0 << left;
    QTest::newRow("f2 description") << 1 << "DESCRIPCION" << 45.8 << 51.3 << 7.0 << left;
    QTest::newRow("f2 notes") << 1 << "NOTAS" << 99.0 << 58.2 << 7.0 << left;
    QTest::newRow("f2 location") << 1 << "LOCALIZACION" << 158.8 << 34.1 << 7.0 << centre;
}

void TestCardPrintout::detailBoxesCutLongValues()
{
    QFETCH(int, format);
    QFETCH(QString, value);
    QFETCH(double, x);
    QFETCH(double, w);
    QFETCH(double, points);
    QFETCH(int, align);
    const QString code = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWW");
    // Two copies of the sentence with the trailing space trimmed; the suffix D, L or N appended
    // below tells the columns apart.
    const QString longText =
        QStringLiteral("TEXTO MUY LARGO QUE NO CABE EN SU CASILLA ").repeated(2).trimmed();
    Program p;
    const qlonglong card = addCard(p.db, QStringLiteral("00001"));
    // Enough lines for a second page.
    for (int i = 0; i < 60; ++i)
        addLine(p.db, card, i == 0 ? code : QStringLiteral("L-%1").arg(i),
                {{"OPERADO", 1},
                 {"DESCRIPCION", longText + QStringLiteral(" D")},
                 {"LOCALIZACION", longText + QStringLiteral(" L")},
                 {"NOTAS", longText + QStringLiteral(" N")}});
    p.start();
    const auto doc = print(TRtarjetaResp::Format(format), card);
    if (const QString dir = qEnvironmentVariable("VELMORA_DUMP_DIR"); !dir.isEmpty())
        printing::writePdf(*doc, dir + QStringLiteral("/tarjeta-larga-formato%1.pdf").arg(format + 1));
    QVERIFY(doc->pageCount() >= 2);
    // The holder block and the headings open the first page only.
    QVERIFY(!doc->pageTexts(1).contains(QStringLiteral("NOMBRE")));
    QVERIFY(containsText(doc->pageTexts(1), QStringLiteral("TARJETA DE RESPONSABILIDAD")));
    // The column headings open every page; the last row of a page closes the table with a rule.
    const QString heading = format == 0 ? QStringLiteral("DESCRIPCION") : QStringLiteral("Descripción");
    QVERIFY(doc->pageTexts(1).contains(heading));
    // The closing rule is checked for Formato1 only.
    if (format == 0) {
        const printing::Page& first = doc->pages[0];
        const printing::BandRecord* lastDetail = nullptr;
        for (const printing::BandRecord& b : first.bands)
            if (b.kind == printing::BandKind::Detail)
                lastDetail = &b;
        QVERIFY(lastDetail);
        bool closed = false;
        for (int i = lastDetail->first; i < lastDetail->first + lastDetail->count; ++i) {
            const printing::Primitive& prim = first.primitives[size_t(i)];
            // A zero-height line primitive lying on the band's bottom edge, within 0.01 mm, counts
            // as the closing rule.
            closed = closed || (prim.kind == printing::Primitive::Line && prim.h == 0 &&
                                qAbs(prim.y - (lastDetail->top + lastDetail->height)) < 0.01);
        }
        QVERIFY(closed);
    }

    // Maps the data value to the suffix of its column; the code row keeps an empty suffix and is
    // sought as the code itself.
    const QString suffix = value == u"DESCRIPCION"    ? QStringLiteral(" D")
                           : value == u"LOCALIZACION" ? QStringLiteral(" L")
                           : value == u"NOTAS"        ? QStringLiteral(" N")
                                                      : QString();
    const QString expected = suffix.isEmpty() ? value : longText + suffix;
    // Finding the whole value means the primitive keeps the full text, which Clip then cuts only
    // when drawn within its box.
    const Found found = findText(*doc, expected);
    QVERIFY2(found.item, qPrintable(expected));
    QCOMPARE(found.band->kind, printing::BandKind::Detail);
    QCOMPARE(found.item->flow, printing::TextFlow::Clip);
    // 10 is the page's left margin in mm, as in itemsWhereTheFormPutsThem.
    QVERIFY(qAbs(found.item->x - (10 + x)) < 0.01);
    QVERIFY(qAbs(found.item->w - w) < 0.01);
    QCOMPARE(doc->fonts[found.item->font].pointSize, points);
    QCOMPARE(int(found.item->alignment & Qt::AlignHorizontal_Mask), align);
    // Every detail band keeps its 4.5 mm.
    for (const printing::Page& page : doc->pages)
        for (const printing::BandRecord& b : page.bands)
            if (b.kind == printing::BandKind::Detail)
                QVERIFY(qAbs(b.height - 4.5) < 0.01);
}

void TestCardPrintout::fiveDigitLineNumberFitsItsBox_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("formato 1") << int(TRtarjetaResp::Formato1);
    QTest::newRow("formato 2") << int(TRtarjetaResp::Formato2);
}

void TestCardPrintout::fiveDigitLineNumberFitsItsBox()
{
    QFETCH(int, format);
    // Builds the report definition directly, with no database or running app; the four trailing
    // arguments are passed empty.
    const printing::ReportDefinition def =
        TRtarjetaResp::definition(TRtarjetaResp::Format(format), {}, {}, {}, {});
    const printing::Item* number = nullptr;
    for (const printing::Item& it : def.detail.items)
        if (it.kind == printing::ItemKind::LineNumber)
            number = &it;
    QVERIFY(number);
    // A five-digit line number, measured in the item's own font, must fit within the item's width.
    QVERIFY(printing::text::width(QStringLiteral("32845"), number->font) <= number->rect.width());
    // It ends before the table's left rule and stays on the paper.
    QVERIFY(number->rect.right() <= 8.5);
    // The margin plus the item's left offset must leave at least 5 mm to the paper's edge.
    QVERIFY(def.page.margins.left() + number->rect.left() >= 5.0);
    QCOMPARE(int(number->alignment & Qt::AlignHorizontal_Mask), int(Qt::AlignRight));
}

void TestCardPrintout::companyBlockKeepsOffTheTitle_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    const QString name = QStringLiteral("COOPERATIVA AGRÍCOLA SAN MIGUEL, S.A.");
    // The long address and the long name test how the company block cuts or wraps when it cannot
    // fit.
    const QString longAddress =
        QStringLiteral("Kilómetro 15.5 Carretera al Pacífico, Lotificación Los Álamos, Villa Nueva, Guatemala");
    const QString longName = QStringLiteral("ASOCIACIÓN DE PRODUCTORES AGRÍCOLAS Y GANADEROS DEL ALTIPLANO "
                                            "OCCIDENTAL DE RESPONSABILIDAD LIMITADA");
    for (int f : {0, 1}) {
        const QString n = f == 0 ? QStringLiteral("f1 ") : QStringLiteral("f2 ");
        QTest::newRow(qPrintable(n + "short")) << f << name << QStringLiteral("KM 5 CARRETERA NORTE");
        QTest::newRow(qPrintable(n + "long address")) << f << name << longAddress;
        QTest::newRow(qPrintable(n + "long name and address")) << f << longName << longAddress;
    }
}

void TestCardPrintout::companyBlockKeepsOffTheTitle()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(QString, address);
    Program p;
    const qlonglong card = addCard(p.db, QStringLiteral("00001"));
    addLine(p.db, card, QStringLiteral("C-1"), {{"OPERADO", 1}});
    // A wide logo takes the whole width of its box.
    QImage logo(800, 200, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    p.db.insert(QStringLiteral("DATOS"), {{"RAZONSOCIAL", name},
                                          {"DIRECCION", address},
                                          {"TELEFONOS", QStringLiteral("2222-0000 / 2222-1111")},
                                          {"LOGO", png}});
    p.start();
    const auto doc = print(TRtarjetaResp::Format(format), card);
    if (const QString dir = qEnvironmentVariable("VELMORA_DUMP_DIR"); !dir.isEmpty())
        printing::writePdf(*doc, dir + QStringLiteral("/encabezado-%1.pdf")
                                           .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
    const Found title = findText(*doc, QStringLiteral("TARJETA DE RESPONSABILIDAD DE ACTIVOS FIJOS"));
    QVERIFY(title.item);
    const QRectF titleBox = title.item->rect();
    const printing::Page& page = doc->pages[0];
    // The first band of the first page is required to be the page header.
    const printing::BandRecord& header = page.bands.at(0);
    QCOMPARE(header.kind, printing::BandKind::PageHeader);
    QString others;
    bool sawLogo = false;
    for (int i = header.first; i < header.first + header.count; ++i) {
        const printing::Primitive& prim = page.primitives[size_t(i)];
        // The title is skipped by address, since it is the primitive that findText returned.
        if (&prim == title.item)
            continue;
        sawLogo = sawLogo || prim.kind == printing::Primitive::Image;
        // No other header primitive, the logo included, may overlap the title's rect.
        QVERIFY2(!prim.rect().intersects(titleBox), qPrintable(prim.text));
        // Nothing passes the right margin either.
        QVERIFY2(prim.rect().right() <= 10 + 194.5 + 0.01, qPrintable(prim.text));
        // Line breaks become spaces so that phrases split across lines still match.
        others += printing::flattenText(prim.text).replace(u'\n', u' ') + u' ';
    }
    QVERIFY(sawLogo);
    // The block still reads as the company's: its name and the start of its address.
    QVERIFY2(others.contains(name.left(25)), qPrintable(others));
    QVERIFY2(others.contains(address.left(20)), qPrintable(others));
    QVERIFY(others.contains(QStringLiteral("2222-0000")));
}

QTEST_MAIN(TestCardPrintout)
#include "tst_card_printout.moc"
