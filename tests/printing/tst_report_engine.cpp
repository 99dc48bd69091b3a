// The band engine: what lands on which page, group breaks and totals, growing text, system data
// and masks, checked on the generated page model.

#include "printing/ReportEngine.h"
#include "printing/TextMetrics.h"
#include "tests/printing/ReportTestUtil.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace velmora::printing;
using velmora::test::bandKinds;
using velmora::test::bandTexts;

namespace {

// Builds report definitions from small item builders, fills a MemorySource with rows, lays them
// out with generateReport and checks the pages that come back: their band sequence through
// bandKinds, the joined texts of each band kind through bandTexts, per-page texts, and primitive
// geometry. Every run gets this same print time, so date stamps and two layouts of the same data
// can be compared exactly. Later tests drive ReportGenerator slice by slice and require it to
// match one whole layout, then round-trip a hand-built page through packPage and unpackPage.
const QDateTime PrintTime(QDate(2014, 3, 5), QTime(14, 30, 7));

// Every test passes these options, so items showing the print time read 05/03/2014 14:30:07
// instead of the clock, as systemDataItems expects.
GenerateOptions fixedTime()
{
    GenerateOptions o;
    o.printTime = PrintTime;
    return o;
}

// Amounts are stored scaled by 10000, the way money values are read in fieldMasks: row 3 holds
// 30000, which prints as 3.00. Names run "fila 1" to "fila N" so row order can be checked by text.
// With rows 0 the source has its columns but no data.
MemorySource namesSource(int rows)
{
    MemorySource src({QStringLiteral("NOMBRE"), QStringLiteral("IMPORTE")});
    for (int i = 1; i <= rows; ++i)
        src.addRow({QStringLiteral("fila %1").arg(i), qlonglong(i) * 10000});
    return src;
}

// Page header 20 mm, title 15, column header 8, detail 5, summary 10, page footer 10.
ReportDefinition listing()
{
    ReportDefinition def;
    def.title = QStringLiteral("Listado");
    def.pageHeader.height = 20;
    def.pageHeader.add(label(QStringLiteral("ENCABEZADO"), {0, 0, 100, 5}));
    // Without a template this prints "Página x de n", and n is only known once the last page is
    // laid out.
    def.pageHeader.add(systemData(SystemKind::PageOfPages, {120, 0, 60, 5}));
    def.titleBand.height = 15;
    def.titleBand.add(label(QStringLiteral("TITULO"), {0, 0, 100, 5}));
    def.columnHeader.height = 8;
    def.columnHeader.add(label(QStringLiteral("Nombre"), {0, 0, 50, 5}));
    def.detail.height = 5;
    // The field name is lower case while the column is NOMBRE; pagination still expects "fila N"
    // in every detail, so the lookup is expected to ignore case.
    def.detail.add(field(QStringLiteral("nombre"), {0, 0, 50, 5}));
    def.summary.height = 10;
    def.summary.add(label(QStringLiteral("RESUMEN"), {0, 0, 50, 5}));
    def.pageFooter.height = 10;
    // The third argument goes before the number, giving "Pág. 1".
    def.pageFooter.add(systemData(SystemKind::PageNumber, {80, 1, 30, 5}, QStringLiteral("Pág. ")));
    return def;
}

// Top of the page footer on every page; no other band may end below it. If the content rect ended
// at 280 mm, the 10 mm footer would leave bands to end by 270 mm.
double footerTop(const ReportDefinition& def)
{
    return def.page.contentRect().bottom() - def.pageFooter.height;
}

// Encodes a solid image as PNG in memory; the 200 x 100 size used below gives the 2:1 shape the
// picture test checks scaling against.
QByteArray pngBytes(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

// Each *_data slot supplies rows to the slot of the same name without the suffix; QtTest runs the
// private slots in the order declared.
class TestReportEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagination();
    void headerAndFooterOptions_data();
    void headerAndFooterOptions();
    void groupsSubtotalsAndReset();
    void wrappedTextGrowsAndMovesToNextPage();
    void clippedTextKeepsItsBox();
    void wrappedTextKeptInItsBox_data();
    void wrappedTextKeptInItsBox();
    void emptyReportPrintsEveryBandButDetails();
    void fieldMasks_data();
    void fieldMasks();
    void systemDataItems_data();
    void systemDataItems();
    void beforePrintHook();
    void pictureDecodedOnce();
    void closingBandsReadTheLastRowOfTheirStretch();
    void streamedLayoutEqualsWholeLayout_data();
    void streamedLayoutEqualsWholeLayout();
    void packedPageRoundTrip();
};

void TestReportEngine::pagination()
{
    const ReportDefinition def = listing();
    MemorySource src = namesSource(120);
    // The test relies on 120 rows filling at least three pages, so there is at least one middle
    // page.
    const auto doc = generateReport(def, src, fixedTime());

    QVERIFY(doc->pageCount() >= 3);
    const int last = doc->pageCount() - 1;
    // Band kinds are abbreviated: PH page header, T title, CH column header, D detail, S summary,
    // PF page footer. The title prints only once, at the top of the first page.
    QVERIFY(bandKinds(doc->pages[0]).startsWith(QStringLiteral("PH T CH D")));
    for (int i = 1; i < last; ++i)
        QCOMPARE(bandKinds(doc->pages[size_t(i)]).section(u' ', 0, 2), QStringLiteral("PH CH D"));
    // The summary closes the report only on the last page, just before its footer.
    QVERIFY(bandKinds(doc->pages[size_t(last)]).endsWith(QStringLiteral("D S PF")));
    // Every page but the last ends with a detail and the footer, so no summary appears early.
    for (int i = 0; i < last; ++i)
        QVERIFY(bandKinds(doc->pages[size_t(i)]).endsWith(QStringLiteral("D PF")));

    // Every row once, in order; no band reaches into the footer; a page breaks only when the next
    // row no longer fits.
    QStringList expected;
    for (int i = 1; i <= 120; ++i)
        expected << QStringLiteral("fila %1").arg(i);
    // bandTexts gathers the text of every detail band across all pages in page order, so lost,
    // repeated or reordered rows all fail here.
    QCOMPARE(bandTexts(*doc, BandKind::Detail), expected);
    for (int i = 0; i <= last; ++i) {
        const Page& p = doc->pages[size_t(i)];
        double bottom = 0;
        for (const BandRecord& b : p.bands)
            if (b.kind != BandKind::PageFooter) {
                // The 0.01 mm slack absorbs float rounding of band tops summed down the page; the
                // message names the failing page.
                QVERIFY2(b.top + b.height <= footerTop(def) + 0.01, qPrintable(QString::number(i)));
                bottom = b.top + b.height;
            }
        // Only pages that break are checked: if another 5 mm detail still fit under the last band,
        // the page was broken too soon. The last page ends because rows ran out.
        if (i < last)
            QVERIFY(bottom + def.detail.height > footerTop(def));
    }

    const int n = doc->pageCount();
    for (int i = 0; i < n; ++i) {
        const QStringList texts = doc->pageTexts(i);
        // The total in "de n" must equal the final page count even on the first page, which was
        // laid out before the count was known.
        QVERIFY(texts.contains(QStringLiteral("Página %1 de %2").arg(i + 1).arg(n)));
        QVERIFY(texts.contains(QStringLiteral("Pág. %1").arg(i + 1)));
        // The title text appears on the first page only, and the summary text on the last page
        // only.
        QCOMPARE(texts.count(QStringLiteral("TITULO")), i == 0 ? 1 : 0);
        QCOMPARE(texts.count(QStringLiteral("RESUMEN")), i == n - 1 ? 1 : 0);
    }
}

void TestReportEngine::headerAndFooterOptions_data()
{
    QTest::addColumn<bool>("headerOnFirst");
    QTest::addColumn<bool>("footerOnLast");
    QTest::addColumn<QString>("firstPage");
    QTest::addColumn<QString>("lastPage");
    // firstPage is the expected start of page one and lastPage the expected end of the last page.
    // Without the header on the first page the title leads; without the footer on the last page
    // the summary ends it.
    QTest::newRow("both") << true << true << "PH T CH"
                          << "S PF";
    QTest::newRow("no header on first") << false << true << "T CH D"
                                        << "S PF";
    QTest::newRow("no footer on last") << true << false << "PH T CH"
                                       << "D S";
}

void TestReportEngine::headerAndFooterOptions()
{
    QFETCH(bool, headerOnFirst);
    QFETCH(bool, footerOnLast);
    QFETCH(QString, firstPage);
    QFETCH(QString, lastPage);
    ReportDefinition def = listing();
    def.pageHeaderOnFirstPage = headerOnFirst;
    def.pageFooterOnLastPage = footerOnLast;
    // 60 rows are relied on to give at least two pages, so the first and last pages differ.
    MemorySource src = namesSource(60);
    const auto doc = generateReport(def, src, fixedTime());
    QVERIFY(doc->pageCount() >= 2);
    QVERIFY2(bandKinds(doc->pages.front()).startsWith(firstPage), qPrintable(bandKinds(doc->pages.front())));
    QVERIFY2(bandKinds(doc->pages.back()).endsWith(lastPage), qPrintable(bandKinds(doc->pages.back())));
    // The options touch only the first and last pages: page two still starts with the page header,
    // and page one still ends with the footer.
    QVERIFY(bandKinds(doc->pages[1]).startsWith(QStringLiteral("PH CH D")));
    QVERIFY(bandKinds(doc->pages[0]).endsWith(QStringLiteral("PF")));
}

void TestReportEngine::groupsSubtotalsAndReset()
{
    MemorySource src({QStringLiteral("UNIDAD"), QStringLiteral("TARJETA"), QStringLiteral("IMPORTE"),
                      QStringLiteral("CANTIDAD")});
    src.addRow({QStringLiteral("A"), 1, qlonglong(1000000), 2});         // 100.00
    src.addRow({QStringLiteral("A"), 1, qlonglong(25000), 1});           //   2.50
    src.addRow({QStringLiteral("A"), 2, qlonglong(12345000), 3});        // 1,234.50
    src.addRow({QStringLiteral("B"), 2, qlonglong(-50000), QVariant()}); // -5.00; same card, new unit
    src.addRow({QStringLiteral("B"), 3, QVariant(), 4});                 // empty amount

    ReportDefinition def;
    def.detail.height = 5;
    // lineNumber counts detail rows from 1; bandTexts joins a band's item texts with '|', giving
    // "1|100.00".
    def.detail.add(lineNumber({0, 0, 10, 5}));
    def.detail.add(field(QStringLiteral("IMPORTE"), {20, 0, 30, 5}, ValueType::Money));
    // Groups added first are outer: unit is level 0 (GH0/GF0) and card is level 1. This one is
    // keyed by a field name given in lower case against the UNIDAD column.
    Group& unit = def.addGroup(QStringLiteral("unidad"));
    unit.header.height = 6;
    unit.header.add(field(QStringLiteral("UNIDAD"), {0, 0, 20, 5}));
    unit.footer.height = 6;
    unit.footer.add(field(QStringLiteral("UNIDAD"), {0, 0, 20, 5}));
    unit.footer.add(sum(QStringLiteral("IMPORTE"), {20, 0, 30, 5}));
    // Keyed by a function of the current row instead of a field name; here it returns the card.
    Group& card = def.addGroup([](const ReportSource& s) { return s.value(QStringLiteral("TARJETA")); });
    card.header.height = 6;
    card.header.add(field(QStringLiteral("TARJETA"), {0, 0, 20, 5}, ValueType::Integer));
    card.footer.height = 6;
    card.footer.add(sum(QStringLiteral("IMPORTE"), {20, 0, 30, 5}));
    // Count with no field counts rows, so a row whose amount is empty still counts, as card 3's
    // "0.00|1" footer shows.
    card.footer.add(aggregate(AggregateOp::Count, QString(), {60, 0, 20, 5}, ValueType::Integer));
    def.summary.height = 6;
    // An explicit mask here; the footers' sums have none and still print two decimals with
    // thousands separators.
    def.summary.add(
        sum(QStringLiteral("IMPORTE"), {20, 0, 30, 5}, ValueType::Money, QStringLiteral("#,##0.00")));
    def.summary.add(sum(QStringLiteral("CANTIDAD"), {60, 0, 20, 5}, ValueType::Integer));
    // Average skips the empty amount; the expected summary below works it through.
    def.summary.add(aggregate(AggregateOp::Average, QStringLiteral("IMPORTE"), {90, 0, 30, 5}));
    // Printed after the last row, the summary still reads that row (a card's notes, say).
    def.summary.add(field(QStringLiteral("TARJETA"), {130, 0, 10, 5}, ValueType::Integer));

    // Expected totals: card 1 under A is 100.00 + 2.50 = 102.50 over 2 rows, unit A is 102.50 +
    // 1,234.50 = 1,337.00, unit B is -5.00 with the empty amount adding nothing, and the summary
    // quantity is 2 + 1 + 3 + 4 = 10 with the empty one skipped.
    const auto doc = generateReport(def, src, fixedTime());
    QCOMPARE(doc->pageCount(), 1);
    // Row 4 keeps row 3's card but has a new unit: the outer break closes the inner group too, so
    // GF1 GF0 and then GH0 GH1 follow even though the card did not change.
    QCOMPARE(bandKinds(doc->pages[0]),
             QStringLiteral("GH0 GH1 D D GF1 GH1 D GF1 GF0 GH0 GH1 D GF1 GH1 D GF1 GF0 S"));
    // Card 2 heads a group twice, once under each unit.
    QCOMPARE(bandTexts(*doc, BandKind::GroupHeader), QStringList({"A", "1", "2", "B", "2", "3"}));
    // Row 5 has no amount, so its money field prints nothing after the separator.
    QCOMPARE(bandTexts(*doc, BandKind::Detail),
             QStringList({"1|100.00", "2|2.50", "3|1,234.50", "4|-5.00", "5|"}));
    // Footers show their own group's last row and subtotal, then start again from zero.
    QCOMPARE(bandTexts(*doc, BandKind::GroupFooter),
             QStringList({"102.50|2", "1,234.50|1", "A|1,337.00", "-5.00|1", "0.00|1", "B|-5.00"}));
    // Average over the four amounts present: 1,332.00 / 4.
    QCOMPARE(bandTexts(*doc, BandKind::Summary), QStringList({"1,332.00|10|333.00|3"}));
}

void TestReportEngine::wrappedTextGrowsAndMovesToNextPage()
{
    const QString longText = QStringLiteral(
        "El Mobiliario y/o Equipo que a continuación se detallan son propiedad de la empresa, "
        "comprometiéndome a darles el uso y cuidados necesarios durante el tiempo que se encuentren "
        "bajo mi responsabilidad.");
    ReportDefinition def;
    def.pageFooter.height = 10;
    def.pageFooter.add(label(QStringLiteral("pie"), {0, 0, 20, 5}));
    def.detail.height = 5;
    // A memo wraps its text onto as many lines as needed and grows the band; 5 mm is only its
    // starting height.
    def.detail.add(memo(QStringLiteral("TEXTO"), {10, 0, 40, 5}));
    // stretch() makes this rule as tall as the band finally is.
    def.detail.add(vline(5, 0, 5).stretch());
    MemorySource src({QStringLiteral("TEXTO")});
    // 47 short rows leave 14.4 mm of the first page: room for a short row, not for the long one.
    for (int i = 0; i < 47; ++i)
        src.addRow({QStringLiteral("corto %1").arg(i)});
    // The long row comes 48th, where it cannot fit, and the short row after it must follow it onto
    // page two.
    src.addRow({longText});
    src.addRow({QStringLiteral("después")});

    const auto doc = generateReport(def, src, fixedTime());
    // The long row moves whole to page two instead of being split across pages.
    QCOMPARE(doc->pageCount(), 2);
    const Page& second = doc->pages[1];
    QCOMPARE(bandKinds(second), QStringLiteral("D D PF"));
    const BandRecord& grown = second.bands[0];
    // More than three times the 5 mm design height.
    QVERIFY2(grown.height > 3 * def.detail.height, qPrintable(QString::number(grown.height)));
    // With no page header or title, the moved band starts at the top margin.
    QCOMPARE(grown.top, float(def.page.margins.top()));
    // The next row starts under the grown band.
    QCOMPARE(second.bands[1].top, grown.top + grown.height);

    // A band's first indexes its first primitive in the page's list, in item order: the memo, then
    // the rule.
    const Primitive& text = second.primitives[size_t(grown.first)];
    // Wrapped lines are separated by U+2028. Joining them with spaces must give back the original,
    // so breaks fall only at spaces and no word is lost.
    const QStringList lines = text.text.split(QChar::LineSeparator);
    QVERIFY(lines.size() >= 4);
    QCOMPARE(lines.join(u' '), longText);
    // Each wrapped line adds at least 3 mm to the text box.
    QVERIFY(text.h >= float(lines.size() * 3.0));
    // The stretching rule follows the band down.
    const Primitive& rule = second.primitives[size_t(grown.first + 1)];
    QCOMPARE(rule.kind, Primitive::Line);
    // Exact float equality: the rule takes the band's final height.
    QCOMPARE(rule.h, grown.height);
}

void TestReportEngine::wrappedTextKeptInItsBox_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<bool>("cut");
    // Six short words fit the 60 x 10 mm box; 200 words need far more lines than 10 mm holds.
    QTest::newRow("fits") << 6 << false;
    QTest::newRow("longer than the box") << 200 << true;
}

