#pragma once

#include "Fr3Format.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

class TemplateDocument;
#include <QPlainTextEdit>

// Where an element should now be, in its own attributes' terms (Left, Top, Width, Height).
struct GeometryChange
{
    int element = -1;
    QRectF rect;
    // The band the object was dropped into when it leaves its own; `rect` is then relative to it.
    int band = -1;
};

struct GridSettings
{
    bool snap = true;
    bool show = true;
    double step = Fr3::kPxPerMm; // in pixels of the template
};

class PageScene;

// A band or an object of the template, drawn close to how it prints.
class DesignItem : public QGraphicsItem
{
public:
    DesignItem(PageScene* scene, int element, Fr3::Kind kind, QGraphicsItem* parent);

    int element() const { return m_element; }
    Fr3::Kind kind() const { return m_kind; }
    bool isBand() const { return m_kind == Fr3::Kind::Band; }
    bool hasGeometry() const { return m_hasGeometry; }
    QString name() const { return m_name; }
    QString text() const { return m_text; }
    QFont font() const { return m_font; }

    QRectF modelRect() const { return m_model; }
    QRectF currentRect() const { return QRectF(pos(), m_size); }
    void setSize(const QSizeF& size);
    // Moves by exactly what the keyboard asked, whatever the grid.
    void setPosExact(const QPointF& pos);
    void syncFromModel();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    bool nearHandle(const QPointF& local) const;
    void paintBand(QPainter* p) const;
    void paintMemo(QPainter* p) const;
    void paintFrame(QPainter* p) const;

    PageScene* m_scene;
    int m_element;
    Fr3::Kind m_kind;
    bool m_hasGeometry = true;
    bool m_syncing = false;
    bool m_resizing = false;
    QRectF m_model;
    QSizeF m_size;
    // What paint needs, read once from the attributes.
    QString m_tag, m_name, m_text, m_caption;
    QFont m_font;
    QColor m_fontColor, m_fill, m_frameColor;
    int m_frameTyp = 0;
    double m_frameWidth = 1;
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignTop;
    bool m_wordWrap = true;
    bool m_diagonal = false;
    int m_rotation = 0;
};

// One page of the template, with its bands and objects.
class PageScene : public QGraphicsScene
{
    Q_OBJECT
public:
    PageScene(const TemplateDocument* doc, int page, const GridSettings* grid, QObject* parent = nullptr);

    const TemplateDocument& doc() const { return *m_doc; }
    const GridSettings& grid() const { return *m_grid; }
    int page() const { return m_page; }
    QRectF paperRect() const { return m_paper; }
    QList<DesignItem*> designItems() const { return m_items; }
    DesignItem* itemFor(int element) const;
    QList<DesignItem*> selectedDesignItems() const;
    // Re-reads the attributes of the given elements (all when empty).
    void syncElements(const QList<int>& elements);
    // Compares the items with their attributes and reports what moved or changed size. After a
    // mouse drag (`dropped`) objects left over another band of the page go into that band.
    void commitGeometry(bool dropped = false);
    // The band of this page whose body holds the point (in scene terms); none over title strips,
    // gaps between bands and margins.
    DesignItem* bandAt(const QPointF& scenePoint) const;

Q_SIGNALS:
    void geometryEdited(const QList<GeometryChange>& changes);

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    void build();
    void addChildren(int element, QGraphicsItem* parentItem);

    const TemplateDocument* m_doc;
    int m_page;
    const GridSettings* m_grid;
    QRectF m_paper;
    QRectF m_content;
    QList<DesignItem*> m_items;
};

// The view of a page: zoom, keyboard moves, Tab through objects, text editing in place and insertion.
class PageView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit PageView(PageScene* scene, QWidget* parent = nullptr);

    PageScene* pageScene() const { return m_scene; }
    // Shows another scene of the same page, keeping size, zoom and scroll position.
    void setPageScene(PageScene* scene);
    void setZoom(double zoom);
    // The next click on a band inserts an element of this tag there.
    void setInsertTag(const QString& tag);
    QString insertTag() const { return m_insertTag; }
    void selectNext(bool backwards);
    void editText(DesignItem* item);
    QPlainTextEdit* textEditor() const { return m_editor; }
    void finishTextEdit(bool keep);

Q_SIGNALS:
    void textEdited(int element, const QString& text);
    void insertRequested(const QString& tag, int parentElement, const QPointF& pos);
    void zoomRequested(double factor);
    void deleteRequested();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    PageScene* m_scene;
    bool m_shown = false;
    QString m_insertTag;
    QPointer<QPlainTextEdit> m_editor;
    int m_editElement = -1;
};
