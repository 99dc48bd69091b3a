#include "data/Database.h"

#include "data/Money.h"
#include "data/Schema.h"
#include "data/SqlFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>

Q_LOGGING_CATEGORY(lcSql, "velmora.sql")

namespace velmora {

namespace sqlexpr {

QString daysBetween(const QString& fromExpr, const QString& toExpr)
{
    return QStringLiteral("(julianday(%2) - julianday(%1))").arg(fromExpr, toExpr);
}

QString roundMoney(const QString& unitsExpr)
{
    return QStringLiteral("roundm(%1)").arg(unitsExpr);
}

} // namespace sqlexpr

bool isLockedError(const DbError& e)
{
    // The message is the user's wording; the engine's code says what happened.
    const int primary = e.engineCode() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

namespace {

std::atomic<int> connectionCounter{0};

QString sqlError(const QSqlError& e)
{
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.text();
    return text;
}

const QString& notOursMessage()
{
    static const QString m = QStringLiteral("El archivo no es una base de datos de Velmora.");
    return m;
}

const QString& damagedMessage()
{
    static const QString m = QStringLiteral("El archivo está dañado. Restaure una copia de respaldo.");
    return m;
}

// The engine's refusals a user can cause, said in the user's words with what to do; the engine's
// own text goes to the log. Anything else keeps the engine's text (a fault of the program).
QString userMessage(int code, const QString& engine)
{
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
            return QStringLiteral(
                "Ya existe un registro con ese código. Escriba otro código e intente de nuevo.");
        if (code == SQLITE_CONSTRAINT_CHECK)
            return QStringLiteral("Un texto es más largo de lo permitido. Acórtelo e intente de nuevo.");
        if (code == SQLITE_CONSTRAINT_NOTNULL)
            return QStringLiteral("Falta un dato obligatorio. Complételo e intente de nuevo.");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("El archivo está ocupado por otra estación de trabajo. Espere un momento e "
                              "intente de nuevo.");
    case SQLITE_READONLY:
        return QStringLiteral(
            "El archivo es de solo lectura: no se guardó nada. Ábralo desde una carpeta en la "
            "que tenga permiso de escritura.");
    case SQLITE_FULL:
        return QStringLiteral("El disco está lleno: no se guardó nada. Libere espacio e intente de nuevo.");
    case SQLITE_NOTADB:
        return notOursMessage();
    case SQLITE_CORRUPT:
        return damagedMessage();
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return QStringLiteral("No se pudo leer o escribir el archivo. Revise el disco o la red e intente de "
                              "nuevo.");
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

QString userMessage(const QSqlError& e)
{
    return userMessage(e.nativeErrorCode().toInt(), sqlError(e));
}

// A file the program may not write: the file, its folder (the engine keeps its -wal and -shm files
// there) or such files left by another user. The write bits are read as well, so a file marked
// read-only stays so even for an administrator.
bool isWritable(const QFileInfo& info)
{
    // WriteUser is left out: it asks the system, which lets an administrator write anything.
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return info.isWritable() && (info.permissions() & anyWrite);
}

void checkWritable(const QFileInfo& info)
{
    const QString refused =
        QStringLiteral("El archivo %1 es de solo lectura, o lo es su carpeta: no se podría guardar nada en "
                       "él. Pida permiso de escritura o copie el archivo a una carpeta propia.")
            .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    if (!isWritable(info) || !isWritable(QFileInfo(info.absolutePath())))
        throw DbError(refused);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QFileInfo side(info.absoluteFilePath() + QLatin1String(suffix));
        if (side.exists() && !isWritable(side))
            throw DbError(refused);
    }
}

QString nativePath(const QFileInfo& info)
{
    return QDir::toNativeSeparators(info.absoluteFilePath());
}

// The first column of every row of `sql`, with `arg` bound to ?1 when given; a refusal of the
// engine is said in the user's words.
QStringList firstColumn(sqlite3* h, const char* sql, const QString& arg = {})
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK && !arg.isNull())
        rc = sqlite3_bind_text16(st, 1, arg.utf16(), int(arg.size() * 2), SQLITE_TRANSIENT);
    QStringList out;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            out << QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(st, 0)),
                                      sqlite3_column_bytes16(st, 0) / 2);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(h);
        const QString engine = QString::fromUtf8(sqlite3_errmsg(h));
        qCWarning(lcSql) << "reading the file's make-up failed:" << sql << engine;
        throw DbError(userMessage(code, engine), code);
    }
    return out;
}

