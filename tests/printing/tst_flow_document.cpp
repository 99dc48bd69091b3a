// Running text laid out over report pages: paragraphs continue on the next page, nothing is printed
// over the footer, headings are not left alone at a page's foot, pictures fit the text's width and
// start a page of their own when the rest of the page is too short.
#include "printing/FlowDocument.h"
#include "printing/TextMetrics.h"

#include <QTest>

using namespace velmora::printing;

namespace {

QString words(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("palabra%1").arg(i);
    return out.join(u' ');
}

// The lowest edge of the page's body (everything but the footer band).
double bodyBottom(const Page& page)
{
    double bottom = 0;
    for (const BandRecord& b : page.bands)
        if (b.kind != BandKind::PageFooter)
            for (int i = b.first; i < b.first + b.count; ++i)
                bottom = std::max(bottom, double(page.primitives[size_t(i)].y + page.primitives[size_t(i)].h));
    return bottom;
}

double footerTop(const Page& page)
{
    for (const BandRecord& b : page.bands)
        if (b.kind == BandKind::PageFooter)
            return b.top;
    return -1;
}

} // namespace

class TestFlowDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void longTextContinuesAboveEveryFooter()
    {
        std::vector<FlowBlock> blocks{{FlowBlock::Title, QStringLiteral("Capítulo uno"), {}, {}}};
        for (int i = 0; i < 12; ++i) {
            blocks.push_back({FlowBlock::Heading, QStringLiteral("Sección %1").arg(i), {}, {}});
            blocks.push_back({FlowBlock::Paragraph, words(120), {}, {}});
            blocks.push_back({FlowBlock::ListItem, words(30), QStringLiteral("%1.").arg(i + 1), {}});
        }
        blocks.push_back({FlowBlock::Title, QStringLiteral("Capítulo dos"), {}, {}});
        blocks.push_back({FlowBlock::Paragraph, QStringLiteral("fin"), {}, {}});
        const auto doc = layoutFlow(QStringLiteral("Manual"), blocks);
        QVERIFY(doc->pageCount() >= 3);

        QString body;
        for (int p = 0; p < doc->pageCount(); ++p) {
            const Page& page = doc->pages[size_t(p)];
            QVERIFY(footerTop(page) > 0);
            QVERIFY2(bodyBottom(page) <= footerTop(page), qPrintable(QStringLiteral("page %1").arg(p + 1)));
            const QStringList texts = doc->pageTexts(p);
            QVERIFY(texts.contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(doc->pageCount())));
            // A heading is followed on its page by some of its text.
            const BandRecord* last = nullptr;
            for (const BandRecord& b : page.bands)
                if (b.kind == BandKind::Detail)
                    last = &b;
            QVERIFY(last);
            QVERIFY(!page.primitives[size_t(last->first)].text.startsWith(QLatin1String("Sección")));
            for (const Primitive& prim : page.primitives)
                if (prim.kind == Primitive::Text && prim.text.startsWith(QLatin1String("palabra")))
                    body += prim.text + u' ';
        }
        // Every word printed once, in order, however the lines and pages fell.
        QString expected;
        for (int i = 0; i < 12; ++i)
            expected += words(120) + u' ' + words(30) + u' ';
        QCOMPARE(body, expected);
        // A new chapter starts a page.
        QCOMPARE(doc->pageTexts(doc->pageCount() - 1).value(0), QStringLiteral("Capítulo dos"));
    }

    void picturesFitTheWidthAndStartAPageWhenShort()
    {
        QImage wide(2000, 1000, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        QImage tall(300, 3000, QImage::Format_RGB32);
        tall.fill(Qt::red);
        std::vector<FlowBlock> blocks{{FlowBlock::Title, QStringLiteral("Imágenes"), {}, {}},
                                      {FlowBlock::Picture, {}, {}, wide}};
        for (int i = 0; i < 2; ++i)
            blocks.push_back({FlowBlock::Paragraph, words(40), {}, {}});
        blocks.push_back({FlowBlock::Picture, {}, {}, tall});
        const auto doc = layoutFlow(QStringLiteral("Manual"), blocks);
        QCOMPARE(doc->images.size(), size_t(2));
        const QRectF area = doc->page.contentRect();
        std::vector<std::pair<int, Primitive>> pictures;
        for (int p = 0; p < doc->pageCount(); ++p)
            for (const Primitive& prim : doc->pages[size_t(p)].primitives)
                if (prim.kind == Primitive::Image)
                    pictures.emplace_back(p, prim);
        QCOMPARE(pictures.size(), size_t(2));
        for (const auto& [p, prim] : pictures) {
            QVERIFY(prim.x >= area.left() - 0.01 && prim.x + prim.w <= area.right() + 0.01);
            QVERIFY(prim.y + prim.h <= footerTop(doc->pages[size_t(p)]));
            // Its proportions kept.
            const QImage& img = doc->images[size_t(prim.image)];
            QVERIFY(qAbs(prim.w / prim.h - double(img.width()) / img.height()) < 0.01);
        }
        QCOMPARE(pictures[0].second.w, float(area.width()));
        // The tall one did not fit under the paragraphs, which stayed on the first page: it heads
        // the next one.
        QCOMPARE(doc->pageCount(), 2);
        QVERIFY(doc->pageTexts(1).filter(QStringLiteral("palabra")).isEmpty());
        QCOMPARE(pictures[1].first, 1);
        QCOMPARE(pictures[1].second.y, float(area.top()));
    }
};

QTEST_MAIN(TestFlowDocument)
#include "tst_flow_document.moc"
