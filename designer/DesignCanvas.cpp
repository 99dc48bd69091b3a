/*
 * Draws one template page as an editable Qt graphics scene and turns mouse and keyboard edits back
 * into geometry changes. PageScene builds one DesignItem for each band or object element of the
 * TemplateDocument, nesting items as the elements nest under a dashed content rectangle, and
 * paints paper, shadow and grid dots underneath. Each DesignItem caches the attributes it paints
 * from and keeps its live position and size apart from the model rectangle it last read.
 * commitGeometry compares the two and emits geometryEdited; items keep their live geometry until
 * syncElements re-reads the attributes. PageView adds zoom, arrow-key moves, Tab selection,
 * insertion clicks and an in-place text editor whose result leaves through textEdited.
 */
#include "DesignCanvas.h"

#include "TemplateDocument.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QTextOption>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Side of the square resize handle, in item units; boundingRect and shape grow by it so the handle
// drawn at the bottom-right corner is repainted and clickable.
constexpr double kHandle = 6;
// Height of the caption strip drawn above each band's body at negative y, so a band's body still
// starts at its own y = 0.
constexpr double kBandTitle = 16;

// Only a case-insensitive "false" counts as false; every other value reads as true.
bool isFalse(const QString& v)
{
    return v.compare(u"false"_s, Qt::CaseInsensitive) == 0;
}

// Rounds to the nearest multiple of step, e.g. 13 with step 5 gives 15 and 12 gives 10; a step of
// zero or less leaves the value unchanged.
double snapTo(double v, double step)
{
    return step > 0 ? std::round(v / step) * step : v;
}
} // namespace