// An inventory this program can open holds every table and column of the schema definition (more
// are left alone) under a schema version from the first one up to this program's.
void recognise(sqlite3* h)
{
    const int version = firstColumn(h, "PRAGMA user_version").value(0).toInt();
    QSet<QString> tables;
    for (const QString& name : firstColumn(h, "select name from sqlite_master where type = 'table'"))
        tables.insert(name.toCaseFolded());
    bool allTables = true;
    bool allColumns = true;
    for (const TableDef& t : schema::tables()) {
        if (!tables.contains(t.name.toCaseFolded())) {
            allTables = false;
            break;
        }
        QSet<QString> columns;
        for (const QString& name : firstColumn(h, "select name from pragma_table_info(?1)", t.name))
            columns.insert(name.toCaseFolded());
        for (const ColumnDef& c : t.columns)
            allColumns = allColumns && columns.contains(c.name.toCaseFolded());
    }
    // A newer version may have changed columns; its tables are what tells it from a stranger's file.
    if (version > schema::Version && allTables)
        throw DbError(
            QStringLiteral("El archivo fue guardado por una versión más nueva de Velmora. Instale la "
                           "versión nueva del programa para abrirlo."));
    if (version < 1 || !allTables || !allColumns)
        throw DbError(notOursMessage());
}

// The file's first bytes: what is not an engine file is refused before the engine sees it, and one
// shorter than its header says has lost its end (the engine would only notice on reading there).
void checkHeader(const QFileInfo& info)
{
    QFile f(info.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly)) {
        if (f.error() == QFileDevice::OpenError && !info.isReadable())
            throw DbError(QStringLiteral("No tiene permiso para leer el archivo %1.").arg(nativePath(info)));
        throw DbError(QStringLiteral("No se pudo leer el archivo %1. Revise el disco o la red e intente de "
                                     "nuevo.")
                          .arg(nativePath(info)));
    }
    const QByteArray header = f.read(100);
    const qint64 size = f.size();
    static const QByteArray magic("SQLite format 3\0", 16);
    if (!header.startsWith(magic))
        throw DbError(notOursMessage());
    if (header.size() < 100)
        throw DbError(damagedMessage());
    const auto byte = [&header](int i) { return quint32(quint8(header.at(i))); };
    const auto word = [&byte](int i) {
        return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3);
    };
    const quint32 rawPageSize = byte(16) << 8 | byte(17);
    const qint64 pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || size < pageSize)
        throw DbError(damagedMessage());
    // The page count is kept up to date only while the change counter matches its own copy.
    const bool countValid = word(24) == word(92) && word(28) > 0;
    if (countValid && size < qint64(word(28)) * pageSize)
        throw DbError(damagedMessage());
}

// A read-only look at a file through the engine, closed when it goes.
class ReadOnlyLook
{
public:
    explicit ReadOnlyLook(const QFileInfo& info)
    {
        // With no -wal beside it nobody has the file open in WAL mode, and it is read as it lies:
        // the engine would otherwise leave empty -wal and -shm files beside a stranger's file.
        const bool walBeside = QFileInfo::exists(info.absoluteFilePath() + QLatin1String("-wal"));
        const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                            (walBeside ? QLatin1String("?mode=ro") : QLatin1String("?mode=ro&immutable=1"));
        const int rc =
            sqlite3_open_v2(uri.toUtf8().constData(), &m_h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            const int code = m_h ? sqlite3_extended_errcode(m_h) : rc;
            const QString engine =
                m_h ? QString::fromUtf8(sqlite3_errmsg(m_h)) : QString::fromUtf8(sqlite3_errstr(rc));
            throw DbError(userMessage(code, engine), code);
        }
        sqlite3_extended_result_codes(m_h, 1);
        sqlite3_busy_timeout(m_h, 5000);
    }
    ~ReadOnlyLook() { sqlite3_close_v2(m_h); }
    ReadOnlyLook(const ReadOnlyLook&) = delete;
    ReadOnlyLook& operator=(const ReadOnlyLook&) = delete;
    sqlite3* handle() const { return m_h; }

private:
    sqlite3* m_h = nullptr;
};

} // namespace

void Database::check(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        const QFileInfo folder(info.absolutePath());
        if (folder.isDir() && !(folder.isExecutable() && folder.isReadable()))
            throw DbError(QStringLiteral("No tiene permiso para entrar en la carpeta %1 del archivo.")
                              .arg(QDir::toNativeSeparators(folder.absoluteFilePath())));
        throw DbError(QStringLiteral("No se encuentra el archivo %1.").arg(nativePath(info)));
    }
    if (!info.isFile())
        throw DbError(notOursMessage());
    checkHeader(info);
    // With a -wal beside it the engine opens the side files even to read (and sets the mode of empty
    // ones): they must be ours to write first.
    if (QFileInfo::exists(info.absoluteFilePath() + QLatin1String("-wal")))
        checkWritable(info);
    {
        const ReadOnlyLook look(info);
        recognise(look.handle());
    }
    checkWritable(info);
}

Database::Database()
{
    m_name = QStringLiteral("velmora-%1").arg(++connectionCounter);
}

Database::~Database()
{
    close();
}

