// The administrator's tools as a script runs them: velmora-admin's subcommands and exit codes, and
// the sqlite3 shell with the extension loaded.
#include "data/Database.h"
#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

// Result of one child process. `code` stays -1 when the process times out or does not exit
// normally, so a test comparing it to 0, 1, 2, 3 or 4 fails instead of passing by chance.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Starts the program directly, with no shell, so each argument arrives as given. On a timeout the
// process is killed and waited for, and a default Run comes back with its output thrown away.
// After a crash, code is -1 but both streams are still read.
Run run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // 120000 ms is two minutes. A tool that hangs, for example by blocking on a lock, fails the
    // test after that wait instead of stalling the suite.
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits again after kill so the child has really ended before `p` is destroyed at return.
        p.waitForFinished();
        return {};
    }
    // `exitCode()` only means something after a normal exit, so a crash is reported as -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

Run admin(const QStringList& args)
{
    return run(QStringLiteral(VELMORA_ADMIN_EXE), args);
}

// Only joins the name onto the fixture directory the build supplies. It does not check that the
// file exists.
QString fixture(const QString& name)
{
    return QStringLiteral(VELMORA_JET_FIXTURES "/") + name;
}

} // namespace

// QtTest runs these slots in declaration order, and `initTestCase` runs first. Most later tests
// read or copy `m_imported`, so a failure there makes them fail too.
class TstAdminTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void help();
    void usageErrors_data();
    void usageErrors();
    void importThenCheck();
    void checkFindsFaults();
    void checkKnowsEverySchemaVersion();
    void importProgressOnATerminal();
    void importRefusalsAndRejects_data();
    void importRefusalsAndRejects();
    void backupWhileAWorkstationWrites();
    void backupNeverOverwrites();
    void sqliteShellWithTheExtension();
    void copyExitCodes_data();
    void copyExitCodes();

private:
    // All outputs go here and share one directory, so each test uses its own file names. The
    // directory and everything in it is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_imported; // made once from the Velmora-shaped fixture
};

void TstAdminTools::initTestCase()
{
    // The name "importado.edx" also appears literally in `copyExitCodes_data`, so renaming it here
    // means editing those rows too.
    m_imported = m_dir.filePath(QStringLiteral("importado.edx"));
    const Run r =
        admin({QStringLiteral("import-jet"), fixture(QStringLiteral("inventario-jet4.edx")), m_imported});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(QStringLiteral("Se guardaron todas las filas.")));
    // The tool pads the summary table into columns. This checks that both count columns for DTRESP
    // show 2996, with the exact spacing, so any change to column widths breaks this line.
    QVERIFY(r.out.contains(QStringLiteral("DTRESP                2996      2996")));
    // No progress lines when stderr is not a terminal.
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
}

void TstAdminTools::help()
{
    // The long and the short flag must behave the same: exit 0, with the usage text on stdout.
    for (const QString& flag : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const Run r = admin({flag});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith(QStringLiteral("Uso: velmora-admin ORDEN")));
        // `fromUtf8` is needed because "Códigos" holds a non-ASCII character in a UTF-8 source
        // literal.
        for (const char* word : {"check ARCHIVO", "backup ARCHIVO DESTINO", "import-jet VIEJO NUEVO",
                                 "copy ORIGEN DESTINO", "Códigos de salida"})
            QVERIFY2(r.out.contains(QString::fromUtf8(word)), word);
    }
}

// Each row is an argument list the tool must reject before touching any file: no command, an
// unknown command, or the wrong number of arguments for check, backup, import-jet or copy.
void TstAdminTools::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown") << QStringList{QStringLiteral("copiar")};
    QTest::newRow("check without file") << QStringList{QStringLiteral("check")};
    QTest::newRow("backup without dest") << QStringList{QStringLiteral("backup"), QStringLiteral("a.edx")};
    QTest::newRow("import with three") << QStringList{QStringLiteral("import-jet"), QStringLiteral("a"),
                                                      QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("copy with one") << QStringList{QStringLiteral("copy"), QStringLiteral("a.edx")};
}

