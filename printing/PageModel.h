#pragma once

#include "printing/ReportDefinition.h"

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace velmora::printing {

// The generated report: pages of positioned primitives in millimetres from the paper's top-left
// corner. Every output (screen, printer, PDF, CSV, Excel, RTF) reads this and nothing else.

struct Primitive
{
    enum Kind : quint8
    {
        Text,
        Line,
        Rect,
        Image,
        Fill // a solid black rectangle: the bars and modules of a barcode
    };

    static constexpr quint16 NoItem = 0xFFFF;

    Kind kind = Text;
    TextFlow flow = TextFlow::Clip;
    quint16 font = 0;      // index into ReportDocument::fonts
    quint16 alignment = 0; // Qt::Alignment
    bool numeric = false;  // `number` holds the value printed as `text`
    bool date = false;     // `number` holds the date printed as `text`, in days since 1899-12-30
    quint16 mask = 0;      // index into ReportDocument::masks of the mask `text` was printed with
    // Index of the band item that printed it, so exports know a column whatever its texts' places.
    quint16 item = NoItem;
    bool pageNumbering = false; // a page number or count, meaningless outside the paged print
    // Lines run from (x, y) to (x + w, y + h).
    float x = 0, y = 0, w = 0, h = 0;
    float penWidth = 0; // lines and frames, mm
    qint32 image = -1;  // index into ReportDocument::images
    double number = 0;
    // Wrapped text holds its lines separated by QChar::LineSeparator, or by
    // QChar::ParagraphSeparator where the value itself broke the line; a line that breaks a word
    // ends with a soft hyphen (U+00AD) before its separator.
    QString text;

    QRectF rect() const { return QRectF(x, y, w, h); }
};

// Which primitives one printed band produced, so exporters can write a line per detail band.
struct BandRecord
{
    BandKind kind = BandKind::Detail;
    int level = 0; // group level for group bands
    float top = 0;
    float height = 0;
    int first = 0; // index of its first primitive in the page
    int count = 0;
};

struct Page
{
    std::vector<Primitive> primitives;
    std::vector<BandRecord> bands;
};

// Stands in a packed page's printed page count until the page is unpacked: the count is only known
// once the whole report is laid out, and pages are packed as they are finished.
inline constexpr QChar PageCountMark(0xE000);

// A finished page in a compact byte form (a few KB instead of tens), for long reports whose pages
// cannot all be kept as primitives. With a dictionary (another page's `raw` form) what the page
// repeats of that one (headings, the company block, the places of every column) costs next to
// nothing; unpacking needs the same dictionary.
QByteArray packPage(const Page& page, const QByteArray& dictionary = {}, QByteArray* raw = nullptr);
// The page back from packPage(), with `pageCount` in place of the page count mark; an empty page
// when the bytes are not a packed page.
Page unpackPage(const QByteArray& packed, int pageCount, const QByteArray& dictionary = {});

// One page as the outputs read it: the document's own or, for a packed page, decoded for the reader
// (and freed with this).
class PageView
{
public:
    explicit PageView(const Page* page) : m_page(page) {}
    explicit PageView(std::shared_ptr<const Page> decoded) : m_page(decoded.get()), m_decoded(std::move(decoded))
    {
    }
    const Page& operator*() const { return *m_page; }
    const Page* operator->() const { return m_page; }
    const Page& get() const { return *m_page; }

private:
    const Page* m_page;
    std::shared_ptr<const Page> m_decoded;
};

class ReportDocument
{
public:
    QString title;
    PageSetup page;
    QDateTime printTime;
    // Pages as primitives (a report laid out whole) ...
    std::vector<Page> pages;
    // ... or, after them, pages kept packed (a long report laid out while it is shown).
    std::vector<QByteArray> packedPages;
    // The dictionary the packed pages were packed with (the first page's raw form).
    QByteArray packDictionary;
    // False while the layout still adds pages (the preview shows the first ones meanwhile).
    bool complete = true;
    // The page count packed pages print when it is not this document's own (a print job's
    // pages taken out of a longer report); 0 for pageCount().
    int printedPageCount = 0;
    std::vector<FontSpec> fonts;
    std::vector<QImage> images;
    // The file each image was read from when it is a JPEG (else empty; may be shorter than
    // `images`): PDF takes those bytes as they are.
    std::vector<QByteArray> imageFiles;
    // Masks of the printed values; index 0 is "no mask".
    std::vector<QString> masks{QString()};

    int pageCount() const { return int(pages.size() + packedPages.size()); }
    // Page `index` (0-based) whatever form it is kept in. Read pages through this, not `pages`.
    PageView pageAt(int index) const;
    QSizeF pageSize() const { return page.pageSize(); }
    // Index of the font, added on first use.
    int fontIndex(const FontSpec& font);
    // Index of the mask, added on first use.
    int maskIndex(const QString& mask);
    // Texts of a band's primitives, left to right (then top to bottom).
    QStringList bandTexts(const Page& p, const BandRecord& band) const;
    // Every text of a page in reading order, for tests and quick checks.
    QStringList pageTexts(int pageIndex) const;
    // Bytes the pages take in memory (primitives, texts, packed forms), for benchmarks.
    qint64 pageBytes() const;

private:
    friend class PageReadWatch;
    // Unpacked pages kept at hand: the first one (outputs keep pointers into it while they go
    // through the others) and the one read last (the preview draws it again and again).
    struct Cached
    {
        int index = -1;
        int count = -1;
        std::shared_ptr<const Page> page;
    };
    mutable Cached m_first, m_last;
    mutable std::function<void(int)> m_readObserver;
};

using DocumentPtr = std::shared_ptr<const ReportDocument>;

// While it lives, every page an output reads from the document is reported (its 0-based index) to
// `observer`, which may throw to stop the output: the progress of a long export or print.
class PageReadWatch
{
public:
    PageReadWatch(const ReportDocument& doc, std::function<void(int)> observer);
    ~PageReadWatch();
    PageReadWatch(const PageReadWatch&) = delete;
    PageReadWatch& operator=(const PageReadWatch&) = delete;

private:
    const ReportDocument& m_doc;
    std::function<void(int)> m_previous;
};

// Primitive indices of a band's texts, ordered left to right, then top to bottom.
std::vector<int> textsInReadingOrder(const Page& page, const BandRecord& band);
// Replaces the soft line breaks of wrapped text with spaces (broken words joined again) and its
// hard ones with '\n', for outputs that lay text out themselves.
QString flattenText(const QString& text);
// The printed lines of a text, soft and hard breaks alike; a broken word's line ends with '-'.
QStringList textLines(const QString& text);
// Days since 1899-12-30 (spreadsheets' date serial), with the time of day as a fraction.
double dateSerial(const QDateTime& dateTime);

} // namespace velmora::printing
