/*
 * Keeps the rows of one SQL statement in a RowStore with a separate view order (m_order maps view
 * rows to storage rows), and lets the user move through them, edit one row at a time and write it
 * back to one schema table. Fields are declared before open (types, formats, lookups, calculated
 * values) and are matched by upper-cased name to the statement's columns each time load() runs.
 * Rows are read in one of three ways: all at once, in LIMIT/OFFSET pages fetched on demand
 * (m_pageSize), or in forward-only windows that keep the engine's statement open between windows
 * (m_window). Editing moves the state from Browse to Edit or Insert with the changes held in
 * m_buffer, and post() writes them back, with an update that only succeeds while the changed
 * columns still hold what was read. A detail dataset re-reads its rows when its master's current
 * row or rows change, and its own pending edit is saved before the master moves.
 */
#include "data/Dataset.h"

#include "data/Database.h"
#include "data/Dates.h"
#include "data/RowCursor.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

// The field name goes in %1 and the dataset's object name in %2; field() and setValue() throw it.
const QString kNotFound = QStringLiteral("El campo %1 no existe en %2.");
// Rows read between two calls of the load progress.
constexpr int LoadProgressRows = 2000;

// The display format load() gives a field that has none once its type is known; the Bool text is
// split at ';' by displayText() into the texts for true and false, and the empty result for other
// types makes displayText() print the value as it is.
QString defaultDisplay(FieldType t)
{
    switch (t) {
    case FieldType::Money:
        return QStringLiteral("###,##0.00");
    case FieldType::Date:
        return QStringLiteral("dd/mm/yyyy");
    case FieldType::Bool:
        return QStringLiteral("SI;NO");
    default:
        return QString();
    }
}

// Maps the engine's value type of a column's first row to a field type, for columns the schema
// does not know; any type id other than the integer, double and byte-array ones counts as Text.
FieldType inferType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return FieldType::Integer;
    case QMetaType::Double:
        return FieldType::Double;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::Text;
    }
}

// Three-way comparison used by locate() and the in-memory sort: a null is lower than any value and
// two nulls are equal, so null against 5 gives -1. Integer-like types compare as 64-bit integers,
// Double as doubles, and anything else as text without case, so "abc" against "ABD" is negative.
int compareValues(const QVariant& a, const QVariant& b, FieldType t)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (t) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::Money:
    case FieldType::Bool: {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    }
}

} // namespace

// The object name doubles as the dataset's name in the messages of the errors it throws.
Dataset::Dataset(Database& db, const QString& name, QObject* parent) : QObject(parent), m_db(db)
{
    setObjectName(name);
}

Dataset::~Dataset()
{
    // Leaves the master's list of details, so the master's checkBrowseMode() no longer reaches
    // this object.
    if (m_master)
        m_master->m_details.removeAll(this);
}

// The owner takes the dataset as a QObject child; an update table makes the rows writable back to
// that table, and setUpdateTable() throws DbError when the schema has no such table.
Dataset* Dataset::make(Database& db, const QString& name, const QString& sql, QObject* owner,
                       const QString& updateTable)
{
    auto* ds = new Dataset(db, name, owner);
    ds->setSql(sql);
    if (!updateTable.isEmpty())
        ds->setUpdateTable(updateTable);
    return ds;
}

Dataset* Dataset::makeReadOnly(Database& db, const QString& name, const QString& sql, QObject* owner,
                               const QString& typesFrom)
{
    // The read-only dataset still takes its types, key and column spellings from `typesFrom`;
    // load() marks no field writable because m_readOnly is set, and edit(), append() and remove()
    // refuse.
    Dataset* ds = make(db, name, sql, owner, typesFrom);
    ds->setReadOnly(true);
    return ds;
}

void Dataset::setSql(const QString& sql)
{
    // Takes effect at the next open(), requery() or refresh(); rows already read stay as they are.
    m_sql = sql;
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // Names are matched to the statement's placeholders without case in boundParams(), so the key
    // need not be spelled as the statement spells it.
    m_params.insert(name, value);
}

QVariant Dataset::param(const QString& name) const
{
    return m_params.value(name);
}

void Dataset::setUpdateTable(const QString& table)
{
    // The schema's own spelling of the table and its key columns replace the caller's text; the
    // key is what remove(), writeBack(), refresh() and the paged order use.
    const TableDef* t = schema::table(table);
    if (!t)
        throw DbError(QStringLiteral("La tabla %1 no existe.").arg(table));
    m_table = t->name;
    m_key = t->key;
}

void Dataset::setMaster(Dataset* master, const QString& masterField, const QString& param,
                        const QString& detailField)
{
    // The old master's connections and its list entry go first, so a detail follows one master at
    // a time.
    if (m_master) {
        disconnect(m_master, nullptr, this, nullptr);
        m_master->m_details.removeAll(this);
    }
    m_master = master;
    m_masterField = masterField;
    m_masterParam = param;
    m_detailField = detailField;
    // masterField is the master's column, param the placeholder of this statement that receives
    // it, and detailField the column append() fills with it; the detail follows both a move of the
    // master's current row and a re-read of its rows.
    if (m_master) {
        m_master->m_details.append(this);
        connect(m_master, &Dataset::currentChanged, this, [this] { onMasterMoved(false); });
        connect(m_master, &Dataset::dataReset, this, [this] { onMasterMoved(true); });
    }
}

void Dataset::onMasterMoved(bool masterReread)
{
    // A closed detail is left alone; load() binds the master's key when it opens.
    if (!isOpen() || !m_master)
        return;
    // A master row still being inserted has no stable key: its details are the empty set.
    const QVariant key =
        m_master->isOpen() && !m_master->isEmpty() ? m_master->value(m_masterField) : QVariant();
    // A move that keeps the key (the master's first row after it was just read, which already
    // re-read these rows) has the same details: they are not read a second time.
    if (!masterReread && !isEditing() && key.isNull() == m_params.value(m_masterParam).isNull() &&
        key == m_params.value(m_masterParam))
        return;
    // An edit still open here is cancelled, not posted, before the re-read; a master moved through
    // its navigation methods has already posted modified details through checkBrowseMode().
    if (isEditing())
        cancel();
    // requery() re-reads from the first row, with the new key bound by load() as well.
    setParam(m_masterParam, key);
    requery();
}

Field& Dataset::fieldRef(const QString& name)
{
    // Returns the field of that name without case, creating it when absent.
    const auto it = m_fieldIndex.constFind(name.toUpper());
    if (it != m_fieldIndex.constEnd())
        return m_fields[*it];
    // A setting made before open: remember it as a data field to be matched on open.
    Field f;
    f.name = name;
    f.kind = FieldKind::Data;
    // A new field takes the type of the update table's column of that name when there is one;
    // setFieldType() may replace it.
    if (!m_table.isEmpty())
        if (const ColumnDef* c = schema::column(m_table, name))
            f.type = c->type;
    m_fields.append(f);
    m_fieldIndex.insert(name.toUpper(), int(m_fields.size() - 1));
    return m_fields.last();
}

void Dataset::setFieldType(const QString& field, FieldType type)
{
    // typeSet stops load() and takeRow() from replacing this type with the schema's or with a
    // guessed one.
    Field& f = fieldRef(field);
    f.type = type;
    f.typeSet = true;
}

void Dataset::setFieldFormat(const QString& field, const QString& display, const QString& edit)
{
    // The display format is what displayText() applies; the edit format is kept for the editors
    // that read it.
    Field& f = fieldRef(field);
    f.displayFormat = display;
    f.editFormat = edit;
}

void Dataset::setFieldReadOnly(const QString& field, bool ro)
{
    fieldRef(field).readOnly = ro;
}

void Dataset::setFieldSize(const QString& field, int size)
{
    fieldRef(field).size = size;
}

void Dataset::setFieldUpperCase(const QString& field, bool upper)
{
    // toStorage() upper-cases Text and Memo values of such a field before they reach the buffer.
    fieldRef(field).upperCase = upper;
}

