/*
 * Checks the database a fresh TempInventory creates, on whichever engine test::onServer() selects.
 * The checks cover tables and schema version, each column's stored type, agreement with
 * schema::tables(), yes/no defaults, uniqueness and text-length rules, the ParaDeprecb query, the
 * seeded maintenance account and password hashing. A single inventory, made in initTestCase with
 * the maintenance password, serves every test. Tests that write therefore work inside a
 * Transaction that is never committed, and their rows disappear when it ends. columnsOf reads
 * either engine's catalogue into one upper-cased map, so names compare without case.
 */
#include "TempInventory.h"

#include "data/Passwords.h"
#include "data/Schema.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace velmora;
using velmora::test::TempInventory;

namespace {

// One catalogue row: the engine's type name upper-cased, whether the column refuses nulls, and its
// default as text.
struct ColumnInfo
{
    QString type;
    bool notNull = false;
    QString defaultValue;
};

QHash<QString, ColumnInfo> columnsOf(Database& db, const QString& table)
{
    QHash<QString, ColumnInfo> out;
    QSqlQuery q =
        test::onServer()
            ? db.exec(QStringLiteral("select column_name, udt_name, is_nullable = 'NO', column_default "
                                     "from information_schema.columns "
                                     "where table_schema = current_schema() and table_name = lower(:t)"),
                      {{QStringLiteral("t"), table}})
            : db.exec(QStringLiteral("select name, type, \"notnull\", dflt_value from pragma_table_info(:t)"),
                      {{QStringLiteral("t"), table}});
    // Names and types are upper-cased, so lookups and startsWith checks ignore the spelling each
    // engine reports.
    while (q.next())
        out.insert(q.value(0).toString().toUpper(),
                   {q.value(1).toString().toUpper(), q.value(2).toBool(), q.value(3).toString()});
    return out;
}

} // namespace

class TstSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyTableOfTheInventoryExists();
    void columnsAreStoredAsDescribed_data();
    void columnsAreStoredAsDescribed();
    void everyDefinedColumnIsInTheFile();
    void yesNoColumnsDefaultToFalse();
    void identifyingColumnsRefuseDuplicates_data();
    void identifyingColumnsRefuseDuplicates();
    void textLengthIsChecked_data();
    void textLengthIsChecked();
    void depreciationQueryExists();
    void maintenanceAccount();
    void passwordHash_data();
    void passwordHash();
    void saltDiffersBetweenFiles();

private:
    std::unique_ptr<TempInventory> m_inv;
};

void TstSchema::initTestCase()
{
    // The password given here is the maintenance account's; maintenanceAccount and
    // saltDiffersBetweenFiles rely on it. The inventory is built once for all tests, not per test.
    m_inv = std::make_unique<TempInventory>(QStringLiteral("Velmora1"));
}

void TstSchema::everyTableOfTheInventoryExists()
{
    const QStringList expected{"UNIDADOP", "EMPLEADOS", "PUESTOS",   "CLASIFICACIONES", "DATOS",
                               "USUARIOS", "CONFIG",    "TRESP",     "DTRESP",          "CAMBIOS",
                               "DCAMBIOS", "BAJAS",     "DeprecAdj", "DeprecAcum"};
    for (const QString& t : expected) {
        // An empty column map is how a missing table shows, since columnsOf returns nothing for an
        // unknown name.
        QVERIFY2(columnsOf(m_inv->db(), t).size() > 0, qPrintable(t));
    }
    // The version stored in the file must equal schema::Version.
    QCOMPARE(m_inv->db().schemaVersion(), schema::Version);
    // Names compare without case, as the old engine's did.
    QCOMPARE(m_inv->db().scalar(QStringLiteral("select count(*) from dtresp")).toInt(), 0);
    QCOMPARE(m_inv->db().scalar(QStringLiteral("select count(*) from DEPRECACUM")).toInt(), 0);
}

