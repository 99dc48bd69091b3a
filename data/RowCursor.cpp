#include "data/RowCursor.h"

#include "data/Database.h"
#include "data/Dates.h"
#include "data/SqlEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QVector>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velmora {

namespace rowcursor {

bool isNullValue(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isNull();
    case QMetaType::QByteArray:
        return v.toByteArray().isNull();
    case QMetaType::QDate:
        return v.toDate().isNull();
    case QMetaType::QDateTime:
        return v.toDateTime().isNull();
    case QMetaType::QTime:
        return v.toTime().isNull();
    default:
        return false;
    }
}

} // namespace rowcursor

// ---------------------------------------------------------------------------------------------
// SQLite: the statement on the connection's own handle. Values as the Qt driver reads them: every
// integer as a 64-bit integer, reals as doubles, texts, blobs, and nulls typed as text.

namespace {

class SqliteCursor final : public RowCursor
{
public:
    SqliteCursor(Database& db, sqlite3* handle, const QString& sql, const QVariantMap& params)
        : m_db(db), m_handle(handle)
    {
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            fail(QCoreApplication::translate("QSQLiteResult", "Unable to execute statement"), rc);
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            const int index = sqlite3_bind_parameter_index(m_stmt, (u':' + it.key()).toUtf8().constData());
            if (index > 0)
                bind(index, db.engine().bindable(it.value()));
        }
        m_columns = sqlite3_column_count(m_stmt);
        // A refusal while running shows here, as it does when the driver runs the statement.
        m_pending = step();
        m_first = true;
    }
    ~SqliteCursor() override { sqlite3_finalize(m_stmt); }

    int columnCount() const override { return m_columns; }
    QString columnName(int column) const override
    {
        // As the driver names it: without the quotes a statement may have put around it.
        return QString::fromUtf8(sqlite3_column_name(m_stmt, column)).remove(u'"');
    }

    bool next() override
    {
        if (m_first) {
            m_first = false;
            return m_pending;
        }
        if (!m_pending)
            return false;
        m_pending = step();
        return m_pending;
    }

    void appendTo(RowStore& store) override
    {
        RowWriter& w = m_writer;
        w.clear();
        for (int i = 0; i < m_columns; ++i) {
            switch (sqlite3_column_type(m_stmt, i)) {
            case SQLITE_INTEGER:
                w.int64(sqlite3_column_int64(m_stmt, i));
                break;
            case SQLITE_FLOAT:
                w.real(sqlite3_column_double(m_stmt, i));
                break;
            case SQLITE_NULL:
                w.null(QMetaType::QString);
                break;
            case SQLITE_BLOB: {
                const char* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
                w.bytes(data, sqlite3_column_bytes(m_stmt, i));
                break;
            }
            default: {
                const char* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
                w.text(data, sqlite3_column_bytes(m_stmt, i));
                break;
            }
            }
        }
        store.append(w);
    }

private:
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"), rc);
    }

    [[noreturn]] void fail(const QString& what, int rc)
    {
        const QString engineText = QString::fromUtf8(sqlite3_errmsg(m_handle));
        m_db.fail(QSqlError(what, engineText, QSqlError::StatementError, QString::number(rc)));
    }

    void bind(int index, const QVariant& v)
    {
        if (rowcursor::isNullValue(v)) {
            sqlite3_bind_null(m_stmt, index);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
        case QMetaType::SChar:
            sqlite3_bind_int64(m_stmt, index, v.toLongLong());
            return;
        case QMetaType::ULongLong:
            sqlite3_bind_int64(m_stmt, index, qint64(v.toULongLong()));
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(m_stmt, index, v.toDouble());
            return;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            return;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text64(m_stmt, index, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
            return;
        }
        }
    }

    Database& m_db;
    sqlite3* m_handle;
    sqlite3_stmt* m_stmt = nullptr;
    int m_columns = 0;
    bool m_pending = false;
    bool m_first = false;
    RowWriter m_writer;
};

