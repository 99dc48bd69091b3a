#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "data/Schema.h"

#include <memory>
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
    // The SQLSTATE of a server's refusal; empty otherwise.
    QString engineState() const { return m_engineState; }
    DbError& withState(const QString& state)
    {
        m_engineState = state;
        return *this;
    }

private:
    QString m_message;
    int m_engineCode = 0;
    QString m_engineState;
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

// The server asks for a password that libpq's own files do not give; the caller asks the user and
// opens again with it (see connections::rememberPassword).
class PasswordRequired : public DbError
{
public:
    using DbError::DbError;
};

// A new inventory was to be laid where something is already stored (a server database with tables).
class NotEmptyError : public DbError
{
public:
    using DbError::DbError;
};

// The server refused the password that was given; the message says so and the user may type another.
class PasswordRefused : public PasswordRequired
{
public:
    using PasswordRequired::PasswordRequired;
};

// The connection to the server went away in the middle of a command (the server stopped, the
// connection was ended): what the command's transaction had done was not applied, and the next
// command connects again.
class ConnectionLost : public DbError
{
public:
    using DbError::DbError;
};

// The user's words for refusals both engines have.
namespace dberrors {
QString duplicateKey();
QString textTooLong();
QString missingValue();
QString busy();
QString connectionLost();
} // namespace dberrors

class SqlEngine;
class RowCursor;
struct ServerConnection;

// One connection to an inventory: an SQLite file (.edx), or a PostgreSQL database named by a
// connection file (.edx too) or by a connection directly. The engine class behind it registers or
// lays the text comparison that ignores case across Unicode, the matching LIKE and the half-even
// rounding of money, and spells what only that engine has.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file; throws DbError when check() refuses it. Nothing is written to a file
    // before it passes check(). A connection file opens the server's database it names, with the
    // same checks.
    void open(const QString& path);
    // What open() could not bring up to date in an older file, in the user's words; empty when the
    // file is current.
    QString upgradeNotice() const { return m_upgradeNotice; }
    // True when the open inventory is of an older schema version whose remaining steps wait for the
    // user's consent (they add tables; see schema::SilentVersion).
    bool upgradePending();
    // Where upgradeWithBackup() copies a file first: beside it, under a name that says so and that no
    // file has yet. Empty on a server, whose copies are the administrator's.
    QString upgradeBackupPath() const;
    // Copies the file to upgradeBackupPath() (a consistent copy, while other workstations go on) and
    // then brings it to the current schema version. Returns the copy's path (empty on a server).
    // Throws DbError when the copy or the upgrade fails; the file is then as it was.
    QString upgradeWithBackup();
    // Reads `path` without writing anything and throws DbError with the reason, in the user's words,
    // when this program cannot work on it: missing or out of reach, not a Velmora inventory (every
    // table and column of the schema definition), damaged, saved by a newer version, or read-only.
    static void check(const QString& path);
    // Opens an inventory on a server; throws PasswordRequired when the server wants a password that
    // neither libpq's files nor `c.password` give, PasswordRefused when it refuses `c.password`,
    // DbError when it cannot be reached, refuses the user, has no such database, or the database is
    // not a Velmora inventory or is of a newer version.
    void openServer(const ServerConnection& c);
    // Opens a second connection to the inventory `other` is open on: the same file, or the same server
    // as the same user with the password already given for it (kept in memory only). For a reader that
    // holds one statement open while `other` goes on working; nothing is checked or upgraded again.
    void openBeside(const Database& other);
    // Trades connections with `other` (the datasets on each stay with their Database object).
    void swap(Database& other) noexcept;
    // Creates a new empty file (owner/group permissions only) and opens it. The caller lays the schema.
    void create(const QString& path);
    // Opens an empty database on a server to lay a new inventory in; refuses one that has tables
    // (NotEmptyError).
    void createOnServer(const ServerConnection& c);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    QSqlDatabase& connection() { return m_db; }
    const SqlEngine& engine() const { return *m_engine; }

    // A table or column name as this engine's statements write it (quoted).
    QString name(const QString& identifier) const;
    // Runs an INSERT of one row and returns the autonumber `keyColumn` the engine gave it.
    QVariant insertReturningKey(const QString& insertSql, const QVariantMap& params,
                                const QString& keyColumn);
    // The highest autonumber `table` has given or been given, so rows numbered by the caller follow it.
    qlonglong lastAutoNumber(const QString& table, const QString& keyColumn);
    // Makes the next autonumber `table` gives follow `value` at least, as when rows up to it had been
    // numbered here (a copied inventory goes on from where its original stopped).
    void moveAutoNumberPast(const QString& table, const QString& keyColumn, qlonglong value);

    // Prepared statement with bound named parameters; throws DbError on failure.
    QSqlQuery exec(const QString& sql, const QVariantMap& params = {});
    // A query with bound named parameters whose rows are read through the engine's own interface
    // into a RowStore (see RowCursor); throws DbError on failure, as exec() does. The cursor is read
    // before the next statement runs on this connection.
    std::unique_ptr<RowCursor> query(const QString& sql, const QVariantMap& params = {});
    // The same for rows read once, in order, while the caller lays them out: the statement stays
    // open on the connection until its last row is read, so the connection runs nothing else
    // meanwhile (use a connection of its own: openBeside).
    std::unique_ptr<RowCursor> queryForward(const QString& sql, const QVariantMap& params = {});
    // Throws the DbError a refusal of the engine means (ConnectionLost when the connection went away).
    [[noreturn]] void fail(const QSqlError& e);
    QVariant scalar(const QString& sql, const QVariantMap& params = {});
    // Runs several statements separated by ';' (schema text only: never user input).
    void execScript(const QString& script);

    void begin();
    // A transaction that only reads, over one consistent state of the inventory; ended by rollback().
    void beginSnapshot();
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
    void connectServer(const ServerConnection& c);
    // Connects again to the server whose connection went away; throws DbError while it is away.
    void reconnect();
    void checkSchema();
    // Reconnects after a lost connection and refuses when nothing can run now, before a statement.
    void readyForStatement();
    sqlite3* handle() const;

    std::unique_ptr<SqlEngine> m_engine;
    bool m_server = false;
    QSqlDatabase m_db;
    QString m_name;
    QString m_path;
    QString m_upgradeNotice;
    int m_txDepth = 0;
    bool m_aborted = false; // an inner scope rolled back; the outer ones may not go on
    // The server connected to, kept to connect again after the connection is lost.
    std::unique_ptr<ServerConnection> m_target;
    bool m_lost = false;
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

