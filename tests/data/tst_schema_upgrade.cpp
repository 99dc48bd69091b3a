#include "TempInventory.h"

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Schema.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace velmora;
using velmora::test::TempInventory;

namespace {

// Exact message expected in a DbError when a write would give an employee a second card; tests
// compare it whole, so any change to the wording must be made here as well.
const QString kOneCard = QStringLiteral(
    "Este empleado ya tiene una tarjeta de responsabilidad: cada empleado tiene una sola tarjeta.");

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // An unreadable file yields an empty array, which currentFileIsNotWrittenByOpening rejects
    // through its isEmpty check before comparing bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Turns a new file back into the first schema version, a plain index on the card's employee, with
// cards of the given employees in card number order.
void makeVersionOne(Database& db, const QStringList& cardEmployees)
{
    // Recreating the index without UNIQUE lets the duplicate cards inserted below be stored, as a
    // file of the first version could hold them.
    db.exec(QStringLiteral("DROP INDEX TRESP_EMPLEADO"));
    db.exec(QStringLiteral("CREATE INDEX TRESP_EMPLEADO ON TRESP (EMPLEADO)"));
    // Only the version number is set here; the next open decides from it whether the one-card
    // upgrade is attempted.
    db.setSchemaVersion(1);
    // Cards get their numbers in insertion order, which the expected notices rely on: entries 1, 3
    // and 6 of a list become "tarjetas 1, 3, 6".
    for (const QString& e : cardEmployees)
        db.exec(QStringLiteral("insert into TRESP (EMPLEADO) values (:e)"), {{QStringLiteral("e"), e}});
}

bool employeeIndexIsUnique(Database& db)
{
    // PostgreSQL folds unquoted identifiers to lower case, hence the lower-case relname matched
    // here.
    if (test::onServer())
        return db.scalar(QStringLiteral("select i.indisunique from pg_catalog.pg_index i "
                                        "join pg_catalog.pg_class c on c.oid = i.indexrelid "
                                        "where c.relname = 'tresp_empleado'"))
            .toBool();
    return db.scalar(QStringLiteral("select \"unique\" from pragma_index_list('TRESP') "
                                    "where name = 'TRESP_EMPLEADO'"))
               .toInt() == 1;
}

bool hasIndex(Database& db, const QString& table, const QString& index)
{
    // Both names are lowered because PostgreSQL stores the unquoted identifiers in lower case.
    if (test::onServer())
        return db.scalar(QStringLiteral("select count(*) from pg_catalog.pg_indexes "
                                        "where tablename = lower(:t) and indexname = lower(:i)"),
                         {{QStringLiteral("t"), table}, {QStringLiteral("i"), index}})
                   .toInt() == 1;
    return db.scalar(QStringLiteral("select count(*) from pragma_index_list(:t) where name = :i"),
                     {{QStringLiteral("t"), table}, {QStringLiteral("i"), index}})
               .toInt() == 1;
}

} // namespace

// One card per employee is a rule of the file itself, and older files take it on when opened.
class TstSchemaUpgrade : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondCardOfAnEmployeeIsRefused_data();
    void secondCardOfAnEmployeeIsRefused();
    void olderFileIsUpgradedWhenOpened_data();
    void olderFileIsUpgradedWhenOpened();
    void currentFileIsNotWrittenByOpening();
    void lineOrderIndexComesWithTheUpgrade();
};

// Each row names the way a second card is attempted and the employee who would receive it.
void TstSchemaUpgrade::secondCardOfAnEmployeeIsRefused_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("employee");
    QTest::newRow("insert statement") << "insert"
                                      << "00001";
    // AB001 already has a card, so refusing ab001 shows that the rule compares employee codes
    // without regard to case.
    QTest::newRow("same code in other case") << "insert"
                                             << "ab001";
    // Moves the existing card of 00002 onto 00001 instead of inserting a new one.
    QTest::newRow("another card moved to the employee") << "update"
                                                        << "00001";
    // Goes through Dataset append and post, which must meet the same rule as plain SQL.
    QTest::newRow("dataset append and post") << "dataset"
                                             << "00001";
}

