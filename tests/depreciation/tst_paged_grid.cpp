/*
 * Checks that a Dataset reading its statement one page at a time behaves, for its callers, like
 * one that holds every row. A model scrolls through to the end. Sorts, counts and sums run in the
 * database engine over all rows. Locate and indexed search read on as far as they need, and an
 * edit keeps its conflict check. The batch, depreciation and search windows select, copy, search
 * and sort across rows not yet read. Each test builds a fresh TestDb with the 300 lines of
 * Inventory and a page size of 7, and takes expected orders from statements run straight on the
 * engine, with CODDETALLE breaking ties.
 */
#include "DeprecFixture.h"

#include "app/TFMain.h"
#include "cards/TfBusq.h"
#include "data/DM1.h"
#include "data/Dataset.h"
#include "depreciation/BatchValues.h"
#include "depreciation/DepreciationBooking.h"
#include "depreciation/TFBAct.h"
#include "depreciation/TFDeprec.h"
#include "tests/support/ScriptedModal.h"
#include "ui/DatasetModel.h"
#include "ui/DateBox.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Enough lines to cross many pages of a small page size.
constexpr int Lines = 300;
// Seven rows per page: 300 lines make 43 pages, 42 full ones (294 rows) and a last one holding 6.
constexpr int Page = 7;

// Descriptions that sort differently by case, accents and bytes, and repeat (the key breaks ties).
const QStringList kNames{QStringLiteral("ámbar"), QStringLiteral("Zeta"), QStringLiteral("alfa"),
                         QStringLiteral("Éter"),  QStringLiteral("eter"), QStringLiteral("ÑANDÚ"),
                         QStringLiteral("nube"),  QStringLiteral("Beta"), QStringLiteral("ola")};

// Inserts one TRESP row for EMPLEADO 00001 and 300 lines under it inside one transaction. It keeps
// each line's key in insertion order and the exact sum of their amounts.
struct Inventory
{
    explicit Inventory(TestDb& db)
    {
        seedPeople(db);
        card = db.insert(QStringLiteral("TRESP"), {{"EMPLEADO", QStringLiteral("00001")}});
        Transaction tx(db.db());
        for (int i = 0; i < Lines; ++i) {
            // Amounts with ten-thousandths, some equal, some large: sums must come back exact.
            const qlonglong importe = (i % 11) * 123456789LL + (i % 5) * 7 + 3;
            total += importe;
            // Codes are zero-padded to four digits (i = 42 gives L0042), so 'L000%' matches
            // exactly L0000–L0009 and 'L01%' exactly L0100–L0199. Descriptions cycle through all
            // nine names because 7 and 9 share no factor; i = 1 gives Beta1.
            lines << deprecLine(db, card, QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')),
                                {{"DESCRIPCION", kNames[(i * 7) % kNames.size()] + QString::number(i % 4)},
                                 {"IMPORTE", importe},
                                 {"ImporteNeto", importe}});
        }
        tx.commit();
    }
    // Key of the single TRESP row inserted above; every line belongs to it.
    qlonglong card = 0;
    // Sum of all amounts in the smallest unit, compared as Money::fromUnits against what the
    // engine sums.
    qlonglong total = 0;
    // Tests compare this list with the statement's CODDETALLE order, so they rely on keys being
    // handed out in rising insertion order.
    QList<qlonglong> lines;
};

// :c is a LIKE pattern; '%' selects every line, and the ORDER BY on the key gives one fixed order
// to compare pages against.
const QString kLines = QStringLiteral("select * from DTRESP where CODIGO like :c order by CODDETALLE");

// Only the rows the dataset has read so far, not the rows it could still fetch, so a short list
// shows that paging stopped early.
QList<qlonglong> keys(const Dataset& ds)
{
    QList<qlonglong> out;
    for (int r = 0; r < ds.rowCount(); ++r)
        out << ds.valueAt(r, QStringLiteral("CODDETALLE")).toLongLong();
    return out;
}

