// The shared data module's rules: numbering of new units and employees, the batch view's save and
// refusal rules, and the permission flags read at login.
#include "data/DM1.h"
#include "data/Database.h"
#include "tests/support/TestDb.h"

#include <QTest>

using namespace velmora;
using velmora::test::TestDb;

// Each slot builds its own TestDb and opens a TDM1 on its path. The slots ending in _data supply
// rows that the slot of the same name reads with QFETCH.
class TestDM1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nextFreeUnitCode_data();
    void nextFreeUnitCode();
    void nextFreeEmployeeCode_data();
    void nextFreeEmployeeCode();
    void newEmployeeBelongsToSelectedUnit();
    void employeeMoveSetsSEmp();
    void unitSaveRefreshesUnitLookup();
    void batchViewSaveRules_data();
    void batchViewSaveRules();
    void batchViewRefusesNewAndDeletedRows();
    void batchViewSearchText();
};

namespace {

// A card with one operated line in classification 0101, in a unit and with an employee.
qlonglong addOperatedLine(TestDb& db, const QVariantMap& line = {})
{
    // The counter is static, so it survives across tests. Each call adds a new unit n and employee
    // n, padded to five digits. For example, the third call gives unit 3 and employee "00003",
    // even though every test starts with a fresh database.
    static int n = 0;
    const QString emp = QStringLiteral("%1").arg(++n, 5, 10, QLatin1Char('0'));
    db.insert(QStringLiteral("UNIDADOP"),
              {{QStringLiteral("CODUNIDAD"), n}, {QStringLiteral("NOMBREUNIDAD"), QStringLiteral("U")}});
    db.insert(QStringLiteral("EMPLEADOS"), {{QStringLiteral("CODEMPLEADO"), emp},
                                            {QStringLiteral("UNIDADOP"), n},
                                            {QStringLiteral("NOMBRE"), QStringLiteral("JUAN PÉREZ")}});
    // Classification 0101 is inserted only when it is absent, so repeated calls on one database
    // add it once.
    db.db().exec(QStringLiteral("insert into CLASIFICACIONES (CODIGO, CLASIFICACION) select '0101', 'MOBILIARIO' "
                                "where not exists (select 1 from CLASIFICACIONES where CODIGO = '0101')"));
    const qlonglong card = db.insert(
        QStringLiteral("TRESP"), {{QStringLiteral("EMPLEADO"), emp}, {QStringLiteral("UNIDADOPERATIVA"), n}});
    // These are the defaults for an operated line dated 2014-03-05 on the new card.
    QVariantMap v{{QStringLiteral("CODTARJETA"), card},
                  {QStringLiteral("CODCLASI"), QStringLiteral("0101")},
                  {QStringLiteral("DESCRIPCION"), QStringLiteral("ESCRITORIO")},
                  {QStringLiteral("OPERADO"), 1},
                  {QStringLiteral("FECHAINGRESO"), QStringLiteral("2014-03-05")}};
    // Entries in `line` replace defaults or add columns. This is how a test sets IMPORTE, RETIRADO
    // or OPERADO.
    for (auto it = line.cbegin(); it != line.cend(); ++it)
        v.insert(it.key(), it.value());
    // The returned value is used later as the line's CODDETALLE.
    return db.insert(QStringLiteral("DTRESP"), v);
}

} // namespace

void TestDM1::nextFreeUnitCode_data()
{
    // The rows show that the lowest unused code is taken, counting from 1. {2, 3} gives 1, and {1,
    // 2, 4} gives 3. Codes 0, -5 and 20000 do not occupy a slot.
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << QList<int>{} << 1;
    QTest::newRow("gap") << QList<int>{1, 2, 4} << 3;
    QTest::newRow("one missing") << QList<int>{2, 3} << 1;
    QTest::newRow("run") << QList<int>{1, 2, 3} << 4;
    QTest::newRow("outside range ignored") << QList<int>{0, -5, 20000} << 1;
}