// Three cards exist before the attempt: 00001, AB001 and 00002. Every path must throw kOneCard and
// leave the table unchanged.
void TstSchemaUpgrade::secondCardOfAnEmployeeIsRefused()
{
    QFETCH(QString, how);
    QFETCH(QString, employee);
    TempInventory inv;
    Database& db = inv.db();
    db.exec(QStringLiteral("insert into TRESP (EMPLEADO) values ('00001')"));
    db.exec(QStringLiteral("insert into TRESP (EMPLEADO) values ('AB001')"));
    // Card number of the 00002 card, which the update row tries to reassign.
    const qlonglong other =
        db.exec(QStringLiteral("insert into TRESP (EMPLEADO) values ('00002')")).lastInsertId().toLongLong();
    try {
        if (how == QLatin1String("insert")) {
            db.exec(QStringLiteral("insert into TRESP (EMPLEADO, PUESTO) values (:e, 1)"),
                    {{QStringLiteral("e"), employee}});
        } else if (how == QLatin1String("update")) {
            db.exec(QStringLiteral("update TRESP set EMPLEADO = :e where CODTARJETA = :c"),
                    {{QStringLiteral("e"), employee}, {QStringLiteral("c"), other}});
        } else {
            Dataset cards(db, QStringLiteral("QTAR"));
            cards.setSql(QStringLiteral("select * from TRESP where EMPLEADO = :empleado"));
            cards.setUpdateTable(QStringLiteral("TRESP"));
            cards.setParam(QStringLiteral("empleado"), employee);
            cards.open();
            cards.append();
            cards.setValue(QStringLiteral("EMPLEADO"), employee);
            cards.post();
        }
        // Reached only when the write did not throw.
        QFAIL("a second card of the employee was written");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), kOneCard);
    }
    // Still three cards, and the card targeted by the update keeps 00002, so a refused write
    // leaves nothing partly applied.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from TRESP")).toInt(), 3);
    QCOMPARE(db.scalar(QStringLiteral("select EMPLEADO from TRESP where CODTARJETA = :c"),
                       {{QStringLiteral("c"), other}})
                 .toString(),
             QStringLiteral("00002"));
    // Cards without an employee are not the rule's business.
    db.exec(QStringLiteral("insert into TRESP (FECHA) values ('2015-01-01')"));
    // A second card with a null employee; this would throw if nulls counted as duplicates of each
    // other.
    db.exec(QStringLiteral("insert into TRESP (FECHA) values ('2015-01-02')"));
}

void TstSchemaUpgrade::olderFileIsUpgradedWhenOpened_data()
{
    // The version column holds the version reported after opening: 2 when no employee has two
    // cards, 1 when duplicates block the upgrade. The notice column holds the text expected from
    // upgradeNotice(), empty when there is nothing to report.
    QTest::addColumn<QStringList>("cards"); // employee of each card, in card number order
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("notice");
    QTest::newRow("one card each") << QStringList{"00001", "00002", "00003"} << 2 << QString();
    QTest::newRow("no cards") << QStringList{} << 2 << QString();
    QTest::newRow("two employees with several cards")
        << QStringList{"00001", "00002", "00001", "00003", "00002", "00001"} << 1
        << QStringLiteral(
               "Hay empleados con más de una tarjeta de responsabilidad: 00001 (tarjetas 1, 3, 6); "
               "00002 (tarjetas 2, 5). La ventana de la tarjeta muestra solo la de número menor de "
               "cada uno. Mientras no quede una sola tarjeta por empleado, el archivo no se "
               "actualiza a la regla de una tarjeta por empleado.");
    // The notice lists the employee by the spelling of the first card, ab001, so duplicates are
    // grouped without regard to case.
    QTest::newRow("same code in other case")
        << QStringList{"ab001", "AB001"} << 1
        << QStringLiteral("Hay empleados con más de una tarjeta de responsabilidad: "
                          "ab001 (tarjetas 1, 2). La ventana de la tarjeta muestra "
                          "solo la de número menor de cada uno. Mientras no quede "
                          "una sola tarjeta por empleado, el archivo no se actualiza "
                          "a la regla de una tarjeta por empleado.");
}

