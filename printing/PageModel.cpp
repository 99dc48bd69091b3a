#include "printing/PageModel.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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
    const PageView p = pageAt(pageIndex);
    for (const BandRecord& b : p->bands)
        out << bandTexts(*p, b);
    return out;
}

PageView ReportDocument::pageAt(int index) const
{
    if (m_readObserver)
        m_readObserver(index);
    if (index >= 0 && size_t(index) < pages.size())
        return PageView(&pages[size_t(index)]);
    const size_t packed = size_t(index) - pages.size();
    if (index < 0 || packed >= packedPages.size())
        return PageView(std::make_shared<const Page>());
    const int count = printedPageCount > 0 ? printedPageCount : pageCount();
    Cached& cache = index == 0 ? m_first : m_last;
    if (cache.index != index || cache.count != count || !cache.page)
        cache = {index, count, std::make_shared<const Page>(unpackPage(packedPages[packed], count))};
    return PageView(cache.page);
}

PageReadWatch::PageReadWatch(const ReportDocument& doc, std::function<void(int)> observer)
    : m_doc(doc), m_previous(std::move(m_doc.m_readObserver))
{
    m_doc.m_readObserver = std::move(observer);
}

PageReadWatch::~PageReadWatch()
{
    m_doc.m_readObserver = std::move(m_previous);
}

qint64 ReportDocument::pageBytes() const
{
    qint64 bytes = 0;
    for (const Page& p : pages) {
        bytes += qint64(p.primitives.capacity() * sizeof(Primitive) + p.bands.capacity() * sizeof(BandRecord));
        for (const Primitive& prim : p.primitives)
            if (!prim.text.isEmpty())
                bytes += prim.text.capacity() * 2 + 16;
    }
    for (const QByteArray& b : packedPages)
        bytes += b.capacity() + qint64(sizeof(QByteArray));
    return bytes;
}

// The packed form: counts, the band records as they are, then each primitive with only the fields
// its kind uses, texts in UTF-8; the whole deflated at zlib's fastest level (a page repeats the same
// places, fonts and masks line after line).

namespace {

enum PackFlag : quint8
{
    Numeric = 1,
    Date = 2,
    Numbering = 4,
    HasNumber = 8,
    HasPen = 16,
    HasImage = 32
};

struct Writer
{
    QByteArray out;
    template <typename T> void put(const T& v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
};

struct Reader
{
    const char* at;
    const char* end;
    bool ok = true;
    template <typename T> T get()
    {
        T v{};
        if (end - at < qsizetype(sizeof v)) {
            ok = false;
            at = end;
            return v;
        }
        std::memcpy(&v, at, sizeof v);
        at += sizeof v;
        return v;
    }
};

} // namespace

QByteArray packPage(const Page& page)
{
    Writer w;
    w.out.reserve(qsizetype(page.primitives.size()) * 40 + qsizetype(page.bands.size() * sizeof(BandRecord)));
    w.put(quint32(page.primitives.size()));
    w.put(quint32(page.bands.size()));
    for (const BandRecord& b : page.bands)
        w.put(b);
    QByteArray utf8;
    for (const Primitive& p : page.primitives) {
        quint8 flags = 0;
        if (p.numeric)
            flags |= Numeric;
        if (p.date)
            flags |= Date;
        if (p.pageNumbering)
            flags |= Numbering;
        if (p.number != 0)
            flags |= HasNumber;
        if (p.penWidth != 0)
            flags |= HasPen;
        if (p.image != -1)
            flags |= HasImage;
        w.put(quint8(p.kind));
        w.put(quint8(p.flow));
        w.put(flags);
        w.put(p.font);
        w.put(p.alignment);
        w.put(p.mask);
        w.put(p.item);
        w.put(p.x);
        w.put(p.y);
        w.put(p.w);
        w.put(p.h);
        if (flags & HasPen)
            w.put(p.penWidth);
        if (flags & HasImage)
            w.put(p.image);
        if (flags & HasNumber)
            w.put(p.number);
        utf8 = p.text.toUtf8();
        w.put(quint32(utf8.size()));
        w.out.append(utf8);
    }
    return qCompress(w.out, 1);
}

Page unpackPage(const QByteArray& packed, int pageCount)
{
    Page page;
    const QByteArray raw = qUncompress(packed);
    Reader r{raw.constData(), raw.constData() + raw.size()};
    const quint32 primitives = r.get<quint32>();
    const quint32 bands = r.get<quint32>();
    if (!r.ok || quint64(bands) * sizeof(BandRecord) > quint64(raw.size()))
        return page;
    page.bands.reserve(bands);
    for (quint32 i = 0; i < bands && r.ok; ++i)
        page.bands.push_back(r.get<BandRecord>());
    page.primitives.reserve(std::min<quint64>(primitives, quint64(raw.size())));
    const QString count = QString::number(pageCount);
    for (quint32 i = 0; i < primitives && r.ok; ++i) {
        Primitive& p = page.primitives.emplace_back();
        p.kind = Primitive::Kind(r.get<quint8>());
        p.flow = TextFlow(r.get<quint8>());
        const quint8 flags = r.get<quint8>();
        p.numeric = flags & Numeric;
        p.date = flags & Date;
        p.pageNumbering = flags & Numbering;
        p.font = r.get<quint16>();
        p.alignment = r.get<quint16>();
        p.mask = r.get<quint16>();
        p.item = r.get<quint16>();
        p.x = r.get<float>();
        p.y = r.get<float>();
        p.w = r.get<float>();
        p.h = r.get<float>();
        if (flags & HasPen)
            p.penWidth = r.get<float>();
        if (flags & HasImage)
            p.image = r.get<qint32>();
        if (flags & HasNumber)
            p.number = r.get<double>();
        const quint32 length = r.get<quint32>();
        if (!r.ok || length > quint32(r.end - r.at)) {
            page.primitives.pop_back();
            break;
        }
        p.text = QString::fromUtf8(r.at, qsizetype(length));
        r.at += length;
        if (p.pageNumbering && p.text.contains(PageCountMark))
            p.text.replace(PageCountMark, count);
    }
    return page;
}

} // namespace velmora::printing