void TstSchema::columnsAreStoredAsDescribed_data()
{
    // storage is the file engine's type name and serverStorage the server's; the slot picks one by
    // engine.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("storage");
    QTest::addColumn<QString>("serverStorage");
    // Money is a whole count of ten-thousandths, dates are ISO text (a timestamp on a server),
    // doubles are real, texts compare without case.
    QTest::newRow("cost is money") << "DTRESP"
                                   << "COSTO"
                                   << "INTEGER"
                                   << "INT8";
    QTest::newRow("net amount is money") << "DTRESP"
                                         << "ImporteNeto"
                                         << "INTEGER"
                                         << "INT8";
    QTest::newRow("ledger amount is money") << "DeprecAcum"
                                            << "DeprecAcum"
                                            << "INTEGER"
                                            << "INT8";
    QTest::newRow("rate is double") << "DTRESP"
                                    << "PORDEPREC"
                                    << "REAL"
                                    << "FLOAT8";
    QTest::newRow("commission is double") << "USUARIOS"
                                          << "Comision"
                                          << "REAL"
                                          << "FLOAT8";
    QTest::newRow("entry date") << "DTRESP"
                                << "FECHAINGRESO"
                                << "TEXT"
                                << "TIMESTAMP";
    QTest::newRow("ledger date is text") << "DeprecAcum"
                                         << "Fecha"
                                         << "TEXT"
                                         << "CITEXT";
    QTest::newRow("card number is autonumber") << "TRESP"
                                               << "CODTARJETA"
                                               << "INTEGER"
                                               << "INT4";
    QTest::newRow("logo is binary") << "DATOS"
                                    << "LOGO"
                                    << "BLOB"
                                    << "BYTEA";
    QTest::newRow("employee code is text") << "EMPLEADOS"
                                           << "CODEMPLEADO"
                                           << "TEXT"
                                           << "CITEXT";
    QTest::newRow("first flag") << "USUARIOS"
                                << "PERMISO2"
                                << "INTEGER"
                                << "INT4";
    QTest::newRow("last flag") << "USUARIOS"
                               << "PERMISO40"
                               << "INTEGER"
                               << "INT4";
}

void TstSchema::columnsAreStoredAsDescribed()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, storage);
    QFETCH(QString, serverStorage);
    if (test::onServer())
        storage = serverStorage;
    const auto cols = columnsOf(m_inv->db(), table);
    QVERIFY2(cols.contains(column.toUpper()), qPrintable(table + u'.' + column));
    // startsWith tolerates anything the engine appends after the expected type name.
    QVERIFY2(cols.value(column.toUpper()).type.startsWith(storage),
             qPrintable(cols.value(column.toUpper()).type));
}

void TstSchema::everyDefinedColumnIsInTheFile()
{
    // Equal counts and every defined name present together mean the file holds exactly the defined
    // columns, with no extras.
    for (const TableDef& t : schema::tables()) {
        const auto cols = columnsOf(m_inv->db(), t.name);
        QCOMPARE(cols.size(), t.columns.size());
        for (const ColumnDef& c : t.columns)
            QVERIFY2(cols.contains(c.name.toUpper()), qPrintable(t.name + u'.' + c.name));
    }
    // USUARIOS carries 39 permission flags, PERMISO2 to PERMISO40, besides 9 other columns.
    QCOMPARE(columnsOf(m_inv->db(), QStringLiteral("USUARIOS")).size(), 9 + 39);
}

void TstSchema::yesNoColumnsDefaultToFalse()
{
    Database& db = m_inv->db();
    Transaction tx(db);
    // Counts the flags actually read back, so the final check proves the loop did not skip the
    // tables that have flags.
    int checked = 0;
    for (const TableDef& t : schema::tables()) {
        QStringList flags;
        for (const ColumnDef& c : t.columns)
            if (c.type == FieldType::Bool)
                flags << c.name;
        if (flags.isEmpty())
            continue;
        // A row that names none of its yes/no columns (only its key, when not an autonumber).
        const QString key = t.key.first();
        // The first key column decides how the probe row is made. An autonumber key comes back
        // from insertReturningKey; any other key gets the fixed text "ZZ9".
        const bool autoKey = schema::column(t.name, key)->type == FieldType::AutoInc;
        const QVariant id =
            autoKey ? db.insertReturningKey(
                          QStringLiteral("insert into %1 default values").arg(db.name(t.name)), {}, key)
                    : QVariant(QStringLiteral("ZZ9"));
        if (!autoKey)
            db.exec(QStringLiteral("insert into %1 (%2) values (:id)").arg(db.name(t.name), db.name(key)),
                    {{QStringLiteral("id"), id}});
        for (const QString& f : flags) {
            const QVariant v = db.scalar(QStringLiteral("select %1 from %2 where %3 = :id")
                                             .arg(db.name(f), db.name(t.name), db.name(key)),
                                         {{QStringLiteral("id"), id}});
            // toInt also reads a null as 0, hence the separate isNull check. Only a stored 0 shows
            // that the default applied.
            QVERIFY2(!v.isNull() && v.toInt() == 0, qPrintable(t.name + u'.' + f));
            ++checked;
        }
        // And never null, even when asked. A refused statement ends a server's transaction unless a
        // savepoint takes it back.
        db.exec(QStringLiteral("SAVEPOINT sin_nulos"));
        // Each table is tried with null on its first flag only.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 db.exec(QStringLiteral("update %1 set %2 = null where %3 = :id")
                                             .arg(db.name(t.name), db.name(flags.first()), db.name(key)),
                                         {{QStringLiteral("id"), id}}));
        db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT sin_nulos"));
    }
    // At least 51 flags must be read, 39 of them the USUARIOS permissions.
    QVERIFY(checked >= 39 + 4 + 8); // the user flags and the asset line's flags at least
    // tx is left without commit: the probe rows go away.
}

