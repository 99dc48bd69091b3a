/*
 * Builds the discrepancy report of one stocktake from a single SQL union and a banded layout.
 * statement() returns four result sections (found, missing, found on another card, unknown codes),
 * and every section has the same columns: SECCION, TARJETA, EMPLEADO, CODIGO, DESCRIPCION,
 * UNIDADES and VALOR. parameters() supplies the stocktake id once per section, together with the
 * scope keys. definition() groups the rows by SECCION and then by TARJETA and sums units and value
 * in each group footer. generate() binds the parameters to a read-only dataset, opens it and
 * passes it through DatasetSource to generateReport. The groups break correctly only because the
 * union is ordered by section, card and code.
 */
#include "stocktake/TRTomaFisica.h"

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "printing/CompanyBlock.h"
#include "printing/DatasetSource.h"
#include "printing/ReportEngine.h"

#include <memory>

namespace velmora::stocktakereport {

using namespace velmora::printing;

namespace {

// Money format in three parts: positives, negatives in parentheses, and zero as 0.00.
const QString kMask = QStringLiteral("###,##0.00;(###,##0.00);0.00");
const QString kUnits = QStringLiteral("#,##0");
// Height of one text row, in the same units as the margins and rectangles below.
constexpr double kLine = 4;

// Gives the heading for a SECCION value from 1 to 4. Any other value gives an empty string. The
// section header and the footer total both use it.
QString sectionTitle(int section)
{
    switch (section) {
    case 1:
        return QStringLiteral("ENCONTRADOS");
    case 2:
        return QStringLiteral("FALTANTES");
    case 3:
        return QStringLiteral("ENCONTRADOS EN OTRA TARJETA");
    case 4:
        return QStringLiteral("CÓDIGOS DESCONOCIDOS");
    }
    return {};
}

} // namespace

// The %1 in `counted` is replaced by the section number. Each of sections 1 to 3 therefore gets
// its own :tN and :rN names, and these match the keys that parameters() supplies. Scans are summed
// per line, and only the scans of this stocktake with the given outcome are counted.
QString statement()
{
    // Units counted per line for one outcome of the scans.
    const QString counted = QStringLiteral(
        "(select CODDETALLE, sum(CANTIDAD) as q from TOMAFISICALEC where CODTOMA = :t%1 and RESULTADO = :r%1 "
        "group by CODDETALLE)");
    // Found units never go above the line's quantity. For example, a line of quantity 3 that was
    // scanned 5 times reports 3 units, and its value is 3 × COSTO.
    const QString capped = QStringLiteral("(case when x.q > d.CANTIDAD then d.CANTIDAD else x.q end)");
    // Left joins keep a line even when its card has no holder row. h.UNIDADOP is what the unit
    // scope in section 2 tests.
    const QString holder = QStringLiteral(" left join TRESP c on c.CODTARJETA = d.CODTARJETA "
                                          "left join EMPLEADOS h on h.CODEMPLEADO = c.EMPLEADO ");
    // Section 1 holds Found scans, and section 3 holds Elsewhere scans. Section 2 holds lines that
    // are not retired, not in a change, and short of their quantity once Found units are taken
    // away. For example, a line of quantity 4 with 1 found unit reports 3 missing units, valued at
    // 3 × COSTO. Only section 2 is narrowed to the scope. Section 4 counts scans with no line per
    // code, with card 0, an empty name and value 0. The final order by applies to the whole union.
    return QStringLiteral(
               "select 1 as SECCION, d.CODTARJETA as TARJETA, h.NOMBRE as EMPLEADO, d.CODIGO as CODIGO, "
               "d.DESCRIPCION as DESCRIPCION, CAST(%1 as bigint) as UNIDADES, CAST(%1 * d.COSTO as bigint) "
               "as VALOR from %2 x inner join DTRESP d on d.CODDETALLE = x.CODDETALLE %3")
               .arg(capped, counted.arg(1), holder) +
           QStringLiteral(" union all select 2, d.CODTARJETA, h.NOMBRE, d.CODIGO, d.DESCRIPCION, "
                          "CAST(d.CANTIDAD - coalesce(x.q, 0) as bigint), CAST((d.CANTIDAD - coalesce(x.q, "
                          "0)) * d.COSTO as "
                          "bigint) from DTRESP d left join %1 x on x.CODDETALLE = d.CODDETALLE %2 "
                          "where d.RETIRADO = 0 and d.CAMBIO = 0 and coalesce(x.q, 0) < d.CANTIDAD and "
                          "(:whole = 1 or d.CODTARJETA = :card or h.UNIDADOP = :unit)")
               .arg(counted.arg(2), holder) +
           QStringLiteral(
               " union all select 3, d.CODTARJETA, h.NOMBRE, d.CODIGO, d.DESCRIPCION, CAST(%1 as bigint), "
               "CAST(%1 * d.COSTO as bigint) from %2 x inner join DTRESP d on d.CODDETALLE = x.CODDETALLE %3")
               .arg(capped, counted.arg(3), holder) +
           QStringLiteral(
               " union all select 4, 0, '', CODIGO, '', CAST(count(*) as bigint), CAST(0 as bigint) from "
               "TOMAFISICALEC where CODTOMA = :t4 and CODDETALLE is null group by CODIGO "
               "order by 1, 2, 4");
}

// Every numbered placeholder of statement() gets its own key. Section 2 also uses Found, because
// missing units are measured against Found scans. For example, a Card scope with key 12 gives
// whole 0, card 12 and unit -1.
QVariantMap parameters(const StocktakeInfo& info)
{
    // A card scope names a card, a unit scope a unit; the other key matches nothing (no card or unit
    // is numbered -1).
    return {{QStringLiteral("t1"), info.id},
            {QStringLiteral("t2"), info.id},
            {QStringLiteral("t3"), info.id},
            {QStringLiteral("t4"), info.id},
            {QStringLiteral("r1"), int(ScanOutcome::Found)},
            {QStringLiteral("r2"), int(ScanOutcome::Found)},
            {QStringLiteral("r3"), int(ScanOutcome::Elsewhere)},
            {QStringLiteral("whole"), info.scope == StocktakeScope::All ? 1 : 0},
            {QStringLiteral("card"), info.scope == StocktakeScope::Card ? info.key : -1},
            {QStringLiteral("unit"), info.scope == StocktakeScope::Unit ? info.key : -1}};
}

// The two numeric columns are placed from the right edge of the content width. Units start 58
// before the edge and are 22 wide. Value starts 34 before the edge and runs to it. With a width of
// 190, units sit at 132 to 154 and value at 156 to 190.
ReportDefinition definition(const CompanyData& company, const StocktakeInfo& info)
{
    ReportDefinition r;
    r.title = QStringLiteral("Diferencias de la toma física %1").arg(info.id);
    r.page.paper = PaperSize::A4;
    r.page.orientation = Orientation::Portrait;
    r.page.margins = QMarginsF(10, 10, 10, 10);
    r.pageHeaderOnFirstPage = true;
    r.pageFooterOnLastPage = true;
    const double width = r.page.contentRect().width();
    const double unitsX = width - 58, unitsW = 22, valueX = width - 34, valueW = 34;

    // The 40-high header stacks the company block at the top right, then the title, the stocktake
    // line, the print time and the column titles at 34. A rule at 39 closes the band.
    Band& ph = r.pageHeader;
    ph.height = 40;
    printing::addCompanyBlock(ph, QRectF(width - 120, 0, 120, 12.6),
                              {company.razonSocial, company.direccion, company.telefonos});
    ph.add(label(QStringLiteral("DIFERENCIAS DE LA TOMA FÍSICA DE INVENTARIO"), QRectF(0, 15, width, 6))
               .size(12)
               .bold()
               .center());
    // An open stocktake reads "abierta". A finished one names its closing time and the user who
    // closed it.
    QString state = info.finished ? QStringLiteral("finalizada el %1 por %2")
                                        .arg(info.finishedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                             info.finishedBy)
                                  : QStringLiteral("abierta");
    ph.add(label(QStringLiteral("Toma número %1 de %2, iniciada el %3 por %4, %5")
                     .arg(QString::number(info.id), info.scopeText,
                          info.started.toString(QStringLiteral("dd/MM/yyyy HH:mm")), info.startedBy, state),
                 QRectF(0, 22, width, kLine))
               .center());
    ph.add(systemData(SystemKind::PrintDateTime, QRectF(width - 60, 27, 60, kLine),
                      QStringLiteral("Impreso: %1"))
               .right());
    ph.add(label(QStringLiteral("Código"), QRectF(0, 34, 40, kLine)).bold());
    ph.add(label(QStringLiteral("Descripción"), QRectF(42, 34, unitsX - 44, kLine)).bold());
    ph.add(label(QStringLiteral("Unidades"), QRectF(unitsX, 34, unitsW, kLine)).bold().right());
    ph.add(label(QStringLiteral("Valor"), QRectF(valueX, 34, valueW, kLine)).bold().right());
    ph.add(hline(0, 39, width, 0.2));

    // SECCION is the outer group, so its header and footer enclose every card of that section. No
    // group bands are printed for a section that has no rows.
    Group& section = r.addGroup(QStringLiteral("SECCION"));
    section.printWhenEmpty = false;
    section.header.height = 8;
    section.header.add(
        field([](const ReportSource& s) { return sectionTitle(s.value(QStringLiteral("SECCION")).toInt()); },
              QRectF(0, 2, width, 5))
            .size(11)
            .bold()
            .named(QStringLiteral("SECCION")));
    section.footer.height = 9;
    section.footer.add(
        label(QString(), QRectF(0, 2, unitsX - 2, kLine)).bold().named(QStringLiteral("TOTAL")));
    // The footer label is filled in just before it prints, because its text depends on the current
    // row's section. For example, section 2 gives "Total de faltantes".
    section.footer.onBeforePrint = [](BeforePrint& bp) {
        if (Item* item = bp.band.item(QStringLiteral("TOTAL")))
            item->text = QStringLiteral("Total de %1")
                             .arg(sectionTitle(bp.source.value(QStringLiteral("SECCION")).toInt()).toLower());
    };
    // A double rule over the numeric columns separates the section totals from the card totals
    // above.
    section.footer.add(doubleRule(unitsX, 1, width - unitsX));
    section.footer.add(
        sum(QStringLiteral("UNIDADES"), QRectF(unitsX, 2, unitsW, kLine), ValueType::Integer, kUnits)
            .bold()
            .right()
            .named(QStringLiteral("TOTALUNIDADES")));
    section.footer.add(sum(QStringLiteral("VALOR"), QRectF(valueX, 2, valueW, kLine), ValueType::Money, kMask)
                           .bold()
                           .right()
                           .named(QStringLiteral("TOTALVALOR")));

    // TARJETA is the inner group. Its header is blank for card 0, which section 4 uses for codes
    // that match no line.
    Group& card = r.addGroup(QStringLiteral("TARJETA"));
    card.printWhenEmpty = false;
    card.header.height = 6;
    card.header.add(field(
                        [](const ReportSource& s) {
                            const qlonglong n = s.value(QStringLiteral("TARJETA")).toLongLong();
                            if (n == 0)
                                return QString();
                            return QStringLiteral("Tarjeta %1 de %2")
                                .arg(QString::number(n), s.value(QStringLiteral("EMPLEADO")).toString());
                        },
                        QRectF(2, 1, width - 2, kLine))
                        .bold()
                        .named(QStringLiteral("TARJETA")));
    card.footer.height = 6;
    card.footer.add(label(QStringLiteral("Total de la tarjeta"), QRectF(42, 1, unitsX - 44, kLine)));
    card.footer.add(
        sum(QStringLiteral("UNIDADES"), QRectF(unitsX, 1, unitsW, kLine), ValueType::Integer, kUnits)
            .right()
            .named(QStringLiteral("TARJETAUNIDADES")));
    card.footer.add(sum(QStringLiteral("VALOR"), QRectF(valueX, 1, valueW, kLine), ValueType::Money, kMask)
                        .right()
                        .named(QStringLiteral("TARJETAVALOR")));

    // Detail rows are 5 high. The description wraps within the space between the code column and
    // the units column.
    Band& d = r.detail;
    d.height = 5;
    d.add(field(QStringLiteral("CODIGO"), QRectF(0, 0.5, 40, kLine)));
    d.add(field(QStringLiteral("DESCRIPCION"), QRectF(42, 0.5, unitsX - 44, kLine)).wrap());
    d.add(field(QStringLiteral("UNIDADES"), QRectF(unitsX, 0.5, unitsW, kLine), ValueType::Integer, kUnits)
              .right());
    d.add(
        field(QStringLiteral("VALOR"), QRectF(valueX, 0.5, valueW, kLine), ValueType::Money, kMask).right());

    // The page footer prints the page number, centred, on every page, including the last, since
    // pageFooterOnLastPage is set.
    Band& pf = r.pageFooter;
    pf.height = 7;
    pf.add(
        systemData(SystemKind::PageNumber, QRectF(width / 2 - 20, 2, 40, kLine), QStringLiteral("Página %1"))
            .bold()
            .center());
    return r;
}

// Parameters are set before open() so that the statement runs with every name bound. The dataset
// is owned here through a unique_ptr.
std::shared_ptr<const ReportDocument> generate(Database& db, const StocktakeInfo& info,
                                               const CompanyData& company)
{
    std::unique_ptr<Dataset> query(
        Dataset::makeReadOnly(db, QStringLiteral("QTomaFisica"), statement(), nullptr));
    const QVariantMap params = parameters(info);
    // Every key of the map is set as the dataset parameter of the same name.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query->setParam(it.key(), it.value());
    query->open();
    DatasetSource source(*query);
    return generateReport(definition(company, info), source);
}

} // namespace velmora::stocktakereport