void TestReportEngine::wrappedTextKeptInItsBox()
{
    QFETCH(int, words);
    QFETCH(bool, cut);
    QStringList parts;
    for (int i = 1; i <= words; ++i)
        parts << QStringLiteral("palabra%1").arg(i);
    const QString text = parts.join(u' ');
    ReportDefinition def;
    def.summary.height = 30;
    // keepHeight() holds the memo at 10 mm, so the band stays 30 mm and the text is cut rather
    // than pushing into FIRMA at 20 mm.
    def.summary.add(memo(QStringLiteral("TEXTO"), {0, 2, 60, 10}).keepHeight());
    def.summary.add(label(QStringLiteral("FIRMA"), {0, 20, 20, 4}));
    MemorySource src({QStringLiteral("TEXTO")});
    src.addRow({text});

    const auto doc = generateReport(def, src, fixedTime());
    const Page& page = doc->pages[0];
    const BandRecord* summary = nullptr;
    // The summary is found by kind rather than by position in the band list.
    for (const BandRecord& b : page.bands)
        if (b.kind == BandKind::Summary)
            summary = &b;
    QVERIFY(summary);
    // The band keeps its height and the box does not reach the items under it.
    QCOMPARE(summary->height, 30.f);
    // The memo was added first, so it is the band's first primitive.
    const Primitive& box = page.primitives[size_t(summary->first)];
    QCOMPARE(box.h, 10.f);
    const QStringList lines = box.text.split(QChar::LineSeparator);
    // Only as many lines as fit: lines times the default font's line height must stay within the
    // 10 mm box, with 0.001 slack for rounding.
    QVERIFY(lines.size() * text::lineHeight(FontSpec()) <= 10.0 + 0.001);
    // The full text comes back only when nothing was cut.
    QCOMPARE(lines.join(u' ') == text, !cut);
    if (cut) {
        // Cutting drops the tail: what remains is a prefix of the text, still wrapped over two or
        // more lines.
        QVERIFY(text.startsWith(lines.join(u' ')));
        QVERIFY(lines.size() >= 2);
    }
}

