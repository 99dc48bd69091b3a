// The company block of report headers: it shrinks, then wraps, then cuts, and never leaves the
// area it is given.
#include "printing/CompanyBlock.h"
#include "printing/ReportEngine.h"
#include "printing/ReportSource.h"
#include "printing/TextMetrics.h"

#include <QTest>

using namespace velmora::printing;

namespace {

// The printed text must start with this name's first 20 characters in every stage except the cut
// one.
const QString kName = QStringLiteral("COOPERATIVA AGRÍCOLA SAN MIGUEL, S.A.");
const QString kPhones = QStringLiteral("Tel. 2222-1111 / 2222-3333");

// Repeats piece until the string reaches at least length characters, keeps exactly length of them
// and trims the edges; for the 36-character piece and length 100, three copies give 108
// characters, cut to end in "Pa".
QString repeatTo(const QString& piece, int length)
{
    QString s;
    while (s.size() < length)
        s += piece;
    return s.left(length).trimmed();
}

} // namespace

class TestCompanyBlock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void staysInItsArea_data();
    void staysInItsArea();
};

void TestCompanyBlock::staysInItsArea_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<double>("width");
    // 0: every text on one line at the usual size; 1: some text shrunk, still one line;
    // 2: wrapped at the smallest size; 3: cut, ending in "…".
    QTest::addColumn<int>("stage");

    // The expected stage for each row depends on the font metrics behind text::width, so other
    // metrics can move a row to a different stage.
    QTest::newRow("short") << QStringLiteral("Calle Real 12, Guatemala") << 58.0 << 0;
    QTest::newRow("a bit long, shrinks")
        << QStringLiteral("5a. Avenida 12-34 Zona 1, Guatemala, Guatemala") << 58.0 << 1;
    QTest::newRow("long, wraps") << repeatTo(QStringLiteral("Kilómetro 15 Carretera al Pacífico, "), 100)
                                 << 58.0 << 2;
    QTest::newRow("very long in a narrow area, cut")
        << repeatTo(QStringLiteral("Kilómetro 15 Carretera al Pacífico, "), 100) << 30.0 << 3;
}

void TestCompanyBlock::staysInItsArea()
{
    QFETCH(QString, address);
    QFETCH(double, width);
    QFETCH(int, stage);
    const QRectF area(140, 2.1, width, 12.7);
    Band band;
    band.height = 20;
    // The empty third text must yield no item, and the returned foot is checked against the area's
    // bottom.
    const double foot = addCompanyBlock(band, area, {kName, address, QString(), kPhones});

    // Empty texts take no line.
    QCOMPARE(int(band.items.size()), 3);
    QVERIFY(foot <= area.bottom() + 0.001);
    QString printed;
    // Starts above any real point size, so the first item always replaces it.
    double smallest = 99;
    for (const Item& it : band.items) {
        QVERIFY2(area.contains(it.rect), qPrintable(it.text));
        QVERIFY(it.font.bold);
        QCOMPARE(int(it.alignment & Qt::AlignHorizontal_Mask), int(Qt::AlignRight));
        for (const QString& line : it.text.split(u'\n')) {
            QVERIFY2(text::width(line, it.font) <= area.width() + 0.001, qPrintable(line));
            // Lines of all items are joined with spaces, so a wrapped address can still be
            // compared after simplified().
            printed += line + u' ';
        }
        // The item's box must be tall enough for its lines; a box 6 high with a line height of 2.9
        // gives int(2.07), so it allows 2 lines.
        QVERIFY(it.text.count(u'\n') + 1 <= int(it.rect.height() / text::lineHeight(it.font) + 0.001));
        smallest = std::min(smallest, it.font.pointSize);
    }
    QVERIFY(smallest >= 6.0);
    QVERIFY(printed.startsWith(kName.left(20)) || stage == 3);
    QVERIFY(printed.contains(kPhones));
    QCOMPARE(printed.contains(QChar(0x2026)), stage == 3);
    // The check takes the second item to be the address, which holds only because the empty text
    // added no item before it.
    const Item& addressItem = band.items.at(1);
    const int addressLines = int(addressItem.text.count(u'\n')) + 1;
    switch (stage) {
    case 0:
        QCOMPARE(addressItem.font.pointSize, 8.0);
        QCOMPARE(addressLines, 1);
        QCOMPARE(addressItem.text, address);
        break;
    case 1:
        QVERIFY(addressItem.font.pointSize < 8.0);
        QCOMPARE(addressLines, 1);
        QCOMPARE(addressItem.text, address);
        break;
    case 2:
        QCOMPARE(addressItem.font.pointSize, 6.0);
        QVERIFY(addressLines > 1);
        QVERIFY(printed.simplified().contains(address.simplified()));
        break;
    default:
        QVERIFY(addressItem.text.endsWith(QChar(0x2026)));
        break;
    }

    // Laid out by the engine, the texts keep the block's lines and boxes.
    class NoRows final : public ReportSource
    {
    public:
        // With no rows, the report holds just the page header, so only the block's texts reach the
        // page.
        void first() override {}
        void next() override {}
        bool atEnd() const override { return true; }
        int rowCount() const override { return 0; }
        int fieldIndex(const QString&) const override { return -1; }
        QVariant valueAt(int) const override { return {}; }
        QVariant value(const QString&) const override { return {}; }
    } none;
    ReportDefinition def;
    def.pageHeader = band;
    const auto doc = generateReport(def, none);
    const Page& page = doc->pages.at(0);
    // The engine offsets the band by the page margins, so the expected area is offset by the same
    // amounts.
    const QRectF onPage = area.translated(def.page.margins.left(), def.page.margins.top());
    int texts = 0;
    for (const Primitive& p : page.primitives) {
        if (p.kind != Primitive::Text)
            continue;
        ++texts;
        QVERIFY2(onPage.adjusted(-0.01, -0.01, 0.01, 0.01).contains(p.rect()), qPrintable(p.text));
    }
    QCOMPARE(texts, 3);
    // The band keeps the height set above, whatever the block placed in it.
    QCOMPARE(page.bands.at(0).height, 20.0f);
}

QTEST_MAIN(TestCompanyBlock)
#include "tst_company_block.moc"
