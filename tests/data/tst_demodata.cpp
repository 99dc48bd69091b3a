/*
 * Checks the demonstration-data generator. initTestCase fills one temporary inventory with kLines
 * lines under seed 7, closes that connection and reopens the file through a fresh Database. Most
 * slots then query that reopened file, checking catalogues, cards, lines, money, flags, texts and
 * users. The other slots build their own temporary inventories to check that the same seed gives
 * the same lines, that a file with data is refused and that zero lines still works. They also run
 * the demo tool as a separate process against a file and, when tests run on a server, against a
 * new server database.
 */
#include "TempInventory.h"

#include "data/ServerConnection.h"

#include "data/DemoData.h"
#include "data/Money.h"
#include "data/Passwords.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using namespace velmora;
using velmora::test::TempInventory;

namespace {

// Line count for the shared inventory; several checks derive limits from it, such as kLines / 4 =
// 750 as the most lines one card or the pending lines may reach.
constexpr int kLines = 3000;

// Returns the first value of the query as a number; a null result, such as a sum over no rows,
// becomes 0 through toLongLong.
qlonglong count(Database& db, const QString& sql, const QVariantMap& params = {})
{
    return db.scalar(sql, params).toLongLong();
}

// A digest of every line as stored, to compare two files.
QByteArray digestOfLines(Database& db)
{
    // Ordering by CODDETALLE makes the digest independent of the order the engine happens to
    // return rows in, and select * makes every column count.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QSqlQuery q = db.exec(QStringLiteral("select * from DTRESP order by CODDETALLE"));
    while (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            hash.addData(q.value(i).toString().toUtf8() + '\x1f');
    return hash.result();
}

} // namespace

class TstDemoData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void catalogues();
    void everyCardBelongsToAnEmployee();
    void everyLineSitsOnACardAndAClassification();
    void assetCodesHaveTheStatedForm();
    void amountsAreExactMoney();
    void flagsAndDatesAreConsistent();
    void textsFitTheirColumns();
    void demoUsersLogInWithTheirPasswords();
    void sameSeedSameLines();
    void refusesAFileWithData();
    void noLinesAtAll();
    void commandLineTool();
    void commandLineToolOnServer();

private:
    // Declared before m_db, so m_db is destroyed first and its connection closes before the
    // temporary inventory goes away.
    std::unique_ptr<TempInventory> m_inv;
    std::unique_ptr<Database> m_db; // reopened after filling, as the program would
};

void TstDemoData::initTestCase()
{
    // The same string is later hashed and expected to log in as ADMIN in
    // demoUsersLogInWithTheirPasswords.
    m_inv = std::make_unique<TempInventory>(QStringLiteral("mantenim"));
    // Seed 7 here must match the seed sameSeedSameLines uses for its copy, or the digests there
    // differ.
    demo::fill(m_inv->db(), kLines, 7);
    // The filling connection is closed so that every later check reads what a fresh open of the
    // file sees.
    m_inv->db().close();
    m_db = std::make_unique<Database>();
    m_db->open(m_inv->path());
}