void TstSchema::identifyingColumnsRefuseDuplicates_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    // Each row runs the same insert twice, and the second run must be refused as a duplicate.
    QTest::newRow("unit code") << "insert into UNIDADOP (CODUNIDAD, NOMBREUNIDAD) values (:v, 'X')"
                               << QVariant(7) << QVariant(7);
    QTest::newRow("employee code") << "insert into EMPLEADOS (CODEMPLEADO, NOMBRE) values (:v, 'X')"
                                   << QVariant("00042") << QVariant("00042");
    // Text codes compare without case, so "ab001" and "AB001" clash.
    QTest::newRow("employee code in other case")
        << "insert into EMPLEADOS (CODEMPLEADO, NOMBRE) values (:v, 'X')" << QVariant("ab001")
        << QVariant("AB001");
    QTest::newRow("classification code")
        << "insert into CLASIFICACIONES (CODIGO, CLASIFICACION) values (:v, 'X')" << QVariant("0101")
        << QVariant("0101");
    QTest::newRow("user code") << "insert into USUARIOS (CODEMPLEADO, Nombres) values (:v, 'X')"
                               << QVariant("JLP") << QVariant("jlp");
    // ZZZ inserts fine, and ADMIN is refused although it differs from ZZZ. The clash is therefore
    // with the code of the account already in the file.
    QTest::newRow("user code of the maintenance account")
        << "insert into USUARIOS (CODEMPLEADO, Nombres) values (:v, 'X')" << QVariant("ZZZ")
        << QVariant("ADMIN");
}

void TstSchema::identifyingColumnsRefuseDuplicates()
{
    QFETCH(QString, insert);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    Database& db = m_inv->db();
    // Each row has its own uncommitted transaction, so its first insert is gone before the next
    // row runs.
    Transaction tx(db);
    db.exec(insert, {{QStringLiteral("v"), first}});
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec(insert, {{QStringLiteral("v"), second}}));
}

void TstSchema::textLengthIsChecked_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Every unit row reuses key 1, which works only because each row's insert is undone with its
    // transaction.
    const QString unit = QStringLiteral("insert into UNIDADOP (CODUNIDAD, NOMBREUNIDAD) values (1, :v)");
    QTest::newRow("unit name of 75") << unit << QString(75, u'A') << true;
    QTest::newRow("unit name of 76") << unit << QString(76, u'A') << false;
    // Ñ takes two bytes in UTF-8, so 75 of them make 150 bytes. Their acceptance shows the limit
    // counts characters.
    QTest::newRow("75 letters ñ count as 75, not bytes") << unit << QString(75, u'Ñ') << true;
    const QString emp = QStringLiteral("insert into EMPLEADOS (CODEMPLEADO) values (:v)");
    QTest::newRow("employee code of 5") << emp << "12345" << true;
    QTest::newRow("employee code of 6") << emp << "123456" << false;
    const QString asset = QStringLiteral("insert into DTRESP (CODIGO) values (:v)");
    QTest::newRow("asset code of 25") << asset << QString(25, u'9') << true;
    QTest::newRow("asset code of 26") << asset << QString(26, u'9') << false;
}

void TstSchema::textLengthIsChecked()
{
    QFETCH(QString, insert);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    Database& db = m_inv->db();
    Transaction tx(db);
    // Accepted rows must insert without error; the others must throw DbError.
    if (accepted)
        db.exec(insert, {{QStringLiteral("v"), text}});
    else
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(insert, {{QStringLiteral("v"), text}}));
}

