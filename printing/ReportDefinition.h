#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <vector>

namespace velmora::printing {

class ReportSource;

// Everything on the page is measured in millimetres; fonts in points.

enum class PaperSize
{
    Letter,
    Legal,
    A4,
    Custom // customSize, e.g. a roll of labels
};
enum class Orientation
{
    Portrait,
    Landscape
};

struct PageSetup
{
    PaperSize paper = PaperSize::Letter;
    Orientation orientation = Orientation::Portrait;
    QMarginsF margins{10, 10, 10, 10};
    QSizeF customSize; // mm, portrait, for PaperSize::Custom

    // Oriented paper size.
    QSizeF pageSize() const;
    // The area inside the margins, from the paper's top-left corner.
    QRectF contentRect() const;
};

struct FontSpec
{
    QString family = QStringLiteral("Arial");
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontSpec&) const = default;
};

enum class ItemKind
{
    Label,      // static text
    Field,      // a value of the current row, or of an expression over it
    Aggregate,  // sum / count / ... over the rows since its last reset
    LineNumber, // running count of printed detail bands
    SystemData, // page number, page count, print date and time
    Picture,
    Line,
    Frame,
    DoubleRule,
};

// How a stored value is read: money is ten-thousandths, dates ISO text, yes/no 0/1.
enum class ValueType
{
    Text,
    Integer,
    Money,
    Double,
    Date,
    Bool
};

enum class TextFlow
{
    Clip,     // cut at the box edge
    Overflow, // printed whole, past the box if needed (auto-sized labels)
    Wrap,     // broken into lines; the box and its band grow to hold them
};

enum class SystemKind
{
    PageNumber,  // "%1" = page number
    PageOfPages, // "%1" = page, "%2" = page count; default text "Página %1 de %2"
    PageCount,
    PrintDateTime,
    PrintDate,
    PrintTime,
    LongDate, // "dd 'de' mmmm 'de' yyyy"
};

enum class AggregateOp
{
    Sum,
    Count,
    Min,
    Max,
    Average
};
enum class LineDirection
{
    Horizontal,
    Vertical
};
enum class PictureFit
{
    Stretch,
    KeepRatio
};

using Expression = std::function<QVariant(const ReportSource&)>;
using Formatter = std::function<QString(const QVariant&)>;

// One printed element of a band; its rect is relative to the band's top-left corner.
struct Item
{
    ItemKind kind = ItemKind::Label;
    QString name;
    QRectF rect;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    TextFlow flow = TextFlow::Clip;
    bool visible = true;

    // Label: the text. System data: a template with %1 (and %2 for the page count), or a prefix.
    QString text;
    // Field and aggregate: the field read, or the expression evaluated on the row.
    QString field;
    Expression expression;
    ValueType type = ValueType::Text;
    QString mask;
    // Takes the raw value and returns the printed text; overrides type and mask.
    Formatter formatter;

    AggregateOp op = AggregateOp::Sum;
    // Aggregates start again after each print (group subtotals); the summary prints once anyway.
    bool resetAfterPrint = true;

    SystemKind system = SystemKind::PageNumber;

    // Picture: image file bytes, or the field holding them.
    QByteArray picture;
    PictureFit fit = PictureFit::KeepRatio;

    LineDirection direction = LineDirection::Horizontal;
    double penWidth = 0.2;
    // Vertical rules and frames that follow a band grown by wrapped text; horizontal rules move
    // down with its foot.
    bool stretchWithBand = false;
    // Wrapped text kept inside its box: lines below the box's foot are dropped, the band keeps
    // its height, and the items under the box are not printed over.
    bool keepsHeight = false;

