/*
 * Lays out a list of flow blocks (title, headings, paragraphs, list items, pictures) as pages of a
 * ReportDocument, top to bottom within the page's content rectangle. FlowLayout keeps the current
 * page and a vertical cursor; each block becomes a Detail band of primitives, and a new page
 * starts when the next line or picture would pass the footer room. layoutFlow feeds every block to
 * add, makes sure one page exists, and only then calls finish, which needs the final page count to
 * stamp a footer on every page.
 */
#include "printing/FlowDocument.h"

#include "printing/TextMetrics.h"

#include <QDateTime>

#include <algorithm>

namespace velmora::printing {

namespace {

// Only size and weight are set; every other FontSpec field keeps its default.
FontSpec font(double points, bool bold = false)
{
    FontSpec f;
    f.pointSize = points;
    f.bold = bold;
    return f;
}

class FlowLayout
{
public:
    FlowLayout(ReportDocument& doc) : m_doc(doc), m_area(doc.page.contentRect()) {}

    void add(const FlowBlock& block)
    {
        switch (block.kind) {
        case FlowBlock::Title:
            // A title always opens a page unless the cursor still sits at the top of the current
            // one.
            if (!m_page || m_y > m_area.top())
                newPage();
            addText(block.text, font(16, true), 0, {}, 4);
            m_y += 2;
            break;
        case FlowBlock::Heading:
            // A heading never stays alone at the foot of a page.
            m_y += 2;
            // Needs room for the heading plus about two more lines of that height, otherwise the
            // heading moves to a new page.
            if (m_y + 3 * text::lineHeight(font(12, true)) > bottom())
                newPage();
            addText(block.text, font(12, true), 0, {}, 1.5);
            break;
        case FlowBlock::Paragraph:
            addText(block.text, font(10), 0, {}, 2);
            break;
        case FlowBlock::ListItem:
            addText(block.text, font(10), 6, block.marker, 1);
            break;
        case FlowBlock::Picture:
            addPicture(block.image);
            break;
        }
    }

    // Run once after all blocks: each page gets a PageFooter band at bottom() + 2 with a 0.2 rule,
    // the report title in the left half and the page text, marked for numbering, right-aligned in
    // the right half.
    void finish()
    {
        const int count = m_doc.pageCount();
        const int footerFont = m_doc.fontIndex(font(8));
        for (int i = 0; i < count; ++i) {
            Page& page = m_doc.pages[size_t(i)];
            BandRecord band;
            band.kind = BandKind::PageFooter;
            band.first = int(page.primitives.size());
            band.top = float(bottom() + 2);
            band.height = float(text::lineHeight(font(8)));
            Primitive rule;
            rule.kind = Primitive::Line;
            rule.x = float(m_area.left());
            rule.y = band.top;
            rule.w = float(m_area.width());
            rule.penWidth = 0.2f;
            page.primitives.push_back(rule);
            Primitive left = textPrimitive(m_doc.title, footerFont, m_area.left(), band.top + 0.5,
                                           m_area.width() / 2);
            page.primitives.push_back(left);
            Primitive right = textPrimitive(QStringLiteral("Página %1 de %2").arg(i + 1).arg(count), footerFont,
                                            m_area.left() + m_area.width() / 2, band.top + 0.5,
                                            m_area.width() / 2);
            right.alignment = quint16(Qt::AlignRight | Qt::AlignTop);
            right.pageNumbering = true;
            page.primitives.push_back(right);
            band.count = int(page.primitives.size()) - band.first;
            page.bands.push_back(band);
        }
    }

private:
    // Room above the footer line.
    double bottom() const { return m_area.bottom() - 6; }

    // m_page points into the pages vector, so it is reset to the new back element after every
    // emplace_back.
    void newPage()
    {
        m_doc.pages.emplace_back();
        m_page = &m_doc.pages.back();
        m_y = m_area.top();
    }