void TestDM1::nextFreeUnitCode()
{
    QFETCH(QList<int>, stored);
    QFETCH(int, expected);
    TestDb db;
    // Each stored code becomes a unit row with only CODUNIDAD set.
    for (int code : stored)
        db.insert(QStringLiteral("UNIDADOP"), {{QStringLiteral("CODUNIDAD"), code}});
    // Only openDatabase is called. Numbering needs no shared datasets.
    TDM1 dm;
    dm.openDatabase(db.path());
    QCOMPARE(dm.NextFreeUnitCode(), expected);
}

void TestDM1::nextFreeEmployeeCode_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("expected");
    // Nine codes, 00001 to 00009, are expected to give "00010". The next number stays padded to
    // five digits.
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("0000%1").arg(i);
    QTest::newRow("empty") << QStringList{} << "00001";
    QTest::newRow("00001 to 00009") << nine << "00010";
    QTest::newRow("gap") << QStringList{"00001", "00003"} << "00002";
    // "ABC" and the four-digit "0002" are not counted as numbers, so 00002 is still free.
    QTest::newRow("typed codes ignored") << QStringList{"ABC", "00001", "0002"} << "00002";
    QTest::newRow("across units") << QStringList{"00001", "00002"} << "00003";
}

void TestDM1::nextFreeEmployeeCode()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    TestDb db;
    // Each employee is put in its own unit. The "across units" row thus shows that numbering runs
    // over all employees, not per unit.
    int unit = 0;
    for (const QString& code : stored)
        db.insert(QStringLiteral("EMPLEADOS"),
                  {{QStringLiteral("CODEMPLEADO"), code}, {QStringLiteral("UNIDADOP"), ++unit}});
    TDM1 dm;
    dm.openDatabase(db.path());
    QCOMPARE(dm.NextFreeEmployeeCode(), expected);
}

// Units 3 and 7 exist, and the only employee belongs to unit 3.
void TestDM1::newEmployeeBelongsToSelectedUnit()
{
    TestDb db;
    for (int u : {3, 7})
        db.insert(QStringLiteral("UNIDADOP"),
                  {{QStringLiteral("CODUNIDAD"), u},
                   {QStringLiteral("NOMBREUNIDAD"), QStringLiteral("UNIDAD %1").arg(u)}});
    db.insert(QStringLiteral("EMPLEADOS"),
              {{QStringLiteral("CODEMPLEADO"), QStringLiteral("00001")}, {QStringLiteral("UNIDADOP"), 3}});
    TDM1 dm;
    dm.openDatabase(db.path());
    dm.openSharedDatasets();
    // Selecting unit 7 leaves EMP empty, which shows that EMP lists only the selected unit's
    // employees.
    QVERIFY(dm.UNI->locate(QStringLiteral("CODUNIDAD"), 7));
    QCOMPARE(dm.EMP->rowCount(), 0);
    // append() takes UNIDADOP from the selected unit and CODEMPLEADO from the next free number.
    // 00001 is taken, so the result is 00002.
    dm.EMP->append();
    QCOMPARE(dm.EMP->integer(QStringLiteral("UNIDADOP")), 7);
    QCOMPARE(dm.EMP->text(QStringLiteral("CODEMPLEADO")), QStringLiteral("00002"));
    dm.EMP->setValue(QStringLiteral("NOMBRE"), QStringLiteral("maría gómez"));
    dm.EMP->post();
    QCOMPARE(
        db.db().scalar(QStringLiteral("select UNIDADOP from EMPLEADOS where CODEMPLEADO = '00002'")).toInt(),
        7);
    // Typed in upper case.
    QCOMPARE(
        db.db().scalar(QStringLiteral("select NOMBRE from EMPLEADOS where CODEMPLEADO = '00002'")).toString(),
        QStringLiteral("MARÍA GÓMEZ"));
}

// sEmp follows EMP's current row: it is 00001 after the datasets open and 00002 after next().
void TestDM1::employeeMoveSetsSEmp()
{
    TestDb db;
    db.insert(QStringLiteral("UNIDADOP"), {{QStringLiteral("CODUNIDAD"), 1}});
    db.insert(QStringLiteral("EMPLEADOS"),
              {{QStringLiteral("CODEMPLEADO"), QStringLiteral("00001")}, {QStringLiteral("UNIDADOP"), 1}});
    db.insert(QStringLiteral("EMPLEADOS"),
              {{QStringLiteral("CODEMPLEADO"), QStringLiteral("00002")}, {QStringLiteral("UNIDADOP"), 1}});
    TDM1 dm;
    dm.openDatabase(db.path());
    dm.openSharedDatasets();
    QCOMPARE(dm.sEmp, QStringLiteral("00001"));
    dm.EMP->next();
    QCOMPARE(dm.sEmp, QStringLiteral("00002"));
}

