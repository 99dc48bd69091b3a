/*
 * Attaches shared behaviour to the controls of a form and fits grid columns to their titles and
 * values. PrepareFormControls walks a widget tree. Each grid over a ui::DatasetModel gets one
 * GridBehaviour child, which keeps a bit set of attached parts (wheel paging, title-click sort,
 * striped colours, Enter, in-place editing) and turns key and wheel events into dataset moves.
 * Line edits and memos get a BoxBehaviour. Both behaviour objects are found again by object name,
 * so repeated calls add nothing twice. Column fitting keeps each grid's natural widths in dynamic
 * properties; once keepColumnsInView marks the last column to keep visible, fitInView shrinks
 * those widths in proportion on every viewport resize.
 */
#include "app/FormControls.h"

#include "data/Database.h"
#include "ui/AppMessage.h"

#include <QAbstractSpinBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

#include <cstdlib>

namespace velmora {

namespace {

// Object names by which an attached behaviour is found again among a widget's direct children, so
// a second preparation reuses the object instead of stacking another.
const QString kGridBehaviour = QStringLiteral("FormControlsGrid");
const QString kBoxBehaviour = QStringLiteral("FormControlsBox");
const QString kDeleteQuestion = QStringLiteral("¿Eliminar el registro?");

// Null when there is no grid or its model is not a ui::DatasetModel; every caller then does
// nothing.
ui::DatasetModel* modelOf(const QAbstractItemView* grid)
{
    return grid ? qobject_cast<ui::DatasetModel*>(grid->model()) : nullptr;
}

Dataset* datasetOf(const QAbstractItemView* grid)
{
    ui::DatasetModel* model = modelOf(grid);
    return model ? model->dataset() : nullptr;
}

// A cell editor is open on the current cell.
bool editorOpen(const QAbstractItemView* grid)
{
    return grid->indexWidget(grid->currentIndex()) != nullptr;
}

bool isEnterKey(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Paints the colour hook's colours on the current row in place of the selection highlight, and keeps
// typed text within the field's size. Codes other rows refer to are typed only in a new row.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Field names compared without regard to case; filled by addEditing from GridEditOptions.
    QStringList fixedOnceSaved;

protected:
    // A cell that has a background role is drawn as not selected, so the colour hook's colours on
    // the current row are not covered by the style's selection highlight.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(Qt::BackgroundRole).isValid())
            option->state &= ~QStyle::State_Selected;
    }

    // Returning no editor leaves the cell unedited for that attempt; models other than
    // ui::DatasetModel get the base editor unchanged.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const auto* model = qobject_cast<const ui::DatasetModel*>(index.model());
        if (!model)
            return QStyledItemDelegate::createEditor(parent, option, index);
        const QString field = model->column(index.column()).field;
        const Dataset* ds = model->dataset();
        // A fixed field is editable only on the dataset's current row while that row is being
        // inserted; a saved row, or another row of the grid during an insert, gets no editor.
        if (fixedOnceSaved.contains(field, Qt::CaseInsensitive) &&
            !(ds->state() == Dataset::State::Insert && ds->currentRow() == index.row()))
            return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Text fields with a positive size cap the typed length, so a field of size 10 stops at
        // ten characters; a size of 0 leaves the edit unlimited.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && ds->hasField(field)) {
            const Field& f = ds->field(field);
            if (f.kind == FieldKind::Data && f.type == FieldType::Text && f.size > 0)
                line->setMaxLength(f.size);
        }
        return editor;
    }
};

// Returns the grid's GridDelegate, installing one in place of a missing or plain
// QStyledItemDelegate; returns null when the window installed a delegate subclass of its own, and
// callers then skip delegate settings.
GridDelegate* gridDelegate(QAbstractItemView* grid)
{
    QAbstractItemDelegate* current = grid->itemDelegate();
    if (auto* own = dynamic_cast<GridDelegate*>(current))
        return own;
    // A delegate of the window's own is left in place.
    if (current && current->metaObject() != &QStyledItemDelegate::staticMetaObject)
        return nullptr;
    auto* delegate = new GridDelegate(grid);
    grid->setItemDelegate(delegate);
    // The replaced delegate is deleted only when the grid is its parent; one owned elsewhere is
    // left to its owner.
    if (current && current->parent() == grid)
        current->deleteLater();
    return delegate;
}