void Dataset::addLookupField(const QString& name, const QString& keyField, Dataset* lookup,
                             const QString& lookupKey, const QString& lookupResult, int size)
{
    // The shown text is found through findIndexed() on the lookup dataset's lookupKey, using this
    // row's keyField, and read from its lookupResult column; the field is Text of the given size.
    Field& f = fieldRef(name);
    f.kind = FieldKind::Lookup;
    f.type = FieldType::Text;
    f.typeSet = true;
    f.keyField = keyField;
    f.lookupDataset = lookup;
    f.lookupKey = lookupKey;
    f.lookupResult = lookupResult;
    f.size = size;
    // Each lookup dataset is connected once, however many lookup fields use it.
    if (lookup && !m_lookupSources.contains(lookup)) {
        m_lookupSources.append(lookup);
        // A change in the list shows at once in the rows that look it up.
        auto repaint = [this] {
            if (isOpen() && !isEmpty())
                Q_EMIT dataReset();
        };
        connect(lookup, &Dataset::dataReset, this, repaint);
        connect(lookup, &Dataset::rowChanged, this, repaint);
    }
}

// A calculated field is computed at every read from the view row passed to `calc`, never stored;
// setValue() refuses it.
void Dataset::addCalculatedField(const QString& name, FieldType type,
                                 std::function<QVariant(const Dataset&, int row)> calc)
{
    Field& f = fieldRef(name);
    f.kind = FieldKind::Calculated;
    f.type = type;
    f.typeSet = true;
    f.calc = std::move(calc);
}

bool Dataset::hasField(const QString& name) const
{
    // While closed every declared name counts; once open a data field counts only when the
    // statement had a column for it, while lookup and calculated fields always count.
    const auto it = m_fieldIndex.constFind(name.toUpper());
    if (it == m_fieldIndex.constEnd())
        return false;
    const Field& f = m_fields[*it];
    return f.kind != FieldKind::Data || f.column >= 0 || !isOpen();
}

const Field& Dataset::field(const QString& name) const
{
    // Unlike hasField(), returns a data field that has no column too; throws DbError for an
    // unknown name.
    const auto it = m_fieldIndex.constFind(name.toUpper());
    if (it == m_fieldIndex.constEnd())
        throw DbError(kNotFound.arg(name, objectName()));
    return m_fields[*it];
}

QStringList Dataset::fieldNames() const
{
    // Data fields come in the statement's column order, followed by lookup and calculated fields
    // in declaration order; a declared data field without a column is left out. Columns B and A
    // with a calculated C give B, A, C.
    QStringList data, other;
    QVector<const Field*> byColumn(m_dataColumns, nullptr);
    for (const Field& f : m_fields) {
        if (f.kind == FieldKind::Data) {
            if (f.column >= 0 && f.column < m_dataColumns)
                byColumn[f.column] = &f;
        } else {
            other << f.name;
        }
    }
    for (const Field* f : byColumn)
        if (f)
            data << f->name;
    return data + other;
}

// ---------------------------------------------------------------------------------------------

void Dataset::open()
{
    // Opening an open dataset does nothing; requery() is what reads it again.
    if (isOpen())
        return;
    try {
        // load() fills the rows and the fields' columns; the state is still Inactive while it
        // runs.
        load();
    } catch (...) {
        // Nothing half-read stays behind.
        m_rows.clear();
        m_order.clear();
        throw;
    }
    // The first row becomes current; dataReset comes before afterOpen so its handler sees the rows
    // laid out, and scrolled() lets details follow the first row.
    setState(State::Browse);
    m_cur = m_order.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.isEmpty();
    Q_EMIT dataReset();
    if (afterOpen)
        afterOpen(*this);
    scrolled();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // Ending the stream ends a forward statement still open on the connection.
    m_stream.reset();
    m_rows.clear();
    m_order.clear();
    m_buffer.clear();
    m_original.clear();
    m_changed.clear();
    m_modified = false;
    m_cur = -1;
    m_bof = m_eof = true;
    // Fields keep their declarations (types, formats, lookups) but lose their columns, so
    // hasField() reports declared names again until the next open.
    for (Field& f : m_fields)
        if (f.kind == FieldKind::Data)
            f.column = -1;
    m_dataColumns = 0;
    invalidateIndexes();
    setState(State::Inactive);
    Q_EMIT dataReset();
}

QVariantMap Dataset::boundParams() const
{
    // Every parameter the statement names is bound, with the case the statement uses; one not set
    // yet is null (a server refuses a statement with a placeholder left unbound).
    static const QRegularExpression placeholder(QStringLiteral("(?<![:\\w]):([A-Za-z_][A-Za-z0-9_]*)"));
    // A placeholder is a colon and a name not preceded by another colon or a word character, so a
    // "::text" cast is not taken. With "WHERE x = :Code" and m_params holding CODE = 5, the result
    // is Code = 5; a name never set is bound as null.
    QVariantMap bound;
    for (auto m = placeholder.globalMatch(m_sql); m.hasNext();) {
        const QString name = m.next().captured(1);
        if (bound.contains(name))
            continue;
        QVariant value;
        for (auto it = m_params.cbegin(); it != m_params.cend(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                value = it.value();
                break;
            }
        }
        bound.insert(name, value);
    }
    return bound;
}