// Builds a version-one file with the given cards and opens it twice. Each open must report the
// same version and notice, and no open may change the cards.
void TstSchemaUpgrade::olderFileIsUpgradedWhenOpened()
{
    QFETCH(QStringList, cards);
    QFETCH(int, version);
    QFETCH(QString, notice);
    TempInventory inv;
    const QString path = inv.path();
    makeVersionOne(inv.db(), cards);
    // Closed so that the fresh Database below performs the open and its upgrade on its own
    // connection.
    inv.db().close();

    Database db;
    db.open(path);
    QCOMPARE(db.upgradeNotice(), notice);
    QCOMPARE(db.schemaVersion(), version);
    // The employee index is unique only when the upgrade went through.
    QCOMPARE(employeeIndexIsUnique(db), version == 2);
    // Neither outcome leaves a transaction open after open returns.
    QVERIFY(!db.inTransaction());
    // The cards are as they were, and the file works either way.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from TRESP")).toInt(), cards.size());
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from TRESP where EMPLEADO = '00001'")).toInt(),
             int(cards.count(QStringLiteral("00001"))));
    db.close();

    // Opened again: the same outcome, nothing done twice.
    db.open(path);
    // The notice is produced again on every open while the duplicates remain.
    QCOMPARE(db.upgradeNotice(), notice);
    QCOMPARE(db.schemaVersion(), version);
    if (version == 2) {
        try {
            // In the "no cards" row 00001 has no card, so this insert succeeds and no failure
            // follows; in the other version-2 row it must throw.
            db.exec(QStringLiteral("insert into TRESP (EMPLEADO) values ('00001')"));
            if (cards.contains(QStringLiteral("00001")))
                QFAIL("a second card of the employee was written");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), kOneCard);
        }
    }
}

// A file already at schema::Version must reach the disk byte for byte unchanged after an open and
// a read.
void TstSchemaUpgrade::currentFileIsNotWrittenByOpening()
{
    // On the server back end the data lives in no local file, so there are no bytes to compare.
    if (test::onServer())
        QSKIP("A server database is no file whose bytes could be compared.");
    TempInventory inv;
    inv.db().exec(QStringLiteral("insert into TRESP (EMPLEADO) values ('00001')"));
    const QString path = inv.path();
    inv.db().close();
    const QByteArray before = bytesOf(path);
    // An empty read would make the final comparison prove nothing.
    QVERIFY(!before.isEmpty());
    {
        // Kept in a block so that the Database is destroyed, and the file released, before the
        // bytes are read again.
        Database db;
        db.open(path);
        QCOMPARE(db.schemaVersion(), schema::Version);
        QVERIFY(db.upgradeNotice().isEmpty());
        QVERIFY(db.scalar(QStringLiteral("select count(*) from TRESP")).toInt() == 1);
    }
    QCOMPARE(bytesOf(path), before);
}

// A file of the version before has no index in the batch window's order; the upgrade the user
// agrees to lays it, and the lines are listed as before.
void TstSchemaUpgrade::lineOrderIndexComesWithTheUpgrade()
{
    TempInventory inv;
    // Confirms that a fresh file has the index, so dropping it below really removes something.
    QVERIFY(hasIndex(inv.db(), QStringLiteral("DTRESP"), QStringLiteral("DTRESP_DESCRIPCION")));
    inv.db().exec(QStringLiteral("DROP INDEX DTRESP_DESCRIPCION"));
    // Version 3 together with the missing index gives the shape of a file of the previous version.
    inv.db().setSchemaVersion(3);
    const QString path = inv.path();
    inv.db().close();

    Database db;
    db.open(path);
    // Unlike the one-card upgrade, this step is not applied by open. The version stays 3 and
    // upgradePending() reports it until upgradeWithBackup() runs.
    QCOMPARE(db.schemaVersion(), 3);
    QVERIFY(db.upgradePending());
    db.upgradeWithBackup();
    QCOMPARE(db.schemaVersion(), schema::Version);
    QVERIFY(hasIndex(db, QStringLiteral("DTRESP"), QStringLiteral("DTRESP_DESCRIPCION")));
    QVERIFY(!db.upgradePending());
}

// Runs the test slots without creating a GUI application object.
QTEST_GUILESS_MAIN(TstSchemaUpgrade)
#include "tst_schema_upgrade.moc"