void TstAdminTools::usageErrors()
{
    QFETCH(QStringList, args);
    const Run r = admin(args);
    // Usage errors exit with 2. That keeps them apart from 1 (faults or rejected rows) and 3
    // (refused file), which are tested below.
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains(QStringLiteral("velmora-admin --help")));
}

void TstAdminTools::importThenCheck()
{
    const Run r = admin({QStringLiteral("check"), m_imported});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(QStringLiteral("Integridad del motor: correcta")));
    QVERIFY(r.out.contains(QStringLiteral("Versión del esquema: ")));
    // The fixture's orphans are counted and kept.
    QVERIFY(r.out.contains(QStringLiteral("DTRESP sin su clasificación (CLASIFICACIONES): 31")));
    // The orphans do not turn the result into a failure: the run still exits 0 and says
    // "correcto".
    QVERIFY(r.out.contains(QStringLiteral("DeprecAcum sin su bien (DTRESP): 1")));
    QVERIFY(r.out.contains(QStringLiteral("Resultado: correcto")));
}

void TstAdminTools::checkFindsFaults()
{
    // The faults are planted in a backup copy, so `m_imported` stays intact for the tests that
    // follow.
    const QString copy = m_dir.filePath(QStringLiteral("con-fallas.edx"));
    QVERIFY(admin({QStringLiteral("backup"), m_imported, copy}).code == 0);
    {
        // The block ends `db`'s lifetime before check runs on the same file.
        Database db;
        db.open(copy);
        // A line whose accumulated depreciation no longer matches its ledger, and an amount that
        // is not quantity × cost.
        db.exec(QStringLiteral("update DTRESP set DeprecAcum = DeprecAcum + 1 where CODDETALLE = "
                               "(select min(Codigo) from DeprecAcum where Codigo in (select CODDETALLE from "
                               "DTRESP where OPERADO = 1))"));
        db.exec(QStringLiteral("update DTRESP set IMPORTE = IMPORTE + 100 where CODDETALLE = 2"));
    }
    const Run r = admin({QStringLiteral("check"), copy});
    // Exit 1 means check ran to the end and found faults, which is different from refusing the
    // file.
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.contains(QStringLiteral("no es la suma de su libro: 1")));
    QVERIFY(r.out.contains(QStringLiteral("no es cantidad × costo: 1")));
    QVERIFY(r.out.contains(QStringLiteral("Resultado: con fallas")));

    // check refuses the Jet 3 fixture with exit 3, the same code import-jet uses for it.
    QCOMPARE(admin({QStringLiteral("check"), fixture(QStringLiteral("testV1997.mdb"))}).code, 3);
}

