/*
 * Lays out and runs the landscape period list of operated transfers, one row per transfer naming
 * the giving and receiving cards, units and employees. definition builds the page header and a
 * detail band from the same kColumns table. The period line is filled in just before the header
 * band prints. generate binds the pfe and ufe dates to kQuery and hands the query and layout to
 * generatePeriodReport.
 */
#include "movements/TRCambios.h"

#include "data/DM1.h"
#include "movements/PeriodListing.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"

namespace velmora {

using namespace velmora::printing;

namespace {

// TRESP, EMPLEADOS and UNIDADOP each join twice: the plain name for the giving card and the _1
// alias for the receiving one. A transfer that is still in process or not operated is left out. So
// is one whose card lacks an employee or unit row.
const QString kQuery = QStringLiteral(
    "select CAMBIOS.CODIGO, CAMBIOS.FECHA, CAMBIOS.OBSERVACIONES, CAMBIOS.OPERADO, CAMBIOS.TARJETAENTREGA, "
    "  CAMBIOS.TARJETARECIBE, CAMBIOS.ENPROCESO, UNIDADOP.NOMBREUNIDAD, EMPLEADOS.NOMBRE as EMPENTREGA, "
    "  EMPLEADOS_1.NOMBRE as EMPRECIBE, UNIDADOP.NOMBREUNIDAD as UNIDADENTREGA, "
    "  UNIDADOP_1.NOMBREUNIDAD as UNIDADRECIBE "
    "from CAMBIOS "
    "  inner join TRESP on CAMBIOS.TARJETAENTREGA = TRESP.CODTARJETA "
    "  inner join TRESP as TRESP_1 on CAMBIOS.TARJETARECIBE = TRESP_1.CODTARJETA "
    "  inner join EMPLEADOS on TRESP.EMPLEADO = EMPLEADOS.CODEMPLEADO "
    "  inner join EMPLEADOS as EMPLEADOS_1 on TRESP_1.EMPLEADO = EMPLEADOS_1.CODEMPLEADO "
    "  inner join UNIDADOP on TRESP.UNIDADOPERATIVA = UNIDADOP.CODUNIDAD "
    "  inner join UNIDADOP as UNIDADOP_1 on TRESP_1.UNIDADOPERATIVA = UNIDADOP_1.CODUNIDAD "
    "where %1 and CAMBIOS.OPERADO = 1 and CAMBIOS.ENPROCESO = 0 "
    "order by CAMBIOS.FECHA, CAMBIOS.CODIGO");

// Landscape letter inside 10 mm margins is 259.4 mm wide.
constexpr double kWidth = 259.4;

struct Column
{
    const char* heading;
    const char* field;
    double x;
    double w;
    ValueType type;
};
// Columns sit 1 mm apart, and the last one ends exactly at 215 + 44.4 = 259.4, the right margin.
const Column kColumns[] = {
    {"Código", "CODIGO", 0, 14, ValueType::Integer},
    {"Fecha", "FECHA", 15, 20, ValueType::Date},
    {"No. tarjeta que entrega", "TARJETAENTREGA", 36, 22, ValueType::Integer},
    {"No. tarjeta que recibe", "TARJETARECIBE", 59, 22, ValueType::Integer},
    {"Unidad que entrega", "UNIDADENTREGA", 82, 43, ValueType::Text},
    {"Unidad que recibe", "UNIDADRECIBE", 126, 43, ValueType::Text},
    {"Empleado que entrega", "EMPENTREGA", 170, 44.5, ValueType::Text},
    {"Empleado que recibe", "EMPRECIBE", 215, 44.4, ValueType::Text},
};

} // namespace

TRCambios::TRCambios(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TRCambios"));
}

TRCambios::~TRCambios() = default;

ReportDefinition TRCambios::definition(const CompanyData& company, const QDate& pfe, const QDate& ufe)
{
    ReportDefinition r;
    r.title = QStringLiteral("Reporte de cambios");
    r.page.paper = PaperSize::Letter;
    r.page.orientation = Orientation::Landscape;
    r.page.margins = QMarginsF(10, 10, 10, 10);
    // The page header and footer also print on the first and last pages.
    r.pageHeaderOnFirstPage = true;
    r.pageFooterOnLastPage = true;

    Band& ph = r.pageHeader;
    ph.height = 43;
    CompanyHeaderLayout top;
    top.logo = QRectF(2.1, 2.1, 61.6, 22);
    top.textLeft = 70;
    addCompanyHeader(ph, company, kWidth - 0.5, top);
    // Title and period sit right of the logo: they start at 70, are 140 mm narrower than the page
    // (119.4 mm), and end 70 mm from the right edge.
    ph.add(label(QStringLiteral("REPORTE DE CAMBIOS POR FECHA"), QRectF(70, 21, kWidth - 140, 6))
               .size(12)
               .bold()
               .center()
               .named(QStringLiteral("TITULO")));
    ph.add(label(QString(), QRectF(70, 27.5, kWidth - 140, 4.5))
               .bold()
               .center()
               .named(QStringLiteral("PERIODO")));
    for (const Column& c : kColumns) {
        // Each heading gets two wrapped lines in 8 mm. Number and date headings are centred over
        // their centred values.
        Item h = label(QString::fromUtf8(c.heading), QRectF(c.x, 34, c.w, 8)).bold().wrap();
        if (c.type != ValueType::Text)
            h.center();
        ph.add(h);
    }
    ph.frame.bottom = true;
    // The period is composed just before the band prints.
    const QString period =
        QStringLiteral("Del ") + period::shortText(pfe) + QStringLiteral(" al ") + period::shortText(ufe);
    // The period text is captured by value, so the lambda still works after definition returns. If
    // the band has no item named PERIODO, the line stays blank.
    ph.onBeforePrint = [period](BeforePrint& p) {
        if (Item* line = p.band.item(QStringLiteral("PERIODO")))
            line->text = period;
    };

    Band& d = r.detail;
    d.height = 4.6;
    for (const Column& c : kColumns) {
        // Only the date column takes a mask; integer and text columns pass an empty one.
        Item f = field(QString::fromLatin1(c.field), QRectF(c.x, 0.3, c.w, 4), c.type,
                       c.type == ValueType::Date ? QStringLiteral("dd/mm/yyyy") : QString());
        if (c.type != ValueType::Text)
            f.center();
        else
            f.wrap(); // names print whole
        d.add(f);
    }

    addListEnd(r, kWidth);
    return r;
}

std::shared_ptr<const ReportDocument> TRCambios::generate()
{
    return generatePeriodReport(this, QRes1, kQuery.arg(period::condition(QStringLiteral("CAMBIOS.FECHA"))),
                                pfe, ufe, definition(CompanyData::current(), pfe, ufe));
}

TPrevisualizar* TRCambios::preview()
{
    auto doc = generate();
    return previewKeepingData(doc, QRes1);
}

TRCambios& transferPeriodReport()
{
    // Created on the first call and never deleted.
    static TRCambios* one = new TRCambios;
    return *one;
}

} // namespace velmora