void TestReportEngine::clippedTextKeepsItsBox()
{
    ReportDefinition def;
    def.detail.height = 5;
    // A plain field, not a memo and not wrap(), so long text stays on one line.
    def.detail.add(field(QStringLiteral("TEXTO"), {0, 0, 10, 4}));
    MemorySource src({QStringLiteral("TEXTO")});
    src.addRow({QStringLiteral("un texto mucho más largo que su caja de diez milímetros")});
    const auto doc = generateReport(def, src, fixedTime());
    const BandRecord& band = doc->pages[0].bands[0];
    // The band keeps its 5 mm design height.
    QCOMPARE(band.height, 5.0f);
    const Primitive& p = doc->pages[0].primitives[size_t(band.first)];
    // The box keeps its 10 mm width, and the primitive is marked Clip instead of being wrapped.
    QCOMPARE(p.w, 10.0f);
    QCOMPARE(p.flow, TextFlow::Clip);
    // No line separators means the text was not wrapped.
    QVERIFY(!p.text.contains(QChar::LineSeparator));
}

void TestReportEngine::emptyReportPrintsEveryBandButDetails()
{
    ReportDefinition def = listing();
    // A detail child band: with no rows it must not print, like the detail itself.
    def.detailChild.height = 1;
    def.detailChild.add(hline(0, 0.5, 100));
    // Keyed by the same NOMBRE column that the summary reads below.
    Group& g = def.addGroup(QStringLiteral("NOMBRE"));
    g.header.height = 5;
    g.header.add(field(QStringLiteral("NOMBRE"), {0, 0, 40, 5}));
    g.footer.height = 5;
    g.footer.add(sum(QStringLiteral("IMPORTE"), {40, 0, 30, 5}));
    def.summary.add(sum(QStringLiteral("IMPORTE"), {60, 0, 30, 5}));
    def.summary.add(field(QStringLiteral("NOMBRE"), {100, 0, 30, 5}));

    MemorySource src = namesSource(0);
    auto doc = generateReport(def, src, fixedTime());
    QCOMPARE(doc->pageCount(), 1);
    // Every band but the details prints once; the group prints one header and footer pair even
    // with no rows.
    QCOMPARE(bandKinds(doc->pages[0]), QStringLiteral("PH T CH GH0 GF0 S PF"));
    // A sum over no rows prints 0.00, not empty text.
    QCOMPARE(bandTexts(*doc, BandKind::GroupFooter), QStringList({"0.00"}));
    // RESUMEN, the zero sum, then the NOMBRE field, empty because there is no row to read; the
    // trailing '|' holds its place.
    QCOMPARE(bandTexts(*doc, BandKind::Summary), QStringList({"RESUMEN|0.00|"}));
    QVERIFY(doc->pageTexts(0).contains(QStringLiteral("Página 1 de 1")));

    // With printWhenEmpty false the group's header and footer are dropped when there are no rows,
    // and the other bands stay.
    def.groups[0].printWhenEmpty = false;
    // The same empty source is laid out again with the changed definition.
    doc = generateReport(def, src, fixedTime());
    QCOMPARE(bandKinds(doc->pages[0]), QStringLiteral("PH T CH S PF"));
}