namespace {

QString bareStatement(const QString& sql)
{
    // Trailing semicolons would break the statement once it is wrapped as a subquery or given a
    // LIMIT.
    QString s = sql.trimmed();
    while (s.endsWith(u';'))
        s.chop(1);
    return s;
}

// The statement without the ORDER BY that ends it, for sums and counts, which need no order (an
// engine may otherwise sort every row first). Only a plain list of columns at the very end is taken
// off: anything with brackets, quotes or a LIMIT after it stays.
QString unordered(const QString& sql)
{
    // Matches "order by" followed up to the end by no bracket, quote or semicolon: "SELECT a FROM
    // t ORDER BY a DESC" becomes "SELECT a FROM t ", while "... ORDER BY a LIMIT 10" stays whole
    // because the order there decides which rows are counted.
    static const QRegularExpression trailingOrder(QStringLiteral("\\border\\s+by\\s+[^()'\";]*$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression limit(QStringLiteral("\\b(limit|offset|fetch)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = trailingOrder.match(sql);
    if (!m.hasMatch() || limit.match(m.captured(0)).hasMatch())
        return sql;
    return sql.left(m.capturedStart(0));
}

} // namespace

QString Dataset::orderClause() const
{
    // The first word of the sort text is the field and a second word DESC reverses it; an unknown
    // field makes field() throw DbError, which load() uses to drop the sort.
    const QString s = m_sort.simplified();
    if (s.isEmpty())
        return QString();
    const QString name = s.section(u' ', 0, 0);
    const bool desc = s.section(u' ', 1, 1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    // The column as the engine names it in the statement's result.
    const auto columnName = [this](const QString& field) {
        for (const QString& c : m_columnNames)
            if (c.compare(field, Qt::CaseInsensitive) == 0)
                return c;
        return field;
    };
    const Field& f = field(name);
    QString expr = QStringLiteral("vpage.") + m_db.name(columnName(f.name));
    // Text columns sort without case through the engine's expression, as applySort() sorts folded
    // text in memory.
    if (f.type == FieldType::Text || f.type == FieldType::Memo)
        expr = sqlexpr::orderNoCase(m_db, expr);
    // Empty values first going up, as the rows sorted here put them.
    QStringList order{expr + (desc ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"))};
    // The key columns follow as tie-breakers so that LIMIT/OFFSET pages split rows the same way at
    // every read; the sort field itself and keys the statement lacks are skipped.
    const QStringList key = m_orderKey.isEmpty() ? m_key : m_orderKey;
    for (const QString& k : key)
        if (k.compare(f.name, Qt::CaseInsensitive) != 0 && hasField(k))
            order << QStringLiteral("vpage.") + m_db.name(columnName(k));
    return order.join(QStringLiteral(", "));
}

QString Dataset::pageSql() const
{
    // With a sort "NAME" and the statement "SELECT * FROM t" the result is "SELECT * FROM (SELECT
    // * FROM t) vpage ORDER BY <NAME's order> LIMIT :vpage_n OFFSET :vpage_k"; without a sort the
    // LIMIT is appended to the statement unless it limits itself already.
    const QString base = bareStatement(m_sql);
    if (!m_sort.simplified().isEmpty())
        return QStringLiteral("SELECT * FROM (%1) vpage ORDER BY %2 LIMIT :vpage_n OFFSET :vpage_k")
            .arg(base, orderClause());
    // The statement's own order; a statement that limits itself already is limited from outside.
    static const QRegularExpression limited(QStringLiteral("\\blimit\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (limited.match(base).hasMatch())
        return QStringLiteral("SELECT * FROM (%1) vpage LIMIT :vpage_n OFFSET :vpage_k").arg(base);
    return base + QStringLiteral(" LIMIT :vpage_n OFFSET :vpage_k");
}

std::unique_ptr<RowCursor> Dataset::runPage(qint64 offset, qint64 limit)
{
    QVariantMap bound = boundParams();
    // Without paging the statement runs as written and offset and limit are ignored.
    if (m_pageSize <= 0)
        return m_db.query(m_sql, bound);
    // A limit of -1 means no limit, bound as the largest 64-bit value.
    bound.insert(QStringLiteral("vpage_n"), limit < 0 ? std::numeric_limits<qint64>::max() : limit);
    bound.insert(QStringLiteral("vpage_k"), offset);
    return m_db.query(pageSql(), bound);
}

bool Dataset::readPage(RowCursor& rows, int limit)
{
    // Reads up to `limit` rows and returns true when the statement has another; callers ask the
    // engine for limit + 1 rows, so with a limit of 100 the 101st row proves there is more and is
    // not taken. A forward stream then rests on that row for nextWindow().
    int read = 0;
    while (rows.next()) {
        if (limit >= 0 && read == limit)
            return true; // one row past the page: the statement has more
        takeRow(rows);
        ++read;
    }
    return false;
}

void Dataset::takeRow(RowCursor& rows)
{
    rows.appendTo(m_rows);
    // Types are guessed once per load(), from the first row read, and only for data fields with no
    // type set and no column in any schema table.
    if (!m_typesGuessed) {
        // Columns no schema knows (expressions) take the type of their first value.
        const QVector<QVariant> row = m_rows.row(m_rows.size() - 1);
        for (Field& f : m_fields)
            if (f.kind == FieldKind::Data && f.column >= 0 && !f.typeSet && !schema::anyColumn(f.name) &&
                !(m_table.size() && schema::column(m_table, f.name)))
                f.type = inferType(row.value(f.column));
        m_typesGuessed = true;
    }
    m_order.append(int(m_rows.size() - 1));
    ++m_fetched;
    // The callback reports the number of rows held so far.
    if (m_loadProgress && m_rows.size() % LoadProgressRows == 0)
        m_loadProgress(int(m_rows.size()));
}

void Dataset::load(int rows)
{
    // The master's key is bound before the statement runs; an empty or closed master binds null,
    // so the detail reads no rows for it.
    if (m_master) {
        const QVariant key =
            m_master->isOpen() && !m_master->isEmpty() ? m_master->value(m_masterField) : QVariant();
        m_params.insert(m_masterParam, key);
    }
    // A windowed dataset reads one window; a paged one reads `rows` or a page, whichever is more
    // (page 200 and 450 rows read before gives 450); otherwise -1 reads everything.
    const int limit = m_window > 0 ? m_window : m_pageSize > 0 ? std::max(rows, m_pageSize) : -1;
    // A sort by a column the statement does not have is dropped, as the rows sorted here drop it.
    if (m_pageSize > 0 && !m_sort.isEmpty()) {
        try {
            // Called only to learn whether the sort field exists in the statement.
            orderClause();
        } catch (const DbError&) {
            m_sort.clear();
        }
    }
    m_stream.reset();
    std::unique_ptr<RowCursor> cursor =
        m_window > 0 ? m_db.queryForward(m_sql, boundParams()) : runPage(0, limit < 0 ? -1 : limit + 1);
    m_dataColumns = cursor->columnCount();
    m_columnNames.clear();
    // Columns are reset so that a field the new statement lacks has none.
    for (Field& f : m_fields)
        if (f.kind == FieldKind::Data)
            f.column = -1;
    for (int i = 0; i < m_dataColumns; ++i) {
        const QString name = cursor->columnName(i);
        m_columnNames << name;
        const QString upper = name.toUpper();
        auto it = m_fieldIndex.constFind(upper);
        if (it != m_fieldIndex.constEnd() && m_fields[*it].kind != FieldKind::Data)
            continue; // a calculated or lookup field of the same name wins
        if (it != m_fieldIndex.constEnd() && m_fields[*it].column >= 0)
            continue; // a repeated column name (e.g. selected twice): the first one is the field
        // Only a column of the update table is writable, and only such a column finds its
        // definition here at first.
        const ColumnDef* def = m_table.isEmpty() ? nullptr : schema::column(m_table, name);
        if (it == m_fieldIndex.constEnd()) {
            Field f;
            // A server hands every unquoted name back in lower case; a column the schema knows keeps
            // its own spelling, so the user reads the same name on either engine.
            const ColumnDef* known = def ? def : schema::anyColumn(name);
            f.name = known ? known->name : name;
            m_fields.append(f);
            it = m_fieldIndex.insert(upper, int(m_fields.size() - 1));
        }
        Field& f = m_fields[*it];
        f.column = i;
        // A read-only dataset makes no field writable, even on its update table.
        f.writable = def != nullptr && !m_readOnly;
        // A field whose type was set keeps it; otherwise the update table's column, or any schema
        // column of that name, gives the type and, for Text, a size when none was set.
        if (!f.typeSet) {
            if (!def)
                def = schema::anyColumn(name);
            if (def) {
                f.type = def->type;
                if (f.size == 0 && def->type == FieldType::Text)
                    f.size = def->size;
            }
        }
        if (def && def->type == FieldType::AutoInc)
            f.readOnly = true;
    }
    // The counters restart with the rows: m_engineCount of -1 makes totalRowCount() ask the engine
    // again, and m_localRows counts rows appended or deleted here from now on.
    m_rows.clear();
    m_order.clear();
    m_fetched = 0;
    m_engineCount = -1;
    m_localRows = 0;
    m_typesGuessed = false;
    // m_complete is true when readPage() found no row beyond the limit.
    m_complete = !readPage(*cursor, limit);
    // Read forward, the statement stays open on the row after the window for the next one.
    if (m_window > 0 && !m_complete)
        m_stream = std::move(cursor);
    // Formats are filled after the rows, so guessed types get their defaults too.
    for (Field& f : m_fields)
        if (f.displayFormat.isEmpty())
            f.displayFormat = defaultDisplay(f.type);
    invalidateIndexes();
    m_buffer.clear();
    m_modified = false;
    // Rows are sorted here only when all of them are in memory; a paged dataset is sorted by the
    // engine through pageSql().
    if (!m_sort.isEmpty() && m_pageSize <= 0 && m_window <= 0) {
        try {
            applySort();
        } catch (const DbError&) {
            m_sort.clear();
        }
    }
}

bool Dataset::nextWindow()
{
    // Windows move only forward; false when the dataset is not windowed, is closed or has read
    // every row.
    if (m_window <= 0 || !isOpen() || m_complete || !m_stream)
        return false;
    // The rows are about to be dropped, so a pending edit is posted (or cancelled) first.
    checkBrowseMode();
    m_rows.clear();
    m_order.clear();
    invalidateIndexes();
    bool more = false;
    try {
        // The row the last window stopped on comes first.
        takeRow(*m_stream);
        // With a window of 500, the row held by the stream plus up to 499 more make the window,
        // and one more is peeked to know whether another window follows.
        more = readPage(*m_stream, m_window - 1);
    } catch (...) {
        // On failure the rows read so far stay, and the dataset counts as complete since the
        // stream cannot go on.
        m_stream.reset();
        m_complete = true;
        throw;
    }
    m_complete = !more;
    // The last row read ends the statement, and with it the engine's hold on what it reads.
    if (m_complete)
        m_stream.reset();
    m_cur = m_order.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.isEmpty();
    return true;
}

void Dataset::fetchMore()
{
    // A windowed dataset moves only through nextWindow().
    if (m_window > 0)
        return;
    if (canFetchMore())
        fetchRows(m_pageSize);
}

void Dataset::fetchAll()
{
    // The rest in one statement.
    if (canFetchMore() && m_window <= 0)
        fetchRows(-1);
}

void Dataset::fetchRows(int limit)
{
    // Runs the statement from the first row not yet read, asking for one more row than wanted to
    // learn whether more remain.
    const std::unique_ptr<RowCursor> cursor = runPage(m_fetched, limit < 0 ? -1 : qint64(limit) + 1);
    // Read aside first, so a grid hears of the rows before they are there.
    RowStore rows;
    // takeRow() appends to m_rows and m_order, so they are emptied for the read and the new rows
    // end up aside in `rows`; the order built during the read is thrown away.
    rows.swap(m_rows);
    QVector<int> order;
    std::swap(order, m_order);
    bool more = false;
    try {
        more = readPage(*cursor, limit);
    } catch (...) {
        // takeRow() counted each row read into the aside store; the count goes back to what it
        // was.
        m_fetched -= int(m_rows.size());
        rows.swap(m_rows);
        std::swap(order, m_order);
        throw;
    }
    rows.swap(m_rows);
    std::swap(order, m_order);
    m_complete = !more;
    if (rows.isEmpty())
        return;
    const int firstView = int(m_order.size());
    // Announced with the view rows the new rows will take, before they are there.
    Q_EMIT rowsFetching(firstView, firstView + int(rows.size()) - 1);
    const int added = rows.size();
    m_rows.append(std::move(rows));
    // The new rows are added at the end of the view, in the engine's order.
    for (int i = m_rows.size() - added; i < m_rows.size(); ++i)
        m_order.append(i);
    invalidateIndexes();
    Q_EMIT rowsFetched();
}

int Dataset::totalRowCount() const
{
    // Once every row is read the count is the rows held; otherwise the engine counts the statement
    // once, cached until load() resets it, and rows appended or deleted here since are added, as
    // 1000 counted plus one appended gives 1001.
    if (!isOpen() || m_complete)
        return rowCount();
    if (m_engineCount < 0)
        m_engineCount = aggregate({QStringLiteral("count(*)")}).value(0).toLongLong();
    return int(m_engineCount + m_localRows);
}

QVariantList Dataset::aggregate(const QStringList& expressions) const
{
    // Runs the expressions over the statement as a subquery without its trailing ORDER BY, and
    // returns one value per expression, or an empty list when the engine returns no row.
    QVariantMap bound = boundParams();
    // The master's current key replaces the bound one, which may still be that of a row the master
    // has left.
    if (m_master) {
        // The detail's rows are those of the master's current row, read or not.
        const QVariant key =
            m_master->isOpen() && !m_master->isEmpty() ? m_master->value(m_masterField) : QVariant();
        for (auto it = bound.begin(); it != bound.end(); ++it)
            if (it.key().compare(m_masterParam, Qt::CaseInsensitive) == 0)
                it.value() = key;
    }
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM (%2) vagg")
                                .arg(expressions.join(QStringLiteral(", ")), unordered(bareStatement(m_sql))),
                            bound);
    QVariantList out;
    if (q.next())
        for (int i = 0; i < expressions.size(); ++i)
            out << q.value(i);
    return out;
}

void Dataset::requery()
{
    // A closed dataset is opened instead; an open one reads from the first row, and the current
    // row becomes the first.
    if (!isOpen()) {
        open();
        return;
    }
    if (isEditing())
        cancel();
    try {
        load();
    } catch (...) {
        // A failed re-read leaves the dataset closed rather than half-read.
        close();
        throw;
    }
    m_cur = m_order.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.isEmpty();
    Q_EMIT dataReset();
    scrolled();
}

void Dataset::refresh()
{
    if (!isOpen()) {
        open();
        return;
    }
    // The current row is found again after the re-read by its first key column; failing that, the
    // same view position is kept, clamped. Key 42 at view row 7 before and at row 9 after makes
    // row 9 current.
    const QString keyField = m_key.isEmpty() ? QString() : m_key.first();
    const QVariant key =
        (!keyField.isEmpty() && !isEmpty() && hasField(keyField)) ? value(keyField) : QVariant();
    const int oldRow = m_cur;
    if (isEditing())
        cancel();
    // As many rows as were read, so the grid stays where it was.
    load(m_fetched);
    m_cur = m_order.isEmpty() ? -1 : std::clamp(oldRow, 0, int(m_order.size()) - 1);
    if (!key.isNull()) {
        // A paged dataset searches only the rows read, comparing through keyOf() so that an
        // integer and its text form meet; otherwise the hash index of findIndexed() finds the
        // storage row.
        if (m_pageSize > 0) {
            const Field& kf = field(keyField);
            const QString wanted = keyOf(key);
            for (int r = 0; r < m_order.size(); ++r)
                if (keyOf(m_rows.cell(m_order[r], kf.column)) == wanted) {
                    m_cur = r;
                    break;
                }
        } else {
            const int storage = findIndexed(keyField, key);
            // findIndexed() returns a storage row, turned here into its view position.
            if (storage >= 0)
                m_cur = int(m_order.indexOf(storage));
        }
    }
    m_bof = m_eof = m_order.isEmpty();
    Q_EMIT dataReset();
    scrolled();
}

void Dataset::setState(State s)
{
    // stateChanged is emitted only for an actual change.
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

void Dataset::scrolled()
{
    // currentChanged is what details follow through onMasterMoved().
    Q_EMIT currentChanged(m_cur);
    if (afterScroll)
        afterScroll(*this);
}

// ---------------------------------------------------------------------------------------------

void Dataset::setCurrentRow(int row)
{
    // The row is clamped: with 10 rows, 15 becomes 9.
    if (!isOpen() || m_order.isEmpty())
        return;
    row = std::clamp(row, 0, int(m_order.size()) - 1);
    // Staying on the current row only clears the begin and end flags and emits nothing; while
    // editing it keeps the edit open.
    if (row == m_cur && !isEditing()) {
        m_bof = m_eof = false;
        return;
    }
    if (row == m_cur)
        return;
    // The storage row is taken before checkBrowseMode(), whose cancel of an insert removes a view
    // row and shifts the positions after it.
    const int storage = storageRow(row);
    checkBrowseMode();
    // A cancelled insert removes its row, which can shift the target.
    const int now = int(m_order.indexOf(storage));
    m_cur = now >= 0 ? now : std::clamp(row, 0, int(m_order.size()) - 1);
    if (m_order.isEmpty())
        m_cur = -1;
    m_bof = m_eof = false;
    scrolled();
}

void Dataset::first()
{
    if (!isOpen())
        return;
    // scrolled() fires only when the current row changes; bof stays set even then.
    checkBrowseMode();
    if (m_order.isEmpty()) {
        m_bof = m_eof = true;
        return;
    }
    const bool moved = m_cur != 0;
    m_cur = 0;
    m_bof = true;
    m_eof = false;
    if (moved)
        scrolled();
}

void Dataset::last()
{
    if (!isOpen())
        return;
    checkBrowseMode();
    // Every remaining page is read first, so the last row is the statement's last; a windowed
    // dataset stays in its window.
    fetchAll();
    if (m_order.isEmpty()) {
        m_bof = m_eof = true;
        return;
    }
    const int target = int(m_order.size()) - 1;
    const bool moved = m_cur != target;
    m_cur = target;
    m_eof = true;
    m_bof = false;
    if (moved)
        scrolled();
}

void Dataset::next()
{
    if (!isOpen())
        return;
    checkBrowseMode();
    // A walk through a paged dataset goes on into the rows not read yet, as a walk through a loaded
    // one meets every row.
    if (m_cur + 1 >= m_order.size() && canFetchMore())
        fetchMore();
    // Going past the last row sets eof and emits nothing.
    if (m_cur + 1 >= m_order.size()) {
        m_eof = true;
        return;
    }
    ++m_cur;
    m_bof = false;
    m_eof = false;
    scrolled();
}

void Dataset::prior()
{
    if (!isOpen())
        return;
    checkBrowseMode();
    // Going before the first row sets bof and emits nothing.
    if (m_cur <= 0) {
        m_bof = true;
        return;
    }
    --m_cur;
    m_bof = false;
    m_eof = false;
    scrolled();
}

bool Dataset::locate(const QString& fieldName, const QVariant& v)
{
    if (!isOpen() || m_order.isEmpty())
        return false;
    const Field& f = field(fieldName);
    // Lookup and calculated fields have no stored column: all rows are read and each computed
    // value compared through compareValues().
    if (f.kind != FieldKind::Data) {
        fetchAll();
        for (int r = 0; r < m_order.size(); ++r)
            if (compareValues(valueAt(r, fieldName), v, f.type) == 0) {
                setCurrentRow(r);
                return true;
            }
        return false;
    }
    QVariant stored;
    try {
        // The value is converted as setValue() would store it, so Integer "7" looks for 7 and a
        // typed date for its stored text.
        stored = toStorage(f, v);
    } catch (const ValueError&) {
        return false; // a value no row can hold
    }
    // A null never matches, as findLoaded() skips null cells.
    if (stored.isNull())
        return false;
    // The rows read first, then page after page until the row turns up.
    int from = 0;
    // Each pass searches only the rows the last page added; without paging canFetchMore() ends the
    // loop after one pass.
    for (;;) {
        const int r = findLoaded(f, stored, from);
        if (r >= 0) {
            setCurrentRow(r);
            return true;
        }
        if (!canFetchMore())
            return false;
        from = int(m_order.size());
        fetchMore();
    }
}

int Dataset::findLoaded(const Field& f, const QVariant& stored, int from) const
{
    // Text, Memo and Date cells match only when their stored text is equal with its case; other
    // types go through compareValues(). Returns a view position.
    const bool text = f.type == FieldType::Text || f.type == FieldType::Memo || f.type == FieldType::Date;
    const QString storedText = text ? stored.toString() : QString();
    for (int r = from; r < m_order.size(); ++r) {
        const QVariant cell = m_rows.cell(m_order[r], f.column);
        if (cell.isNull())
            continue;
        if (text ? cell.toString() == storedText : compareValues(cell, stored, f.type) == 0)
            return r;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------

int Dataset::fieldIndex(const QString& name) const
{
    // An index into the field list, or -1 for an unknown name or a data field the statement has no
    // column for.
    return hasField(name) ? m_fieldIndex.value(name.toUpper(), -1) : -1;
}

QVariant Dataset::valueAtIndex(int row, int index) const
{
    if (index < 0 || index >= m_fields.size())
        return {};
    const Field& f = m_fields[index];
    // Data fields are read straight from the stored row, without looking the name up again.
    if (f.kind == FieldKind::Data)
        return storedValue(storageRow(row), f);
    return valueAt(row, f.name);
}

QVariant Dataset::storedValue(int storage, const Field& f) const
{
    if (f.column < 0 || storage < 0)
        return {};
    // The row being edited reads from the buffer, so changes show before they are posted.
    const bool editingThis = isEditing() && storage == storageRow(m_cur) && !m_buffer.isEmpty();
    return editingThis ? m_buffer[f.column] : m_rows.cell(storage, f.column);
}

QVariant Dataset::value(const QString& fieldName) const
{
    if (m_cur < 0)
        return {};
    return valueAt(m_cur, fieldName);
}

QVariant Dataset::valueAt(int row, const QString& fieldName) const
{
    const Field& f = field(fieldName);
    // `row` is a view position; one out of range reads null.
    const int storage = storageRow(row);
    if (storage < 0)
        return {};
    switch (f.kind) {
    case FieldKind::Data:
        return storedValue(storage, f);
    case FieldKind::Calculated:
        return f.calc ? f.calc(*this, row) : QVariant();
    case FieldKind::Lookup: {
        if (!f.lookupDataset || !f.lookupDataset->isOpen())
            return {};
        // The key is read through valueAt(), so a key being edited already shows its new looked-up
        // text.
        const QVariant key = valueAt(row, f.keyField);
        if (key.isNull())
            return {};
        // findIndexed() reads every row of the lookup dataset the first time and returns a storage
        // row, whose stored cell is read directly.
        const int target = f.lookupDataset->findIndexed(f.lookupKey, key);
        if (target < 0)
            return {};
        const Field& rf = f.lookupDataset->field(f.lookupResult);
        return f.lookupDataset->m_rows.cell(target, rf.column);
    }
    }
    return {};
}

QDateTime Dataset::dateTime(const QString& f) const
{
    // The current row's stored date turned back into a date-time.
    return dates::fromStored(value(f));
}

QString Dataset::displayText(int row, const QString& fieldName) const
{
    const Field& f = field(fieldName);
    const QVariant v = valueAt(row, fieldName);
    if (v.isNull())
        return QString();
    // Integers with a display format go through formatNumber() as doubles; a Bool format that does
    // not split into exactly two parts falls back to SI and NO.
    switch (f.type) {
    case FieldType::Money:
        return formatMoney(Money::fromVariant(v), f.displayFormat);
    case FieldType::Double:
        return f.displayFormat.isEmpty() ? QString::number(v.toDouble())
                                         : formatNumber(v.toDouble(), f.displayFormat);
    case FieldType::Integer:
    case FieldType::AutoInc:
        return f.displayFormat.isEmpty() ? v.toString() : formatNumber(v.toDouble(), f.displayFormat);
    case FieldType::Bool: {
        const QStringList parts = f.displayFormat.split(u';');
        const bool b = v.toBool();
        if (parts.size() == 2)
            return b ? parts[0] : parts[1];
        return b ? QStringLiteral("SI") : QStringLiteral("NO");
    }
    case FieldType::Date: {
        const QDateTime dt = dates::fromStored(v);
        return f.displayFormat.isEmpty() ? dates::formatShort(v) : dates::formatMask(dt, f.displayFormat);
    }
    case FieldType::Blob:
        return QStringLiteral("(BLOB)");
    default:
        return v.toString();
    }
}

namespace {

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

bool isFloating(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// A value given to an integer column: whole, and within 32 bits.
qint32 checkedInteger(const QVariant& v)
{
    // Text is parsed by numbers::parseInteger(); a whole double such as 3.0 gives 3, while 3.5 and
    // 3e9 are refused.
    if (isText(v))
        return numbers::parseInteger(v.toString());
    if (isFloating(v)) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw ValueError(numbers::notANumberMessage());
        if (d != std::trunc(d))
            throw ValueError(numbers::notAnIntegerMessage());
        if (d < -2147483648.0 || d > 2147483647.0)
            throw ValueError(numbers::outOfRangeMessage());
        return qint32(d);
    }
    // An unsigned 64-bit value is checked before it is converted to a signed one.
    if (v.typeId() == QMetaType::ULongLong && v.toULongLong() > 2147483647ULL)
        throw ValueError(numbers::outOfRangeMessage());
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        throw ValueError(numbers::notANumberMessage());
    if (n < -2147483648LL || n > 2147483647LL)
        throw ValueError(numbers::outOfRangeMessage());
    return qint32(n);
}

// A value given to a real column: finite, and no more digits than are stored and shown back.
double checkedReal(const QVariant& v)
{
    // Text is parsed by numbers::parseReal(); other values must be finite and below 1e15 in size,
    // so 999999999999999 passes and 1e15 is refused.
    if (isText(v))
        return numbers::parseReal(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw ValueError(numbers::notANumberMessage());
    if (std::fabs(d) >= 1e15)
        throw ValueError(numbers::outOfRangeMessage());
    return d;
}

Money checkedMoney(const QVariant& v)
{
    // A NaN is refused before it is turned into an amount; text is parsed as the user types it.
    if (isFloating(v) && std::isnan(v.toDouble()))
        throw ValueError(numbers::notANumberMessage());
    const Money m = isText(v) ? Money::parseTyped(v.toString()) : Money::fromVariant(v);
    // An amount outside the range isStorable() accepts is refused as out of range.
    if (!m.isStorable())
        throw ValueError(numbers::outOfRangeMessage());
    return m;
}

} // namespace

QVariant Dataset::asRead(const Field&, const QVariant& v)
{
    // A date-time read back by writeBack() is turned into the stored text, so the buffer holds the
    // same form as rows read through the cursor; other values are kept as they come.
    if (v.typeId() == QMetaType::QDateTime)
        return v.isNull() ? QVariant() : QVariant(dates::toStored(v.toDateTime()));
    return v;
}

QVariant Dataset::toStorage(const Field& f, const QVariant& v) const
{
    // Null and invalid values clear the field whatever its type.
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (f.type) {
    case FieldType::Money:
        // A blank typed amount clears the field; any other amount is stored as Money's integer
        // units.
        if (isText(v) && v.toString().trimmed().isEmpty())
            return QVariant();
        return QVariant::fromValue<qlonglong>(checkedMoney(v).units());
    case FieldType::Bool:
        // Text is true only for "SI" or "true" without case or exactly "1"; any other text, such
        // as "NO", stores 0.
        if (v.typeId() == QMetaType::QString)
            return v.toString().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0 ||
                           v.toString() == QLatin1String("1") ||
                           v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                       ? 1
                       : 0;
        return v.toBool() ? 1 : 0;
    case FieldType::Date: {
        QDateTime dt;
        // A null date or date-time clears the field, as an empty box does.
        if (v.typeId() == QMetaType::QDate) {
            if (v.toDate().isNull())
                return QVariant();
            dt = QDateTime(v.toDate(), QTime(0, 0));
        } else if (v.typeId() == QMetaType::QDateTime) {
            if (v.toDateTime().isNull())
                return QVariant();
            dt = v.toDateTime();
        } else {
            const QString text = v.toString().trimmed();
            if (text.isEmpty())
                return QVariant();
            // Text is the stored form or what a grid cell shows ("dd/mm/yyyy"); the file keeps one
            // form, or julianday() and comparisons in SQL go wrong.
            dt = dates::fromStored(text);
            if (!dt.isValid()) {
                const QDate d = dates::parseShort(text);
                if (d.isValid())
                    dt = QDateTime(d, QTime(0, 0));
            }
        }
        // A text that is neither the stored form nor "dd/mm/yyyy", or a date outside the range
        // dates::isStorable() accepts, is refused.
        if (!dt.isValid() || !dates::isStorable(dt.date()))
            throw ValueError(dates::invalidDateMessage());
        return dates::toStored(dt);
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
        // Blank text clears the field; otherwise the value is checked to fit 32 bits and kept as a
        // 64-bit integer.
        return v.toString().trimmed().isEmpty() ? QVariant()
                                                : QVariant::fromValue<qlonglong>(checkedInteger(v));
    case FieldType::Double:
        return v.toString().trimmed().isEmpty() ? QVariant() : QVariant(checkedReal(v));
    case FieldType::Blob:
        return v.toByteArray();
    case FieldType::Text:
    case FieldType::Memo: {
        // Text and Memo keep the value's text, upper-cased when the field asks.
        QString s = v.toString();
        if (f.upperCase)
            s = s.toUpper();
        return s;
    }
    }
    return v;
}

QVariant Dataset::storedForm(const QString& fieldName, const QVariant& v) const
{
    const Field& f = field(fieldName);
    const QVariant stored = toStorage(f, v);
    // Only Text fields with a size are checked: with a size of 10, an 11-character value throws
    // DbError; Memo is never checked.
    if (f.type == FieldType::Text && f.size > 0 && stored.toString().size() > f.size)
        throw DbError(QStringLiteral("El valor de %1 es demasiado largo (máximo %2 caracteres).")
                          .arg(f.name)
                          .arg(f.size));
    return stored;
}

void Dataset::setValue(const QString& fieldName, const QVariant& v)
{
    if (!isOpen())
        throw DbError(QStringLiteral("%1: el conjunto de datos está cerrado.").arg(objectName()));
    const Field& f = field(fieldName);
    if (f.kind == FieldKind::Calculated)
        throw DbError(QStringLiteral("El campo %1 no se puede modificar.").arg(f.name));
    if (f.kind == FieldKind::Lookup) {
        // Choosing a looked-up value stores its key.
        Dataset* l = f.lookupDataset;
        // Choosing a lookup value stores the key of the first lookup row whose result text equals
        // it exactly; when no row has it, the key field is set to null.
        if (!l || !l->isOpen())
            return;
        QVariant key;
        const Field& rf = l->field(f.lookupResult);
        const Field& kf = l->field(f.lookupKey);
        for (int r = 0; r < l->m_rows.size(); ++r)
            if (l->m_rows.cell(r, rf.column).toString() == v.toString()) {
                key = l->m_rows.cell(r, kf.column);
                break;
            }
        setValue(f.keyField, key);
        return;
    }
    if (f.column < 0)
        throw DbError(kNotFound.arg(fieldName, objectName()));
    // Setting a value with no current row starts a new one, and on a row in Browse it starts an
    // edit.
    if (m_cur < 0 && m_state != State::Insert)
        append();
    if (!isEditing())
        edit();
    const QVariant stored = storedForm(f.name, v);
    QVariant& slot = m_buffer[f.column];
    // Null-ness is compared too, so a null and a non-null value never count as the same.
    if (slot == stored && slot.isNull() == stored.isNull())
        return;
    slot = stored;
    // m_changed marks the column for writeBack()'s UPDATE; m_modified makes checkBrowseMode() post
    // instead of cancel.
    m_changed[f.column] = true;
    m_modified = true;
    Q_EMIT rowChanged(m_cur);
    Q_EMIT valueChanged(f.name);
}

// ---------------------------------------------------------------------------------------------

void Dataset::edit()
{
    // With no current row an edit starts an insert instead; beforeEdit may throw to refuse.
    if (!isOpen())
        throw DbError(QStringLiteral("%1: el conjunto de datos está cerrado.").arg(objectName()));
    if (isEditing())
        return;
    if (m_cur < 0) {
        append();
        return;
    }
    if (m_readOnly)
        throw DbError(QStringLiteral("%1: no se puede modificar.").arg(objectName()));
    if (beforeEdit)
        beforeEdit(*this);
    // The buffer starts as a copy of the stored row, and m_original keeps what was read for the
    // check in writeBack().
    m_buffer = m_rows.row(storageRow(m_cur));
    m_original = m_buffer;
    m_changed = QVector<bool>(m_dataColumns, false);
    m_modified = false;
    setState(State::Edit);
}

void Dataset::append()
{
    // The new row goes at the end of the store and of the view and is counted in m_localRows.
    if (!isOpen())
        throw DbError(QStringLiteral("%1: el conjunto de datos está cerrado.").arg(objectName()));
    if (m_readOnly)
        throw DbError(QStringLiteral("%1: no se puede modificar.").arg(objectName()));
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    QVector<QVariant> row(m_dataColumns);
    // Yes/no columns are never null: false unless set.
    for (const Field& f : m_fields)
        if (f.kind == FieldKind::Data && f.column >= 0 && f.type == FieldType::Bool)
            row[f.column] = 0;
    m_rows.append(row);
    m_order.append(int(m_rows.size() - 1));
    ++m_localRows;
    m_cur = int(m_order.size() - 1);
    m_buffer = row;
    m_original = row;
    m_changed = QVector<bool>(m_dataColumns, false);
    // Bool columns start at 0 and count as changed.
    for (const Field& f : m_fields)
        if (f.kind == FieldKind::Data && f.column >= 0 && f.type == FieldType::Bool)
            m_changed[f.column] = true;
    m_modified = false;
    m_bof = m_eof = false;
    setState(State::Insert);
    Q_EMIT rowInserted(m_cur);
    // A detail's new row takes its master's current key, which setValue() stores in the buffer.
    if (m_master && !m_detailField.isEmpty() && m_master->isOpen() && !m_master->isEmpty())
        setValue(m_detailField, m_master->value(m_masterField));
    if (afterInsert)
        afterInsert(*this);
    // Reset after the master's key and afterInsert, so a new row nobody touched is cancelled, not
    // posted, by checkBrowseMode().
    m_modified = false;
    scrolled();
}

void Dataset::checkBrowseMode()
{
    // A pending change of a detail is saved before its master moves, not dropped with the re-read.
    for (const QPointer<Dataset>& detail : std::as_const(m_details))
        if (detail)
            detail->checkBrowseMode();
    if (!isEditing())
        return;
    // A modified row is posted, which may throw and leave the edit open; an unmodified one is
    // cancelled.
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::addPostCheck(QObject* owner, std::function<void()> check)
{
    // The check runs at every post while `owner` lives, before beforePost; it refuses the post by
    // throwing.
    m_postChecks.append({QPointer<QObject>(owner), std::move(check)});
}

void Dataset::post()
{
    if (!isEditing())
        return;
    // Checks of destroyed owners are dropped, and the list is copied so a check may add others
    // while the copy runs.
    m_postChecks.removeIf([](const auto& c) { return c.first.isNull(); });
    const auto checks = m_postChecks;
    for (const auto& c : checks)
        if (c.first)
            c.second();
    if (beforePost)
        beforePost(*this);
    // Without a transaction of its own, a failed after-post event leaves the row already written.
    if (!m_postInTransaction) {
        finishPost();
        return;
    }
    // Kept to put the row back as it was when the write or the after-post event fails.
    const State state = m_state;
    const int row = m_cur;
    const int storage = storageRow(m_cur);
    const QVector<QVariant> stored = m_rows.row(storage);
    const QVector<QVariant> buffer = m_buffer;
    const QVector<bool> changed = m_changed;
    const bool modified = m_modified;
    // The write and afterPost run in one transaction: a throw from either undoes both, and the
    // row, buffer and state go back to where they were so the user can post again.
    Transaction tx(m_db);
    try {
        finishPost();
        tx.commit();
    } catch (...) {
        // The after-post event may have re-read the rows; then there is nothing to put back.
        if (isOpen() && m_cur == row && storageRow(row) == storage && storage < m_rows.size()) {
            m_rows.setRow(storage, stored);
            m_buffer = buffer;
            m_changed = changed;
            m_modified = modified;
            invalidateIndexes();
            setState(state);
            Q_EMIT rowChanged(m_cur);
        }
        throw;
    }
}

void Dataset::finishPost()
{
    // writeBack() throws before anything here changes, so a failed write leaves the edit open.
    writeBack();
    const int storage = storageRow(m_cur);
    // After an insert the buffer holds what the engine gave the row (autonumber, defaults) before
    // it becomes the stored row.
    m_rows.setRow(storage, m_buffer);
    m_buffer.clear();
    m_modified = false;
    invalidateIndexes();
    setState(State::Browse);
    // The state is Browse before afterPost runs.
    Q_EMIT rowChanged(m_cur);
    if (afterPost)
        afterPost(*this);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    // An edited row just drops its buffer; a new row is removed from the store and the view.
    const bool wasInsert = m_state == State::Insert;
    m_buffer.clear();
    m_modified = false;
    if (wasInsert) {
        const int row = m_cur;
        const int storage = storageRow(row);
        m_order.removeAt(row);
        m_rows.removeAt(storage);
        --m_localRows;
        // Storage rows after the removed one move down one: removing storage row 5 turns view
        // entries 6 and 7 into 5 and 6.
        for (int& s : m_order)
            if (s > storage)
                --s;
        m_cur = m_order.isEmpty() ? -1 : std::min(row, int(m_order.size()) - 1);
        setState(State::Browse);
        Q_EMIT rowRemoved(row);
        invalidateIndexes();
        if (afterCancel)
            afterCancel(*this);
        scrolled();
        return;
    }
    setState(State::Browse);
    Q_EMIT rowChanged(m_cur);
    if (afterCancel)
        afterCancel(*this);
}

void Dataset::remove()
{
    if (!isOpen() || m_cur < 0)
        return;
    // Removing a new row only cancels it; nothing reaches the engine.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // beforeDelete runs before the read-only check and may throw to refuse.
    if (beforeDelete)
        beforeDelete(*this);
    if (m_readOnly || m_table.isEmpty())
        throw DbError(QStringLiteral("%1: no se puede eliminar.").arg(objectName()));
    // The edit is dropped, so the key comes from the row as read, not from the buffer.
    if (isEditing())
        cancel();
    const int storage = storageRow(m_cur);
    QStringList where;
    QVariantMap params;
    // The row is deleted by each of its key columns as stored.
    for (int i = 0; i < m_key.size(); ++i) {
        const Field& kf = field(m_key[i]);
        where << QStringLiteral("%1 = :k%2").arg(m_db.name(m_key[i])).arg(i);
        params.insert(QStringLiteral("k%1").arg(i), m_rows.cell(storage, kf.column));
    }
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2")
                  .arg(m_db.name(m_table), where.join(QStringLiteral(" AND "))),
              params);
    const int row = m_cur;
    m_order.removeAt(row);
    m_rows.removeAt(storage);
    // The engine has one row fewer before the next page, and the count one fewer.
    if (m_fetched > 0)
        --m_fetched;
    // m_localRows also goes down, so totalRowCount() counts one row fewer.
    --m_localRows;
    for (int& s : m_order)
        if (s > storage)
            --s;
    m_cur = m_order.isEmpty() ? -1 : std::min(row, int(m_order.size()) - 1);
    invalidateIndexes();
    Q_EMIT rowRemoved(row);
    if (afterDelete)
        afterDelete(*this);
    scrolled();
}

void Dataset::writeBack()
{
    // Only a dataset with an update table and not read-only writes.
    if (m_table.isEmpty() || m_readOnly)
        throw DbError(QStringLiteral("%1: no se puede guardar.").arg(objectName()));
    const TableDef* table = schema::table(m_table);
    if (m_state == State::Insert) {
        QStringList cols, values;
        QVariantMap params;
        int n = 0;
        // Each writable data field with a value goes in the INSERT; a Bool left null goes in as 0,
        // and with no value at all the row gets DEFAULT VALUES.
        for (const Field& f : m_fields) {
            if (f.kind != FieldKind::Data || f.column < 0 || !f.writable)
                continue;
            const QVariant& v = m_buffer[f.column];
            if (v.isNull() && f.type != FieldType::Bool)
                continue;
            const ColumnDef* def = schema::column(m_table, f.name);
            cols << m_db.name(def->name);
            values << QStringLiteral(":v%1").arg(n);
            params.insert(QStringLiteral("v%1").arg(n++),
                          f.type == FieldType::Bool && v.isNull() ? QVariant(0) : v);
        }
        QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_db.name(m_table))
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(m_db.name(m_table), cols.join(u','), values.join(u','));
        // Read back what the engine gave the row (the autonumber, defaults).
        QVariantMap keyParams;
        QStringList where;
        QString autoKey;
        // The table's autonumber column, when it is part of the key, is what insertReturningKey()
        // reports; without one the row is found again by the key values the buffer holds.
        for (const ColumnDef& c : table->columns)
            if (c.type == FieldType::AutoInc && m_key.contains(c.name))
                autoKey = c.name;
        if (!autoKey.isEmpty()) {
            const QVariant key = m_db.insertReturningKey(sql, params, autoKey);
            where << QStringLiteral("%1 = :rid").arg(m_db.name(autoKey));
            keyParams.insert(QStringLiteral("rid"), key);
        } else {
            m_db.exec(sql, params);
            for (int i = 0; i < m_key.size(); ++i) {
                where << QStringLiteral("%1 = :k%2").arg(m_db.name(m_key[i])).arg(i);
                keyParams.insert(QStringLiteral("k%1").arg(i), m_buffer[field(m_key[i]).column]);
            }
        }
        QSqlQuery back = m_db.exec(QStringLiteral("SELECT * FROM %1 WHERE %2")
                                       .arg(m_db.name(m_table), where.join(QStringLiteral(" AND "))),
                                   keyParams);
        // The values read back replace the buffer's cells by column name; columns this statement
        // does not have are skipped.
        if (back.next()) {
            const QSqlRecord rec = back.record();
            for (int i = 0; i < rec.count(); ++i) {
                const auto it = m_fieldIndex.constFind(rec.fieldName(i).toUpper());
                if (it != m_fieldIndex.constEnd() && m_fields[*it].kind == FieldKind::Data &&
                    m_fields[*it].column >= 0)
                    m_buffer[m_fields[*it].column] = asRead(m_fields[*it], back.value(i));
            }
        }
        return;
    }
    // Edit: only the changed columns, and only if they still hold what was read.
    QStringList sets, where;
    QVariantMap params;
    int n = 0;
    // Each changed column that really differs from what was read gets "col = :vN" and a condition
    // that it still holds :oN; two changes give "UPDATE t SET a = :v0, b = :v1 WHERE <a unchanged>
    // AND <b unchanged> AND k = :k0".
    for (const Field& f : m_fields) {
        if (f.kind != FieldKind::Data || f.column < 0 || !f.writable || !m_changed.value(f.column))
            continue;
        if (m_buffer[f.column] == m_original[f.column] &&
            m_buffer[f.column].isNull() == m_original[f.column].isNull())
            continue;
        const ColumnDef* def = schema::column(m_table, f.name);
        sets << QStringLiteral("%1 = :v%2").arg(m_db.name(def->name)).arg(n);
        params.insert(QStringLiteral("v%1").arg(n), m_buffer[f.column]);
        // Binary: a change of letter case by another workstation is a change too.
        where << sqlexpr::unchanged(m_db, m_db.name(def->name), def->type, QStringLiteral(":o%1").arg(n));
        params.insert(QStringLiteral("o%1").arg(n), m_original[f.column]);
        ++n;
    }
    // With nothing changed no statement runs and the row counts as saved.
    if (sets.isEmpty())
        return;
    // The key comes from the original values, so a row whose key was edited is still found.
    for (int i = 0; i < m_key.size(); ++i) {
        const Field& kf = field(m_key[i]);
        where << QStringLiteral("%1 = :k%2").arg(m_db.name(m_key[i])).arg(i);
        params.insert(QStringLiteral("k%1").arg(i), m_original[kf.column]);
    }
    QSqlQuery q = m_db.exec(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(m_db.name(m_table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
        params);
    // No row affected means another workstation changed one of these columns or removed the row
    // since it was read.
    if (q.numRowsAffected() == 0)
        throw DbError(QStringLiteral("No se puede guardar: otro usuario modificó o eliminó este registro. "
                                     "Actualice los datos e intente de nuevo."));
}

// ---------------------------------------------------------------------------------------------

QString Dataset::keyOf(const QVariant& v)
{
    // Turns a value into the text the hash indexes and refresh() compare: 7, 7.0 and "7" all give
    // "7", while "07" stays as its own text; other texts are case-folded, so "Abc" and "ABC" meet.
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Whole values inside 64 bits meet their integer; others (and NaN) keep their digits.
        if (std::fabs(d) < 9223372036854775808.0 && d == std::trunc(d))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    default: {
        // Numeric text ("7") must meet the integer 7, as the engine compares them.
        const QString s = v.toString();
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        if (ok && QString::number(n) == s.trimmed())
            return QString::number(n);
        return s.toCaseFolded();
    }
    }
}

int Dataset::findIndexed(const QString& fieldName, const QVariant& key) const
{
    // Returns a storage row, not a view position, or -1 when the dataset is closed, the field has
    // no column or no row holds the key.
    if (!isOpen())
        return -1;
    const Field& f = field(fieldName);
    if (f.kind != FieldKind::Data || f.column < 0)
        return -1;
    const QString upper = f.name.toUpper();
    // One hash per field is built at first use and kept until invalidateIndexes(); rows are walked
    // from last to first so that, among equal keys, the earliest storage row is the one kept.
    auto it = m_indexes.find(upper);
    if (it == m_indexes.end()) {
        // An index over part of the rows would miss the others: the rest is read first.
        if (canFetchMore()) {
            const_cast<Dataset*>(this)->fetchAll();
            it = m_indexes.end();
        }
        QHash<QString, int> index;
        index.reserve(m_rows.size());
        for (int i = int(m_rows.size()) - 1; i >= 0; --i)
            index.insert(keyOf(m_rows.cell(i, f.column)), i);
        it = m_indexes.insert(upper, index);
    }
    return it->value(keyOf(key), -1);
}

void Dataset::invalidateIndexes() const
{
    // Called after every change to the rows or their order, so no index holds stale storage rows.
    m_indexes.clear();
}

void Dataset::setSort(const QString& sortText)
{
    // The field is checked before anything changes: an unknown name throws from field(), and
    // lookup or calculated fields cannot be sorted.
    const QString s = sortText.simplified();
    if (!s.isEmpty()) {
        const QString name = s.section(u' ', 0, 0);
        const Field& f = field(name);
        if (f.kind != FieldKind::Data)
            throw DbError(QStringLiteral("No se puede ordenar por el campo %1.").arg(name));
    }
    checkBrowseMode();
    // A paged dataset re-reads from the first page in the engine's order and goes back to its
    // previous sort when the re-read fails; a closed one only keeps the text for its next open.
    if (m_pageSize > 0) {
        // Every row in the engine's order, from the first page.
        const QString before = m_sort;
        m_sort = sortText;
        if (!isOpen())
            return;
        try {
            requery();
        } catch (...) {
            m_sort = before;
            throw;
        }
        return;
    }
    // In memory the current row is kept by its storage row; an empty sort text puts the rows back
    // in the order read.
    const int storage = storageRow(m_cur);
    m_sort = sortText;
    if (s.isEmpty()) {
        for (int i = 0; i < m_order.size(); ++i)
            m_order[i] = i;
    } else {
        applySort();
    }
    if (storage >= 0)
        m_cur = int(m_order.indexOf(storage));
    Q_EMIT dataReset();
    Q_EMIT currentChanged(m_cur);
}

void Dataset::applySort()
{
    // The view order is reset first and sorted stably, so rows that compare equal keep the order
    // they were read in.
    const QString s = m_sort.simplified();
    const QString name = s.section(u' ', 0, 0);
    const bool desc = s.section(u' ', 1, 1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    const Field& f = field(name);
    if (f.kind != FieldKind::Data || f.column < 0)
        throw DbError(QStringLiteral("No se puede ordenar por el campo %1.").arg(name));
    const int c = f.column;
    const FieldType t = f.type;
    for (int i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    const bool text = t == FieldType::Text || t == FieldType::Memo || t == FieldType::Date;
    // Non-text columns go through compareValues(), nulls first going up.
    if (!text) {
        // The column is read out once, not at every comparison.
        QVector<QVariant> values(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i)
            values[i] = m_rows.cell(i, c);
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            const int r = compareValues(values[a], values[b], t);
            return desc ? r > 0 : r < 0;
        });
        return;
    }
    // Texts are folded once, not at every comparison: large grids sort at once.
    QVector<QString> keys(m_rows.size());
    QVector<bool> nulls(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        const QVariant v = m_rows.cell(i, c);
        nulls[i] = v.isNull();
        keys[i] = nulls[i] ? QString() : v.toString().toCaseFolded();
    }
    // Nulls go first going up and last going down; "b", null and "A" sort up as null, "A", "b".
    // Dates sort as their stored text.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        int r;
        if (nulls[a] || nulls[b])
            r = nulls[a] == nulls[b] ? 0 : (nulls[a] ? -1 : 1);
        else
            r = keys[a].compare(keys[b]);
        return desc ? r > 0 : r < 0;
    });
}

} // namespace velmora
