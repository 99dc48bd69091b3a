/*
 * Keeps a laid-out report's pages and lets every output read them the same way, whether a page is
 * held as primitives or as a compressed byte form. pageAt() is the single way in: it reports each
 * read to an observer installed by PageReadWatch, then returns a page from `pages` or decodes a
 * packed one through unpackPage(), keeping two decoded pages cached. packPage() and unpackPage()
 * must be given the same dictionary, because the deflated stream can refer back to it. The text
 * helpers split, flatten and order the texts those pages hold for exporters.
 */
#include "printing/PageModel.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace velmora::printing {

// Linear search by equality, so a font already present returns its old index and the list never
// holds it twice; a new font is appended and gets the last index.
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
    // Index 0 is reserved for "no mask", so an empty mask short-circuits and the search starts at
    // 1.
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
    // Only Text primitives inside the band's half-open range [first, first + count) are collected.
    for (int i = band.first; i < band.first + band.count; ++i)
        if (page.primitives[size_t(i)].kind == Primitive::Text)
            idx.push_back(i);
    // The sort is stable, so two texts at the same x and y keep the order in which the band
    // produced them.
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
    // The whole days plus the time of day as a fraction of 86,400,000 ms; 1900-01-01 12:00 gives 2
    // + 0.5 = 2.5.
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
    // The observer is called before the index is checked, so out-of-range reads are reported too,
    // and an observer that throws stops the read here.
    if (m_readObserver)
        m_readObserver(index);
    if (index >= 0 && size_t(index) < pages.size())
        return PageView(&pages[size_t(index)]);
    // Packed pages are numbered after the pages held as primitives. With 3 in `pages`, index 5 is
    // packedPages[2]. A negative index wraps here but is rejected by the next test.
    const size_t packed = size_t(index) - pages.size();
    if (index < 0 || packed >= packedPages.size())
        return PageView(std::make_shared<const Page>());
    // The count substituted for the page count mark is part of the cache key, so a change of
    // printedPageCount forces a fresh decode.
    const int count = printedPageCount > 0 ? printedPageCount : pageCount();
    // Index 0 has its own slot so pointers into it stay valid while every other index takes turns
    // in the second slot.
    Cached& cache = index == 0 ? m_first : m_last;
    if (cache.index != index || cache.count != count || !cache.page)
        cache = {index, count,
                 std::make_shared<const Page>(unpackPage(packedPages[packed], count, packDictionary))};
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
        // An estimate of heap use: whole vector capacities, and two bytes per UTF-16 unit of text
        // plus a fixed 16 for each non-empty string.
        bytes += qint64(p.primitives.capacity() * sizeof(Primitive) + p.bands.capacity() * sizeof(BandRecord));
        for (const Primitive& prim : p.primitives)
            if (!prim.text.isEmpty())
                bytes += prim.text.capacity() * 2 + 16;
    }
    for (const QByteArray& b : packedPages)
        bytes += b.capacity() + qint64(sizeof(QByteArray));
    bytes += packDictionary.capacity();
    return bytes;
}

// The packed form: counts, the band records as they are, then each primitive with only the fields
// its kind uses, texts in UTF-8; the whole deflated at zlib's fastest level. A page repeats the same
// places, fonts and masks line after line, so a primitive's top is kept from its band's top (the
// same for every line of a kind), and amounts as whole ten-thousandths where that is exact.