// The shared behaviour attached to one grid; each part is attached at most once.
class GridBehaviour : public QObject
{
public:
    // Bit flags combined in m_parts; each add method tests and sets its bit, so a part is wired at
    // most once.
    enum Part
    {
        Wheel = 1,
        Sort = 2,
        Stripes = 4,
        Enter = 8,
        Editing = 16
    };

    explicit GridBehaviour(QAbstractItemView* grid) : QObject(grid), m_grid(grid)
    {
        setObjectName(kGridBehaviour);
    }

    // Looks only at direct children, by the object name set in the constructor; a new object is
    // parented to the grid and is destroyed with it.
    static GridBehaviour* of(QAbstractItemView* grid)
    {
        if (auto* b = static_cast<GridBehaviour*>(
                grid->findChild<QObject*>(kGridBehaviour, Qt::FindDirectChildrenOnly)))
            return b;
        return new GridBehaviour(grid);
    }

    bool has(Part p) const { return m_parts & p; }

    void addWheel()
    {
        if (has(Wheel))
            return;
        m_parts |= Wheel;
        // Wheel events reach the viewport, not the grid itself, so the filter is installed there.
        m_grid->viewport()->installEventFilter(this);
    }

    void addSort(QTableView* table)
    {
        if (has(Sort))
            return;
        m_parts |= Sort;
        QHeaderView* header = table->horizontalHeader();
        header->setSectionsClickable(true);
        connect(header, &QHeaderView::sectionClicked, this,
                [this, header](int section) { titleClick(header, section); });
    }

    void addStripes()
    {
        ui::DatasetModel* model = modelOf(m_grid);
        // A model that already has a colour hook keeps it; the bit stays unset, so a later call
        // checks again.
        if (has(Stripes) || !model || model->hasColorHook())
            return;
        m_parts |= Stripes;
        model->setColorHook([model](int row, int, bool current, ui::CellColors& colors) {
            stripedPainting(*model->dataset(), row, current, colors);
        });
        // Without the grid delegate, the selection highlight would hide the hook's colours on the
        // current row.
        useRowColors(m_grid);
        m_grid->viewport()->update();
    }

    void addEnter()
    {
        if (!has(Enter)) {
            m_parts |= Enter;
            m_grid->installEventFilter(this);
        }
        // Runs even when the part was already attached, so a delegate installed since the last
        // call gets connected.
        followDelegate();
    }

    void addEditing(const GridEditOptions& options)
    {
        if (!has(Editing)) {
            m_parts |= Editing;
            m_grid->installEventFilter(this);
        }
        // The options are taken on every call, so the latest call wins; fixed fields apply only
        // when the grid carries a GridDelegate.
        m_beforeDelete = options.beforeDelete;
        if (GridDelegate* delegate = gridDelegate(m_grid))
            delegate->fixedOnceSaved = options.fixedOnceSaved;
        followDelegate();
    }

    // Enter in an open cell editor closes it with the "submit" hint: it moves on like Enter in the grid.
    void followDelegate()
    {
        if (!has(Enter))
            return;
        // The connection follows the grid's current delegate: the old one is disconnected and the
        // new one connected. The QPointer turns null if the old delegate was destroyed, and
        // nothing is disconnected then.
        QAbstractItemDelegate* delegate = m_grid->itemDelegate();
        if (delegate == m_delegate)
            return;
        if (m_delegate)
            disconnect(m_delegate, nullptr, this, nullptr);
        m_delegate = delegate;
        if (delegate)
            connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                    [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                        // QStyledItemDelegate emits commitData and then closes its editor with
                        // this hint on Enter, so the typed value is in the model before the row is
                        // posted and left. Other hints, such as Escape's, do not move.
                        if (hint == QAbstractItemDelegate::SubmitModelCache)
                            enterPressed();
                    });
    }