void TstDemoData::catalogues()
{
    Database& db = *m_db;
    // DATOS holds exactly one row, the company record.
    QCOMPARE(count(db, QStringLiteral("select count(*) from DATOS")), 1);
    QVERIFY(!db.scalar(QStringLiteral("select RAZONSOCIAL from DATOS")).toString().isEmpty());
    QVERIFY(!db.scalar(QStringLiteral("select NIT from DATOS")).toString().isEmpty());
    QVERIFY(count(db, QStringLiteral("select count(*) from UNIDADOP")) >= 5);
    QVERIFY(count(db, QStringLiteral("select count(*) from PUESTOS")) >= 5);
    QCOMPARE(count(db, QStringLiteral("select count(*) from EMPLEADOS")), 20);

    // Employee codes are the five-digit numbers from 00001 on, as the catalogue proposes them.
    QSqlQuery q =
        db.exec(QStringLiteral("select CODEMPLEADO, UNIDADOP, PUESTO, NOMBRE from EMPLEADOS order by 1"));
    int expected = 1;
    while (q.next()) {
        // Codes are checked consecutively in sorted order: 1 is padded to "00001", and with 20
        // employees the last must be "00020", so a gap or duplicate fails.
        QCOMPARE(q.value(0).toString(), QStringLiteral("%1").arg(expected++, 5, 10, QLatin1Char('0')));
        QCOMPARE(count(db, QStringLiteral("select count(*) from UNIDADOP where CODUNIDAD = :c"),
                       {{QStringLiteral("c"), q.value(1)}}),
                 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from PUESTOS where CODPUESTO = :c"),
                       {{QStringLiteral("c"), q.value(2)}}),
                 1);
        // The name must already be in capitals: it is compared with its own upper-case form.
        QCOMPARE(q.value(3).toString(), q.value(3).toString().toUpper());
    }
    // Classification codes have four digits.
    QCOMPARE(count(db, QStringLiteral("select count(*) from CLASIFICACIONES where not (%1)")
                           .arg(sqlexpr::allDigits(db, QStringLiteral("CODIGO"), 4))),
             0);
    QVERIFY(count(db, QStringLiteral("select count(*) from CLASIFICACIONES")) >= 5);
}

void TstDemoData::everyCardBelongsToAnEmployee()
{
    Database& db = *m_db;
    const qlonglong cards = count(db, QStringLiteral("select count(*) from TRESP"));
    // At most one card per employee, and there are 20 employees.
    QVERIFY(cards > 0 && cards <= 20);
    // Equal counts prove that no employee holds two cards.
    QCOMPARE(count(db, QStringLiteral("select count(distinct EMPLEADO) from TRESP")), cards);
    // The card carries the holder's position and unit.
    QCOMPARE(
        count(db, QStringLiteral("select count(*) from TRESP t inner join EMPLEADOS e on e.CODEMPLEADO = "
                                 "t.EMPLEADO and e.PUESTO = t.PUESTO and e.UNIDADOP = t.UNIDADOPERATIVA")),
        cards);
    // Every card holds assets.
    QCOMPARE(count(db, QStringLiteral("select count(*) from TRESP where CODTARJETA not in "
                                      "(select CODTARJETA from DTRESP)")),
             0);
}

void TstDemoData::everyLineSitsOnACardAndAClassification()
{
    Database& db = *m_db;
    // Each line is counted once more through the joins below; an equal count means no line loses
    // its card, holder, position or classification.
    QCOMPARE(count(db, QStringLiteral("select count(*) from DTRESP")), kLines);
    QCOMPARE(count(db, QStringLiteral(
                           "select count(*) from DTRESP d inner join TRESP t on t.CODTARJETA = "
                           "d.CODTARJETA inner join EMPLEADOS e on e.CODEMPLEADO = t.EMPLEADO "
                           "inner join PUESTOS p on p.CODPUESTO = e.PUESTO inner join CLASIFICACIONES c "
                           "on c.CODIGO = d.CODCLASI")),
             kLines);
    // Spread over the cards, not piled on one.
    QVERIFY(count(db, QStringLiteral(
                          "select max(n) from (select count(*) as n from DTRESP group by CODTARJETA) c")) <
            kLines / 4);
}

void TstDemoData::assetCodesHaveTheStatedForm()
{
    // Classification code, line number padded to six digits, last two digits of the entry year.
    static const QRegularExpression form(QStringLiteral("^\\d{4}\\d{6}\\d{2}$"));
    QSqlQuery q = m_db->exec(QStringLiteral("select CODIGO, CODCLASI, CODDETALLE, FECHAINGRESO from DTRESP"));
    QSet<QString> seen;
    int n = 0;
    while (q.next()) {
        const QString code = q.value(0).toString();
        // For CODCLASI "0101" and CODDETALLE 42 the code starts "0101000042"; mid(2, 2) then adds
        // the third and fourth characters of the stored date, the last two digits of its
        // four-digit year.
        const QString expected = q.value(1).toString() +
                                 QStringLiteral("%1").arg(q.value(2).toLongLong(), 6, 10, QLatin1Char('0')) +
                                 q.value(3).toString().mid(2, 2);
        QVERIFY2(code == expected, qPrintable(code + QStringLiteral(" <> ") + expected));
        QVERIFY2(form.match(code).hasMatch(), qPrintable(code));
        seen.insert(code);
        ++n;
    }
    QCOMPARE(n, kLines);
    // A set as large as the line count proves every asset code is unique.
    QCOMPARE(seen.size(), kLines);
}