DesignItem::DesignItem(PageScene* scene, int element, Fr3::Kind kind, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_scene(scene), m_element(element), m_kind(kind)
{
    // Geometry-change notifications are needed so itemChange can snap mouse drags to the grid.
    setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    // Text and frames are laid out once per zoom; scrolling then only copies pixels.
    if (!isBand())
        setCacheMode(DeviceCoordinateCache);
    // Bands sit below objects in z, so a click on an object inside a band reaches the object
    // first.
    setZValue(isBand() ? 0 : 1);
    // Attributes are read here once; paint goes back to the document only for Shape, barcode
    // values and the subreport Page.
    syncFromModel();
}

// Reloads the cached attributes and puts the item back at its model rectangle, so any drag or
// resize not yet written to the document is lost.
void DesignItem::syncFromModel()
{
    const TemplateDocument& doc = m_scene->doc();
    const Fr3Element& e = doc.element(m_element);
    m_tag = e.tag;
    m_name = e.value(u"Name");
    // An element with neither Left nor Top has no geometry: it is shown 160×20 at its parent's
    // origin and can't be dragged, resized or moved by keys.
    m_hasGeometry = e.has(u"Left") || e.has(u"Top") || isBand();
    // Missing sizes default to 100 wide (0 for bands, which bandAt then treats as spanning the
    // page) and 18.9 high.
    const double w = Fr3::toNumber(e.value(u"Width"), isBand() ? 0 : 100);
    const double h = Fr3::toNumber(e.value(u"Height"), 18.9);
    m_model = QRectF(Fr3::toNumber(e.value(u"Left")), Fr3::toNumber(e.value(u"Top")), w, h);
    if (!m_hasGeometry)
        m_model = QRectF(0, 0, 160, 20);
    m_text = e.value(u"Text");
    m_text.replace(u"\r\n"_s, u"\n"_s);
    m_font = Fr3::fontOf(doc, m_element);
    m_fontColor = Fr3::fontColorOf(doc, m_element);
    // Color falls back to Fill.BackColor when it gives an invalid colour; both default to
    // Fr3::kClNone, and an invalid m_fill means no fill is painted.
    m_fill = Fr3::toColor(e.value(u"Color", QString::number(Fr3::kClNone)), QColor());
    if (!m_fill.isValid())
        m_fill = Fr3::toColor(e.value(u"Fill.BackColor", QString::number(Fr3::kClNone)), QColor());
    // A bit set read by paintFrame: 1 draws the left edge, 2 the right, 4 the top, 8 the bottom.
    m_frameTyp = int(Fr3::toNumber(e.value(u"Frame.Typ", u"0"_s)));
    m_frameWidth = Fr3::toNumber(e.value(u"Frame.Width", u"1"_s), 1);
    m_frameColor = Fr3::toColor(e.value(u"Frame.Color", u"0"_s), Qt::black);
    const QString ha = e.value(u"HAlign", u"haLeft"_s);
    const QString va = e.value(u"VAlign", u"vaTop"_s);
    // Unknown HAlign values fall back to left and unknown VAlign values to top.
    Qt::Alignment h2 = ha == u"haRight"    ? Qt::AlignRight
                       : ha == u"haCenter" ? Qt::AlignHCenter
                       : ha == u"haBlock"  ? Qt::AlignJustify
                                           : Qt::AlignLeft;
    Qt::Alignment v2 = va == u"vaBottom"   ? Qt::AlignBottom
                       : va == u"vaCenter" ? Qt::AlignVCenter
                                           : Qt::AlignTop;
    m_align = h2 | v2;
    m_wordWrap = !isFalse(e.value(u"WordWrap", u"True"_s));
    m_diagonal = !isFalse(e.value(u"Diagonal", u"False"_s));
    m_rotation = int(Fr3::toNumber(e.value(u"Rotation", u"0"_s)));
    // Band captions read "Name: title", with the DataSetName in brackets when the attribute is
    // present.
    if (isBand()) {
        QString caption = m_name + u": "_s + Fr3::bandTitle(m_tag);
        if (e.has(u"DataSetName"))
            caption += u" ("_s + e.value(u"DataSetName") + u")"_s;
        m_caption = caption;
    }
    // Only items with geometry can be dragged; every item takes focus.
    setFlag(ItemIsMovable, m_hasGeometry);
    setFlag(ItemIsFocusable, true);
    // m_syncing makes itemChange skip grid snapping and band pinning, so the item lands exactly on
    // the model position.
    m_syncing = true;
    // Must come before m_size changes, because boundingRect is computed from m_size.
    prepareGeometryChange();
    m_size = m_model.size();
    setPos(m_model.topLeft());
    m_syncing = false;
    setToolTip(m_name.isEmpty() ? m_tag : m_name + u" ("_s + m_tag + u")"_s);
    update();
}

void DesignItem::setPosExact(const QPointF& pos)
{
    m_syncing = true;
    setPos(pos);
    m_syncing = false;
}

// Negative sizes clamp to zero; the position is untouched, so the top-left corner stays put.
void DesignItem::setSize(const QSizeF& size)
{
    prepareGeometryChange();
    m_size = QSizeF(std::max(0.0, size.width()), std::max(0.0, size.height()));
    update();
}

// Covers the body, a band's title strip above it, and half a handle plus the frame width on every
// side. For a 100×20 memo with frame width 1 this is (-4,-4) to (104,24).
QRectF DesignItem::boundingRect() const
{
    QRectF r(QPointF(0, 0), m_size);
    r = r.normalized();
    if (isBand())
        r.setTop(-kBandTitle);
    return r.adjusted(-kHandle / 2 - m_frameWidth, -kHandle / 2 - m_frameWidth, kHandle / 2 + m_frameWidth,
                      kHandle / 2 + m_frameWidth);
}

// Used for hit testing and for the view's IntersectsItemShape rubber-band selection.
QPainterPath DesignItem::shape() const
{
    QPainterPath path;
    QRectF r = QRectF(QPointF(0, 0), m_size).normalized();
    if (isBand())
        r.setTop(-kBandTitle);
    // A line has zero width or height, so 3 units of slack on each side make it clickable.
    if (m_kind == Fr3::Kind::Line)
        r = r.adjusted(-3, -3, 3, 3);
    path.addRect(r);
    // The handle area exists only while selected; itemChange calls prepareGeometryChange before
    // selection flips because this path depends on it.
    if (isSelected()) {
        // The resize handle reaches a little outside the object.
        const QRectF n = QRectF(QPointF(0, 0), m_size).normalized();
        // The hit area is twice the handle side, centred on the bottom-right corner.
        path.addRect(QRectF(n.bottomRight() - QPointF(kHandle, kHandle), QSizeF(2 * kHandle, 2 * kHandle)));
    }
    return path;
}

void DesignItem::paintFrame(QPainter* p) const
{
    const QRectF r(QPointF(0, 0), m_size);
    // At least 0.5 wide, so a zero Frame.Width still shows.
    QPen pen(m_frameColor, std::max(0.5, m_frameWidth));
    pen.setCapStyle(Qt::SquareCap);
    p->setPen(pen);
    if (m_frameTyp & 1)
        p->drawLine(r.topLeft(), r.bottomLeft());
    if (m_frameTyp & 2)
        p->drawLine(r.topRight(), r.bottomRight());
    if (m_frameTyp & 4)
        p->drawLine(r.topLeft(), r.topRight());
    if (m_frameTyp & 8)
        p->drawLine(r.bottomLeft(), r.bottomRight());
    // A Line draws itself in paint, so it gets no dotted outline.
    if ((m_frameTyp & 15) == 0 && m_kind != Fr3::Kind::Line) {
        // Unframed objects still need an outline at design time.
        QPen dots(QColor(160, 160, 160), 0, Qt::DotLine);
        p->setPen(dots);
        p->drawRect(r);
    }
}

void DesignItem::paintMemo(QPainter* p) const
{
    const QRectF r(QPointF(0, 0), m_size);
    p->save();
    // Clipped one unit past the body so text stays inside the object while frame-edge pixels still
    // show.
    p->setClipRect(r.adjusted(-1, -1, 1, 1));
    p->setFont(m_font);
    p->setPen(m_fontColor);
    QTextOption opt(m_align);
    opt.setWrapMode(m_wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Text is inset 2 units horizontally and 1 vertically.
    QRectF textRect = r.adjusted(2, 1, -2, -1);
    // Only 90 and 270 rotate; other angles draw upright. The painter moves to the centre and
    // turns, and the box swaps sides: a 40×100 memo gets a 98×36 text box centred on the origin.
    if (m_rotation == 90 || m_rotation == 270) {
        p->translate(r.center());
        p->rotate(-m_rotation);
        textRect = QRectF(-r.height() / 2 + 1, -r.width() / 2 + 2, r.height() - 2, r.width() - 4);
    }
    p->drawText(textRect, m_text, opt);
    p->restore();
}

void DesignItem::paintBand(QPainter* p) const
{
    const QRectF r(QPointF(0, 0), m_size);
    // At least 120 wide, so a narrow or zero-width band still shows its caption.
    const QRectF title(0, -kBandTitle, std::max(r.width(), 120.0), kBandTitle);
    p->fillRect(title, QColor(214, 226, 240));
    p->fillRect(r, QColor(250, 251, 253));
    p->setPen(QPen(QColor(150, 170, 200), 0));
    p->drawRect(r);
    QFont f(u"Arial"_s);
    f.setPixelSize(11);
    p->setFont(f);
    p->setPen(QColor(40, 60, 90));
    p->drawText(title.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
}

void DesignItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r(QPointF(0, 0), m_size);
    // Each kind paints its own body; the selection outline and handle below are drawn for every
    // kind.
    switch (m_kind) {
    case Fr3::Kind::Band:
        paintBand(p);
        break;
    case Fr3::Kind::Memo:
        if (m_fill.isValid())
            p->fillRect(r, m_fill);
        paintMemo(p);
        paintFrame(p);
        break;
    case Fr3::Kind::Line: {
        QPen pen(m_frameColor, std::max(0.5, m_frameWidth));
        p->setPen(pen);
        // A diagonal line runs corner to corner; otherwise the longer side picks a horizontal or a
        // vertical line from the origin.
        if (m_diagonal)
            p->drawLine(QPointF(0, 0), QPointF(m_size.width(), m_size.height()));
        else if (m_size.width() >= m_size.height())
            p->drawLine(QPointF(0, 0), QPointF(m_size.width(), 0));
        else
            p->drawLine(QPointF(0, 0), QPointF(0, m_size.height()));
        break;
    }
    case Fr3::Kind::Shape: {
        // Read from the document on every paint rather than cached.
        const QString shape = m_scene->doc().element(m_element).value(u"Shape", u"skRectangle"_s);
        p->setPen(QPen(m_frameColor, std::max(0.5, m_frameWidth)));
        p->setBrush(m_fill.isValid() ? QBrush(m_fill) : Qt::NoBrush);
        if (shape == u"skEllipse")
            p->drawEllipse(r);
        else if (shape == u"skRoundRectangle")
            p->drawRoundedRect(r, 6, 6);
        else if (shape == u"skTriangle")
            p->drawPolygon(QPolygonF({r.bottomLeft(), QPointF(r.center().x(), r.top()), r.bottomRight()}));
        else if (shape == u"skDiamond")
            p->drawPolygon(
                QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                           QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        else if (shape == u"skDiagonal1")
            p->drawLine(r.bottomLeft(), r.topRight());
        else if (shape == u"skDiagonal2")
            p->drawLine(r.topLeft(), r.bottomRight());
        else
            p->drawRect(r);
        break;
    }
    case Fr3::Kind::Picture: {
        // No image is loaded; a fixed 20×14 glyph marks the centre.
        p->fillRect(r, QColor(236, 240, 236));
        p->setPen(QPen(QColor(120, 150, 120), 0));
        const QRectF icon(r.center().x() - 10, r.center().y() - 7, 20, 14);
        p->drawRect(icon);
        p->drawLine(icon.bottomLeft(), icon.center());
        p->drawLine(icon.center(), icon.bottomRight());
        paintFrame(p);
        break;
    }
    case Fr3::Kind::Barcode: {
        // Bars from the sample text: enough to recognise the object, not a readable code.
        const QString sample = m_scene->doc().element(m_element).value(u"Text", u"0"_s);
        p->fillRect(r, Qt::white);
        const bool showText = !isFalse(m_scene->doc().element(m_element).value(u"ShowText", u"True"_s));
        // With ShowText the bars take 78% of the height and the text the rest: a 50 high barcode
        // gets 39 of bars and an 11 high text strip.
        const double barsHeight = showText ? r.height() * 0.78 : r.height();
        double x = 2;
        // Seeding from the text's hash makes the same text draw the same bars each time. Each step
        // advances the generator, takes a bar width of 1 to 3 from one group of bits and from
        // another bit whether that bar is black, until 2 units from the right edge.
        uint seed = qHash(sample);
        while (x < r.width() - 2) {
            seed = seed * 1103515245u + 12345u;
            const double bar = 1 + (seed >> 16) % 3;
            if ((seed >> 20) & 1)
                p->fillRect(QRectF(x, 0, bar, barsHeight), Qt::black);
            x += bar;
        }
        if (showText) {
            QFont f = m_font;
            // Text size follows the height, at least 6 pixels: 50 high gives 9.
            f.setPixelSize(std::max(6, int(r.height() * 0.18)));
            p->setFont(f);
            p->setPen(Qt::black);
            p->drawText(QRectF(0, barsHeight, r.width(), r.height() - barsHeight), Qt::AlignCenter, sample);
        }
        break;
    }
    case Fr3::Kind::Subreport:
    case Fr3::Kind::CheckBox:
    case Fr3::Kind::Unknown:
    default: {
        // Subreport, CheckBox and any other kind get a dashed, labelled placeholder; subreports
        // use their own tint and show their Page attribute.
        p->fillRect(r, m_kind == Fr3::Kind::Subreport ? QColor(255, 246, 220) : QColor(245, 238, 250));
        p->setPen(QPen(QColor(140, 120, 170), 0, Qt::DashLine));
        p->drawRect(r);
        QFont f(u"Arial"_s);
        f.setPixelSize(10);
        p->setFont(f);
        p->setPen(QColor(70, 50, 100));
        QString label = m_name.isEmpty() ? m_tag : m_name + u" ("_s + m_tag + u")"_s;
        if (m_kind == Fr3::Kind::Subreport)
            label = m_name + u": subreporte "_s + m_scene->doc().element(m_element).value(u"Page");
        p->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, label);
        break;
    }
    }
    // The blue dashed outline and handle show over every kind while selected.
    if (isSelected()) {
        p->setPen(QPen(QColor(0, 100, 220), 0, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRectF(QPointF(0, 0), m_size).normalized());
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0, 100, 220));
        const QRectF n = QRectF(QPointF(0, 0), m_size).normalized();
        p->drawRect(QRectF(n.bottomRight() - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle)));
    }
}

