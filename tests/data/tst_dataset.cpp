/*
 * Tests Dataset, which runs a statement, keeps its rows in memory and writes edits back to one
 * update table, and RowStore, which holds such rows. A Dataset moves between Inactive, Browse,
 * Edit and Insert: setValue enters Edit by itself, and moving or post writes the row. Hooks can
 * refuse or complete each step. Detail datasets follow a master, lookup fields read another
 * dataset's rows, and calculated fields are computed per view row. init builds a new inventory for
 * every test and cleanup drops it, so no test sees another's changes.
 */
#include "TempInventory.h"

#include "data/Dataset.h"
#include "data/RowStore.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <limits>
#include <memory>

using namespace velmora;
using velmora::test::TempInventory;
using State = velmora::Dataset::State;

namespace {

// The four lines of card 1 made by init. Ordering by CODDETALLE makes row number and code agree, 1
// to 4.
const QString kLines = QStringLiteral("select * from DTRESP order by CODDETALLE");

// Codes of the dataset's rows in view order.
QStringList column(const Dataset& ds, const QString& field)
{
    // Unlike the sorted column() of the database tests, this keeps view order, because several
    // tests check the order itself.
    QStringList out;
    for (int r = 0; r < ds.rowCount(); ++r)
        out << ds.valueAt(r, field).toString();
    return out;
}

} // namespace

class TstDataset : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void statesFollowEditing();
    void beforeEditRefusalChangesNothing();
    void beforePostRefusalKeepsEditing();
    void refusedDeleteKeepsTheRow();
    void writeBackIsOptimistic_data();
    void writeBackIsOptimistic();
    void joinedColumnsAreNotWritten();
    void datesAreStoredInOneForm_data();
    void datesAreStoredInOneForm();
    void insertReadsBackAutonumberAndDefaults();
    void refusedInsertStaysInInsert();
    void postInTransactionKeepsBothOrNeither_data();
    void postInTransactionKeepsBothOrNeither();
    void detailFollowsMaster();
    void lookupFieldShowsTheOtherDataset();
    void calculatedFields();
    void clientSortKeepsCurrentRow_data();
    void clientSortKeepsCurrentRow();
    void sortByLookupOrCalculatedIsRefused_data();
    void sortByLookupOrCalculatedIsRefused();
    void locate_data();
    void locate();
    void requeryAndRefresh();
    void thirtyThousandRows();
    void rowStoreKeepsEveryValue();

private:
    // A fresh inventory for each test, made in init and dropped in cleanup.
    std::unique_ptr<TempInventory> m_inv;
    Database& db() { return m_inv->db(); }
};

// Every test gets its own file: three positions, three units, four employees (one in a position
// that does not exist), one card with four lines.
void TstDataset::init()
{
    m_inv = std::make_unique<TempInventory>();
    Database& d = db();
    // One transaction for all setup rows, committed at the end of init.
    Transaction tx(d);
    for (const char* p : {"GERENTE", "CONTADOR", "BODEGUERO"})
        d.exec(QStringLiteral("insert into PUESTOS (NOMBREPUESTO) values (:n)"),
               {{"n", QString::fromUtf8(p)}});
    const QList<QPair<int, QString>> units{
        {1, "GERENCIA GENERAL"}, {2, "CONTABILIDAD"}, {3, "BODEGA CENTRAL"}};
    for (const auto& u : units)
        d.exec(QStringLiteral("insert into UNIDADOP (CODUNIDAD, NOMBREUNIDAD) values (:c, :n)"),
               {{"c", u.first}, {"n", u.second}});
    struct Emp
    {
        const char* code;
        int unit;
        const char* name;
        int position;
    };
    // DIEGO RAMOS has position 99, which no row of PUESTOS has, so his lookup comes out null.
    const Emp emps[] = {{"00001", 1, "ANA PÉREZ", 1},
                        {"00002", 2, "BENITO ORTIZ", 2},
                        {"00003", 2, "CARLA NÚÑEZ", 3},
                        {"00004", 1, "DIEGO RAMOS", 99}};
    for (const Emp& e : emps)
        d.exec(QStringLiteral(
                   "insert into EMPLEADOS (CODEMPLEADO, UNIDADOP, NOMBRE, PUESTO) values (:c, :u, :n, :p)"),
               {{"c", e.code}, {"u", e.unit}, {"n", QString::fromUtf8(e.name)}, {"p", e.position}});
    d.exec(QStringLiteral("insert into TRESP (FECHA, EMPLEADO, PUESTO, UNIDADOPERATIVA) values "
                          "('2014-03-05', '00001', 1, 1)"));
    struct Line
    {
        const char* description;
        int quantity;
        qlonglong cost; // ten-thousandths
        const char* entered;
    };
    // Costs are 325.50, 1250.00, 999.9925 and 8750.0025. The fractions of a cent, the lower-case
    // description and the different dates give the rounding, sorting and locate tests something to
    // tell apart.
    const Line lines[] = {{"SILLA SECRETARIAL", 4, 3255000, "2014-03-05"},
                          {"ESCRITORIO DE METAL", 1, 12500000, "2012-07-01"},
                          {"ARCHIVO DE 4 GAVETAS", 2, 9999925, "2013-01-15"},
                          {"computadora portátil", 1, 87500025, "2015-11-30"}};
    // IMPORTE is cost times quantity in the same units: 3255000 × 4 = 13020000, that is 1302.0000.
    for (const Line& l : lines)
        d.exec(QStringLiteral(
                   "insert into DTRESP (CODTARJETA, CODCLASI, DESCRIPCION, LOCALIZACION, CANTIDAD, COSTO, "
                   "IMPORTE, FECHAINGRESO, DEPRECIABLE, OPERADO) "
                   "values (1, '0101', :d, 'OFICINA', :q, :c, :i, :f, 1, 1)"),
               {{"d", QString::fromUtf8(l.description)},
                {"q", l.quantity},
                {"c", l.cost},
                {"i", l.cost * l.quantity},
                {"f", l.entered}});
    tx.commit();
}

void TstDataset::cleanup()
{
    // Destroying the TempInventory closes and drops the database before the next init makes a new
    // one.
    m_inv.reset();
}