namespace {

enum PackFlag : quint8
{
    Numeric = 1,
    Date = 2,
    Numbering = 4,
    HasNumber = 8,
    HasPen = 16,
    HasImage = 32,
    // Set only when adding the band's top back gives the stored float exactly.
    InBand = 64,       // y is kept from the band's top
    TenThousandths = 128 // number is kept as a whole count of ten-thousandths
};

struct Writer
{
    QByteArray out;
    template <typename T> void put(const T& v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    // Seven bits per byte, low bits first, with the high bit meaning "more follows"; 300 is
    // written as 0xAC 0x02.
    void putVarint(quint64 v)
    {
        while (v >= 0x80) {
            out.append(char(v | 0x80));
            v >>= 7;
        }
        out.append(char(v));
    }
};

struct Reader
{
    const char* at;
    const char* end;
    bool ok = true;
    // A short read returns a zero value and marks the reader failed; `at` moves to the end, so
    // every later read fails too.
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
    quint64 getVarint()
    {
        quint64 v = 0;
        // At most ten bytes are taken; a value still unfinished after that fails the read.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= end) {
                ok = false;
                return 0;
            }
            const quint8 b = quint8(*at++);
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        ok = false;
        return 0;
    }
};

quint64 zigzag(qint64 v)
{
    // Maps signed to unsigned so small magnitudes stay short as varints: 0→0, -1→1, 1→2, -3→5.
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

qint64 unzigzag(quint64 v)
{
    return qint64(v >> 1) ^ -qint64(v & 1);
}

// Deflate streams keep a 32 KB window: only the dictionary's end is of use.
constexpr qsizetype DictionaryBytes = 32 * 1024;
// No page comes near this; a larger length read back means the bytes are not a packed page.
constexpr quint32 MaxRawBytes = 256u << 20;

// One compressor per thread, reset for each page: setting one up allocates and clears about a quarter
// of a megabyte, which on every page of a long report cost as much as laying the page out.
class Deflater
{
public:
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }
    // The stream is reset for reuse when possible; if reset fails, or none exists yet, it is set
    // up again at level 1. Null means zlib could not be initialised.
    z_stream* fresh()
    {
        if (m_ready && deflateReset(&m_z) == Z_OK)
            return &m_z;
        if (m_ready)
            deflateEnd(&m_z);
        m_z = z_stream{};
        m_ready = deflateInit(&m_z, 1) == Z_OK;
        return m_ready ? &m_z : nullptr;
    }

private:
    z_stream m_z{};
    bool m_ready = false;
};

// The raw length, then the deflated bytes (zlib's fastest level).
QByteArray deflatePage(const QByteArray& raw, const QByteArray& dictionary)
{
    thread_local Deflater deflater;
    z_stream* stream = deflater.fresh();
    if (!stream)
        return {};
    z_stream& z = *stream;
    // Only the last 32 KB of the dictionary is passed, and inflatePage() passes the same tail.
    if (!dictionary.isEmpty()) {
        const QByteArray tail = dictionary.right(DictionaryBytes);
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(tail.constData()), uInt(tail.size()));
    }
    // Sized for the worst case deflateBound() gives, so one Z_FINISH call completes the stream.
    // The raw length goes first, in the machine's byte order.
    QByteArray out(qsizetype(sizeof(quint32) + deflateBound(&z, uLong(raw.size()))), Qt::Uninitialized);
    const quint32 length = quint32(raw.size());
    std::memcpy(out.data(), &length, sizeof length);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data() + sizeof length);
    z.avail_out = uInt(out.size() - qsizetype(sizeof length));
    const int result = deflate(&z, Z_FINISH);
    out.resize(qsizetype(sizeof length + z.total_out));
    // Anything short of a finished stream yields an empty array rather than a partial page.
    if (result != Z_STREAM_END)
        return {};
    out.squeeze();
    return out;
}

QByteArray inflatePage(const QByteArray& packed, const QByteArray& dictionary)
{
    quint32 length = 0;
    if (packed.size() < qsizetype(sizeof length))
        return {};
    std::memcpy(&length, packed.constData(), sizeof length);
    // Rejects a length prefix no page could have, before allocating a buffer of that size.
    if (length > MaxRawBytes)
        return {};
    QByteArray raw(qsizetype(length), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData() + sizeof length));
    z.avail_in = uInt(packed.size() - qsizetype(sizeof length));
    z.next_out = reinterpret_cast<Bytef*>(raw.data());
    z.avail_out = uInt(raw.size());
    int result = inflate(&z, Z_FINISH);
    // A stream packed against a dictionary stops with Z_NEED_DICT; the dictionary is set and
    // inflation resumes. Without one, the page fails.
    if (result == Z_NEED_DICT && !dictionary.isEmpty()) {
        const QByteArray tail = dictionary.right(DictionaryBytes);
        if (inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(tail.constData()), uInt(tail.size())) == Z_OK)
            result = inflate(&z, Z_FINISH);
    }
    // Only a finished stream that filled the declared length counts; anything else returns empty.
    const bool whole = result == Z_STREAM_END && z.total_out == length;
    inflateEnd(&z);
    return whole ? raw : QByteArray();
}

} // namespace

