/*
 * Exercises the Database layer against a fresh inventory made by TempInventory. Text equality and
 * LIKE ignore letter case but not accents. round and roundm round an exact half to the even
 * neighbour. Files that are not inventories are refused and left byte for byte as they were.
 * Transaction scopes nest into one transaction that commits or rolls back as a whole, and
 * connection files never keep a password. initTestCase builds one shared inventory with five
 * employees; tests that need their own file, folder or temporary tables make them locally, and
 * tests that only fit a file or only a server check test::onServer() and skip.
 */
#include "TempInventory.h"

#include "data/ServerConnection.h"

#include "data/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace velmora;
using velmora::test::TempInventory;

namespace {

// Reads the first column of every remaining row and sorts it, so the comparisons hold whatever
// order the engine returns matching rows in; no rows give an empty list.
QStringList column(QSqlQuery q)
{
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    out.sort();
    return out;
}

} // namespace

class TstDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void textComparesWithoutCase_data();
    void textComparesWithoutCase();
    void likeIgnoresCaseAcrossUnicode_data();
    void likeIgnoresCaseAcrossUnicode();
    void roundIsHalfEven_data();
    void roundIsHalfEven();
    void roundMoneyIsHalfEven_data();
    void roundMoneyIsHalfEven();
    void refusesFilesThatAreNotInventories_data();
    void refusesFilesThatAreNotInventories();
    void refusedFileIsLeftUntouched();
    void transactionScope();
    void innerScopeWithoutCommitDoomsTheWhole();
    void refusedCommitLeavesNoTransactionOpen();
    void failingStatementReportsEngineMessage();
    void newFileIsPrivate();
    void secondConnectionSeesCommittedRows();
    void connectionFileHoldsNoSecret_data();
    void connectionFileHoldsNoSecret();
    void serverRefusalsSayWhy();

private:
    // Made once in initTestCase and shared by every test of this class. Tests that add rows to
    // PUESTOS count relative to where they start, since other tests may already have added some.
    std::unique_ptr<TempInventory> m_inv;
};

void TstDatabase::initTestCase()
{
    m_inv = std::make_unique<TempInventory>();
    Database& db = m_inv->db();
    // The names mix upper case, lower case and accented capitals (É, Á, Ñ), so the comparison
    // tests can find each one typed in another case.
    const char* names[] = {"JOSÉ NÚÑEZ", "maría peña", "Ángel Ortiz", "ÉRIKA LÓPEZ", "ana ruiz"};
    // Codes are five digits, zero-padded: the arg call turns 1 into "00001" and 5 into "00005".
    int code = 1;
    for (const char* n : names)
        db.exec(QStringLiteral("insert into EMPLEADOS (CODEMPLEADO, NOMBRE) values (:c, :n)"),
                {{QStringLiteral("c"), QStringLiteral("%1").arg(code++, 5, 10, QLatin1Char('0'))},
                 {QStringLiteral("n"), QString::fromUtf8(n)}});
}

// Each row gives what a user types and the one stored name it must find.
void TstDatabase::textComparesWithoutCase_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    QTest::newRow("accented lower finds upper") << "josé núñez"
                                                << "JOSÉ NÚÑEZ";
    QTest::newRow("upper finds lower with ñ") << "MARÍA PEÑA"
                                              << "maría peña";
    QTest::newRow("mixed case") << "áNGEL oRTIZ"
                                << "Ángel Ortiz";
    // Case is folded but accents are kept, so "JOSE NUNEZ" must not find "JOSÉ NÚÑEZ".
    QTest::newRow("accent is not ignored") << "JOSE NUNEZ"
                                           << "";
}

void TstDatabase::textComparesWithoutCase()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);
    // The typed text is bound as a parameter, so the match is decided by the engine's own = on
    // NOMBRE, not by Qt.
    const QStringList rows = column(m_inv->db().exec(
        QStringLiteral("select NOMBRE from EMPLEADOS where NOMBRE = :n"), {{QStringLiteral("n"), typed}}));
    // An empty found stands for no row at all, not for a row holding an empty name.
    QCOMPARE(rows, found.isEmpty() ? QStringList() : QStringList{found});
}

