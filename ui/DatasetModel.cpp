/*
 * Adapts a Dataset to Qt's table model, so a grid shows the rows the dataset has read. Dataset
 * signals drive the model: a reset, insert or removal rebuilds the whole model, paged reads become
 * row insertions, and a row or state change repaints one row. attach ties a view's current index
 * to the dataset's current row in both directions, and m_syncing stops each side echoing the
 * other. data, fetchMore and setData keep exceptions out of the view.
 */
#include "ui/DatasetModel.h"

#include "data/Database.h"
#include "ui/AppMessage.h"
#include "ui/Progress.h"

#include <QAbstractItemView>
#include <QFont>
#include <QItemSelectionModel>

namespace velmora::ui {

DatasetModel::DatasetModel(Dataset* dataset, QVector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_ds(dataset), m_columns(std::move(columns))
{
    // Inserts and removals also reset the whole model, so no row numbers have to be shifted. The
    // view is then put back on the dataset's current row.
    auto reset = [this] {
        beginResetModel();
        endResetModel();
        syncViewToDataset();
    };
    connect(m_ds, &Dataset::dataReset, this, reset);
    connect(m_ds, &Dataset::rowInserted, this, reset);
    connect(m_ds, &Dataset::rowRemoved, this, reset);
    // rowsFetching and rowsFetched must arrive in pairs, since each beginInsertRows needs its
    // matching endInsertRows.
    connect(m_ds, &Dataset::rowsFetching, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(m_ds, &Dataset::rowsFetched, this, [this] { endInsertRows(); });
    connect(m_ds, &Dataset::rowChanged, this, [this](int row) {
        // A row outside the model's rows is ignored rather than passed to index().
        if (row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(m_ds, &Dataset::stateChanged, this, [this] {
        const int row = m_ds->currentRow();
        if (row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(m_ds, &Dataset::currentChanged, this, [this](int row) {
        // Current-row colours follow the cursor.
        if (m_colorHook && rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                               {Qt::ForegroundRole, Qt::BackgroundRole});
        syncViewToDataset();
    });
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    // A closed dataset shows no rows. The table is flat, so a valid parent always has 0.
    return parent.isValid() || !m_ds->isOpen() ? 0 : m_ds->rowCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_ds->rowCount())
        return {};
    try {
        return cellData(index, role);
    } catch (const DbError&) {
        // A calculated value beyond the money range: marked, never wrapped, and no exception
        // crosses the view's painting.
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("#####")) : QVariant();
    }
}

QVariant DatasetModel::cellData(const QModelIndex& index, int role) const
{
    const GridColumn& col = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole: {
        // A column format applies only to non-null money, double and integer values. Any other
        // field falls through to the dataset's own display text.
        if (!col.format.isEmpty()) {
            const Field& f = m_ds->field(col.field);
            const QVariant v = m_ds->valueAt(index.row(), col.field);
            if (v.isNull())
                return QString();
            if (f.type == FieldType::Money)
                return formatMoney(Money::fromVariant(v), col.format);
            if (f.type == FieldType::Double || f.type == FieldType::Integer)
                return formatNumber(v.toDouble(), col.format);
        }
        return m_ds->displayText(index.row(), col.field);
    }
    case Qt::EditRole: {
        const Field& f = m_ds->field(col.field);
        const QVariant v = m_ds->valueAt(index.row(), col.field);
        if (f.type == FieldType::Money)
            return v.isNull() ? QString() : Money::fromVariant(v).format(QStringLiteral("###0.00##"));
        // Yes/no cells are typed as they read: "SI" or "NO".
        if (f.type == FieldType::Bool)
            return m_ds->displayText(index.row(), col.field);
        // As text, so the cell is edited in a plain box read by the dataset's rule: a spin box would
        // round a rate to two decimals.
        if (f.type == FieldType::Double)
            return v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15);
        return v;
    }
    case Qt::TextAlignmentRole: {
        // A column's own alignment sets only the horizontal part; the text is always centred
        // vertically.
        if (col.alignment)
            return int(*col.alignment | Qt::AlignVCenter);
        switch (m_ds->field(col.field).type) {
        case FieldType::Money:
        case FieldType::Double:
        case FieldType::Integer:
        case FieldType::AutoInc:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case FieldType::Bool:
            return int(Qt::AlignCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        if (!m_colorHook)
            return {};
        CellColors colors;
        // The hook fills a fresh CellColors on every call, and a colour left invalid means the
        // view's default.
        m_colorHook(index.row(), index.column(), index.row() == m_ds->currentRow(), colors);
        const QColor& c = role == Qt::ForegroundRole ? colors.foreground : colors.background;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::FontRole: {
        if (!m_colorHook)
            return {};
        CellColors colors;
        m_colorHook(index.row(), index.column(), index.row() == m_ds->currentRow(), colors);
        if (!colors.italic)
            return {};
        // Only the italic attribute is set, so the view's own font is kept otherwise.
        QFont font;
        font.setItalic(true);
        return font;
    }
    default:
        return {};
    }
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level fetches, since the table is flat.
    return !parent.isValid() && m_ds->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    // Called by the view while it lays out or scrolls: a failure is shown, never thrown through it.
    guarded([&] { m_ds->fetchMore(); });
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers count from 1, so row 0 shows "1".
    if (orientation == Qt::Vertical)
        return section + 1;
    // value() gives a default GridColumn for a section out of range, which yields an empty header
    // instead of a bad index.
    const GridColumn& col = m_columns.value(section);
    return col.title.isEmpty() ? col.field : col.title;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    const GridColumn& col = m_columns[index.column()];
    // A cell is editable only when the column, the dataset and the field all allow it. GridColumn
    // defaults to readOnly, so a column must opt in.
    if (!col.readOnly && !m_ds->isReadOnly() && !m_ds->field(col.field).readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const GridColumn& col = m_columns[index.column()];
    // A refused value shows its message and makes setData return false.
    return guarded([&] {
        // setValue takes no row, so the edited row is made current first.
        if (m_ds->currentRow() != index.row())
            m_ds->setCurrentRow(index.row());
        // Typed text is read by the dataset's one rule for its field's type, or refused there.
        m_ds->setValue(col.field, value);
    });
}

void DatasetModel::attach(QAbstractItemView* view)
{
    m_view = view;
    view->setModel(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // m_syncing skips the change this model made itself in syncViewToDataset. A move
                // to the row that is already current does nothing.
                if (m_syncing || !current.isValid() || current.row() == m_ds->currentRow())
                    return;
                guarded([&] { m_ds->setCurrentRow(current.row()); });
                // A refused move (e.g. a failed save) puts the view back.
                syncViewToDataset();
            });
    syncViewToDataset();
}

void DatasetModel::syncViewToDataset()
{
    if (!m_view || !m_view->selectionModel())
        return;
    const int row = m_ds->currentRow();
    // With no current row (-1), or one not yet read into the model, the view is left as it is.
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex cur = m_view->selectionModel()->currentIndex();
    if (cur.isValid() && cur.row() == row)
        return;
    m_syncing = true;
    // The view keeps its column while changing rows; with no current index it starts at column 0.
    const int column = cur.isValid() ? cur.column() : 0;
    m_view->selectionModel()->setCurrentIndex(index(row, column), QItemSelectionModel::ClearAndSelect |
                                                                      QItemSelectionModel::Rows);
    m_view->scrollTo(index(row, column));
    m_syncing = false;
}

void fetchAllWithProgress(QWidget* parent, Dataset& ds, const QString& title)
{
    if (!ds.canFetchMore())
        return;
    Progress progress(parent, title, QStringLiteral("Leyendo los registros…"));
    // The total is read once, before reading starts; the label reads, for example, "Leyendo 2000
    // de 5000 registros…".
    const int total = ds.totalRowCount();
    // The callback holds progress by reference, so it is removed on both exits before progress
    // goes out of scope.
    ds.setLoadProgress([&](int read) {
        progress.step(QStringLiteral("Leyendo %1 de %2 registros…").arg(read).arg(total), read, total);
    });
    try {
        ds.fetchAll();
    } catch (...) {
        ds.setLoadProgress({});
        throw;
    }
    ds.setLoadProgress({});
}

} // namespace velmora::ui
