/*
 * Lists the assets whose entry date falls in a period. statement selects the committed, unretired
 * lines of the period, and definition lays out thirteen columns on a landscape page from kCols.
 * generate parses the pfe and ufe texts into dates and passes them, with both, to
 * generatePeriodReport. maskOf turns each column's value type into its display mask, so the table
 * alone decides format, alignment and wrapping.
 */
#include "movements/TRIngresos.h"

#include "data/Dataset.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"

namespace velmora {

using namespace velmora::printing;

namespace {

constexpr double kWidth = 259.4;
// The amounts in the currency format of every other report.
const QString kMoneyMask = currencyMask();

// One column of the list: its heading, the selected field it prints, its left edge and width in
// mm, its value type, its horizontal alignment and whether long text wraps.
struct Col
{
    const char* heading;
    const char* field;
    double x, w;
    ValueType type;
    Qt::Alignment align;
    bool wraps;
};
// Columns sit 1 mm apart, except the employee column. It starts 3 mm after the rescue value ends
// at 234 and takes the remaining 259.4 - 237 = 22.4 mm. The space in the two yes/no headings gives
// their wrapped text a place to break.
const Col kCols[] = {
    {"Código tarjeta ", "CODTARJETA", 0, 12, ValueType::Integer, Qt::AlignLeft, false},
    {"Código activo", "CODIGO", 13, 23, ValueType::Text, Qt::AlignLeft, false},
    {"Descripción", "DESCRIPCION", 37, 40, ValueType::Text, Qt::AlignLeft, true},
    {"Localización", "LOCALIZACION", 78, 28, ValueType::Text, Qt::AlignLeft, true},
    {"Ingreso", "FECHAINGRESO", 107, 16, ValueType::Date, Qt::AlignRight, false},
    {"Cantidad", "CANTIDAD", 124, 14, ValueType::Integer, Qt::AlignRight, false},
    {"Costo", "COSTO", 139, 18, ValueType::Money, Qt::AlignRight, false},
    {"Importe", "IMPORTE", 158, 18, ValueType::Money, Qt::AlignRight, false},
    {"¿Fun- gible?", "FUNGIBLE", 177, 10, ValueType::Bool, Qt::AlignHCenter, false},
    {"¿Depre- ciable?", "DEPRECIABLE", 188, 12, ValueType::Bool, Qt::AlignHCenter, false},
    {"% deprec.", "PORDEPREC", 201, 14, ValueType::Double, Qt::AlignRight, false},
    {"Valor de rescate", "VALORRESCATE", 216, 18, ValueType::Money, Qt::AlignRight, false},
    {"Empleado responsable", "EmpleadoResp", 237, kWidth - 237, ValueType::Text, Qt::AlignLeft, true},
};

// Money, yes/no, date and percentage columns get a mask. Integer and text columns fall to the
// default and print with none.
QString maskOf(ValueType type)
{
    switch (type) {
    case ValueType::Money:
        return kMoneyMask;
    case ValueType::Bool:
        return QStringLiteral("SI;NO");
    case ValueType::Date:
        return QStringLiteral("dd/mm/yyyy");
    case ValueType::Double:
        return QStringLiteral("##0.00 %");
    default:
        return QString();
    }
}

} // namespace

TRIngresos::TRIngresos(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TRIngresos"));
}

QString TRIngresos::statement()
{
    // The inner joins need a classification, a card, its employee and that employee's position; a
    // line missing any of them is not listed. %1 gets the condition on the entry date. Rows come
    // by entry date, then by line code.
    return QStringLiteral("select DTRESP.CODDETALLE, DTRESP.CODTARJETA, DTRESP.CODCLASI, DTRESP.CODIGO, "
                          "DTRESP.DESCRIPCION, "
                          "  DTRESP.LOCALIZACION, DTRESP.LOCALIZACIONANT, DTRESP.CANTIDAD, DTRESP.COSTO, "
                          "DTRESP.IMPORTE, "
                          "  DTRESP.FUNGIBLE, DTRESP.DEPRECIABLE, DTRESP.OPERADO, DTRESP.PORDEPREC, "
                          "DTRESP.VALORRESCATE, "
                          "  DTRESP.FECHAINGRESO, DTRESP.DEPRECDESDE, DTRESP.CAMBIO, DTRESP.RETIRADO, "
                          "DTRESP.CODIGORETIRO, "
                          "  DTRESP.SELECCIONADO, DTRESP.FECHARETIRO, DTRESP.NOTAS, DTRESP.DeprecAcum, "
                          "DTRESP.RevalAcum, "
                          "  DTRESP.ImporteNeto, DTRESP.DeprecTemp, CLASIFICACIONES.CLASIFICACION, "
                          "  EMPLEADOS.NOMBRE as EmpleadoResp, PUESTOS.NOMBREPUESTO "
                          "from DTRESP "
                          "  inner join CLASIFICACIONES on DTRESP.CODCLASI = CLASIFICACIONES.CODIGO "
                          "  inner join TRESP on DTRESP.CODTARJETA = TRESP.CODTARJETA "
                          "  inner join EMPLEADOS on TRESP.EMPLEADO = EMPLEADOS.CODEMPLEADO "
                          "  inner join PUESTOS on EMPLEADOS.PUESTO = PUESTOS.CODPUESTO "
                          "where DTRESP.OPERADO = 1 and DTRESP.RETIRADO = 0 and %1 "
                          "order by DTRESP.FECHAINGRESO, DTRESP.CODDETALLE")
        .arg(period::condition(QStringLiteral("DTRESP.FECHAINGRESO")));
}

ReportDefinition TRIngresos::definition(const CompanyData& company, const QString& pfe, const QString& ufe)
{
    ReportDefinition r;
    r.title = QStringLiteral("Reporte de ingresos");
    r.page.paper = PaperSize::Letter;
    r.page.orientation = Orientation::Landscape;
    r.page.margins = QMarginsF(10, 10, 10, 10);

    Band& ph = r.pageHeader;
    CompanyHeaderLayout header;
    // The period travels as an extra line of the company header, not as a label of its own.
    header.extraLine = QStringLiteral("Del ") + pfe + QStringLiteral(" al ") + ufe;
    const double top = addCompanyHeader(ph, company, kWidth, header);
    ph.add(label(QStringLiteral("REPORTE DE INGRESOS POR FECHA"), QRectF(0, top, kWidth, 6))
               .size(12)
               .bold()
               .center());
    const double headY = top + 7;
    for (const Col& c : kCols) {
        // keepHeight with bottom alignment sets one-line headings on the rule, level with the
        // wrapped two-line ones.
        Item& h = ph.add(
            label(QString::fromUtf8(c.heading), QRectF(c.x, headY, c.w, 8)).bold().wrap().keepHeight());
        h.alignment = c.align | Qt::AlignBottom;
    }
    // The rule lies 0.5 mm below the 8 mm heading row, and the band ends 1 mm below the rule.
    ph.add(hline(0, headY + 8.5, kWidth));
    ph.height = headY + 9.5;

    Band& d = r.detail;
    d.height = 4.6;
    for (const Col& c : kCols) {
        Item& it =
            d.add(field(QString::fromLatin1(c.field), QRectF(c.x, 0.4, c.w, 4), c.type, maskOf(c.type)));
        // Top alignment lines single-line values up with the first line of a wrapped description
        // or name.
        it.alignment = c.align | Qt::AlignTop;
        if (c.wraps)
            it.flow = TextFlow::Wrap;
    }
    // A 1 mm child band of the detail carries a full-width rule at 0.5 mm.
    r.detailChild.height = 1;
    r.detailChild.add(hline(0, 0.5, kWidth, 0.1));

    addListEnd(r, kWidth);
    return r;
}

std::shared_ptr<const ReportDocument> TRIngresos::generate()
{
    return generatePeriodReport(this, QRes1, statement(), period::fromShortText(pfe),
                                period::fromShortText(ufe), definition(CompanyData::current(), pfe, ufe));
}

TPrevisualizar* TRIngresos::preview()
{
    auto doc = generate();
    return previewKeepingData(doc, QRes1);
}

TRIngresos& additionsReport()
{
    // Created on the first call and never deleted, so pfe and ufe keep their values between
    // prints.
    static TRIngresos* report = new TRIngresos;
    return *report;
}

} // namespace velmora