protected:
    // Returning true swallows the key; every other event goes on to the grid.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel && has(Wheel) && watched == m_grid->viewport()) {
            wheel(static_cast<QWheelEvent*>(event));
            return false; // the grid's own scrolling still takes place
        }
        if (event->type() == QEvent::KeyPress && watched == m_grid) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Editing keys are checked before Enter; editingKey declines them all while a cell
            // editor is open.
            if (has(Editing) && editingKey(key))
                return true;
            if (has(Enter) && isEnterKey(key)) {
                // Enter in an open cell editor reaches the grid too; the editor's own hand-over ends
                // in the same move (see followDelegate), after its text is in the dataset.
                if (!editorOpen(m_grid))
                    enterPressed();
                return true;
            }
        }
        return false;
    }

private:
    // Deltas add up to whole steps of DefaultDeltasPerStep (120). One notch up gives rows -2,
    // which means two prior() calls; one notch down gives two next() calls. Touchpad deltas of 40,
    // 40, 40 move only on the third event, and any remainder waits for the next event.
    void wheel(QWheelEvent* event)
    {
        Dataset* ds = datasetOf(m_grid);
        if (!ds || !ds->isOpen())
            return;
        m_wheelDelta += event->angleDelta().y();
        int rows = 0;
        for (; m_wheelDelta >= QWheelEvent::DefaultDeltasPerStep;
             m_wheelDelta -= QWheelEvent::DefaultDeltasPerStep)
            rows -= 2;
        for (; m_wheelDelta <= -QWheelEvent::DefaultDeltasPerStep;
             m_wheelDelta += QWheelEvent::DefaultDeltasPerStep)
            rows += 2;
        if (rows == 0)
            return;
        // The moves run inside ui::guarded, so an exception from the dataset does not escape the
        // event filter; the viewport is repainted afterwards either way.
        ui::guarded([&] {
            for (int i = 0; i < std::abs(rows); ++i)
                rows > 0 ? ds->next() : ds->prior();
        });
        m_grid->viewport()->update();
    }

    void titleClick(QHeaderView* header, int section)
    {
        ui::DatasetModel* model = modelOf(m_grid);
        if (!model || section < 0 || section >= model->columnCount())
            return;
        Dataset* ds = model->dataset();
        const QString field = model->column(section).field;
        // The direction flips on each click, whatever the column. An empty sort or one holding
        // DESC gives ascending, and one holding ASC gives descending, so a first click sorts up
        // and a second sorts down.
        const bool ascending = !ds->sort().contains(QLatin1String("ASC"));
        try {
            ds->setSort(field + (ascending ? QStringLiteral(" ASC ") : QStringLiteral(" DESC ")));
        } catch (const std::exception&) {
            return; // lookup and calculated columns cannot be sorted: nothing happens
        }
        // Only a sort the dataset accepted moves the header's indicator.
        header->setSortIndicatorShown(true);
        header->setSortIndicator(section, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }

    // Posts a pending edit and then moves one row on. Both steps share one guarded call, so a post
    // that throws stops before the move.
    void enterPressed()
    {
        Dataset* ds = datasetOf(m_grid);
        if (!ds || !ds->isOpen())
            return;
        ui::guarded([ds] {
            if (ds->isEditing())
                ds->post();
            ds->next();
        });
    }

    bool editingKey(QKeyEvent* key)
    {
        Dataset* ds = datasetOf(m_grid);
        // While a cell editor is open, the keys belong to the editor and nothing here acts.
        if (!ds || !ds->isOpen() || editorOpen(m_grid))
            return false;
        switch (key->key()) {
        case Qt::Key_Insert:
            ui::guarded([ds] { ds->append(); });
            return true;
        case Qt::Key_Down:
            // Down is left to the grid except on the last row or in an empty dataset, where it
            // appends a row instead.
            if (!ds->isEmpty() && ds->currentRow() < ds->rowCount() - 1)
                return false;
            // An untouched new row is not followed by another.
            if (!(ds->state() == Dataset::State::Insert && !ds->isModified()))
                ui::guarded([ds] { ds->append(); });
            return true;
        case Qt::Key_Delete:
            deleteRow(ds);
            return true;
        case Qt::Key_Escape:
            // Escape discards only a pending edit or insert; otherwise it passes on.
            if (!ds->isEditing())
                return false;
            ds->cancel();
            return true;
        default:
            return false;
        }
    }

    void deleteRow(Dataset* ds)
    {
        // An empty dataset ignores Delete, and an unsaved new row is cancelled outright, before
        // beforeDelete or the question.
        if (ds->isEmpty())
            return;
        if (ds->state() == Dataset::State::Insert) {
            ds->cancel(); // a row never saved goes without a question
            return;
        }
        // A beforeDelete that throws makes ui::guarded report failure, and the deletion stops
        // before the question is asked.
        if (m_beforeDelete && !ui::guarded([&] { m_beforeDelete(*ds); }))
            return;
        if (ui::ShowAppMessage(kDeleteQuestion, ui::Buttons::OkCancel, ui::Icon::Question) != ui::Answer::Ok)
            return;
        ui::guarded([ds] { ds->remove(); });
    }

    // The grid is this object's parent, so the pointer stays valid for the object's whole life.
    QAbstractItemView* m_grid;
    int m_parts = 0;
    // The part of the wheel delta not yet turned into rows, kept between events; after wheel() it
    // lies strictly between -120 and 120.
    int m_wheelDelta = 0;
    QPointer<QAbstractItemDelegate> m_delegate;
    std::function<void(Dataset&)> m_beforeDelete;
};