// The bUNIDAD lookup of EMP is filled only once UNI has been saved. Posting UNI both renames the
// unit and fills the lookup.
void TestDM1::unitSaveRefreshesUnitLookup()
{
    TestDb db;
    db.insert(QStringLiteral("UNIDADOP"),
              {{QStringLiteral("CODUNIDAD"), 1}, {QStringLiteral("NOMBREUNIDAD"), QStringLiteral("BODEGA")}});
    db.insert(QStringLiteral("EMPLEADOS"),
              {{QStringLiteral("CODEMPLEADO"), QStringLiteral("00001")}, {QStringLiteral("UNIDADOP"), 1}});
    TDM1 dm;
    dm.openDatabase(db.path());
    dm.openSharedDatasets();
    // Until a unit is saved the unit lookup is empty.
    QVERIFY(dm.EMP->value(QStringLiteral("bUNIDAD")).isNull());
    dm.UNI->setValue(QStringLiteral("NOMBREUNIDAD"), QStringLiteral("BODEGA CENTRAL"));
    dm.UNI->post();
    QCOMPARE(dm.EMP->text(QStringLiteral("bUNIDAD")), QStringLiteral("BODEGA CENTRAL"));
}

void TestDM1::batchViewSaveRules_data()
{
    QTest::addColumn<QVariant>("importe");
    QTest::addColumn<QVariant>("deprec");
    QTest::addColumn<bool>("fungible");
    QTest::addColumn<bool>("depreciable");
    QTest::addColumn<qlonglong>("expectedNeto");
    QTest::addColumn<qlonglong>("expectedImporte");
    QTest::addColumn<bool>("expectedFungible");
    // Money in ten-thousandths.
    QTest::newRow("net amount") << QVariant(1000000LL) << QVariant(125000LL) << false << true << 875000LL
                                << 1000000LL << false;
    // A null IMPORTE with 40000 of depreciation gives a net of −40000, and IMPORTE is stored as 0.
    QTest::newRow("null amount: net before nulls")
        << QVariant() << QVariant(40000LL) << false << true << -40000LL << 0LL << false;
    // A line marked both fungible and depreciable is saved with FUNGIBLE cleared. The next row
    // shows that a fungible line which is not depreciable keeps the flag.
    QTest::newRow("depreciable clears fungible")
        << QVariant(10000LL) << QVariant(0LL) << true << true << 10000LL << 10000LL << false;
    QTest::newRow("fungible alone stays")
        << QVariant(10000LL) << QVariant(0LL) << true << false << 10000LL << 10000LL << true;
}

void TestDM1::batchViewSaveRules()
{
    QFETCH(QVariant, importe);
    QFETCH(QVariant, deprec);
    QFETCH(bool, fungible);
    QFETCH(bool, depreciable);
    QFETCH(qlonglong, expectedNeto);
    QFETCH(qlonglong, expectedImporte);
    QFETCH(bool, expectedFungible);

    TestDb db;
    // The row's amounts and flags override the defaults of the operated line.
    const qlonglong id = addOperatedLine(db, {{QStringLiteral("IMPORTE"), importe},
                                              {QStringLiteral("DeprecAcum"), deprec},
                                              {QStringLiteral("FUNGIBLE"), fungible ? 1 : 0},
                                              {QStringLiteral("DEPRECIABLE"), depreciable ? 1 : 0}});
    TDM1 dm;
    dm.openDatabase(db.path());
    dm.openSharedDatasets();
    // "%" as the search text matches every line the batch view lists.
    dm.QBAct->setParam(QStringLiteral("CODIGO"), QStringLiteral("%"));
    dm.QBAct->open();
    QCOMPARE(dm.QBAct->rowCount(), 1);
    // A change to an unrelated field, followed by post(), is enough to apply the save rules. The
    // checks then read DTRESP directly.
    dm.QBAct->setValue(QStringLiteral("LOCALIZACION"), QStringLiteral("OFICINA 2"));
    dm.QBAct->post();
    QSqlQuery q =
        db.db().exec(QStringLiteral("select ImporteNeto, IMPORTE, FUNGIBLE, CANTIDAD, COSTO, PORDEPREC, "
                                    "VALORRESCATE from DTRESP where CODDETALLE = :id"),
                     {{QStringLiteral("id"), id}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), expectedNeto);
    QCOMPARE(q.value(1).toLongLong(), expectedImporte);
    QCOMPARE(q.value(2).toBool(), expectedFungible);
    // CANTIDAD, COSTO, PORDEPREC and VALORRESCATE are never set by addOperatedLine. They must
    // still be stored as non-null values.
    for (int c = 3; c <= 6; ++c)
        QVERIFY2(!q.value(c).isNull(), "null amounts become 0");
}