void TstAdminTools::checkKnowsEverySchemaVersion()
{
    // A current file with scans whose stocktake or line is gone: counted as orphans, not faults.
    const QString current = m_dir.filePath(QStringLiteral("con-toma.edx"));
    QVERIFY(admin({QStringLiteral("backup"), m_imported, current}).code == 0);
    {
        Database db;
        db.open(current);
        // The first stocktake row is expected to get key 1, and the scan rows below refer to it.
        db.exec(
            QStringLiteral("insert into TOMAFISICA (ALCANCE, CLAVEALCANCE, FINALIZADA) values (0, 0, 0)"));
        db.exec(QStringLiteral("insert into TOMAFISICALEC (CODTOMA, CODIGO, CODDETALLE, RESULTADO, CANTIDAD) "
                               "values (1, 'A', 2, 1, 1), (1, 'NADA', null, 4, 1), (77, 'B', 3, 1, 1), "
                               "(1, 'C', 999999, 1, 1)"));
    }
    // The same file as an older version left it, before the stocktake tables.
    const QString older = m_dir.filePath(QStringLiteral("version-2.edx"));
    QVERIFY(admin({QStringLiteral("backup"), m_imported, older}).code == 0);
    {
        Database db;
        db.open(older);
        // The scans go first, then the stocktakes that their CODTOMA refers to.
        db.exec(QStringLiteral("drop table TOMAFISICALEC"));
        db.exec(QStringLiteral("drop table TOMAFISICA"));
        // Version 2 is what makes check print "Falta actualizarlo" next to the program's own
        // version.
        db.setSchemaVersion(2);
    }
    const QString stocktakeOrphans = QStringLiteral("TOMAFISICALEC sin su toma (TOMAFISICA): ");
    const QString lineOrphans = QStringLiteral("TOMAFISICALEC con un bien que no existe (DTRESP): ");
    const QString pending = QStringLiteral("Falta actualizarlo");

    Run r = admin({QStringLiteral("check"), current});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(
        r.out.contains(QStringLiteral("Versión del esquema: %1 (este programa: %1)").arg(schema::Version)));
    QVERIFY(!r.out.contains(pending));
    QVERIFY(r.out.contains(stocktakeOrphans + u'1'));
    QVERIFY(r.out.contains(lineOrphans + u'1'));
    QVERIFY(r.out.contains(QStringLiteral("TOMAFISICALEC            4")));
    QVERIFY(r.out.contains(QStringLiteral("DTRESP                2996")));

    r = admin({QStringLiteral("check"), older});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(
        r.out.contains(QStringLiteral("Versión del esquema: 2 (este programa: %1)").arg(schema::Version)));
    QVERIFY(r.out.contains(pending));
    // check must not mention any stocktake table that this version lacks, and it still ends with
    // "correcto".
    QVERIFY(!r.out.contains(QStringLiteral("TOMAFISICA")));
    QVERIFY(r.out.contains(QStringLiteral("Resultado: correcto")));

    // Once the program has brought it up to date, it is checked as a current file.
    {
        Database db;
        db.open(older);
        QVERIFY(db.upgradePending());
        QVERIFY(!db.upgradeWithBackup().isEmpty());
    }
    // After the upgrade, the stocktake tables exist again but are empty. So both orphan counts are
    // 0 and the versions match.
    r = admin({QStringLiteral("check"), older});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(
        r.out.contains(QStringLiteral("Versión del esquema: %1 (este programa: %1)").arg(schema::Version)));
    QVERIFY(!r.out.contains(pending));
    QVERIFY(r.out.contains(stocktakeOrphans + u'0'));
    QVERIFY(r.out.contains(lineOrphans + u'0'));
}

void TstAdminTools::importProgressOnATerminal()
{
    // util-linux's script runs the tool on a pseudo-terminal, as a person at a shell would.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("script (util-linux) is missing");
    const QString target = m_dir.filePath(QStringLiteral("en-terminal.edx"));
    // Wraps the string in single quotes and turns each embedded quote into '\'' (close, escaped
    // quote, reopen), so the shell that `script` starts keeps paths whole. For example, it's
    // becomes 'it'\''s'.
    const auto quoted = [](const QString& s) {
        return u'\'' + QString(s).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    };
    const QString command = QStringLiteral("%1 import-jet %2 %3")
                                .arg(quoted(QStringLiteral(VELMORA_ADMIN_EXE)),
                                     quoted(fixture(QStringLiteral("inventario-jet4.edx"))), quoted(target));
    // -q keeps `script` quiet, -e returns the child's exit code, and -c runs the command.
    // /dev/null discards the typescript. The terminal's output arrives on script's stdout, so the
    // progress appears in `r.out`.
    const Run r = run(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QStringLiteral("Leyendo la tabla DTRESP (9 de 14)")), qPrintable(r.out));
    // The progress line ends before the summary starts.
    QVERIFY(r.out.contains(QStringLiteral("\nImportación de ")));
    QVERIFY(QFileInfo::exists(target));
}

// Two refusals exit 3 and create nothing. A file with two rows that cannot be saved exits 1, but
// its target is still written.
void TstAdminTools::importRefusalsAndRejects_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("jet 3") << "testV1997.mdb" << 3 << "Jet 3";
    QTest::newRow("another program") << "delColTestV2000.mdb" << 3 << "no es un inventario de Velmora";
    QTest::newRow("rows left out") << "rechazos-jet4.edx" << 1 << "Filas que no se pudieron guardar (2)";
}

