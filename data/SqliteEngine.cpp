#include "data/Database.h"
#include "data/Money.h"
#include "data/RowCursor.h"
#include "data/Schema.h"
#include "data/SqlEngine.h"
#include "data/SqlFunctions.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

QString sqlError(const QSqlError& e)
{
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.text();
    return text;
}

class SqliteEngine final : public SqlEngine
{
public:
    QString driver() const override { return QStringLiteral("QSQLITE"); }

    void configure(Database& db) override
    {
        const QVariant handle = db.connection().driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw DbError(QStringLiteral("El controlador de base de datos no es SQLite."));
        sqlite3* h = *static_cast<sqlite3* const*>(handle.data());
        if (!h)
            throw DbError(QStringLiteral("La conexión no está abierta."));
        // Extended codes tell a duplicate key from other refusals (see userMessage).
        sqlite3_extended_result_codes(h, 1);
        if (registerSqlFunctions(h) != SQLITE_OK)
            throw DbError(QStringLiteral("No se pudieron registrar las funciones de la base de datos."));
        // None of these touches the file; the journal mode is set by open() and create().
        db.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
        db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }

    QString name(const QString& identifier) const override { return u'"' + identifier + u'"'; }

    QString columnType(const ColumnDef& c) const override
    {
        switch (c.type) {
        case FieldType::AutoInc:
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case FieldType::Integer:
            return QStringLiteral("INTEGER");
        case FieldType::Text:
            return QStringLiteral("TEXT COLLATE UNOCASE CHECK (length(\"%1\") <= %2)")
                .arg(c.name)
                .arg(c.size);
        case FieldType::Memo:
            return QStringLiteral("TEXT COLLATE UNOCASE");
        case FieldType::Money:
            return QStringLiteral("INTEGER");
        case FieldType::Double:
            return QStringLiteral("REAL");
        case FieldType::Date:
            return QStringLiteral("TEXT");
        case FieldType::Bool:
            return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
        case FieldType::Blob:
            return QStringLiteral("BLOB");
        }
        return QStringLiteral("TEXT");
    }

    QStringList schemaPrelude() const override { return {}; }
    QStringList afterTable(const TableDef&) const override { return {}; }

    QSet<QString> tableNames(Database& db) override
    {
        QSet<QString> names;
        QSqlQuery q = db.exec(QStringLiteral("select name from sqlite_master where type = 'table'"));
        while (q.next())
            names.insert(q.value(0).toString().toLower());
        return names;
    }

    int schemaVersion(Database& db) override
    {
        return db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    }

    void setSchemaVersion(Database& db, int v) override
    {
        // PRAGMA takes no bound parameter; v is an integer of our own.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(int(v)));
    }

    void begin(Database& db) override { db.exec(QStringLiteral("BEGIN IMMEDIATE")); }
    // Deferred: the first read fixes what the transaction sees (the file is in WAL mode).
    void beginSnapshot(Database& db) override { db.exec(QStringLiteral("BEGIN DEFERRED")); }