void TestDM1::batchViewRefusesNewAndDeletedRows()
{
    TestDb db;
    addOperatedLine(db);
    TDM1 dm;
    dm.openDatabase(db.path());
    dm.openSharedDatasets();
    dm.QBAct->setParam(QStringLiteral("CODIGO"), QStringLiteral("%"));
    dm.QBAct->open();
    // Adding a row is refused silently. The view keeps its one row and stays in Browse state.
    QVERIFY_THROWS_EXCEPTION(SilentAbort, dm.QBAct->append());
    QCOMPARE(dm.QBAct->rowCount(), 1);
    QCOMPARE(dm.QBAct->state(), Dataset::State::Browse);
    // Deleting is refused with a DbError carrying the user-facing message. The final count shows
    // the line is still in the table.
    try {
        dm.QBAct->remove();
        QFAIL("delete was not refused");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QStringLiteral("No es posible eliminar ningún registro ..."));
    }
    QCOMPARE(db.db().scalar(QStringLiteral("select count(*) from DTRESP")).toInt(), 1);
}

// Three lines are added. The first matches the search, the second is retired, and the third is not
// operated.
void TestDM1::batchViewSearchText()
{
    TestDb db;
    addOperatedLine(db, {{QStringLiteral("DESCRIPCION"), QStringLiteral("SILLA SECRETARIAL")}});
    addOperatedLine(
        db, {{QStringLiteral("DESCRIPCION"), QStringLiteral("MESA")}, {QStringLiteral("RETIRADO"), 1}});
    addOperatedLine(
        db, {{QStringLiteral("DESCRIPCION"), QStringLiteral("SILLÓN")}, {QStringLiteral("OPERADO"), 0}});
    TDM1 dm;
    dm.openDatabase(db.path());
    dm.openSharedDatasets();
    // The lowercase pattern finds "SILLA SECRETARIAL", so the search ignores case.
    dm.QBAct->setParam(QStringLiteral("CODIGO"), QStringLiteral("%secretarial%"));
    dm.QBAct->open();
    QCOMPARE(dm.QBAct->rowCount(), 1);
    // The batch view's lookups bring in the holder's name and the classification name.
    QCOMPARE(dm.QBAct->text(QStringLiteral("sname")), QStringLiteral("JUAN PÉREZ"));
    QCOMPARE(dm.QBAct->text(QStringLiteral("bclasificacion")), QStringLiteral("MOBILIARIO"));
    QCOMPARE(dm.QBAct->integer(QStringLiteral("cno")), 1);
    // The entry date is part of the searched text, as dd/mm/yyyy.
    dm.QBAct->setParam(QStringLiteral("CODIGO"), QStringLiteral("%05/03/2014%"));
    dm.QBAct->requery();
    QCOMPARE(dm.QBAct->rowCount(), 1);
    // Retired and unoperated lines are not in the batch view.
    dm.QBAct->setParam(QStringLiteral("CODIGO"), QStringLiteral("%"));
    dm.QBAct->requery();
    QCOMPARE(dm.QBAct->rowCount(), 1);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no widgets are used here.
QTEST_GUILESS_MAIN(TestDM1)
#include "tst_dm1.moc"