// The line keys a statement gives, in its order (the key is its first column).
QList<qlonglong> engineKeys(Database& db, const QString& sql, const QVariantMap& params = {})
{
    QList<qlonglong> out;
    QSqlQuery q = db.exec(sql, params);
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

// Runs the order over the whole table, with no paging, as the reference for what a sorted dataset
// must yield once fully read.
QList<qlonglong> engineOrder(Database& db, const QString& orderBy)
{
    return engineKeys(db, QStringLiteral("select CODDETALLE from DTRESP order by ") + orderBy);
}

// The page size must be set before the search click, because that click reads the first page;
// setting it afterwards would leave a full first read. processEvents lets the command's window be
// created before it is looked up by title.
TFBAct* openBatchWindow(TFMain* main, int pageSize)
{
    main->runCommand(MenuCommand::Lote);
    QCoreApplication::processEvents();
    auto* w =
        qobject_cast<TFBAct*>(main->findChildWindow(QStringLiteral("Cambio de valores de activos en lote")));
    w->QBAct->setPageSize(pageSize);
    w->edBuscar->clear();
    w->btnBuscar->click();
    return w;
}

// The scripted modal answers the prompt that btnCambiar raises. QVERIFY2 returns only from this
// helper, so the calling test carries on after a failure here.
void changeValue(TFBAct* w, const QString& column, const QString& answer)
{
    ScriptedModal script;
    w->edCampo->setText(column);
    script.expectInput(QStringLiteral("Ingrese el valor para todas las celdas seleccionadas..."), answer);
    w->btnCambiar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

// Counts rows straight from the table with a raw SQL condition, apart from any dataset and its
// pages.
int countWhere(TestDb& db, const QString& condition, const QVariantMap& params = {})
{
    return db.db().scalar(QStringLiteral("select count(*) from DTRESP where ") + condition, params).toInt();
}

} // namespace

class TstPagedGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scrollToTheEndThroughTheModel();
    void engineSortsEveryRow_data();
    void engineSortsEveryRow();
    void locateReadsOnToALatePage();
    void totalsComeFromTheEngine();
    void editOnALatePageKeepsItsConflictCheck();
    void batchWindowSelectsAcrossPages();
    void batchWindowSelectAllCoversUnreadLines();
    void batchWindowTypedSearchPagesInOrder();
    void copyTakesUnreadLines();
    void depreciationPreviewPagesInOrder();
    void searchWindowPagesAndCounts();
};

