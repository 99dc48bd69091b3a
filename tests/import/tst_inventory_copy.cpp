// Copying a whole inventory between an SQLite file and a PostgreSQL database and back: the rows,
// their types, the numbering and the passwords come through unchanged; a target that holds something
// is refused and a cancel leaves nothing. The server cases run beside a throwaway cluster
// (scripts/pg-cluster.sh) and are skipped without one.
#include "data/DM1.h"
#include "data/Database.h"
#include "data/Dates.h"
#include "data/DemoData.h"
#include "data/Schema.h"
#include "data/ServerConnection.h"
#include "data/Template.h"
#include "import/InventoryCopy.h"
#include "tests/support/ScriptedProgress.h"
#include "tests/support/TestEngine.h"
#include "ui/Progress.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace velmora;

namespace {

using Rows = QVector<QStringList>;
using Dump = QMap<QString, Rows>;

// Every table of the schema, row by row, each value written out by its column's type,
// so that the same inventory on either engine gives the same text.
Dump dump(Database& db)
{
    Dump out;
    for (const TableDef& t : schema::tables()) {
        QStringList cols, key;
        for (const ColumnDef& c : t.columns)
            cols << db.name(c.name);
        for (const QString& k : t.key)
            key << db.name(k);
        QSqlQuery q = db.exec(QStringLiteral("select %1 from %2 order by %3")
                                  .arg(cols.join(u','), db.name(t.name), key.join(u',')));
        Rows rows;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < t.columns.size(); ++i) {
                const QVariant v = q.value(i);
                if (v.isNull()) {
                    row << QStringLiteral("(nulo)");
                    continue;
                }
                switch (t.columns[i].type) {
                case FieldType::Date:
                    row << dates::toStored(dates::fromStored(v));
                    break;
                case FieldType::Double:
                    row << QString::number(v.toDouble(), 'g', 17);
                    break;
                case FieldType::Blob:
                    row << QString::fromLatin1(v.toByteArray().toHex());
                    break;
                case FieldType::AutoInc:
                case FieldType::Integer:
                case FieldType::Money:
                case FieldType::Bool:
                    row << QString::number(v.toLongLong());
                    break;
                case FieldType::Text:
                case FieldType::Memo:
                    row << v.toString();
                    break;
                }
            }
            rows << row;
        }
        // The engines order text keys by their own collations; the rows are compared in one order.
        std::sort(rows.begin(), rows.end());
        out.insert(t.name, rows);
    }
    return out;
}

// The first row where two dumps differ, for a readable failure.
QString firstDifference(const Dump& a, const Dump& b)
{
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const Rows& x = it.value();
        const Rows y = b.value(it.key());
        if (x.size() != y.size())
            return QStringLiteral("%1: %2 filas / %3 filas").arg(it.key()).arg(x.size()).arg(y.size());
        for (int r = 0; r < x.size(); ++r)
            if (x[r] != y[r])
                return QStringLiteral("%1:\n  %2\n  %3")
                    .arg(it.key(), x[r].join(QStringLiteral(" | ")), y[r].join(QStringLiteral(" | ")));
    }
    return QString();
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool haveCluster()
{
    return !qEnvironmentVariableIsEmpty("VELMORA_TEST_PG");
}

void adminExec(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(test::adminConnection()));
    if (!q.exec(sql))
        throw DbError(sql + u' ' + q.lastError().text());
}

// An empty database of the test cluster and the libpq words naming it.
QString newServerDatabase()
{
    static int counter = 0;
    ServerConnection c = connections::parse(qEnvironmentVariable("VELMORA_TEST_PG"));
    c.dbname = QStringLiteral("velmora_copia_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    adminExec(QStringLiteral("CREATE DATABASE %1").arg(c.dbname));
    QStringList words;
    if (!c.host.isEmpty())
        words << QStringLiteral("host=") + c.host;
    if (!c.port.isEmpty())
        words << QStringLiteral("port=") + c.port;
    if (!c.user.isEmpty())
        words << QStringLiteral("user=") + c.user;
    words << QStringLiteral("dbname=") + c.dbname;
    return words.join(u' ');
}

int serverTables(const QString& conninfo)
{
    Database db;
    try {
        db.createOnServer(connections::parse(conninfo));
        return 0;
    } catch (const NotEmptyError&) {
        return 1;
    }
}

// Copies with progress shown through the program's seam, as a window would.
ImportSummary copyShowingProgress(const QString& source, const QString& target)
{
    ui::Progress progress(nullptr, QStringLiteral("Copiar inventario"), QStringLiteral("Abriendo…"));
    return inventorycopy::run(source, target, [&](const ImportProgress& p) {
        return progress.update(p.label(), p.tableIndex, p.tableCount);
    });
}

} // namespace

class TstInventoryCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fileToFileIsEqual();
    void serverAndBack();
    void copyGoesOnNumbering_data();
    void copyGoesOnNumbering();
    void occupiedTargetRefused_data();
    void occupiedTargetRefused();
    void cancelLeavesNoTarget_data();
    void cancelLeavesNoTarget();

private:
    QString copyTo(const QString& target);
    QTemporaryDir m_dir;
    QString m_original;
    Dump m_expected;
    QStringList m_databases;
};

void TstInventoryCopy::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_original = m_dir.filePath(QStringLiteral("original.edx"));
    TemplateOptions options;
    options.adminPassword = QStringLiteral("velmora");
    options.cost = passwords::minimalCost();
    createTemplateFile(m_original, options);
    Database db;
    db.open(m_original);
    demo::fill(db, 400);
    Transaction tx(db);
    // What a real inventory holds besides the demo: a logo with every byte value, four decimals,
    // accents, empty and missing values, a time of day, and rows whose partner is gone.
    QByteArray logo("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 512; ++i)
        logo.append(char(i % 256));
    db.exec(
        QStringLiteral("update DATOS set LOGO = :l, RAZONSOCIAL = :r"),
        {{QStringLiteral("l"), logo}, {QStringLiteral("r"), QStringLiteral("Cooperativa «Ñandú» Árbol")}});
    db.exec(
        QStringLiteral(
            "insert into DTRESP (CODTARJETA, CODCLASI, CODIGO, DESCRIPCION, LOCALIZACION, CANTIDAD, COSTO, "
            "IMPORTE, DEPRECIABLE, OPERADO, PORDEPREC, VALORRESCATE, FECHAINGRESO, NOTAS, DeprecAcum) values "
            "(987654, 'ZZ-NADA', 'HUÉRFANO-1', :d, '', 3, 12345678, 37037034, 1, 1, 12.5, 1, "
            "'2023-05-06T14:30:15', null, -9999)"),
        {{QStringLiteral("d"), QStringLiteral("Máquina de café pequeña, niño ñandú")}});
    db.exec(QStringLiteral("insert into DeprecAcum (CodigoAdj, ANIO, Codigo, ImporteBruto, DeprecAcum, "
                           "Descripcion) values (4321, 2024, 999999, 5, 3, 'sin su bien')"));
    // The numbering has gone past the last row still there: the copy must go on after it.
    db.exec(QStringLiteral("insert into DTRESP (CODTARJETA, CODIGO, CANTIDAD) values (1, 'BORRADO', 1)"));
    db.exec(QStringLiteral("delete from DTRESP where CODIGO = 'BORRADO'"));
    tx.commit();
    m_expected = dump(db);
    QVERIFY(m_expected.value(QStringLiteral("DTRESP")).size() > 400);
}

