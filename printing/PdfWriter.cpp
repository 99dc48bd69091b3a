#include "printing/PdfWriter.h"

#include "printing/FontFile.h"
#include "printing/PrintError.h"
#include "printing/TextMetrics.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QHash>
#include <QIODevice>
#include <QPageSize>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace velmora::printing {

namespace {

constexpr double PtPerMm = 72.0 / 25.4;
// The thinnest pen the painter draws on the 1200 dpi PDF device: half a pixel.
constexpr double ThinnestPenPt = 0.5 * 72.0 / 1200.0;

// Objects whose numbers are known before anything is written.
constexpr int CatalogObject = 1;
constexpr int PagesObject = 2;
constexpr int ResourcesObject = 3;
constexpr int InfoObject = 4;

// Tf resources of embedded fonts count from here; the standard fonts are 0 to 11.
constexpr int EmbeddedResource = 100;

// Windows-1252 bytes 0x80-0x9F; 0 where the code page leaves the byte unused.
constexpr std::array<char16_t, 32> WinAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a character, or 0 when the code page has none. Control characters
// and line separators print as spaces, as the painter shows them.
uchar winAnsiByte(char16_t u)
{
    if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029)
        return ' ';
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return uchar(u);
    for (int i = 0; i < 32; ++i)
        if (WinAnsiHigh[size_t(i)] == u)
            return uchar(0x80 + i);
    return 0;
}

char16_t unicodeOf(uchar b)
{
    return (b >= 0x80 && b < 0xA0) ? WinAnsiHigh[b - 0x80] : char16_t(b);
}

constexpr std::array<const char*, 12> BaseFonts = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};

// Which standard font stands for a family: the one the family (or what the system found for it)
// is drawn like.
int baseFont(const FontSpec& fontSpec, const QFont& resolved)
{
    const QString asked = fontSpec.family.toLower();
    const QFontInfo info(resolved);
    const QString found = info.family().toLower();
    auto any = [](const QString& s, std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (s.contains(QLatin1String(w)))
                return true;
        return false;
    };
    int family = 0;
    if (info.fixedPitch() || any(asked, {"courier", "mono", "consol", "console", "typewriter"}) ||
        any(found, {"courier", "mono"}))
        family = 2;
    else if (any(asked, {"times", "georgia", "garamond", "roman", "palatino", "book antiqua", "cambria",
                         "century", "bookman"}) ||
             ((asked.contains(QLatin1String("serif")) || found.contains(QLatin1String("serif"))) &&
              !asked.contains(QLatin1String("sans")) && !found.contains(QLatin1String("sans"))))
        family = 1;
    return family * 4 + (fontSpec.bold ? 1 : 0) + (fontSpec.italic ? 2 : 0);
}

// The largest page side a PDF holds: 200 inches.
constexpr double MaxPageMm = 5080;
// Coordinates are written within this, far outside any page: whatever lies beyond does not show,
// and the number stays well inside the integer the writer rounds it to.
constexpr double MaxNumber = 1e9;

// Appends v with at most two decimals: a hundredth of a point is far below what shows on paper.
// A number that is not finite is written as 0, so no input can make the writer overflow.
void appendNumber(QByteArray& out, double v)
{
    if (!std::isfinite(v))
        v = 0;
    v = std::clamp(v, -MaxNumber, MaxNumber);
    long long n = std::llround(v * 100);
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, n / 100);
    const int frac = int(n % 100);
    if (frac != 0) {
        *res.ptr++ = '.';
        *res.ptr++ = char('0' + frac / 10);
        if (frac % 10)
            *res.ptr++ = char('0' + frac % 10);
    }
    out.append(buf, res.ptr - buf);
}

// A glyph's width in thousandths of the font size, as the font dictionary gives it.
long long glyphWidth(double advancePt, double sizePt)
{
    const double w = advancePt * 1000 / sizePt;
    return std::isfinite(w) ? std::llround(std::clamp(w, -MaxNumber, MaxNumber)) : 0;
}

void appendInt(QByteArray& out, long long v)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr - buf);
}

// A literal string of Windows-1252 bytes, with the delimiters escaped.
void appendLiteral(QByteArray& out, const QByteArray& bytes)
{
    out += '(';
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    out += ')';
}

// A text string of the document information: UTF-16 with its byte order mark, in hex.
QByteArray textString(const QString& s)
{
    QByteArray out("<FEFF");
    for (QChar c : s) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "%04X", unsigned(c.unicode()));
        out += hex;
    }
    out += '>';
    return out;
}

// zlib's fastest level: report pages are mostly the same few operators over and over.
QByteArray deflate(const QByteArray& data)
{
    const QByteArray z = qCompress(data, 1);
    // qCompress puts the uncompressed length before the zlib stream.
    return z.size() > 4 ? z.sliced(4) : QByteArray();
}

// Colour components of a baseline or progressive JPEG, read from its frame header; 0 when the
// file is not one PDF readers take as it is.
int jpegComponents(const QByteArray& jpeg)
{
    const auto* d = reinterpret_cast<const uchar*>(jpeg.constData());
    const qsizetype n = jpeg.size();
    qsizetype i = 2;
    while (i + 4 <= n && d[i] == 0xFF) {
        const uchar marker = d[i + 1];
        const int length = (d[i + 2] << 8) | d[i + 3];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
            return i + 9 < n ? d[i + 9] : 0;
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return 0;
        i += 2 + length;
    }
    return 0;
}

// A character drawn alone by one glyph.
struct SimpleGlyph
{
    static constexpr int Unknown = -2, Shaped = -1;
    int font = Unknown; // index of the embedded font, or Unknown / Shaped
    ushort cid = 0;
    float advance = 0; // pt, as the preview measures it
    float width = 0;   // the glyph's width as the font dictionary gives it
    unsigned glyph = 0;
};

// Characters below this are looked up in a table rather than a hash.
constexpr char16_t FastChars = 0x250;
// A pair of letters the font joins or changes: the text is shaped whole.
constexpr float JoinedPair = std::numeric_limits<float>::infinity();

