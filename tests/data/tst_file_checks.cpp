/*
 * Checks how opening an inventory refuses bad files and what it says. Each bad kind of file is
 * built from a new template or by hand and opened, and the Spanish message is compared with the
 * expected text after its placeholders are filled in. Then the file's bytes and the folder listing
 * are compared with what they were before the open. Other slots check missing files through
 * Database::check and variants that still open and switch to WAL. They also check the bounds on
 * hash settings read from VELMORA_AJUSTES and the Spanish wording of a duplicate-key and a
 * busy-file refusal.
 */
#include "TempInventory.h"

#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <unistd.h>

using namespace velmora;
using velmora::test::TempInventory;

namespace {

// Returns empty when the file cannot be opened; callers restore permissions before reading.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs statements on a file through a plain connection, as another program would.
void rawExec(const QString& path, const QStringList& statements)
{
    {
        // The connection lives in an inner scope so its handle is gone before removeDatabase is
        // called for the "raw" name.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        c.setDatabaseName(path);
        QVERIFY(c.open());
        for (const QString& s : statements)
            QVERIFY2(QSqlQuery(c).exec(s), qPrintable(s));
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// The same through the program's own connection, which knows the text collation of the columns.
void ownExec(const QString& path, const QStringList& statements)
{
    Database db;
    db.open(path);
    for (const QString& s : statements)
        db.exec(s);
}

// Expected messages; <archivo> is replaced by the file's absolute native path before comparing.
const QString kNotOurs = QStringLiteral("El archivo no es una base de datos de Velmora.");
const QString kNewer =
    QStringLiteral("El archivo fue guardado por una versión más nueva de Velmora. Instale la "
                   "versión nueva del programa para abrirlo.");
const QString kDamaged = QStringLiteral("El archivo está dañado. Restaure una copia de respaldo.");
const QString kReadOnly =
    QStringLiteral("El archivo <archivo> es de solo lectura, o lo es su carpeta: no se podría "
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
    void missingFilesAreNamed_data();
    void missingFilesAreNamed();
    void inventoriesOpenAndGoToWal_data();
    void inventoriesOpenAndGoToWal();
    void hashCostReadFromTheFileIsBounded_data();
    void hashCostReadFromTheFileIsBounded();
    void engineRefusalsAreSaidInSpanish();
};

void TstFileChecks::badFilesAreRefusedUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // <archivo>: the file, <carpeta>: its folder
    QTest::newRow("newer schema version") << "newer" << kNewer;
    QTest::newRow("only a USUARIOS table") << "users only" << kNotOurs;
    QTest::newRow("every table, other columns") << "same tables" << kNotOurs;
    QTest::newRow("one column renamed") << "renamed column" << kNotOurs;
    QTest::newRow("every table, schema version 0") << "version 0" << kNotOurs;
    QTest::newRow("another program's file in WAL mode") << "foreign wal" << kNotOurs;
    QTest::newRow("text file") << "text" << kNotOurs;
    QTest::newRow("empty file") << "empty" << kNotOurs;
    QTest::newRow("truncated file") << "truncated" << kDamaged;
    QTest::newRow("first page overwritten") << "garbled" << kDamaged;
    QTest::newRow("read-only file") << "read-only" << kReadOnly;
    QTest::newRow("read-only -wal of another user") << "read-only wal" << kReadOnly;
    QTest::newRow("read-only -shm of another user") << "read-only shm" << kReadOnly;
    QTest::newRow("read-only folder") << "read-only folder" << kReadOnly;
    QTest::newRow("file without read permission")
        << "unreadable" << QStringLiteral("No tiene permiso para leer el archivo <archivo>.");
    QTest::newRow("folder without permission to enter")
        << "closed folder"
        << QStringLiteral("No tiene permiso para entrar en la carpeta <carpeta> del archivo.");
}

// Nothing is written to a refused file: its bytes stay as they were and no file appears beside it.
// The files that stand in for other programs' files keep the rollback journal, whose header an early
// switch to WAL would have rewritten.
void TstFileChecks::badFilesAreRefusedUntouched()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Only these two kinds need permission to be denied, which does not hold for the superuser.
    const bool needsPermissions =
        kind == QLatin1String("unreadable") || kind == QLatin1String("closed folder");
    if (needsPermissions && ::geteuid() == 0)
        QSKIP("the administrator reads any file and enters any folder");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("inventarios"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/inventario.edx");
    // Kinds built from scratch; every other kind starts from a new template with admin password
    // "secreto".
    const QStringList notTemplates{QStringLiteral("users only"), QStringLiteral("same tables"),
                                   QStringLiteral("foreign wal"), QStringLiteral("text"),
                                   QStringLiteral("empty")};
    if (!notTemplates.contains(kind)) {
        TemplateOptions options;
        options.adminPassword = QStringLiteral("secreto");
        options.cost = passwords::minimalCost();
        createTemplateFile(path, options);
    }
    const QString rollback = QStringLiteral("PRAGMA journal_mode = DELETE");
    if (kind == QLatin1String("newer")) {
        // A schema version higher than the program knows.
        rawExec(path, {QStringLiteral("PRAGMA user_version = 99"), rollback});
    } else if (kind == QLatin1String("users only")) {
        // Looked like ours to a check of the users table alone; its header then went to WAL.
        rawExec(path, {QStringLiteral("create table USUARIOS (CODEMPLEADO text, Contrasenia text)"),
                       QStringLiteral("PRAGMA user_version = 1")});
    } else if (kind == QLatin1String("same tables")) {
        QStringList statements;
        for (const TableDef& t : schema::tables())
            statements << QStringLiteral("create table \"%1\" (ID integer, TEXTO text)").arg(t.name);
        // Every table the schema names exists, but each has only ID and TEXTO columns, with
        // version 1.
        rawExec(path, statements << QStringLiteral("PRAGMA user_version = 1"));
    } else if (kind == QLatin1String("renamed column")) {
        // Renamed through the program's connection, which knows the text collation of the columns.
        ownExec(path, {QStringLiteral("alter table DTRESP rename column NOTAS to OBSERVACION"), rollback});
    } else if (kind == QLatin1String("version 0")) {
        rawExec(path, {QStringLiteral("PRAGMA user_version = 0"), rollback});
    } else if (kind == QLatin1String("foreign wal")) {
        // Left in WAL mode, with a table of its own and one row.
        rawExec(path, {QStringLiteral("PRAGMA journal_mode = WAL"),
                       QStringLiteral("create table NOTAS (TEXTO text)"),
                       QStringLiteral("insert into NOTAS values ('hola')")});
    } else if (kind == QLatin1String("text") || kind == QLatin1String("empty")) {
        // Opening for writing creates the file empty; only "text" gets content.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text"))
            f.write("CODIGO;DESCRIPCION\n0101;SILLA\n");
    } else if (kind == QLatin1String("truncated")) {
        // The rollback journal first, so nothing is left in a -wal file and halving the main file
        // cuts real pages.
        rawExec(path, {rollback});
        QFile f(path);
        QVERIFY(f.resize(f.size() / 2));
    } else if (kind == QLatin1String("garbled")) {
        rawExec(path, {rollback});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Bytes 100 to 4095 are overwritten, keeping the 100-byte SQLite header, so the file still
        // looks like a database but its first page is garbage.
        QVERIFY(f.seek(100));
        f.write(QByteArray(4096 - 100, '\x5a'));
    } else if (kind == QLatin1String("read-only")) {
        // Readable by owner and group, writable by nobody.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    } else if (kind == QLatin1String("read-only wal") || kind == QLatin1String("read-only shm")) {
        const QString side =
            path + (kind.endsWith(QLatin1String("wal")) ? QStringLiteral("-wal") : QStringLiteral("-shm"));
        QFile f(side);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // An empty -wal or -shm beside the file, readable but not writable, as one left by another
        // user.
        QVERIFY(QFile::setPermissions(side, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    }
    // Captured while everything is still readable; permissions are removed only afterwards.
    const QByteArray before = bytesOf(path);
    // Every kind except "empty" must have produced content to compare.
    QVERIFY(kind == QLatin1String("empty") || !before.isEmpty());
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files);
    if (kind == QLatin1String("read-only folder"))
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    else if (kind == QLatin1String("unreadable"))
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    else if (kind == QLatin1String("closed folder"))
        QVERIFY(QFile::setPermissions(folder, QFileDevice::WriteOwner));

    Database db;
    try {
        db.open(path);
        QFAIL("the file was opened");
    } catch (const DbError& e) {
        // Both placeholders become absolute native paths before comparison.
        QCOMPARE(e.message(), QString(message)
                                  .replace(QLatin1String("<archivo>"),
                                           QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))
                                  .replace(QLatin1String("<carpeta>"),
                                           QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath())));
    }
    // A refused open leaves the Database closed.
    QVERIFY(!db.isOpen());
    // Permissions are restored so the file can be read for comparison and the temporary folder
    // removed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(bytesOf(path), before);
    // No journal or other side file appeared in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files), filesBefore);
}

void TstFileChecks::missingFilesAreNamed_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("no such file") << "inventario.edx";
    // The missing folder must be named through the file's full path too.
    QTest::newRow("folder that is gone") << "unidad-de-red/inventario.edx";
}