void TstDemoData::amountsAreExactMoney()
{
    Database& db = *m_db;
    // The engine itself must agree that each amount is quantity times cost, with net amount equal
    // to amount.
    QCOMPARE(count(db, QStringLiteral("select count(*) from DTRESP where IMPORTE <> CANTIDAD * COSTO")), 0);
    QCOMPARE(count(db, QStringLiteral("select count(*) from DTRESP where ImporteNeto <> IMPORTE")), 0);
    // Stored as whole ten-thousandths, in whole cents, never as reals (a server's bigint column holds
    // nothing else).
    if (!test::onServer())
        QCOMPARE(
            count(db, QStringLiteral("select count(*) from DTRESP where typeof(COSTO) <> 'integer' or "
                                     "typeof(IMPORTE) <> 'integer' or typeof(VALORRESCATE) <> 'integer'")),
            0);
    // 100 units make one cent, so a cost that is a multiple of 100 is a whole number of cents;
    // zero or negative costs are refused too.
    QCOMPARE(count(db, QStringLiteral("select count(*) from DTRESP where COSTO % 100 <> 0 or COSTO <= 0")),
             0);
    QCOMPARE(count(db, QStringLiteral("select count(*) from DTRESP where CANTIDAD < 1")), 0);
    // New assets carry no accumulated depreciation or revaluation, and their salvage value never
    // exceeds their amount.
    QCOMPARE(
        count(db, QStringLiteral("select count(*) from DTRESP where DeprecAcum <> 0 or RevalAcum <> 0 or "
                                 "DeprecTemp <> 0 or DeprecAnterior <> 0 or VALORRESCATE > IMPORTE")),
        0);

    // The engine's sum, the sum of the card totals and the sum in Money all agree to the unit.
    Money inCode;
    QSqlQuery q = db.exec(QStringLiteral("select CANTIDAD, COSTO from DTRESP"));
    // Each line is added in Money from its integer units; a cost of 1234500 units and quantity 3
    // adds 3703500.
    while (q.next())
        inCode += Money::fromUnits(q.value(1).toLongLong()) * q.value(0).toLongLong();
    const qlonglong total = count(db, QStringLiteral("select sum(IMPORTE) from DTRESP"));
    QCOMPARE(inCode.units(), total);
    QCOMPARE(
        count(db, QStringLiteral(
                      "select sum(s) from (select sum(IMPORTE) as s from DTRESP group by CODTARJETA) c")),
        total);
    // Rounding the total to two decimals leaves it unchanged only if it is whole cents.
    QCOMPARE(Money::fromUnits(total).round2().units(), total);
}

void TstDemoData::flagsAndDatesAreConsistent()
{
    Database& db = *m_db;
    // Counts the lines matching a condition; most uses expect zero, a few expect some.
    auto none = [&](const char* where) {
        return count(db, QStringLiteral("select count(*) from DTRESP where ") + QLatin1String(where));
    };
    // Together with the next check: exactly one of FUNGIBLE and DEPRECIABLE is set on every line.
    QCOMPARE(none("FUNGIBLE = 1 and DEPRECIABLE = 1"), 0);
    QCOMPARE(none("FUNGIBLE = 0 and DEPRECIABLE = 0"), 0);
    QCOMPARE(none("FUNGIBLE = 1 and PORDEPREC <> 0"), 0);
    // A depreciable line has a rate above 0 and at most 100.
    QCOMPARE(none("DEPRECIABLE = 1 and not (PORDEPREC > 0 and PORDEPREC <= 100)"), 0);
    QCOMPARE(none("CAMBIO <> 0 or RETIRADO <> 0 or SELECCIONADO <> 0 or CODIGORETIRO <> 0"), 0);
    // "is distinct from" treats null as a value, so a null on only one side also counts as a
    // mismatch.
    QCOMPARE(none("DEPRECDESDE is distinct from FECHAINGRESO"), 0);
    // Entry dates are whole days, stored in the one form of a day.
    QCOMPARE(none(test::onServer() ? "FECHAINGRESO is null or FECHAINGRESO <> CAST(FECHAINGRESO AS date)"
                                   : "julianday(FECHAINGRESO) is null or FECHAINGRESO <> date(FECHAINGRESO)"),
             0);
    // At least one fungible line exists, so the fungible checks above are not vacuous.
    QVERIFY(none("FUNGIBLE = 1") > 0);
    // Most lines are operated, some still wait for it.
    const qlonglong pending = none("OPERADO = 0");
    QVERIFY(pending > 0);
    // Some lines, but fewer than 750, are still waiting to be operated.
    QVERIFY(pending < kLines / 4);
    // No asset entered before its card was opened.
    QCOMPARE(count(db, QStringLiteral("select count(*) from DTRESP d inner join TRESP t on t.CODTARJETA = "
                                      "d.CODTARJETA where d.FECHAINGRESO < t.FECHA")),
             0);
}