// Pieces of statements that only one engine spells this way; statements elsewhere call these with
// the connection they will run on.
namespace sqlexpr {
// Days from `fromExpr` to `toExpr` (stored dates or date-times) with the time of day as fraction.
QString daysBetween(const Database& db, const QString& fromExpr, const QString& toExpr);
// A money amount in ten-thousandths (integer or real) rounded to whole cents, halves to even, as
// the old engine's ROUND(x, 2) did on Currency; the result is in ten-thousandths.
QString roundMoney(const Database& db, const QString& unitsExpr);
// A stored date as the text "dd/mm/yyyy".
QString dayText(const Database& db, const QString& dateExpr);
// A number as a double, for arithmetic that must not stay in integers.
QString real(const Database& db, const QString& expr);
// `textExpr LIKE patternExpr` ignoring case across Unicode, for any text expression (columns of
// the schema compare without case already; a concatenation or an expression may not).
QString likeNoCase(const Database& db, const QString& textExpr, const QString& patternExpr);
// True when the pattern is one or more '%' and nothing else: it matches every text that is not
// null. Put before a costly LIKE with OR, it spares the text being built when nothing is searched.
QString onlyWildcards(const Database& db, const QString& patternExpr);
// A text expression ordered as the text columns order: ignoring case across Unicode.
QString orderNoCase(const Database& db, const QString& textExpr);
// A column in an ORDER BY that the engine must not walk an index for: where a condition keeps few
// rows far apart in that index, reading every row and sorting the few costs less.
QString withoutIndex(const Database& db, const QString& columnExpr);
// The sum of money amounts (ten-thousandths), read back by either engine as an exact 64-bit integer.
QString sumMoney(const Database& db, const QString& unitsExpr);
// True when the text is exactly `count` digits 0-9.
QString allDigits(const Database& db, const QString& textExpr, int count);
// The column still holds the value bound to `param` (nulls equal, texts compared with their case).
QString unchanged(const Database& db, const QString& column, FieldType type, const QString& param);
} // namespace sqlexpr

// True when `e` says another connection holds the write lock past the busy wait.
bool isLockedError(const DbError& e);

// Lower-level helpers used by the registered SQL functions; exposed for tests.
namespace sqltext {
QString fold(const QString& s);
// SQL LIKE with % and _ (and no escape), comparing folded text.
bool like(const QString& pattern, const QString& text);
bool likeFoldedPattern(const QString& foldedPattern, const QString& text);
// The collation UNOCASE over two UTF-8 texts: the order of QStringView::compare without case.
int compareNoCaseUtf8(const char* a, int lenA, const char* b, int lenB);
} // namespace sqltext

} // namespace velmora