QByteArray packPage(const Page& page, const QByteArray& dictionary, QByteArray* raw)
{
    Writer w;
    w.out.reserve(qsizetype(page.primitives.size()) * 40 + qsizetype(page.bands.size() * sizeof(BandRecord)));
    w.put(quint32(page.primitives.size()));
    w.put(quint32(page.bands.size()));
    // Maps each primitive to the top of the band that holds it; a primitive in no band keeps 0 and
    // is written with its absolute y.
    std::vector<float> bandTop(page.primitives.size(), 0.0f);
    for (const BandRecord& b : page.bands) {
        w.put(b);
        for (int i = std::max(0, b.first); i < b.first + b.count && size_t(i) < bandTop.size(); ++i)
            bandTop[size_t(i)] = b.top;
    }
    QByteArray utf8;
    for (size_t i = 0; i < page.primitives.size(); ++i) {
        const Primitive& p = page.primitives[i];
        // Kept relative only where adding it back gives the very same float.
        const float relative = p.y - bandTop[i];
        const bool inBand = bandTop[i] != 0.0f && bandTop[i] + relative == p.y;
        const double scaled = p.number * 10000.0;
        // 12.34 scales to 123400, which is whole and divides back to 12.34 exactly, so it is
        // stored as a varint; a value such as 1/3 is not whole and is written as a raw double.
        const bool whole = std::abs(scaled) < 9e15 && scaled == std::trunc(scaled) &&
                           double(qint64(scaled)) / 10000.0 == p.number;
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
        if (inBand)
            flags |= InBand;
        if (whole)
            flags |= TenThousandths;
        w.put(quint8(p.kind));
        w.put(quint8(p.flow));
        w.put(flags);
        w.put(p.font);
        w.put(p.alignment);
        w.put(p.mask);
        w.put(p.item);
        w.put(p.x);
        w.put(inBand ? relative : p.y);
        w.put(p.w);
        w.put(p.h);
        if (flags & HasPen)
            w.put(p.penWidth);
        if (flags & HasImage)
            w.put(p.image);
        // Each optional field is written only when its flag is set, and unpackPage() reads the
        // fields in this same order.
        if ((flags & HasNumber) && whole)
            w.putVarint(zigzag(qint64(scaled)));
        else if (flags & HasNumber)
            w.put(p.number);
        utf8 = p.text.toUtf8();
        w.putVarint(quint64(utf8.size()));
        w.out.append(utf8);
    }
    // The uncompressed bytes are what callers keep as the dictionary for later pages.
    if (raw)
        *raw = w.out;
    return deflatePage(w.out, dictionary);
}

Page unpackPage(const QByteArray& packed, int pageCount, const QByteArray& dictionary)
{
    Page page;
    const QByteArray raw = inflatePage(packed, dictionary);
    Reader r{raw.constData(), raw.constData() + raw.size()};
    const quint32 primitives = r.get<quint32>();
    const quint32 bands = r.get<quint32>();
    // Each band record takes bytes of its own, so a band count needing more bytes than the buffer
    // holds cannot be real and yields an empty page.
    if (!r.ok || quint64(bands) * sizeof(BandRecord) > quint64(raw.size()))
        return page;
    page.bands.reserve(bands);
    for (quint32 i = 0; i < bands && r.ok; ++i)
        page.bands.push_back(r.get<BandRecord>());
    // The primitive count read from the bytes is capped by the buffer size before anything is
    // allocated for it.
    page.primitives.reserve(std::min<quint64>(primitives, quint64(raw.size())));
    std::vector<float> bandTop(size_t(std::min<quint64>(primitives, quint64(raw.size()))), 0.0f);
    for (const BandRecord& b : page.bands)
        for (int i = std::max(0, b.first); i < b.first + b.count && size_t(i) < bandTop.size(); ++i)
            bandTop[size_t(i)] = b.top;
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
        if ((flags & InBand) && i < bandTop.size())
            p.y = bandTop[i] + p.y;
        p.w = r.get<float>();
        p.h = r.get<float>();
        if (flags & HasPen)
            p.penWidth = r.get<float>();
        if (flags & HasImage)
            p.image = r.get<qint32>();
        if ((flags & HasNumber) && (flags & TenThousandths))
            p.number = double(unzigzag(r.getVarint())) / 10000.0;
        else if (flags & HasNumber)
            p.number = r.get<double>();
        // Any read that failed in this primitive leaves `ok` false by this point, so the half-read
        // primitive is dropped and decoding ends with the primitives read so far.
        const quint64 length = r.getVarint();
        if (!r.ok || length > quint64(r.end - r.at)) {
            page.primitives.pop_back();
            break;
        }
        p.text = QString::fromUtf8(r.at, qsizetype(length));
        r.at += length;
        // Only page-numbering texts carry the mark, so other texts are left untouched.
        if (p.pageNumbering && p.text.contains(PageCountMark))
            p.text.replace(PageCountMark, count);
    }
    return page;
}

} // namespace velmora::printing
