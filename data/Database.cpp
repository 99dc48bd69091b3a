#include "data/Database.h"

#include "data/Money.h"
#include "data/RowCursor.h"
#include "data/Schema.h"
#include "data/ServerConnection.h"
#include "data/SqlEngine.h"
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

QString daysBetween(const Database& db, const QString& fromExpr, const QString& toExpr)
{
    return db.engine().daysBetween(fromExpr, toExpr);
}

QString roundMoney(const Database& db, const QString& unitsExpr)
{
    return db.engine().roundMoney(unitsExpr);
}

QString dayText(const Database& db, const QString& dateExpr)
{
    return db.engine().dayText(dateExpr);
}

QString real(const Database& db, const QString& expr)
{
    return db.engine().real(expr);
}

QString likeNoCase(const Database& db, const QString& textExpr, const QString& patternExpr)
{
    return db.engine().likeNoCase(textExpr, patternExpr);
}

QString onlyWildcards(const Database& db, const QString& patternExpr)
{
    return db.engine().onlyWildcards(patternExpr);
}

QString orderNoCase(const Database& db, const QString& textExpr)
{
    return db.engine().orderNoCase(textExpr);
}

QString withoutIndex(const Database& db, const QString& columnExpr)
{
    return db.engine().withoutIndex(columnExpr);
}

QString sumMoney(const Database&, const QString& unitsExpr)
{
    // SQLite sums integers as an integer; a server sums bigint as numeric, which its driver hands
    // over as a decimal string or a double. Cast back, both give the exact 64-bit ten-thousandths.
    return QStringLiteral("CAST(sum(%1) AS bigint)").arg(unitsExpr);
}

QString allDigits(const Database& db, const QString& textExpr, int count)
{
    return db.engine().allDigits(textExpr, count);
}

QString unchanged(const Database& db, const QString& column, FieldType type, const QString& param)
{
    return db.engine().unchanged(column, type, param);
}

} // namespace sqlexpr

namespace dberrors {

QString duplicateKey()
{
    return QStringLiteral("Ya existe un registro con ese código. Escriba otro código e intente de nuevo.");
}

QString textTooLong()
{
    return QStringLiteral("Un texto es más largo de lo permitido. Acórtelo e intente de nuevo.");
}

QString missingValue()
{
    return QStringLiteral("Falta un dato obligatorio. Complételo e intente de nuevo.");
}

QString busy()
{
    return QStringLiteral("El archivo está ocupado por otra estación de trabajo. Espere un momento e "
                          "intente de nuevo.");
}

QString notOurs()
{
    return QStringLiteral("El archivo no es una base de datos de Velmora.");
}

QString damaged()
{
    return QStringLiteral("El archivo está dañado. Restaure una copia de respaldo.");
}

QString connectionLost()
{
    return QStringLiteral("Se perdió la conexión con el servidor de la base de datos: la última operación "
                          "no se guardó. Intente de nuevo.");
}

} // namespace dberrors

bool isLockedError(const DbError& e)
{
    // The message is the user's wording; the engine's code says what happened.
    const int primary = e.engineCode() & 0xff;
    if (primary == 5 /* SQLITE_BUSY */ || primary == 6 /* SQLITE_LOCKED */)
        return true;
    const QString s = e.engineState();
    return s == QLatin1String("55P03") || s == QLatin1String("40001") || s == QLatin1String("40P01");
}