void TestReportEngine::fieldMasks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<double>("number");

    // Three sections separated by ';': positive, negative, zero. Negatives print in parentheses
    // without a minus sign, and zero prints the third section as it stands.
    const QString accounting = QStringLiteral("###,##0.00;(###,##0.00);  -  ");
    const int money = int(ValueType::Money);
    // Stored 12345000 is 1,234.5, since money is stored scaled by 10000. numeric and number carry
    // the value beside its text.
    QTest::newRow("money") << money << accounting << QVariant(qlonglong(12345000)) << "1,234.50" << true
                           << 1234.5;
    QTest::newRow("money negative") << money << accounting << QVariant(qlonglong(-12345000)) << "(1,234.50)"
                                    << true << -1234.5;
    QTest::newRow("money zero") << money << accounting << QVariant(qlonglong(0)) << "  -  " << true << 0.0;
    // An empty value prints nothing and is not marked numeric.
    QTest::newRow("money empty") << money << accounting << QVariant() << "" << false << 0.0;
    // No mask: 1234567891 / 10000 = 123456.7891 prints rounded to 123,456.79, while number keeps
    // every digit.
    QTest::newRow("money default mask")
        << money << QString() << QVariant(qlonglong(1234567891)) << "123,456.79" << true << 123456.7891;
    // An empty negative section between ";;", and a zero section of "0.00".
    QTest::newRow("money zero as 0.00")
        << money << QStringLiteral("###,###,##0.00;;0.00") << QVariant(qlonglong(0)) << "0.00" << true << 0.0;
    QTest::newRow("integer") << int(ValueType::Integer) << QStringLiteral("###,##0") << QVariant(1234567)
                             << "1,234,567" << true << 1234567.0;
    QTest::newRow("double") << int(ValueType::Double) << QStringLiteral("0.00") << QVariant(2.5) << "2.50"
                            << true << 2.5;
    // Quoted words are literals and mmmm spells out the month; dates are not marked numeric but
    // still carry a number.
    QTest::newRow("long date") << int(ValueType::Date) << QStringLiteral("dd 'de' mmmm 'de' yyyy")
                               << QVariant(QStringLiteral("2014-03-05")) << "05 de marzo de 2014" << false
                               << 41703.0; // days since 1899-12-30, as spreadsheets count them
    // The default mask is day/month/year. The time adds to the day count as a fraction: 10:20 is
    // 620 minutes, which is 620 / 1440 of a day.
    QTest::newRow("date default") << int(ValueType::Date) << QString()
                                  << QVariant(QStringLiteral("2014-12-31T10:20:00")) << "31/12/2014" << false
                                  << 42004.0 + 620.0 / 1440.0;
    // An empty date prints nothing and, by the check in fieldMasks, is not marked as a date.
    QTest::newRow("date empty") << int(ValueType::Date) << QString() << QVariant(QString()) << "" << false
                                << 0.0;
    // Bools print Sí or No when there is no mask.
    QTest::newRow("bool yes") << int(ValueType::Bool) << QString() << QVariant(1) << "Sí" << false << 0.0;
    QTest::newRow("bool no") << int(ValueType::Bool) << QString() << QVariant(0) << "No" << false << 0.0;
    // The section before ';' is what true prints.
    QTest::newRow("bool mask") << int(ValueType::Bool) << QStringLiteral("X;") << QVariant(1) << "X" << false
                               << 0.0;
    QTest::newRow("text") << int(ValueType::Text) << QString() << QVariant(QStringLiteral("Núñez")) << "Núñez"
                          << false << 0.0;
}