    void setBusyTimeout(Database& db, int milliseconds) override
    {
        // PRAGMA takes no bound parameter; the value is an integer of our own.
        db.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(std::max(0, milliseconds)));
    }

    QVariant bindable(const QVariant& value) const override { return value; }

    // The engine's refusals a user can cause, said in the user's words with what to do; the engine's
    // own text goes to the log. Anything else keeps the engine's text (a fault of the program).
    // A statement is stepped as its rows are read whether or not the caller reads forward only.
    std::unique_ptr<RowCursor> query(Database& db, const QString& sql, const QVariantMap& params,
                                     bool) override
    {
        const QVariant handle = db.connection().driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw DbError(QStringLiteral("El controlador de base de datos no es SQLite."));
        sqlite3* h = *static_cast<sqlite3* const*>(handle.data());
        if (!h)
            throw DbError(QStringLiteral("La conexión no está abierta."));
        return makeSqliteCursor(db, h, sql, params);
    }

    QString userMessage(const QSqlError& e) const override
    {
        const int code = e.nativeErrorCode().toInt();
        const QString engine = sqlError(e);
        switch (code & 0xff) {
        case SQLITE_CONSTRAINT:
            if (code == SQLITE_CONSTRAINT_UNIQUE) {
                // "UNIQUE constraint failed: TABLE.COLUMN": some indexes have a message of their own.
                const qsizetype at = engine.lastIndexOf(u' ');
                const QStringList name = engine.mid(at + 1).split(u'.');
                if (at >= 0 && name.size() == 2) {
                    const QString own = schema::duplicateMessage(name[0], name[1]);
                    if (!own.isEmpty())
                        return own;
                }
            }
            if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
                return dberrors::duplicateKey();
            if (code == SQLITE_CONSTRAINT_CHECK)
                return dberrors::textTooLong();
            if (code == SQLITE_CONSTRAINT_NOTNULL)
                return dberrors::missingValue();
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return dberrors::busy();
        case SQLITE_READONLY:
            return QStringLiteral(
                "El archivo es de solo lectura: no se guardó nada. Ábralo desde una carpeta en la "
                "que tenga permiso de escritura.");
        case SQLITE_FULL:
            return QStringLiteral(
                "El disco está lleno: no se guardó nada. Libere espacio e intente de nuevo.");
        case SQLITE_NOTADB:
            return dberrors::notOurs();
        case SQLITE_CORRUPT:
            return dberrors::damaged();
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            return QStringLiteral("No se pudo leer o escribir el archivo. Revise el disco o la red e intente "
                                  "de nuevo.");
        case SQLITE_ERROR:
            // SUM() over amounts too large for the 64-bit count.
            if (engine.contains(QLatin1String("integer overflow")))
                return numbers::outOfRangeMessage();
            break;
        default:
            break;
        }
        return engine;
    }

    bool isLocked(const DbError& e) const override
    {
        const int primary = e.engineCode() & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    }

    // A file has no connection to lose.
    bool isConnectionLost(const QSqlError&) const override { return false; }

    QString returning(const QString&) const override { return QString(); }
    QVariant insertedKey(QSqlQuery& insert) const override { return insert.lastInsertId(); }
    qlonglong lastAutoNumber(Database& db, const QString& table, const QString& keyColumn) override
    {
        const qlonglong top =
            db.scalar(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(name(keyColumn), name(table)))
                .toLongLong();
        const qlonglong given = db.scalar(QStringLiteral("select coalesce(max(seq), 0) from sqlite_sequence "
                                                         "where name = :t COLLATE NOCASE"),
                                          {{QStringLiteral("t"), table}})
                                    .toLongLong();
        return std::max(top, given);
    }

    void moveAutoNumberPast(Database& db, const QString& table, const QString&, qlonglong value) override
    {
        // An AUTOINCREMENT table's numbering is its row of sqlite_sequence, made on its first insert.
        const QVariantMap p{{QStringLiteral("t"), table}, {QStringLiteral("v"), value}};
        db.exec(
            QStringLiteral("update sqlite_sequence set seq = :v where name = :t COLLATE NOCASE and seq < :v"),
            p);
        db.exec(QStringLiteral("insert into sqlite_sequence (name, seq) select :t, :v where :v > 0 and not "
                               "exists (select 1 from sqlite_sequence where name = :t COLLATE NOCASE)"),
                p);
    }

    QString daysBetween(const QString& fromExpr, const QString& toExpr) const override
    {
        return QStringLiteral("(julianday(%2) - julianday(%1))").arg(fromExpr, toExpr);
    }
    QString roundMoney(const QString& unitsExpr) const override
    {
        return QStringLiteral("roundm(%1)").arg(unitsExpr);
    }
    QString dayText(const QString& dateExpr) const override
    {
        return QStringLiteral("strftime('%d/%m/%Y', %1)").arg(dateExpr);
    }
    QString real(const QString& expr) const override { return QStringLiteral("CAST(%1 AS REAL)").arg(expr); }
    QString likeNoCase(const QString& textExpr, const QString& patternExpr) const override
    {
        return QStringLiteral("%1 like %2").arg(textExpr, patternExpr);
    }
    QString onlyWildcards(const QString& patternExpr) const override
    {
        return QStringLiteral("(%1 <> '' and rtrim(%1, '%') = '')").arg(patternExpr);
    }
    QString orderNoCase(const QString& textExpr) const override
    {
        return QStringLiteral("%1 COLLATE UNOCASE").arg(textExpr);
    }
    // The unary plus keeps the column's collation and takes the column out of index choices.
    QString withoutIndex(const QString& columnExpr) const override { return u'+' + columnExpr; }
    QString allDigits(const QString& textExpr, int count) const override
    {
        return QStringLiteral("%1 glob '%2'").arg(textExpr, QStringLiteral("[0-9]").repeated(count));
    }
    QString unchanged(const QString& column, FieldType, const QString& param) const override
    {
        // Binary: a change of letter case by another workstation is a change too.
        return QStringLiteral("%1 IS %2 COLLATE BINARY").arg(column, param);
    }
};

} // namespace

std::unique_ptr<SqlEngine> makeSqliteEngine()
{
    return std::make_unique<SqliteEngine>();
}

} // namespace velmora
