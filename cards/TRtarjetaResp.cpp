/*
 * Builds and previews the printed responsibility card for one card code. generate reads the card's
 * lines through QRES1, takes the company's name, address, phones and logo from DM1->DAT when it
 * has a row, lays out the report with definition and feeds the rows to generateReport. preview
 * shows that document and closes QRES1 when its window closes. cardPrintout keeps one object per
 * format for the whole run, and registerCardPrintouts lets CardPrinting's integer format pick one.
 */
#include "cards/TRtarjetaResp.h"

#include "cards/CardPrinting.h"
#include "data/DM1.h"
#include "printing/CompanyBlock.h"
#include "printing/DatasetSource.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"

#include <map>

namespace velmora {

using namespace velmora::printing;

namespace {

// %1 is filled by generate: ", DTRESP.NOTAS" for Formato2, nothing for Formato1. The inner joins
// drop any line whose employee, classification, position or unit row is missing. The position and
// unit names come from the employee's current records through EMPLEADOS, not from TRESP.PUESTO and
// TRESP.UNIDADOPERATIVA. Only lines that are operated, not changed and not retired are printed.
const QString kQuery = QStringLiteral(
    "select TRESP.CODTARJETA, TRESP.FECHA, TRESP.EMPLEADO, EMPLEADOS.NOMBRE as NOMBREEMPLEADO, TRESP.PUESTO, "
    "  PUESTOS.NOMBREPUESTO, TRESP.UNIDADOPERATIVA, UNIDADOP.NOMBREUNIDAD, TRESP.OBSERVACIONES, DTRESP.CODCLASI, "
    "  CLASIFICACIONES.CLASIFICACION as NOMBRECLASIFICACION, DTRESP.CODIGO as CODIGOACTIVO, "
    "  DTRESP.DESCRIPCION as DESCRIPCIONACTIVO, DTRESP.LOCALIZACION, DTRESP.CANTIDAD%1 "
    "from TRESP "
    "  inner join EMPLEADOS on EMPLEADOS.CODEMPLEADO = TRESP.EMPLEADO "
    "  inner join DTRESP on TRESP.CODTARJETA = DTRESP.CODTARJETA "
    "  inner join CLASIFICACIONES on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI "
    "  inner join PUESTOS on PUESTOS.CODPUESTO = EMPLEADOS.PUESTO "
    "  inner join UNIDADOP on UNIDADOP.CODUNIDAD = EMPLEADOS.UNIDADOP "
    "where TRESP.CODTARJETA = :CODTARJETA and DTRESP.OPERADO = 1 and DTRESP.CAMBIO = 0 and DTRESP.RETIRADO = 0 "
    "order by DTRESP.CODDETALLE");

const QString kTitle = QStringLiteral("TARJETA DE RESPONSABILIDAD DE ACTIVOS FIJOS");
const QString kPledge = QStringLiteral(
    "El Mobiliario y/o Equipo que  a continuación se detallan, son propiedad de la empresa, comprometiéndome a "
    "darles el uso y cuidados necesarios durante el tiempo que se encuentren bajo mi responsabilidad");
const QString kNote = QStringLiteral(
    "NOTA:  En caso de recibo adicional de algún mobiliario o equipo posterior a la emisión e la presente "
    "tarjeta se deberá adjuntar las tarjetas de adiciones emitidas por el mismo, asi como también cuando exista "
    "alguna baja de algún bien.  Bajo ninguna circunstancia deben ser dañadas o retiradas las etiquetas que "
    "contienen la identificación del Mobiliario y/o Equipo  a su cargo");

// The right edge of the header's right-aligned texts (they grow leftwards from there).
constexpr double kRightEdge = 194.5;
// X positions of format 1's vertical rules, from the table's left side at 8.5 to its right side at
// kRightEdge. The heading band and the detail band both draw them, so the columns line up.
constexpr double kRuleXs[] = {8.5, 24.6, 60.6, 148.2, 194.5};

// Line numbers end at the table's left rule and hold five digits; longer ones print whole, past
// the box's left side into the margin.
const QRectF kLineNumberBox(-2.0, 0.4, 9.7, 4);
// Room kept between the title's box and the company block beside it.
constexpr double kTitleGap = 1.5;

} // namespace

TRtarjetaResp::TRtarjetaResp(Format format, QObject* parent) : QObject(parent), m_format(format)
{
    setObjectName(format == Formato1 ? QStringLiteral("TRtarjetaResp") : QStringLiteral("TRtarjetaRespF2"));
}

TRtarjetaResp::~TRtarjetaResp() = default;

// Depends only on its arguments and reads no dataset, so a layout can be built without any data
// open.
ReportDefinition TRtarjetaResp::definition(Format format, const QString& razonSocial, const QString& direccion,
                                           const QString& telefonos, const QByteArray& logo)
{
    const bool f1 = format == Formato1;
    ReportDefinition r;
    r.title = f1 ? QStringLiteral("Tarjeta de responsabilidad formato 1")
                 : QStringLiteral("Tarjeta de responsabilidad con más detalles");
    r.page.paper = PaperSize::Letter;
    r.page.orientation = Orientation::Portrait;
    r.page.margins = QMarginsF(10, 10, 10, 10);
    r.pageHeaderOnFirstPage = true;
    r.pageFooterOnLastPage = true;

    // Page header.
    Band& ph = r.pageHeader;
    ph.height = 34.4;
    // The logo stops short of the title's box, so a wide logo never touches the title.
    if (!logo.isEmpty())
        ph.add(picture(logo, QRectF(2.1, 2.1, 52.0, 29.9), PictureFit::KeepRatio));
    // Format 1's title spans 57.7 to 137.9; format 2's spans 61.4 to 134.4, higher on the page.
    const QRectF titleBox = f1 ? QRectF(57.7, 10.6, 80.2, 12) : QRectF(61.4, 6.3, 73.0, 12);
    ph.add(label(kTitle, titleBox).size(12).bold().center().wrap());
    // The company block fills from just past the title to the right edge. For format 1 it starts
    // at 137.9 + 1.5 = 139.4 and is 194.5 - 139.4 = 55.1 wide; for format 2 it starts at 135.9 and
    // is 58.6 wide.
    const double blockLeft = titleBox.right() + kTitleGap;
    addCompanyBlock(ph, QRectF(blockLeft, 2.1, kRightEdge - blockLeft, 12.7), {razonSocial, direccion, telefonos});
    // The print date sits under the company block, between the same left and right edges, and is
    // right-aligned.
    ph.add(systemData(SystemKind::PrintDateTime, QRectF(blockLeft, 14.8, kRightEdge - blockLeft, 4.2)).right());

    // Title band: the holder, from the first line, then the pledge and the column headings.
    Band& tb = r.titleBand;
    // Each holder row pairs a label at x 4.2 with its field at x 33.9, one row every 4.2 to 4.3.
    const struct
    {
        const char* label;
        const char* field;
        double y;
    } holder[] = {{"NOMBRE", "NOMBREEMPLEADO", 2.1},
                  {"PUESTO", "NOMBREPUESTO", 6.3},
                  {"UNIDAD OPERATIVA", "NOMBREUNIDAD", 10.6},
                  {"FECHA", "FECHA", 14.8}};
    for (const auto& h : holder) {
        tb.add(label(QString::fromLatin1(h.label), QRectF(4.2, h.y, 29, 4.2)));
        // Only FECHA gets the date type and the long date pattern; the other three print as text
        // with no pattern.
        const bool isDate = qstrcmp(h.field, "FECHA") == 0;
        tb.add(field(QString::fromLatin1(h.field), QRectF(33.9, h.y, 156.9, 4.2),
                     isDate ? ValueType::Date : ValueType::Text, isDate ? QStringLiteral("dd 'de' mmmm 'de' yyyy") : QString()));
    }
    tb.add(label(kPledge, QRectF(4.2, 21.7, 185.2, 8)).wrap());
    tb.height = 33.9;

    // The column headings open the table on every page, so a continued table keeps its headings.
    Band& ch = r.columnHeader;
    // Format 1 boxes its headings with a top rule and the same vertical rules as the rows. Format
    // 2 only draws a rule under its headings at 5.8.
    if (f1) {
        ch.height = 6.6;
        ch.add(label(QStringLiteral("CANTIDAD"), QRectF(8.7, 0.5, 15.8, 4.2)));
        ch.add(label(QStringLiteral("CODIGO"), QRectF(25.9, 0.5, 34, 4.2)));
        ch.add(label(QStringLiteral("DESCRIPCION"), QRectF(61.9, 0.5, 86, 4.2)));
        ch.add(label(QStringLiteral("LOCALIZACIÓN"), QRectF(160.6, 0.5, 33.8, 4.2)));
        ch.add(hline(8.5, 0, 194.5 - 8.5));
        for (double x : kRuleXs)
            ch.add(vline(x, 0, 6.6));
    } else {
        ch.height = 6.6;
        ch.add(label(QStringLiteral("Cant."), QRectF(8.7, 0.5, 8.5, 4.2)));
        ch.add(label(QStringLiteral("Código"), QRectF(17.5, 0.5, 28, 4.2)));
        ch.add(label(QStringLiteral("Descripción"), QRectF(46.0, 0.5, 52, 4.2)));
        ch.add(label(QStringLiteral("Observaciones"), QRectF(99.0, 0.5, 58, 4.2)));
        ch.add(label(QStringLiteral("Localización"), QRectF(160.6, 0.5, 33.8, 4.2)));
        ch.add(hline(8.5, 5.8, 186.0));
    }

    // One band per line; values longer than their box are cut at its edge.
    Band& d = r.detail;
    d.height = 4.5;
    // Each format 1 row draws its own top and bottom rules, so the rules of neighbouring rows fall
    // on the same line.
    if (f1) {
        d.add(lineNumber(kLineNumberBox).right().overflow());
        d.add(field(QStringLiteral("CANTIDAD"), QRectF(9.0, 0.4, 15.1, 4), ValueType::Integer).center());
        d.add(field(QStringLiteral("CODIGOACTIVO"), QRectF(25.7, 0.4, 34.4, 4)));
        d.add(field(QStringLiteral("DESCRIPCIONACTIVO"), QRectF(61.1, 0.4, 86.0, 4)));
        d.add(field(QStringLiteral("LOCALIZACION"), QRectF(148.4, 0.4, 44.7, 4)).center());
        // Top and bottom rules: the last row on a page closes the table there.
        d.add(hline(8.5, 0, 186.3));
        d.add(hline(8.5, 4.5, 186.3));
        for (double x : kRuleXs)
            d.add(vline(x, 0, 4.5));
    } else {
        // Format 2 prints at size 7 and adds the NOTAS column. Each line is followed by a thin
        // 1.1-high child band carrying a rule at 0.5.
        d.add(lineNumber(kLineNumberBox).right().overflow().size(7).bold());
        d.add(field(QStringLiteral("CANTIDAD"), QRectF(9.0, 0.4, 8.2, 4), ValueType::Integer).center().size(7));
        d.add(field(QStringLiteral("CODIGOACTIVO"), QRectF(17.5, 0.4, 27.3, 4)).size(7));
        d.add(field(QStringLiteral("DESCRIPCIONACTIVO"), QRectF(45.8, 0.4, 51.3, 4)).size(7));
        d.add(field(QStringLiteral("NOTAS"), QRectF(99.0, 0.4, 58.2, 4)).size(7));
        d.add(field(QStringLiteral("LOCALIZACION"), QRectF(158.8, 0.4, 34.1, 4)).center().size(7));
        r.detailChild.height = 1.1;
        r.detailChild.add(hline(8.5, 0.5, 186.0));
    }

    // Remarks, signature and the note.
    Band& s = r.summary;
    s.height = 55.8;
    // Only format 1 closes its table with a rule at the top of the summary.
    if (f1)
        s.add(hline(8.5, 0, 186.0));
    s.add(memo(QStringLiteral("OBSERVACIONES"), QRectF(10.6, 2.1, 180.2, 17.2)).keepHeight());
    // The signature line runs from 68.3 to 121.2, and FIRMA sits just below it at 35.2.
    s.add(hline(68.3, 34.7, 52.9));
    s.add(label(QStringLiteral("FIRMA"), QRectF(90.5, 35.2, 12, 4.2)));
    s.add(label(kNote, QRectF(5.0, 40.7, 185.2, 12)).wrap());

    Band& pf = r.pageFooter;
    pf.height = 9.5;
    pf.add(systemData(SystemKind::PageNumber, QRectF(91.3, 1.3, 13.3, 5)).size(10).bold().center());
    return r;
}

std::shared_ptr<const ReportDocument> TRtarjetaResp::generate()
{
    // A new data module (a new start in tests) brings a new connection.
    if (QRES1 && &QRES1->database() != &DM1->CNN) {
        delete QRES1;
        QRES1 = nullptr;
    }
    if (!QRES1) {
        // The statement's format-2 column is fixed when QRES1 is built, which is safe because an
        // object's format never changes.
        QRES1 = Dataset::makeReadOnly(
            DM1->CNN, "QRES1",
            kQuery.arg(m_format == Formato2 ? QStringLiteral(", DTRESP.NOTAS") : QString()), this);
    }
    // Closing first makes the reopen read with the new CODTARJETA, not the rows of the previous
    // card.
    QRES1->close();
    QRES1->setParam(QStringLiteral("CODTARJETA"), CODTARJETA);
    QRES1->open();
    Dataset* dat = DM1->DAT;
    // With DAT closed or empty, the four company values are empty; the empty logo then leaves the
    // picture out of the header.
    const bool hasCompany = dat->isOpen() && !dat->isEmpty();
    auto company = [&](const char* f) { return hasCompany ? dat->text(QString::fromLatin1(f)) : QString(); };
    const ReportDefinition def =
        definition(m_format, company("RAZONSOCIAL"), company("DIRECCION"), company("TELEFONOS"),
                   hasCompany ? dat->value(QStringLiteral("LOGO")).toByteArray() : QByteArray());
    // The source reads QRES1 in place, so QRES1 must stay open while the report is generated.
    DatasetSource source(*QRES1);
    auto doc = generateReport(def, source);
    return doc;
}

TPrevisualizar* TRtarjetaResp::preview()
{
    auto doc = generate();
    TPrevisualizar* window = TPrevisualizar::preview(doc);
    // The lines stay open while the report is shown, and close with its preview.
    QPointer<Dataset> ds = QRES1;
    connect(window, &TPrevisualizar::previewClosed, this, [ds] {
        if (ds)
            ds->close();
    });
    return window;
}

TRtarjetaResp& cardPrintout(TRtarjetaResp::Format format)
{
    // Keyed by the format's integer value. The objects have no parent and are never deleted, so
    // each lives for the rest of the run.
    static std::map<int, TRtarjetaResp*> made;
    auto it = made.find(int(format));
    if (it == made.end())
        it = made.emplace(int(format), new TRtarjetaResp(format)).first;
    return *it->second;
}

void registerCardPrintouts()
{
    CardPrinting::printCard = [](int format, int codTarjeta) {
        // CardPrinting's 1 selects Formato2 and any other value selects Formato1; for example, 0
        // or 2 gives the boxed format.
        TRtarjetaResp& report = cardPrintout(format == 1 ? TRtarjetaResp::Formato2 : TRtarjetaResp::Formato1);
        // Must be set before preview, because generate reads it when it binds :CODTARJETA.
        report.CODTARJETA = codTarjeta;
        report.preview();
    };
}

} // namespace velmora
