#include "tests/support/TestEngine.h"

#include "data/Database.h"
#include "data/Dates.h"
#include "data/Passwords.h"
#include "data/ServerConnection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace velmora::test {

namespace {

ServerConnection cluster()
{
    return connections::parse(qEnvironmentVariable("VELMORA_TEST_PG"));
}

void adminExec(const QString& sql)
{
    QSqlDatabase admin = QSqlDatabase::database(adminConnection());
    QSqlQuery q(admin);
    if (!q.exec(sql))
        throw DbError(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
}

std::atomic<int> counter{0};

bool adminHasDatabase(const QString& name)
{
    QSqlQuery q(QSqlDatabase::database(adminConnection()));
    q.prepare(QStringLiteral("select count(*) from pg_catalog.pg_database where datname = :n"));
    q.bindValue(QStringLiteral(":n"), name);
    if (!q.exec() || !q.next())
        throw DbError(QStringLiteral("pg_database: %1").arg(q.lastError().text()));
    return q.value(0).toInt() > 0;
}

// Laying the schema takes far longer than copying a database, so the cluster keeps one finished
// inventory per set of options and every test database is copied from it. Its name carries the
// options and the sources that lay the schema (VELMORA_SCHEMA_HASH, recomputed when they change),
// so a cluster kept between runs never hands out an inventory of an older schema. Test processes
// running side by side take turns through an advisory lock; a template is laid under a temporary
// name and renamed when complete, so a process stopped half-way leaves no broken template behind.
QString templateDatabase(const TemplateOptions& options)
{
    static QHash<QString, QString> made;
    const QString key = QStringList{options.adminCode, options.adminName, options.adminPassword,
                                    QString::number(options.cost.opsLimit),
                                    QString::number(options.cost.memLimit),
                                    QStringLiteral(VELMORA_SCHEMA_HASH)}
                            .join(QChar(0x1f));
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    const QString name = QStringLiteral("velmora_tpl_") +
                         QString::fromLatin1(
                             QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
    adminExec(QStringLiteral("select pg_advisory_lock(4242)"));
    try {
        if (!adminHasDatabase(name)) {
            ServerConnection c = cluster();
            c.dbname = QStringLiteral("%1_%2").arg(name).arg(QCoreApplication::applicationPid());
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(c.dbname));
            adminExec(QStringLiteral("CREATE DATABASE %1").arg(c.dbname));
            {
                Database db;
                db.createOnServer(c);
                layTemplate(db, options);
                db.close();
            }
            adminExec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(c.dbname, name));
            // Nobody connects to it by mistake, which would stop the copies.
            adminExec(QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS false").arg(name));
        }
    } catch (...) {
        adminExec(QStringLiteral("select pg_advisory_unlock(4242)"));
        throw;
    }
    adminExec(QStringLiteral("select pg_advisory_unlock(4242)"));
    made.insert(key, name);
    return name;
}

} // namespace

bool onServer()
{
    return qEnvironmentVariable("VELMORA_TEST_ENGINE") == QLatin1String("postgres");
}

void requireServerIfAsked()
{
    if (onServer() && qEnvironmentVariableIsEmpty("VELMORA_TEST_PG")) {
        std::fprintf(stderr, "VELMORA_TEST_PG no está definida: se omite la prueba en PostgreSQL "
                             "(ejecútela con scripts/pg-cluster.sh).\n");
        std::exit(77);
    }
}

QString storedText(const QVariant& v)
{
    // A server's null keeps its column's type, and a null number would read as "0".
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDateTime)
        return dates::toStored(v.toDateTime());
    return v.toString();
}

void failOn(Database& db, const QString& name, const QString& event, const QString& condition)
{
    if (!onServer()) {
        db.exec(QStringLiteral("CREATE TRIGGER %1 %2 %3 BEGIN SELECT RAISE(ABORT, 'disco lleno'); END")
                    .arg(name, event,
                         condition.isEmpty() ? QString() : QStringLiteral("WHEN %1").arg(condition)));
        return;
    }
    // A server's trigger runs a function, which may read tables (its WHEN may not).
    db.exec(QStringLiteral("CREATE FUNCTION %1_f() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                           "IF %2 THEN RAISE EXCEPTION 'disco lleno'; END IF; "
                           "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $f$")
                .arg(name, condition.isEmpty() ? QStringLiteral("true") : condition));
    db.exec(QStringLiteral("CREATE TRIGGER %1 %2 FOR EACH ROW EXECUTE FUNCTION %1_f()").arg(name, event));
}

void stopFailing(Database& db, const QString& name, const QString& table)
{
    if (!onServer()) {
        db.exec(QStringLiteral("DROP TRIGGER %1").arg(name));
        return;
    }
    db.exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
    db.exec(QStringLiteral("DROP FUNCTION %1_f()").arg(name));
}

QString adminConnection()
{
    const QString name = QStringLiteral("velmora-test-admin");
    if (!QSqlDatabase::contains(name)) {
        const ServerConnection c = cluster();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(c.host);
        if (!c.port.isEmpty())
            db.setPort(c.port.toInt());
        db.setDatabaseName(c.dbname.isEmpty() ? QStringLiteral("postgres") : c.dbname);
        db.setUserName(c.user);
        if (!db.open())
            throw DbError(
                QStringLiteral("No se pudo conectar con el grupo de prueba: %1").arg(db.lastError().text()));
    }
    return name;
}

void createInventory(const QString& path, const TemplateOptions& options)
{
    if (!onServer()) {
        createTemplateFile(path, options);
        return;
    }
    requireServerIfAsked();
    ServerConnection c = cluster();
    const QString source = templateDatabase(options);
    c.dbname = QStringLiteral("velmora_t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    // Copying the files of a small database is quicker than writing it through the server's log.
    adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(c.dbname, source));
    connections::write(path, c);
    // Each inventory has a password salt of its own, as a new one made from scratch has.
    Database db;
    db.openServer(c);
    Transaction tx(db);
    passwords::initialize(db, options.cost);
    db.exec(QStringLiteral("update USUARIOS set Contrasenia = :pw where CODEMPLEADO = :cod"),
            {{QStringLiteral("pw"), passwords::hash(db, options.adminPassword)},
             {QStringLiteral("cod"), options.adminCode}});
    tx.commit();
    db.close();
}

void dropInventory(const QString& path)
{
    if (!onServer() || !connections::isConnectionFile(path))
        return;
    try {
        const ServerConnection c = connections::read(path);
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(c.dbname));
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }
}

} // namespace velmora::test