// Text boxes select their text when entered and take the focus on a click; memos only the latter.
class BoxBehaviour : public QObject
{
public:
    // Memos also filter their viewport, which is where QPlainTextEdit receives mouse presses.
    BoxBehaviour(QWidget* box, bool selectOnEnter) : QObject(box), m_box(box), m_selectOnEnter(selectOnEnter)
    {
        setObjectName(kBoxBehaviour);
        box->installEventFilter(this);
        if (auto* memo = qobject_cast<QPlainTextEdit*>(box))
            memo->viewport()->installEventFilter(this);
    }

    static void attach(QWidget* box, bool selectOnEnter)
    {
        // Only the first attach to a widget counts; a later call with another flag keeps the first
        // one's behaviour.
        if (!box->findChild<QObject*>(kBoxBehaviour, Qt::FindDirectChildrenOnly))
            new BoxBehaviour(box, selectOnEnter);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Select-all applies only to an enabled line edit that is not read-only.
            if (m_selectOnEnter)
                if (auto* edit = qobject_cast<QLineEdit*>(m_box);
                    edit && edit->isEnabled() && !edit->isReadOnly())
                    edit->selectAll();
            break;
        case QEvent::MouseButtonPress:
            // A press on a box without focus gives it the focus. The filter returns false for
            // every event, so the press still reaches the box and places the cursor.
            if (m_box->isEnabled() && !m_box->hasFocus())
                m_box->setFocus(Qt::MouseFocusReason);
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_box;
    bool m_selectOnEnter;
};

void prepareGrid(QTableView* grid)
{
    // A grid with a nonzero Tag is left out entirely. A window sets OwnTitleClick or OwnKeyDown to
    // keep its own sort or key handling and still gets the other parts.
    const QVariant tag = grid->property("Tag");
    if (tag.isValid() && tag.toInt() != 0)
        return;
    GridBehaviour* b = GridBehaviour::of(grid);
    b->addWheel();
    if (!grid->property(OwnTitleClickProperty).toBool())
        b->addSort(grid);
    b->addStripes();
    if (!grid->property(OwnKeyDownProperty).toBool())
        b->addEnter();
}

// Puts Tahoma first in the window font's family list and keeps the earlier families as fallbacks;
// a list that already names it is left alone, so repeated calls add nothing.
void applyTahoma(QWidget* window)
{
    QFont font = window->font();
    QStringList families = font.families();
    // families() can come back empty, and the single family() is then used as the list.
    if (families.isEmpty())
        families << font.family();
    if (families.contains(QLatin1String("Tahoma"), Qt::CaseInsensitive))
        return;
    // Where Tahoma is not installed the font keeps its own family.
    families.prepend(QStringLiteral("Tahoma"));
    font.setFamilies(families);
    window->setFont(font);
}

} // namespace

