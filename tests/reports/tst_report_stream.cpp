// The inventory reports read their rows forward, a window at a time, on a connection of their own:
// the pages equal those of a layout over every row loaded at once, the preview stays right while
// the program's connection goes on working between its slices, and closing it part way leaves no
// reader behind.
#include "data/DM1.h"
#include "data/Dataset.h"
#include "printing/DatasetSource.h"
#include "printing/ReportEngine.h"
#include "reports/TRInventarioOrd.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/TestEngine.h"

#include <QSqlQuery>
#include <QTest>

using namespace velmora;
using namespace velmora::test;
using M = InventoryMember;

Q_DECLARE_METATYPE(velmora::InventoryMember)

namespace {

// Lines enough for several hundred report rows over a few cards and both classifications, with
// amounts that differ from line to line so that the totals of every group tell a lost row.
void addLines(TestDb& db, int count)
{
    Database& d = db.db();
    const QList<qlonglong> cards = [&] {
        QList<qlonglong> out;
        QSqlQuery q = d.exec(QStringLiteral("select CODTARJETA from TRESP order by CODTARJETA"));
        while (q.next())
            out << q.value(0).toLongLong();
        return out;
    }();
    Transaction t(d);
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0'));
        addAsset(db, cards.at(i % 3), code, i % 5 == 0 ? QStringLiteral("07") : QStringLiteral("0101"),
                 i % 7 == 0, 1 + i % 4, 10 + i * 0.37,
                 {{"RevalAcum", money(i % 3)}, {"DeprecAcum", money(i % 11)}, {"ImporteNeto", money(i)}});
    }
    t.commit();
}

// Every printed band of the report, page by page, as one list of lines to compare.
QStringList pagesText(const printing::ReportDocument& doc)
{
    QStringList out;
    int page = -1;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const printing::PageView view = doc.pageAt(i);
        for (const printing::BandRecord& band : view->bands) {
            if (band.count == 0 && band.height <= 0)
                continue;
            QStringList texts;
            for (const QString& t : doc.bandTexts(*view, band))
                texts << printing::flattenText(t).trimmed();
            if (page != i)
                out << QStringLiteral("--- page %1").arg(i + 1);
            page = i;
            out << QStringLiteral("%1/%2: %3").arg(int(band.kind)).arg(band.level).arg(texts.join(u'|'));
        }
    }
    return out;
}

// The member's report laid out over its rows loaded at once on the program's connection.
std::shared_ptr<printing::ReportDocument> loadedLayout(M member, const QDateTime& printTime)
{
    std::unique_ptr<Dataset> q(Dataset::makeReadOnly(DM1->CNN, QStringLiteral("QRES1"),
                                                      TRInventarioOrd::statementOf(member), nullptr));
    q->open();
    const Dataset& loaded = *q;
    printing::DatasetSource source(loaded);
    printing::GenerateOptions options;
    options.printTime = printTime;
    return printing::generateReport(inventoryReport(member).definition(CompanyData::current()), source,
                                    options);
}

// Whether a reader still holds the inventory: on a file, a checkpoint cannot take in a write made
// after the reader started; on a server, a backend other than the program's is still at work or
// inside a transaction.
bool readerHeld(TestDb& db)
{
    if (!onServer()) {
        // Columns: busy, frames in the log, frames taken into the file.
        QSqlQuery q = db.db().exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        return q.next() && q.value(1).toInt() != q.value(2).toInt();
    }
    // A backend left by a closed connection takes a moment to go.
    QDeadlineTimer deadline(5000);
    for (;;) {
        const int busy = db.db()
                             .scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                                    "current_database() and pid <> pg_backend_pid() and "
                                                    "state is not null and state <> 'idle'"))
                             .toInt();
        if (busy == 0 || deadline.hasExpired())
            return busy != 0;
        QTest::qWait(50);
    }
}

} // namespace

class TestReportStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { closePreviews(); }
    void windowsGiveTheLoadedPages_data();
    void windowsGiveTheLoadedPages();
    void previewStaysRightWhileTheProgramWrites();
    void closingPartWayReleasesTheReader();
};

void TestReportStream::windowsGiveTheLoadedPages_data()
{
    QTest::addColumn<M>("member");
    QTest::addColumn<int>("window");
    // By unit: groups by unit and card with footers of subtotals; by classification: one group level.
    QTest::newRow("by unit, 1 row") << M::TRInventarioOrdUn << 1;
    QTest::newRow("by unit, 7 rows") << M::TRInventarioOrdUn << 7;
    QTest::newRow("by unit, more rows than the report") << M::TRInventarioOrdUn << 5000;
    QTest::newRow("by classification, 13 rows") << M::TRInventarioOrdCla << 13;
    QTest::newRow("every line, 64 rows") << M::TRInventarioOrdUnAll << 64;
}