// Reached for mouse drags; setPosExact and syncFromModel set m_syncing so their positions pass
// through untouched.
QVariant DesignItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange && !m_syncing) {
        QPointF p = value.toPointF();
        const GridSettings& grid = m_scene->grid();
        if (grid.snap) {
            p.setX(snapTo(p.x(), grid.step));
            p.setY(snapTo(p.y(), grid.step));
        }
        // Bands move only vertically: x stays at the model's Left.
        if (isBand())
            p.setX(m_model.left());
        return p;
    }
    // shape gains the handle area when selected, so the scene must be told before selection
    // changes.
    if (change == ItemSelectedChange)
        prepareGeometryChange();
    if (change == ItemSelectedHasChanged)
        update();
    return QGraphicsItem::itemChange(change, value);
}

// The tolerance is kHandle view pixels turned into item units by the first view's scale, with the
// scale floored at 0.25 so far-out zoom caps it at 24 units. At zoom 2 the pointer must be within
// 3 units of the corner.
bool DesignItem::nearHandle(const QPointF& local) const
{
    const QRectF n = QRectF(QPointF(0, 0), m_size).normalized();
    const double tolerance = kHandle / std::max(0.25, scene() && !scene()->views().isEmpty()
                                                          ? scene()->views().first()->transform().m11()
                                                          : 1.0);
    return isSelected() && m_hasGeometry && QLineF(local, n.bottomRight()).length() <= tolerance;
}

void DesignItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // A press on the handle starts a resize that mouseMoveEvent carries out and mouseReleaseEvent
    // ends.
    if (event->button() == Qt::LeftButton && nearHandle(event->pos())) {
        m_resizing = true;
        event->accept();
        return;
    }
    // A band is taken by its title strip; a press on its body starts a rubber band over its objects.
    if (isBand() && event->pos().y() >= 0) {
        // An ignored press goes on to items beneath, and with none taking it the view's
        // RubberBandDrag begins.
        event->ignore();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void DesignItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // The pointer is in item coordinates, so the corner is the new size directly; dragging past
    // the top-left yields zero, never a negative size.
    if (m_resizing) {
        QPointF corner = event->pos();
        const GridSettings& grid = m_scene->grid();
        if (grid.snap) {
            // Snap the corner in page terms so sizes land on the same grid as positions.
            const QPointF inParent = mapToParent(corner);
            // Mapping to the parent and back keeps the corner on the same grid as snapped
            // positions.
            corner = mapFromParent(QPointF(snapTo(inParent.x(), grid.step), snapTo(inParent.y(), grid.step)));
        }
        QSizeF size(std::max(0.0, corner.x()), std::max(0.0, corner.y()));
        if (m_kind == Fr3::Kind::Line) {
            // A line keeps its zero side.
            if (m_model.width() == 0)
                size.setWidth(0);
            else if (m_model.height() == 0)
                size.setHeight(0);
        }
        // Bands resize only in height.
        if (isBand())
            size.setWidth(m_size.width());
        // The size lives on the item only; PageScene::mouseReleaseEvent then reports it through
        // commitGeometry.
        setSize(size);
        return;
    }
    QGraphicsItem::mouseMoveEvent(event);
}

void DesignItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    m_resizing = false;
    QGraphicsItem::mouseReleaseEvent(event);
}

void DesignItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // Shows the diagonal resize cursor exactly where a press would start a resize.
    setCursor(nearHandle(event->pos()) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    QGraphicsItem::hoverMoveEvent(event);
}

// The document and grid are held by pointer, so both must outlive the scene.
PageScene::PageScene(const TemplateDocument* doc, int page, const GridSettings* grid, QObject* parent)
    : QGraphicsScene(parent), m_doc(doc), m_page(page), m_grid(grid)
{
    // BSP indexing speeds item lookup by point and area.
    setItemIndexMethod(BspTreeIndex);
    build();
}

void PageScene::build()
{
    const Fr3Element& page = m_doc->element(m_page);
    // Dialog pages are sized in pixels with no margins; report pages in millimetres scaled by
    // kPxPerMm, defaulting to A4 with 10 mm margins.
    const bool dialog = Fr3::kindOf(page.tag) == Fr3::Kind::DialogPage;
    double w, h, lm = 0, tm = 0, rm = 0, bm = 0;
    if (dialog) {
        w = Fr3::toNumber(page.value(u"Width"), 400);
        h = Fr3::toNumber(page.value(u"Height"), 300);
    } else {
        w = Fr3::toNumber(page.value(u"PaperWidth"), 210) * Fr3::kPxPerMm;
        h = Fr3::toNumber(page.value(u"PaperHeight"), 297) * Fr3::kPxPerMm;
        lm = Fr3::toNumber(page.value(u"LeftMargin"), 10) * Fr3::kPxPerMm;
        tm = Fr3::toNumber(page.value(u"TopMargin"), 10) * Fr3::kPxPerMm;
        rm = Fr3::toNumber(page.value(u"RightMargin"), 10) * Fr3::kPxPerMm;
        bm = Fr3::toNumber(page.value(u"BottomMargin"), 10) * Fr3::kPxPerMm;
    }
    // The content rectangle is the paper minus margins; top-level items are its children, so their
    // Left and Top count from the margin corner.
    m_content = QRectF(lm, tm, w - lm - rm, h - tm - bm);
    auto* content = new QGraphicsRectItem(QRectF(QPointF(0, 0), m_content.size()));
    content->setPos(m_content.topLeft());
    content->setPen(QPen(QColor(170, 190, 220), 0, Qt::DashLine));
    content->setZValue(-1);
    addItem(content);
    // addChildren fills m_items in document order; Tab order and bandAt's later-wins rule depend
    // on it.
    m_items.clear();
    addChildren(m_page, content);
    // Designs taller than the sheet (long band lists) get a longer sheet, as the designer shows them.
    const QRectF used = content->mapRectToScene(content->childrenBoundingRect());
    // The paper grows to hold everything placed beyond it plus the right and bottom margins, and
    // never shrinks below the page size.
    m_paper = QRectF(0, 0, std::max(w, used.right() + rm), std::max(h, used.bottom() + bm));
    // 24 units of border leave room for the drop shadow and for scrolling.
    setSceneRect(m_paper.adjusted(-24, -24, 24, 24));
}

void PageScene::addChildren(int element, QGraphicsItem* parentItem)
{
    // In document order, with a stack of its own rather than the call stack, however deep the file.
    QList<std::pair<int, QGraphicsItem*>> pending;
    // Children are pushed in reverse so takeLast pops them first to last.
    auto push = [&](int parent, QGraphicsItem* item) {
        const QList<int>& children = m_doc->element(parent).children;
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.append({*it, item});
    };
    push(element, parentItem);
    while (!pending.isEmpty()) {
        const auto [child, parent] = pending.takeLast();
        const Fr3::Kind kind = Fr3::kindOf(m_doc->element(child).tag);
        // An element of kind Other gets no item and, since it is never pushed, neither do its
        // descendants.
        if (kind == Fr3::Kind::Other)
            continue;
        auto* item = new DesignItem(this, child, kind, parent);
        m_items.append(item);
        push(child, item);
    }
}

