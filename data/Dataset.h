#pragma once

#include "data/Money.h"
#include "data/RowStore.h"
#include "data/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QSqlQuery>
#include <QVariantMap>
#include <QVector>

#include <algorithm>
#include <functional>
#include <memory>

namespace velmora {

class Database;
class Dataset;
class RowCursor;

enum class FieldKind
{
    Data,
    Lookup,
    Calculated
};

struct Field
{
    QString name;
    FieldKind kind = FieldKind::Data;
    FieldType type = FieldType::Text;
    int size = 0; // maximum characters typed, 0 = no limit
    bool readOnly = false;
    bool writable = false; // a column of the update table
    QString displayFormat; // mask for display ("###,##0.00", "dd/mm/yyyy", "SI;NO")
    QString editFormat;    // mask while editing, when it differs
    bool upperCase = false;
    bool typeSet = false; // the type was given by the window, not taken from the schema
    int column = -1;      // index in the row storage (data fields)
    // Lookup: value of `lookupResult` in `lookupDataset` where `lookupKey` equals this row's `keyField`.
    QString keyField;
    Dataset* lookupDataset = nullptr;
    QString lookupKey;
    QString lookupResult;
    // Calculated: computed from the row each time it is read.
    std::function<QVariant(const Dataset&, int row)> calc;
};

// The record set every window works on: a statement with named parameters loaded in one query
// into a snapshot of rows with a current row, edited row by row and written back to one base table.
// With a page size set, only the first rows are read and the rest page by page as a grid scrolls
// (the statement runs again for each page, so no query stays open between two reads).
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    using Event = std::function<void(Dataset&)>;

    Dataset(Database& db, const QString& name, QObject* parent = nullptr);
    ~Dataset() override;

    // A dataset of `owner` on `db` running `sql`; its rows are written back to `updateTable` when
    // one is named.
    static Dataset* make(Database& db, const QString& name, const QString& sql, QObject* owner,
                         const QString& updateTable = {});
    // The same for rows that are only shown; a table named still gives the columns their types.
    static Dataset* makeReadOnly(Database& db, const QString& name, const QString& sql, QObject* owner,
                                 const QString& typesFrom = {});

    QString name() const { return objectName(); }
    Database& database() const { return m_db; }

    // --- definition ---
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    // Rows are written back to this table by its key; other columns stay read-only.
    void setUpdateTable(const QString& table);
    QString updateTable() const { return m_table; }
    void setReadOnly(bool ro) { m_readOnly = ro; }
    bool isReadOnly() const { return m_readOnly; }
    // The row's write and the after-post event (which may write other rows) run in one transaction:
    // when either fails neither is kept, and the row stays in edit with the values typed.
    void setPostInTransaction(bool on) { m_postInTransaction = on; }
    bool postInTransaction() const { return m_postInTransaction; }
    // Detail of `master`: `param` takes master's `masterField` and the rows are re-read whenever the
    // master moves; a new row gets `detailField` = that value.
    void setMaster(Dataset* master, const QString& masterField, const QString& param,
                   const QString& detailField = {});
    Dataset* master() const { return m_master.data(); }

    // Field settings. Data fields come from the statement on open; these may be set before.
    void setFieldType(const QString& field, FieldType type);
    void setFieldFormat(const QString& field, const QString& display, const QString& edit = {});
    void setFieldReadOnly(const QString& field, bool ro = true);
    void setFieldSize(const QString& field, int size);
    void setFieldUpperCase(const QString& field, bool upper = true);
    void addLookupField(const QString& name, const QString& keyField, Dataset* lookup,
                        const QString& lookupKey, const QString& lookupResult, int size = 0);
    void addCalculatedField(const QString& name, FieldType type,
                            std::function<QVariant(const Dataset&, int row)> calc);

    bool hasField(const QString& name) const;
    const Field& field(const QString& name) const; // throws DbError when unknown
    QStringList fieldNames() const;

    // --- life ---
    void open();
    void close();
    // Re-runs the statement (new parameter values apply) and goes to the first row.
    void requery();
    // Re-runs the statement and stays on the row with the same key, when it is still there.
    void refresh();
    // Called while the rows are read, every few thousand rows, with the count read so far; it may
    // throw to stop reading, and the dataset is then left closed.
    void setLoadProgress(std::function<void(int rowsRead)> progress) { m_loadProgress = std::move(progress); }

