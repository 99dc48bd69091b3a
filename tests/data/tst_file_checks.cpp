#include "TempInventory.h"

#include "data/Database.h"
#include "data/Passwords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace velmora;
using velmora::test::TempInventory;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs statements on a file through a plain connection, as another program would.
void rawExec(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        c.setDatabaseName(path);
        QVERIFY(c.open());
        for (const QString& s : statements)
            QVERIFY2(QSqlQuery(c).exec(s), qPrintable(s));
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

const QString kNotOurs = QStringLiteral("El archivo no es una base de datos de Velmora.");
const QString kNewer =
    QStringLiteral("El archivo fue guardado por una versión más nueva de Velmora. Instale la "
                   "versión nueva del programa para abrirlo.");
const QString kReadOnly =
    QStringLiteral("El archivo %1 es de solo lectura, o lo es su carpeta: no se podría "
                   "guardar nada en él. Pida permiso de escritura o copie el archivo a una "
                   "carpeta propia.");

} // namespace

// Files are checked before anything is written to them; the engine's refusals reach the user in
// Spanish.
class TstFileChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void badFilesAreRefusedUntouched_data();
    void badFilesAreRefusedUntouched();
    void hashCostReadFromTheFileIsBounded_data();
    void hashCostReadFromTheFileIsBounded();
    void engineRefusalsAreSaidInSpanish();
};

void TstFileChecks::badFilesAreRefusedUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // %1: the file
    QTest::newRow("newer schema version") << "newer" << kNewer;
    QTest::newRow("only a USUARIOS table") << "users only" << kNotOurs;
    QTest::newRow("text file") << "text" << kNotOurs;
    QTest::newRow("read-only file") << "read-only" << kReadOnly;
    QTest::newRow("read-only -wal of another user") << "read-only wal" << kReadOnly;
    QTest::newRow("read-only -shm of another user") << "read-only shm" << kReadOnly;
    QTest::newRow("read-only folder") << "read-only folder" << kReadOnly;
}

void TstFileChecks::badFilesAreRefusedUntouched()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("inventarios"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/inventario.edx");
    const bool ours = kind != QLatin1String("users only") && kind != QLatin1String("text");
    if (ours) {
        TemplateOptions options;
        options.adminPassword = QStringLiteral("secreto");
        options.cost = passwords::minimalCost();
        createTemplateFile(path, options);
    }
    if (kind == QLatin1String("newer")) {
        rawExec(path, {QStringLiteral("PRAGMA user_version = 99")});
    } else if (kind == QLatin1String("users only")) {
        // Looked like ours to a check of the users table alone; its header then went to WAL.
        rawExec(path, {QStringLiteral("create table USUARIOS (CODEMPLEADO text, Contrasenia text)"),
                       QStringLiteral("PRAGMA user_version = 1")});
    } else if (kind == QLatin1String("text")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("CODIGO;DESCRIPCION\n0101;SILLA\n");
    } else if (kind == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    } else if (kind == QLatin1String("read-only wal") || kind == QLatin1String("read-only shm")) {
        const QString side =
            path + (kind.endsWith(QLatin1String("wal")) ? QStringLiteral("-wal") : QStringLiteral("-shm"));
        QFile f(side);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(QFile::setPermissions(side, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    } else if (kind == QLatin1String("read-only folder")) {
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QByteArray before = bytesOf(path);
    QVERIFY(!before.isEmpty());
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files);

    Database db;
    try {
        db.open(path);
        QFAIL("the file was opened");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), message.contains(QLatin1String("%1"))
                                  ? message.arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))
                                  : message);
    }
    QVERIFY(!db.isOpen());
    QCOMPARE(bytesOf(path), before);
    if (!ours)
        QCOMPARE(QDir(folder).entryList(QDir::Files), filesBefore);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TstFileChecks::hashCostReadFromTheFileIsBounded_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("interactive cost")
        << "pw_ops" << QString::number(passwords::interactiveCost().opsLimit) << true;
    QTest::newRow("four thousand million passes") << "pw_ops"
                                                  << "4000000000" << false;
    QTest::newRow("passes beyond 64 bits") << "pw_ops"
                                           << "99999999999999999999" << false;
    QTest::newRow("memory of 4 GB") << "pw_mem"
                                    << "4000000000" << false;
    QTest::newRow("memory below the minimum") << "pw_mem"
                                              << "1024" << false;
    QTest::newRow("memory as letters") << "pw_mem"
                                       << "mucha" << false;
}

void TstFileChecks::hashCostReadFromTheFileIsBounded()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    TempInventory inv;
    inv.db().exec(QStringLiteral("update VELMORA_AJUSTES set VALOR = :v where CLAVE = :k"),
                  {{QStringLiteral("k"), key}, {QStringLiteral("v"), value}});
    try {
        QCOMPARE(passwords::hash(inv.db(), QStringLiteral("secreto")).size(), 32);
        QVERIFY(accepted);
    } catch (const DbError& e) {
        QVERIFY2(!accepted, qPrintable(e.message()));
        QVERIFY2(e.message().startsWith(QLatin1String("La ")), qPrintable(e.message()));
    }
}

void TstFileChecks::engineRefusalsAreSaidInSpanish()
{
    TempInventory inv;
    Database& db = inv.db();
    const QVariantMap row{{QStringLiteral("c"), QStringLiteral("0101")},
                          {QStringLiteral("n"), QStringLiteral("MUEBLES")}};
    const QString insert =
        QStringLiteral("insert into CLASIFICACIONES (CODIGO, CLASIFICACION) values (:c, :n)");
    db.exec(insert, row);
    try {
        db.exec(insert, row);
        QFAIL("a duplicate code was stored");
    } catch (const DbError& e) {
        QCOMPARE(
            e.message(),
            QStringLiteral("Ya existe un registro con ese código. Escriba otro código e intente de nuevo."));
    }

    // Another workstation holds the file for writing.
    Database other;
    other.open(inv.path());
    other.setBusyTimeout(50);
    Transaction hold(db);
    db.exec(QStringLiteral("update CLASIFICACIONES set CLASIFICACION = 'SILLAS'"));
    try {
        other.exec(QStringLiteral("update CLASIFICACIONES set CLASIFICACION = 'MESAS'"));
        QFAIL("a busy file was written");
    } catch (const DbError& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("El archivo está ocupado por otra estación de trabajo. Espere un "
                                "momento e intente de nuevo."));
    }
}

QTEST_GUILESS_MAIN(TstFileChecks)
#include "tst_file_checks.moc"