// ---------------------------------------------------------------------------------------------
// PostgreSQL: the statement with its values sent apart ($1, $2...), read as text (whole, or a row at a
// time when read forward), each value converted as the Qt driver converts it.

// Type oids of the server's catalogue.
enum : Oid
{
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    RegprocOid = 24,
    OidOid = 26,
    XidOid = 28,
    CidOid = 29,
    Float4Oid = 700,
    Float8Oid = 701,
    AbstimeOid = 702,
    ReltimeOid = 703,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    TimeTzOid = 1266,
    NumericOid = 1700
};

int metaTypeOf(Oid type)
{
    switch (type) {
    case BoolOid:
        return QMetaType::Bool;
    case Int8Oid:
        return QMetaType::LongLong;
    case Int2Oid:
    case Int4Oid:
    case OidOid:
    case RegprocOid:
    case XidOid:
    case CidOid:
        return QMetaType::Int;
    case NumericOid:
    case Float4Oid:
    case Float8Oid:
        return QMetaType::Double;
    case AbstimeOid:
    case ReltimeOid:
    case DateOid:
        return QMetaType::QDate;
    case TimeOid:
    case TimeTzOid:
        return QMetaType::QTime;
    case TimestampOid:
    case TimestampTzOid:
        return QMetaType::QDateTime;
    case ByteaOid:
        return QMetaType::QByteArray;
    default:
        return QMetaType::QString;
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "YYYY-MM-DD HH:MM:SS" of a timestamp without time zone in the stored text form: the bare date at
// midnight, else with its time to the second. False for any other shape (fractions, years past
// 9999, BC, infinity), which take the driver's own conversion.
bool storedTimestamp(const char* v, int n, RowWriter& w)
{
    if (n != 19 || v[4] != '-' || v[7] != '-' || v[10] != ' ' || v[13] != ':' || v[16] != ':')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!isDigit(v[i]))
            return false;
    if (std::memcmp(v + 11, "00:00:00", 8) == 0) {
        w.text(v, 10);
        return true;
    }
    char out[19];
    std::memcpy(out, v, 19);
    out[10] = 'T';
    w.text(out, 19);
    return true;
}

// The protocol's escape of a byte array sent as text.
QByteArray byteaText(const QByteArray& b)
{
    return QByteArrayLiteral("\\x") + b.toHex();
}

class PostgresCursor final : public RowCursor
{
public:
    PostgresCursor(Database& db, PGconn* conn, const QString& sql, const QVariantMap& params, bool forward)
        : m_db(db), m_conn(conn), m_forward(forward)
    {
        QVector<QByteArray> values;
        const QByteArray text = positional(sql, params, db.engine(), values);
        QVector<const char*> pointers;
        pointers.reserve(values.size());
        for (const QByteArray& v : std::as_const(values))
            pointers.append(v.isNull() ? nullptr : v.constData());
        if (m_forward) {
            // One row per result: the first one carries the columns (and no row when there is none).
            if (PQsendQueryParams(conn, text.constData(), int(pointers.size()), nullptr, pointers.constData(),
                                  nullptr, nullptr, 0) == 1) {
                PQsetSingleRowMode(conn);
                m_result = PQgetResult(conn);
                m_pending = true;
            }
            const ExecStatusType status = m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR;
            if (status != PGRES_SINGLE_TUPLE) {
                m_done = true;
                if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
                    failQuery(); // throws
                drain();
            }
            describe();
            return;
        }
        m_result = PQexecParams(conn, text.constData(), int(pointers.size()), nullptr, pointers.constData(),
                                nullptr, nullptr, 0);
        const ExecStatusType status = m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            failQuery(); // throws
        describe();
    }
    ~PostgresCursor() override
    {
        if (m_forward && !m_done) {
            // Dropped part way: the server stops sending instead of sending the rest to be thrown away.
            if (PGcancel* cancel = PQgetCancel(m_conn)) {
                char error[256];
                PQcancel(cancel, error, int(sizeof error));
                PQfreeCancel(cancel);
            }
            drain();
        }
        PQclear(m_result);
    }

    int columnCount() const override { return m_columns; }
    QString columnName(int column) const override { return m_names.value(column); }
    bool next() override
    {
        if (!m_forward)
            return ++m_row < m_rows;
        if (m_pending) {
            m_pending = false;
            if (!m_done) {
                m_row = 0;
                return true;
            }
            return false;
        }
        if (m_done)
            return false;
        PQclear(m_result);
        m_result = PQgetResult(m_conn);
        m_row = 0;
        const ExecStatusType status = m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR;
        if (status == PGRES_SINGLE_TUPLE)
            return true;
        m_done = true;
        if (status != PGRES_TUPLES_OK)
            failQuery(); // throws
        drain();
        return false;
    }

    void appendTo(RowStore& store) override
    {
        RowWriter& w = m_writer;
        w.clear();
        for (int i = 0; i < m_columns; ++i) {
            const Oid type = m_types[i];
            if (PQgetisnull(m_result, m_row, i)) {
                w.null(metaTypeOf(type));
                continue;
            }
            const char* v = PQgetvalue(m_result, m_row, i);
            const int n = PQgetlength(m_result, m_row, i);
            switch (metaTypeOf(type)) {
            case QMetaType::Bool:
                w.boolean(v[0] == 't');
                break;
            case QMetaType::Int:
                w.int32(std::atoi(v));
                break;
            case QMetaType::LongLong:
                // Signed whatever the sign (the Qt driver made positive ones unsigned): money reads
                // as the same 64-bit integer on both engines, in the store's compact form.
                w.int64(std::strtoll(v, nullptr, 10));
                break;
            case QMetaType::Double:
                w.real(real(v));
                break;
            case QMetaType::QDateTime:
                if (type == TimestampOid && storedTimestamp(v, n, w))
                    break;
                w.value(storedDate(type, v));
                break;
            case QMetaType::QByteArray: {
                size_t size = 0;
                unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &size);
                w.bytes(reinterpret_cast<const char*>(raw), qsizetype(size));
                PQfreemem(raw);
                break;
            }
            case QMetaType::QDate:
                w.value(QDate::fromString(QString::fromLatin1(v, n), Qt::ISODate));
                break;
            case QMetaType::QTime:
                w.value(QTime::fromString(QString::fromLatin1(v, n), Qt::ISODate));
                break;
            default:
                w.text(v, n);
                break;
            }
        }
        store.append(w);
    }

private:
    static double real(const char* v)
    {
        char* end = nullptr;
        const double d = std::strtod(v, &end);
        if (end != v && *end == '\0')
            return d;
        if (qstricmp(v, "NaN") == 0)
            return std::nan("");
        if (qstricmp(v, "Infinity") == 0)
            return HUGE_VAL;
        if (qstricmp(v, "-Infinity") == 0)
            return -HUGE_VAL;
        return d;
    }

    // A date and time of another shape, read as the driver reads it: a time zone when the text has
    // one, else as UTC (so no local clock change can make it invalid); stored as its wall time.
    static QVariant storedDate(Oid type, const char* v)
    {
        QString text = QString::fromLatin1(v);
        if (type == TimestampTzOid) {
            // "…+01": an offset in whole hours, which ISO parsing wants with its minutes.
            const qsizetype n = text.size();
            if (n > 3 && (text[n - 3] == u'+' || text[n - 3] == u'-'))
                text += QStringLiteral(":00");
        } else {
            text += u'Z';
        }
        const QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
        return dt.isValid() ? QVariant(dates::toStored(dt)) : QVariant(QMetaType(QMetaType::QDateTime));
    }

    // `sql` with $n in place of each :name outside quotes (a '::' cast is left alone; a name used
    // twice is one parameter), and the values as text in the server's input forms.
    static QByteArray positional(const QString& sql, const QVariantMap& params, const SqlEngine& engine,
                                 QVector<QByteArray>& values)
    {
        QString out;
        out.reserve(sql.size() + 8);
        QStringList names;
        QChar quote;
        const auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
        for (qsizetype i = 0; i < sql.size(); ++i) {
            const QChar c = sql[i];
            if (!quote.isNull()) {
                out += c;
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
                out += c;
                continue;
            }
            if (c == u':' && i + 1 < sql.size() && sql[i + 1] == u':') {
                out += QLatin1String("::");
                ++i;
                continue;
            }
            if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == u'_') &&
                (i == 0 || !nameChar(sql[i - 1]))) {
                qsizetype j = i + 1;
                while (j < sql.size() && nameChar(sql[j]))
                    ++j;
                const QString name = sql.mid(i + 1, j - i - 1);
                qsizetype index = names.indexOf(name);
                if (index < 0) {
                    names << name;
                    index = names.size() - 1;
                }
                out += u'$' + QString::number(index + 1);
                i = j - 1;
                continue;
            }
            out += c;
        }
        values.reserve(names.size());
        for (const QString& name : std::as_const(names))
            values << text(engine.bindable(params.value(name)));
        return out.toUtf8();
    }

    static QByteArray text(const QVariant& v)
    {
        if (rowcursor::isNullValue(v))
            return QByteArray();
        switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            if (std::isnan(d))
                return QByteArrayLiteral("NaN");
            if (std::isinf(d))
                return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
            return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        }
        case QMetaType::QByteArray:
            return byteaText(v.toByteArray());
        default: {
            QByteArray t = v.toString().toUtf8();
            if (t.isNull())
                t = QByteArray(""); // an empty text is not NULL
            return t;
        }
        }
    }

    void describe()
    {
        m_rows = m_result ? PQntuples(m_result) : 0;
        m_columns = m_result ? PQnfields(m_result) : 0;
        m_types.resize(m_columns);
        m_names.clear();
        for (int i = 0; i < m_columns; ++i) {
            m_types[i] = PQftype(m_result, i);
            m_names << QString::fromUtf8(PQfname(m_result, i));
        }
    }

    // Reads what is left of the results, so the connection can run the next statement.
    void drain()
    {
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
    }

    // Refuses the statement as the Qt driver words it: the connection's message and the SQLSTATE.
    // The results still to come are read off first, so the connection can run the next statement.
    [[noreturn]] void failQuery()
    {
        QString message = QString::fromUtf8(PQerrorMessage(m_conn));
        QString state;
        if (m_result) {
            state = QString::fromLatin1(PQresultErrorField(m_result, PG_DIAG_SQLSTATE));
            message += QStringLiteral("(%1)").arg(state);
        }
        PQclear(m_result);
        m_result = nullptr;
        m_done = true;
        drain();
        m_db.fail(QSqlError(QStringLiteral("QPSQL: Unable to create query"), message, QSqlError::StatementError,
                            state));
    }

    Database& m_db;
    PGconn* m_conn = nullptr;
    bool m_forward = false;
    bool m_pending = false; // forward: the first result was read with the columns, its row not visited
    bool m_done = false;    // forward: the server has sent every result
    PGresult* m_result = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    int m_row = -1;
    QVector<Oid> m_types;
    QStringList m_names;
    RowWriter m_writer;
};

} // namespace

std::unique_ptr<RowCursor> makeSqliteCursor(Database& db, sqlite3* handle, const QString& sql,
                                            const QVariantMap& params)
{
    return std::make_unique<SqliteCursor>(db, handle, sql, params);
}

std::unique_ptr<RowCursor> makePostgresCursor(Database& db, PGconn* conn, const QString& sql,
                                              const QVariantMap& params, bool forward)
{
    return std::make_unique<PostgresCursor>(db, conn, sql, params, forward);
}

} // namespace velmora
