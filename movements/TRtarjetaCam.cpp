/*
 * Prints the responsibility change form of one transfer, chosen by CODCAMBIO. The form has a title
 * band with the giving and receiving units, employees and cards, one ruled row per moved asset,
 * and a summary with remarks, a note and three signatures. makeDatasets builds QEMP and the line
 * query QRES1, adding lookup fields that turn unit and employee codes into names. definition
 * prints those lookups by name, so it depends on QRES1 as makeDatasets shapes it. generate remakes
 * and opens both datasets, and preview closes them when its window closes.
 */
#include "movements/TRtarjetaCam.h"

#include "data/DM1.h"
#include "movements/PeriodListing.h"
#include "printing/DatasetSource.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"

namespace velmora {

using namespace velmora::printing;

namespace {

// The left join to DCAMBIOS keeps a transfer without moved assets as one row with empty line
// columns. Descriptions come from DTRESP, matched on the asset code. No operated or in-process
// condition applies here.
const QString kQuery = QStringLiteral(
    "select CAMBIOS.CODIGO, CAMBIOS.FECHA, CAMBIOS.OBSERVACIONES, CAMBIOS.OPERADO, CAMBIOS.TARJETAENTREGA, "
    "  CAMBIOS.TARJETARECIBE, CAMBIOS.ENPROCESO, DCAMBIOS.CODIGO as CODIGOHISTORIA, DCAMBIOS.CODIGOCAMBIOS, "
    "  DCAMBIOS.CANTIDAD, DCAMBIOS.CODBIENENTREGADO, DCAMBIOS.CODEMPANT, DCAMBIOS.CODEMPACT, "
    "  DCAMBIOS.LOCALIZACIONANT, DCAMBIOS.LOCALIZACIONACT, TRESP.EMPLEADO as EMPLEADOQUEENTREGA, "
    "  TRESP_1.EMPLEADO as EMPLEADOQUERECIBE, TRESP.UNIDADOPERATIVA as UNIDADENTREGA, "
    "  TRESP_1.UNIDADOPERATIVA as UNIDADRECIBE, DTRESP.DESCRIPCION "
    "from CAMBIOS "
    "  left join DCAMBIOS on CAMBIOS.CODIGO = DCAMBIOS.CODIGOCAMBIOS "
    "  inner join TRESP on CAMBIOS.TARJETAENTREGA = TRESP.CODTARJETA "
    "  inner join TRESP as TRESP_1 on CAMBIOS.TARJETARECIBE = TRESP_1.CODTARJETA "
    "  left join DTRESP on DCAMBIOS.CODBIENENTREGADO = DTRESP.CODIGO "
    "where CAMBIOS.CODIGO = :CODIGO "
    "order by DCAMBIOS.CODIGO, DTRESP.CODDETALLE");

const QString kTitle = QStringLiteral("CAMBIOS DE RESPONSABILIDAD DE ACTIVOS FIJOS");
const QString kNote = QStringLiteral(
    "NOTA:  Cualquier cambio en la Tarjeta de Responsabilidad que no sea reportado en el presente formato se "
    "entenderá que el Mobiliario y/o Equipo no ha cambiado de responsable");

// Portrait letter inside 10 mm margins is 195.9 mm wide.
constexpr double kWidth = 195.9;
// The table's left edge, its three inner rules and its right edge; 194.5 - 8.5 = 186 is the width
// its frames and rules use.
constexpr double kRuleXs[] = {8.5, 24.6, 60.6, 148.2, 194.5};

// A value printed over a rule.
void ruled(Band& b, const QString& fieldName, double x, double y, double w, ValueType type = ValueType::Text,
           const QString& mask = {})
{
    b.add(field(fieldName, QRectF(x, y, w, 4.2), type, mask).named(fieldName));
    // The rule lies 0.4 mm under the 4.2 mm value.
    b.add(hline(x, y + 4.6, w));
}

} // namespace

TRtarjetaCam::TRtarjetaCam(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TRtarjetaCam"));
}

TRtarjetaCam::~TRtarjetaCam() = default;

ReportDefinition TRtarjetaCam::definition(const CompanyData& company)
{
    ReportDefinition r;
    r.title = QStringLiteral("Cambios de responsabilidad de activos fijos");
    r.page.paper = PaperSize::Letter;
    r.page.orientation = Orientation::Portrait;
    r.page.margins = QMarginsF(10, 10, 10, 10);
    r.pageHeaderOnFirstPage = true;
    r.pageFooterOnLastPage = true;

    Band& ph = r.pageHeader;
    ph.height = 34.4;
    CompanyHeaderLayout top;
    top.logo = QRectF(2.1, 2.1, 61.6, 29.9);
    top.textLeft = 70;
    addCompanyHeader(ph, company, kWidth - 1.4, top);
    // The 88 mm wide, 12 mm tall wrapped box breaks the long title over two lines.
    ph.add(label(kTitle, QRectF(66, 21, 88, 12))
               .size(12)
               .bold()
               .center()
               .wrap()
               .named(QStringLiteral("TITULO")));

    // The document's header, each value over a rule, then the table's heading row.
    Band& tb = r.titleBand;
    tb.height = 38;
    auto text = [&tb](const QString& t, double x, double y, double w) {
        tb.add(label(t, QRectF(x, y, w, 4.2)).bold());
    };
    // The giving side is on the left from 4.2 mm and the receiving side on the right from 104 mm.
    // Rows are 7 mm apart, at 2, 9, 16 and 23; the employee row has no caption.
    text(QStringLiteral("Código"), 4.2, 2, 14);
    ruled(tb, QStringLiteral("CODIGO"), 20, 2, 30, ValueType::Integer);
    text(QStringLiteral("Fecha del cambio"), 104, 2, 28);
    ruled(tb, QStringLiteral("FECHA"), 134, 2, 40, ValueType::Date, QStringLiteral("dd/mm/yyyy"));
    text(QStringLiteral("De:"), 4.2, 9, 8);
    ruled(tb, QStringLiteral("UNIDADENTREGA"), 13, 9, 10, ValueType::Integer);
    // bUNIENTREGA, bUNIRECIBE, bEMPENTREGA and bEMPRECIBE are not query columns but the lookup
    // fields added in makeDatasets.
    ruled(tb, QStringLiteral("bUNIENTREGA"), 25, 9, 70);
    text(QStringLiteral("A:"), 104, 9, 8);
    ruled(tb, QStringLiteral("UNIDADRECIBE"), 113, 9, 10, ValueType::Integer);
    ruled(tb, QStringLiteral("bUNIRECIBE"), 125, 9, 69.5);
    ruled(tb, QStringLiteral("bEMPENTREGA"), 13, 16, 82);
    ruled(tb, QStringLiteral("bEMPRECIBE"), 113, 16, 81.5);
    text(QStringLiteral("Cód. tarjeta"), 4.2, 23, 20);
    ruled(tb, QStringLiteral("TARJETAENTREGA"), 25, 23, 30, ValueType::Integer);
    text(QStringLiteral("Cód. tarjeta"), 104, 23, 20);
    ruled(tb, QStringLiteral("TARJETARECIBE"), 125, 23, 30, ValueType::Integer);
    const double hy = 31;
    tb.add(label(QStringLiteral("CANTIDAD"), QRectF(8.5, hy + 0.8, 16.1, 4.2)).bold().center());
    tb.add(label(QStringLiteral("CODIGO"), QRectF(24.6, hy + 0.8, 36, 4.2)).bold().center());
    tb.add(label(QStringLiteral("DESCRIPCION"), QRectF(60.6, hy + 0.8, 87.6, 4.2)).bold().center());
    tb.add(label(QStringLiteral("LOCALIZACIÓN"), QRectF(148.2, hy + 0.8, 46.3, 4.2)).bold().center());
    // All five vertical rules are drawn here, the outer two over the frame's own edges. The band
    // ends 1 mm below the 6 mm heading row, at 38.
    tb.add(frame(QRectF(8.5, hy, 186.0, 6)));
    for (double x : kRuleXs)
        tb.add(vline(x, hy, 6));

    // One ruled row per moved asset, numbered on the left.
    Band& d = r.detail;
    d.height = 4.5;
    d.add(lineNumber(QRectF(1.1, 0.4, 6.6, 4)).right().named(QStringLiteral("NUMERO")));
    d.add(field(QStringLiteral("CANTIDAD"), QRectF(9.0, 0.4, 15.1, 4), ValueType::Integer).center());
    d.add(field(QStringLiteral("CODBIENENTREGADO"), QRectF(25.7, 0.4, 34.4, 4)));
    d.add(field(QStringLiteral("DESCRIPCION"), QRectF(61.1, 0.4, 86.6, 4)));
    d.add(field(QStringLiteral("LOCALIZACIONACT"), QRectF(148.7, 0.4, 45.3, 4)).center());
    // Each row draws its top rule and its verticals; the summary's first rule closes the last row.
    d.add(hline(8.5, 0, 186.0));
    for (double x : kRuleXs)
        d.add(vline(x, 0, 4.5));

    // The remarks, the note and the three signatures.
    Band& s = r.summary;
    s.height = 82;
    s.add(hline(8.5, 0, 186.0));
    s.add(frame(QRectF(8.5, 3, 186.0, 18.5)));
    s.add(memo(QStringLiteral("OBSERVACIONES"), QRectF(10.0, 4, 183.0, 16.5)).keepHeight());
    s.add(label(kNote, QRectF(8.5, 24, 186.0, 8.5)).wrap().named(QStringLiteral("NOTA")));
    // The giving and receiving signatures sit side by side at 50 mm, from 18 to 83 and from 118 to
    // 183. The approval is centred at 71 mm, from 68 to 133.
    s.add(hline(18, 50, 65));
    s.add(label(QStringLiteral("ENTREGA"), QRectF(18, 51, 65, 4.2)).bold().center());
    s.add(hline(118, 50, 65));
    s.add(label(QStringLiteral("RECIBIDO"), QRectF(118, 51, 65, 4.2)).bold().center());
    s.add(hline(68, 71, 65));
    s.add(label(QStringLiteral("Vo. Bo."), QRectF(68, 72, 65, 4.2)).bold().center());

    r.pageFooter.height = 5;
    return r;
}

// Deleting a null pointer does nothing, so the first call only creates the datasets.
void TRtarjetaCam::makeDatasets()
{
    // Made again for each print: the data module (its connection and its unit list) may be a new one.
    delete QRES1;
    // Deleting the old datasets nulls the QPointer copies an earlier preview holds, so that
    // preview's close handler skips them.
    delete QEMP;
    // QEMP is made first because the two employee lookups below point at it.
    QEMP = Dataset::makeReadOnly(
        DM1->CNN, "QEMP", QStringLiteral("select CODEMPLEADO, NOMBRE from EMPLEADOS order by CODEMPLEADO"),
        this);
    QRES1 = Dataset::makeReadOnly(DM1->CNN, "QRES1", kQuery, this);
    // Unit names come from the data module's UNI dataset and employee names from QEMP, each
    // matched on its code column.
    QRES1->addLookupField(QStringLiteral("bUNIENTREGA"), QStringLiteral("UNIDADENTREGA"), DM1->UNI,
                          QStringLiteral("CODUNIDAD"), QStringLiteral("NOMBREUNIDAD"), 100);
    QRES1->addLookupField(QStringLiteral("bUNIRECIBE"), QStringLiteral("UNIDADRECIBE"), DM1->UNI,
                          QStringLiteral("CODUNIDAD"), QStringLiteral("NOMBREUNIDAD"), 100);
    QRES1->addLookupField(QStringLiteral("bEMPENTREGA"), QStringLiteral("EMPLEADOQUEENTREGA"), QEMP,
                          QStringLiteral("CODEMPLEADO"), QStringLiteral("NOMBRE"), 100);
    QRES1->addLookupField(QStringLiteral("bEMPRECIBE"), QStringLiteral("EMPLEADOQUERECIBE"), QEMP,
                          QStringLiteral("CODEMPLEADO"), QStringLiteral("NOMBRE"), 100);
}

std::shared_ptr<const ReportDocument> TRtarjetaCam::generate()
{
    makeDatasets();
    QRES1->close();
    QEMP->close();
    // QEMP opens ahead of QRES1, whose lookups read it.
    QEMP->open();
    QRES1->setParam(QStringLiteral("CODIGO"), qlonglong(CODCAMBIO));
    QRES1->open();
    DatasetSource source(*QRES1);
    return generateReport(definition(CompanyData::current()), source);
}

TPrevisualizar* TRtarjetaCam::preview()
{
    auto doc = generate();
    // The window opens directly, and both datasets close on its previewClosed signal.
    TPrevisualizar* window = TPrevisualizar::preview(doc);
    QPointer<Dataset> lines = QRES1;
    QPointer<Dataset> employees = QEMP;
    // With this as the context object, the connection is dropped if the report object is
    // destroyed.
    connect(window, &TPrevisualizar::previewClosed, this, [lines, employees] {
        if (lines)
            lines->close();
        if (employees)
            employees->close();
    });
    return window;
}

TRtarjetaCam& transferForm()
{
    // Made on the first call and never deleted.
    static TRtarjetaCam* one = nullptr;
    if (!one)
        one = new TRtarjetaCam;
    return *one;
}

} // namespace velmora