namespace {

std::atomic<int> connectionCounter{0};

// Why a server connection failed, in the user's words. libpq's own text goes to the log.
QString connectMessage(const QSqlError& e, const ServerConnection& c)
{
    const QString text = e.databaseText() + u' ' + e.driverText();
    const QString where = c.describe();
    if (text.contains(QLatin1String("definition of service")))
        return QStringLiteral("No se encontró el servicio «%1» en el archivo de servicios de PostgreSQL "
                              "(pg_service.conf). Revise el nombre o pida ayuda al administrador.")
            .arg(c.service);
    if (text.contains(QLatin1String("database")) && text.contains(QLatin1String("does not exist")))
        return QStringLiteral("La base de datos %1 no existe en el servidor. Revise el archivo de conexión.")
            .arg(where);
    if (text.contains(QLatin1String("authentication failed")) ||
        text.contains(QLatin1String("pg_hba.conf")) ||
        (text.contains(QLatin1String("role")) && text.contains(QLatin1String("does not exist"))))
        return QStringLiteral(
                   "El servidor rechazó el usuario o la contraseña de %1. Revise los datos e intente "
                   "de nuevo.")
            .arg(where);
    if (text.contains(QLatin1String("could not connect")) ||
        text.contains(QLatin1String("Connection refused")) ||
        text.contains(QLatin1String("No such file or directory")) ||
        text.contains(QLatin1String("could not translate host name")) ||
        text.contains(QLatin1String("timeout expired")) ||
        text.contains(QLatin1String("connection to server")))
        return QStringLiteral(
                   "No se pudo conectar con el servidor de %1: no responde. Revise que el servidor "
                   "esté encendido y la red, e intente de nuevo.")
            .arg(where);
    return QStringLiteral("No se pudo abrir %1: %2").arg(where, e.databaseText().trimmed());
}

// The user's words for a refusal of SQLite read outside Qt's driver (the file checks below).
QString sqliteMessage(int code, const QString& engine)
{
    return makeSqliteEngine()->userMessage(
        QSqlError(QString(), engine, QSqlError::StatementError, QString::number(code)));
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
        throw DbError(sqliteMessage(code, engine), code);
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
    // Tables a later version added are not asked of an older file: its upgrade lays them.
    for (const TableDef* t : schema::tablesOf(std::min(version, schema::Version))) {
        if (!tables.contains(t->name.toCaseFolded())) {
            allTables = false;
            break;
        }
        QSet<QString> columns;
        for (const QString& name : firstColumn(h, "select name from pragma_table_info(?1)", t->name))
            columns.insert(name.toCaseFolded());
        for (const ColumnDef& c : t->columns)
            allColumns = allColumns && columns.contains(c.name.toCaseFolded());
    }
    // A newer version may have changed columns; its tables are what tells it from a stranger's file.
    if (version > schema::Version && allTables)
        throw DbError(
            QStringLiteral("El archivo fue guardado por una versión más nueva de Velmora. Instale la "
                           "versión nueva del programa para abrirlo."));
    if (version < 1 || !allTables || !allColumns)
        throw DbError(dberrors::notOurs());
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
        throw DbError(dberrors::notOurs());
    if (header.size() < 100)
        throw DbError(dberrors::damaged());
    const auto byte = [&header](int i) { return quint32(quint8(header.at(i))); };
    const auto word = [&byte](int i) {
        return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3);
    };
    const quint32 rawPageSize = byte(16) << 8 | byte(17);
    const qint64 pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || size < pageSize)
        throw DbError(dberrors::damaged());
    // The page count is kept up to date only while the change counter matches its own copy.
    const bool countValid = word(24) == word(92) && word(28) > 0;
    if (countValid && size < qint64(word(28)) * pageSize)
        throw DbError(dberrors::damaged());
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
            throw DbError(sqliteMessage(code, engine), code);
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
        throw DbError(dberrors::notOurs());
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

Database::Database() : m_engine(makeSqliteEngine())
{
    m_name = QStringLiteral("velmora-%1").arg(++connectionCounter);
}

Database::~Database()
{
    close();
}

bool Database::isOpen() const
{
    // A server connection that went away still counts as open: the next statement connects again.
    if (m_lost)
        return m_target != nullptr;
    return m_db.isValid() && m_db.isOpen();
}

QString Database::name(const QString& identifier) const
{
    return m_engine ? m_engine->name(identifier) : u'"' + identifier + u'"';
}