void TstDataset::statesFollowEditing()
{
    Dataset ds(db(), QStringLiteral("PTOS"));
    ds.setSql(QStringLiteral("select * from PUESTOS order by CODPUESTO"));
    ds.setUpdateTable(QStringLiteral("PUESTOS"));
    // Records every state change, so the whole sequence can be compared at the end.
    QSignalSpy states(&ds, &Dataset::stateChanged);
    QCOMPARE(ds.state(), State::Inactive);

    ds.open();
    QCOMPARE(ds.state(), State::Browse);
    QCOMPARE(ds.rowCount(), 3);
    // recNo counts from 1.
    QCOMPARE(ds.recNo(), 1);

    ds.edit();
    QCOMPARE(ds.state(), State::Edit);
    ds.cancel();
    QCOMPARE(ds.state(), State::Browse);

    // Typing puts the row in edit by itself; moving away saves it.
    ds.setValue(QStringLiteral("NOMBREPUESTO"), QStringLiteral("GERENTE GENERAL"));
    QCOMPARE(ds.state(), State::Edit);
    QVERIFY(ds.isModified());
    // next() posts the pending change before moving, which is why the table already holds the new
    // name.
    ds.next();
    QCOMPARE(ds.state(), State::Browse);
    QCOMPARE(ds.recNo(), 2);
    QCOMPARE(db().scalar(QStringLiteral("select NOMBREPUESTO from PUESTOS where CODPUESTO = 1")).toString(),
             QStringLiteral("GERENTE GENERAL"));

    ds.append();
    QCOMPARE(ds.state(), State::Insert);
    QCOMPARE(ds.rowCount(), 4);
    ds.setValue(QStringLiteral("NOMBREPUESTO"), QStringLiteral("PILOTO"));
    ds.post();
    QCOMPARE(ds.state(), State::Browse);

    // A new row left without any change is dropped when the user moves on.
    ds.append();
    // The appended row is counted, 5, until first() removes it again, unwritten, back to 4.
    QCOMPARE(ds.rowCount(), 5);
    ds.first();
    QCOMPARE(ds.state(), State::Browse);
    QCOMPARE(ds.rowCount(), 4);

    ds.close();
    QCOMPARE(ds.state(), State::Inactive);
    // Three positions plus PILOTO; the untouched appended row never reached the table.
    QCOMPARE(db().scalar(QStringLiteral("select count(*) from PUESTOS")).toInt(), 4);

    QList<State> seen;
    for (const auto& args : states)
        seen << args.at(0).value<State>();
    // One entry per transition: open, edit, cancel, setValue, next, append, post, append, first,
    // close.
    const QList<State> expected{State::Browse, State::Edit,   State::Browse, State::Edit,   State::Browse,
                                State::Insert, State::Browse, State::Insert, State::Browse, State::Inactive};
    QCOMPARE(seen, expected);
}

