/*
 * Builds the period list of operated disposals. definition lays out a portrait letter page: a
 * header band with the company data, the title, the period and the column headings, then one
 * detail line per disposal. generate runs kQuery through that layout for the period held in pfe
 * and ufe. Callers set pfe and ufe on the shared object from disposalPeriodReport, then call
 * generate or preview.
 */
#include "movements/TRBajas.h"

#include "data/Dataset.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"

namespace velmora {

using namespace velmora::printing;

namespace {

// %1 takes the date condition on BAJAS.FECHA. The inner joins drop any disposal whose employee or
// unit code has no row. Rows come by date, then by code.
const QString kQuery = QStringLiteral(
    "select BAJAS.CODIGOBAJAS, BAJAS.FECHA, BAJAS.UNIDADOPERATIVA, BAJAS.EMPLEADO, BAJAS.JUSTIFICACION, "
    "  BAJAS.CODTARJETA, EMPLEADOS.NOMBRE as NOMBREEMPLEADO, UNIDADOP.NOMBREUNIDAD, BAJAS.OPERADO "
    "from BAJAS "
    "  inner join EMPLEADOS on BAJAS.EMPLEADO = EMPLEADOS.CODEMPLEADO "
    "  inner join UNIDADOP on BAJAS.UNIDADOPERATIVA = UNIDADOP.CODUNIDAD "
    "where %1 and BAJAS.OPERADO = 1 "
    "order by BAJAS.FECHA, BAJAS.CODIGOBAJAS");

constexpr double kWidth = 195.9;

struct Col
{
    const char* heading;
    const char* field;
    double x, w;
};
// Each column starts 1 mm after the previous one ends; for example, 0 + 14 leaves a gap up to 15.
// The justification takes what is left, 195.9 - 137 = 58.9 mm, up to the right margin.
const Col kCols[] = {{"Código", "CODIGOBAJAS", 0, 14},
                     {"Fecha", "FECHA", 15, 18},
                     {"Cód. tarjeta", "CODTARJETA", 34, 17},
                     {"Unidad operativa", "NOMBREUNIDAD", 52, 38},
                     {"Empleado responsable", "NOMBREEMPLEADO", 91, 45},
                     {"Justificación", "JUSTIFICACION", 137, kWidth - 137}};

} // namespace

TRBajas::TRBajas(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TRBajas"));
}

ReportDefinition TRBajas::definition(const CompanyData& company, const QString& pfe, const QString& ufe)
{
    ReportDefinition r;
    r.title = QStringLiteral("Reporte de bajas de activos por fecha");
    r.page.paper = PaperSize::Letter;
    r.page.orientation = Orientation::Portrait;
    r.page.margins = QMarginsF(10, 10, 10, 10);

    Band& ph = r.pageHeader;
    const double top = addCompanyHeader(ph, company, kWidth);
    ph.add(label(QStringLiteral("REPORTE DE BAJAS POR FECHA"), QRectF(0, top, kWidth, 6))
               .size(12)
               .bold()
               .center());
    ph.add(label(QStringLiteral("Del ") + pfe + QStringLiteral(" al ") + ufe,
                 QRectF(0, top + 6.5, kWidth, 4.5))
               .bold()
               .center())
        .named(QStringLiteral("PERIODO"));
    for (const Col& c : kCols)
        ph.add(label(QString::fromUtf8(c.heading), QRectF(c.x, top + 13, c.w, 4.2)).bold());
    ph.add(hline(0, top + 18, kWidth));
    // One millimetre of band below the rule at top + 18 keeps the first detail row off it.
    ph.height = top + 19;

    Band& d = r.detail;
    d.height = 5;
    for (const Col& c : kCols) {
        const QString f = QString::fromLatin1(c.field);
        const QRectF rect(c.x, 0.5, c.w, 4);
        // The justification prints as a memo, the date with its mask and the two codes as
        // integers; the unit and employee names wrap inside their columns.
        if (f == QLatin1String("JUSTIFICACION"))
            d.add(memo(f, rect));
        else if (f == QLatin1String("FECHA"))
            d.add(field(f, rect, ValueType::Date, QStringLiteral("dd/mm/yyyy")));
        else if (f == QLatin1String("CODIGOBAJAS") || f == QLatin1String("CODTARJETA"))
            d.add(field(f, rect, ValueType::Integer));
        else
            d.add(field(f, rect).wrap());
    }

    addListEnd(r, kWidth);
    return r;
}

std::shared_ptr<const ReportDocument> TRBajas::generate()
{
    // The pickers' short texts become the dates bound to the query, while the same texts print
    // unchanged in the header.
    return generatePeriodReport(this, QRes1, kQuery.arg(period::condition(QStringLiteral("BAJAS.FECHA"))),
                                period::fromShortText(pfe), period::fromShortText(ufe),
                                definition(CompanyData::current(), pfe, ufe));
}

TPrevisualizar* TRBajas::preview()
{
    auto doc = generate();
    return previewKeepingData(doc, QRes1);
}

TRBajas& disposalPeriodReport()
{
    // Created on the first call and never deleted, so pfe and ufe keep their last values between
    // prints.
    static TRBajas* report = new TRBajas;
    return *report;
}

} // namespace velmora