// One mutable set shared by every striped grid; changing its fields changes the colours painted
// from then on.
StripeColors& stripeColors()
{
    static StripeColors colors{
        QColor(0xF9, 0xEC, 0xEE), Qt::black, Qt::white, Qt::black, Qt::white, Qt::black};
    return colors;
}

namespace {

// Set by keepColumnsInView: the last column that must stay in view, and each column's width as
// the window and the values want it, before any room was given up.
constexpr char KeepInViewProperty[] = "KeepInViewThrough";
constexpr char NaturalWidthsProperty[] = "NaturalWidths";

bool keepsColumnsInView(const QTableView* grid)
{
    return grid->property(KeepInViewProperty).isValid();
}

// The stored widths, extended with the current width of each column past the end of the list, so
// every model column has an entry.
QList<int> naturalWidths(const QTableView* grid)
{
    QList<int> widths = grid->property(NaturalWidthsProperty).value<QList<int>>();
    const int columns = grid->model() ? grid->model()->columnCount() : 0;
    for (int c = int(widths.size()); c < columns; ++c)
        widths << grid->columnWidth(c);
    return widths;
}

// The least width that shows a column's title whole: its longest word, as the title may take two
// lines in a grid that keeps columns in view.
int titleFloor(const QTableView* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    // A header that highlights the sections of the chosen row draws their titles in bold.
    QFont font = header->font();
    font.setBold(font.bold() || header->highlightSections());
    const QFontMetrics fm(font);
    int widest = 0;
    const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
    for (const QString& word : title.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Margins on both sides plus two pixels: a title whose longest word is 50 wide, with a margin
    // of 4, gets 60.
    return widest + 2 * margin + 2;
}

// The columns up to the kept one get their natural widths if they fit the view; otherwise those
// wider than their titles give up room in proportion to what they have beyond the title.
void fitInView(QTableView* grid)
{
    // Does nothing until keepColumnsInView has set the kept column, or while the viewport has no
    // width yet.
    if (!keepsColumnsInView(grid) || !grid->model())
        return;
    const QList<int> natural = naturalWidths(grid);
    // The kept column is clamped to the widths known, so a model that lost columns does not index
    // past the list.
    const int last = std::min(grid->property(KeepInViewProperty).toInt(), int(natural.size()) - 1);
    const int room = grid->viewport()->width();
    if (last < 0 || room <= 0)
        return;
    QHeaderView* header = grid->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int twoLines = 2 * QFontMetrics(header->font()).lineSpacing() + 2 * margin;
    // The header grows to two text lines so that wrapped titles show; a taller minimum set earlier
    // stays.
    if (header->minimumHeight() < twoLines)
        header->setMinimumHeight(twoLines);
    // Hidden columns and columns past the kept one keep floor 0 and add nothing to total or slack.
    QList<int> floor(natural.size(), 0);
    int total = 0;
    int slack = 0;
    for (int c = 0; c <= last; ++c) {
        if (grid->isColumnHidden(c))
            continue;
        // The floor never exceeds the natural width, so each column's slack is zero or more.
        floor[c] = std::min(natural[c], titleFloor(grid, c));
        total += natural[c];
        slack += natural[c] - floor[c];
    }
    // The excess is what must go, capped by the slack, so no column shrinks below its floor;
    // excess > 0 implies slack > 0, so the division below has a nonzero divisor.
    const int excess = std::min(std::max(0, total - room), slack);
    int given = 0;
    int slackSeen = 0;
    for (int c = 0; c < natural.size(); ++c) {
        int width = natural[c];
        if (c <= last && excess > 0 && !grid->isColumnHidden(c)) {
            // Cumulative shares, so that the rounding adds up to the excess exactly.
            slackSeen += natural[c] - floor[c];
            // Example: natural widths 100 and 60, floors 40 and 30, room 130. Total is 160, slack
            // 90 and excess 30. The first column owes ceil(30·60/90)=20 and becomes 80. The second
            // raises the running share to 30, gives 10 and becomes 50, for exactly 130.
            const int owed = int((qint64(excess) * slackSeen + slack - 1) / slack);
            width -= owed - given;
            given = owed;
        }
        // Columns past the kept one, and every column when nothing has to go, are set back to
        // their natural width.
        if (grid->columnWidth(c) != width)
            grid->setColumnWidth(c, width);
    }
}

// Refits the columns on each resize of the grid's viewport; every event still passes.
class ViewResizeWatcher : public QObject
{
public:
    explicit ViewResizeWatcher(QTableView* grid) : QObject(grid), m_grid(grid) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            fitInView(m_grid);
        return false;
    }

private:
    QTableView* m_grid;
};

// Rows measured to fit a column: enough to see the kind of values it holds, few enough that a
// window opens at once whatever the number of rows behind the grid.
constexpr int FitSampleRows = 50;

// The widest cell among the first rows of a column, as its delegate would draw it.
int sampledWidth(QTableView* grid, int column)
{
    // Measures only the first FitSampleRows rows, each with the delegate the grid would use for it
    // and an option built from the grid's font.
    QAbstractItemModel* model = grid->model();
    const int rows = std::min(model->rowCount(), FitSampleRows);
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.widget = grid;
    option.font = grid->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.showDecorationSelected = true;
    int widest = 0;
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model->index(r, column);
        QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(index);
        if (!delegate)
            continue;
        widest = std::max(widest, delegate->sizeHint(option, index).width());
    }
    // The grid line beside the cell, as the view counts it.
    return widest + (grid->showGrid() ? 1 : 0);
}

