#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <stdexcept>

struct sqlite3;

namespace velmora {

// A failure of the database or of a rule; what() and message() carry the text the user sees.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message, int engineCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_engineCode(engineCode)
    {
    }
    QString message() const { return m_message; }
    // The engine's extended result code when the engine refused; 0 for the program's own errors.
    int engineCode() const { return m_engineCode; }

private:
    QString m_message;
    int m_engineCode = 0;
};

// Stops a command without a message, as a refused new row in a view that never adds lines.
class SilentAbort : public DbError
{
public:
    SilentAbort() : DbError(QString()) {}
};

// A rule refused the operation (a permission, a before-post check); shown like any error.
class RuleError : public DbError
{
public:
    using DbError::DbError;
};

// A typed or assigned value that cannot be stored as it stands (not a date, out of range, too many
// decimals); the text says what is wrong in the user's words.
class ValueError : public RuleError
{
public:
    using RuleError::RuleError;
};

// One connection to an inventory file (.edx, SQLite underneath). Registers the text comparison
// that ignores case across Unicode, the matching LIKE and the half-even ROUND at open.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file; throws DbError when check() refuses it. Nothing is written to a file
    // before it passes check().
    void open(const QString& path);
    // What open() could not bring up to date in an older file, in the user's words; empty when the
    // file is current.
    QString upgradeNotice() const { return m_upgradeNotice; }
    // Reads `path` without writing anything and throws DbError with the reason, in the user's words,
    // when this program cannot work on it: missing or out of reach, not a Velmora inventory (every
    // table and column of the schema definition), damaged, saved by a newer version, or read-only.
    static void check(const QString& path);
    // Trades connections with `other` (the datasets on each stay with their Database object).
    void swap(Database& other) noexcept;
    // Creates a new empty file (owner/group permissions only) and opens it. The caller lays the schema.
    void create(const QString& path);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    QSqlDatabase& connection() { return m_db; }

    // Prepared statement with bound named parameters; throws DbError on failure.
    QSqlQuery exec(const QString& sql, const QVariantMap& params = {});
    QVariant scalar(const QString& sql, const QVariantMap& params = {});
    // Runs several statements separated by ';' (schema text only: never user input).
    void execScript(const QString& script);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }

    // How long a statement waits for another workstation's write before the file counts as busy.
    void setBusyTimeout(int milliseconds);

    int schemaVersion();
    void setSchemaVersion(int v);

    // The engine password of the connection settings, kept as a setting for engines that use one.
    static QString enginePassword();

private:
    void configure();
    sqlite3* handle() const;

    QSqlDatabase m_db;
    QString m_name;
    QString m_path;
    QString m_upgradeNotice;
    int m_txDepth = 0;
    bool m_aborted = false; // an inner scope rolled back; the outer ones may not go on
};

// Scope of one transaction: commits on commit(), rolls back when left without it.
// Nested scopes join the outer transaction; an inner scope left without commit undoes all of it,
// and the outer scopes' statements and commit then throw DbError.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

// Pieces of statements that only one engine spells this way; statements elsewhere call these.
namespace sqlexpr {
// Days from `fromExpr` to `toExpr` (stored dates or date-times) with the time of day as fraction.
QString daysBetween(const QString& fromExpr, const QString& toExpr);
// A money amount in ten-thousandths (integer or real) rounded to whole cents, halves to even, as
// the old engine's ROUND(x, 2) did on Currency; the result is in ten-thousandths.
QString roundMoney(const QString& unitsExpr);
} // namespace sqlexpr

// True when `e` says another connection holds the write lock past the busy wait.
bool isLockedError(const DbError& e);

// Lower-level helpers used by the registered SQL functions; exposed for tests.
namespace sqltext {
QString fold(const QString& s);
// SQL LIKE with % and _ (and no escape), comparing folded text.
bool like(const QString& pattern, const QString& text);
bool likeFoldedPattern(const QString& foldedPattern, const QString& text);
} // namespace sqltext

} // namespace velmora
