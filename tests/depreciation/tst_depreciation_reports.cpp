/*
 * Checks the three grouped depreciation reports against one seeded database. TRDAct sums a single
 * run's ledger rows per classification. TRDAct2 prints the inventory as of a date beside one run's
 * applied amounts. TRDActAnio sums every run recorded for a typed year. Each test builds a TestDb,
 * seeds it through Runs, opens a LoggedInApp on it, generates the report, and compares band texts
 * whose fields are joined by '|'.
 */
#include "DeprecFixture.h"

#include "data/DM1.h"
#include "depreciation/TRDAct.h"
#include "printing/PageModel.h"
#include "tests/printing/ReportTestUtil.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;
using printing::BandKind;

namespace {

// Two classifications; run 1 (year typed 2014, ended in 2015) booked a line of each, run 2 booked
// nothing; a ledger row written without a run record (run 0).
struct Runs
{
    // The chair keeps deprecLine's default classification, which the reports print as MUEBLES, and
    // has 150 already accumulated on the line itself. The computer and the late line share
    // classification 07, printed as EQUIPO DE CÓMPUTO. The late line enters on 2016-01-01, after
    // every report date used below.
    explicit Runs(TestDb& db)
    {
        seedPeople(db);
        // The single DATOS row supplies the company name, address and phones that every report
        // header is checked for.
        db.insert(QStringLiteral("DATOS"), {{"RAZONSOCIAL", QStringLiteral("COOPERATIVA EL SURCO")},
                                            {"DIRECCION", QStringLiteral("KM 12 CARRETERA NORTE")},
                                            {"TELEFONOS", QStringLiteral("2222-3333")}});
        const qlonglong card = db.insert(QStringLiteral("TRESP"), {{"EMPLEADO", QStringLiteral("00001")}});
        chair = deprecLine(db, card, QStringLiteral("CHAIR"), {{"DeprecAcum", money(150)}});
        pc = deprecLine(
            db, card, QStringLiteral("PC"),
            {{"CODCLASI", QStringLiteral("07")}, {"IMPORTE", money(3000)}, {"DeprecAcum", money(600)}});
        late =
            deprecLine(db, card, QStringLiteral("LATE"),
                       {{"CODCLASI", QStringLiteral("07")}, {"FECHAINGRESO", QStringLiteral("2016-01-01")}});
        // Run 1 is dated 2015 but recorded with Anio 2014; the year report follows Anio, so this
        // run lands in 2014.
        db.insert(QStringLiteral("DeprecAdj"),
                  {{"codigo", 1},
                   {"Fecha", QStringLiteral("2015-03-15")},
                   {"Descripcion", QStringLiteral("Cierre del primer trimestre")},
                   {"Anio", 2014}});
        db.insert(QStringLiteral("DeprecAdj"), {{"codigo", 2},
                                                {"Fecha", QStringLiteral("2015-06-30")},
                                                {"Descripcion", QStringLiteral("Sin líneas")},
                                                {"Anio", 2015}});
        // Run 1 books chair 1000/100, computer 3000/600 and late 1000/50, so its report gives
        // EQUIPO DE CÓMPUTO 4000/650 and MUEBLES 1000/100.
        ledger(db, 1, 2015, chair, 1000, 100);
        ledger(db, 1, 2015, pc, 3000, 600);
        ledger(db, 1, 2015, late, 1000, 50);
        // If any report counted this run 0 row, MUEBLES would become 2000/150.
        ledger(db, 0, 2015, chair, 1000, 50);
    }
    // Writes one DeprecAcum row with the net derived as gross minus amount, e.g. 1000 and 100 give
    // 900. Revaluations are always 0, which is why that column prints 0.00 everywhere.
    static void ledger(TestDb& db, int run, int year, qlonglong line, double gross, double amount)
    {
        db.insert(QStringLiteral("DeprecAcum"), {{"CodigoAdj", run},
                                                 {"ANIO", year},
                                                 {"Codigo", line},
                                                 {"ImporteBruto", money(gross)},
                                                 {"DeprecAcum", money(amount)},
                                                 {"Revaluaciones", 0},
                                                 {"ImporteNeto", money(gross - amount)}});
    }
    qlonglong chair, pc, late;
};

// Joins the page-header bands with '#' so one contains() can search all of them. Fields inside a
// band keep their '|' join, as in "por el año:|2014".
QString header(const printing::ReportDocument& doc)
{
    return bandTexts(doc, BandKind::PageHeader).join(u'#');
}

} // namespace

class TstDepreciationReports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runReportSumsTheRunByClassification();
    void runWithoutRowsPrintsZeroTotals();
    void runBesideInventoryAtADate();
    void yearReportGroupsByTheTypedYear();
};