    // --- paging: rows read a page at a time (0 = every row on open, the default) ---
    // The statement's order must be unique (end it with the key) for pages to meet without gaps.
    void setPageSize(int rows) { m_pageSize = std::max(0, rows); }
    int pageSize() const { return m_pageSize; }
    // Columns that make a sorted order unique; the update table's key unless set.
    void setOrderKey(const QStringList& fields) { m_orderKey = fields; }
    // True while the statement has rows not read yet.
    bool canFetchMore() const { return isOpen() && !m_complete; }
    // Reads the next page; rowsFetching/rowsFetched surround the rows it adds.
    void fetchMore();
    // Reads every row not read yet, in one statement.
    void fetchAll();
    // Rows of the statement, read or not (and rows inserted here, less rows removed here).
    int totalRowCount() const;

    // --- reading forward: rows read in windows from one statement held open (0 = off, the default) ---
    // For a reader that walks every row once, in order (a report over a large inventory): at most
    // `rows` rows are kept, and nextWindow() replaces them by the rows that follow. The statement
    // stays open on the connection from open() until its last row is read or the dataset closes, so
    // that connection runs nothing else meanwhile (a connection of its own: Database::openBeside).
    // fetchMore() and fetchAll() read nothing in this mode; the rows are not sorted here.
    void setWindow(int rows) { m_window = std::max(0, rows); }
    int window() const { return m_window; }
    // Drops the rows held and reads the next window; false (and the rows kept) when none is left.
    bool nextWindow();
    // Rows read before the ones held (0 but for a window past the first).
    int windowStart() const { return m_fetched - int(m_rows.size()); }
    // Aggregates over every row of the statement with its current parameters, computed by the engine
    // in one statement: e.g. {"count(*)", sqlexpr::sumMoney(db, "IMPORTE")}. The expressions name the
    // statement's columns; they are the program's own text, never typed by the user.
    QVariantList aggregate(const QStringList& expressions) const;
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // --- navigation (rows in view order, 0-based index; recNo is 1-based) ---
    int rowCount() const { return int(m_order.size()); }
    bool isEmpty() const { return m_order.isEmpty(); }
    int currentRow() const { return m_cur; }
    int recNo() const { return m_cur + 1; }
    void setCurrentRow(int row);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Moves to the first row whose field equals value exactly; false (and no move) when none.
    bool locate(const QString& field, const QVariant& value);

    // --- values ---
    QVariant value(const QString& field) const;            // current row (edit buffer while editing)
    QVariant valueAt(int row, const QString& field) const; // any row in view order
    QString displayText(int row, const QString& field) const;
    // Reading many rows by one field: its index, resolved once (-1 when unknown; valid until the
    // dataset is opened again), then the value at a row in view order by that index.
    int fieldIndex(const QString& field) const;
    QVariant valueAtIndex(int row, int fieldIndex) const;
    QString text(const QString& f) const { return value(f).toString(); }
    int integer(const QString& f) const { return value(f).toInt(); }
    double number(const QString& f) const { return value(f).toDouble(); }
    bool boolean(const QString& f) const { return value(f).toBool(); }
    Money money(const QString& f) const { return Money::fromVariant(value(f)); }
    QDateTime dateTime(const QString& f) const;
    bool isNull(const QString& f) const { return value(f).isNull(); }
    // Stores a value in the current row, putting the dataset in edit first (which runs before-edit).
    // Money, dates and booleans may be given as Money/QDate/QDateTime/bool; they are stored as kept.
    void setValue(const QString& field, const QVariant& value);
    void setMoney(const QString& f, Money m) { setValue(f, QVariant::fromValue(m)); }
    // The value as a data field stores it, refused as setValue() refuses it (not a value of the
    // field's type, too long); for commands that write many rows at once.
    QVariant storedForm(const QString& field, const QVariant& value) const;

    // --- editing ---
    void edit();
    void append();
    void post();
    void cancel();
    void remove();
    bool isModified() const { return m_modified; }
    // A check that post() runs first, so every save and every move that saves meets it: a bound box
    // whose typed text could not be stored refuses the save there. Dropped when `owner` is destroyed.
    void addPostCheck(QObject* owner, std::function<void()> check);
    // Posts a pending change if there is one, otherwise leaves edit; as a move does.
    void checkBrowseMode();