// Patterns cover %, _ and none. "%a%" finds the three names with a plain a in either case, while
// "Ángel Ortiz" has only Á and stays out, so LIKE folds case but not accents.
void TstDatabase::likeIgnoresCaseAcrossUnicode_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("núñez finds NÚÑEZ") << "%núñez%" << QStringList{"JOSÉ NÚÑEZ"};
    QTest::newRow("PEÑA finds peña") << "%PEÑA%" << QStringList{"maría peña"};
    QTest::newRow("prefix") << "é%" << QStringList{"ÉRIKA LÓPEZ"};
    QTest::newRow("single character wildcard") << "ana ru_z" << QStringList{"ana ruiz"};
    QTest::newRow("whole text without wildcards") << "ANA RUIZ" << QStringList{"ana ruiz"};
    QTest::newRow("several") << "%ó%" << QStringList{"ÉRIKA LÓPEZ"};
    QTest::newRow("a does not match á") << "%a%" << QStringList{"ana ruiz", "maría peña", "ÉRIKA LÓPEZ"};
    QTest::newRow("no match") << "%zz%" << QStringList{};
    QTest::newRow("everything") << "%"
                                << QStringList{"ana ruiz", "JOSÉ NÚÑEZ", "maría peña", "Ángel Ortiz",
                                               "ÉRIKA LÓPEZ"};
}

void TstDatabase::likeIgnoresCaseAcrossUnicode()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, found);
    // column() sorts what the engine returns, so the expected list is sorted the same way before
    // comparing.
    found.sort();
    QCOMPARE(column(m_inv->db().exec(QStringLiteral("select NOMBRE from EMPLEADOS where NOMBRE like :p"),
                                     {{QStringLiteral("p"), pattern}})),
             found);
}

// Each row is a value, a digit count and the expected result. An exact half goes to the even
// neighbour: 2.345 to two digits drops a 5 after an even 4 and gives 2.34, while 2.355 has an odd
// 5 before it and gives 2.36. To no digits, 2.5 gives 2 and 3.5 gives 4. A value past half, like
// 2.3451, rounds up as usual.
void TstDatabase::roundIsHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("rounded");
    QTest::newRow("2.345 down to even") << 2.345 << 2 << 2.34;
    QTest::newRow("2.355 up to even") << 2.355 << 2 << 2.36;
    QTest::newRow("-2.345") << -2.345 << 2 << -2.34;
    QTest::newRow("-2.355") << -2.355 << 2 << -2.36;
    QTest::newRow("0.125") << 0.125 << 2 << 0.12;
    QTest::newRow("0.135") << 0.135 << 2 << 0.14;
    QTest::newRow("above half") << 2.3451 << 2 << 2.35;
    QTest::newRow("whole 2.5") << 2.5 << 0 << 2.0;
    QTest::newRow("whole 3.5") << 3.5 << 0 << 4.0;
    // Millions with fractions of a cent are ordinary depreciation amounts; they must not be
    // taken for halves.
    QTest::newRow("million, 0.41 of a cent") << 1000000.0141 << 2 << 1000000.01;
    QTest::newRow("million, 0.59 of a cent") << 1000000.0159 << 2 << 1000000.02;
    QTest::newRow("ten million, 0.45 of a cent") << 12345678.9145 << 2 << 12345678.91;
    // An exact half cent on a large amount: the cent digit 0 is even, so 12345678.905 rounds down
    // to 12345678.90.
    QTest::newRow("ten million half") << 12345678.905 << 2 << 12345678.9;
}

void TstDatabase::roundIsHalfEven()
{
    if (test::onServer())
        QSKIP("The SQLite connection replaces the engine's ROUND; on a server money rounds through roundm.");
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(double, rounded);
    // The value and the digit count are both bound, so the engine's round function is the one
    // under test.
    const QVariant r = m_inv->db().scalar(QStringLiteral("select round(:x, :n)"),
                                          {{QStringLiteral("x"), value}, {QStringLiteral("n"), digits}});
    QCOMPARE(r.toDouble(), rounded);
}

