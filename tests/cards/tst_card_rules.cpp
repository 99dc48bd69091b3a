/*
 * Checks the card rules in isolation and against a real inventory file. Data rows drive the
 * asset-code and money formulas, the marking of detail lines as operated is checked on a file, and
 * two connections asking for cards for the same employees at once must end with one card per
 * employee. The file-based tests build a fresh inventory in a temporary folder. A scope guard
 * drops it on every exit, including the early return of a failed check.
 */
#include "cards/CardRules.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Template.h"
#include "tests/support/TestEngine.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace velmora;

class TstCardRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void assetCode_data();
    void assetCode();
    void amounts_data();
    void amounts();
    void operateLines();
    void oneCardPerEmployeeFromTwoWorkstations();
};

void TstCardRules::assetCode_data()
{
    // Each row gives a classification, a line key, an entry date and the code expected. The code
    // is the classification, then the line number zero-padded to six digits, then the last two
    // digits of the entry year: "0101", 123 and 2014 give "0101" + "000123" + "14".
    QTest::addColumn<QString>("clasi");
    QTest::addColumn<QVariant>("line");
    QTest::addColumn<QVariant>("entry");
    QTest::addColumn<QString>("code");
    QTest::newRow("classification, padded line, year")
        << "0101" << QVariant(123) << QVariant("2014-05-02") << "010100012314";
    QTest::newRow("entered in 1999") << "07" << QVariant(5) << QVariant("1999-12-31") << "0700000599";
    // A null line key is padded like zero, giving six zeros between classification and year.
    QTest::newRow("line not saved yet") << "0101" << QVariant() << QVariant("2014-05-02") << "010100000014";
    // With no date the year is 1899, so "99" ends the code.
    QTest::newRow("empty date counts as 1899") << "0101" << QVariant(7) << QVariant() << "010100000799";
    // Seven digits are more than the padding width and are kept in full, not cut: "07" + "1234567"
    // + "05".
    QTest::newRow("long line number stays whole")
        << "07" << QVariant(1234567) << QVariant("2005-01-01") << "07123456705";
    // An empty classification adds nothing, and a date carrying a time still yields its year: "" +
    // "000042" + "20".
    QTest::newRow("no classification") << "" << QVariant(42) << QVariant("2020-06-30T10:00:00") << "00004220";
}

void TstCardRules::assetCode()
{
    QFETCH(QString, clasi);
    QFETCH(QVariant, line);
    QFETCH(QVariant, entry);
    QFETCH(QString, code);
    QCOMPARE(cardrules::assetCode(clasi, line, entry), code);
}

void TstCardRules::amounts_data()
{
    // Money is held in units of four decimals, so 12.5 is 125000, and the amount is quantity times
    // cost in those units.
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QVariant>("cost");
    QTest::addColumn<qlonglong>("amount");
    QTest::addColumn<qlonglong>("total"); // with revaluations 10, depreciation 4 and earlier depreciation 1
    // The total adds the revaluation and subtracts both depreciations: 375000 + 100000 - 40000 -
    // 10000 = 425000. Every other row ends 50000 above its amount for the same reason.
    QTest::newRow("3 x 12.5") << QVariant(3) << QVariant::fromValue<qlonglong>(125000) << 375000LL
                              << 425000LL;
    QTest::newRow("amount 100") << QVariant(1) << QVariant::fromValue<qlonglong>(1000000) << 1000000LL
                                << 1050000LL;
    // 7 x 3333 = 23331, with the last decimal kept rather than rounded away.
    QTest::newRow("four decimals kept")
        << QVariant(7) << QVariant::fromValue<qlonglong>(3333) << 23331LL << 73331LL;
    // A null quantity gives an amount of zero, so the total is only 100000 - 40000 - 10000.
    QTest::newRow("no quantity") << QVariant() << QVariant::fromValue<qlonglong>(125000) << 0LL << 50000LL;
}

void TstCardRules::amounts()
{
    QFETCH(QVariant, quantity);
    QFETCH(QVariant, cost);
    QFETCH(qlonglong, amount);
    QFETCH(qlonglong, total);
    const Money m = cardrules::lineAmount(quantity, cost);
    QCOMPARE(m.units(), amount);
    const Money t =
        cardrules::lineTotal(m, QVariant::fromValue<qlonglong>(100000), QVariant::fromValue<qlonglong>(40000),
                             QVariant::fromValue<qlonglong>(10000));
    QCOMPARE(t.units(), total);
    // Null revaluation and depreciations count as zero, leaving the total equal to the amount.
    QCOMPARE(cardrules::lineTotal(m, QVariant(), QVariant(), QVariant()).units(), amount);
}