void TstAdminTools::importRefusalsAndRejects()
{
    QFETCH(QString, file);
    QFETCH(int, code);
    QFETCH(QString, text);
    // The data tag keeps each row's target distinct, for example "rechazo-jet 3.edx".
    const QString target = m_dir.filePath(QStringLiteral("rechazo-%1.edx").arg(QTest::currentDataTag()));
    const Run r = admin({QStringLiteral("import-jet"), fixture(file), target});
    QCOMPARE(r.code, code);
    // The text may come on either stream, so both are searched.
    QVERIFY2((r.out + r.err).contains(text), qPrintable(r.out + r.err));
    // Only a partial import (exit 1) may leave a file behind. A refusal must create none.
    QCOMPARE(QFileInfo::exists(target), code == 1);
}

void TstAdminTools::backupWhileAWorkstationWrites()
{
    Database station;
    station.open(m_imported);
    const int lines = station.scalar(QStringLiteral("select count(*) from DTRESP")).toInt();
    // A workstation in the middle of a change: the copy holds the file as committed.
    Transaction tx(station);
    station.exec(
        QStringLiteral("insert into DTRESP (CODTARJETA, DESCRIPCION) values (1, 'a medio guardar')"));
    const QString copy = m_dir.filePath(QStringLiteral("respaldo.edx"));
    const Run r = admin({QStringLiteral("backup"), m_imported, copy});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    tx.commit();
    QCOMPARE(station.scalar(QStringLiteral("select count(*) from DTRESP")).toInt(), lines + 1);

    Database restored;
    restored.open(copy);
    // The copy holds the committed row count. The half-saved row is not in it.
    QCOMPARE(restored.scalar(QStringLiteral("select count(*) from DTRESP")).toInt(), lines);
    QCOMPARE(restored.scalar(QStringLiteral("select sum(IMPORTE) from DTRESP")).toLongLong(),
             Q_INT64_C(3043759301743));
    QCOMPARE(admin({QStringLiteral("check"), copy}).code, 0);
    QVERIFY(
        QDir(m_dir.path()).entryList({QStringLiteral(".*copiando*")}, QDir::Files | QDir::Hidden).isEmpty());
}

void TstAdminTools::backupNeverOverwrites()
{
    const QString dest = m_dir.filePath(QStringLiteral("ocupado.edx"));
    {
        QFile f(dest);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no tocar");
    }
    Run r = admin({QStringLiteral("backup"), m_imported, dest});
    // An existing destination is refused with exit 3, and its bytes are checked to be unchanged.
    QCOMPARE(r.code, 3);
    QVERIFY(r.err.contains(QStringLiteral("nunca escribe sobre un archivo existente")));
    QFile f(dest);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("no tocar"));

    r = admin({QStringLiteral("backup"), m_dir.filePath(QStringLiteral("no-existe.edx")),
               m_dir.filePath(QStringLiteral("x.edx"))});
    // A missing source is also exit 3, and it must not create the destination.
    QCOMPARE(r.code, 3);
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("x.edx"))));
}