// Amounts are whole ten-thousandths, so 23450 is 2.3450. roundm rounds them to whole cents, a
// multiple of 100. 23450 lies exactly halfway between 23400 and 23500 and goes to 23400 because
// 234 is even; 23550 goes to 23600 because 236 is even. A real 23450.0 rounds the same way, and
// null stays null.
void TstDatabase::roundMoneyIsHalfEven_data()
{
    QTest::addColumn<QVariant>("units");
    QTest::addColumn<QVariant>("rounded");
    QTest::newRow("2.3450 down") << QVariant(23450LL) << QVariant(23400LL);
    QTest::newRow("2.3550 up") << QVariant(23550LL) << QVariant(23600LL);
    QTest::newRow("-2.3450") << QVariant(-23450LL) << QVariant(-23400LL);
    QTest::newRow("-2.3550") << QVariant(-23550LL) << QVariant(-23600LL);
    QTest::newRow("above half") << QVariant(23451LL) << QVariant(23500LL);
    QTest::newRow("below half, negative") << QVariant(-23449LL) << QVariant(-23400LL);
    QTest::newRow("zero") << QVariant(0LL) << QVariant(0LL);
    QTest::newRow("amount as real") << QVariant(23450.0) << QVariant(23400LL);
    QTest::newRow("null stays null") << QVariant() << QVariant();
}

void TstDatabase::roundMoneyIsHalfEven()
{
    QFETCH(QVariant, units);
    QFETCH(QVariant, rounded);
    const QVariant r =
        m_inv->db().scalar(QStringLiteral("select roundm(:u)"), {{QStringLiteral("u"), units}});
    // Nullness is checked on its own first, because toLongLong turns a null into 0 and the null
    // row could otherwise pass as zero.
    QCOMPARE(r.isNull(), rounded.isNull());
    if (!rounded.isNull())
        QCOMPARE(r.toLongLong(), rounded.toLongLong());
}

// Each kind names what is placed at the path: nothing, plain text, noise, a zero-byte file,
// another program's SQLite file, or a folder.
void TstDatabase::refusesFilesThatAreNotInventories_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("text file") << "text";
    QTest::newRow("random bytes") << "random";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("another program's SQLite file") << "foreign";
    QTest::newRow("folder") << "folder";
}

void TstDatabase::refusesFilesThatAreNotInventories()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archivo.edx"));
    // For "empty" the file is opened for writing and closed with nothing written, leaving zero
    // bytes; "missing" creates nothing at all.
    if (kind == QLatin1String("text") || kind == QLatin1String("random") || kind == QLatin1String("empty")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text")) {
            f.write("Inventario de activos\nsilla;escritorio\n");
        } else if (kind == QLatin1String("random")) {
            QByteArray bytes(8192, Qt::Uninitialized);
            // A fixed seed gives the same 8192 bytes on every run, so a failure can be repeated.
            QRandomGenerator gen(7);
            for (char& c : bytes)
                c = char(gen.bounded(256));
            f.write(bytes);
        }
    } else if (kind == QLatin1String("foreign")) {
        // A named connection keeps this SQLite file apart from any other connection in the
        // process.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery(other).exec(QStringLiteral("create table notas (texto text)"));
        other.close();
        // The handle is dropped before removeDatabase, because Qt warns when a QSqlDatabase still
        // refers to the connection being removed.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    } else if (kind == QLatin1String("folder")) {
        // A folder named like an inventory file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("archivo.edx")));
    }
    Database db;
    // After the refusal the Database must stay closed, and a statement on it must throw instead of
    // running anywhere.
    QVERIFY_THROWS_EXCEPTION(DbError, db.open(path));
    QVERIFY(!db.isOpen());
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("select 1")));
}