// The model first reports one page while totalRowCount already gives all 300. Each fetchMore must
// add rows and emit rowsInserted once, so 43 pages give 42 signals.
void TstPagedGrid::scrollToTheEndThroughTheModel()
{
    TestDb db;
    Inventory inv(db);
    Dataset ds(db.db(), QStringLiteral("lines"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.setParam(QStringLiteral("c"), QStringLiteral("%"));
    ds.setPageSize(Page);
    ds.open();
    ui::DatasetModel model(&ds, {{QStringLiteral("CODIGO")}, {QStringLiteral("IMPORTE")}});
    QCOMPARE(model.rowCount(), Page);
    QCOMPARE(ds.totalRowCount(), Lines);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    int pages = 1;
    while (model.canFetchMore({})) {
        const int before = model.rowCount();
        model.fetchMore({});
        QVERIFY(model.rowCount() > before);
        ++pages;
    }
    QCOMPARE(model.rowCount(), Lines);
    // A ceiling division: (300 + 6) / 7 = 43.
    QCOMPARE(pages, (Lines + Page - 1) / Page);
    QCOMPARE(inserted.size(), pages - 1);
    QCOMPARE(keys(ds), inv.lines);
    QCOMPARE(ds.totalRowCount(), Lines);
    // A new run starts again from the first page; a filter that leaves less than a page reads all.
    ds.setParam(QStringLiteral("c"), QStringLiteral("L000%"));
    // With 'L000%', 10 lines match: requery reads the first 7, one fetchMore reads the last 3, and
    // last() lands on L0009.
    ds.requery();
    QCOMPARE(ds.rowCount(), 7);
    QCOMPARE(ds.canFetchMore(), true);
    ds.fetchMore();
    QCOMPARE(ds.rowCount(), 10);
    QVERIFY(!ds.canFetchMore());
    ds.last();
    QCOMPARE(ds.text(QStringLiteral("CODIGO")), QStringLiteral("L0009"));
}

void TstPagedGrid::engineSortsEveryRow_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("engineOrderBy");
    QTest::newRow("text up") << "DESCRIPCION ASC"
                             << "DESCRIPCION, CODDETALLE";
    QTest::newRow("text down") << "descripcion DESC"
                               << "DESCRIPCION DESC, CODDETALLE";
    QTest::newRow("money up") << "IMPORTE ASC"
                              << "IMPORTE, CODDETALLE";
    QTest::newRow("money down") << "IMPORTE DESC"
                                << "IMPORTE DESC, CODDETALLE";
}

void TstPagedGrid::engineSortsEveryRow()
{
    QFETCH(QString, sort);
    QFETCH(QString, engineOrderBy);
    TestDb db;
    Inventory inv(db);
    Dataset ds(db.db(), QStringLiteral("lines"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.setParam(QStringLiteral("c"), QStringLiteral("%"));
    ds.setPageSize(Page);
    ds.open();
    // One fetchMore brings 14 rows, so row 10 exists and can be made current before the sort.
    ds.fetchMore();
    ds.setCurrentRow(10);
    // The data rows pass the field name in either case ("descripcion DESC"), so the sort text must
    // be matched without regard to case.
    ds.setSort(sort);
    // Sorted by the engine over every row, from the first page again.
    QCOMPARE(ds.rowCount(), Page);
    QCOMPARE(ds.currentRow(), 0);
    // Appending CODDETALLE fixes the order among equal descriptions or amounts, which the dataset
    // must break the same way.
    const QList<qlonglong> expected = engineOrder(db.db(), engineOrderBy);
    QCOMPARE(keys(ds), expected.mid(0, Page));
    ds.fetchAll();
    QCOMPARE(keys(ds), expected);
    // Back to the statement's order.
    ds.setSort(QString());
    ds.fetchAll();
    QCOMPARE(keys(ds), inv.lines);
}

void TstPagedGrid::locateReadsOnToALatePage()
{
    TestDb db;
    Inventory inv(db);
    Dataset ds(db.db(), QStringLiteral("lines"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.setParam(QStringLiteral("c"), QStringLiteral("%"));
    ds.setPageSize(Page);
    ds.open();
    // Locate reads further pages until the row is among those read; row 250 lies on the page that
    // covers rows 245–251.
    QVERIFY(ds.locate(QStringLiteral("CODIGO"), QStringLiteral("L0250")));
    QCOMPARE(ds.currentRow(), 250);
    QCOMPARE(ds.value(QStringLiteral("CODDETALLE")).toLongLong(), inv.lines[250]);
    QVERIFY(ds.rowCount() < Lines); // read only as far as the row
    // A failed search has to read every row before it can say no, yet the current row stays at
    // 250.
    QVERIFY(!ds.locate(QStringLiteral("CODIGO"), QStringLiteral("L9999")));
    QCOMPARE(ds.currentRow(), 250);
    QCOMPARE(ds.rowCount(), Lines);
    // An index over a field reads every row first, so a late row is found.
    ds.requery();
    QCOMPARE(ds.findIndexed(QStringLiteral("CODIGO"), QStringLiteral("L0299")), Lines - 1);
}

void TstPagedGrid::totalsComeFromTheEngine()
{
    TestDb db;
    Inventory inv(db);
    Dataset ds(db.db(), QStringLiteral("lines"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.setParam(QStringLiteral("c"), QStringLiteral("%"));
    ds.setPageSize(Page);
    ds.open();
    // sumMoney builds the sum expression for this connection's engine; its result is compared as
    // Money built from the exact integer total.
    const QString sum = sqlexpr::sumMoney(db.db(), QStringLiteral("IMPORTE"));
    QVariantList totals = ds.aggregate({QStringLiteral("count(*)"), sum});
    QCOMPARE(totals.value(0).toInt(), Lines);
    QCOMPARE(Money::fromVariant(totals.value(1)), Money::fromUnits(inv.total));
    QCOMPARE(ds.rowCount(), Page); // nothing more read for them
    // With the statement's parameters.
    ds.setParam(QStringLiteral("c"), QStringLiteral("L01%"));
    ds.requery();
    totals = ds.aggregate({QStringLiteral("count(*)"), sum});
    // 'L01%' matches L0100–L0199, 100 lines, so the count and the sum must use the bound parameter
    // and not the whole table.
    QCOMPARE(totals.value(0).toInt(), 100);
    QCOMPARE(Money::fromVariant(totals.value(1)),
             Money::fromUnits(db.db()
                                  .scalar(QStringLiteral("select ") + sum +
                                          QStringLiteral(" from DTRESP where CODIGO like 'L01%'"))
                                  .toLongLong()));
    // totalRowCount follows the new parameter too, counted by the engine while only one page is
    // read.
    QCOMPARE(ds.totalRowCount(), 100);
}

void TstPagedGrid::editOnALatePageKeepsItsConflictCheck()
{
    TestDb db;
    Inventory inv(db);
    Dataset ds(db.db(), QStringLiteral("lines"));
    ds.setSql(kLines);
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.setParam(QStringLiteral("c"), QStringLiteral("%"));
    ds.setPageSize(Page);
    ds.open();
    // Ends at 203 rows: 28 pages make 196, which is still no more than 200, and one more page
    // passes it.
    while (ds.rowCount() <= 200)
        ds.fetchMore();
    ds.setCurrentRow(120);
    // A line on a late page is edited and posted, and the column is read straight from the table
    // to see that the write reached it.
    ds.setValue(QStringLiteral("LOCALIZACION"), QStringLiteral("BODEGA 9"));
    ds.post();
    QCOMPARE(lineAt(db, inv.lines[120], QStringLiteral("LOCALIZACION")).toString(),
             QStringLiteral("BODEGA 9"));
    // Another workstation changes a line after it was read: the save is refused, nothing written.
    Database other;
    other.open(db.path());
    other.exec(QStringLiteral("update DTRESP set LOCALIZACION = 'SALA 1' where CODDETALLE = :d"),
               {{QStringLiteral("d"), inv.lines[190]}});
    ds.setCurrentRow(190);
    ds.setValue(QStringLiteral("LOCALIZACION"), QStringLiteral("BODEGA 9"));
    QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
    QCOMPARE(lineAt(db, inv.lines[190], QStringLiteral("LOCALIZACION")).toString(), QStringLiteral("SALA 1"));
    // cancel drops the refused edit before the refresh below.
    ds.cancel();
    // A refresh keeps the rows read and the current row, showing the other workstation's value.
    ds.refresh();
    QVERIFY(ds.rowCount() > 200);
    QCOMPARE(ds.currentRow(), 190);
    QCOMPARE(ds.text(QStringLiteral("LOCALIZACION")), QStringLiteral("SALA 1"));
    other.close();
}

void TstPagedGrid::batchWindowSelectsAcrossPages()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openBatchWindow(app.main, Page);
    QVERIFY(w);
    // After the search only the first page is read, while the label already counts all 300 through
    // the engine.
    QVERIFY(w->QBAct->rowCount() < Lines);
    QCOMPARE(w->lblRegistros->text(), QStringLiteral("%1 registros encontrados...").arg(Lines));
    QAbstractItemModel* m = w->G1->model();
    // Reads nine pages, 63 rows, so rows 2, 30 and 62 fall on the first, fifth and ninth pages.
    while (m->rowCount() < 60 && m->canFetchMore({}))
        m->fetchMore({});
    QVERIFY(m->rowCount() >= 60);
    // Rows of the first, a middle and the last page read.
    const QList<int> rows{2, 30, m->rowCount() - 1};
    QItemSelection selection;
    for (int r : rows)
        selection.select(m->index(r, 0), m->index(r, m->columnCount() - 1));
    w->G1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    QList<qlonglong> chosen;
    // Keys are taken by row before the change, so that exactly those lines can be checked in the
    // table afterwards.
    for (int r : rows)
        chosen << w->QBAct->valueAt(r, QStringLiteral("CODDETALLE")).toLongLong();
    changeValue(w, QStringLiteral("LOCALIZACION"), QStringLiteral("BODEGA 7"));
    // Exactly three lines changed, so the change acted on the selected rows only, not on every row
    // read.
    QCOMPARE(countWhere(db, QStringLiteral("LOCALIZACION = 'BODEGA 7'")), 3);
    for (qlonglong line : chosen)
        QCOMPARE(lineAt(db, line, QStringLiteral("LOCALIZACION")).toString(), QStringLiteral("BODEGA 7"));
    // The grid keeps the rows it had read and its selection.
    QVERIFY(m->rowCount() >= 60);
    QCOMPARE(w->G1->selectionModel()->selectedRows().size(), 3);
    // Sorting by a column sorts every line and starts again from the first page.
    int importe = -1;
    for (int c = 0; c < w->G1Model->columnCount(); ++c)
        if (w->G1Model->column(c).field.compare(QStringLiteral("IMPORTE"), Qt::CaseInsensitive) == 0)
            importe = c;
    QVERIFY(importe >= 0);
    w->sortByColumn(importe);
    // The sort starts again from one page, so fetchAll is needed before the whole order can be
    // compared.
    QCOMPARE(w->QBAct->rowCount(), Page);
    w->QBAct->fetchAll();
    QCOMPARE(keys(*w->QBAct), engineOrder(db.db(), QStringLiteral("IMPORTE, CODDETALLE")));
}

void TstPagedGrid::batchWindowSelectAllCoversUnreadLines()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openBatchWindow(app.main, Page);
    // Unread rows must exist first, so the count after Ctrl+A shows that select-all read them.
    QVERIFY(w->QBAct->canFetchMore());
    w->G1->setFocus();
    // Ctrl+A must read every remaining page so that all 300 rows can be selected and changed.
    QTest::keyClick(w->G1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->QBAct->rowCount(), Lines);
    QCOMPARE(w->G1->selectionModel()->selectedRows().size(), Lines);
    changeValue(w, QStringLiteral("LOCALIZACION"), QStringLiteral("BODEGA 8"));
    QCOMPARE(countWhere(db, QStringLiteral("LOCALIZACION = 'BODEGA 8'")), Lines);
    // What the line's own save rule derives holds on every line.
    QCOMPARE(countWhere(db, QStringLiteral("ImporteNeto <> IMPORTE - coalesce(DeprecAcum, 0)")), 0);
}

void TstPagedGrid::batchWindowTypedSearchPagesInOrder()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openBatchWindow(app.main, Page);
    // Typed text is read by another statement than the whole list: its pages must meet in the same
    // order, across case and accents, and an emptied box must find every line again.
    const QList<qlonglong> expected = engineKeys(
        db.db(),
        QStringLiteral("select CODDETALLE from DTRESP where substr(DESCRIPCION, 1, length(DESCRIPCION) - 1) "
                       "in ('Zeta', 'Éter', 'eter', 'Beta') order by DESCRIPCION, CODDETALLE"));
    // More matches than one page, so the comparison covers at least one fetch past the first page
    // of the typed search.
    QVERIFY(expected.size() > Page);
    // "T" is in these descriptions only; their order without case differs from their bytes' order.
    w->edBuscar->setText(QStringLiteral("T"));
    w->btnBuscar->click();
    QCOMPARE(w->lblRegistros->text(), QStringLiteral("%1 registros encontrados...").arg(expected.size()));
    // The typed search also reads only its first page; fetchAll reads the rest for the comparison.
    QCOMPARE(w->QBAct->rowCount(), Page);
    w->QBAct->fetchAll();
    QCOMPARE(keys(*w->QBAct), expected);
    w->edBuscar->clear();
    w->btnBuscar->click();
    QCOMPARE(w->lblRegistros->text(), QStringLiteral("%1 registros encontrados...").arg(Lines));
    w->QBAct->fetchAll();
    // Once the box is cleared, every line comes back, ordered by description with the key breaking
    // ties.
    QCOMPARE(keys(*w->QBAct), engineOrder(db.db(), QStringLiteral("DESCRIPCION, CODDETALLE")));
}

void TstPagedGrid::copyTakesUnreadLines()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TFBAct* w = openBatchWindow(app.main, Page);
    // Rows must still be unread before the copy, so the line count below shows that the copy read
    // them itself.
    QVERIFY(w->QBAct->canFetchMore());
    w->btnCopiar->click();
    // The titles, every line, and the empty text after the last line's end.
    QCOMPARE(QApplication::clipboard()->text().split(QStringLiteral("\r\n")).size(), 1 + Lines + 1);
}

void TstPagedGrid::depreciationPreviewPagesInOrder()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    app.main->runCommand(MenuCommand::Depreciaciones);
    QCoreApplication::processEvents();
    auto* w = qobject_cast<TFDeprec*>(app.main->findChildWindow(QStringLiteral("Depreciaciones")));
    QVERIFY(w);
    // The page size is set before Recalcular, which reads the first page.
    w->Depr->setPageSize(Page);
    const QDateTime f = DepreciationBooking::endOf(QDate(2015, 3, 15));
    w->dtFin->setDate(f.date());
    w->btnRecalcular->click();
    // Counted by the engine, not by the page read.
    QVERIFY(w->Depr->rowCount() < Lines);
    QCOMPARE(w->lblTotal->text(), QStringLiteral("Total activos depreciables:  %1").arg(Lines));
    // The expected order is the preview statement run directly with the parameters for the same
    // end date.
    const QList<qlonglong> whole =
        engineKeys(db.db(), DepreciationBooking::previewSql(db.db()), DepreciationBooking::params(f));
    QCOMPARE(whole.size(), Lines);
    w->btnCopiar->click();
    QCOMPARE(QApplication::clipboard()->text().split(QStringLiteral("\r\n")).size(), 1 + Lines + 1);
    // The copy has read every page, so the dataset now holds all 300 rows in the preview
    // statement's order.
    QCOMPARE(keys(*w->Depr), whole);
}

void TstPagedGrid::searchWindowPagesAndCounts()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    app.main->runCommand(MenuCommand::Buscar);
    QCoreApplication::processEvents();
    auto* w = qobject_cast<TfBusq*>(app.main->findChildWindow(QStringLiteral("Búsqueda de activos")));
    QVERIFY(w);
    w->Q1->setPageSize(Page);
    // Every code from L0000 to L0299 starts with L0, so this search matches all 300 lines.
    w->Edit1->setText(QStringLiteral("L0"));
    w->btnBuscar->click();
    QVERIFY(w->Q1->rowCount() < Lines);
    QCOMPARE(w->lblRegistros->text(), QStringLiteral("%1 registros encontrados...").arg(Lines));
    QAbstractItemModel* m = w->G1->model();
    // Fetches through the grid's model rather than the dataset, so the model's paging is what
    // reads every row.
    while (m->canFetchMore({}))
        m->fetchMore({});
    QCOMPARE(keys(*w->Q1), inv.lines);
    int descripcion = -1;
    for (int c = 0; c < w->G1Model->columnCount(); ++c)
        if (w->G1Model->column(c).field == QStringLiteral("DESCRIPCION"))
            descripcion = c;
    // Sorting reads again from the first page; fetchAll then reads the rest for the comparison.
    w->sortByColumn(descripcion);
    QCOMPARE(w->Q1->rowCount(), Page);
    w->Q1->fetchAll();
    QCOMPARE(keys(*w->Q1), engineOrder(db.db(), QStringLiteral("DESCRIPCION, CODDETALLE")));
}

QTEST_MAIN(TstPagedGrid)
#include "tst_paged_grid.moc"
