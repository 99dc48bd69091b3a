#include "data/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

#include <atomic>
#include <cmath>

Q_LOGGING_CATEGORY(lcSql, "velmora.sql")

namespace velmora {

namespace sqltext {

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

namespace {
// Both texts already folded.
bool likeFolded(QStringView p, QStringView t)
{
    // Iterative wildcard match with backtracking on the last '%'.
    qsizetype pi = 0, ti = 0, starP = -1, starT = -1;
    while (ti < t.size()) {
        if (pi < p.size() && (p.at(pi) == u'_' || p.at(pi) == t.at(ti))) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p.at(pi) == u'%') {
            starP = pi++;
            starT = ti;
        } else if (starP >= 0) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p.at(pi) == u'%')
        ++pi;
    return pi == p.size();
}
} // namespace

bool like(const QString& pattern, const QString& text)
{
    return likeFolded(fold(pattern), fold(text));
}

bool likeFoldedPattern(const QString& foldedPattern, const QString& text)
{
    return likeFolded(foldedPattern, fold(text));
}

} // namespace sqltext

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
    const QString m = e.message();
    return m.contains(QLatin1String("database is locked"), Qt::CaseInsensitive) ||
           m.contains(QLatin1String("database is busy"), Qt::CaseInsensitive);
}

namespace {

QString textArg(sqlite3_value* v)
{
    const auto* data = static_cast<const char16_t*>(sqlite3_value_text16(v));
    const int bytes = sqlite3_value_bytes16(v);
    return data ? QString::fromUtf16(data, bytes / 2) : QString();
}

int collateNoCase(void*, int lenA, const void* a, int lenB, const void* b)
{
    const QStringView sa(static_cast<const char16_t*>(a), lenA / 2);
    const QStringView sb(static_cast<const char16_t*>(b), lenB / 2);
    return sa.compare(sb, Qt::CaseInsensitive);
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // like(pattern, text [, escape]); the escape form is not used by the program. The folded
    // pattern is kept with the statement, so a search over many rows folds it once.
    auto* pattern = static_cast<QString*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        pattern = new QString(sqltext::fold(textArg(argv[0])));
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<QString*>(p); });
        pattern = static_cast<QString*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            sqlite3_result_int(ctx, sqltext::like(textArg(argv[0]), textArg(argv[1])) ? 1 : 0);
            return;
        }
    }
    if (*pattern == QLatin1String("%")) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    sqlite3_result_int(ctx, sqltext::likeFoldedPattern(*pattern, textArg(argv[1])) ? 1 : 0);
}

double roundHalfEven(double x, int digits)
{
    const double scale = std::pow(10.0, digits);
    const double v = x * scale;
    double whole = std::floor(v);
    const double frac = v - whole;
    // Only binary noise counts as a half: a tolerance proportional to |v| at 1e-9 took amounts of a
    // million with 0.41 of a cent for halves.
    const double tolerance = std::max(1e-9, std::fabs(v) * 1e-12);
    if (std::fabs(frac - 0.5) < tolerance)
        whole += std::fmod(whole, 2.0) != 0.0 ? 1.0 : 0.0;
    else if (frac > 0.5)
        whole += 1.0;
    return whole / scale;
}

void roundFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int digits = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    sqlite3_result_double(ctx, roundHalfEven(sqlite3_value_double(argv[0]), digits));
}

// ROUNDM(units): an amount in ten-thousandths rounded to whole cents, halves to even.
void roundMoneyFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 u = sqlite3_value_int64(argv[0]);
        sqlite3_int64 q = u / 100;
        const sqlite3_int64 r = u % 100;
        const sqlite3_int64 twice = 2 * (r < 0 ? -r : r);
        if (twice > 100 || (twice == 100 && (q % 2 != 0)))
            q += (u < 0 ? -1 : 1);
        sqlite3_result_int64(ctx, q * 100);
        return;
    }
    const double cents = roundHalfEven(sqlite3_value_double(argv[0]) / 100.0, 0);
    sqlite3_result_int64(ctx, sqlite3_int64(cents) * 100);
}

std::atomic<int> connectionCounter{0};

QString sqlError(const QSqlError& e)
{
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.text();
    return text;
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
        throw DbError(sqlError(m_db.lastError()));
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
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    if (!m_db.open())
        throw DbError(sqlError(m_db.lastError()));
    m_path = info.absoluteFilePath();
    try {
        configure();
        // A Velmora file carries a schema version and the users table.
        if (schemaVersion() <= 0 ||
            scalar(
                QStringLiteral("select count(*) from sqlite_master where type='table' and name='USUARIOS'"))
                    .toInt() != 1)
            throw DbError(QStringLiteral("El archivo no es una base de datos de Velmora."));
        // Only once the file is known to be ours: switching to WAL rewrites the file's header.
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    } catch (...) {
        close();
        throw;
    }
}

void Database::configure()
{
    const QVariant handle = m_db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("El controlador de base de datos no es SQLite."));
    sqlite3* h = *static_cast<sqlite3* const*>(handle.data());
    if (!h)
        throw DbError(QStringLiteral("La conexión no está abierta."));
    sqlite3_create_collation(h, "UNOCASE", SQLITE_UTF16_ALIGNED, nullptr, collateNoCase);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(h, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(h, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(h, "round", 1, flags, nullptr, roundFunction, nullptr, nullptr);
    sqlite3_create_function(h, "round", 2, flags, nullptr, roundFunction, nullptr, nullptr);
    sqlite3_create_function(h, "roundm", 1, flags, nullptr, roundMoneyFunction, nullptr, nullptr);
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
        qCDebug(lcSql) << "prepare failed:" << sql << q.lastError().text();
        throw DbError(sqlError(q.lastError()));
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    if (!q.exec()) {
        qCDebug(lcSql) << "exec failed:" << sql << q.lastError().text();
        throw DbError(sqlError(q.lastError()));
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