void TstCardRules::operateLines()
{
    QTemporaryDir dir;
    TemplateOptions options;
    options.adminPassword = QStringLiteral("admin");
    options.cost = passwords::minimalCost();
    const QString path = dir.filePath(QStringLiteral("reglas.edx"));
    test::createInventory(path, options);
    // The guard drops the inventory on every exit from the test, including the return made by a
    // failed QCOMPARE.
    const auto drop = qScopeGuard([&] { test::dropInventory(path); });
    Database db;
    db.open(path);
    QList<qlonglong> lines;
    for (int i = 0; i < 4; ++i) {
        // Four lines on card 1, the first already operated. After each insert the highest
        // CODDETALLE is the line just added, since nothing else writes to this file.
        db.exec(QStringLiteral("insert into DTRESP (CODTARJETA, CODIGO, OPERADO) values (1, :c, :o)"),
                {{QStringLiteral("c"), QStringLiteral("L%1").arg(i)}, {QStringLiteral("o"), i == 0 ? 1 : 0}});
        lines << db.scalar(QStringLiteral("select max(CODDETALLE) from DTRESP")).toLongLong();
    }
    // The last line is not among those given: it stays as it is.
    QCOMPARE(cardrules::operateLines(db, lines.mid(0, 3)), 2);
    // The count returned covers only lines actually changed, so the operated first line is
    // skipped, giving 2. Three lines are now operated in all.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from DTRESP where OPERADO = 1")).toInt(), 3);
    QCOMPARE(db.scalar(QStringLiteral("select OPERADO from DTRESP where CODDETALLE = :d"),
                       {{QStringLiteral("d"), lines.last()}})
                 .toInt(),
             0);
    // A second run over the same lines finds nothing to change and returns 0, and no transaction
    // is left open.
    QCOMPARE(cardrules::operateLines(db, lines.mid(0, 3)), 0);
    QVERIFY(!db.inTransaction());
}

void TstCardRules::oneCardPerEmployeeFromTwoWorkstations()
{
    QTemporaryDir dir;
    TemplateOptions options;
    options.adminPassword = QStringLiteral("admin");
    options.cost = passwords::minimalCost();
    const QString path = dir.filePath(QStringLiteral("dos.edx"));
    test::createInventory(path, options);
    const auto drop = qScopeGuard([&] { test::dropInventory(path); });
    // One card already there: it is the one both workstations get.
    {
        Database db;
        db.open(path);
        db.exec(QStringLiteral("insert into TRESP (CODTARJETA, EMPLEADO) values (500, 'E0')"));
    }
    constexpr int employees = 40;
    // Two workstations open the cards of the same employees at the same moment, each on its own
    // connection to the file.
    std::atomic<int> ready{0};
    // Each thread writes only its own slot of got and failure, so no lock is needed. The slots are
    // read only after both threads have been waited for.
    QList<qlonglong> got[2];
    QString failure[2];
    auto workstation = [&](int n) {
        return QThread::create([&, n] {
            // A DbError is kept as text instead of leaving the thread, and it is checked on the
            // test's thread once both have finished.
            try {
                Database db;
                db.open(path);
                // ready acts as a spin barrier. Each thread counts itself in after opening its
                // connection and waits for the other, so both call ensureCard for the same
                // employees at the same time.
                ++ready;
                while (ready < 2)
                    QThread::yieldCurrentThread();
                for (int e = 0; e < employees; ++e)
                    got[n] << cardrules::ensureCard(db, QStringLiteral("E%1").arg(e), 1, 1);
            } catch (const DbError& err) {
                failure[n] = err.message();
            }
        });
    };
    QThread* a = workstation(0);
    QThread* b = workstation(1);
    a->start();
    b->start();
    QVERIFY(a->wait(60000));
    QVERIFY(b->wait(60000));
    delete a;
    delete b;
    QVERIFY2(failure[0].isEmpty() && failure[1].isEmpty(), qPrintable(failure[0] + failure[1]));
    // Equal lists mean both workstations got the same card for each employee. One row per employee
    // and 40 distinct holders show the race inserted no duplicate.
    QCOMPARE(got[0], got[1]);
    QCOMPARE(got[0].first(), 500LL);
    Database db;
    db.open(path);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from TRESP")).toInt(), employees);
    QCOMPARE(db.scalar(QStringLiteral("select count(distinct EMPLEADO) from TRESP")).toInt(), employees);
}

QTEST_GUILESS_MAIN(TstCardRules)
#include "tst_card_rules.moc"