void Database::fail(const QSqlError& e)
{
    const QString state = m_server ? e.nativeErrorCode().trimmed() : QString();
    const int code = m_server ? 0 : e.nativeErrorCode().toInt();
    if (m_server && m_engine->isConnectionLost(e)) {
        // The server dropped the transaction with the connection; the next command connects again.
        m_lost = true;
        ConnectionLost lost(dberrors::connectionLost());
        lost.withState(state);
        throw lost;
    }
    throw DbError(m_engine->userMessage(e), code).withState(state);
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
    m_engine = makeSqliteEngine();
    m_db = QSqlDatabase::addDatabase(m_engine->driver(), m_name);
    m_db.setDatabaseName(path);
    if (!m_db.open())
        fail(m_db.lastError());
    m_path = QFileInfo(path).absoluteFilePath();
    m_engine->configure(*this);
    exec(QStringLiteral("PRAGMA journal_mode = WAL"));
}

void Database::open(const QString& path)
{
    close();
    const QFileInfo info(path);
    if (info.isFile() && connections::isConnectionFile(path)) {
        ServerConnection c = connections::read(path);
        c.password = connections::rememberedPassword(c);
        try {
            openServer(c);
        } catch (const DbError&) {
            // A typed password the server refused is not offered again.
            if (!c.password.isEmpty())
                connections::rememberPassword(c, QString());
            throw;
        }
        m_path = info.absoluteFilePath();
        return;
    }
    // Nothing is written to a file before it is known to be ours: the journal switch below rewrites
    // its header.
    check(path);
    m_engine = makeSqliteEngine();
    m_db = QSqlDatabase::addDatabase(m_engine->driver(), m_name);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        const QSqlError e = m_db.lastError();
        close();
        fail(e);
    }
    m_path = info.absoluteFilePath();
    try {
        m_engine->configure(*this);
        // Looked at again on this connection: the file may have been replaced since.
        recognise(handle());
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // Only a file recognised as ours, and only once it is opened for writing, is upgraded.
        m_upgradeNotice = schema::upgrade(*this, schema::SilentVersion);
    } catch (...) {
        close();
        throw;
    }
}

bool Database::upgradePending()
{
    // A step open() could not apply stops the later ones as well.
    return isOpen() && m_upgradeNotice.isEmpty() && schemaVersion() < schema::Version;
}