void TestReportEngine::fieldMasks()
{
    QFETCH(int, type);
    QFETCH(QString, mask);
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QFETCH(double, number);

    ReportDefinition def;
    def.detail.height = 5;
    def.detail.add(field(QStringLiteral("V"), {0, 0, 40, 5}, ValueType(type), mask));
    MemorySource src({QStringLiteral("V")});
    src.addRow({stored});
    const auto doc = generateReport(def, src, fixedTime());
    // One field in one detail on one page, so it is the page's first primitive.
    const Primitive& p = doc->pages[0].primitives[0];
    QCOMPARE(p.text, text);
    QCOMPARE(p.numeric, numeric);
    // The date flag is set only for Date fields that printed something.
    QCOMPARE(p.date, ValueType(type) == ValueType::Date && !text.isEmpty());
    // Exact double comparison of the value carried with the text.
    QCOMPARE(p.number, number);
}

void TestReportEngine::systemDataItems_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("perPage");

    // perPage holds the expected text on each of the three pages.
    QTest::newRow("page number") << int(SystemKind::PageNumber) << QString() << QString()
                                 << QStringList({"1", "2", "3"});
    // For page number and page count, the template goes before the value.
    QTest::newRow("page number prefix") << int(SystemKind::PageNumber) << QStringLiteral("Página ")
                                        << QString() << QStringList({"Página 1", "Página 2", "Página 3"});
    QTest::newRow("page of pages") << int(SystemKind::PageOfPages) << QString() << QString()
                                   << QStringList({"Página 1 de 3", "Página 2 de 3", "Página 3 de 3"});
    // In a PageOfPages template, %1 is the page and %2 the page count.
    QTest::newRow("page of pages template") << int(SystemKind::PageOfPages) << QStringLiteral("%1/%2")
                                            << QString() << QStringList({"1/3", "2/3", "3/3"});
    QTest::newRow("page count") << int(SystemKind::PageCount) << QStringLiteral("de ") << QString()
                                << QStringList({"de 3", "de 3", "de 3"});
    const QString stamp = QStringLiteral("05/03/2014 14:30:07");
    // The default date-time form from the fixed print time: day/month/year hours:minutes:seconds.
    QTest::newRow("date time") << int(SystemKind::PrintDateTime) << QString() << QString()
                               << QStringList({stamp, stamp, stamp});
    QTest::newRow("long date") << int(SystemKind::LongDate) << QString() << QString()
                               << QStringList(3, QStringLiteral("05 de marzo de 2014"));
    // Template and mask combine: the mask formats the date, with mmm as a short month name, and
    // the template goes in front.
    QTest::newRow("date mask") << int(SystemKind::PrintDate) << QStringLiteral("Generado a: ")
                               << QStringLiteral("dd/mmm/yyyy")
                               << QStringList(3, QStringLiteral("Generado a: 05/mar/2014"));
}