    Item& named(const QString& n)
    {
        name = n;
        return *this;
    }
    Item& withFont(const FontSpec& f)
    {
        font = f;
        return *this;
    }
    Item& size(double pt)
    {
        font.pointSize = pt;
        return *this;
    }
    Item& family(const QString& f)
    {
        font.family = f;
        return *this;
    }
    Item& bold(bool on = true)
    {
        font.bold = on;
        return *this;
    }
    Item& italic(bool on = true)
    {
        font.italic = on;
        return *this;
    }
    Item& underline(bool on = true)
    {
        font.underline = on;
        return *this;
    }
    Item& align(Qt::Alignment a);
    Item& left() { return align(Qt::AlignLeft); }
    Item& center() { return align(Qt::AlignHCenter); }
    Item& right() { return align(Qt::AlignRight); }
    Item& wrap()
    {
        flow = TextFlow::Wrap;
        return *this;
    }
    Item& overflow()
    {
        flow = TextFlow::Overflow;
        return *this;
    }
    Item& withMask(const QString& m)
    {
        mask = m;
        return *this;
    }
    Item& format(Formatter f)
    {
        formatter = std::move(f);
        return *this;
    }
    Item& pen(double mm)
    {
        penWidth = mm;
        return *this;
    }
    Item& stretch(bool on = true)
    {
        stretchWithBand = on;
        return *this;
    }
    Item& keepHeight(bool on = true)
    {
        keepsHeight = on;
        return *this;
    }
    Item& keepRunning()
    {
        resetAfterPrint = false;
        return *this;
    }
};

// The currency format of the reports' amounts: thousands separated, two decimals, zero as 0.00.
inline QString currencyMask()
{
    return QStringLiteral("###,###,##0.00;;0.00");
}

// Item builders. Positions are (x, y, w, h) in mm from the band's top-left corner.
Item label(const QString& text, const QRectF& rect);
Item field(const QString& field, const QRectF& rect, ValueType type = ValueType::Text,
           const QString& mask = {});
Item field(Expression expression, const QRectF& rect, ValueType type = ValueType::Text,
           const QString& mask = {});
// Text that wraps and makes its band grow.
Item memo(const QString& field, const QRectF& rect);
Item aggregate(AggregateOp op, const QString& field, const QRectF& rect, ValueType type = ValueType::Money,
               const QString& mask = {});
Item aggregate(AggregateOp op, Expression expression, const QRectF& rect, ValueType type = ValueType::Money,
               const QString& mask = {});
Item sum(const QString& field, const QRectF& rect, ValueType type = ValueType::Money,
         const QString& mask = {});
Item lineNumber(const QRectF& rect, const QString& mask = {});
Item systemData(SystemKind kind, const QRectF& rect, const QString& text = {});
Item picture(const QByteArray& imageBytes, const QRectF& rect, PictureFit fit = PictureFit::KeepRatio);
Item pictureField(const QString& field, const QRectF& rect, PictureFit fit = PictureFit::KeepRatio);
Item hline(double x, double y, double length, double penWidth = 0.2);
Item vline(double x, double y, double length, double penWidth = 0.2);
Item frame(const QRectF& rect, double penWidth = 0.2);
// Two thin rules 0.6 mm apart, the usual close of a column of totals.
Item doubleRule(double x, double y, double length, double penWidth = 0.2);

enum class BandKind
{
    PageHeader,
    Title,
    ColumnHeader,
    GroupHeader,
    Detail,
    Child,
    GroupFooter,
    Summary,
    PageFooter
};

struct Band;

// What a band's onBeforePrint hook sees: the band (its items may be changed; the changes stay for
// later prints), the row it prints, and whether it prints at all.
struct BeforePrint
{
    Band& band;
    const ReportSource& source;
    int pageNumber;
    bool print = true;
};

struct BandFrame
{
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
    double penWidth = 0.2;
};

struct Band
{
    double height = 0; // mm; wrapped text may make a printed band taller
    std::vector<Item> items;
    BandFrame frame;
    std::function<void(BeforePrint&)> onBeforePrint;

    Item& add(const Item& item);
    // The first item with that name, or nullptr.
    Item* item(const QString& name);
    bool isEmpty() const { return height <= 0 && items.empty(); }
};

// A group breaks whenever its value changes from one row to the next.
struct Group
{
    QString field;
    Expression expression;
    Band header;
    Band footer;
    // Header and footer print once, with empty values, when the report has no rows.
    bool printWhenEmpty = true;
};

struct ReportDefinition
{
    QString title; // preview caption and proposed export file name
    PageSetup page;

    Band pageHeader;
    bool pageHeaderOnFirstPage = true;
    Band titleBand; // first page only, under the page header
    Band columnHeader;
    // Outermost first. A deque, so a Group& from addGroup stays valid while more are added.
    std::deque<Group> groups;
    Band detail;
    Band detailChild; // after each detail band
    Band summary;
    Band pageFooter;
    bool pageFooterOnLastPage = true;

    Group& addGroup(const QString& field);
    Group& addGroup(Expression expression);
};

} // namespace velmora::printing