// Widens and never narrows. The wanted width is the larger of the header's size hint and the
// sampled content capped at MaxContentWidth: a title of 90 with values of 500 gives 360.
void widenColumns(QTableView* grid)
{
    QAbstractItemModel* model = grid->model();
    if (!model)
        return;
    // Values may ask for more room than their title, but not more than a third of a screen.
    constexpr int MaxContentWidth = 360;
    QHeaderView* header = grid->horizontalHeader();
    const bool kept = keepsColumnsInView(grid);
    QList<int> natural = kept ? naturalWidths(grid) : QList<int>();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const int title = header->sectionSizeHint(c);
        const int content = std::min(sampledWidth(grid, c), MaxContentWidth);
        const int wanted = std::max(title, content);
        // Where columns are kept in view, the wanted width raises the stored natural width and
        // fitInView decides the shown one; elsewhere the column is only widened.
        if (kept)
            natural[c] = std::max(natural[c], wanted);
        else if (wanted > grid->columnWidth(c))
            grid->setColumnWidth(c, wanted);
    }
    if (kept) {
        grid->setProperty(NaturalWidthsProperty, QVariant::fromValue(natural));
        fitInView(grid);
    }
}

} // namespace

// Marks the column of field as the last one to keep visible and refits at once; an unknown field
// or a grid without a DatasetModel changes nothing.
void keepColumnsInView(QTableView* grid, const QString& field)
{
    const ui::DatasetModel* model = modelOf(grid);
    if (!model)
        return;
    int last = -1;
    // If the field appears in several columns, the last of them wins.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->column(c).field.compare(field, Qt::CaseInsensitive) == 0)
            last = c;
    if (last < 0)
        return;
    // Read before the property is set, so the resize watcher is installed only on the first call.
    const bool watched = keepsColumnsInView(grid);
    // Titles of two words may take two lines where the room is short.
    QHeaderView* header = grid->horizontalHeader();
    header->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    header->setTextElideMode(Qt::ElideNone);
    // The current widths become the natural ones on every call.
    grid->setProperty(NaturalWidthsProperty, QVariant::fromValue(naturalWidths(grid)));
    grid->setProperty(KeepInViewProperty, last);
    if (!watched)
        grid->viewport()->installEventFilter(new ViewResizeWatcher(grid));
    fitInView(grid);
}