// Whether a character always looks the same whatever stands next to it (no mark, no joining
// script, nothing invisible), so its glyph can be measured once.
bool standsAlone(char16_t c)
{
    if (c == 0xAD || QChar::isSurrogate(c))
        return false;
    if (c < 0x300)
        return true;
    if (QChar::isMark(c))
        return false;
    if (c < 0x370)
        return false;
    if (c < 0x590)
        return true;
    if (c >= 0x2000 && c < 0x2E80)
        return !(c >= 0x200B && c <= 0x200F) && !(c >= 0x2028 && c <= 0x202E) &&
               !(c >= 0x2060 && c <= 0x206F);
    return (c >= 0x2E80 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7A4) || (c >= 0xF900 && c < 0xFB00) ||
           (c >= 0xFF01 && c < 0xFFEF);
}

// A glyph placed on a line: x from the line's start and y above the baseline, in pt.
struct PlacedGlyph
{
    int font;
    ushort cid;
    float x, dy;
    float width;
};

// An embedded font of the document at one size: the glyphs used, numbered in order of first use,
// each with the text it stands for and its advance as the preview measures it at that size (the
// painter's advances are hinted per size). Sizes of one file share one subset of it.
struct PdfFont
{
    std::shared_ptr<const FontFile> file;
    QRawFont raw;
    double size = 0; // pt
    FontFile::Descriptor descriptor;
    std::vector<unsigned> glyphs; // by number - 1
    std::vector<QString> texts;
    std::vector<float> widths;
    QHash<std::pair<unsigned, QString>, ushort> numbers;
};

struct Face
{
    bool ready = false;
    int base = 0;
    double size = 0; // pt
    double ascent = 0, height = 0, lineHeight = 0;
    double underlinePos = 0, underlineWidth = 0;
    bool underline = false;
    const FontSpec* fontSpec = nullptr;
    const QFontMetricsF* metrics = nullptr;
    std::array<float, 256> advance{}; // pt per Windows-1252 byte; negative until measured

    // Embedded fonts: the glyph of each character the font shows on its own, and the kerning of
    // each pair, measured once. A character or pair that only shaping the whole text draws right
    // sends its texts to the shaper.
    bool embedded = false;
    QRawFont primary;
    std::vector<SimpleGlyph> simple;     // by character below FastChars
    QHash<char16_t, SimpleGlyph> others; // the rest
    std::vector<float> pairs;            // kerning (pt) of pairs of Latin-1 letters; NaN until measured
    QHash<quint32, float> otherPairs;
};

class Writer
{
public:
    Writer(QIODevice& device, const ReportDocument& doc, PdfFonts fonts)
        : m_device(device), m_doc(doc), m_fonts(fonts), m_faces(doc.fonts.size()),
          m_imageObjects(doc.images.size(), 0)
    {
        const QSizeF mm = doc.pageSize();
        if (!(mm.width() >= 1 && mm.height() >= 1 && mm.width() <= MaxPageMm && mm.height() <= MaxPageMm))
            throw PrintError(
                QStringLiteral("No se pudo generar el documento PDF: el papel de %1 x %2 mm no es "
                               "válido (cada lado mide de 1 a %3 mm).")
                    .arg(mm.width())
                    .arg(mm.height())
                    .arg(MaxPageMm));
        // Whole points, as printers and the painter's PDF take the paper; positions count from the top.
        const QSize pt =
            QPageSize(doc.pageSize(), QPageSize::Millimeter, QString(), QPageSize::ExactMatch).sizePoints();
        m_pageWidth = pt.width();
        m_pageHeight = pt.height();
        m_offsets.assign(InfoObject + 1, 0);
        m_out.reserve(1 << 20);
        m_content.reserve(1 << 16);
        m_out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    }

    void write(int first, int last)
    {
        std::vector<int> pages;
        if (first <= last)
            for (int i = first; i <= last; ++i)
                pages.push_back(writePage(i - 1));
        else
            pages.push_back(writePage(-1)); // an empty document still makes a valid file
        finish(pages);
    }

private:
    QIODevice& m_device;
    const ReportDocument& m_doc;
    PdfFonts m_fonts;
    std::vector<Face> m_faces;
    std::vector<PdfFont> m_pdfFonts;
    std::vector<std::pair<QRawFont, int>> m_rawFonts; // each font met, with its embedded font or -1
    std::vector<PlacedGlyph> m_glyphs;                // the line being written
    std::vector<int> m_imageObjects;
    std::array<bool, 12> m_usedFonts{};
    bool m_usedUnicode = false;       // the invisible text of letters outside Windows-1252
    std::array<int, 12> m_fontFace{}; // a face of each used font, for its widths
    double m_pageWidth = 0, m_pageHeight = 0;
    QByteArray m_out;
    qint64 m_written = 0;
    std::vector<qint64> m_offsets;
    QByteArray m_content;

    // Per page drawing state.
    bool m_inText = false;
    int m_font = -1; // the resource of Tf: a standard font's base, EmbeddedResource + index, or -1
    double m_fontSize = 0;
    double m_lineWidth = -1;

    void flushOut(bool force)
    {
        if (!force && m_out.size() < (1 << 20))
            return;
        if (m_device.write(m_out) != m_out.size())
            throw PrintError(QStringLiteral("No se pudo generar el documento PDF."));
        m_written += m_out.size();
        m_out.resize(0);
    }

    int newObject()
    {
        m_offsets.push_back(0);
        return int(m_offsets.size() - 1);
    }

    void beginObject(int number)
    {
        m_offsets[size_t(number)] = m_written + m_out.size();
        appendInt(m_out, number);
        m_out += " 0 obj\n";
    }

    void writeStream(int number, const QByteArray& dictionaryEntries, const QByteArray& data)
    {
        beginObject(number);
        m_out += "<< /Length ";
        appendInt(m_out, data.size());
        m_out += ' ';
        m_out += dictionaryEntries;
        m_out += " >>\nstream\n";
        m_out += data;
        m_out += "\nendstream\nendobj\n";
        flushOut(false);
    }

