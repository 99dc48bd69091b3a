/*
 * Builds the parts of a report definition: the oriented paper and content area of a page setup,
 * one item per builder function, and the bands and groups that hold items. Every builder starts
 * from textItem, which sets only kind and rect, so each other member keeps its default from Item
 * and the builder fills in just the members its kind reads. Band::add and addGroup return
 * references into their containers so callers can go on chaining setters on what they added.
 */
#include "printing/ReportDefinition.h"

namespace velmora::printing {

QSizeF PageSetup::pageSize() const
{
    QSizeF s;
    switch (paper) {
    case PaperSize::Letter:
        s = QSizeF(215.9, 279.4);
        break;
    case PaperSize::Legal:
        s = QSizeF(215.9, 355.6);
        break;
    case PaperSize::A4:
        s = QSizeF(210.0, 297.0);
        break;
    case PaperSize::Custom:
        s = customSize;
        break;
    }
    // Sizes are stored portrait; landscape swaps them, so A4 210 × 297 becomes 297 × 210. A custom
    // size is taken as given, so it must also be portrait.
    return orientation == Orientation::Landscape ? s.transposed() : s;
}

QRectF PageSetup::contentRect() const
{
    const QSizeF s = pageSize();
    // With Letter portrait and the default 10 mm margins this gives x 10, y 10, width 195.9,
    // height 259.4.
    return QRectF(margins.left(), margins.top(), s.width() - margins.left() - margins.right(),
                  s.height() - margins.top() - margins.bottom());
}

Item& Item::align(Qt::Alignment a)
{
    // Only the axis that was passed is replaced: right() on the default AlignLeft | AlignTop gives
    // AlignRight | AlignTop.
    if (!(a & Qt::AlignVertical_Mask))
        a |= alignment & Qt::AlignVertical_Mask;
    if (!(a & Qt::AlignHorizontal_Mask))
        a |= alignment & Qt::AlignHorizontal_Mask;
    alignment = a;
    return *this;
}

namespace {
Item textItem(ItemKind kind, const QRectF& rect)
{
    Item i;
    i.kind = kind;
    i.rect = rect;
    return i;
}
} // namespace

Item label(const QString& text, const QRectF& rect)
{
    Item i = textItem(ItemKind::Label, rect);
    i.text = text;
    return i;
}

Item field(const QString& name, const QRectF& rect, ValueType type, const QString& mask)
{
    Item i = textItem(ItemKind::Field, rect);
    i.field = name;
    i.type = type;
    i.mask = mask;
    return i;
}

Item field(Expression expression, const QRectF& rect, ValueType type, const QString& mask)
{
    Item i = textItem(ItemKind::Field, rect);
    i.expression = std::move(expression);
    i.type = type;
    i.mask = mask;
    return i;
}

Item memo(const QString& name, const QRectF& rect)
{
    // A memo is an ordinary named field whose Wrap flow lets the engine grow the band to hold
    // every line.
    Item i = field(name, rect);
    i.flow = TextFlow::Wrap;
    return i;
}

Item aggregate(AggregateOp op, const QString& name, const QRectF& rect, ValueType type, const QString& mask)
{
    Item i = textItem(ItemKind::Aggregate, rect);
    i.op = op;
    i.field = name;
    i.type = type;
    i.mask = mask;
    return i;
}

Item aggregate(AggregateOp op, Expression expression, const QRectF& rect, ValueType type, const QString& mask)
{
    Item i = textItem(ItemKind::Aggregate, rect);
    i.op = op;
    i.expression = std::move(expression);
    i.type = type;
    i.mask = mask;
    return i;
}

Item sum(const QString& name, const QRectF& rect, ValueType type, const QString& mask)
{
    return aggregate(AggregateOp::Sum, name, rect, type, mask);
}

Item lineNumber(const QRectF& rect, const QString& mask)
{
    Item i = textItem(ItemKind::LineNumber, rect);
    i.type = ValueType::Integer;
    i.mask = mask;
    return i;
}

Item systemData(SystemKind kind, const QRectF& rect, const QString& text)
{
    Item i = textItem(ItemKind::SystemData, rect);
    i.system = kind;
    i.text = text;
    return i;
}

Item picture(const QByteArray& imageBytes, const QRectF& rect, PictureFit fit)
{
    Item i = textItem(ItemKind::Picture, rect);
    i.picture = imageBytes;
    i.fit = fit;
    return i;
}

Item pictureField(const QString& name, const QRectF& rect, PictureFit fit)
{
    Item i = textItem(ItemKind::Picture, rect);
    i.field = name;
    i.fit = fit;
    return i;
}

Item hline(double x, double y, double length, double penWidth)
{
    // A line keeps its length as the rect's width or height; the other side is zero.
    Item i = textItem(ItemKind::Line, QRectF(x, y, length, 0));
    i.direction = LineDirection::Horizontal;
    i.penWidth = penWidth;
    return i;
}

Item vline(double x, double y, double length, double penWidth)
{
    Item i = textItem(ItemKind::Line, QRectF(x, y, 0, length));
    i.direction = LineDirection::Vertical;
    i.penWidth = penWidth;
    return i;
}

Item frame(const QRectF& rect, double penWidth)
{
    Item i = textItem(ItemKind::Frame, rect);
    i.penWidth = penWidth;
    return i;
}

Item doubleRule(double x, double y, double length, double penWidth)
{
    // The 0.6 mm height is the gap between the rules: the engine draws one at y and one at y +
    // 0.6.
    Item i = textItem(ItemKind::DoubleRule, QRectF(x, y, length, 0.6));
    i.penWidth = penWidth;
    return i;
}

Item& Band::add(const Item& item)
{
    items.push_back(item);
    // The reference points into the vector, so it holds only until the next add, which may
    // reallocate.
    return items.back();
}

Item* Band::item(const QString& name)
{
    // Linear search in insertion order; names need not be unique, and later items with the same
    // name are never returned.
    for (Item& i : items)
        if (i.name == name)
            return &i;
    return nullptr;
}

Group& ReportDefinition::addGroup(const QString& name)
{
    Group g;
    g.field = name;
    // Groups are appended, so the first one added is the outermost break.
    groups.push_back(std::move(g));
    return groups.back();
}

Group& ReportDefinition::addGroup(Expression expression)
{
    Group g;
    g.expression = std::move(expression);
    groups.push_back(std::move(g));
    return groups.back();
}

} // namespace velmora::printing
