/*
 * Measures, elides and wraps report text in millimetres against one shared off-screen 1200 dpi
 * image, so the results do not depend on the screen. Each FontSpec gets a font and metrics bound
 * to that image on first use, and every measuring function reads them from that cache. Pixel
 * results become millimetres through one fixed factor.
 */
#include "printing/TextMetrics.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace velmora::printing::text {

namespace {

constexpr double ReferenceDpi = 1200.0;
// At 1200 dpi one pixel is 25.4 / 1200, about 0.0212 mm, so a 300 px advance is about 6.35 mm.
constexpr double MmPerPixel = 25.4 / ReferenceDpi;

QImage& referenceImage()
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        // 1200 / 0.0254 is about 47244.09 dots per metre, rounded to 47244.
        const int dpm = int(ReferenceDpi / 0.0254 + 0.5);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return device;
}

struct Entry
{
    FontSpec fontSpec;
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
};

// Few distinct fonts per report: a linear list beats hashing the fontSpec.
Entry& entry(const FontSpec& fontSpec)
{
    // Entries live until the program exits. Each one sits behind a unique_ptr, so a reference
    // returned earlier stays valid when the vector grows.
    static std::vector<std::unique_ptr<Entry>> cache;
    for (auto& e : cache)
        if (e->fontSpec == fontSpec)
            return *e;
    auto e = std::make_unique<Entry>();
    e->fontSpec = fontSpec;
    e->font = QFont(qfont(fontSpec, fontSpec.pointSize), &referenceImage());
    e->metrics = std::make_unique<QFontMetricsF>(e->font, &referenceImage());
    cache.push_back(std::move(e));
    return *cache.back();
}

} // namespace

QFont qfont(const FontSpec& fontSpec, double pointSize)
{
    QFont f(fontSpec.family);
    f.setPointSizeF(pointSize);
    f.setBold(fontSpec.bold);
    f.setItalic(fontSpec.italic);
    f.setUnderline(fontSpec.underline);
    return f;
}

const QFont& referenceFont(const FontSpec& fontSpec)
{
    return entry(fontSpec).font;
}

const QFontMetricsF& referenceMetrics(const FontSpec& fontSpec)
{
    return *entry(fontSpec).metrics;
}

QPaintDevice* referenceDevice()
{
    return &referenceImage();
}

double lineHeight(const FontSpec& fontSpec)
{
    return entry(fontSpec).metrics->lineSpacing() * MmPerPixel;
}

double width(const QString& s, const FontSpec& fontSpec)
{
    return entry(fontSpec).metrics->horizontalAdvance(s) * MmPerPixel;
}

QString elide(const QString& s, const FontSpec& fontSpec, double widthMm)
{
    const QFontMetricsF& m = *entry(fontSpec).metrics;
    // For example, 10 mm becomes about 472 px.
    const double widthPx = widthMm / MmPerPixel;
    if (m.horizontalAdvance(s) <= widthPx)
        return s;
    const QString ellipsis(QChar(0x2026));
    // Whole characters only: a letter and its accents, or a surrogate pair, stay together.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype keep = 0;
    // toNextBoundary returns -1 at the end, which stops the loop. If not even the first character
    // fits beside the ellipsis, keep stays 0 and only the ellipsis is returned.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (m.horizontalAdvance(s.left(at) + ellipsis) > widthPx)
            break;
        keep = at;
    }
    QString out = s.left(keep);
    // Trailing spaces are dropped so that the ellipsis follows the last visible character.
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    return out + ellipsis;
}

QStringList wrap(const QString& s, const FontSpec& fontSpec, double widthMm,
                 std::vector<bool>* hardBreakAfter)
{
    QStringList lines;
    Entry& e = entry(fontSpec);
    const double widthPx = widthMm / MmPerPixel;
    // "\r\n" is turned into "\n" before splitting, so no stray '\r' is left at the end of a
    // paragraph.
    const QStringList paragraphs =
        QString(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    if (hardBreakAfter)
        hardBreakAfter->clear();
    for (const QString& para : paragraphs) {
        if (hardBreakAfter) {
            // Each paragraph after the first marks the last line before it, so "a\nb" gives the
            // flags true, false.
            if (!hardBreakAfter->empty())
                hardBreakAfter->back() = true;
        }
        // An empty paragraph still yields one empty line, which keeps blank lines in the output.
        if (para.isEmpty()) {
            lines << QString();
            if (hardBreakAfter)
                hardBreakAfter->push_back(false);
            continue;
        }
        QTextLayout layout(para, e.font, &referenceImage());
        QTextOption opt;
        // A word wider than the line is broken mid-word rather than overflowing.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthPx);
            QString piece = para.mid(line.textStart(), line.textLength());
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            lines << piece;
            if (hardBreakAfter)
                hardBreakAfter->push_back(false);
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace velmora::printing::text