void TstInventoryCopy::cleanupTestCase()
{
    if (!haveCluster())
        return;
    for (const QString& name : m_databases)
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

QString TstInventoryCopy::copyTo(const QString& target)
{
    m_databases << connections::parse(target).dbname;
    return target;
}

void TstInventoryCopy::fileToFileIsEqual()
{
    const QString copy = m_dir.filePath(QStringLiteral("copia.edx"));
    const ImportSummary s = inventorycopy::run(m_original, copy);
    QVERIFY2(s.complete(), qPrintable(s.text()));
    QVERIFY(s.text().startsWith(QStringLiteral("Copia de ")));
    Database db;
    db.open(copy);
    const Dump got = dump(db);
    QVERIFY2(got == m_expected, qPrintable(firstDifference(m_expected, got)));
    QVERIFY(!filesIn(m_dir.path()).join(u' ').contains(QStringLiteral("copiando")));
}

void TstInventoryCopy::serverAndBack()
{
    if (!haveCluster())
        QSKIP("Sin grupo de PostgreSQL de prueba (scripts/pg-cluster.sh).");
    test::ScriptedProgress progress;
    // Through a connection file, as an office names its server inventory.
    const QString conninfo = copyTo(newServerDatabase());
    const QString connectionFile = m_dir.filePath(QStringLiteral("servidor.edx"));
    connections::write(connectionFile, connections::parse(conninfo));
    const ImportSummary there = copyShowingProgress(m_original, connectionFile);
    QVERIFY2(there.complete(), qPrintable(there.text()));
    QCOMPARE(progress.titles, QStringList{QStringLiteral("Copiar inventario")});
    QCOMPARE(progress.open, 0);
    QVERIFY2(progress.labels.contains(QStringLiteral("Leyendo la tabla DTRESP (9 de 17): 256 filas")),
             qPrintable(progress.labels.join(u'\n')));

    // Each money sum of the summary is the engines' own and equal on both sides, not zero.
    bool sawImporte = false;
    for (const TableSummary& t : there.tables) {
        QCOMPARE(t.read, qint64(m_expected.value(t.table).size()));
        QCOMPARE(t.written, t.read);
        for (const MoneyTotal& m : t.money) {
            QCOMPARE(m.after, m.before);
            if (t.table == QLatin1String("DTRESP") && m.column == QLatin1String("IMPORTE")) {
                Database db;
                db.open(m_original);
                QCOMPARE(m.before, db.scalar(QStringLiteral("select sum(IMPORTE) from DTRESP")).toLongLong());
                QVERIFY(m.before != 0);
                sawImporte = true;
            }
        }
    }
    QVERIFY(sawImporte);
    {
        Database db;
        db.open(connectionFile);
        const Dump got = dump(db);
        QVERIFY2(got == m_expected, qPrintable(firstDifference(m_expected, got)));
    }

    // And back to a file, named by the connection string this time.
    const QString back = m_dir.filePath(QStringLiteral("de-vuelta.edx"));
    const ImportSummary home = inventorycopy::run(conninfo, back);
    QVERIFY2(home.complete(), qPrintable(home.text()));
    {
        Database db;
        db.open(back);
        const Dump got = dump(db);
        QVERIFY2(got == m_expected, qPrintable(firstDifference(m_expected, got)));
    }

    // The users log in on both copies with the passwords they had.
    for (const QString& path : {connectionFile, back}) {
        TDM1 dm;
        dm.openDatabase(path);
        dm.keepDatabase();
        QCOMPARE(dm.login(QStringLiteral("velmora")), TDM1::LoginResult::Ok);
        QCOMPARE(dm.login(QStringLiteral("conta2024")), TDM1::LoginResult::Ok);
        QCOMPARE(dm.login(QStringLiteral("karen1")), TDM1::LoginResult::NotActive);
        QCOMPARE(dm.login(QStringLiteral("otra")), TDM1::LoginResult::Invalid);
    }
}

void TstInventoryCopy::copyGoesOnNumbering_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

void TstInventoryCopy::copyGoesOnNumbering()
{
    QFETCH(bool, server);
    if (server && !haveCluster())
        QSKIP("Sin grupo de PostgreSQL de prueba (scripts/pg-cluster.sh).");
    const QString target =
        server ? copyTo(newServerDatabase()) : m_dir.filePath(QStringLiteral("numeracion.edx"));
    inventorycopy::run(m_original, target);
    Database original;
    original.open(m_original);
    const qlonglong last = original.lastAutoNumber(QStringLiteral("DTRESP"), QStringLiteral("CODDETALLE"));
    const qlonglong top = original.scalar(QStringLiteral("select max(CODDETALLE) from DTRESP")).toLongLong();
    QVERIFY(last > top);

    Database db;
    if (server)
        db.openServer(connections::parse(target));
    else
        db.open(target);
    const QVariant key = db.insertReturningKey(
        QStringLiteral("insert into DTRESP (CODTARJETA, CODIGO, CANTIDAD) values (1, 'NUEVO', 1)"), {},
        QStringLiteral("CODDETALLE"));
    QCOMPARE(key.toLongLong(), last + 1);
}

void TstInventoryCopy::occupiedTargetRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("existing file") << "file"
                                   << "Ya existe el archivo";
    QTest::newRow("file not an inventory") << "other file"
                                           << "Ya existe el archivo";
    QTest::newRow("server inventory") << "server inventory"
                                      << "ya tiene un inventario de Velmora";
    QTest::newRow("server with other tables") << "server tables"
                                              << "ya tiene tablas";
}