QString Database::upgradeBackupPath() const
{
    if (m_server || m_path.isEmpty())
        return {};
    const QFileInfo info(m_path);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        const QString name =
            n == 1 ? QStringLiteral("%1 (copia antes de actualizar)%2").arg(base, suffix)
                   : QStringLiteral("%1 (copia antes de actualizar %2)%3").arg(base).arg(n).arg(suffix);
        const QString candidate = info.dir().filePath(name);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString Database::upgradeWithBackup()
{
    const QString copy = upgradeBackupPath();
    if (!copy.isEmpty()) {
        // The engine writes a consistent copy of the whole file; it refuses a target that exists.
        exec(QStringLiteral("VACUUM INTO :target"), {{QStringLiteral("target"), copy}});
    }
    const QString refused = schema::upgrade(*this);
    if (!refused.isEmpty())
        throw DbError(refused);
    return copy;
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
    std::swap(m_engine, other.m_engine);
    std::swap(m_server, other.m_server);
    std::swap(m_db, other.m_db);
    std::swap(m_name, other.m_name);
    std::swap(m_path, other.m_path);
    std::swap(m_upgradeNotice, other.m_upgradeNotice);
    std::swap(m_txDepth, other.m_txDepth);
    std::swap(m_aborted, other.m_aborted);
    std::swap(m_target, other.m_target);
    std::swap(m_lost, other.m_lost);
}

void Database::connectServer(const ServerConnection& c)
{
    close();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DbError(QStringLiteral("Falta el controlador de PostgreSQL de Qt (paquete libqt6sql6-psql): "
                                     "instálelo para abrir inventarios en un servidor."));
    m_engine = makePostgresEngine();
    m_server = true;
    m_db = QSqlDatabase::addDatabase(m_engine->driver(), m_name);
    m_db.setHostName(c.host);
    if (!c.port.isEmpty())
        m_db.setPort(c.port.toInt());
    m_db.setDatabaseName(c.dbname);
    m_db.setUserName(c.user);
    m_db.setPassword(c.password);
    QStringList options{QStringLiteral("connect_timeout=10"), QStringLiteral("application_name=velmora")};
    if (!c.service.isEmpty())
        options << QStringLiteral("service=%1").arg(c.service);
    m_db.setConnectOptions(options.join(u';'));
    if (!m_db.open()) {
        const QSqlError e = m_db.lastError();
        qCWarning(lcSql) << "connection failed:" << c.describe() << e.text();
        close();
        const QString text = e.databaseText() + u' ' + e.driverText();
        if (text.contains(QLatin1String("no password supplied")))
            throw PasswordRequired(
                QStringLiteral("El servidor pide una contraseña para %1.").arg(c.describe()));
        if (!c.password.isEmpty() && text.contains(QLatin1String("password authentication failed")))
            throw PasswordRefused(connectMessage(e, c));
        throw DbError(connectMessage(e, c));
    }
    try {
        m_engine->configure(*this);
    } catch (...) {
        close();
        throw;
    }
    m_target = std::make_unique<ServerConnection>(c);
}

void Database::reconnect()
{
    const ServerConnection target = *m_target;
    const QString path = m_path;
    try {
        connectServer(target);
    } catch (const DbError&) {
        // Still away: the next command tries again.
        m_target = std::make_unique<ServerConnection>(target);
        m_path = path;
        m_lost = true;
        throw;
    }
    m_path = path;
    qCInfo(lcSql) << "connected again:" << target.describe();
}

void Database::openServer(const ServerConnection& c)
{
    connectServer(c);
    try {
        checkSchema();
        // An older inventory on a server is brought up to date as an older file is: the steps that
        // need the user's consent wait for it.
        m_upgradeNotice = schema::upgrade(*this, schema::SilentVersion);
    } catch (...) {
        close();
        throw;
    }
    m_path = c.describe();
}

void Database::openBeside(const Database& other)
{
    if (!other.isOpen() || (!other.m_server && other.m_path.isEmpty()))
        throw DbError(QStringLiteral("No hay una base de datos abierta."));
    if (other.m_server) {
        connectServer(*other.m_target);
        m_path = other.m_path;
        return;
    }
    close();
    m_engine = makeSqliteEngine();
    m_db = QSqlDatabase::addDatabase(m_engine->driver(), m_name);
    m_db.setDatabaseName(other.m_path);
    if (!m_db.open()) {
        const QSqlError e = m_db.lastError();
        close();
        fail(e);
    }
    m_path = other.m_path;
    try {
        m_engine->configure(*this);
    } catch (...) {
        close();
        throw;
    }
}

void Database::createOnServer(const ServerConnection& c)
{
    connectServer(c);
    try {
        const int tables = scalar(QStringLiteral("select count(*) from pg_catalog.pg_tables "
                                                 "where schemaname = current_schema()"))
                               .toInt();
        if (tables > 0)
            throw NotEmptyError(
                QStringLiteral("La base de datos %1 ya tiene tablas: un inventario nuevo se crea en "
                               "una base de datos vacía.")
                    .arg(c.describe()));
    } catch (...) {
        close();
        throw;
    }
    m_path = c.describe();
}

void Database::checkSchema()
{
    const int version = schemaVersion();
    bool allTables = version > 0;
    if (allTables) {
        const QSet<QString> present = m_engine->tableNames(*this);
        for (const TableDef* t : schema::tablesOf(std::min(version, schema::Version)))
            allTables = allTables && present.contains(t->name.toLower());
    }
    if (version > schema::Version)
        throw DbError(m_server
                          ? QStringLiteral("La base de datos fue guardada por una versión más nueva de "
                                           "Velmora. Instale la versión nueva del programa para abrirla.")
                          : QStringLiteral("El archivo fue guardado por una versión más nueva de Velmora. "
                                           "Instale la versión nueva del programa para abrirlo."));
    if (!allTables)
        throw DbError(
            m_server ? QStringLiteral("La base de datos del servidor no es una base de datos de Velmora.")
                     : dberrors::notOurs());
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
    m_server = false;
    m_target.reset();
    m_lost = false;
}

void Database::readyForStatement()
{
    if (m_lost) {
        // A transaction that lost its connection is over; its scope has to end before the next one.
        if (m_txDepth > 0)
            throw ConnectionLost(dberrors::connectionLost());
        reconnect();
    }
    if (!isOpen())
        throw DbError(QStringLiteral("No hay una base de datos abierta."));
    if (m_aborted)
        throw DbError(QStringLiteral("La operación se canceló y no se guardó nada."));
}

std::unique_ptr<RowCursor> Database::query(const QString& sql, const QVariantMap& params)
{
    readyForStatement();
    return m_engine->query(*this, sql, params);
}

std::unique_ptr<RowCursor> Database::queryForward(const QString& sql, const QVariantMap& params)
{
    readyForStatement();
    return m_engine->query(*this, sql, params, true);
}

QSqlQuery Database::exec(const QString& sql, const QVariantMap& params)
{
    readyForStatement();
    QSqlQuery q(m_db);
    // A server's driver reads a forward-only result row by row and drops what is left of it when the
    // next statement runs on the connection; callers read one result while running others.
    q.setForwardOnly(!m_server);
    // A server prepares only queries and row changes; a statement without parameters (a schema
    // statement, SET, a transaction's start) goes as it is.
    if (m_server && params.isEmpty()) {
        if (!q.exec(sql)) {
            qCWarning(lcSql) << "exec failed:" << sql << q.lastError().text();
            fail(q.lastError());
        }
        return q;
    }
    if (!q.prepare(sql)) {
        qCWarning(lcSql) << "prepare failed:" << sql << q.lastError().text();
        fail(q.lastError());
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(u':' + it.key(), m_engine->bindable(it.value()));
    if (!q.exec()) {
        qCWarning(lcSql) << "exec failed:" << sql << q.lastError().text();
        fail(q.lastError());
    }
    return q;
}

QVariant Database::scalar(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = exec(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

QVariant Database::insertReturningKey(const QString& insertSql, const QVariantMap& params,
                                      const QString& keyColumn)
{
    if (!isOpen())
        throw DbError(QStringLiteral("No hay una base de datos abierta."));
    QSqlQuery q = exec(insertSql + m_engine->returning(keyColumn), params);
    return m_engine->insertedKey(q);
}

qlonglong Database::lastAutoNumber(const QString& table, const QString& keyColumn)
{
    return m_engine->lastAutoNumber(*this, table, keyColumn);
}

void Database::moveAutoNumberPast(const QString& table, const QString& keyColumn, qlonglong value)
{
    m_engine->moveAutoNumberPast(*this, table, keyColumn, value);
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
    if (m_txDepth == 0) {
        if (!isOpen())
            throw DbError(QStringLiteral("No hay una base de datos abierta."));
        m_engine->begin(*this);
        ++m_txDepth;
        return;
    }
    ++m_txDepth;
}

void Database::beginSnapshot()
{
    if (!isOpen())
        throw DbError(QStringLiteral("No hay una base de datos abierta."));
    if (m_txDepth > 0)
        throw DbError(QStringLiteral("Ya hay una operación en curso en esta conexión."));
    m_engine->beginSnapshot(*this);
    ++m_txDepth;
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
    if (!m_aborted && !m_lost && isOpen()) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    m_aborted = --m_txDepth > 0;
}

void Database::setBusyTimeout(int milliseconds)
{
    m_engine->setBusyTimeout(*this, milliseconds);
}

int Database::schemaVersion()
{
    return m_engine->schemaVersion(*this);
}

void Database::setSchemaVersion(int v)
{
    m_engine->setSchemaVersion(*this, v);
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