    // --- sort: "FIELD ASC", "FIELD DESC" or empty (statement order) ---
    // Sorted here over the rows read; with paging the engine sorts every row (the text comparison
    // of the columns, the key breaking ties) and reading starts again at the first page.
    QString sort() const { return m_sort; }
    void setSort(const QString& sort); // throws DbError for lookup and calculated fields

    // Key of a lookup dataset's index: equal values (text without case) give equal keys.
    static QString keyOf(const QVariant& v);
    // Storage row of the first row whose `field` equals `key`, through a cached index; -1 when none.
    int findIndexed(const QString& field, const QVariant& key) const;

    // --- events, as the windows assign them ---
    Event beforeEdit;
    Event beforeInsert;
    Event afterInsert; // after a new row got its defaults: set values here
    Event beforePost;
    Event afterPost;
    Event beforeDelete;
    Event afterDelete;
    Event afterScroll;
    Event afterOpen;
    Event afterCancel;

Q_SIGNALS:
    void stateChanged(velmora::Dataset::State state);
    void currentChanged(int row);
    void rowChanged(int row); // values of one row changed
    void rowInserted(int row);
    void rowRemoved(int row);
    void dataReset(); // opened, closed, re-read or re-sorted
    void valueChanged(const QString& field);
    // Rows first..last (view order) are about to be added at the end by fetchMore(); then added.
    void rowsFetching(int first, int last);
    void rowsFetched();

private:
    // Reads the statement's first `rows` rows (a page when 0, all without paging).
    void load(int rows = 0);
    QVariantMap boundParams() const;
    // The statement as one page runs it: its rows from :vpage_k on, at most :vpage_n of them.
    QString pageSql() const;
    QString orderClause() const;
    // Reads up to `limit` rows (all when negative) of the cursor into the storage; true when the
    // statement has more.
    bool readPage(RowCursor& rows, int limit);
    // Appends the row the cursor is on to the storage.
    void takeRow(RowCursor& rows);
    // Reads the next `limit` rows (-1: all the rest) after those already read.
    void fetchRows(int limit);
    std::unique_ptr<RowCursor> runPage(qint64 offset, qint64 limit);
    int findLoaded(const Field& f, const QVariant& stored, int from) const;
    void setState(State s);
    void scrolled();
    int storageRow(int viewRow) const
    {
        return (viewRow >= 0 && viewRow < m_order.size()) ? m_order[viewRow] : -1;
    }
    Field& fieldRef(const QString& name);
    QVariant storedValue(int storage, const Field& f) const;
    QVariant toStorage(const Field& f, const QVariant& v) const;
    static QVariant asRead(const Field& f, const QVariant& v);
    void writeBack();
    void finishPost();
    void invalidateIndexes() const;
    void onMasterMoved(bool masterReread);
    void applySort();

    Database& m_db;
    QString m_sql;
    QVariantMap m_params;
    QString m_table;
    QStringList m_key;
    bool m_readOnly = false;
    bool m_postInTransaction = false;

    QPointer<Dataset> m_master;
    QVector<QPointer<Dataset>> m_details;
    QString m_masterField, m_masterParam, m_detailField;

    QVector<Field> m_fields;
    QHash<QString, int> m_fieldIndex; // upper-case name -> m_fields index
    int m_dataColumns = 0;

    RowStore m_rows;                   // storage order
    QVector<int> m_order;              // view order -> storage row
    int m_cur = -1;
    bool m_eof = true, m_bof = true;

    State m_state = State::Inactive;
    QVector<QVariant> m_buffer;
    QVector<QVariant> m_original;
    QVector<bool> m_changed;
    bool m_modified = false;

    QString m_sort;
    QVector<QPair<QPointer<QObject>, std::function<void()>>> m_postChecks;
    QVector<Dataset*> m_lookupSources;
    std::function<void(int)> m_loadProgress;
    mutable QHash<QString, QHash<QString, int>> m_indexes;

    int m_pageSize = 0;
    QStringList m_orderKey;
    bool m_complete = true;     // every row of the statement is read
    int m_fetched = 0;          // rows read from the engine (the next page's offset)
    QStringList m_columnNames;  // the statement's columns as the engine names them
    mutable qint64 m_engineCount = -1;
    int m_localRows = 0;        // rows added less rows removed here since the count was read
    bool m_typesGuessed = false;
    int m_window = 0;
    std::unique_ptr<RowCursor> m_stream; // the statement read forward, while it has rows left
};

} // namespace velmora

Q_DECLARE_METATYPE(velmora::Dataset::State)