void TestReportEngine::systemDataItems()
{
    QFETCH(int, kind);
    QFETCH(QString, templ);
    QFETCH(QString, mask);
    QFETCH(QStringList, perPage);

    ReportDefinition def;
    def.pageHeader.height = 10;
    // An empty mask leaves each kind in its default form.
    def.pageHeader.add(systemData(SystemKind(kind), {0, 0, 80, 5}, templ).withMask(mask));
    def.detail.height = 100;
    MemorySource src = namesSource(5); // two details a page: three pages
    const auto doc = generateReport(def, src, fixedTime());
    QStringList got;
    for (int i = 0; i < doc->pageCount(); ++i)
        got << doc->pageTexts(i).value(0);
    QCOMPARE(got, perPage);
}

void TestReportEngine::beforePrintHook()
{
    ReportDefinition def;
    def.pageHeader.height = 10;
    // named() lets the hook find the item; its text starts empty and is set before printing.
    def.pageHeader.add(label(QString(), {0, 0, 100, 5}).named(QStringLiteral("periodo")));
    // bp.pageNumber is the page being printed, so the first page reads "(p. 1)".
    def.pageHeader.onBeforePrint = [](BeforePrint& bp) {
        bp.band.item(QStringLiteral("periodo"))->text =
            QStringLiteral("Del 01/01/2014 al 31/01/2014 (p. %1)").arg(bp.pageNumber);
    };
    def.detail.height = 5;
    def.detail.add(lineNumber({0, 0, 10, 5}));
    def.detail.add(field(QStringLiteral("NOMBRE"), {10, 0, 40, 5}));
    // Rows with an even amount are held back; they still count in the totals.
    def.detail.onBeforePrint = [](BeforePrint& bp) {
        // IMPORTE / 10000 recovers the row number i from namesSource, so the test is on i's
        // parity.
        bp.print = bp.source.value(QStringLiteral("IMPORTE")).toLongLong() / 10000 % 2 == 1;
    };
    def.summary.height = 5;
    def.summary.add(sum(QStringLiteral("IMPORTE"), {0, 0, 40, 5}));

    MemorySource src = namesSource(5);
    const auto doc = generateReport(def, src, fixedTime());
    QCOMPARE(doc->pageTexts(0).value(0), QStringLiteral("Del 01/01/2014 al 31/01/2014 (p. 1)"));
    // lineNumber counts only printed rows: fila 3 is numbered 2.
    QCOMPARE(bandTexts(*doc, BandKind::Detail), QStringList({"1|fila 1", "2|fila 3", "3|fila 5"}));
    // 1 + 2 + 3 + 4 + 5 = 15: all five rows are summed.
    QCOMPARE(bandTexts(*doc, BandKind::Summary), QStringList({"15.00"}));
}

void TestReportEngine::pictureDecodedOnce()
{
    ReportDefinition def;
    def.pageHeader.height = 32;
    // A 200 x 100 PNG in a 61.6 x 29.9 mm box, inside a 32 mm header repeated on every page.
    def.pageHeader.add(picture(pngBytes(200, 100), {2.1, 2.1, 61.6, 29.9}));
    def.detail.height = 100;
    MemorySource src = namesSource(5);
    const auto doc = generateReport(def, src, fixedTime());
    QCOMPARE(doc->pageCount(), 3);
    // Three pages show the picture, but the document holds a single image entry that their
    // primitives index.
    QCOMPARE(doc->images.size(), size_t(1));
    for (const Page& p : doc->pages) {
        const Primitive& img = p.primitives[0];
        QCOMPARE(img.kind, Primitive::Image);
        // Kept at 2:1 inside the 61.6 x 29.9 box: the height limits it.
        QCOMPARE(img.h, 29.9f);
        // 29.9 x 2 = 59.8 mm wide, which is under the box's 61.6.
        QVERIFY(qAbs(img.w - 59.8f) < 0.01f);
    }
}

// Group footers and the summary print once the source has moved on to the next row: what they read
// by name in hooks and computed items must still be their own stretch's last row.
void TestReportEngine::closingBandsReadTheLastRowOfTheirStretch()
{
    MemorySource src({QStringLiteral("UNIDAD"), QStringLiteral("NOMBRE_UNIDAD"), QStringLiteral("IMPORTE")});
    src.addRow({QStringLiteral("A"), QStringLiteral("Almacén"), qlonglong(10000)});
    src.addRow({QStringLiteral("A"), QStringLiteral("Almacén"), qlonglong(20000)});
    src.addRow({QStringLiteral("B"), QStringLiteral("Bodega"), qlonglong(30000)});

    ReportDefinition def;
    def.detail.height = 5;
    def.detail.add(field(QStringLiteral("IMPORTE"), {0, 0, 30, 5}, ValueType::Money));
    Group& unit = def.addGroup(QStringLiteral("UNIDAD"));
    unit.footer.height = 5;
    // Neither reads a field any item prints by name.
    unit.footer.add(
        field([](const ReportSource& s) { return QStringLiteral("Total de ") + s.value(QStringLiteral("NOMBRE_UNIDAD")).toString(); },
              {0, 0, 60, 5}));
    // The hook below fills this label from the row the footer reads.
    unit.footer.add(label(QString(), {60, 0, 30, 5}).named(QStringLiteral("hook")));
    unit.footer.onBeforePrint = [](BeforePrint& bp) {
        bp.band.item(QStringLiteral("hook"))->text = bp.source.value(QStringLiteral("NOMBRE_UNIDAD")).toString();
    };
    def.summary.height = 5;
    // A computed field: the function receives the source and returns the value to print.
    def.summary.add(field([](const ReportSource& s) { return s.value(QStringLiteral("NOMBRE_UNIDAD")); },
                          {0, 0, 60, 5}));

    const auto doc = generateReport(def, src, fixedTime());
    // Unit A's footer prints Almacén although the source has already reached the Bodega row.
    QCOMPARE(bandTexts(*doc, BandKind::GroupFooter),
             QStringList({"Total de Almacén|Almacén", "Total de Bodega|Bodega"}));
    // The summary reads the last row, unit B.
    QCOMPARE(bandTexts(*doc, BandKind::Summary), QStringList({"Bodega"}));
}