// A linear scan; null when the element has no item on this page.
DesignItem* PageScene::itemFor(int element) const
{
    for (auto* item : m_items)
        if (item->element() == element)
            return item;
    return nullptr;
}

QList<DesignItem*> PageScene::selectedDesignItems() const
{
    QList<DesignItem*> out;
    for (auto* item : m_items)
        if (item->isSelected())
            out.append(item);
    return out;
}

void PageScene::syncElements(const QList<int>& elements)
{
    // An empty list re-reads every item, discarding all unsaved geometry.
    for (auto* item : m_items)
        if (elements.isEmpty() || elements.contains(item->element()))
            item->syncFromModel();
}

DesignItem* PageScene::bandAt(const QPointF& scenePoint) const
{
    DesignItem* found = nullptr;
    for (auto* item : m_items) {
        // Only bands placed directly on the page count; nested bands are skipped.
        if (!item->isBand() || m_doc->element(item->element()).parent != m_page)
            continue;
        // The live size is used, so a band being resized counts at its new size.
        const QRectF body = item->mapRectToScene(QRectF(QPointF(0, 0), item->currentRect().size()));
        // A band without a width spans the page.
        const bool across =
            body.width() <= 0 || (scenePoint.x() >= body.left() && scenePoint.x() < body.right());
        // Bands later in the file are drawn over earlier ones, so they win where they overlap.
        if (across && scenePoint.y() >= body.top() && scenePoint.y() < body.bottom())
            found = item;
    }
    return found;
}

void PageScene::commitGeometry(bool dropped)
{
    QList<GeometryChange> changes;
    // Differences up to 1e-6 are taken as rounding noise.
    auto differs = [](double a, double b) { return std::abs(a - b) > 1e-6; };
    for (auto* item : m_items) {
        const QRectF now = item->currentRect();
        const QRectF was = item->modelRect();
        if (!item->hasGeometry())
            continue;
        if (!differs(now.x(), was.x()) && !differs(now.y(), was.y()) && !differs(now.width(), was.width()) &&
            !differs(now.height(), was.height()))
            continue;
        // By default the rectangle stays relative to the element's current parent.
        GeometryChange change{item->element(), now};
        auto* from = dynamic_cast<DesignItem*>(item->parentItem());
        const bool moved = differs(now.x(), was.x()) || differs(now.y(), was.y());
        // Only objects held directly by a band change band; what sits inside other objects
        // (and bands themselves) stays where it is in the file.
        if (dropped && moved && !item->isBand() && from && from->isBand() &&
            m_doc->element(item->element()).parent == from->element()) {
            // The object's top-left corner decides: that is the point its Top and Left name, so the
            // band it lands in always gets a Top between 0 and its height, and the object starts
            // printing in the band the user sees it start in. Its centre would give half-straddling
            // objects negative Tops, which the report prints above the band.
            DesignItem* to = bandAt(item->scenePos());
            // Dropped outside any band, or back into the same band, the object stays in its own
            // band at the dragged position.
            if (to && to != from) {
                const GridSettings& grid = *m_grid;
                // Snaps into the target band, but when rounding up would reach the band's far edge
                // it rounds down instead, never below 0. With step 5 in a 40 high band, a Top of
                // 38 rounds to 40, which is the limit, so 35 is used.
                auto snapInside = [&grid](double v, double limit) {
                    if (!grid.snap || grid.step <= 0)
                        return v;
                    double s = snapTo(v, grid.step);
                    if (s >= limit && limit > 0)
                        s = std::floor(v / grid.step) * grid.step;
                    return std::max(0.0, s);
                };
                // Converts from the old band's coordinates to the new one's: old band at y 100,
                // new at y 40, a Top of 70 becomes 130.
                const QPointF shift = from->pos() - to->pos();
                const QSizeF band = to->currentRect().size();
                double left = now.x();
                // Left is re-snapped only when the two bands differ horizontally; bands sharing a
                // Left keep the object's x as it was.
                if (differs(shift.x(), 0))
                    left = snapInside(now.x() + shift.x(), band.width());
                const double top = snapInside(now.y() + shift.y(), band.height());
                change.band = to->element();
                change.rect = QRectF(QPointF(left, top), now.size());
            }
        }
        changes.append(change);
    }
    // All changes of one commit go out in a single signal, and nothing is emitted when nothing
    // moved.
    if (!changes.isEmpty())
        Q_EMIT geometryEdited(changes);
}

void PageScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // The base handler ends any item drag first, so the positions compared are the final ones.
    QGraphicsScene::mouseReleaseEvent(event);
    commitGeometry(true);
}

void PageScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, QColor(128, 128, 128));
    // The shadow is drawn first and the paper over it, leaving a 3-unit offset visible.
    painter->fillRect(m_paper.translated(3, 3), QColor(90, 90, 90));
    painter->fillRect(m_paper, Qt::white);
    if (!m_grid->show || views().isEmpty())
        return;
    // The grid step is multiplied by 5 until dots are at least 8 view pixels apart: step 4 at zoom
    // 0.5 is 2 px, so 20 units (10 px) is used.
    const double scale = views().first()->transform().m11();
    double step = m_grid->step;
    while (step * scale < 8)
        step *= 5;
    const QRectF area = rect.intersected(m_content);
    if (area.isEmpty())
        return;
    painter->setPen(QPen(QColor(200, 200, 210), 0));
    // Dots start at the first step multiple at or after the exposed area, counted from the content
    // corner, so the pattern doesn't shift with the exposed region.
    const double x0 = m_content.left() + std::ceil((area.left() - m_content.left()) / step) * step;
    const double y0 = m_content.top() + std::ceil((area.top() - m_content.top()) / step) * step;
    QList<QPointF> dots;
    for (double y = y0; y <= area.bottom(); y += step)
        for (double x = x0; x <= area.right(); x += step)
            dots.append(QPointF(x, y));
    painter->drawPoints(dots.constData(), int(dots.size()));
}

PageView::PageView(PageScene* scene, QWidget* parent) : QGraphicsView(scene, parent), m_scene(scene)
{
    setDragMode(RubberBandDrag);
    // The rubber band selects every item whose shape it touches.
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setViewportUpdateMode(SmartViewportUpdate);
    // The cached background holds the grid, so anything changing dot spacing needs
    // resetCachedContent, which setZoom calls.
    setCacheMode(CacheBackground);
    setOptimizationFlags(DontAdjustForAntialiasing);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
}

void PageView::setPageScene(PageScene* scene)
{
    // An open editor is discarded, not committed, since its element belongs to the outgoing scene.
    finishTextEdit(false);
    // setScene can reset the scrollbars, so their values are saved and restored around it.
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    m_scene = scene;
    setScene(scene);
    horizontalScrollBar()->setValue(scroll.x());
    verticalScrollBar()->setValue(scroll.y());
}

void PageView::setZoom(double zoom)
{
    setTransform(QTransform::fromScale(zoom, zoom));
    // Dropping the background cache redraws the grid at the new dot spacing.
    resetCachedContent();
}

