#pragma once

#include "data/Schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace velmora {

class Database;
class DbError;
class RowCursor;

namespace dberrors {
// Refusals of a whole file, said alike by the file checks before opening and by the SQLite engine.
QString notOurs();
QString damaged();
} // namespace dberrors

// What one engine spells its own way: the column types of the schema, the pieces of statements
// only it has, its transactions, locks and refusals. Database holds one and asks it; nothing outside
// data/ sees which one.
class SqlEngine
{
public:
    virtual ~SqlEngine() = default;

    // The Qt driver's name.
    virtual QString driver() const = 0;
    // Run once the connection is open: functions, collations, waits.
    virtual void configure(Database& db) = 0;

    // A table or column name as the statements write it.
    virtual QString name(const QString& identifier) const = 0;
    // The DDL of one column (type, key, checks).
    virtual QString columnType(const ColumnDef& column) const = 0;
    // Statements laid before the tables (extensions, collations, functions).
    virtual QStringList schemaPrelude() const = 0;
    // Statements laid after a table was created (keeping its autonumber ahead of typed keys).
    virtual QStringList afterTable(const TableDef& table) const = 0;
    // The names of the inventory's tables, in lower case, read in one statement.
    virtual QSet<QString> tableNames(Database& db) = 0;
    virtual int schemaVersion(Database& db) = 0;
    virtual void setSchemaVersion(Database& db, int version) = 0;

    // Starts a write transaction holding the inventory's write lock, so two workstations' commands
    // run one after the other as on one file.
    virtual void begin(Database& db) = 0;
    // Starts a transaction that only reads and sees the inventory as it was at its start, while other
    // workstations go on writing.
    virtual void beginSnapshot(Database& db) = 0;
    virtual void setBusyTimeout(Database& db, int milliseconds) = 0;

    // Runs a query with bound named parameters and reads its rows through the engine's own interface
    // (see Database::query). `forward`: the rows come from the engine as they are read, not the
    // whole result first (see Database::queryForward).
    virtual std::unique_ptr<RowCursor> query(Database& db, const QString& sql, const QVariantMap& params,
                                             bool forward = false) = 0;

    // A value as the driver must receive it (dates as stored text, yes/no as 0/1).
    virtual QVariant bindable(const QVariant& value) const = 0;
    // The user's words for a refusal of the engine, and whether it means another workstation holds
    // the lock.
    virtual QString userMessage(const QSqlError& error) const = 0;
    virtual bool isLocked(const DbError& error) const = 0;
    // True when the refusal means the connection itself is gone.
    virtual bool isConnectionLost(const QSqlError& error) const = 0;

    // What an INSERT of one row ends with so that insertedKey() can read the autonumber it got.
    virtual QString returning(const QString& keyColumn) const = 0;
    virtual QVariant insertedKey(QSqlQuery& insert) const = 0;
    // The highest autonumber the table has given or been given (0 when none).
    virtual qlonglong lastAutoNumber(Database& db, const QString& table, const QString& keyColumn) = 0;
    // Makes the next autonumber of the table follow `value` at least (never moves it back).
    virtual void moveAutoNumberPast(Database& db, const QString& table, const QString& keyColumn,
                                    qlonglong value) = 0;

    // Pieces of statements (see sqlexpr in Database.h).
    virtual QString daysBetween(const QString& fromExpr, const QString& toExpr) const = 0;
    virtual QString roundMoney(const QString& unitsExpr) const = 0;
    virtual QString dayText(const QString& dateExpr) const = 0;
    virtual QString real(const QString& expr) const = 0;
    virtual QString likeNoCase(const QString& textExpr, const QString& patternExpr) const = 0;
    virtual QString onlyWildcards(const QString& patternExpr) const = 0;
    virtual QString orderNoCase(const QString& textExpr) const = 0;
    virtual QString withoutIndex(const QString& columnExpr) const = 0;
    virtual QString allDigits(const QString& textExpr, int count) const = 0;
    virtual QString unchanged(const QString& column, FieldType type, const QString& param) const = 0;
};

std::unique_ptr<SqlEngine> makeSqliteEngine();
std::unique_ptr<SqlEngine> makePostgresEngine();

} // namespace velmora