void TstFileChecks::missingFilesAreNamed()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    const QString path = dir.filePath(relative);
    try {
        // The check alone, without opening.
        Database::check(path);
        QFAIL("a missing file passed");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QStringLiteral("No se encuentra el archivo %1.")
                                  .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    }
    // The check created nothing at that path.
    QVERIFY(!QFileInfo::exists(path));
}

// Inventories that differ from a new one only in what this program does not need still open, and
// only then is the journal switched to WAL.
void TstFileChecks::inventoriesOpenAndGoToWal_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("rollback journal")
        << "inventario.edx" << QStringList{QStringLiteral("PRAGMA journal_mode = DELETE")};
    // Extra objects the schema does not name are accepted.
    QTest::newRow("an extra index, table and column")
        << "inventario.edx"
        << QStringList{QStringLiteral("create index DTRESP_LOCALIZACION_LOCAL on DTRESP (LOCALIZACION)"),
                       QStringLiteral("create table NOTAS_LOCALES (TEXTO text)"),
                       QStringLiteral("alter table DATOS add column CORREO text"),
                       QStringLiteral("PRAGMA journal_mode = DELETE")};
    // A column name that differs only in letter case still counts as the same column.
    QTest::newRow("a column name in another letter case")
        << "inventario.edx"
        << QStringList{QStringLiteral("alter table DTRESP rename column NOTAS to notas"),
                       QStringLiteral("PRAGMA journal_mode = DELETE")};
    // The read-only look names the file as a URI.
    QTest::newRow("a name with spaces, accents and URI signs")
        << "inventario #2 de Peña al 100% ?.edx"
        << QStringList{QStringLiteral("PRAGMA journal_mode = DELETE")};
}