    Face& face(int index)
    {
        Face& f = m_faces[size_t(index)];
        if (!f.ready) {
            const FontSpec& fontSpec = m_doc.fonts[size_t(index)];
            const double scale = text::mmPerPixel * PtPerMm;
            f.fontSpec = &fontSpec;
            f.metrics = &text::referenceMetrics(fontSpec);
            f.base = baseFont(fontSpec, text::referenceFont(fontSpec));
            f.size = fontSpec.pointSize;
            f.ascent = f.metrics->ascent() * scale;
            f.height = (f.metrics->ascent() + f.metrics->descent()) * scale;
            f.lineHeight = text::lineHeight(fontSpec) * PtPerMm;
            f.underline = fontSpec.underline;
            f.underlinePos = f.metrics->underlinePos() * scale;
            f.underlineWidth = f.metrics->lineWidth() * scale;
            f.advance.fill(-1);
            f.ready = true;
            if (m_fonts == PdfFonts::Embedded) {
                f.primary = QRawFont::fromFont(text::referenceFont(fontSpec));
                f.embedded = pdfFont(f.primary) >= 0;
                if (f.embedded)
                    f.simple.resize(FastChars);
            }
        }
        return f;
    }

    // The embedded font drawing with `font`, or -1 when its file cannot be embedded.
    int pdfFont(const QRawFont& font)
    {
        for (const auto& [known, index] : m_rawFonts)
            if (known == font)
                return index;
        int index = -1;
        if (std::shared_ptr<const FontFile> file = FontFile::of(font)) {
            auto same = std::find_if(m_pdfFonts.begin(), m_pdfFonts.end(), [&](const PdfFont& p) {
                return p.file == file && p.raw.pixelSize() == font.pixelSize();
            });
            if (same == m_pdfFonts.end()) {
                PdfFont& p = m_pdfFonts.emplace_back();
                p.file = file;
                p.raw = font;
                p.size = font.pixelSize() * text::mmPerPixel * PtPerMm;
                p.descriptor = file->descriptor();
                same = m_pdfFonts.end() - 1;
            }
            index = int(same - m_pdfFonts.begin());
        }
        m_rawFonts.emplace_back(font, index);
        return index;
    }

    // The number of a glyph standing for `text` in an embedded font (0 when the font is full).
    ushort glyphNumber(int font, unsigned glyph, const QString& text)
    {
        PdfFont& p = m_pdfFonts[size_t(font)];
        const auto key = std::make_pair(glyph, text);
        if (auto it = p.numbers.constFind(key); it != p.numbers.cend())
            return *it;
        if (p.glyphs.size() >= 0xFFFF)
            return 0;
        p.glyphs.push_back(glyph);
        p.texts.push_back(text);
        // Rounded as the font dictionary writes it, so positions computed from it are exact.
        const QList<QPointF> advance = p.raw.advancesForGlyphIndexes(QList<quint32>{glyph});
        const double width = advance.isEmpty() || p.raw.pixelSize() <= 0
                                 ? p.file->width(glyph)
                                 : advance.front().x() * 1000 / p.raw.pixelSize();
        p.widths.push_back(float(std::llround(width * 100) / 100.0));
        const ushort number = ushort(p.glyphs.size());
        p.numbers.insert(key, number);
        return number;
    }