void TstDataset::beforeEditRefusalChangesNothing()
{
    Dataset ds(db(), QStringLiteral("EMP"));
    ds.setSql(QStringLiteral("select * from EMPLEADOS order by CODEMPLEADO"));
    ds.setUpdateTable(QStringLiteral("EMPLEADOS"));
    // The hook refuses every attempt to edit.
    ds.beforeEdit = [](Dataset&) { throw RuleError(QStringLiteral("No tiene permiso para modificar...")); };
    ds.open();
    ds.next();
    QSignalSpy changed(&ds, &Dataset::valueChanged);

    // setValue consults beforeEdit before changing anything, so the refusal leaves no change, no
    // modified flag and no valueChanged signal.
    QVERIFY_THROWS_EXCEPTION(RuleError, ds.setValue(QStringLiteral("NOMBRE"), QStringLiteral("OTRO NOMBRE")));
    QVERIFY_THROWS_EXCEPTION(RuleError, ds.edit());

    QCOMPARE(ds.state(), State::Browse);
    QCOMPARE(ds.recNo(), 2);
    QVERIFY(!ds.isModified());
    QCOMPARE(ds.text(QStringLiteral("NOMBRE")), QStringLiteral("BENITO ORTIZ"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(
        db().scalar(QStringLiteral("select NOMBRE from EMPLEADOS where CODEMPLEADO = '00002'")).toString(),
        QStringLiteral("BENITO ORTIZ"));
}

void TstDataset::beforePostRefusalKeepsEditing()
{
    Dataset ds(db(), QStringLiteral("DTAR"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    // Captured by reference, so the same hook refuses at first and accepts once this is cleared.
    bool refuse = true;
    ds.beforePost = [&](Dataset& d) {
        if (refuse)
            throw RuleError(QStringLiteral("La cantidad debe ser mayor que cero."));
        // A rule may also complete the row: what it sets is saved with it.
        d.setMoney(QStringLiteral("IMPORTE"),
                   d.money(QStringLiteral("COSTO")) * d.integer(QStringLiteral("CANTIDAD")));
    };
    ds.open();
    ds.setValue(QStringLiteral("CANTIDAD"), 10);

    // The refused post leaves the row in Edit with 10 typed, while the table still holds 4.
    QVERIFY_THROWS_EXCEPTION(RuleError, ds.post());
    QCOMPARE(ds.state(), State::Edit);
    QCOMPARE(ds.integer(QStringLiteral("CANTIDAD")), 10);
    QCOMPARE(db().scalar(QStringLiteral("select CANTIDAD from DTRESP where CODDETALLE = 1")).toInt(), 4);
    // Moving away tries to save too, and is refused the same way without moving.
    QVERIFY_THROWS_EXCEPTION(RuleError, ds.next());
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(ds.state(), State::Edit);

    refuse = false;
    ds.post();
    QCOMPARE(ds.state(), State::Browse);
    QSqlQuery q = db().exec(QStringLiteral("select CANTIDAD, IMPORTE from DTRESP where CODDETALLE = 1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 10);
    QCOMPARE(q.value(1).toLongLong(), 32550000LL);
}

void TstDataset::refusedDeleteKeepsTheRow()
{
    Dataset ds(db(), QStringLiteral("QBAct"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    // Refuses every delete.
    ds.beforeDelete = [](Dataset&) {
        throw DbError(QStringLiteral("No es posible eliminar ningún registro ..."));
    };
    ds.open();
    ds.next();
    QVERIFY_THROWS_EXCEPTION(DbError, ds.remove());
    QCOMPARE(ds.rowCount(), 4);
    QCOMPARE(ds.recNo(), 2);
    QCOMPARE(ds.integer(QStringLiteral("CODDETALLE")), 2);
    QCOMPARE(db().scalar(QStringLiteral("select count(*) from DTRESP")).toInt(), 4);

    // With the hook cleared, the delete goes through.
    ds.beforeDelete = nullptr;
    ds.remove();
    QCOMPARE(ds.rowCount(), 3);
    QCOMPARE(ds.integer(QStringLiteral("CODDETALLE")), 3); // the next row becomes current
    QCOMPARE(db().scalar(QStringLiteral("select count(*) from DTRESP where CODDETALLE = 2")).toInt(), 0);
}

// Each row gives a column the other workstation changes and saves first (empty means it deletes
// the row), a column changed here afterwards from the stale copy, and whether this save must be
// refused. A change of letter case alone still counts as a conflict, while changes to different
// columns both survive.
void TstDataset::writeBackIsOptimistic_data()
{
    QTest::addColumn<QString>(
        "firstColumn"); // changed and saved by the other workstation; empty: row deleted
    QTest::addColumn<QVariant>("firstValue");
    QTest::addColumn<QString>("secondColumn"); // changed here afterwards, from the stale row
    QTest::addColumn<QVariant>("secondValue");
    QTest::addColumn<bool>("refused");
    QTest::newRow("same text column")
        << "DESCRIPCION" << QVariant("SILLA ROTA") << "DESCRIPCION" << QVariant("SILLA GIRATORIA") << true;
    QTest::newRow("same money column") << "COSTO" << QVariant::fromValue(Money::fromWhole(300)) << "COSTO"
                                       << QVariant::fromValue(Money::fromWhole(400)) << true;
    QTest::newRow("same date column") << "FECHAINGRESO" << QVariant(QDate(2014, 3, 6)) << "FECHAINGRESO"
                                      << QVariant(QDate(2014, 3, 7)) << true;
    QTest::newRow("change of letter case only") << "DESCRIPCION" << QVariant("Silla Secretarial")
                                                << "DESCRIPCION" << QVariant("SILLA GIRATORIA") << true;
    QTest::newRow("different columns both kept")
        << "DESCRIPCION" << QVariant("SILLA ROTA") << "LOCALIZACION" << QVariant("BODEGA") << false;
    QTest::newRow("row deleted meanwhile")
        << "" << QVariant() << "LOCALIZACION" << QVariant("BODEGA") << true;
}

void TstDataset::writeBackIsOptimistic()
{
    QFETCH(QString, firstColumn);
    QFETCH(QVariant, firstValue);
    QFETCH(QString, secondColumn);
    QFETCH(QVariant, secondValue);
    QFETCH(bool, refused);

    // Two workstations read the same row.
    Database otherDb;
    // A second connection to the same inventory plays the other workstation.
    otherDb.open(m_inv->path());
    Dataset here(db(), QStringLiteral("here"));
    Dataset there(otherDb, QStringLiteral("there"));
    // Both read the rows before either changes anything, so "here" keeps the old values.
    for (Dataset* ds : {&here, &there}) {
        ds->setSql(kLines);
        ds->setUpdateTable(QStringLiteral("DTRESP"));
        ds->open();
    }
    if (firstColumn.isEmpty()) {
        there.remove();
    } else {
        there.setValue(firstColumn, firstValue);
        there.post();
    }

    here.setValue(secondColumn, secondValue);
    if (refused) {
        // The save from the stale row is refused instead of overwriting the other workstation's
        // value.
        QVERIFY_THROWS_EXCEPTION(DbError, here.post());
        QCOMPARE(here.state(), State::Edit);
        QVERIFY(here.isModified()); // what the user typed is still there to correct or cancel
        if (!firstColumn.isEmpty()) {
            // The other workstation's value stays.
            Dataset check(db(), QStringLiteral("check"));
            // A dataset opened now reads what the table holds after the refused save.
            check.setSql(kLines);
            check.setUpdateTable(QStringLiteral("DTRESP"));
            check.open();
            QCOMPARE(check.value(firstColumn), there.value(firstColumn));
        }
        // cancel drops the typed change, and refresh re-reads the row as it now is.
        here.cancel();
        here.refresh();
        QCOMPARE(here.state(), State::Browse);
    } else {
        // With different columns the save is accepted, and a fresh read shows both changes.
        here.post();
        QCOMPARE(here.state(), State::Browse);
        Dataset check(db(), QStringLiteral("check"));
        check.setSql(kLines);
        check.setUpdateTable(QStringLiteral("DTRESP"));
        check.open();
        QCOMPARE(check.value(firstColumn), there.value(firstColumn));
        QCOMPARE(check.value(secondColumn), here.value(secondColumn));
    }
}

void TstDataset::joinedColumnsAreNotWritten()
{
    Dataset ds(db(), QStringLiteral("DTAR"));
    // sname comes from EMPLEADOS through the joins, while the update table is DTRESP.
    ds.setSql(QStringLiteral("select DTRESP.*, EMPLEADOS.NOMBRE as sname from DTRESP inner join TRESP on "
                             "TRESP.CODTARJETA = DTRESP.CODTARJETA inner join EMPLEADOS on "
                             "EMPLEADOS.CODEMPLEADO = TRESP.EMPLEADO order by CODDETALLE"));
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.open();
    QCOMPARE(ds.text(QStringLiteral("sname")), QStringLiteral("ANA PÉREZ"));
    // Columns of the update table are writable; the joined sname is not, and the key CODDETALLE is
    // read-only.
    QVERIFY(ds.field(QStringLiteral("DESCRIPCION")).writable);
    QVERIFY(!ds.field(QStringLiteral("sname")).writable);
    QVERIFY(ds.field(QStringLiteral("CODDETALLE")).readOnly);
    ds.setValue(QStringLiteral("DESCRIPCION"), QStringLiteral("SILLA GIRATORIA"));
    ds.post();
    QCOMPARE(db().scalar(QStringLiteral("select DESCRIPCION from DTRESP where CODDETALLE = 1")).toString(),
             QStringLiteral("SILLA GIRATORIA"));
    // Saving wrote only DTRESP; the joined employee's name is unchanged.
    QCOMPARE(
        db().scalar(QStringLiteral("select NOMBRE from EMPLEADOS where CODEMPLEADO = '00001'")).toString(),
        QStringLiteral("ANA PÉREZ"));
}

void TstDataset::datesAreStoredInOneForm_data()
{
    // Each row is what setValue receives and the text that must be stored. An invalid stored means
    // setValue must refuse the value; a null string means the column must be stored as null.
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QVariant>("stored"); // invalid: refused
    QTest::newRow("date") << QVariant(QDate(2014, 3, 5)) << QVariant("2014-03-05");
    // A QDateTime at midnight is stored as the bare date; one with a time is stored as the date, a
    // T and the time.
    QTest::newRow("midnight is the bare date")
        << QVariant(QDateTime(QDate(2014, 3, 5), QTime(0, 0))) << QVariant("2014-03-05");
    QTest::newRow("time of day kept")
        << QVariant(QDateTime(QDate(2014, 3, 5), QTime(10, 30))) << QVariant("2014-03-05T10:30:00");
    QTest::newRow("stored text") << QVariant("2014-03-05") << QVariant("2014-03-05");
    // A grid cell hands over what the user typed, as shown.
    QTest::newRow("typed as shown") << QVariant("05/03/2014") << QVariant("2014-03-05");
    QTest::newRow("typed with short year") << QVariant("5/3/14") << QVariant("2014-03-05");
    QTest::newRow("blank clears") << QVariant("  ") << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("not a date") << QVariant("ayer") << QVariant();
    // 30 February does not exist, so it is refused like any other text that is not a date.
    QTest::newRow("no such day") << QVariant("30/02/2014") << QVariant();
}

void TstDataset::datesAreStoredInOneForm()
{
    QFETCH(QVariant, given);
    QFETCH(QVariant, stored);
    Dataset ds(db(), QStringLiteral("DTAR"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.open();
    if (!stored.isValid()) {
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("FECHAINGRESO"), given));
        QCOMPARE(ds.text(QStringLiteral("FECHAINGRESO")), QStringLiteral("2014-03-05"));
        return;
    }
    ds.setValue(QStringLiteral("FECHAINGRESO"), given);
    ds.post();
    const QVariant inFile =
        db().scalar(QStringLiteral("select FECHAINGRESO from DTRESP where CODDETALLE = 1"));
    // Nullness first: a blank must reach the table as null, not as empty text.
    QCOMPARE(inFile.isNull(), stored.isNull());
    if (!stored.isNull()) {
        QCOMPARE(test::storedText(inFile), stored.toString());
        // One form per day: the engine's date arithmetic and equality both see it.
        QVERIFY(!db().scalar(QStringLiteral("select %1 from DTRESP where CODDETALLE = 1")
                                 .arg(sqlexpr::daysBetween(db(), QStringLiteral("FECHAINGRESO"),
                                                           QStringLiteral("FECHAINGRESO"))))
                     .isNull());
    }
}

void TstDataset::insertReadsBackAutonumberAndDefaults()
{
    Dataset ds(db(), QStringLiteral("DTAR"));
    // The :CODTARJETA placeholder is filled from setParam.
    ds.setSql(QStringLiteral("select * from DTRESP where CODTARJETA = :CODTARJETA order by CODDETALLE"));
    ds.setParam(QStringLiteral("CODTARJETA"), 1);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    // Runs on each appended row to fill columns the user does not type.
    ds.afterInsert = [](Dataset& d) {
        d.setValue(QStringLiteral("CODTARJETA"), 1);
        d.setValue(QStringLiteral("CANTIDAD"), 1);
        d.setValue(QStringLiteral("FECHAINGRESO"), QDate(2020, 2, 29));
    };
    ds.open();
    ds.append();
    // The key is null until the row is saved; FUNGIBLE already reads false before posting.
    QVERIFY(ds.isNull(QStringLiteral("CODDETALLE")));
    QCOMPARE(ds.boolean(QStringLiteral("FUNGIBLE")), false);
    ds.setValue(QStringLiteral("DESCRIPCION"), QStringLiteral("ENGRAPADORA"));
    ds.setMoney(QStringLiteral("COSTO"), *Money::parse(QStringLiteral("37.50")));
    ds.post();

    QCOMPARE(ds.state(), State::Browse);
    // Four lines existed, so the new one gets key 5 and, ordered by key, is the fifth row.
    QCOMPARE(ds.integer(QStringLiteral("CODDETALLE")), 5);
    QCOMPARE(ds.recNo(), 5);
    // DEPRECIABLE and RETIRADO were never set here; their zeros are the table's defaults, read
    // back after the insert.
    QCOMPARE(ds.integer(QStringLiteral("DEPRECIABLE")), 0);
    QCOMPARE(ds.integer(QStringLiteral("RETIRADO")), 0);
    QCOMPARE(ds.money(QStringLiteral("COSTO")), *Money::parse(QStringLiteral("37.50")));
    QCOMPARE(ds.dateTime(QStringLiteral("FECHAINGRESO")).date(), QDate(2020, 2, 29));

    QSqlQuery q = db().exec(QStringLiteral(
        "select DESCRIPCION, COSTO, FECHAINGRESO, OPERADO, CAMBIO from DTRESP where CODDETALLE = 5"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("ENGRAPADORA"));
    // 37.50 is stored as 375000 ten-thousandths.
    QCOMPARE(q.value(1).toLongLong(), 375000LL);
    QCOMPARE(test::storedText(q.value(2)), QStringLiteral("2020-02-29"));
    // OPERADO and CAMBIO were never set either and hold 0 in the table.
    QCOMPARE(q.value(3).toInt(), 0);
    QCOMPARE(q.value(4).toInt(), 0);

    // The saved row is an ordinary row: the next change writes back by its new key.
    ds.setValue(QStringLiteral("DESCRIPCION"), QStringLiteral("ENGRAPADORA INDUSTRIAL"));
    ds.post();
    QCOMPARE(db().scalar(QStringLiteral("select DESCRIPCION from DTRESP where CODDETALLE = 5")).toString(),
             QStringLiteral("ENGRAPADORA INDUSTRIAL"));
    // The next append gets key 6.
    ds.append();
    ds.setValue(QStringLiteral("DESCRIPCION"), QStringLiteral("PERFORADORA"));
    ds.post();
    QCOMPARE(ds.integer(QStringLiteral("CODDETALLE")), 6);
}

void TstDataset::refusedInsertStaysInInsert()
{
    Dataset ds(db(), QStringLiteral("EMP"));
    ds.setSql(QStringLiteral("select * from EMPLEADOS order by CODEMPLEADO"));
    ds.setUpdateTable(QStringLiteral("EMPLEADOS"));
    ds.open();
    ds.append();
    // 00002 already belongs to BENITO ORTIZ, so the insert is refused at post.
    ds.setValue(QStringLiteral("CODEMPLEADO"), QStringLiteral("00002"));
    ds.setValue(QStringLiteral("NOMBRE"), QStringLiteral("DUPLICADO"));
    QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
    // The refused insert stays in Insert with what was typed, so the user can correct it.
    QCOMPARE(ds.state(), State::Insert);
    QCOMPARE(ds.text(QStringLiteral("NOMBRE")), QStringLiteral("DUPLICADO"));
    // The user corrects the code and saves.
    ds.setValue(QStringLiteral("CODEMPLEADO"), QStringLiteral("00005"));
    ds.post();
    QCOMPARE(ds.state(), State::Browse);
    QCOMPARE(
        db().scalar(QStringLiteral("select NOMBRE from EMPLEADOS where CODEMPLEADO = '00005'")).toString(),
        QStringLiteral("DUPLICADO"));
    // Too long for the column: refused when typed, before anything is sent.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("CODEMPLEADO"), QStringLiteral("123456")));
    // The refused value never replaced the current code.
    QCOMPARE(ds.text(QStringLiteral("CODEMPLEADO")), QStringLiteral("00005"));
}

void TstDataset::postInTransactionKeepsBothOrNeither_data()
{
    // Each row chooses edit or insert, and whether afterPost throws.
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("fail");
    QTest::newRow("edit") << false << false;
    QTest::newRow("edit, after-post fails") << false << true;
    QTest::newRow("insert") << true << false;
    QTest::newRow("insert, after-post fails") << true << true;
}

void TstDataset::postInTransactionKeepsBothOrNeither()
{
    QFETCH(bool, insert);
    QFETCH(bool, fail);
    Dataset ds(db(), QStringLiteral("QLines"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    // The row's write and the afterPost hook run in one transaction, so a throw in the hook undoes
    // both.
    ds.setPostInTransaction(true);
    // The after-post event writes another row, then fails when told to.
    ds.afterPost = [&](Dataset&) {
        // Writes through the same connection, so it joins the post's transaction.
        db().exec(QStringLiteral("update UNIDADOP set NOMBREUNIDAD = 'CAMBIADA' where CODUNIDAD = 1"));
        if (fail)
            throw DbError(QStringLiteral("falla"));
    };
    ds.open();
    const int rows = ds.rowCount();
    if (insert) {
        ds.append();
        // A new line must name its card.
        ds.setValue(QStringLiteral("CODTARJETA"), 1);
    } else {
        ds.first();
    }
    ds.setValue(QStringLiteral("DESCRIPCION"), QStringLiteral("MESA"));
    const auto stored = [&] {
        return db().scalar(QStringLiteral("select count(*) from DTRESP where DESCRIPCION = 'MESA'")).toInt();
    };
    const auto unit = [&] {
        return db()
            .scalar(QStringLiteral("select NOMBREUNIDAD from UNIDADOP where CODUNIDAD = 1"))
            .toString();
    };
    // The throw is caught and recorded rather than left to fail the test, because the failing rows
    // expect it.
    bool threw = false;
    try {
        ds.post();
    } catch (const DbError&) {
        threw = true;
    }
    QCOMPARE(threw, fail);
    // Both or neither: on failure neither MESA nor the unit's new name is in the table; on success
    // both are.
    QCOMPARE(stored(), fail ? 0 : 1);
    QCOMPARE(unit(), fail ? QStringLiteral("GERENCIA GENERAL") : QStringLiteral("CAMBIADA"));
    QVERIFY(!db().inTransaction());
    // A failed post leaves the row in edit with what was typed; a second try saves it whole.
    QCOMPARE(ds.state(), !fail ? State::Browse : insert ? State::Insert : State::Edit);
    QCOMPARE(ds.text(QStringLiteral("DESCRIPCION")), QStringLiteral("MESA"));
    // An inserted row stays in the view even when its save failed, so it can be saved again.
    QCOMPARE(ds.rowCount(), rows + (insert ? 1 : 0));
    if (fail) {
        QVERIFY(ds.isModified());
        // The hook reads fail by reference, so the second post succeeds.
        fail = false;
        ds.post();
        QCOMPARE(stored(), 1);
        QCOMPARE(unit(), QStringLiteral("CAMBIADA"));
        QCOMPARE(ds.rowCount(), rows + (insert ? 1 : 0));
        // The retried insert now has its key.
        QVERIFY(!ds.isNull(QStringLiteral("CODDETALLE")));
    }
}

void TstDataset::detailFollowsMaster()
{
    Dataset uni(db(), QStringLiteral("UNI"));
    uni.setSql(QStringLiteral("select * from UNIDADOP order by CODUNIDAD"));
    uni.setUpdateTable(QStringLiteral("UNIDADOP"));
    Dataset emp(db(), QStringLiteral("EMP"));
    // The detail's :CODUNIDAD placeholder is filled from the master's current CODUNIDAD. UNIDADOP
    // is the detail column a new detail row takes from the master, as the append below shows.
    emp.setSql(QStringLiteral("select * from EMPLEADOS where UNIDADOP = :CODUNIDAD order by CODEMPLEADO"));
    emp.setUpdateTable(QStringLiteral("EMPLEADOS"));
    emp.setMaster(&uni, QStringLiteral("CODUNIDAD"), QStringLiteral("CODUNIDAD"), QStringLiteral("UNIDADOP"));
    uni.open();
    emp.open();
    const QString code = QStringLiteral("CODEMPLEADO");
    // Unit 1 holds ANA PÉREZ and DIEGO RAMOS.
    QCOMPARE(column(emp, code), (QStringList{"00001", "00004"}));
    uni.next();
    // Moving the master re-reads the detail and puts it back on its first row.
    QCOMPARE(column(emp, code), (QStringList{"00002", "00003"}));
    QCOMPARE(emp.recNo(), 1);
    uni.next();
    // Unit 3 has no employees yet.
    QVERIFY(emp.isEmpty());

    // A new employee of the empty unit takes its code.
    emp.append();
    // The new row already carries unit 3 from the master.
    QCOMPARE(emp.integer(QStringLiteral("UNIDADOP")), 3);
    emp.setValue(code, QStringLiteral("00005"));
    emp.setValue(QStringLiteral("NOMBRE"), QStringLiteral("ELENA SOTO"));
    emp.post();
    QCOMPARE(
        db().scalar(QStringLiteral("select UNIDADOP from EMPLEADOS where CODEMPLEADO = '00005'")).toInt(), 3);

    uni.first();
    QCOMPARE(column(emp, code), (QStringList{"00001", "00004"}));
    // locate moves the master just as next does, and the detail follows.
    uni.locate(QStringLiteral("CODUNIDAD"), 3);
    QCOMPARE(column(emp, code), (QStringList{"00005"}));
    // A master re-read re-reads the detail too.
    db().exec(
        QStringLiteral("insert into EMPLEADOS (CODEMPLEADO, UNIDADOP, NOMBRE) values ('00006', 1, 'F')"));
    // The master re-read goes back to its first row, unit 1, and the detail picks up 00006,
    // inserted behind its back.
    uni.requery();
    QCOMPARE(uni.integer(QStringLiteral("CODUNIDAD")), 1);
    QCOMPARE(column(emp, code), (QStringList{"00001", "00004", "00006"}));

    // A pending change of the detail is saved before the master moves, not lost with the re-read.
    emp.setValue(QStringLiteral("NOMBRE"), QStringLiteral("ANA PÉREZ DE LEÓN"));
    uni.next();
    QCOMPARE(emp.state(), Dataset::State::Browse);
    QCOMPARE(
        db().scalar(QStringLiteral("select NOMBRE from EMPLEADOS where CODEMPLEADO = '00001'")).toString(),
        QStringLiteral("ANA PÉREZ DE LEÓN"));
    // A detail save that is refused keeps the master where it was.
    emp.beforePost = [](Dataset&) { throw RuleError(QStringLiteral("no")); };
    emp.setValue(QStringLiteral("NOMBRE"), QStringLiteral("OTRO"));
    const int unit = uni.integer(QStringLiteral("CODUNIDAD"));
    // The detail's refused save is thrown out of the master's next, and the master stays on its
    // unit.
    QVERIFY_THROWS_EXCEPTION(RuleError, uni.next());
    QCOMPARE(uni.integer(QStringLiteral("CODUNIDAD")), unit);
    QCOMPARE(emp.state(), Dataset::State::Edit);
    QCOMPARE(emp.text(QStringLiteral("NOMBRE")), QStringLiteral("OTRO"));
}

void TstDataset::lookupFieldShowsTheOtherDataset()
{
    Dataset ptos(db(), QStringLiteral("PTOS"));
    ptos.setSql(QStringLiteral("select * from PUESTOS order by NOMBREPUESTO"));
    ptos.setUpdateTable(QStringLiteral("PUESTOS"));
    Dataset emp(db(), QStringLiteral("EMP"));
    emp.setSql(QStringLiteral("select * from EMPLEADOS order by CODEMPLEADO"));
    emp.setUpdateTable(QStringLiteral("EMPLEADOS"));
    // Each employee's PUESTO is looked up among ptos's rows by CODPUESTO and shown as
    // NOMBREPUESTO.
    emp.addLookupField(QStringLiteral("bPUESTO"), QStringLiteral("PUESTO"), &ptos,
                       QStringLiteral("CODPUESTO"), QStringLiteral("NOMBREPUESTO"), 100);
    ptos.open();
    emp.open();
    const QString lookup = QStringLiteral("bPUESTO");
    // In employee-code order: positions 1, 2 and 3, and nothing for DIEGO RAMOS.
    const QStringList shown{"GERENTE", "CONTADOR", "BODEGUERO", ""};
    QCOMPARE(column(emp, lookup), shown);
    QVERIFY(emp.valueAt(3, lookup).isNull()); // position 99 does not exist

    // The lookup reads the other dataset's rows, never the database: with the table emptied
    // behind its back, every row still shows its position.
    db().exec(QStringLiteral("delete from PUESTOS"));
    QCOMPARE(column(emp, lookup), shown);

    // A change saved in the other dataset shows at once, and the rows are repainted.
    QSignalSpy reset(&emp, &Dataset::dataReset);
    // Puts ptos on position 2 before that row is put back in the table.
    QVERIFY(ptos.locate(QStringLiteral("CODPUESTO"), 2));
    // The row is restored in the table first, because a save of a row deleted meanwhile is
    // refused.
    db().exec(QStringLiteral("insert into PUESTOS (CODPUESTO, NOMBREPUESTO) values (2, 'CONTADOR')"));
    ptos.setValue(QStringLiteral("NOMBREPUESTO"), QStringLiteral("CONTADOR GENERAL"));
    ptos.post();
    // The save in ptos reached emp as a dataReset signal.
    QVERIFY(reset.count() > 0);
    QCOMPARE(emp.valueAt(1, lookup).toString(), QStringLiteral("CONTADOR GENERAL"));
    QCOMPARE(emp.displayText(1, lookup), QStringLiteral("CONTADOR GENERAL"));

    // Choosing a shown value stores its key.
    emp.first();
    // The shown name is turned back into its key: BODEGUERO is position 3.
    emp.setValue(lookup, QStringLiteral("BODEGUERO"));
    QCOMPARE(emp.integer(QStringLiteral("PUESTO")), 3);
    QCOMPARE(emp.text(lookup), QStringLiteral("BODEGUERO"));
    // cancel restores the key along with the shown name.
    emp.cancel();
    QCOMPARE(emp.integer(QStringLiteral("PUESTO")), 1);
}

void TstDataset::calculatedFields()
{
    Dataset ds(db(), QStringLiteral("QBAct"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    // Cost times quantity rounded to cents, taken from the row's own values.
    ds.addCalculatedField(QStringLiteral("cImporte"), FieldType::Money, [](const Dataset& d, int row) {
        const Money cost = Money::fromVariant(d.valueAt(row, QStringLiteral("COSTO")));
        return (cost * d.valueAt(row, QStringLiteral("CANTIDAD")).toLongLong()).round2().toVariant();
    });
    // The row's number in view order, counted from 1.
    ds.addCalculatedField(QStringLiteral("cno"), FieldType::Integer,
                          [](const Dataset&, int row) { return QVariant(row + 1); });
    ds.open();
    // 4 × 325.50; 1 × 1250; 2 × 999.9925 = 1999.985, half to even; 1 × 8750.0025
    const QStringList amounts{"1,302.00", "1,250.00", "1,999.98", "8,750.00"};
    QCOMPARE(column(ds, QStringLiteral("cno")), (QStringList{"1", "2", "3", "4"}));
    for (int r = 0; r < ds.rowCount(); ++r)
        QCOMPARE(ds.displayText(r, QStringLiteral("cImporte")), amounts.at(r));
    QCOMPARE(ds.money(QStringLiteral("cImporte")).units(), 13020000LL);

    // The calculation sees the row being edited.
    ds.setValue(QStringLiteral("CANTIDAD"), 5);
    QCOMPARE(ds.displayText(0, QStringLiteral("cImporte")), QStringLiteral("1,627.50"));
    // A calculated field has no column to write, so setting it is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("cImporte"), 1));
    ds.cancel();

    ds.setSort(QStringLiteral("DESCRIPCION ASC"));
    QCOMPARE(column(ds, QStringLiteral("cno")), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(ds.displayText(0, QStringLiteral("cImporte")), QStringLiteral("1,999.98"));
}

void TstDataset::clientSortKeepsCurrentRow_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("order"); // CODDETALLE in view order
    QTest::newRow("text ascending, without case") << "DESCRIPCION ASC" << QStringList{"3", "4", "2", "1"};
    QTest::newRow("text descending") << "DESCRIPCION DESC" << QStringList{"1", "2", "4", "3"};
    QTest::newRow("money descending") << "COSTO DESC" << QStringList{"4", "2", "3", "1"};
    QTest::newRow("money ascending") << "COSTO" << QStringList{"1", "3", "2", "4"};
    QTest::newRow("date ascending") << "FECHAINGRESO ASC" << QStringList{"2", "3", "1", "4"};
    QTest::newRow("name in other case") << "descripcion desc" << QStringList{"1", "2", "4", "3"};
    QTest::newRow("back to statement order") << "" << QStringList{"1", "2", "3", "4"};
}

void TstDataset::clientSortKeepsCurrentRow()
{
    QFETCH(QString, sort);
    QFETCH(QStringList, order);
    Dataset ds(db(), QStringLiteral("QBAct"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.open();
    // Starting from another order means each case has to reorder.
    ds.setSort(QStringLiteral("CANTIDAD DESC")); // start from some other order
    QVERIFY(ds.locate(QStringLiteral("CODDETALLE"), 3));

    ds.setSort(sort);
    QCOMPARE(column(ds, QStringLiteral("CODDETALLE")), order);
    QCOMPARE(ds.integer(QStringLiteral("CODDETALLE")), 3);
    QCOMPARE(ds.recNo(), int(order.indexOf(QStringLiteral("3"))) + 1);
    // The order survives a re-read.
    ds.requery();
    QCOMPARE(column(ds, QStringLiteral("CODDETALLE")), order);
}

void TstDataset::sortByLookupOrCalculatedIsRefused_data()
{
    QTest::addColumn<QString>("sort");
    // A lookup, a calculated field and a name that is no field are all refused as sort keys.
    QTest::newRow("lookup") << "bclasificacion ASC";
    QTest::newRow("calculated") << "cno DESC";
    QTest::newRow("unknown") << "NOSUCHFIELD";
}

void TstDataset::sortByLookupOrCalculatedIsRefused()
{
    QFETCH(QString, sort);
    Dataset clas(db(), QStringLiteral("CLAS"));
    clas.setSql(QStringLiteral("select * from CLASIFICACIONES"));
    Dataset ds(db(), QStringLiteral("QBAct"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.addLookupField(QStringLiteral("bclasificacion"), QStringLiteral("CODCLASI"), &clas,
                      QStringLiteral("CODIGO"), QStringLiteral("CLASIFICACION"), 125);
    ds.addCalculatedField(QStringLiteral("cno"), FieldType::Integer,
                          [](const Dataset&, int row) { return QVariant(row + 1); });
    clas.open();
    ds.open();
    // Sorts by description and stands on the second row, which the refusal must leave as it is.
    ds.setSort(QStringLiteral("DESCRIPCION ASC"));
    ds.first();
    ds.next();
    const QStringList before = column(ds, QStringLiteral("CODDETALLE"));

    // The window ignores this error; the dataset must be left as it was.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.setSort(sort));
    QCOMPARE(ds.sort(), QStringLiteral("DESCRIPCION ASC"));
    QCOMPARE(column(ds, QStringLiteral("CODDETALLE")), before);
    QCOMPARE(ds.recNo(), 2);
}

void TstDataset::locate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    // Values are matched by field type and whole value only. "4" finds the number 4, and
    // "ESCRITORIO" does not match "ESCRITORIO DE METAL". When several rows match, as with CODCLASI
    // 0101, the first in view order wins. Null never matches.
    QTest::addColumn<int>("found"); // CODDETALLE of the row found, 0 when none
    QTest::newRow("number") << "CODDETALLE" << QVariant(3) << 3;
    QTest::newRow("number as text") << "CODDETALLE" << QVariant("4") << 4;
    QTest::newRow("text") << "DESCRIPCION" << QVariant("ESCRITORIO DE METAL") << 2;
    QTest::newRow("text is whole, not a prefix") << "DESCRIPCION" << QVariant("ESCRITORIO") << 0;
    QTest::newRow("money") << "COSTO" << QVariant::fromValue(*Money::parse("999.9925")) << 3;
    QTest::newRow("date") << "FECHAINGRESO" << QVariant(QDate(2015, 11, 30)) << 4;
    QTest::newRow("first of several") << "CODCLASI" << QVariant("0101") << 1;
    QTest::newRow("absent number") << "CODDETALLE" << QVariant(99) << 0;
    QTest::newRow("null") << "DESCRIPCION" << QVariant() << 0;
}

void TstDataset::locate()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, found);
    Dataset ds(db(), QStringLiteral("DTAR"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.open();
    ds.last();
    QSignalSpy moved(&ds, &Dataset::currentChanged);
    // locate reports whether it found a row; a miss leaves the current row as it was.
    QCOMPARE(ds.locate(field, value), found != 0);
    QCOMPARE(ds.integer(QStringLiteral("CODDETALLE")), found != 0 ? found : 4);
    if (found == 0 || found == 4)
        QCOMPARE(moved.count(), 0);
}

void TstDataset::requeryAndRefresh()
{
    Dataset ds(db(), QStringLiteral("DTAR"));
    // Lines with a quantity of at least :MIN, bound by setParam.
    ds.setSql(QStringLiteral("select * from DTRESP where CANTIDAD >= :MIN order by CODDETALLE"));
    ds.setParam(QStringLiteral("MIN"), 1);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.open();
    ds.last();
    ds.setValue(QStringLiteral("DESCRIPCION"), QStringLiteral("NO GUARDADO"));

    // Another workstation adds a line: the snapshot shows it only after a re-read.
    db().exec(
        QStringLiteral("insert into DTRESP (CODDETALLE, CANTIDAD, DESCRIPCION) values (10, 7, 'MESA')"));
    // The dataset holds a snapshot, so the new line appears only after requery.
    QCOMPARE(ds.rowCount(), 4);
    ds.requery();
    QCOMPARE(ds.rowCount(), 5);
    // requery goes back to the first row and drops the pending change, so the table keeps the old
    // description.
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(ds.state(), State::Browse); // the pending change is discarded
    QCOMPARE(db().scalar(QStringLiteral("select DESCRIPCION from DTRESP where CODDETALLE = 4")).toString(),
             QStringLiteral("computadora portátil"));

    // New parameter values apply on the re-read.
    ds.setParam(QStringLiteral("MIN"), 2);
    ds.requery();
    QCOMPARE(column(ds, QStringLiteral("CODDETALLE")), (QStringList{"1", "3", "10"}));

    // refresh stays on the same line, wherever it now is.
    QVERIFY(ds.locate(QStringLiteral("CODDETALLE"), 10));
    db().exec(QStringLiteral("update DTRESP set CANTIDAD = 2 where CODDETALLE = 2"));
    db().exec(QStringLiteral("update DTRESP set DESCRIPCION = 'MESA GRANDE' where CODDETALLE = 10"));
    ds.refresh();
    QCOMPARE(column(ds, QStringLiteral("CODDETALLE")), (QStringList{"1", "2", "3", "10"}));
    QCOMPARE(ds.integer(QStringLiteral("CODDETALLE")), 10);
    QCOMPARE(ds.text(QStringLiteral("DESCRIPCION")), QStringLiteral("MESA GRANDE"));
}

void TstDataset::thirtyThousandRows()
{
    constexpr int rows = 30000;
    // One statement for all rows: a round trip per row would make the server's run slow for nothing.
    // Row i: code 0201 and i in six digits, "MONITOR i", cost and amount i × 1234567.
    db().exec(QStringLiteral(
                  "with recursive n(i) as (select 1 union all select i + 1 from n where i < :rows) "
                  "insert into DTRESP (CODTARJETA, CODCLASI, CODIGO, DESCRIPCION, CANTIDAD, COSTO, IMPORTE) "
                  "select 2, '0201', '0201' || substr(CAST(1000000 + i AS text), 2), "
                  "'MONITOR ' || CAST(i AS text), 1, CAST(i AS bigint) * 1234567, CAST(i AS bigint) * 1234567 "
                  "from n order by i"),
              {{QStringLiteral("rows"), rows}});
    // Opened only after the classification row is inserted, so the lookup sees it.
    Dataset clas(db(), QStringLiteral("CLAS"));
    clas.setSql(QStringLiteral("select * from CLASIFICACIONES"));
    db().exec(QStringLiteral("insert into CLASIFICACIONES values ('0201', 'EQUIPO DE CÓMPUTO')"));
    Dataset ds(db(), QStringLiteral("QBAct"));
    ds.setSql(QStringLiteral("select * from DTRESP where CODTARJETA = :c order by CODDETALLE"));
    ds.setParam(QStringLiteral("c"), 2);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.addLookupField(QStringLiteral("bclasificacion"), QStringLiteral("CODCLASI"), &clas,
                      QStringLiteral("CODIGO"), QStringLiteral("CLASIFICACION"));
    clas.open();
    ds.open();
    // All 30000 rows belong to card 2; init's lines are on card 1.
    QCOMPARE(ds.rowCount(), rows);

    Money sum;
    // Summing whole ten-thousandths in Money must match the engine's own sum exactly.
    for (int r = 0; r < ds.rowCount(); ++r)
        sum += Money::fromVariant(ds.valueAt(r, QStringLiteral("IMPORTE")));
    QCOMPARE(
        sum.units(),
        db().scalar(QStringLiteral("select sum(IMPORTE) from DTRESP where CODTARJETA = 2")).toLongLong());
    QCOMPARE(ds.valueAt(rows - 1, QStringLiteral("bclasificacion")).toString(),
             QStringLiteral("EQUIPO DE CÓMPUTO"));

    // Ordered by key, CODIGO 0201025000 is row i = 25000, so recNo is 25000.
    QVERIFY(ds.locate(QStringLiteral("CODIGO"), QStringLiteral("0201025000")));
    QCOMPARE(ds.recNo(), 25000);
    // Costs grow with i, so descending order reverses the rows: 30000 − 25000 + 1 = 5001, and the
    // located row stays current.
    ds.setSort(QStringLiteral("COSTO DESC"));
    QCOMPARE(ds.recNo(), rows - 25000 + 1);
    ds.first();
    // The highest cost belongs to i = 30000.
    QCOMPARE(ds.text(QStringLiteral("CODIGO")), QStringLiteral("0201030000"));
    ds.last();
    // The lowest cost belongs to i = 1.
    QCOMPARE(ds.text(QStringLiteral("DESCRIPCION")), QStringLiteral("MONITOR 1"));
}

void TstDataset::rowStoreKeepsEveryValue()
{
    // Each value comes back with its type and its null, whatever its size or kind.
    const QVector<QVariant> row{QVariant(),
                                QVariant(QMetaType::fromType<QString>()),
                                QVariant(QMetaType::fromType<qlonglong>()),
                                QString(),
                                QStringLiteral(""),
                                QStringLiteral("ÑANDÚ ámbar €"),
                                QString(QChar(0xD800)) + QStringLiteral("x"),
                                0,
                                -1,
                                std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max(),
                                qlonglong(0),
                                std::numeric_limits<qlonglong>::min(),
                                std::numeric_limits<qlonglong>::max(),
                                -0.0,
                                1234.5678,
                                true,
                                false,
                                QByteArray("\0\1\2", 3),
                                QDate(2014, 3, 15)};
    // Two rows: one with every kind of value, and one with no cells.
    RowStore store;
    store.append(row);
    store.append(QVector<QVariant>{});
    QCOMPARE(store.size(), 2);
    const QVector<QVariant> back = store.row(0);
    QCOMPARE(back.size(), row.size());
    for (int c = 0; c < row.size(); ++c) {
        // Each cell is checked both through row() and through cell(), for type, nullness and
        // value.
        for (const QVariant& v : {back[c], store.cell(0, c)}) {
            QCOMPARE(v.typeId(), row[c].typeId());
            QCOMPARE(v.isNull(), row[c].isNull());
            QCOMPARE(store.isNull(0, c), row[c].isNull());
            // Null values are compared by type and nullness only.
            if (!row[c].isNull())
                QCOMPARE(v, row[c]);
        }
    }
    QVERIFY(store.row(1).isEmpty());
    // setRow replaces row 0 with a shorter row of one cell.
    store.setRow(0, {QStringLiteral("otro")});
    QCOMPARE(store.cell(0, 0).toString(), QStringLiteral("otro"));
    QVERIFY(!store.cell(0, 5).isValid()); // past the row's cells
}

QTEST_GUILESS_MAIN(TstDataset)
#include "tst_dataset.moc"