void TstDatabase::refusedFileIsLeftUntouched()
{
    // Opening must not convert someone else's file (journal mode, header) before refusing it.
    QTemporaryDir dir;
    // The file is made and filled inside a block, so the QSqlDatabase handle is gone before
    // removeDatabase below.
    const QString path = dir.filePath(QStringLiteral("otro.db"));
    {
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("untouched"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery(other).exec(QStringLiteral("create table notas (texto text)"));
        QSqlQuery(other).exec(QStringLiteral("insert into notas values ('hola')"));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("untouched"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A snapshot of the whole file's bytes before the open attempt, compared with the bytes after
    // it.
    const QByteArray before = f.readAll();
    f.close();

    Database db;
    QVERIFY_THROWS_EXCEPTION(DbError, db.open(path));

    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // No write-ahead log file may appear beside it, which would show the journal mode had been
    // switched before the refusal.
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));

    // Emptiness is no licence either: a zero-byte file stays zero bytes.
    const QString empty = dir.filePath(QStringLiteral("vacio.edx"));
    QFile e(empty);
    QVERIFY(e.open(QIODevice::WriteOnly));
    e.close();
    // The same Database that was just refused tries the zero-byte file, which must be refused too
    // and not turned into a fresh database.
    QVERIFY_THROWS_EXCEPTION(DbError, db.open(empty));
    QCOMPARE(QFileInfo(empty).size(), 0);
}

// Three cases: a scope left without commit, a statement that throws inside a scope, and an inner
// scope committed inside an outer one.
void TstDatabase::transactionScope()
{
    Database& db = m_inv->db();
    // Counts are taken relative to start, because the shared inventory may already hold rows added
    // by other tests.
    auto count = [&] { return db.scalar(QStringLiteral("select count(*) from PUESTOS")).toInt(); };
    const int start = count();
    {
        Transaction t(db);
        db.exec(QStringLiteral("insert into PUESTOS (NOMBREPUESTO) values ('BODEGUERO')"));
        db.exec(QStringLiteral("insert into PUESTOS (NOMBREPUESTO) values ('PILOTO')"));
        QCOMPARE(count(), start + 2);
        // left without commit
    }
    // Leaving the scope without commit rolled back both inserts and ended the transaction.
    QCOMPARE(count(), start);
    QVERIFY(!db.inTransaction());

    try {
        Transaction t(db);
        db.exec(QStringLiteral("insert into PUESTOS (NOMBREPUESTO) values ('CONTADOR')"));
        // This statement throws, so commit never runs and the Transaction is destroyed during
        // unwinding, taking CONTADOR with it.
        db.exec(QStringLiteral("insert into NOSUCHTABLE values (1)"));
        t.commit();
        QFAIL("the failing statement did not throw");
    } catch (const DbError&) {
    }
    QCOMPARE(count(), start);

    {
        Transaction outer(db);
        db.exec(QStringLiteral("insert into PUESTOS (NOMBREPUESTO) values ('GERENTE')"));
        {
            Transaction inner(db);
            db.exec(QStringLiteral("insert into PUESTOS (NOMBREPUESTO) values ('AUXILIAR')"));
            // An inner commit does not end the transaction; only the outermost commit does, as the
            // next check shows.
            inner.commit();
        }
        QVERIFY(db.inTransaction());
        outer.commit();
    }
    // GERENTE and AUXILIAR, both saved by the outer commit.
    QCOMPARE(count(), start + 2);
    QVERIFY(!db.inTransaction());
}

void TstDatabase::innerScopeWithoutCommitDoomsTheWhole()
{
    // Nested scopes join one transaction: when an inner one is left without commit (a rule failed
    // and the caller caught it), the rest may not run outside the transaction nor commit in part.
    Database& db = m_inv->db();
    auto count = [&] { return db.scalar(QStringLiteral("select count(*) from PUESTOS")).toInt(); };
    const int start = count();
    {
        Transaction outer(db);
        db.exec(QStringLiteral("insert into PUESTOS (NOMBREPUESTO) values ('PRIMERO')"));
        try {
            Transaction inner(db);
            db.exec(QStringLiteral("insert into PUESTOS (NOMBREPUESTO) values ('SEGUNDO')"));
            // The inner scope is left through an exception without commit.
            throw RuleError(QStringLiteral("regla"));
        } catch (const RuleError&) {
        }
        // From here on every statement and the outer commit are refused, so PRIMERO cannot be
        // saved without SEGUNDO.
        QVERIFY_THROWS_EXCEPTION(
            DbError, db.exec(QStringLiteral("insert into PUESTOS (NOMBREPUESTO) values ('TERCERO')")));
        QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
    }
    // All the inserts are gone, including PRIMERO written before the inner scope, and no
    // transaction is left open.
    QCOMPARE(count(), start);
    QVERIFY(!db.inTransaction());
    // The connection is usable again afterwards.
    {
        Transaction t(db);
        db.exec(QStringLiteral("insert into PUESTOS (NOMBREPUESTO) values ('CUARTO')"));
        t.commit();
    }
    QCOMPARE(count(), start + 1);
}

void TstDatabase::refusedCommitLeavesNoTransactionOpen()
{
    // A constraint checked only at COMMIT makes the engine refuse the commit itself.
    TempInventory inv;
    // This test uses its own inventory, so its temporary tables and the foreign-key setting do not
    // reach the shared one.
    Database& db = inv.db();
    if (!test::onServer()) // a server always checks references
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    db.exec(QStringLiteral("create temp table padre (id integer primary key)"));
    // Declared deferrable and initially deferred, the reference is checked only at COMMIT, so the
    // insert below succeeds and the commit fails.
    db.exec(QStringLiteral(
        "create temp table hijo (padre integer references padre(id) deferrable initially deferred)"));
    {
        Transaction t(db);
        db.exec(QStringLiteral("insert into hijo values (5)"));
        QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
    }
    QVERIFY(!db.inTransaction());
    // The refused commit rolled back, so the orphan row with 5 is gone.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from hijo")).toInt(), 0);
    // Not still inside the refused transaction: a new one starts and commits.
    {
        Transaction t(db);
        // With parent 5 in place, the same child row now commits.
        db.exec(QStringLiteral("insert into padre values (5)"));
        db.exec(QStringLiteral("insert into hijo values (5)"));
        t.commit();
    }
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from hijo")).toInt(), 1);
}

void TstDatabase::failingStatementReportsEngineMessage()
{
    try {
        m_inv->db().exec(QStringLiteral("select NOSUCHCOLUMN from PUESTOS"));
        QFAIL("no error");
    } catch (const DbError& e) {
        // The unknown column's name must reach the message. The comparison ignores case because
        // the engine may report the name in another case.
        QVERIFY2(e.message().contains(QLatin1String("NOSUCHCOLUMN"), Qt::CaseInsensitive),
                 qPrintable(e.message()));
    }
}

void TstDatabase::newFileIsPrivate()
{
    if (test::onServer())
        QSKIP("A server database is no file; the server keeps its own permissions.");
    // The inventory file must be readable and writable by its owner and give others no access at
    // all.
    const QFileDevice::Permissions p = QFile::permissions(m_inv->path());
    QVERIFY(p & QFileDevice::ReadOwner);
    QVERIFY(p & QFileDevice::WriteOwner);
    QVERIFY(!(p & QFileDevice::ReadOther));
    QVERIFY(!(p & QFileDevice::WriteOther));
    QVERIFY(!(p & QFileDevice::ExeOther));

    // Creating over an existing file is refused and leaves it as it was.
    const qint64 size = QFileInfo(m_inv->path()).size();
    Database other;
    // create on an existing path must throw without truncating or rewriting it, so the size stays
    // the same.
    QVERIFY_THROWS_EXCEPTION(DbError, other.create(m_inv->path()));
    QCOMPARE(QFileInfo(m_inv->path()).size(), size);
}

void TstDatabase::secondConnectionSeesCommittedRows()
{
    // A second Database on the same inventory acts as another workstation.
    Database second;
    second.open(m_inv->path());
    // There is no Transaction here, so the insert is committed at once and must be visible to the
    // second connection.
    m_inv->db().exec(QStringLiteral("insert into PUESTOS (NOMBREPUESTO) values ('VIGILANTE')"));
    // The lower-case literal finds 'VIGILANTE' only because text compares without case.
    QCOMPARE(second.scalar(QStringLiteral("select count(*) from PUESTOS where NOMBREPUESTO = 'vigilante'"))
                 .toInt(),
             1);
}

void TstDatabase::connectionFileHoldsNoSecret_data()
{
    // Each row is the text of a connection file and the refusal that reading it must give.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal"); // empty: read
    QTest::newRow("service") << "velmora-conexion postgresql\nservice = oficina\n" << QString();
    // The first line is also accepted in upper case, and a line starting with # is passed over.
    QTest::newRow("host and database") << "VELMORA-CONEXION POSTGRESQL\n# oficina\nhost = /tmp\nport = 5433\n"
                                          "dbname = inventario\nuser = bodega\n"
                                       << QString();
    QTest::newRow("a password") << "velmora-conexion postgresql\ndbname = inventario\npassword = 815047\n"
                                << "no puede guardar contraseñas";
    QTest::newRow("no database") << "velmora-conexion postgresql\nhost = servidor\n"
                                 << "no dice qué base de datos abrir";
    QTest::newRow("a bad port") << "velmora-conexion postgresql\ndbname = inventario\nport = ochenta\n"
                                << "el puerto «ochenta» no es válido";
    QTest::newRow("an unknown word") << "velmora-conexion postgresql\ndbname = inv\nclave = x\n"
                                     << "tiene un dato desconocido";
}

void TstDatabase::connectionFileHoldsNoSecret()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("oficina.edx"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    // Every sample, refused or not, must be recognised as a connection file, so any refusal comes
    // from reading it and not from taking it for something else.
    QVERIFY(connections::isConnectionFile(path));
    try {
        const ServerConnection c = connections::read(path);
        QVERIFY2(refusal.isEmpty(), "the file was read");
        // A file that is read yields no password.
        QVERIFY(c.password.isEmpty());
    } catch (const DbError& e) {
        QVERIFY2(!refusal.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
        // Opening it says the same and opens nothing.
        Database db;
        // Opening it as an inventory must fail as well and leave the Database closed.
        QVERIFY_THROWS_EXCEPTION(DbError, db.open(path));
        QVERIFY(!db.isOpen());
    }
    // A file written by the program names no password even when one was typed.
    ServerConnection c;
    c.dbname = QStringLiteral("inventario");
    c.user = QStringLiteral("bodega");
    c.password = QStringLiteral("secreto");
    const QString written = dir.filePath(QStringLiteral("escrito.edx"));
    connections::write(written, c);
    QFile w(written);
    QVERIFY(w.open(QIODevice::ReadOnly));
    const QByteArray content = w.readAll();
    QVERIFY(!content.contains("secreto"));
    // The written file reads back with its database name.
    QCOMPARE(connections::read(written).dbname, QStringLiteral("inventario"));
}

void TstDatabase::serverRefusalsSayWhy()
{
    if (!test::onServer())
        QSKIP("Needs the test cluster (VELMORA_TEST_ENGINE=postgres).");
    // The test cluster's connection comes from VELMORA_TEST_PG; each case below changes one part
    // of it.
    const ServerConnection cluster = connections::parse(qEnvironmentVariable("VELMORA_TEST_PG"));
    QTemporaryDir dir;
    // Opens with the given connection and returns why it was refused, or an empty string when it
    // opened. PasswordRequired is caught first and given a "contraseña: " prefix, so it can be
    // told apart from other DbError refusals.
    auto refusal = [](const ServerConnection& c) {
        Database db;
        try {
            db.openServer(c);
        } catch (const PasswordRequired& e) {
            return QStringLiteral("contraseña: ") + e.message();
        } catch (const DbError& e) {
            return e.message();
        }
        return QString();
    };
    ServerConnection missing = cluster;
    missing.dbname = QStringLiteral("no_existe");
    QVERIFY2(refusal(missing).contains(QStringLiteral("no existe en el servidor")),
             qPrintable(refusal(missing)));
    ServerConnection away = cluster;
    away.host = dir.path(); // no server listens there
    QVERIFY2(refusal(away).contains(QStringLiteral("no responde")), qPrintable(refusal(away)));
    // Left unchanged, so it opens the database the variable names, which holds no inventory.
    ServerConnection foreign = cluster; // the cluster's maintenance database holds no inventory
    QVERIFY2(refusal(foreign).contains(QStringLiteral("no es una base de datos de Velmora")),
             qPrintable(refusal(foreign)));

    // A user who logs in with a password (scripts/pg-cluster.sh asks one of velmora_clave): asked for
    // it, refused with a wrong one, let in with the right one.
    QSqlQuery admin(QSqlDatabase::database(test::adminConnection()));
    // Created through the admin connection with a known password.
    admin.exec(QStringLiteral("CREATE ROLE velmora_clave LOGIN PASSWORD 'correcta'"));
    ServerConnection user = connections::parse(qEnvironmentVariable("VELMORA_TEST_PG"));
    // The server database behind the shared inventory; the new role gets read access to its
    // tables.
    const QString inventory = m_inv->db().scalar(QStringLiteral("select current_database()")).toString();
    m_inv->db().exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO velmora_clave"));
    user.dbname = inventory;
    user.user = QStringLiteral("velmora_clave");
    // With no password, opening must ask for one rather than fail some other way.
    QVERIFY2(refusal(user).startsWith(QStringLiteral("contraseña: ")), qPrintable(refusal(user)));
    user.password = QStringLiteral("equivocada");
    QVERIFY2(refusal(user).contains(QStringLiteral("rechazó el usuario o la contraseña")),
             qPrintable(refusal(user)));
    user.password = QStringLiteral("correcta");
    // The right password opens, so refusal gives an empty string.
    QCOMPARE(refusal(user), QString());
    // The role stays until the throwaway cluster goes: it holds rights in the inventory.
}

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