void PageView::setInsertTag(const QString& tag)
{
    m_insertTag = tag;
    viewport()->setCursor(tag.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

void PageView::selectNext(bool backwards)
{
    const auto items = m_scene->designItems();
    if (items.isEmpty())
        return;
    const auto selected = m_scene->selectedDesignItems();
    qsizetype at = selected.isEmpty() ? -1 : items.indexOf(selected.last());
    // Starts after the last selected item and wraps; backwards from the first item, or with
    // nothing selected, goes to the last. With 5 items and item 4 selected, forward goes to item
    // 0.
    at = backwards ? (at <= 0 ? items.size() - 1 : at - 1) : (at + 1) % items.size();
    m_scene->clearSelection();
    items[at]->setSelected(true);
    ensureVisible(items[at]);
}

bool PageView::event(QEvent* event)
{
    // Tab walks through the objects instead of leaving the page.
    if (event->type() == QEvent::KeyPress) {
        // Tab must be caught in event(), because QWidget::event uses it for focus changes before
        // keyPressEvent sees it.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            selectNext(key->key() == Qt::Key_Backtab);
            return true;
        }
    }
    return QGraphicsView::event(event);
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    const auto selected = m_scene->selectedDesignItems();
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selected.size() == 1 && selected.first()->kind() == Fr3::Kind::Memo) {
            editText(selected.first());
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape first leaves insert mode; only a second Escape clears the selection.
        if (!m_insertTag.isEmpty()) {
            setInsertTag(QString());
            return;
        }
        m_scene->clearSelection();
        return;
    default:
        break;
    }
    // Keys other than arrows, or arrows with nothing selected, get the default handling.
    if ((dx == 0 && dy == 0) || selected.isEmpty()) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    const GridSettings& grid = m_scene->grid();
    // Ctrl moves by one pixel whatever the grid.
    const bool fine = event->modifiers() & Qt::ControlModifier;
    // The keyboard step is the grid step while snapping, otherwise 1.
    const double step = fine || !grid.snap ? 1.0 : grid.step;
    for (auto* item : selected) {
        if (!item->hasGeometry())
            continue;
        if (event->modifiers() & Qt::ShiftModifier) {
            QSizeF s = item->currentRect().size();
            // Shift resizes instead of moving; a line keeps its zero side.
            if (!(item->kind() == Fr3::Kind::Line && s.width() == 0))
                s.setWidth(std::max(0.0, s.width() + dx * step));
            if (!(item->kind() == Fr3::Kind::Line && s.height() == 0))
                s.setHeight(std::max(0.0, s.height() + dy * step));
            item->setSize(s);
        } else {
            // Bands ignore left and right; setPosExact skips itemChange so the step isn't snapped
            // again.
            item->setPosExact(item->pos() + QPointF(item->isBand() ? 0 : dx * step, dy * step));
        }
    }
    // Called without a drop, so keyboard moves never move an object into another band.
    m_scene->commitGeometry();
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    if (!m_insertTag.isEmpty() && event->button() == Qt::LeftButton) {
        const QPointF scenePos = mapToScene(event->position().toPoint());
        // items() lists topmost first; the first design item is walked up to the band holding it,
        // and the click goes out in that band's coordinates. A click over no band does nothing and
        // keeps insert mode.
        for (QGraphicsItem* gi : m_scene->items(scenePos)) {
            auto* item = dynamic_cast<DesignItem*>(gi);
            if (!item)
                continue;
            DesignItem* band = item;
            while (band && !band->isBand())
                band = dynamic_cast<DesignItem*>(band->parentItem());
            if (!band)
                continue;
            const QString tag = m_insertTag;
            setInsertTag(QString());
            Q_EMIT insertRequested(tag, band->element(), band->mapFromScene(scenePos));
            return;
        }
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    // A rubber band picks objects; the bands it crosses are only their containers.
    const bool rubberBand = !rubberBandRect().isNull();
    // Read before the base handler, which clears the rubber band.
    QGraphicsView::mouseReleaseEvent(event);
    // Bands crossed by the rubber band are deselected so only the objects stay picked.
    if (rubberBand)
        for (auto* item : m_scene->selectedDesignItems())
            if (item->isBand())
                item->setSelected(false);
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only memos open the editor; double-clicks elsewhere get the default handling.
    for (QGraphicsItem* gi : items(event->position().toPoint())) {
        if (auto* item = dynamic_cast<DesignItem*>(gi); item && item->kind() == Fr3::Kind::Memo) {
            editText(item);
            return;
        }
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void PageView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    // A page opens at its top, not at the middle of a long design.
    if (!m_shown) {
        m_shown = true;
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    }
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Each Ctrl+wheel notch asks for 25% more or 20% less; this view does not change its own
        // zoom here.
        Q_EMIT zoomRequested(event->angleDelta().y() > 0 ? 1.25 : 0.8);
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void PageView::editText(DesignItem* item)
{
    // Any editor already open is committed before a new one opens.
    finishTextEdit(true);
    m_scene->clearSelection();
    item->setSelected(true);
    ensureVisible(item);
    m_editElement = item->element();
    m_editor = new QPlainTextEdit(viewport());
    m_editor->setObjectName(u"textoEnLinea"_s);
    QFont f = item->font();
    // The font is scaled by the view's zoom, at least 8 pixels.
    f.setPixelSize(std::max(8, int(f.pixelSize() * transform().m11())));
    m_editor->setFont(f);
    m_editor->setPlainText(item->text());
    // The editor covers the item's on-screen box, at least 160×60 pixels.
    QRect r = mapFromScene(item->sceneBoundingRect()).boundingRect();
    r.setWidth(std::max(r.width(), 160));
    r.setHeight(std::max(r.height(), 60));
    m_editor->setGeometry(r);
    // The filter lets eventFilter close the editor on Escape, Ctrl+Enter and focus loss.
    m_editor->installEventFilter(this);
    m_editor->show();
    m_editor->setFocus();
    m_editor->selectAll();
}

void PageView::finishTextEdit(bool keep)
{
    if (!m_editor)
        return;
    QPlainTextEdit* editor = m_editor;
    // m_editor is cleared and the filter removed before hide, so the FocusOut caused by hiding
    // can't call back in and finish a second time.
    m_editor = nullptr;
    editor->removeEventFilter(this);
    const int element = m_editElement;
    QString text = editor->toPlainText();
    editor->hide();
    // Deferred deletion, because this can run inside one of the editor's own events.
    editor->deleteLater();
    setFocus();
    if (keep) {
        // Line breaks go back to CRLF, reversing what syncFromModel did.
        text.replace(u'\n', u"\r\n"_s);
        Q_EMIT textEdited(element, text);
    }
}

bool PageView::eventFilter(QObject* watched, QEvent* event)
{
    // Escape discards, Ctrl+Enter keeps, plain Enter inserts a line break, and losing focus keeps
    // the text.
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                finishTextEdit(false);
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & Qt::ControlModifier)) {
                finishTextEdit(true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            finishTextEdit(true);
        }
    }
    return QGraphicsView::eventFilter(watched, event);
}