void TstDemoData::textsFitTheirColumns()
{
    // The template checks lengths; this names the longest texts the generator makes.
    Database& db = *m_db;
    // The generator's longest texts stay within 100 characters in both columns.
    QVERIFY(count(db, QStringLiteral("select max(length(DESCRIPCION)) from DTRESP")) <= 100);
    QVERIFY(count(db, QStringLiteral("select max(length(LOCALIZACION)) from DTRESP")) <= 100);
    QCOMPARE(
        count(db, QStringLiteral("select count(*) from DTRESP where DESCRIPCION = '' or LOCALIZACION = ''")),
        0);
    // More than 100 different descriptions, so the texts are not one repeated phrase.
    QVERIFY(count(db, QStringLiteral("select count(distinct DESCRIPCION) from DTRESP")) > 100);
}

void TstDemoData::demoUsersLogInWithTheirPasswords()
{
    Database& db = *m_db;
    // One user per demo user plus the maintenance account.
    QCOMPARE(count(db, QStringLiteral("select count(*) from USUARIOS")), demo::users().size() + 1);
    // Every stored hash differs, so no two users share a password.
    QCOMPARE(count(db, QStringLiteral("select count(distinct Contrasenia) from USUARIOS")),
             demo::users().size() + 1);
    for (const demo::DemoUser& user : demo::users()) {
        QVERIFY(user.password.size() <= passwords::MaxLength);
        // Typed in capitals, as a user with caps lock on would.
        QSqlQuery q = db.exec(QStringLiteral("select CODEMPLEADO, ACTIVO, PROGRAMADOR from USUARIOS where "
                                             "Contrasenia = :p"),
                              {{QStringLiteral("p"), passwords::hash(db, user.password.toUpper())}});
        QVERIFY2(q.next(), qPrintable(user.code));
        QCOMPARE(q.value(0).toString(), user.code);
        QCOMPARE(q.value(1).toBool(), user.active);
        // No demo user is a programmer.
        QCOMPARE(q.value(2).toBool(), false);
        // Exactly one user has that password.
        QVERIFY(!q.next());
        // The plain password appears nowhere in the stored value.
        QCOMPARE(count(db, QStringLiteral("select count(*) from USUARIOS where Contrasenia like :p"),
                       {{QStringLiteral("p"), u'%' + user.password + u'%'}}),
                 0);
    }
    // Permissions vary: someone may manage users, someone may not.
    QVERIFY(count(db, QStringLiteral(
                          "select count(*) from USUARIOS where PROGRAMADOR = 0 and PERMISO15 = 1")) > 0);
    QVERIFY(count(db, QStringLiteral(
                          "select count(*) from USUARIOS where PROGRAMADOR = 0 and PERMISO15 = 0")) > 0);
    // The maintenance account is untouched.
    QCOMPARE(db.scalar(QStringLiteral("select CODEMPLEADO from USUARIOS where Contrasenia = :p"),
                       {{QStringLiteral("p"), passwords::hash(db, QStringLiteral("mantenim"))}})
                 .toString(),
             QStringLiteral("ADMIN"));
}

