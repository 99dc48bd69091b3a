/*
 * Prints the request form of one disposal document, chosen by CODCAMBIO. kQuery returns one row
 * per retired line of that document, and each row also carries the document's own columns. So the
 * title band reads the code, date, card, unit, employee and position from the current row, while
 * the detail band draws each line as a ruled table row. The summary closes the table and adds the
 * justification, a note and three signature lines. generate binds CODCAMBIO, opens the query and
 * feeds it to generateReport.
 */
#include "movements/TRtarjetaBajas.h"

#include "data/Dataset.h"
#include "printing/DatasetSource.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"

namespace velmora {

using namespace velmora::printing;

namespace {

// Lines belong to the document through DTRESP.CODIGORETIRO. Only operated, retired lines count, so
// a document with none returns no rows. DTRESP's card and operated columns get aliases so they do
// not clash with those of BAJAS. The position comes from a left join, so an employee without one
// still prints with an empty position.
const QString kQuery = QStringLiteral(
    "select BAJAS.CODIGOBAJAS, BAJAS.FECHA, BAJAS.UNIDADOPERATIVA, BAJAS.EMPLEADO, BAJAS.JUSTIFICACION, "
    "  BAJAS.OPERADO, BAJAS.CODTARJETA, UNIDADOP.NOMBREUNIDAD, EMPLEADOS.NOMBRE as NOMBREEMPLEADO, "
    "  CLASIFICACIONES.CLASIFICACION, DTRESP.CODCLASI, DTRESP.CODTARJETA as CODTARJETALINEA, "
    "DTRESP.DESCRIPCION, "
    "  DTRESP.LOCALIZACION, DTRESP.CANTIDAD, DTRESP.COSTO, DTRESP.IMPORTE, DTRESP.FUNGIBLE, "
    "DTRESP.DEPRECIABLE, "
    "  DTRESP.OPERADO as OPERADOLINEA, DTRESP.PORDEPREC, DTRESP.VALORRESCATE, DTRESP.FECHAINGRESO, "
    "  DTRESP.DEPRECDESDE, DTRESP.CAMBIO, DTRESP.RETIRADO, DTRESP.SELECCIONADO, DTRESP.FECHARETIRO, "
    "DTRESP.CODIGO, "
    "  PUESTOS.NOMBREPUESTO "
    "from BAJAS "
    "  inner join DTRESP on BAJAS.CODIGOBAJAS = DTRESP.CODIGORETIRO "
    "  inner join EMPLEADOS on EMPLEADOS.CODEMPLEADO = BAJAS.EMPLEADO "
    "  inner join UNIDADOP on UNIDADOP.CODUNIDAD = BAJAS.UNIDADOPERATIVA "
    "  inner join CLASIFICACIONES on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI "
    "  left join PUESTOS on EMPLEADOS.PUESTO = PUESTOS.CODPUESTO "
    "where BAJAS.CODIGOBAJAS = :CODIGO and DTRESP.OPERADO = 1 and DTRESP.RETIRADO = 1 "
    "order by DTRESP.CODDETALLE");

const QString kNote = QStringLiteral(
    "NOTA:  a la presente solicitud de Baja se le debe adjuntar el diagnóstico de los encargados de "
    "Mantenimiento o unidad de cómputo.");

constexpr double kWidth = 195.9;
// Left edge, the three rules between the columns and the right edge of the table.
constexpr double kRuleXs[] = {8.5, 24.6, 60.6, 148.2, 194.5};

// A caption and its value printed over a rule.
void addRuled(Band& band, const QString& caption, double captionX, double captionW, const QString& fieldName,
              double x, double w, double y, ValueType type = ValueType::Text, const QString& mask = {})
{
    if (!caption.isEmpty())
        band.add(label(caption, QRectF(captionX, y, captionW, 4.2)).bold());
    // Naming the value after its field lets it be found by that name in the band.
    band.add(field(fieldName, QRectF(x, y, w, 4.2), type, mask)).named(fieldName);
    // The rule lies 0.2 mm under the 4.2 mm value, so the value reads as written on a line.
    band.add(hline(x, y + 4.4, w));
}

} // namespace

TRtarjetaBajas::TRtarjetaBajas(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TRtarjetaBajas"));
}

ReportDefinition TRtarjetaBajas::definition(const CompanyData& company)
{
    ReportDefinition r;
    r.title = QStringLiteral("Bajas de activos fijos");
    r.page.paper = PaperSize::Letter;
    r.page.orientation = Orientation::Portrait;
    r.page.margins = QMarginsF(10, 10, 10, 10);

    Band& ph = r.pageHeader;
    const double top = addCompanyHeader(ph, company, kWidth);
    ph.add(
        label(QStringLiteral("BAJAS DE ACTIVOS FIJOS"), QRectF(0, top, kWidth, 6)).size(12).bold().center());
    ph.height = top + 8;

    Band& tb = r.titleBand;
    // The header rows are 7 mm apart, at 2, 9, 16 and 23 mm. The unit and employee rows show the
    // code in a 14 mm box at 37 and the name from 53 to 194.5, the table's right edge.
    addRuled(tb, QStringLiteral("Código"), 8.5, 14, QStringLiteral("CODIGOBAJAS"), 23, 22, 2,
             ValueType::Integer);
    addRuled(tb, QStringLiteral("Fecha del cambio"), 52, 28, QStringLiteral("FECHA"), 81, 28, 2,
             ValueType::Date, QStringLiteral("dd/mm/yyyy"));
    addRuled(tb, QStringLiteral("Cód. tarjeta"), 118, 20, QStringLiteral("CODTARJETA"), 139, 25, 2,
             ValueType::Integer);
    addRuled(tb, QStringLiteral("Unidad operativa"), 8.5, 28, QStringLiteral("UNIDADOPERATIVA"), 37, 14, 9,
             ValueType::Integer);
    addRuled(tb, {}, 0, 0, QStringLiteral("NOMBREUNIDAD"), 53, 141.5, 9);
    addRuled(tb, QStringLiteral("Empleado:"), 8.5, 28, QStringLiteral("EMPLEADO"), 37, 14, 16);
    addRuled(tb, {}, 0, 0, QStringLiteral("NOMBREEMPLEADO"), 53, 141.5, 16);
    // 37 + 157.5 = 194.5, so the position also ends on the table's right edge.
    addRuled(tb, QStringLiteral("Puesto:"), 8.5, 28, QStringLiteral("NOMBREPUESTO"), 37, 157.5, 23);
    const double headY = 31;
    tb.add(label(QStringLiteral("CANTIDAD"), QRectF(kRuleXs[0], headY + 0.6, kRuleXs[1] - kRuleXs[0], 4.2))
               .bold()
               .center());
    tb.add(label(QStringLiteral("CODIGO"), QRectF(kRuleXs[1], headY + 0.6, kRuleXs[2] - kRuleXs[1], 4.2))
               .bold()
               .center());
    tb.add(label(QStringLiteral("DESCRIPCION"), QRectF(kRuleXs[2], headY + 0.6, kRuleXs[3] - kRuleXs[2], 4.2))
               .bold()
               .center());
    tb.add(
        label(QStringLiteral("LOCALIZACIÓN"), QRectF(kRuleXs[3], headY + 0.6, kRuleXs[4] - kRuleXs[3], 4.2))
            .bold()
            .center());
    // The frame draws the outer edges of the heading row, so only the three inner rules, indexes 1
    // to 3, are added as vertical lines.
    tb.add(frame(QRectF(kRuleXs[0], headY, kRuleXs[4] - kRuleXs[0], 5.5)));
    for (int i = 1; i < 4; ++i)
        tb.add(vline(kRuleXs[i], headY, 5.5));
    tb.height = headY + 5.5;

    Band& d = r.detail;
    d.height = 5;
    // The line number prints right-aligned in the 7.5 mm left of the table's edge at 8.5.
    d.add(lineNumber(QRectF(0, 0.6, 7.5, 4)).right());
    // Each value is inset from the rules around it: 0.5 mm for the centred columns, 1 mm for the
    // others. For example, the quantity spans 9 to 24.1 between the rules at 8.5 and 24.6.
    d.add(field(QStringLiteral("CANTIDAD"), QRectF(kRuleXs[0] + 0.5, 0.6, kRuleXs[1] - kRuleXs[0] - 1, 4),
                ValueType::Integer)
              .center());
    d.add(field(QStringLiteral("CODIGO"), QRectF(kRuleXs[1] + 1, 0.6, kRuleXs[2] - kRuleXs[1] - 2, 4)));
    d.add(field(QStringLiteral("DESCRIPCION"), QRectF(kRuleXs[2] + 1, 0.6, kRuleXs[3] - kRuleXs[2] - 2, 4)));
    d.add(field(QStringLiteral("LOCALIZACION"), QRectF(kRuleXs[3] + 0.5, 0.6, kRuleXs[4] - kRuleXs[3] - 1, 4))
              .center());
    // Each row draws only its top rule and all five verticals. The rule under the last row is the
    // summary's first line.
    d.add(hline(kRuleXs[0], 0, kRuleXs[4] - kRuleXs[0]));
    for (double x : kRuleXs)
        d.add(vline(x, 0, 5));

    Band& s = r.summary;
    s.add(hline(kRuleXs[0], 0, kRuleXs[4] - kRuleXs[0]));
    s.add(label(QStringLiteral("Justificación:"), QRectF(kRuleXs[0], 4, 40, 4.2)).bold());
    // keepHeight holds the justification at 25 mm inside the 27 mm frame, which starts 1 mm above
    // it.
    s.add(memo(QStringLiteral("JUSTIFICACION"), QRectF(kRuleXs[0] + 1.5, 10, kRuleXs[4] - kRuleXs[0] - 3, 25))
              .keepHeight())
        .named(QStringLiteral("JUSTIFICACION"));
    s.add(frame(QRectF(kRuleXs[0], 9, kRuleXs[4] - kRuleXs[0], 27)));
    s.add(label(kNote, QRectF(kRuleXs[0], 39, kRuleXs[4] - kRuleXs[0], 9)).wrap())
        .named(QStringLiteral("NOTA"));
    // Signature lines start 72 mm into the summary: two side by side, from 20 to 85 and from 112
    // to 177, and a third centred 24 mm lower, from 66 to 131. The band ends at 102 mm, below the
    // last caption.
    const double sign = 72;
    s.add(hline(20, sign, 65));
    s.add(label(QStringLiteral("RESPONSABLE SOLICITANTE"), QRectF(20, sign + 1, 65, 4.2)).bold().center());
    s.add(hline(112, sign, 65));
    s.add(label(QStringLiteral("Vo. Bo."), QRectF(112, sign + 1, 65, 4.2)).bold().center());
    s.add(hline(66, sign + 24, 65));
    s.add(label(QStringLiteral("Vo. Bo."), QRectF(66, sign + 25, 65, 4.2)).bold().center());
    s.height = sign + 30;

    // An empty footer 5 mm tall.
    r.pageFooter.height = 5;
    return r;
}

std::shared_ptr<const ReportDocument> TRtarjetaBajas::generate()
{
    // The :CODIGO parameter takes CODCAMBIO before the dataset opens, so the form holds only that
    // document's lines.
    Dataset* q = reportQuery(this, QRES1, "QRES1", kQuery);
    q->setParam(QStringLiteral("CODIGO"), CODCAMBIO);
    q->open();
    DatasetSource source(*q);
    return generateReport(definition(CompanyData::current()), source);
}

TPrevisualizar* TRtarjetaBajas::preview()
{
    auto doc = generate();
    return previewKeepingData(doc, QRES1);
}

TRtarjetaBajas& disposalFormReport()
{
    // Created on the first call and never deleted, so CODCAMBIO keeps the last document printed.
    static TRtarjetaBajas* report = new TRtarjetaBajas;
    return *report;
}

} // namespace velmora