void TstAdminTools::sqliteShellWithTheExtension()
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // Unlike `script`, a missing shell fails this test.
    QVERIFY2(!shell.isEmpty(), "the sqlite3 shell (Debian package sqlite3) is missing");
    int lines = 0;
    {
        Database db;
        db.open(m_imported);
        // The row count comes from the library first, so the shell's count can be compared with
        // it.
        lines = db.scalar(QStringLiteral("select count(*) from DTRESP")).toInt();
    }
    QString ext = QStringLiteral(VELMORA_SQLITE_EXT);
    // `chop(3)` drops the last three characters, which are ".so" for a shared-object build.
    ext.chop(3); // ".so": the shell adds it, as the README's line reads
    // The shell runs each argument after the file as one command, in order, and prints one line
    // per result. 'mob' returning "MOB" shows that CODIGO compares without regard to case.
    // SQLite's built-in round gives 3.0 and 0.13, so 2.0 and 0.12 show the extension's round
    // sending ties to the even digit.
    const Run r =
        run(shell, {m_imported, QStringLiteral(".load ") + ext,
                    QStringLiteral("select count(*) from DTRESP;"), QStringLiteral("pragma integrity_check;"),
                    QStringLiteral("select count(*) from EMPLEADOS where NOMBRE like 'núñez pérez%';"),
                    QStringLiteral("select CODIGO from CLASIFICACIONES where CODIGO = 'mob';"),
                    QStringLiteral("select round(2.5), round(0.125, 2), roundm(1250);")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // "|" is the shell's default column separator.
    QCOMPARE(r.out, QStringLiteral("%1\nok\n5\nMOB\n2.0|0.12|1200\n").arg(lines));

    // Without it the shell cannot even check the file: the collation is ours.
    const Run bare = run(shell, {m_imported, QStringLiteral("pragma integrity_check;")});
    // Without the extension, the shell does not know the UNOCASE collation the schema uses, and
    // its error names it.
    QVERIFY(bare.err.contains(QStringLiteral("UNOCASE")));
}

// A target containing '=' is a server connection string, not a path. The exit codes covered are 0
// for a copy, 4 when the target exists, and 3 for a missing, foreign or unreachable source or
// server.
void TstAdminTools::copyExitCodes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("copied") << "importado.edx"
                            << "copia.edx" << 0 << "Se guardaron todas las filas.";
    QTest::newRow("target exists") << "importado.edx"
                                   << "importado.edx" << 4 << "Ya existe el archivo";
    QTest::newRow("source missing") << "no-existe.edx"
                                    << "nada.edx" << 3 << "No se encuentra el archivo";
    QTest::newRow("source not ours") << "notas.txt"
                                     << "nada.edx" << 3 << "no es una base de datos de Velmora";
    QTest::newRow("server refuses") << "importado.edx"
                                    << "host=/nonexistent/velmora dbname=inventario user=nadie" << 3
                                    << "No se pudo conectar con el servidor";
}

void TstAdminTools::copyExitCodes()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, code);
    QFETCH(QString, text);
    {
        // Rewritten for each row; WriteOnly truncates the file. It is plain text, so copy must
        // refuse it as a source.
        QFile notes(m_dir.filePath(QStringLiteral("notas.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("no es un inventario\n");
    }
    const auto inDir = [this](const QString& name) {
        // Connection strings are passed through unchanged; bare names are placed in the test
        // directory.
        return name.contains(u'=') ? name : m_dir.filePath(name);
    };
    // The engine's -wal and -shm files come and go with the connections; the inventories may not.
    const auto files = [this] {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeIf([](const QString& n) {
            return n.endsWith(QLatin1String("-wal")) || n.endsWith(QLatin1String("-shm"));
        });
        return names;
    };
    // The directory listing is taken before the run. The only allowed change is the new target
    // when the copy succeeds; every failing row must leave the list as it was, with no partial
    // target.
    const QStringList before = files();
    const Run r = admin({QStringLiteral("copy"), inDir(source), inDir(target)});
    QVERIFY2(r.code == code, qPrintable(r.out + r.err));
    QVERIFY2((r.out + r.err).contains(text), qPrintable(r.out + r.err));
    QStringList after = files();
    if (code == 0) {
        // No progress lines when stderr is not a terminal, and the summary on stdout.
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY(r.out.startsWith(QStringLiteral("Copia de ")));
        // `removeOne` succeeds only if the target file appeared, and it looks for the bare name
        // because `files()` lists names.
        QVERIFY(after.removeOne(target));
        // The new copy must itself pass check.
        QCOMPARE(admin({QStringLiteral("check"), inDir(target)}).code, 0);
    }
    QCOMPARE(after, before);
}

QTEST_GUILESS_MAIN(TstAdminTools)
#include "tst_admin_tools.moc"