void TestReportStream::windowsGiveTheLoadedPages()
{
    QFETCH(M, member);
    QFETCH(int, window);
    TestDb db;
    seedInventory(db);
    addLines(db, 400);
    LoggedInApp app(db);
    QVERIFY(app.loggedIn);
    const QDateTime printTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    const auto loaded = loadedLayout(member, printTime);
    QVERIFY(loaded->pageCount() > 5);

    Database reader;
    reader.openBeside(DM1->CNN);
    std::unique_ptr<Dataset> q(Dataset::makeReadOnly(reader, QStringLiteral("QRES1"),
                                                     TRInventarioOrd::statementOf(member), nullptr));
    q->setWindow(window);
    q->open();
    QVERIFY(q->rowCount() <= window);
    printing::DatasetSource source(*q);
    QCOMPARE(source.rowCount(), -1);
    printing::GenerateOptions options;
    options.printTime = printTime;
    const auto streamed =
        printing::generateReport(inventoryReport(member).definition(CompanyData::current()), source, options);
    QCOMPARE(streamed->pageCount(), loaded->pageCount());
    QCOMPARE(pagesText(*streamed), pagesText(*loaded));
    // The last row read ended the statement: the reader holds nothing any more.
    QVERIFY(!q->canFetchMore());
    QVERIFY(!q->nextWindow());
    QVERIFY(!readerHeld(db));
}

void TestReportStream::previewStaysRightWhileTheProgramWrites()
{
    TestDb db;
    seedInventory(db);
    addLines(db, 2500);
    LoggedInApp app(db);
    QVERIFY(app.loggedIn);
    TRInventarioOrd& form = inventoryReport(M::TRInventarioOrdUn);
    printing::TPrevisualizar* preview = form.preview();
    QVERIFY(!preview->layoutComplete());
    const auto before = loadedLayout(M::TRInventarioOrdUn, preview->document().printTime);
    // Between two slices the program saves on its own connection: a line's description through a
    // dataset and a new line, both in the rows the report has not read yet.
    std::unique_ptr<Dataset> lines(Dataset::make(
        DM1->CNN, QStringLiteral("lines"),
        QStringLiteral("select * from DTRESP where CODIGO = :codigo"), nullptr, QStringLiteral("DTRESP")));
    lines->setParam(QStringLiteral("codigo"), QStringLiteral("L2498"));
    lines->open();
    QCOMPARE(lines->rowCount(), 1);
    lines->setValue(QStringLiteral("DESCRIPCION"), QStringLiteral("CAMBIADA"));
    lines->post();
    const qlonglong card = lines->value(QStringLiteral("CODTARJETA")).toLongLong();
    DM1->CNN.exec(QStringLiteral("insert into DTRESP (CODTARJETA, CODCLASI, CODIGO, CANTIDAD, COSTO, IMPORTE, "
                                 "OPERADO) values (:card, '0101', 'NUEVA', 1, 10000, 10000, 1)"),
                  {{QStringLiteral("card"), card}});
    QVERIFY(!preview->layoutComplete());

    // The report goes on with the rows as they were when it started.
    while (!preview->layoutComplete())
        QApplication::processEvents();
    QCOMPARE(preview->pageCount(), before->pageCount());
    const QStringList shown = pagesText(preview->document());
    QCOMPARE(shown, pagesText(*before));
    QVERIFY(!shown.join(u'\n').contains(QLatin1String("CAMBIADA")));
    // The next preview reads the saved rows.
    preview->close();
    QApplication::processEvents();
    const auto again = form.generate();
    QVERIFY(pagesText(*again).join(u'\n').contains(QLatin1String("CAMBIADA")));
    QVERIFY(pagesText(*again).join(u'\n').contains(QLatin1String("NUEVA")));
}

void TestReportStream::closingPartWayReleasesTheReader()
{
    TestDb db;
    seedInventory(db);
    addLines(db, 2500);
    LoggedInApp app(db);
    QVERIFY(app.loggedIn);
    TRInventarioOrd& form = inventoryReport(M::TRInventarioOrdUnAll);
    printing::TPrevisualizar* preview = form.preview();
    QVERIFY(!preview->layoutComplete());
    QVERIFY(form.query()->isOpen());
    // A write made while the report reads: the file's reader keeps the state before it.
    addAsset(db, DM1->CNN.scalar(QStringLiteral("select max(CODTARJETA) from TRESP")).toLongLong(),
             QStringLiteral("OTRA"), QStringLiteral("0101"), false, 1, 1);
    if (!onServer())
        QVERIFY(readerHeld(db));

    preview->close();
    QApplication::processEvents();
    QVERIFY(!form.query()->isOpen());
    QVERIFY(!readerHeld(db));
    // Another workstation writes and the program goes on as before.
    addAsset(db, DM1->CNN.scalar(QStringLiteral("select max(CODTARJETA) from TRESP")).toLongLong(),
             QStringLiteral("OTRA2"), QStringLiteral("0101"), false, 1, 1);
    QCOMPARE(DM1->CNN.scalar(QStringLiteral("select count(*) from DTRESP where CODIGO like 'OTRA%'")).toInt(), 2);
}

QTEST_MAIN(TestReportStream)
#include "tst_report_stream.moc"