void TstDepreciationReports::runReportSumsTheRunByClassification()
{
    TestDb db;
    Runs r(db);
    LoggedInApp app(db);
    TRDAct report;
    report.CodAdj = 1;
    const auto doc = report.generate();
    QCOMPARE(doc->page.orientation, printing::Orientation::Portrait);
    QCOMPARE(doc->page.paper, printing::PaperSize::Letter);
    const QString h = header(*doc);
    for (const char* text :
         {"COOPERATIVA EL SURCO", "KM 12 CARRETERA NORTE", "2222-3333", "Reporte agrupado de depreciaciones",
          "Fecha de la depreciación", "15/03/2015", "Descripción", "Cierre del primer trimestre",
          "Clasificación", "Importe Bruto", "Depreciación", "Aplicada", "Revaluaciones", "Importe neto"})
        QVERIFY2(h.contains(QString::fromUtf8(text)), text);
    // Run 0's row of the chair is not counted.
    QCOMPARE(bandTexts(*doc, BandKind::Detail),
             (QStringList{QStringLiteral("EQUIPO DE CÓMPUTO|4,000.00|650.00|0.00|3,350.00"),
                          QStringLiteral("MUEBLES|1,000.00|100.00|0.00|900.00")}));
    // The summary adds the two detail rows: 4000+1000=5000, 650+100=750, 0+0=0, 3350+900=4250.
    QCOMPARE(bandTexts(*doc, BandKind::Summary),
             QStringList{QStringLiteral("Sumatorias|5,000.00|750.00|0.00|4,250.00")});
}

void TstDepreciationReports::runWithoutRowsPrintsZeroTotals()
{
    TestDb db;
    Runs r(db);
    LoggedInApp app(db);
    TRDAct report;
    report.CodAdj = 2;
    const auto doc = report.generate();
    // The run's description reaches the header even though the run booked no rows.
    QVERIFY(header(*doc).contains(QStringLiteral("Sin líneas")));
    QVERIFY(bandTexts(*doc, BandKind::Detail).isEmpty());
    QCOMPARE(bandTexts(*doc, BandKind::Summary),
             QStringList{QStringLiteral("Sumatorias|0.00|0.00|0.00|0.00")});
}

void TstDepreciationReports::runBesideInventoryAtADate()
{
    TestDb db;
    Runs r(db);
    LoggedInApp app(db);
    TRDAct2 report;
    report.CodAdj = 1;
    report.pv_dfecha = QDateTime(QDate(2015, 12, 31), QTime(0, 0));
    // The first three columns come from the lines themselves, not the ledger. Computer: 3000 gross
    // with 600 accumulated leaves 2400. Chair: default gross 1000 with its 150 leaves 850. The
    // last column is run 1's amount per classification: 600+50=650 and 100.
    auto doc = report.generate();
    QCOMPARE(doc->page.orientation, printing::Orientation::Landscape);
    QVERIFY(header(*doc).contains(QStringLiteral("Acumulada")));
    QVERIFY(header(*doc).contains(QStringLiteral("Deprec. Aplicada")));
    // The late computer entered after the date: its inventory is absent, the run's amount for the
    // classification still counts its row.
    QCOMPARE(bandTexts(*doc, BandKind::Detail),
             (QStringList{QStringLiteral("EQUIPO DE CÓMPUTO|3,000.00|600.00|2,400.00|650.00"),
                          QStringLiteral("MUEBLES|1,000.00|150.00|850.00|100.00")}));
    // Column sums: 3000+1000, 600+150, 2400+850 and 650+100.
    QCOMPARE(bandTexts(*doc, BandKind::Summary),
             QStringList{QStringLiteral("Sumatorias|4,000.00|750.00|3,250.00|750.00")});
    // A run without rows: the classifications print with an empty applied amount.
    report.CodAdj = 2;
    doc = report.generate();
    QCOMPARE(bandTexts(*doc, BandKind::Detail),
             (QStringList{QStringLiteral("EQUIPO DE CÓMPUTO|3,000.00|600.00|2,400.00|"),
                          QStringLiteral("MUEBLES|1,000.00|150.00|850.00|")}));
    // Before every entry date: no classification at all.
    report.pv_dfecha = QDateTime(QDate(2010, 1, 1), QTime(0, 0));
    // 2010-01-01 precedes every line's entry date, so nothing is listed.
    QVERIFY(bandTexts(*report.generate(), BandKind::Detail).isEmpty());
}

void TstDepreciationReports::yearReportGroupsByTheTypedYear()
{
    TestDb db;
    Runs r(db);
    LoggedInApp app(db);
    TRDActAnio report;
    report.Anio = 2014; // run 1 ended in 2015 but was recorded for 2014
    auto doc = report.generate();
    // The title and the typed year are adjacent fields of one header band.
    QVERIFY(header(*doc).contains(QStringLiteral("Reporte agrupado de depreciaciones por el año:|2014")));
    // Run 1 alone gives the same two classifications and totals as the run report above.
    QCOMPARE(bandTexts(*doc, BandKind::Detail).size(), 2);
    QCOMPARE(bandTexts(*doc, BandKind::Summary),
             QStringList{QStringLiteral("Sumatorias|5,000.00|750.00|0.00|4,250.00")});
    report.Anio = 2015; // only run 2, without rows; run 0's row has no run record
    doc = report.generate();
    QVERIFY(bandTexts(*doc, BandKind::Detail).isEmpty());
    QCOMPARE(bandTexts(*doc, BandKind::Summary),
             QStringList{QStringLiteral("Sumatorias|0.00|0.00|0.00|0.00")});
}

// Generates the test's main function with an application object, which the report classes'
// LoggedInApp setup runs inside.
QTEST_MAIN(TstDepreciationReports)
#include "tst_depreciation_reports.moc"