namespace {

// Groups with headers and footers that carry totals, a detail that sometimes grows, page numbers
// with the page count at the head and foot of every page: a report of several pages.
ReportDefinition groupedListing()
{
    // Starts from listing(), so pages also carry the title, column header, page header and both
    // numbering items.
    ReportDefinition def = listing();
    // Pages print "de n" beside the page number; n is only known when layout ends, which the
    // streamed test checks.
    def.pageFooter.add(systemData(SystemKind::PageCount, {120, 1, 30, 5}, QStringLiteral("de ")));
    // wrap() lets long notes grow the detail band.
    def.detail.add(field(QStringLiteral("NOTA"), {60, 0, 40, 5}).wrap());
    def.detail.add(field(QStringLiteral("IMPORTE"), {110, 0, 30, 5}, ValueType::Money));
    // Outer group by unit, inner group by card.
    Group& unit = def.addGroup(QStringLiteral("UNIDAD"));
    unit.header.height = 7;
    unit.header.add(field(QStringLiteral("UNIDAD"), {0, 0, 40, 5}));
    unit.footer.height = 7;
    unit.footer.add(field(QStringLiteral("UNIDAD"), {0, 0, 40, 5}));
    unit.footer.add(sum(QStringLiteral("IMPORTE"), {110, 0, 30, 5}));
    Group& card = def.addGroup(QStringLiteral("TARJETA"));
    card.header.height = 6;
    card.header.add(field(QStringLiteral("TARJETA"), {10, 0, 40, 5}, ValueType::Integer));
    card.footer.height = 6;
    card.footer.add(aggregate(AggregateOp::Count, QString(), {60, 0, 20, 5}, ValueType::Integer));
    def.summary.add(sum(QStringLiteral("IMPORTE"), {110, 0, 30, 5}));
    return def;
}

MemorySource groupedRows(int rows)
{
    MemorySource src({QStringLiteral("UNIDAD"), QStringLiteral("TARJETA"), QStringLiteral("NOMBRE"),
                      QStringLiteral("NOTA"), QStringLiteral("IMPORTE")});
    // The unit changes every 37 rows and the card every 9, counting on across units. At row 37 the
    // unit changes while the card stays 4, closing both groups. Every 11th row has a long note
    // that wraps. Amounts are i x 1250, which is i / 8 once scaled by 10000.
    for (int i = 1; i <= rows; ++i)
        src.addRow({QStringLiteral("Unidad %1").arg(i / 37), i / 9, QStringLiteral("fila %1").arg(i),
                    i % 11 == 0 ? QStringLiteral("una nota larga que no cabe en una sola línea de la columna")
                                : QString(),
                    qlonglong(i) * 1250});
    return src;
}

bool samePrimitive(const Primitive& a, const Primitive& b)
{
    // Field by field with exact equality, floats and text included: two layouts of the same data
    // must produce identical primitives.
    return a.kind == b.kind && a.flow == b.flow && a.font == b.font && a.alignment == b.alignment &&
           a.numeric == b.numeric && a.date == b.date && a.mask == b.mask && a.item == b.item &&
           a.pageNumbering == b.pageNumbering && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
           a.penWidth == b.penWidth && a.image == b.image && a.number == b.number && a.text == b.text;
}

// QVERIFY and QCOMPARE return from this helper on failure, so the first mismatch ends this page's
// comparison; the failure is still recorded for the calling test.
void comparePages(const Page& got, const Page& want, int index)
{
    const QByteArray where = QByteArray::number(index);
    // Kinds are compared first; the band loop below indexes both pages with the same positions.
    QCOMPARE(bandKinds(got), bandKinds(want));
    // The counts must match before primitives are compared by index.
    QVERIFY2(got.primitives.size() == want.primitives.size(), where.constData());
    for (size_t i = 0; i < got.primitives.size(); ++i)
        QVERIFY2(samePrimitive(got.primitives[i], want.primitives[i]),
                 qPrintable(QStringLiteral("page %1, primitive %2: \"%3\" against \"%4\"")
                                .arg(index)
                                .arg(i)
                                .arg(got.primitives[i].text, want.primitives[i].text)));
    // Band geometry: where each band starts in the primitive list, how many primitives it owns,
    // and its place on the page.
    for (size_t b = 0; b < got.bands.size(); ++b) {
        QCOMPARE(got.bands[b].first, want.bands[b].first);
        QCOMPARE(got.bands[b].count, want.bands[b].count);
        QCOMPARE(got.bands[b].top, want.bands[b].top);
        QCOMPARE(got.bands[b].height, want.bands[b].height);
    }
}

} // namespace

void TestReportEngine::streamedLayoutEqualsWholeLayout_data()
{
    QTest::addColumn<int>("slice");
    QTest::addColumn<bool>("packed");
    // slice is how many pages each layOut call is asked for; packed keeps finished pages only in
    // packed form.
    QTest::newRow("a page at a time") << 1 << false;
    QTest::newRow("a page at a time, packed") << 1 << true;
    QTest::newRow("three pages at a time, packed") << 3 << true;
}

