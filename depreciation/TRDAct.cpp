/*
 * Builds three grouped depreciation reports from the ledger. Each class keeps read-only queries on
 * DM1->CNN and recreates them when that connection changes. On each generate it binds the
 * parameters, reopens the queries so the report reads current rows, and fills a DeprecReportSpec
 * with title, headings and one field per column. It then hands the spec and Q1's rows to
 * generateDeprecReport, and preview passes the result with Q1 to previewDeprecReport. TRDAct sums
 * one run by classification, TRDAct2 sets that run beside the inventory up to a date, and
 * TRDActAnio sums every run of one year.
 */
#include "depreciation/TRDAct.h"

#include "data/DM1.h"
#include "data/Dates.h"
#include "depreciation/DeprecReportLayout.h"
#include "printing/TPrevisualizar.h"

namespace velmora {

using namespace velmora::printing;

namespace {

// Reads the run's own record, from which readRun takes the date and description shown in the
// heading.
const QString kRunSql = QStringLiteral("select * from DeprecAdj where codigo = :CODADJ");

// Sums stay whole ten-thousandths: a server sums bigint as numeric, which would read as an amount.
const QString kLedgerSums = QStringLiteral(
    "CAST(sum(DeprecAcum.ImporteBruto) AS bigint) as SImporteBruto, CAST(sum(DeprecAcum.DeprecAcum) AS bigint) as SDeprecAcum, "
    "CAST(sum(DeprecAcum.Revaluaciones) AS bigint) as SRevaluaciones, CAST(sum(DeprecAcum.ImporteNeto) AS bigint) as SImporteNeto");

// Ledger rows of the run are joined to their asset line and its classification, so a
// classification the run booked nothing in does not appear.
const QString kRunByClassSql =
    QStringLiteral("select CLASIFICACIONES.CLASIFICACION, %1 "
                   "from DeprecAcum "
                   "  inner join DTRESP on DeprecAcum.Codigo = DTRESP.CODDETALLE "
                   "  inner join CLASIFICACIONES on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI "
                   "where DeprecAcum.CodigoAdj = :CodAdj "
                   "group by CLASIFICACIONES.CLASIFICACION "
                   "order by CLASIFICACIONES.CLASIFICACION")
        .arg(kLedgerSums);

// For operated, unretired, non-fungible lines entered up to pf_fecha, this gives gross,
// accumulated and net (IMPORTE minus DeprecAcum) per classification. The correlated subquery adds
// what the run booked in that classification and is null where it booked nothing. The having only
// tests grouping columns, so it keeps the same groups a where would.
const QString kInventorySql = QStringLiteral(
    "select DTRESP.CODCLASI as codclasif, CLASIFICACIONES.CLASIFICACION, DTRESP.OPERADO, DTRESP.RETIRADO, "
    "  DTRESP.FUNGIBLE, CAST(sum(DTRESP.IMPORTE) AS bigint) as SumaDeIMPORTE, CAST(sum(DTRESP.DeprecAcum) AS bigint) as SumaDeDeprecAcum, "
    "  CAST(sum(DTRESP.IMPORTE - DTRESP.DeprecAcum) AS bigint) as imp2, "
    "  (select CAST(sum(a.DeprecAcum) AS bigint) from DeprecAcum a inner join DTRESP d on d.CODDETALLE = a.Codigo "
    "   where a.CodigoAdj = :CodAdj and d.CODCLASI = DTRESP.CODCLASI) as sdepaplicada "
    "from DTRESP inner join CLASIFICACIONES on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI "
    "where DTRESP.FECHAINGRESO <= :pf_fecha "
    "group by DTRESP.CODCLASI, DTRESP.OPERADO, DTRESP.RETIRADO, CLASIFICACIONES.CLASIFICACION, "
    "DTRESP.FUNGIBLE "
    "having DTRESP.OPERADO = 1 and DTRESP.RETIRADO = 0 and DTRESP.FUNGIBLE = 0 "
    "order by CLASIFICACIONES.CLASIFICACION");

// Joining through DeprecAdj filters by the run's year, so every run recorded with that Anio is
// summed into the same classification rows.
const QString kYearSql =
    QStringLiteral("select CLASIFICACIONES.CLASIFICACION, DeprecAdj.Anio, %1 "
                   "from DeprecAcum "
                   "  inner join DeprecAdj on DeprecAdj.codigo = DeprecAcum.CodigoAdj "
                   "  inner join DTRESP on DeprecAcum.Codigo = DTRESP.CODDETALLE "
                   "  inner join CLASIFICACIONES on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI "
                   "group by CLASIFICACIONES.CLASIFICACION, DeprecAdj.Anio "
                   "having DeprecAdj.Anio = :ANIO "
                   "order by CLASIFICACIONES.CLASIFICACION")
        .arg(kLedgerSums);

Dataset* makeQuery(QObject* owner, const char* name, const QString& sql, const QStringList& moneyFields)
{
    auto* ds = Dataset::makeReadOnly(DM1->CNN, QString::fromLatin1(name), sql, owner);
    // Every query marks CLASIFICACION as text; only the listed sums are typed as money.
    ds->setFieldType(QStringLiteral("CLASIFICACION"), FieldType::Text);
    for (const QString& f : moneyFields)
        ds->setFieldType(f, FieldType::Money);
    return ds;
}

// A new data module (a new start in tests) brings a new connection.
bool stale(Dataset* ds)
{
    // A null dataset counts as stale, so the first call creates the queries.
    return !ds || &ds->database() != &DM1->CNN;
}

void reopen(Dataset* ds)
{
    // Closing first makes open run the SQL again with the newly bound parameters, even if the
    // query was already open.
    ds->close();
    ds->open();
}

// These names must match the aliases in kLedgerSums; they serve both as money fields and as report
// columns.
const QStringList kRunSums{QStringLiteral("SImporteBruto"), QStringLiteral("SDeprecAcum"),
                           QStringLiteral("SRevaluaciones"), QStringLiteral("SImporteNeto")};

} // namespace

// ---------------------------------------------------------------------------------------------

TRDAct::TRDAct(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TRDAct"));
}

TRDAct::~TRDAct() = default;

void TRDAct::makeDatasets()
{
    // Q1 and QAdj are always created together, so testing Q1 alone covers both.
    if (!stale(Q1))
        return;
    delete Q1;
    delete QAdj;
    Q1 = makeQuery(this, "Q1", kRunByClassSql, kRunSums);
    QAdj = makeQuery(this, "QAdj", kRunSql, {});
}

std::shared_ptr<const ReportDocument> TRDAct::generate()
{
    makeDatasets();
    // The parameter names differ in case because each must match the name written in its own SQL
    // text.
    Q1->setParam(QStringLiteral("CodAdj"), CodAdj);
    QAdj->setParam(QStringLiteral("CODADJ"), CodAdj);
    reopen(Q1);
    reopen(QAdj);
    DeprecReportSpec form;
    form.title = QStringLiteral("Reporte agrupado de depreciaciones");
    form.showRun = true;
    readRun(*QAdj, form.runFecha, form.runDescripcion);
    form.headings = {QStringLiteral("Clasificación"), QStringLiteral("Importe Bruto"),
                     QStringLiteral("Depreciación\nAplicada"), QStringLiteral("Revaluaciones"),
                     QStringLiteral("Importe neto")};
    // Column order follows the headings: the classification, then the four sums in kLedgerSums
    // order.
    form.fields = QStringList{QStringLiteral("CLASIFICACION")} + kRunSums;
    return generateDeprecReport(form, *Q1);
}

TPrevisualizar* TRDAct::preview()
{
    return previewDeprecReport(generate(), Q1);
}

// ---------------------------------------------------------------------------------------------

TRDAct2::TRDAct2(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TRDAct2"));
}

TRDAct2::~TRDAct2() = default;

void TRDAct2::makeDatasets()
{
    if (!stale(Q1))
        return;
    delete Q1;
    delete QAdj;
    Q1 = makeQuery(this, "Q1", kInventorySql,
                   {QStringLiteral("SumaDeIMPORTE"), QStringLiteral("SumaDeDeprecAcum"),
                    QStringLiteral("imp2"), QStringLiteral("sdepaplicada")});
    // The classification code is typed as text, although it is not one of the report's columns.
    Q1->setFieldType(QStringLiteral("codclasif"), FieldType::Text);
    QAdj = makeQuery(this, "QAdj", kRunSql, {});
}

std::shared_ptr<const ReportDocument> TRDAct2::generate()
{
    makeDatasets();
    // The date is converted with dates::toStored to the form FECHAINGRESO is compared in; lines
    // entered after it are left out because the test is <=.
    Q1->setParam(QStringLiteral("pf_fecha"), dates::toStored(pv_dfecha));
    Q1->setParam(QStringLiteral("CodAdj"), CodAdj);
    QAdj->setParam(QStringLiteral("CODADJ"), CodAdj);
    reopen(Q1);
    reopen(QAdj);
    DeprecReportSpec form;
    form.orientation = Orientation::Landscape;
    form.title = QStringLiteral("Reporte agrupado de depreciaciones");
    form.showRun = true;
    readRun(*QAdj, form.runFecha, form.runDescripcion);
    form.headings = {QStringLiteral("Clasificación"), QStringLiteral("Importe Bruto"),
                     QStringLiteral("Depreciación\nAcumulada"), QStringLiteral("Importe neto"),
                     QStringLiteral("Deprec. Aplicada")};
    form.fields = {QStringLiteral("CLASIFICACION"), QStringLiteral("SumaDeIMPORTE"),
                   QStringLiteral("SumaDeDeprecAcum"), QStringLiteral("imp2"),
                   QStringLiteral("sdepaplicada")};
    return generateDeprecReport(form, *Q1);
}

TPrevisualizar* TRDAct2::preview()
{
    return previewDeprecReport(generate(), Q1);
}

// ---------------------------------------------------------------------------------------------

TRDActAnio::TRDActAnio(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TRDActAnio"));
}

TRDActAnio::~TRDActAnio() = default;

std::shared_ptr<const ReportDocument> TRDActAnio::generate()
{
    // This report has no run header, so it needs only Q1; the year appears as the subtitle
    // instead.
    if (stale(Q1)) {
        delete Q1;
        Q1 = makeQuery(this, "Q1", kYearSql, kRunSums);
    }
    Q1->setParam(QStringLiteral("ANIO"), Anio);
    reopen(Q1);
    DeprecReportSpec form;
    form.title = QStringLiteral("Reporte agrupado de depreciaciones por el año:");
    form.subtitle = QString::number(Anio);
    form.headings = {QStringLiteral("Clasificación"), QStringLiteral("Importe Bruto"),
                     QStringLiteral("Depreciación\nAcumulada"), QStringLiteral("Revaluaciones"),
                     QStringLiteral("Importe neto")};
    form.fields = QStringList{QStringLiteral("CLASIFICACION")} + kRunSums;
    return generateDeprecReport(form, *Q1);
}

TPrevisualizar* TRDActAnio::preview()
{
    return previewDeprecReport(generate(), Q1);
}

} // namespace velmora