void TstDemoData::sameSeedSameLines()
{
    // A separate default inventory filled with the same count and seed must give byte-for-byte the
    // same lines.
    TempInventory same;
    demo::fill(same.db(), kLines, 7);
    QCOMPARE(digestOfLines(same.db()), digestOfLines(*m_db));
    TempInventory other;
    demo::fill(other.db(), kLines, 8);
    // A different seed must change at least one stored value.
    QVERIFY(digestOfLines(other.db()) != digestOfLines(*m_db));
}

void TstDemoData::refusesAFileWithData()
{
    TempInventory inv;
    // A single row makes the file count as holding data.
    inv.db().exec(QStringLiteral("insert into UNIDADOP (CODUNIDAD, NOMBREUNIDAD) values (1, 'MI UNIDAD')"));
    // Ten lines would be enough; the refusal comes from the existing row, not the size.
    QVERIFY_THROWS_EXCEPTION(DbError, demo::fill(inv.db(), 10));
    // Nothing of the demonstration went in.
    QCOMPARE(count(inv.db(), QStringLiteral("select count(*) from UNIDADOP")), 1);
    QCOMPARE(count(inv.db(), QStringLiteral("select count(*) from DATOS")), 0);
    // Only the account the new file already had.
    QCOMPARE(count(inv.db(), QStringLiteral("select count(*) from USUARIOS")), 1);
    // The refusal leaves no transaction open on the connection.
    QVERIFY(!inv.db().inTransaction());
    // The shared, already filled inventory is refused too and keeps its 3000 lines.
    QVERIFY_THROWS_EXCEPTION(DbError, demo::fill(*m_db, 10));
    QCOMPARE(count(*m_db, QStringLiteral("select count(*) from DTRESP")), kLines);
}

void TstDemoData::noLinesAtAll()
{
    TempInventory inv;
    // Zero lines is accepted: catalogues, employees and cards are still made, though cards then
    // hold no assets.
    demo::fill(inv.db(), 0);
    QCOMPARE(count(inv.db(), QStringLiteral("select count(*) from DTRESP")), 0);
    QCOMPARE(count(inv.db(), QStringLiteral("select count(*) from EMPLEADOS")), 20);
    QVERIFY(count(inv.db(), QStringLiteral("select count(*) from TRESP")) > 0);
}

void TstDemoData::commandLineTool()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.edx"));
    QProcess tool;
    // VELMORA_DEMO_EXE is the tool's path; --fast-hash is passed on every run here.
    tool.start(QStringLiteral(VELMORA_DEMO_EXE),
               {path, QStringLiteral("--lines"), QStringLiteral("250"), QStringLiteral("--password"),
                QStringLiteral("clave99"), QStringLiteral("--fast-hash")});
    // Allows up to two minutes per run.
    QVERIFY(tool.waitForFinished(120000));
    const QString printed = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), 0);
    // It tells how to log in: the maintenance password and every demo user's.
    QVERIFY2(printed.contains(QLatin1String("clave99")), qPrintable(printed));
    for (const demo::DemoUser& user : demo::users())
        QVERIFY2(printed.contains(user.password), qPrintable(user.code));
    // The printed summary mentions the line count it was given.
    QVERIFY(printed.contains(QLatin1String("250")));

    {
        Database db;
        db.open(path);
        QCOMPARE(count(db, QStringLiteral("select count(*) from DTRESP")), 250);
        // The tool was given "clave99"; the hash of its capital form finds ADMIN, as with
        // typed-in-capitals logins.
        QCOMPARE(db.scalar(QStringLiteral("select CODEMPLEADO from USUARIOS where Contrasenia = :p"),
                           {{QStringLiteral("p"), passwords::hash(db, QStringLiteral("CLAVE99"))}})
                     .toString(),
                 QStringLiteral("ADMIN"));
        // The report logo is a picture file.
        QVERIFY(db.scalar(QStringLiteral("select LOGO from DATOS")).toByteArray().startsWith("\x89PNG"));
    }

    // A second run never overwrites the file.
    const QByteArray before = [&] {
        QFile f(path);
        // An unopened file reads as empty, which would then fail the comparison below.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Same path again, without --lines.
    tool.start(QStringLiteral(VELMORA_DEMO_EXE), {path, QStringLiteral("--fast-hash")});
    QVERIFY(tool.waitForFinished(120000));
    // The run fails and explains why on standard error.
    QVERIFY(tool.exitCode() != 0);
    QVERIFY(!QString::fromUtf8(tool.readAllStandardError()).isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);

    // Refusals before anything is made: a bad count, a password a demo user already has.
    const QString other = dir.filePath(QStringLiteral("otro.edx"));
    // A non-numeric count, the first demo user's password in capitals, and a 14-character password
    // the tool must reject as too long.
    const QList<QStringList> refused{
        {other, QStringLiteral("--lines"), QStringLiteral("muchas")},
        {other, QStringLiteral("--password"), demo::users().first().password.toUpper()},
        {other, QStringLiteral("--password"), QStringLiteral("demasiadolarga")},
    };
    for (const QStringList& args : refused) {
        tool.start(QStringLiteral(VELMORA_DEMO_EXE), args + QStringList{QStringLiteral("--fast-hash")});
        QVERIFY(tool.waitForFinished(120000));
        QVERIFY2(tool.exitCode() != 0, qPrintable(args.join(u' ')));
        // Checked after each run: a refused run never creates the file.
        QVERIFY(!QFile::exists(other));
    }
}