void TstSchema::depreciationQueryExists()
{
    Database& db = m_inv->db();
    Transaction tx(db);
    // The amounts are money in ten-thousandths: 1000000 is 100.0000 and 25000 is 2.5000.
    db.exec(
        QStringLiteral("insert into DTRESP (CODDETALLE, IMPORTE, DeprecTemp) values (1, 1000000, 25000)"));
    db.exec(QStringLiteral("insert into DTRESP (CODDETALLE, IMPORTE, DeprecTemp) values (2, 500000, 0)"));
    // Of the two rows only CODDETALLE 1, the one with a non-zero DeprecTemp, must come back, with
    // DP1 equal to its 25000.
    QSqlQuery q = db.exec(QStringLiteral("select CODDETALLE, IMPORTE, DP1 from ParaDeprecb"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toLongLong(), 1000000);
    QCOMPARE(q.value(2).toLongLong(), 25000);
    QVERIFY(!q.next());
}

void TstSchema::maintenanceAccount()
{
    Database& db = m_inv->db();
    // A new file holds exactly one user, the maintenance account, as the final next() confirms.
    QSqlQuery q = db.exec(QStringLiteral("select * from USUARIOS"));
    QVERIFY(q.next());
    QCOMPARE(q.value(QStringLiteral("PROGRAMADOR")).toInt(), 1);
    QCOMPARE(q.value(QStringLiteral("ACTIVO")).toInt(), 1);
    // Every permission flag from PERMISO2 to PERMISO40 must be set on the account.
    for (int i = 2; i <= 40; ++i)
        QVERIFY2(q.value(QStringLiteral("PERMISO%1").arg(i)).toInt() == 1, qPrintable(QString::number(i)));
    const QString stored = q.value(QStringLiteral("Contrasenia")).toString();
    QVERIFY(!stored.isEmpty());
    // The stored text must not contain the password in any letter case, and must equal
    // passwords::hash of it for this file.
    QVERIFY(!stored.contains(QLatin1String("Velmora1"), Qt::CaseInsensitive));
    QCOMPARE(stored, passwords::hash(db, QStringLiteral("Velmora1")));
    QVERIFY(!q.next());
    // The login finds the account by one equality on the stored form, in any letter case typed.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from USUARIOS where Contrasenia = :p"),
                       {{QStringLiteral("p"), passwords::hash(db, QStringLiteral("VELMORA1"))}})
                 .toInt(),
             1);
}

void TstSchema::passwordHash_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // Hashing ignores letter case, accented letters included, but keeps every other character, so
    // a trailing space changes the result.
    QTest::newRow("other letter case") << "Clave"
                                       << "cLAVE" << true;
    QTest::newRow("accented letter case") << "ñandú"
                                          << "ÑANDÚ" << true;
    QTest::newRow("different text") << "clave1"
                                    << "clave2" << false;
    QTest::newRow("trailing space matters") << "clave"
                                            << "clave " << false;
    // Ten characters is the longest password with a stored form; saltDiffersBetweenFiles shows
    // that eleven give a null hash.
    QTest::newRow("ten characters is allowed") << "abcdefghij"
                                               << "ABCDEFGHIJ" << true;
}

void TstSchema::passwordHash()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    Database& db = m_inv->db();
    const QString ha = passwords::hash(db, a);
    const QString hb = passwords::hash(db, b);
    // A null hash means no stored form, which inputs of at most ten characters must never get.
    QVERIFY(!ha.isNull());
    QVERIFY(!hb.isNull());
    QCOMPARE(ha == hb, same);
    // Whatever the input, the hash must fit in 64 characters.
    QVERIFY(ha.size() <= 64);
}

void TstSchema::saltDiffersBetweenFiles()
{
    // A second file made with the same password has its own salt, so the same text hashes
    // differently in each file.
    TempInventory other(QStringLiteral("Velmora1"));
    const QString here = passwords::hash(m_inv->db(), QStringLiteral("clave"));
    const QString there = passwords::hash(other.db(), QStringLiteral("clave"));
    QVERIFY(here != there);
    // The same account password is therefore stored differently in the two files.
    QVERIFY(m_inv->db().scalar(QStringLiteral("select Contrasenia from USUARIOS")) !=
            other.db().scalar(QStringLiteral("select Contrasenia from USUARIOS")));
    // A text that can never have been set (longer than ten characters) has no stored form at all.
    QVERIFY(passwords::hash(m_inv->db(), QStringLiteral("abcdefghijk")).isNull());
    // The empty password still hashes, unlike an eleven-character one.
    QVERIFY(!passwords::hash(m_inv->db(), QString()).isNull());
}

QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