void fitGridColumns(QTableView* grid)
{
    QAbstractItemModel* model = grid ? grid->model() : nullptr;
    // Runs once per grid, marked by the ColumnsFitted property, so the modelReset connection is
    // made only once.
    if (!model || grid->property("ColumnsFitted").toBool())
        return;
    grid->setProperty("ColumnsFitted", true);
    widenColumns(grid);
    // A reopened dataset resets the columns: widen them again once the window has set its own.
    QObject::connect(model, &QAbstractItemModel::modelReset, grid,
                     [grid] { QTimer::singleShot(0, grid, [grid] { widenColumns(grid); }); });
}

void fitGridColumnsIn(QWidget* container)
{
    if (!container)
        return;
    for (QTableView* grid : container->findChildren<QTableView*>())
        fitGridColumns(grid);
}

// Recurses through child widgets and skips separate windows. Font and column fitting run only for
// a window; fitGridColumnsIn already reaches every nested grid, and the non-window children passed
// down do not repeat it.
void PrepareFormControls(QWidget* container)
{
    if (!container)
        return;
    if (container->isWindow())
        fitGridColumnsIn(container);
    if (container->isWindow())
        applyTahoma(container);
    // A copy of the child list is walked.
    const QObjectList children = container->children();
    for (QObject* child : children) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        // A table view without a DatasetModel gets no grid behaviour but is still walked into.
        if (auto* grid = qobject_cast<QTableView*>(w); grid && modelOf(grid))
            prepareGrid(grid);
        else if (qobject_cast<QLineEdit*>(w))
            BoxBehaviour::attach(w, true);
        else if (qobject_cast<QPlainTextEdit*>(w))
            BoxBehaviour::attach(w, false);
        // Spin boxes are not walked into, so their inner line edit gets no box behaviour.
        if (!qobject_cast<QAbstractSpinBox*>(w))
            PrepareFormControls(w);
    }
}

void attachGridWheel(QAbstractItemView* grid)
{
    if (grid)
        GridBehaviour::of(grid)->addWheel();
}

void attachGridEnter(QAbstractItemView* grid)
{
    if (grid)
        GridBehaviour::of(grid)->addEnter();
}

void stripedPainting(const Dataset& ds, int row, bool current, ui::CellColors& colors)
{
    // Rows are numbered from one: index 0 is record 1 and takes the odd colours, index 1 the even
    // ones; the current row takes the current colours whatever its number.
    Q_UNUSED(ds);
    const StripeColors& c = stripeColors();
    if (current) {
        colors.background = c.currentBackground;
        colors.foreground = c.currentText;
        return;
    }
    const bool even = (row + 1) % 2 == 0;
    colors.background = even ? c.evenBackground : c.oddBackground;
    colors.foreground = even ? c.evenText : c.oddText;
}

void PaintStripedRow(const Dataset& ds, int row, bool current, ui::CellColors& colors)
{
    // Same numbering as stripedPainting, with fixed colours; other rows keep the foreground the
    // caller passed in.
    Q_UNUSED(ds);
    if (current) {
        colors.background = QColor(0xA2, 0xA0, 0xA2);
        colors.foreground = Qt::white;
        return;
    }
    colors.background = (row + 1) % 2 == 0 ? QColor(Qt::white) : QColor(0xFA, 0xF6, 0xFA);
}

void useRowColors(QAbstractItemView* grid)
{
    // Installs the GridDelegate where gridDelegate allows; a window's own delegate subclass makes
    // this do nothing.
    if (grid)
        gridDelegate(grid);
}

void attachGridEditing(QTableView* grid, const GridEditOptions& options)
{
    if (!grid)
        return;
    // Double-click, F2 or any typed key opens a cell editor; fixed fields can still refuse one.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    GridBehaviour::of(grid)->addEditing(options);
}

void commitGridEditor(QAbstractItemView* grid)
{
    if (!grid)
        return;
    // Only an editor on the current cell is committed.
    QWidget* editor = grid->indexWidget(grid->currentIndex());
    QAbstractItemDelegate* delegate = grid->itemDelegate();
    if (!editor || !delegate)
        return;
    Q_EMIT delegate->commitData(editor);
    // NoHint closes the editor without the submit hint, so the Enter handler connected in
    // followDelegate does not move the row.
    Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

} // namespace velmora