void TstFileChecks::inventoriesOpenAndGoToWal()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, statements);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    TemplateOptions options;
    options.adminPassword = QStringLiteral("secreto");
    options.cost = passwords::minimalCost();
    createTemplateFile(path, options);
    // The changes go in through the program's connection and leave the file on the rollback
    // journal.
    ownExec(path, statements);
    Database db;
    db.open(path);
    // Opening a valid inventory switched it to WAL.
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // Only the template's own account.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from USUARIOS")).toInt(), 1);
}

void TstFileChecks::hashCostReadFromTheFileIsBounded_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("interactive cost")
        << "pw_ops" << QString::number(passwords::interactiveCost().opsLimit) << true;
    // Refused although it fits an unsigned 32-bit number, so the bound lies below that.
    QTest::newRow("four thousand million passes") << "pw_ops"
                                                  << "4000000000" << false;
    // Exceeds even the largest unsigned 64-bit number.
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
    // Overwrites one stored hash setting before hashing.
    inv.db().exec(QStringLiteral("update VELMORA_AJUSTES set VALOR = :v where CLAVE = :k"),
                  {{QStringLiteral("k"), key}, {QStringLiteral("v"), value}});
    try {
        // An accepted setting yields a 32-byte hash.
        QCOMPARE(passwords::hash(inv.db(), QStringLiteral("secreto")).size(), 32);
        QVERIFY(accepted);
    } catch (const DbError& e) {
        QVERIFY2(!accepted, qPrintable(e.message()));
        // A refused setting gives a Spanish message starting "La ".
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
    // The first insert stores the code; the second, identical one must be refused.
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
    // A second connection to the same file stands in for another workstation.
    other.open(inv.path());
    // Waits only 50 milliseconds for the lock, so the refusal comes quickly.
    other.setBusyTimeout(50);
    // The open transaction plus the update below hold the write lock until the end of the scope.
    Transaction hold(db);
    db.exec(QStringLiteral("update CLASIFICACIONES set CLASIFICACION = 'SILLAS'"));
    try {
        // This write cannot get the lock held by the first connection.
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