    // `s` laid out on one line in the font on the reference device, as the painter shapes it.
    static void layOut(QTextLayout& layout, const QString& s, const FontSpec& fontSpec)
    {
        layout.setText(s);
        layout.setFont(text::referenceFont(fontSpec));
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e7);
        layout.endLayout();
    }

    SimpleGlyph& simpleGlyph(Face& f, char16_t c)
    {
        SimpleGlyph& g = c < FastChars ? f.simple[c] : f.others[c];
        if (g.font != SimpleGlyph::Unknown)
            return g;
        g.font = SimpleGlyph::Shaped;
        if (!standsAlone(c))
            return g;
        const QString s(QChar{c});
        int font = -1;
        unsigned glyph = 0;
        const QList<quint32> ids = f.primary.glyphIndexesForString(s);
        if (ids.size() == 1 && ids.front() != 0) {
            font = pdfFont(f.primary);
            glyph = ids.front();
        } else {
            // A letter the font lacks comes from the fallback font the painter picks.
            QTextLayout layout;
            layOut(layout, s, *f.fontSpec);
            const QList<QGlyphRun> runs = layout.glyphRuns();
            if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1)
                return g;
            font = pdfFont(runs.front().rawFont());
            glyph = runs.front().glyphIndexes().front();
        }
        if (font < 0)
            return g;
        g.cid = glyphNumber(font, glyph, s);
        if (g.cid == 0)
            return g;
        g.font = font;
        g.glyph = glyph;
        g.advance = float(f.metrics->horizontalAdvance(s) * text::mmPerPixel * PtPerMm);
        g.width = m_pdfFonts[size_t(font)].widths[g.cid - 1];
        return g;
    }

    // The kerning between two simple glyphs, or JoinedPair.
    float kerning(Face& f, char16_t a, const SimpleGlyph& ga, char16_t b, const SimpleGlyph& gb)
    {
        float* slot;
        if (a < 256 && b < 256) {
            if (f.pairs.empty())
                f.pairs.assign(256 * 256, std::numeric_limits<float>::quiet_NaN());
            slot = &f.pairs[size_t(a) * 256 + b];
        } else {
            const quint32 key = (quint32(a) << 16) | b;
            auto it = f.otherPairs.find(key);
            if (it == f.otherPairs.end())
                it = f.otherPairs.insert(key, std::numeric_limits<float>::quiet_NaN());
            slot = &*it;
        }
        if (!std::isnan(*slot))
            return *slot;
        const QChar both[2] = {QChar{a}, QChar{b}};
        const QString pair(both, 2);
        const double scale = text::mmPerPixel * PtPerMm;
        float k = float(f.metrics->horizontalAdvance(pair) * scale - ga.advance - gb.advance);
        if (!QChar::isSpace(a) && !QChar::isSpace(b)) {
            // Letters the font joins into one glyph or swaps for others are shaped whole.
            QTextLayout layout;
            std::vector<std::pair<double, unsigned>> glyphs;
            layOut(layout, pair, *f.fontSpec);
            for (const QGlyphRun& run : layout.glyphRuns()) {
                const QList<quint32> ids = run.glyphIndexes();
                const QList<QPointF> at = run.positions();
                for (qsizetype i = 0; i < ids.size() && i < at.size(); ++i)
                    glyphs.emplace_back(at[i].x(), ids[i]);
            }
            std::sort(glyphs.begin(), glyphs.end());
            if (glyphs.size() != 2 || glyphs[0].second != ga.glyph || glyphs[1].second != gb.glyph)
                k = JoinedPair;
        }
        *slot = k;
        return k;
    }

    // The glyphs of a text whose characters all stand alone, from what was measured before.
    bool simpleGlyphs(Face& f, const QString& s, double& width)
    {
        m_glyphs.clear();
        double x = 0;
        char16_t previous = 0;
        SimpleGlyph last; // a copy: measuring the next character may move the table's entries
        for (QChar ch : s) {
            char16_t c = ch.unicode();
            if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029)
                c = ' ';
            const SimpleGlyph g = simpleGlyph(f, c);
            if (g.font < 0)
                return false;
            if (previous) {
                const float k = kerning(f, previous, last, c, g);
                if (k == JoinedPair)
                    return false;
                x += k;
            }
            m_glyphs.push_back({g.font, g.cid, float(x), 0, g.width});
            x += g.advance;
            previous = c;
            last = g;
        }
        width = x;
        return true;
    }

    // The glyphs of any text as the painter shapes it. `exact` tells whether each glyph stands for
    // one character of the text in order; when not, the line carries its text besides.
    bool shapedGlyphs(Face& f, const QString& text, double& width, bool& exact)
    {
        m_glyphs.clear();
        QString s = text;
        for (QChar& c : s)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator ||
                c == QChar::ParagraphSeparator)
                c = u' ';
        const double scale = text::mmPerPixel * PtPerMm;
        QTextLayout layout;
        layOut(layout, s, *f.fontSpec);
        const double ascent = layout.lineAt(0).ascent();
        struct Shaped
        {
            double x, y;
            int font;
            unsigned glyph;
            const QRawFont* raw;
        };
        std::vector<Shaped> shaped;
        const QList<QGlyphRun> runs = layout.glyphRuns();
        std::vector<QRawFont> raws;
        raws.reserve(size_t(runs.size()));
        for (const QGlyphRun& run : runs) {
            raws.push_back(run.rawFont());
            const int font = pdfFont(raws.back());
            if (font < 0)
                return false;
            const QList<quint32> ids = run.glyphIndexes();
            const QList<QPointF> at = run.positions();
            for (qsizetype i = 0; i < ids.size() && i < at.size(); ++i)
                shaped.push_back({at[i].x(), at[i].y(), font, ids[i], &raws.back()});
        }
        // Left to right, the order the characters are read in.
        std::stable_sort(shaped.begin(), shaped.end(),
                         [](const Shaped& a, const Shaped& b) { return a.x < b.x; });
        const QList<uint> chars = s.toUcs4();
        auto character = [&chars](size_t i) {
            const char32_t c = chars[qsizetype(i)];
            return QString::fromUcs4(&c, 1);
        };
        exact = qsizetype(shaped.size()) == chars.size();
        for (size_t i = 0; exact && i < shaped.size(); ++i) {
            const QList<quint32> ids = shaped[i].raw->glyphIndexesForString(character(i));
            exact = ids.size() == 1 && ids.front() == shaped[i].glyph;
        }
        for (size_t i = 0; i < shaped.size(); ++i) {
            const Shaped& g = shaped[i];
            const ushort cid = glyphNumber(g.font, g.glyph, exact ? character(i) : QString());
            m_glyphs.push_back({g.font, cid, float(g.x * scale), float((ascent - g.y) * scale),
                                cid ? m_pdfFonts[size_t(g.font)].widths[cid - 1] : 0.f});
        }
        width = f.metrics->horizontalAdvance(s) * scale;
        return true;
    }

    // The glyphs of m_glyphs from a line's start; `actualText`, when given, is what they read as.
    void showGlyphs(const Face& f, double x0, double baseline, const QString* actualText)
    {
        beginText();
        if (actualText) {
            m_content += "/Span << /ActualText ";
            m_content += textString(*actualText);
            m_content += " >> BDC\n";
        }
        for (size_t i = 0; i < m_glyphs.size();) {
            const PlacedGlyph& first = m_glyphs[i];
            const double size = m_pdfFonts[size_t(first.font)].size;
            if (m_font != EmbeddedResource + first.font || m_fontSize != size) {
                m_content += "/E";
                appendInt(m_content, first.font);
                m_content += ' ';
                appendNumber(m_content, size);
                m_content += " Tf\n";
                m_font = EmbeddedResource + first.font;
                m_fontSize = size;
            }
            // A font without the bold or italic asked for is emboldened or slanted, as the
            // painter's font engine does it: thickened by a 24th of the em, sheared by 0.21.
            const FontFile::Descriptor& d = m_pdfFonts[size_t(first.font)].descriptor;
            const bool emboldened = f.fontSpec->bold && !d.bold && d.weight < 700 && !d.fixedPitch;
            const bool slanted = f.fontSpec->italic && !d.italic;
            if (emboldened) {
                setLineWidth(size / 24);
                m_content += "2 Tr ";
            }
            m_content += slanted ? "1 0 0.21 1 " : "1 0 0 1 ";
            appendNumber(m_content, x0 + first.x);
            m_content += ' ';
            appendNumber(m_content, y(baseline) + first.dy);
            // Codes as two bytes each in a literal string: half the size of hexadecimal before
            // compression, and it compresses better.
            m_content += " Tm [(";
            // Where the reader's pen stands after each glyph, to move it only where the preview's
            // position differs (kerning, rounding) by more than a thousandth of an em.
            double pen = first.x;
            size_t j = i;
            for (; j < m_glyphs.size() && m_glyphs[j].font == first.font && m_glyphs[j].dy == first.dy; ++j) {
                const PlacedGlyph& g = m_glyphs[j];
                const double shift = std::round((pen - g.x) * 1000 / size * 100) / 100;
                if (j > i && std::abs(shift) >= 1) {
                    m_content += ") ";
                    appendNumber(m_content, shift);
                    m_content += " (";
                    pen -= shift * size / 1000;
                }
                for (const char b : {char(g.cid >> 8), char(g.cid & 0xFF)}) {
                    if (b == '(' || b == ')' || b == '\\')
                        m_content += '\\';
                    if (b == '\r')
                        m_content += "\\r"; // a bare carriage return would be read as a line feed
                    else
                        m_content += b;
                }
                pen += g.width * size / 1000;
            }
            m_content += ")] TJ\n";
            if (emboldened)
                m_content += "0 Tr\n";
            i = j;
        }
        if (actualText)
            m_content += "EMC\n";
    }

    // Places a line of `width` pt in its box: the pen's start and the baseline.
    std::pair<double, double> place(const Face& f, double width, double bx, double by, double bw, double bh,
                                    int align) const
    {
        double x = bx;
        if (align & Qt::AlignRight)
            x = bx + bw - width;
        else if (align & Qt::AlignHCenter)
            x = bx + (bw - width) / 2;
        double top = by;
        if (align & Qt::AlignBottom)
            top = by + bh - f.height;
        else if (align & Qt::AlignVCenter)
            top = by + (bh - f.height) / 2;
        return {x, top + f.ascent};
    }

    void underline(const Face& f, double x, double baseline, double width)
    {
        if (f.underline) {
            endText();
            rect(x, baseline + f.underlinePos - f.underlineWidth / 2, width, f.underlineWidth);
            m_content += " f\n";
        }
    }

    float advance(Face& f, uchar b)
    {
        float& a = f.advance[b];
        if (a < 0)
            a = float(f.metrics->horizontalAdvance(QChar(unicodeOf(b))) * text::mmPerPixel * PtPerMm);
        return a;
    }

    double y(double topPt) const { return m_pageHeight - topPt; }

    void endText()
    {
        if (m_inText) {
            m_content += "ET\n";
            m_inText = false;
        }
    }

    void beginText()
    {
        if (!m_inText) {
            m_content += "BT\n";
            m_inText = true;
        }
    }

    void setLineWidth(double w)
    {
        if (w != m_lineWidth) {
            appendNumber(m_content, w);
            m_content += " w\n";
            m_lineWidth = w;
        }
    }

    void rect(double x, double top, double w, double h)
    {
        appendNumber(m_content, x);
        m_content += ' ';
        appendNumber(m_content, y(top + h));
        m_content += ' ';
        appendNumber(m_content, w);
        m_content += ' ';
        appendNumber(m_content, h);
        m_content += " re";
    }

    // The text shown from a baseline point, inside BT.
    void showText(Face& f, int fontIndex, double x, double baseline, const QByteArray& bytes)
    {
        beginText();
        if (!m_usedFonts[size_t(f.base)]) {
            m_usedFonts[size_t(f.base)] = true;
            m_fontFace[size_t(f.base)] = fontIndex;
        }
        if (m_font != f.base || m_fontSize != f.size) {
            m_content += "/F";
            appendInt(m_content, f.base);
            m_content += ' ';
            appendNumber(m_content, f.size);
            m_content += " Tf\n";
            m_font = f.base;
            m_fontSize = f.size;
        }
        m_content += "1 0 0 1 ";
        appendNumber(m_content, x);
        m_content += ' ';
        appendNumber(m_content, y(baseline));
        m_content += " Tm ";
        appendLiteral(m_content, bytes);
        m_content += " Tj\n";
    }

    // One line of text in its box, aligned and (when asked and needed) cut at the box's sides
    // like the painter does: a low box still shows whole letters.
    void textLine(int fontIndex, const QString& s, double bx, double by, double bw, double bh, int align,
                  bool clip)
    {
        Face& f = face(fontIndex);
        if (f.embedded) {
            double width = 0;
            bool exact = true;
            if (simpleGlyphs(f, s, width) || shapedGlyphs(f, s, width, exact)) {
                if (clip && width > bw + 0.01) {
                    const QString cut =
                        text::elide(s, *f.fontSpec, (bw - text::cutGapMm * PtPerMm) / PtPerMm);
                    textLine(fontIndex, cut, bx, by, bw, bh,
                             (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft, false);
                    return;
                }
                const auto [x, baseline] = place(f, width, bx, by, bw, bh, align);
                showGlyphs(f, x, baseline, exact ? nullptr : &s);
                underline(f, x, baseline, width);
                return;
            }
        }
        QByteArray bytes;
        bytes.reserve(s.size());
        double width = 0;
        bool encodable = true;
        for (QChar c : s) {
            const uchar b = winAnsiByte(c.unicode());
            if (b == 0) {
                encodable = false;
                bytes += '?';
                continue;
            }
            bytes += char(b);
            width += advance(f, b);
        }
        QTextLayout layout;
        double layoutAscent = 0;
        if (!encodable) {
            layout.setText(s);
            layout.setFont(text::referenceFont(*f.fontSpec));
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(1e7);
            layout.endLayout();
            width = line.naturalTextWidth() * text::mmPerPixel * PtPerMm;
            layoutAscent = line.ascent() * text::mmPerPixel * PtPerMm;
        }

        const auto [x, baseline] = place(f, width, bx, by, bw, bh, align);
        if (clip && width > bw + 0.01) {
            // A value cut at its box reads from its start and ends in an ellipsis, whole letters
            // only, clear of the next column (as the preview draws it).
            const QString cut = text::elide(s, *f.fontSpec, (bw - text::cutGapMm * PtPerMm) / PtPerMm);
            textLine(fontIndex, cut, bx, by, bw, bh, (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft,
                     false);
            return;
        }
        if (encodable) {
            showText(f, fontIndex, x, baseline, bytes);
        } else {
            // Letters the standard fonts lack are drawn as their outlines on the line's baseline
            // (a fallback font's taller ascent must not push them down), with the exact text
            // kept underneath, invisible, for searching and copying.
            endText();
            glyphOutlines(layout, x, baseline - layoutAscent);
            unicodeText(f, s, x, baseline, width);
        }
        underline(f, x, baseline, width);
    }

    // Invisible text in the composite font whose codes are UTF-16 code units (ToUnicode maps
    // them back), stretched to the drawn width so a selection covers the letters.
    void unicodeText(const Face& f, const QString& s, double x, double baseline, double width)
    {
        if (s.isEmpty())
            return;
        m_usedUnicode = true;
        beginText();
        m_content += "3 Tr /FU ";
        appendNumber(m_content, f.size);
        m_content += " Tf ";
        appendNumber(m_content, std::clamp(100.0 * width / (double(s.size()) * f.size), 1.0, 1000.0));
        m_content += " Tz 1 0 0 1 ";
        appendNumber(m_content, x);
        m_content += ' ';
        appendNumber(m_content, y(baseline));
        // Each byte as an octal escape: no stray digits or delimiters in the content stream.
        m_content += " Tm (";
        for (QChar c : s)
            for (const uchar b : {uchar(c.unicode() >> 8), uchar(c.unicode() & 0xFF)}) {
                m_content += '\\';
                m_content += QByteArray::number(b, 8).rightJustified(3, '0');
            }
        m_content += ") Tj 100 Tz 0 Tr\n";
        m_font = -1;
        m_fontSize = 0;
    }

    void glyphOutlines(const QTextLayout& layout, double x, double top)
    {
        const double scale = text::mmPerPixel * PtPerMm;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                const QPainterPath path = font.pathForGlyph(glyphs[i]);
                const QPointF at = positions.value(i);
                auto point = [&](const QPainterPath::Element& e) {
                    appendNumber(m_content, x + (at.x() + e.x) * scale);
                    m_content += ' ';
                    appendNumber(m_content, y(top + (at.y() + e.y) * scale));
                };
                for (int k = 0; k < path.elementCount(); ++k) {
                    const QPainterPath::Element& e = path.elementAt(k);
                    if (e.isCurveTo() && k + 2 < path.elementCount()) {
                        point(e);
                        m_content += ' ';
                        point(path.elementAt(k + 1));
                        m_content += ' ';
                        point(path.elementAt(k + 2));
                        m_content += " c\n";
                        k += 2;
                    } else {
                        point(e);
                        m_content += e.isMoveTo() ? " m\n" : " l\n";
                    }
                }
                if (path.elementCount() > 0)
                    m_content += (path.fillRule() == Qt::OddEvenFill) ? "f*\n" : "f\n";
            }
        }
    }

    void text(const Primitive& p)
    {
        if (p.text.isEmpty() || size_t(p.font) >= m_doc.fonts.size())
            return;
        const double bx = p.x * PtPerMm, by = p.y * PtPerMm, bw = p.w * PtPerMm, bh = p.h * PtPerMm;
        if (p.flow == TextFlow::Wrap) {
            // Lines were broken when the report was generated; they are drawn as they are.
            const double lh = face(p.font).lineHeight;
            const int h = p.alignment & Qt::AlignHorizontal_Mask;
            const QStringList lines = textLines(p.text);
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (!lines.at(i).isEmpty())
                    textLine(p.font, lines.at(i), bx, by + double(i) * lh, bw, lh, h | Qt::AlignTop, false);
        } else {
            textLine(p.font, p.text, bx, by, bw, bh, p.alignment, p.flow == TextFlow::Clip);
        }
    }

    int imageObject(int index)
    {
        int& number = m_imageObjects[size_t(index)];
        if (number)
            return number;
        const QImage& img = m_doc.images[size_t(index)];
        if (size_t(index) < m_doc.imageFiles.size()) {
            const QByteArray& jpeg = m_doc.imageFiles[size_t(index)];
            const int components = jpegComponents(jpeg);
            if (components == 1 || components == 3) {
                QByteArray entries("/Type /XObject /Subtype /Image /Width ");
                appendInt(entries, img.width());
                entries += " /Height ";
                appendInt(entries, img.height());
                entries += components == 1 ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
                entries += " /BitsPerComponent 8 /Filter /DCTDecode";
                number = newObject();
                writeStream(number, entries, jpeg);
                return number;
            }
        }
        const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
        QByteArray pixels;
        pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
        for (int row = 0; row < rgb.height(); ++row)
            pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(row)), qsizetype(rgb.width()) * 3);
        QByteArray size("/Width ");
        appendInt(size, rgb.width());
        size += " /Height ";
        appendInt(size, rgb.height());
        QByteArray entries = "/Type /XObject /Subtype /Image " + size +
                             " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
        if (img.hasAlphaChannel()) {
            const QImage alpha = img.convertToFormat(QImage::Format_Alpha8);
            QByteArray mask;
            mask.reserve(qsizetype(alpha.width()) * alpha.height());
            for (int row = 0; row < alpha.height(); ++row)
                mask.append(reinterpret_cast<const char*>(alpha.constScanLine(row)), alpha.width());
            const int maskNumber = newObject();
            writeStream(maskNumber,
                        "/Type /XObject /Subtype /Image " + size +
                            " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                        deflate(mask));
            entries += " /SMask ";
            appendInt(entries, maskNumber);
            entries += " 0 R";
        }
        number = newObject();
        writeStream(number, entries, deflate(pixels));
        return number;
    }

    int writePage(int index)
    {
        m_content.resize(0);
        m_inText = false;
        m_font = -1;
        m_fontSize = 0;
        m_lineWidth = -1;
        // Square ends and bevelled corners, the painter's pen.
        m_content += "2 J 2 j\n";
        if (index >= 0) {
            const PageView page = m_doc.pageAt(index);
            for (const Primitive& p : page->primitives) {
                switch (p.kind) {
                case Primitive::Text:
                    text(p);
                    break;
                case Primitive::Line:
                    endText();
                    setLineWidth(std::max(ThinnestPenPt, p.penWidth * PtPerMm));
                    appendNumber(m_content, p.x * PtPerMm);
                    m_content += ' ';
                    appendNumber(m_content, y(p.y * PtPerMm));
                    m_content += " m ";
                    appendNumber(m_content, (p.x + p.w) * PtPerMm);
                    m_content += ' ';
                    appendNumber(m_content, y((p.y + p.h) * PtPerMm));
                    m_content += " l S\n";
                    break;
                case Primitive::Rect:
                    endText();
                    setLineWidth(std::max(ThinnestPenPt, p.penWidth * PtPerMm));
                    rect(p.x * PtPerMm, p.y * PtPerMm, p.w * PtPerMm, p.h * PtPerMm);
                    m_content += " S\n";
                    break;
                case Primitive::Fill:
                    endText();
                    rect(p.x * PtPerMm, p.y * PtPerMm, p.w * PtPerMm, p.h * PtPerMm);
                    m_content += " f\n";
                    break;
                case Primitive::Image:
                    if (p.image >= 0 && size_t(p.image) < m_doc.images.size() &&
                        !m_doc.images[size_t(p.image)].isNull()) {
                        endText();
                        const int number = imageObject(p.image);
                        m_content += "q ";
                        appendNumber(m_content, p.w * PtPerMm);
                        m_content += " 0 0 ";
                        appendNumber(m_content, p.h * PtPerMm);
                        m_content += ' ';
                        appendNumber(m_content, p.x * PtPerMm);
                        m_content += ' ';
                        appendNumber(m_content, y((p.y + p.h) * PtPerMm));
                        m_content += " cm /Im";
                        appendInt(m_content, number);
                        m_content += " Do Q\n";
                    }
                    break;
                }
            }
        }
        endText();

        const int contents = newObject();
        writeStream(contents, "/Filter /FlateDecode", deflate(m_content));
        const int page = newObject();
        beginObject(page);
        m_out += "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents ";
        appendInt(m_out, contents);
        m_out += " 0 R >>\nendobj\n";
        return page;
    }

    // A composite font with two-byte codes equal to UTF-16 code units, used only for invisible
    // text: no glyphs are embedded, and ToUnicode gives every code its character back.
    int writeUnicodeFont()
    {
        QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Velmora-UTF16 def /CMapType 2 def\n"
                          "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
        for (int block = 0; block < 256; block += 64) {
            cmap += "64 beginbfrange\n";
            for (int hi = block; hi < block + 64; ++hi) {
                const QByteArray h = QByteArray::number(hi, 16).rightJustified(2, '0');
                cmap += '<' + h + "00> <" + h + "FF> <" + h + "00>\n";
            }
            cmap += "endbfrange\n";
        }
        cmap += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
        const int toUnicode = newObject();
        writeStream(toUnicode, QByteArray(), cmap);
        const int descriptor = newObject();
        beginObject(descriptor);
        m_out += "<< /Type /FontDescriptor /FontName /VelmoraText /Flags 32 /FontBBox [0 -200 1000 800] "
                 "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>\nendobj\n";
        const int cidFont = newObject();
        beginObject(cidFont);
        m_out += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /VelmoraText /CIDSystemInfo << /Registry "
                 "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                 QByteArray::number(descriptor) + " 0 R /DW 1000 /CIDToGIDMap /Identity >>\nendobj\n";
        const int font = newObject();
        beginObject(font);
        m_out +=
            "<< /Type /Font /Subtype /Type0 /BaseFont /VelmoraText /Encoding /Identity-H /DescendantFonts [" +
            QByteArray::number(cidFont) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) +
            " 0 R >>\nendobj\n";
        return font;
    }

    // The subset of a font file holding the glyphs of its sizes `fonts`, and its descriptor; then
    // per size a composite font over it. Its codes are the numbers the glyphs got on first use; a
    // map gives each code its glyph in the subset, and ToUnicode the text it stands for. Returns
    // the object of each size's font.
    std::vector<int> writeEmbeddedFile(const std::vector<size_t>& fonts)
    {
        const FontFile& fontFile = *m_pdfFonts[fonts.front()].file;
        std::vector<unsigned> glyphs;
        for (size_t i : fonts)
            glyphs.insert(glyphs.end(), m_pdfFonts[i].glyphs.begin(), m_pdfFonts[i].glyphs.end());
        std::sort(glyphs.begin(), glyphs.end());
        glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
        std::vector<unsigned> subsetIds;
        const QByteArray file = fontFile.subset(glyphs, &subsetIds);
        if (file.isEmpty())
            subsetIds = glyphs; // named but not embedded: a reader still finds the glyphs by number
        // The subset's tag: six capitals that follow from the glyphs it holds.
        quint32 hash = 2166136261u;
        for (unsigned g : glyphs)
            for (int i = 0; i < 4; ++i, g >>= 8)
                hash = (hash ^ (g & 0xFF)) * 16777619u;
        QByteArray name;
        for (int i = 0; i < 6; ++i, hash /= 26)
            name += char('A' + hash % 26);
        name += '+' + fontFile.postScriptName();

        int program = 0;
        if (!file.isEmpty()) {
            program = newObject();
            QByteArray entries("/Filter /FlateDecode /Length1 ");
            appendInt(entries, file.size());
            writeStream(program, entries, deflate(file));
        }
        const FontFile::Descriptor d = fontFile.descriptor();
        const int descriptor = newObject();
        beginObject(descriptor);
        m_out += "<< /Type /FontDescriptor /FontName /" + name + " /Flags ";
        appendInt(m_out, 4 | (d.fixedPitch ? 1 : 0) | (d.serif ? 2 : 0) | (d.italic ? 64 : 0));
        m_out += " /FontBBox [";
        for (int i = 0; i < 4; ++i) {
            appendInt(m_out, d.bbox[i]);
            m_out += i < 3 ? " " : "]";
        }
        m_out += " /ItalicAngle ";
        appendNumber(m_out, d.italicAngle);
        m_out += " /Ascent ";
        appendInt(m_out, d.ascent);
        m_out += " /Descent ";
        appendInt(m_out, d.descent);
        m_out += " /CapHeight ";
        appendInt(m_out, d.capHeight);
        m_out += " /StemV 80";
        if (program) {
            m_out += " /FontFile2 ";
            appendInt(m_out, program);
            m_out += " 0 R";
        }
        m_out += " >>\nendobj\n";

        std::vector<int> objects;
        for (size_t i : fonts)
            objects.push_back(writeEmbeddedFont(m_pdfFonts[i], name, descriptor, glyphs, subsetIds));
        return objects;
    }

    int writeEmbeddedFont(const PdfFont& p, const QByteArray& name, int descriptor,
                          const std::vector<unsigned>& glyphs, const std::vector<unsigned>& subsetIds)
    {
        QByteArray map(2 * qsizetype(p.glyphs.size() + 1), '\0');
        for (size_t i = 0; i < p.glyphs.size(); ++i) {
            const auto at = std::lower_bound(glyphs.begin(), glyphs.end(), p.glyphs[i]);
            const unsigned id = subsetIds[size_t(at - glyphs.begin())];
            map[qsizetype(2 * i + 2)] = char(id >> 8);
            map[qsizetype(2 * i + 3)] = char(id & 0xFF);
        }
        const int glyphMap = newObject();
        writeStream(glyphMap, "/Filter /FlateDecode", deflate(map));

        QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                          "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
        std::vector<size_t> mapped;
        for (size_t i = 0; i < p.texts.size(); ++i)
            if (!p.texts[i].isEmpty())
                mapped.push_back(i);
        for (size_t start = 0; start < mapped.size(); start += 100) {
            const size_t end = std::min(mapped.size(), start + 100);
            appendInt(cmap, qsizetype(end - start));
            cmap += " beginbfchar\n";
            for (size_t k = start; k < end; ++k) {
                char code[8];
                std::snprintf(code, sizeof code, "<%04X>", unsigned(mapped[k] + 1));
                cmap += code;
                cmap += " <";
                for (QChar c : p.texts[mapped[k]]) {
                    std::snprintf(code, sizeof code, "%04X", unsigned(c.unicode()));
                    cmap += code;
                }
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
        const int toUnicode = newObject();
        writeStream(toUnicode, "/Filter /FlateDecode", deflate(cmap));

        const int cidFont = newObject();
        beginObject(cidFont);
        m_out +=
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
        appendInt(m_out, descriptor);
        m_out += " 0 R /DW 1000 /W [1 [";
        for (size_t i = 0; i < p.widths.size(); ++i) {
            m_out += i % 16 ? " " : "\n";
            appendNumber(m_out, p.widths[i]);
        }
        m_out += "]] /CIDToGIDMap ";
        appendInt(m_out, glyphMap);
        m_out += " 0 R >>\nendobj\n";

        const int font = newObject();
        beginObject(font);
        m_out +=
            "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [";
        appendInt(m_out, cidFont);
        m_out += " 0 R] /ToUnicode ";
        appendInt(m_out, toUnicode);
        m_out += " 0 R >>\nendobj\n";
        flushOut(false);
        return font;
    }

    void finish(const std::vector<int>& pages)
    {
        QByteArray fonts;
        for (int base = 0; base < 12; ++base) {
            if (!m_usedFonts[size_t(base)])
                continue;
            // The widths the text was placed with, so every viewer spaces the letters alike.
            Face& f = face(m_fontFace[size_t(base)]);
            const int number = newObject();
            beginObject(number);
            m_out += "<< /Type /Font /Subtype /Type1 /BaseFont /";
            m_out += BaseFonts[size_t(base)];
            m_out += " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 255 /Widths [";
            for (int b = 32; b < 256; ++b) {
                if (b > 32)
                    m_out += ' ';
                const bool unused = unicodeOf(uchar(b)) == 0;
                appendInt(m_out, unused ? 0 : glyphWidth(advance(f, uchar(b)), f.size));
            }
            m_out += "] >>\nendobj\n";
            fonts += "/F";
            appendInt(fonts, base);
            fonts += ' ';
            appendInt(fonts, number);
            fonts += " 0 R ";
        }
        if (m_usedUnicode)
            fonts += "/FU " + QByteArray::number(writeUnicodeFont()) + " 0 R ";
        std::vector<bool> written(m_pdfFonts.size(), false);
        for (size_t i = 0; i < m_pdfFonts.size(); ++i) {
            if (written[i] || m_pdfFonts[i].glyphs.empty())
                continue;
            std::vector<size_t> sizes;
            for (size_t k = i; k < m_pdfFonts.size(); ++k)
                if (m_pdfFonts[k].file == m_pdfFonts[i].file && !m_pdfFonts[k].glyphs.empty()) {
                    sizes.push_back(k);
                    written[k] = true;
                }
            const std::vector<int> objects = writeEmbeddedFile(sizes);
            for (size_t k = 0; k < sizes.size(); ++k)
                fonts += "/E" + QByteArray::number(qsizetype(sizes[k])) + ' ' +
                         QByteArray::number(objects[k]) + " 0 R ";
        }
        QByteArray images;
        for (int number : m_imageObjects) {
            if (!number)
                continue;
            images += "/Im";
            appendInt(images, number);
            images += ' ';
            appendInt(images, number);
            images += " 0 R ";
        }

        beginObject(ResourcesObject);
        m_out += "<< /ProcSet [/PDF /Text /ImageC] /Font << " + fonts + ">> /XObject << " + images +
                 ">> >>\nendobj\n";

        beginObject(PagesObject);
        m_out += "<< /Type /Pages /MediaBox [0 0 ";
        appendNumber(m_out, m_pageWidth);
        m_out += ' ';
        appendNumber(m_out, m_pageHeight);
        m_out += "] /Count ";
        appendInt(m_out, qsizetype(pages.size()));
        m_out += " /Kids [";
        for (size_t i = 0; i < pages.size(); ++i) {
            m_out += i % 10 ? " " : "\n";
            appendInt(m_out, pages[i]);
            m_out += " 0 R";
        }
        m_out += "] >>\nendobj\n";

        beginObject(CatalogObject);
        m_out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";

        beginObject(InfoObject);
        m_out += "<< /Title " + textString(m_doc.title) + " /Producer (Velmora) /Creator (Velmora)";
        if (m_doc.printTime.isValid())
            m_out +=
                " /CreationDate (D:" + m_doc.printTime.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
                ")";
        m_out += " >>\nendobj\n";

        const qint64 xref = m_written + m_out.size();
        m_out += "xref\n0 ";
        appendInt(m_out, qsizetype(m_offsets.size()));
        m_out += "\n0000000000 65535 f \n";
        char entry[32];
        for (size_t i = 1; i < m_offsets.size(); ++i) {
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(m_offsets[i]));
            m_out += entry;
            flushOut(false);
        }
        m_out += "trailer\n<< /Size ";
        appendInt(m_out, qsizetype(m_offsets.size()));
        m_out += " /Root 1 0 R /Info 4 0 R >>\nstartxref\n";
        appendInt(m_out, xref);
        m_out += "\n%%EOF\n";
        flushOut(true);
    }
};

} // namespace

void writePdfDocument(QIODevice& device, const ReportDocument& doc, int first, int last, PdfFonts fonts)
{
    Writer writer(device, doc, fonts);
    writer.write(first, last);
}

} // namespace velmora::printing
