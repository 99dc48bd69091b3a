#include "data/Database.h"

#include "data/Money.h"
#include "data/Schema.h"
#include "data/SqlFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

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

// The engine's refusals a user can cause, said in the user's words with what to do; the engine's
// own text goes to the log. Anything else keeps the engine's text (a fault of the program).
QString userMessage(const QSqlError& e)
{
    const int code = e.nativeErrorCode().toInt();
    const QString engine = sqlError(e);
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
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
        return QStringLiteral("El archivo no es una base de datos de Velmora.");
    case SQLITE_CORRUPT:
        return QStringLiteral("El archivo está dañado. Restaure una copia de respaldo.");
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

} // namespace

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
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw DbError(QStringLiteral("No se encuentra el archivo %1").arg(path));
    checkWritable(info);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    if (!m_db.open())
        throw DbError(userMessage(m_db.lastError()), m_db.lastError().nativeErrorCode().toInt());
    m_path = info.absoluteFilePath();
    try {
        configure();
        // Everything is read before anything is written: the journal switch below rewrites the
        // header, so a foreign or newer file must be refused first.
        checkSchema();
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    } catch (...) {
        close();
        throw;
    }
}

void Database::checkSchema()
{
    const int version = schemaVersion();
    bool allTables = version > 0;
    for (const TableDef& t : schema::tables()) {
        if (!allTables)
            break;
        allTables = scalar(QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                                          "name = :t COLLATE NOCASE"),
                           {{QStringLiteral("t"), t.name}})
                        .toInt() == 1;
    }
    if (version > schema::Version)
        throw DbError(
            QStringLiteral("El archivo fue guardado por una versión más nueva de Velmora. Instale la "
                           "versión nueva del programa para abrirlo."));
    if (!allTables)
        throw DbError(QStringLiteral("El archivo no es una base de datos de Velmora."));
}

void Database::configure()
{
    const QVariant handle = m_db.driver()->handle();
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