bool Database::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void Database::create(const QString& path)
{
    close();
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("El archivo ya existe: %1").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("No se puede crear el archivo %1: %2").arg(path, f.errorString()));
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                     QFileDevice::WriteGroup);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    if (!m_db.open())
        throw DbError(userMessage(m_db.lastError()), m_db.lastError().nativeErrorCode().toInt());
    m_path = QFileInfo(path).absoluteFilePath();
    configure();
    exec(QStringLiteral("PRAGMA journal_mode = WAL"));
}

void Database::open(const QString& path)
{
    close();
    // Nothing is written to a file before it is known to be ours: the journal switch below rewrites
    // its header.
    check(path);
    const QFileInfo info(path);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        const QSqlError e = m_db.lastError();
        close();
        throw DbError(userMessage(e), e.nativeErrorCode().toInt());
    }
    m_path = info.absoluteFilePath();
    try {
        configure();
        // Looked at again on this connection: the file may have been replaced since.
        recognise(handle());
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // Only a file recognised as ours, and only once it is opened for writing, is upgraded.
        m_upgradeNotice = schema::upgrade(*this);
    } catch (...) {
        close();
        throw;
    }
}

sqlite3* Database::handle() const
{
    const QVariant h = m_db.driver() ? m_db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("El controlador de base de datos no es SQLite."));
    sqlite3* db = *static_cast<sqlite3* const*>(h.data());
    if (!db)
        throw DbError(QStringLiteral("La conexión no está abierta."));
    return db;
}

void Database::swap(Database& other) noexcept
{
    std::swap(m_db, other.m_db);
    std::swap(m_name, other.m_name);
    std::swap(m_path, other.m_path);
    std::swap(m_upgradeNotice, other.m_upgradeNotice);
    std::swap(m_txDepth, other.m_txDepth);
    std::swap(m_aborted, other.m_aborted);
}

void Database::configure()
{
    sqlite3* h = handle();
    // Extended codes tell a duplicate key from other refusals (see userMessage).
    sqlite3_extended_result_codes(h, 1);
    if (registerSqlFunctions(h) != SQLITE_OK)
        throw DbError(QStringLiteral("No se pudieron registrar las funciones de la base de datos."));
    // None of these touches the file; the journal mode is set by open() and create().
    exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
}

void Database::close()
{
    if (m_db.isValid()) {
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    m_path.clear();
    m_upgradeNotice.clear();
    m_txDepth = 0;
    m_aborted = false;
}

QSqlQuery Database::exec(const QString& sql, const QVariantMap& params)
{
    if (!isOpen())
        throw DbError(QStringLiteral("No hay una base de datos abierta."));
    if (m_aborted)
        throw DbError(QStringLiteral("La operación se canceló y no se guardó nada."));
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        qCWarning(lcSql) << "prepare failed:" << sql << q.lastError().text();
        throw DbError(userMessage(q.lastError()), q.lastError().nativeErrorCode().toInt());
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    if (!q.exec()) {
        qCWarning(lcSql) << "exec failed:" << sql << q.lastError().text();
        throw DbError(userMessage(q.lastError()), q.lastError().nativeErrorCode().toInt());
    }
    return q;
}

QVariant Database::scalar(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = exec(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

void Database::execScript(const QString& script)
{
    const QStringList statements = script.split(u';', Qt::SkipEmptyParts);
    for (const QString& s : statements) {
        if (!s.trimmed().isEmpty())
            exec(s);
    }
}

void Database::begin()
{
    if (m_txDepth++ == 0)
        exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commit()
{
    if (m_txDepth <= 0)
        return;
    if (m_aborted)
        throw DbError(QStringLiteral("La operación se canceló y no se guardó nada."));
    // A refused COMMIT keeps the depth, so the scope's rollback still ends the transaction.
    if (m_txDepth == 1)
        exec(QStringLiteral("COMMIT"));
    --m_txDepth;
}

void Database::rollback()
{
    if (m_txDepth <= 0)
        return;
    // An inner scope undoes the whole transaction at once; the outer scopes then refuse to go on
    // (exec and commit throw) until the outermost one is left.
    if (!m_aborted && isOpen()) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    m_aborted = --m_txDepth > 0;
}

void Database::setBusyTimeout(int milliseconds)
{
    // PRAGMA takes no bound parameter; the value is an integer of our own.
    exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(std::max(0, milliseconds)));
}

int Database::schemaVersion()
{
    return scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

void Database::setSchemaVersion(int v)
{
    // PRAGMA takes no bound parameter; v is an integer of our own.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(int(v)));
}

QString Database::enginePassword()
{
    QSettings settings(QStringLiteral("Velmora"), QStringLiteral("velmora"));
    return settings.value(QStringLiteral("database/password"), QStringLiteral("815047")).toString();
}

Transaction::Transaction(Database& db) : m_db(db)
{
    m_db.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

} // namespace velmora
