/*
 * Builds the categorized inventory summary: a grouped query that sums amount, accumulated
 * depreciation and net amount per classification for committed, unretired, non-fungible lines
 * entered up to pv_dfecha, and a page layout that prints one row per classification followed by
 * column totals. openQuery binds the date into the query each time it runs, and definition copies
 * the same date into the page header. Because of this, pv_dfecha must be set before the report is
 * opened and laid out. categorizedInventory keeps one instance of the form for the whole run.
 */
#include "reports/Trinvcat1.h"

#include "data/Dataset.h"
#include "data/Dates.h"

#include <QPointer>

namespace velmora {

using namespace velmora::printing;

namespace {
// Three sections separated by semicolons: positive amounts with thousands separators and two
// decimals, negative ones in parentheses, and zero printed as a dash.
const QString kMask = QStringLiteral("###,##0.00;(###,##0.00);   -    ");
// Height of one text line in page units, used for every label and field so that rows line up.
constexpr double kLine = 4;
} // namespace

Trinvcat1::Trinvcat1(QObject* parent) : ReportForm(parent)
{
    setObjectName(QStringLiteral("Trinvcat1"));
}

QString Trinvcat1::statementText()
{
    // An empty DeprecAcum leaves the line's IMPORTE in the first sum and nothing in the net one.
    // The sums stay whole ten-thousandths: a server sums bigint as numeric, which reads as a double.
    return QStringLiteral(
        "select CLASIFICACIONES.CLASIFICACION, DTRESP.OPERADO, DTRESP.RETIRADO, DTRESP.FUNGIBLE,"
        " CAST(sum(DTRESP.IMPORTE) AS bigint) as SumaDeIMPORTE,"
        " CAST(sum(DTRESP.DeprecAcum) AS bigint) as SumaDeDeprecAcum,"
        " CAST(sum(DTRESP.IMPORTE - DTRESP.DeprecAcum) AS bigint) as imp2"
        " from CLASIFICACIONES inner join DTRESP on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI"
        " where DTRESP.FECHAINGRESO <= :pf_fecha"
        " group by DTRESP.OPERADO, DTRESP.RETIRADO, CLASIFICACIONES.CLASIFICACION, DTRESP.FUNGIBLE"
        " having DTRESP.OPERADO = 1 and DTRESP.RETIRADO = 0 and DTRESP.FUNGIBLE = 0"
        " order by CLASIFICACIONES.CLASIFICACION");
}

void Trinvcat1::openQuery(Dataset& query)
{
    // The query is closed before the parameter is set, so each opening runs with the current
    // pv_dfecha rather than with a result left from an earlier run.
    query.close();
    query.setParam(QStringLiteral("pf_fecha"), dates::toStored(pv_dfecha));
    query.open();
}

ReportDefinition Trinvcat1::definition(const CompanyData& company) const
{
    ReportDefinition r;
    r.title = QStringLiteral("Resumen de inventario categorizado");
    r.page.paper = PaperSize::A4;
    r.page.orientation = Orientation::Portrait;
    r.page.margins = QMarginsF(10, 10, 10, 10);
    r.pageHeaderOnFirstPage = true;
    r.pageFooterOnLastPage = true;
    const double width = r.page.contentRect().width();

    // Left edges of the three amount columns, shared by header labels, detail fields and summary
    // sums so that each total sits under its column; each column is 30 wide with a 2-unit gap (94
    // + 30 = 124, then 126).
    const double amountX[] = {94, 126, 158};
    const double amountW = 30;

    Band& ph = r.pageHeader;
    ph.height = 38;
    addCompanyBlock(ph, company, width);
    ph.add(label(QStringLiteral("REPORTE AGRUPADO DE  "), QRectF(40, 16, width - 80, 5.5))
               .size(12)
               .bold()
               .center());
    ph.add(
        label(QStringLiteral("DEPRECIACIONES"), QRectF(40, 21.5, width - 80, 5.5)).size(12).bold().center());
    ph.add(label(QStringLiteral("Generado a:"), QRectF(width - 30, 16, 30, kLine)).right());
    ph.add(label(QString(), QRectF(width - 30, 20, 30, kLine)).right().named(QStringLiteral("FECHA")));
    // The chosen date, as it stands when the header prints.
    const QDateTime date = pv_dfecha;
    ph.onBeforePrint = [date](BeforePrint& bp) {
        if (Item* item = bp.band.item(QStringLiteral("FECHA")))
            item->text = dates::formatMask(date, QStringLiteral("dd/mmm/yyyy"));
    };
    ph.add(label(QStringLiteral("Clasificación de activo"), QRectF(0, 31, 90, kLine)).bold());
    ph.add(label(QStringLiteral("Importe"), QRectF(amountX[0], 31, amountW, kLine)).bold().right());
    ph.add(label(QStringLiteral("Deprec. Acum."), QRectF(amountX[1], 31, amountW, kLine)).bold().right());
    ph.add(label(QStringLiteral("Importe neto"), QRectF(amountX[2], 31, amountW, kLine)).bold().right());
    ph.add(hline(0, 36, width, 0.2));

    Band& d = r.detail;
    d.height = 5.5;
    d.add(field(QStringLiteral("CLASIFICACION"), QRectF(0, 0.5, 92, kLine)).wrap());
    d.add(field(QStringLiteral("SumaDeIMPORTE"), QRectF(amountX[0], 0.5, amountW, kLine), ValueType::Money,
                kMask)
              .right());
    d.add(field(QStringLiteral("SumaDeDeprecAcum"), QRectF(amountX[1], 0.5, amountW, kLine), ValueType::Money,
                kMask)
              .right());
    d.add(field(QStringLiteral("imp2"), QRectF(amountX[2], 0.5, amountW, kLine), ValueType::Money, kMask)
              .right());
    d.add(hline(0, 5, width, 0.1).stretch());

    Band& s = r.summary;
    s.height = 9;
    // The double rule runs from the first amount column to the right edge (width − 94), spanning
    // only the totals.
    s.add(doubleRule(amountX[0], 1, width - amountX[0]));
    // These names follow the same order as amountX, so sum i is placed under column i and named
    // after its own field.
    const char* sums[] = {"SumaDeIMPORTE", "SumaDeDeprecAcum", "imp2"};
    for (int i = 0; i < 3; ++i)
        s.add(
            sum(QString::fromLatin1(sums[i]), QRectF(amountX[i], 3, amountW, kLine), ValueType::Money, kMask)
                .bold()
                .right()
                .named(QString::fromLatin1(sums[i])));

    Band& pf = r.pageFooter;
    pf.height = 7;
    pf.add(
        systemData(SystemKind::PageNumber, QRectF(width / 2 - 20, 2, 40, kLine), QStringLiteral("Página %1"))
            .bold()
            .center());
    return r;
}

Trinvcat1& categorizedInventory()
{
    static QPointer<Trinvcat1> one;
    if (!one)
        one = new Trinvcat1;
    return *one;
}

} // namespace velmora
