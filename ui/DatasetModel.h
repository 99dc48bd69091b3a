#pragma once

#include "data/Dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

#include <functional>
#include <optional>

class QAbstractItemView;

namespace velmora::ui {

// Lines a grid over asset lines reads at a time: many screens' worth, the rest as the user scrolls.
constexpr int kGridPageRows = 1000;

struct GridColumn
{
    QString field;
    QString title;  // empty: the field name
    QString format; // display mask overriding the field's own
    bool readOnly = true;
    std::optional<Qt::Alignment> alignment; // default: numbers right, yes/no centred, text left
    int width = 0;                          // pixels, 0 = automatic
};

struct CellColors
{
    QColor foreground;
    QColor background;
    bool italic = false;
};

// A grid's view of a Dataset: rows are read on demand from the dataset (virtual, any size; a paged
// dataset reads its next page when the view reaches its last row), and the view's current row and
// the dataset's current row are one.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using ColorHook = std::function<void(int row, int column, bool current, CellColors& colors)>;

    DatasetModel(Dataset* dataset, QVector<GridColumn> columns, QObject* parent = nullptr);

    Dataset* dataset() const { return m_ds; }
    const QVector<GridColumn>& columns() const { return m_columns; }
    const GridColumn& column(int c) const { return m_columns[c]; }
    void setColorHook(ColorHook hook) { m_colorHook = std::move(hook); }
    bool hasColorHook() const { return bool(m_colorHook); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // A paged dataset's next page, read as the view scrolls to the end of the rows read.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Keeps view and dataset on the same row, both ways.
    void attach(QAbstractItemView* view);

private:
    void syncViewToDataset();
    QVariant cellData(const QModelIndex& index, int role) const;

    Dataset* m_ds;
    QVector<GridColumn> m_columns;
    ColorHook m_colorHook;
    QPointer<QAbstractItemView> m_view;
    bool m_syncing = false;
};

// Reads every row of `ds` not read yet, for a command over all of them, with the program's
// progress dialog ("Leyendo N de M registros…") under `title`; "Cancelar" stops it (ui::Cancelled).
void fetchAllWithProgress(QWidget* parent, Dataset& ds, const QString& title);

} // namespace velmora::ui
