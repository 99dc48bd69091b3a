#include "printing/PageModel.h"

#include <algorithm>

namespace velmora::printing {

int ReportDocument::fontIndex(const FontSpec& font)
{
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == font)
            return int(i);
    fonts.push_back(font);
    return int(fonts.size() - 1);
}

int ReportDocument::maskIndex(const QString& mask)
{
    if (mask.isEmpty())
        return 0;
    for (size_t i = 1; i < masks.size(); ++i)
        if (masks[i] == mask)
            return int(i);
    masks.push_back(mask);
    return int(masks.size() - 1);
}

std::vector<int> textsInReadingOrder(const Page& page, const BandRecord& band)
{
    std::vector<int> idx;
    idx.reserve(size_t(band.count));
    for (int i = band.first; i < band.first + band.count; ++i)
        if (page.primitives[size_t(i)].kind == Primitive::Text)
            idx.push_back(i);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
        const Primitive& pa = page.primitives[size_t(a)];
        const Primitive& pb = page.primitives[size_t(b)];
        return pa.x != pb.x ? pa.x < pb.x : pa.y < pb.y;
    });
    return idx;
}

QString flattenText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\u00AD\u2028"), QString());
    t.replace(QChar::LineSeparator, u' ');
    t.replace(QChar::ParagraphSeparator, u'\n');
    return t;
}

QStringList textLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            lines << text.mid(start, i - start);
            // The soft hyphen of a broken word prints as a hyphen.
            if (lines.last().endsWith(QChar(0x00AD)))
                lines.last().back() = u'-';
            start = i + 1;
        }
    }
    lines << text.mid(start);
    return lines;
}

double dateSerial(const QDateTime& dateTime)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(dateTime.date())) + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

QStringList ReportDocument::bandTexts(const Page& p, const BandRecord& band) const
{
    QStringList out;
    for (int i : textsInReadingOrder(p, band))
        out << p.primitives[size_t(i)].text;
    return out;
}

QStringList ReportDocument::pageTexts(int pageIndex) const
{
    QStringList out;
    const Page& p = pages.at(size_t(pageIndex));
    for (const BandRecord& b : p.bands)
        out << bandTexts(p, b);
    return out;
}

} // namespace velmora::printing