void TstInventoryCopy::occupiedTargetRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const bool server = kind.startsWith(QLatin1String("server"));
    if (server && !haveCluster())
        QSKIP("Sin grupo de PostgreSQL de prueba (scripts/pg-cluster.sh).");

    QString target;
    QByteArray before;
    Dump held;
    if (kind == QLatin1String("file")) {
        target = m_dir.filePath(QStringLiteral("ocupado.edx"));
        TemplateOptions options;
        options.adminPassword = QStringLiteral("otra");
        options.cost = passwords::minimalCost();
        createTemplateFile(target, options);
    } else if (kind == QLatin1String("other file")) {
        target = m_dir.filePath(QStringLiteral("notas.txt"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no es un inventario\n");
    } else if (kind == QLatin1String("server inventory")) {
        target = copyTo(newServerDatabase());
        Database db;
        db.createOnServer(connections::parse(target));
        TemplateOptions options;
        options.adminPassword = QStringLiteral("otra");
        options.cost = passwords::minimalCost();
        layTemplate(db, options);
        held = dump(db);
    } else {
        target = copyTo(newServerDatabase());
        Database db;
        db.createOnServer(connections::parse(target));
        db.exec(QStringLiteral("create table notas (texto text)"));
    }
    if (!server)
        before = fileHash(target);
    const QStringList files = filesIn(m_dir.path());

    try {
        inventorycopy::run(m_original, target);
        QFAIL("the copy wrote over an occupied target");
    } catch (const inventorycopy::TargetInUse& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("No se escribió nada")) ||
                     e.message().contains(QStringLiteral("nunca escribe")),
                 qPrintable(e.message()));
    }
    QCOMPARE(filesIn(m_dir.path()), files);
    if (!server) {
        QCOMPARE(fileHash(target), before);
    } else if (!held.isEmpty()) {
        Database db;
        db.openServer(connections::parse(target));
        QVERIFY(dump(db) == held);
    }
}

void TstInventoryCopy::cancelLeavesNoTarget_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("cancelAt");
    QTest::newRow("file, first table") << false << "UNIDADOP (1 de";
    QTest::newRow("file, within the lines") << false << "DTRESP (9 de 17): 256 filas";
    QTest::newRow("file, last table") << false << "VELMORA_AJUSTES";
    QTest::newRow("server, first table") << true << "UNIDADOP (1 de";
    QTest::newRow("server, within the lines") << true << "DTRESP (9 de 17): 256 filas";
    QTest::newRow("server, last table") << true << "VELMORA_AJUSTES";
}

void TstInventoryCopy::cancelLeavesNoTarget()
{
    QFETCH(bool, server);
    QFETCH(QString, cancelAt);
    if (server && !haveCluster())
        QSKIP("Sin grupo de PostgreSQL de prueba (scripts/pg-cluster.sh).");
    const QString target =
        server ? copyTo(newServerDatabase()) : m_dir.filePath(QStringLiteral("cancelada.edx"));
    const QStringList files = filesIn(m_dir.path());
    test::ScriptedProgress progress;
    progress.cancelAt = cancelAt;
    try {
        copyShowingProgress(m_original, target);
        QFAIL("the copy was not cancelled");
    } catch (const ImportCancelled& e) {
        QCOMPARE(e.message(), inventorycopy::cancelledMessage());
    }
    QVERIFY(progress.cancelled);
    QCOMPARE(progress.open, 0);
    QCOMPARE(filesIn(m_dir.path()), files);
    if (server)
        QCOMPARE(serverTables(target), 0);
    // The original was only read.
    Database db;
    db.open(m_original);
    QVERIFY(dump(db) == m_expected);
}

QTEST_MAIN(TstInventoryCopy)
#include "tst_inventory_copy.moc"