void TstDemoData::commandLineToolOnServer()
{
    // Skipped unless tests run against a server.
    if (!test::onServer())
        QSKIP("Needs the test cluster (VELMORA_TEST_ENGINE=postgres).");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("oficina.edx"));
    ServerConnection target = connections::parse(qEnvironmentVariable("VELMORA_TEST_PG"));
    // The process id makes the database name unique per run and keeps it a plain unquoted
    // identifier.
    target.dbname = QStringLiteral("velmora_demo_%1").arg(QCoreApplication::applicationPid());
    QSqlQuery admin(QSqlDatabase::database(test::adminConnection()));
    // The target database is created empty through the administrative connection before the tool
    // runs.
    QVERIFY(admin.exec(QStringLiteral("CREATE DATABASE %1").arg(target.dbname)));
    // The connection string carries no password, which the file written from it is then checked
    // for.
    const QString conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                 .arg(target.host, target.port, target.dbname, target.user);

    QProcess tool;
    tool.start(QStringLiteral(VELMORA_DEMO_EXE),
               {QStringLiteral("--postgres"), conninfo, path, QStringLiteral("--lines"),
                QStringLiteral("120"), QStringLiteral("--fast-hash")});
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitCode(), 0);
    {
        // The connection file it wrote opens the new inventory and names no password.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The written file starts with the connection-file marker, so opening it connects to the
        // server.
        QVERIFY(text.startsWith(connections::marker()));
        QVERIFY(!text.contains(QLatin1String("password")));
        Database db;
        db.open(path);
        QCOMPARE(count(db, QStringLiteral("select count(*) from DTRESP")), 120);
        QVERIFY(db.scalar(QStringLiteral("select LOGO from DATOS")).toByteArray().startsWith("\x89PNG"));
    }

    // A database that already holds an inventory is refused and left as it was.
    const QString again = dir.filePath(QStringLiteral("otra.edx"));
    // Same server database, new connection file name.
    tool.start(QStringLiteral(VELMORA_DEMO_EXE),
               {QStringLiteral("--postgres"), conninfo, again, QStringLiteral("--fast-hash")});
    QVERIFY(tool.waitForFinished(120000));
    QVERIFY(tool.exitCode() != 0);
    // The refused run writes no connection file.
    QVERIFY(!QFile::exists(again));
    {
        Database db;
        db.open(path);
        // The first inventory still holds its 120 lines.
        QCOMPARE(count(db, QStringLiteral("select count(*) from DTRESP")), 120);
    }
    // FORCE ends any sessions still attached so the database can be dropped.
    QVERIFY(admin.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(target.dbname)));
}

QTEST_GUILESS_MAIN(TstDemoData)
#include "tst_demodata.moc"