void TestReportEngine::streamedLayoutEqualsWholeLayout()
{
    QFETCH(int, slice);
    QFETCH(bool, packed);
    const ReportDefinition def = groupedListing();
    // The reference: the whole report laid out in one call.
    MemorySource wholeSource = groupedRows(400);
    const auto whole = generateReport(def, wholeSource, fixedTime());
    // 400 grouped rows with some growing details give more than eight pages, so the slices really
    // split the work.
    QVERIFY(whole->pageCount() > 8);

    // A second, identical source for the generator.
    MemorySource src = groupedRows(400);
    GenerateOptions options = fixedTime();
    options.packPages = packed;
    ReportGenerator generator(def, src, options);
    // The document exists before any layout and fills up as layOut runs.
    const auto doc = generator.document();
    QCOMPARE(doc->pageCount(), 0);
    QVERIFY(!doc->complete);

    // The first slice gives the first page and stops there; the count printed on it grows with
    // the layout until the end.
    QVERIFY(!generator.layOut(slice));
    // A call may run one page past the slice: with slice 3 this allows three or four pages.
    QVERIFY(doc->pageCount() >= slice && doc->pageCount() <= slice + 1);
    QVERIFY(!doc->complete);
    // The first page's first text is the page header label.
    QCOMPARE(doc->pageTexts(0).value(0), QStringLiteral("ENCABEZADO"));
    int calls = 1;
    int previous = doc->pageCount();
    // Every call that does not finish must add at least one page.
    while (!generator.layOut(slice)) {
        QVERIFY(doc->pageCount() > previous);
        previous = doc->pageCount();
        ++calls;
    }
    QVERIFY(generator.finished());
    QVERIFY(doc->complete);
    // Each call adds at most slice + 1 pages, so about pages / (slice + 1) calls are needed; the
    // check allows one call fewer.
    QVERIFY(calls >= whole->pageCount() / (slice + 1) - 1);
    // Packed documents hold their pages only in packedPages, unpacked ones only in pages;
    // pageCount, pageTexts and pageAt read either.
    QCOMPARE(packed ? doc->pages.size() : doc->packedPages.size(), size_t(0));

    QCOMPARE(doc->pageCount(), whole->pageCount());
    const int n = doc->pageCount();
    // Every page's texts match, including the page count on pages laid out before the count was
    // known.
    for (int i = 0; i < n; ++i)
        QCOMPARE(doc->pageTexts(i), whole->pageTexts(i));
    // Full geometry is compared on the last and first pages, with pageAt reading a packed page
    // back.
    comparePages(*doc->pageAt(n - 1), whole->pages.back(), n - 1);
    comparePages(*doc->pageAt(0), whole->pages.front(), 0);
    QVERIFY(doc->pageTexts(0).contains(QStringLiteral("Página 1 de %1").arg(n)));
    QVERIFY(doc->pageTexts(n - 1).contains(QStringLiteral("de %1").arg(n)));
    // The streamed run must build the same document-wide mask table and the same number of fonts.
    QCOMPARE(doc->masks, whole->masks);
    QCOMPARE(doc->fonts.size(), whole->fonts.size());
}

// Every field of every kind of primitive survives packing, texts with the separators of wrapped
// lines and letters outside Latin-1 included; the page count mark becomes the count given.
void TestReportEngine::packedPageRoundTrip()
{
    Page page;
    Primitive text;
    text.flow = TextFlow::Wrap;
    // Non-default values in every field, so a field dropped by packing shows up.
    text.font = 3;
    text.alignment = quint16(Qt::AlignRight | Qt::AlignVCenter);
    text.numeric = true;
    text.mask = 2;
    text.item = 7;
    // The comma operator sets four fields in one statement; these fractions are sums of powers of
    // two, so they are exact in float and compare exactly after the round trip.
    text.x = 10.25f, text.y = 20.5f, text.w = 30.125f, text.h = 4.0625f;
    text.number = -1234.5678;
    text.text = QStringLiteral("Núñez\u2028Ωmega\u00AD\u2029€ 1");
    page.primitives.push_back(text);
    Primitive numbering;
    numbering.pageNumbering = true;
    numbering.date = true;
    numbering.number = 41703.604166666664; // a date with its time of day
    // PageCountMark stands where the page count goes; unpackPage replaces it with the count it is
    // given.
    numbering.text = QStringLiteral("Página 4 de ") + PageCountMark;
    page.primitives.push_back(numbering);
    Primitive line;
    line.kind = Primitive::Line;
    line.penWidth = 0.3f;
    line.w = 100;
    page.primitives.push_back(line);
    Primitive image;
    image.kind = Primitive::Image;
    image.image = 5;
    page.primitives.push_back(image);
    // The second value is the level, read back below. The last two are the band's first primitive
    // and its count, so these two bands cover primitives 0-1 and 2-3.
    page.bands.push_back({BandKind::GroupFooter, 2, 33.5f, 7.25f, 0, 2});
    page.bands.push_back({BandKind::Detail, 0, 40.75f, 5, 2, 2});

    QByteArray raw;
    // Packed with an empty dictionary; raw receives the page's raw form for use as a dictionary
    // below.
    const QByteArray packed = packPage(page, {}, &raw);
    // The packed form must be smaller than the primitives held in memory.
    QVERIFY(packed.size() < qsizetype(page.primitives.size() * sizeof(Primitive)));
    // 12 is the page count written in place of the mark.
    const Page back = unpackPage(packed, 12);
    Page want = page;
    want.primitives[1].text = QStringLiteral("Página 4 de 12");
    comparePages(back, want, 0);
    QCOMPARE(back.bands[0].level, 2);
    QCOMPARE(back.bands[0].kind, BandKind::GroupFooter);

    // Packed against another page's raw form, a page that repeats it takes far fewer bytes, and
    // comes back only with that same dictionary.
    const QByteArray again = packPage(page, raw);
    QVERIFY(again.size() < packed.size());
    comparePages(unpackPage(again, 12, raw), want, 0);
    QVERIFY(unpackPage(again, 12).primitives.empty());

    // A damaged form gives an empty page rather than reading past its end.
    QVERIFY(unpackPage(packed.left(packed.size() / 2), 1).primitives.empty());
    QVERIFY(unpackPage(QByteArray("\xff\xff\xff\xff", 4), 1).primitives.empty());
}

// The generated main runs every private slot of the test object; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestReportEngine)
#include "tst_report_engine.moc"