    Primitive textPrimitive(const QString& s, int fontIndex, double x, double y, double w) const
    {
        Primitive p;
        p.kind = Primitive::Text;
        p.flow = TextFlow::Overflow;
        p.font = quint16(fontIndex);
        p.alignment = quint16(Qt::AlignLeft | Qt::AlignTop);
        p.x = float(x);
        p.y = float(y);
        p.w = float(w);
        p.h = float(text::lineHeight(m_doc.fonts[size_t(fontIndex)]));
        p.text = s;
        return p;
    }

    // Each block is recorded as a Detail band: the primitives from first onward, starting at the
    // current cursor.
    void beginBand()
    {
        m_band = BandRecord{};
        m_band.kind = BandKind::Detail;
        m_band.first = int(m_page->primitives.size());
        m_band.top = float(m_y);
    }

    // The height includes any spacing added after the block; a block that produced no primitives
    // leaves no band.
    void endBand()
    {
        m_band.count = int(m_page->primitives.size()) - m_band.first;
        m_band.height = float(m_y - m_band.top);
        if (m_band.count > 0)
            m_page->bands.push_back(m_band);
    }

    // Lines one by one, so that a long paragraph continues on the next page.
    void addText(const QString& s, const FontSpec& style, double indent, const QString& marker, double after)
    {
        if (!m_page)
            newPage();
        const int fontIndex = m_doc.fontIndex(style);
        const double lh = text::lineHeight(style);
        const double width = m_area.width() - indent;
        const QStringList lines = text::wrap(s, style, width);
        beginBand();
        for (int i = 0; i < lines.size(); ++i) {
            // A line that would cross bottom() closes the band, opens a page and starts a new
            // band, so a paragraph split across pages yields one band per page.
            if (m_y + lh > bottom()) {
                endBand();
                newPage();
                beginBand();
            }
            // The marker goes only beside the first line, in the indent column from 1 unit in, its
            // width clamped at zero.
            if (i == 0 && !marker.isEmpty())
                m_page->primitives.push_back(
                    textPrimitive(marker, fontIndex, m_area.left() + 1, m_y, std::max(0.0, indent - 1)));
            m_page->primitives.push_back(textPrimitive(lines[i], fontIndex, m_area.left() + indent, m_y, width));
            m_y += lh;
        }
        m_y += after;
        endBand();
    }

    void addPicture(const QImage& image)
    {
        if (image.isNull())
            return;
        if (!m_page)
            newPage();
        // A screen picture is printed at most the text's width and half a page high.
        const double maxW = m_area.width();
        const double maxH = (bottom() - m_area.top()) / 2;
        // Fits the text width first, then caps the height: for a 400×300 image, maxW 180 gives h
        // 135; if maxH is 120, h becomes 120 and w 160.
        double w = maxW;
        double h = w * image.height() / std::max(1, image.width());
        if (h > maxH) {
            h = maxH;
            w = h * image.width() / std::max(1, image.height());
        }
        // A picture is never split; since its height is at most half the text area, it always fits
        // on a fresh page.
        if (m_y + h > bottom())
            newPage();
        beginBand();
        Primitive p;
        p.kind = Primitive::Image;
        // The primitive refers to the image by its index in doc.images, taken before the push.
        p.image = qint32(m_doc.images.size());
        m_doc.images.push_back(image);
        // Centred horizontally within the content width.
        p.x = float(m_area.left() + (maxW - w) / 2);
        p.y = float(m_y);
        p.w = float(w);
        p.h = float(h);
        m_page->primitives.push_back(p);
        m_y += h + 3;
        endBand();
    }

    ReportDocument& m_doc;
    QRectF m_area;
    Page* m_page = nullptr;
    double m_y = 0;
    BandRecord m_band;
};

} // namespace

std::shared_ptr<ReportDocument> layoutFlow(const QString& title, const std::vector<FlowBlock>& blocks,
                                           const PageSetup& page)
{
    auto doc = std::make_shared<ReportDocument>();
    doc->title = title;
    doc->page = page;
    doc->printTime = QDateTime::currentDateTime();
    FlowLayout layout(*doc);
    for (const FlowBlock& b : blocks)
        layout.add(b);
    // With no blocks, one blank page is added so finish still writes a footer showing page 1 of 1.
    if (doc->pages.empty())
        doc->pages.emplace_back();
    layout.finish();
    return doc;
}

} // namespace velmora::printing
