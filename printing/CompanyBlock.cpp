#include "printing/CompanyBlock.h"

#include "printing/TextMetrics.h"

#include <algorithm>
#include <cmath>

namespace velmora::printing {

namespace {

constexpr double Epsilon = 0.001;
constexpr double SizeStep = 0.5;
const QChar Ellipsis(0x2026);

struct Fitted
{
    FontSpec font;
    QStringList lines;
    double lineHeight = 0;
};

// The largest size from the style's down to its minimum at which the text fits on one line;
// at the minimum size the text wraps.
Fitted fit(const QString& textIn, const QRectF& area, const CompanyBlockStyle& style)
{
    const QString text = textIn.simplified();
    Fitted f;
    f.font.family = style.family;
    f.font.bold = style.bold;
    for (double size = style.pointSize; size >= style.minPointSize - Epsilon; size -= SizeStep) {
        f.font.pointSize = size;
        if (text::width(text, f.font) <= area.width() + Epsilon) {
            f.lines = QStringList{text};
            f.lineHeight = text::lineHeight(f.font);
            return f;
        }
    }
    f.font.pointSize = style.minPointSize;
    f.lines = text::wrap(text, f.font, area.width());
    f.lineHeight = text::lineHeight(f.font);
    return f;
}

QString elided(QString line, const FontSpec& font, double width)
{
    while (!line.isEmpty() && text::width(line + Ellipsis, font) > width + Epsilon)
        line.chop(1);
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line + Ellipsis;
}

} // namespace

double addCompanyBlock(Band& band, const QRectF& area, const QStringList& texts,
                       const CompanyBlockStyle& style)
{
    std::vector<Fitted> blocks;
    for (const QString& t : texts)
        if (!t.trimmed().isEmpty())
            blocks.push_back(fit(t, area, style));
    if (blocks.empty() || area.width() <= 0)
        return area.top();

    // Cut: each text keeps at least its first line when the area allows, the earlier ones (the
    // name before the address) keeping more of theirs.
    double room = area.height();
    for (size_t i = 0; i < blocks.size(); ++i) {
        double reserve = 0;
        for (size_t j = i + 1; j < blocks.size(); ++j)
            reserve += blocks[j].lineHeight;
        Fitted& b = blocks[i];
        int allowed = int(std::floor((room - reserve) / b.lineHeight + Epsilon));
        if (allowed < 1)
            allowed = room + Epsilon >= b.lineHeight ? 1 : 0;
        if (allowed == 0) {
            blocks.erase(blocks.begin() + long(i), blocks.end());
            break;
        }
        if (b.lines.size() > allowed) {
            b.lines.erase(b.lines.begin() + allowed, b.lines.end());
            b.lines.back() = elided(b.lines.back(), b.font, area.width());
        }
        room -= b.lines.size() * b.lineHeight;
    }

    // One-line texts keep the usual pitch when the whole block still fits with it.
    double natural = 0;
    for (const Fitted& b : blocks)
        natural +=
            b.lines.size() == 1 ? std::max(b.lineHeight, style.rowPitch) : b.lines.size() * b.lineHeight;
    const bool roomy = natural <= area.height() + Epsilon;

    double y = area.top();
    for (const Fitted& b : blocks) {
        const double h = b.lines.size() == 1 && roomy ? std::max(b.lineHeight, style.rowPitch)
                                                      : b.lines.size() * b.lineHeight;
        Item item = label(b.lines.join(u'\n'), QRectF(area.left(), y, area.width(), h));
        item.font = b.font;
        item.align(style.alignment);
        if (b.lines.size() > 1) {
            // Pre-broken at generation width: the engine keeps these breaks and this height.
            item.wrap().keepHeight();
        }
        band.add(item);
        y += h;
    }
    return y;
}

} // namespace velmora::printing
