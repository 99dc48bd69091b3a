/*
 * Supplies the benchmarks with report material: a source of asset lines computed from the row
 * number, a PNG logo, two report definitions and an in-memory source of card rows. GeneratedAssets
 * keeps only a row counter and fixed word lists, and answers each field by deriving it from that
 * counter, so card numbers and unit numbers come out in contiguous runs. inventoryByUnit groups on
 * UNIDADOP and CODTARJETA, the two fields that form those runs, and sums the amounts in each
 * footer. cardRows fills a MemorySource whose column names are the fields responsibilityCard
 * reads, taking the asset columns from a walk over GeneratedAssets.
 */
#include "bench/SampleReports.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace velmora::bench {

using namespace printing;

namespace {

// Column positions of the generated source. The order must match FieldNames, because the
// constructor pairs FieldNames[i] with index i. FieldCount is the number of columns and bounds
// that loop.
enum Field
{
    UNIDADOP,
    NOMBREUNIDAD,
    CODTARJETA,
    NOMBREEMPLEADO,
    NOMBREPUESTO,
    CODIGO,
    DESCRIPCION,
    LOCALIZACION,
    CANTIDAD,
    COSTO,
    IMPORTE,
    RevalAcum,
    DeprecAcum,
    ImporteNeto,
    FECHAINGRESO,
    FieldCount
};

// Names in the same order as Field. A name added here needs its enumerator at the same position,
// or lookups return the wrong column.
const char* const FieldNames[] = {"UNIDADOP",     "NOMBREUNIDAD", "CODTARJETA",  "NOMBREEMPLEADO",
                                  "NOMBREPUESTO", "CODIGO",       "DESCRIPCION", "LOCALIZACION",
                                  "CANTIDAD",     "COSTO",        "IMPORTE",     "RevalAcum",
                                  "DeprecAcum",   "ImporteNeto",  "FECHAINGRESO"};

// The display mask shared by every money column and money sum in the inventory report.
const QString Money = QStringLiteral("###,###,##0.00;;0.00");

} // namespace

// Builds the name-to-index table once, so each value(field) call is a single hash lookup. The word
// lists are cycled by row, card or unit number in valueAt.
GeneratedAssets::GeneratedAssets(int rows, int linesPerCard, int cardsPerUnit)
    : m_rows(rows), m_linesPerCard(linesPerCard), m_cardsPerUnit(cardsPerUnit)
{
    // Keys are case-folded, and fieldIndex folds its argument the same way, so "codigo" and
    // "CODIGO" both resolve to CODIGO.
    for (int i = 0; i < FieldCount; ++i)
        m_index.insert(QString::fromLatin1(FieldNames[i]).toCaseFolded(), i);
    m_descriptions = {QStringLiteral("Escritorio metálico de 3 gavetas"),
                      QStringLiteral("Silla secretarial giratoria"),
                      QStringLiteral("Archivero de 4 gavetas tamaño oficio"),
                      QStringLiteral("Computadora de escritorio"),
                      QStringLiteral("Monitor LED de 22 pulgadas"),
                      QStringLiteral("Impresora láser monocromática"),
                      QStringLiteral("Mesa de reuniones para 8 personas"),
                      QStringLiteral("Teléfono IP con pantalla"),
                      QStringLiteral("Aire acondicionado tipo minisplit"),
                      QStringLiteral("Librero de madera")};
    m_places = {QStringLiteral("Oficina 101"), QStringLiteral("Recepción"), QStringLiteral("Bodega"),
                QStringLiteral("Sala de juntas"), QStringLiteral("Contabilidad")};
    m_people = {QStringLiteral("María José Núñez Peña"), QStringLiteral("José Ángel Gutiérrez"),
                QStringLiteral("Ana Lucía Fernández"), QStringLiteral("Carlos Ibáñez Ortiz"),
                QStringLiteral("Lucía Martínez Soto")};
    m_positions = {QStringLiteral("Contadora general"), QStringLiteral("Auxiliar administrativo"),
                   QStringLiteral("Jefe de compras"), QStringLiteral("Técnico en informática")};
    m_units = {QStringLiteral("Dirección general"), QStringLiteral("Administración y finanzas"),
               QStringLiteral("Recursos humanos"), QStringLiteral("Tecnología de información")};
}

// An unknown name gives -1, which valueAt turns into an empty QVariant instead of failing.
int GeneratedAssets::fieldIndex(const QString& field) const
{
    return m_index.value(field.toCaseFolded(), -1);
}

// Derives every value from m_row alone, so memory use does not grow with the row count. With the
// defaults (25 lines per card, 20 cards per unit), row 537 is card 21 and unit 1, so UNIDADOP is 2
// and CODTARJETA is 22. The cost is 1500000 + 52 * 2537500 = 133450000, the quantity is 2, IMPORTE
// is 266900000, DeprecAcum is 66725000 and ImporteNeto is 200175000.
QVariant GeneratedAssets::valueAt(int index) const
{
    // Reading past the end, or with the -1 of an unknown name, yields an empty QVariant.
    if (atEnd() || index < 0)
        return {};
    const int r = m_row;
    const int card = r / m_linesPerCard;
    const int unit = card / m_cardsPerUnit;
    // Cost cycles through 97 steps, from 1500000 up to 1500000 + 96 * 2537500 = 245100000.
    // Quantity cycles from 1 to 4.
    const qint64 cost = 1500000 + qint64(r % 97) * 2537500; // ten-thousandths
    const int qty = 1 + r % 4;
    switch (index) {
    case UNIDADOP:
        return unit + 1;
    case NOMBREUNIDAD:
        return m_units.at(unit % m_units.size());
    case CODTARJETA:
        return card + 1;
    case NOMBREEMPLEADO:
        return m_people.at(card % m_people.size());
    case NOMBREPUESTO:
        return m_positions.at(card % m_positions.size());
    case CODIGO:
        // The unit is padded to two digits and the row number to six. Row 537 in unit 1 gives
        // "02-000538".
        return QStringLiteral("%1-%2").arg(unit + 1, 2, 10, QChar(u'0')).arg(r + 1, 6, 10, QChar(u'0'));
    case DESCRIPCION:
        return m_descriptions.at(r % m_descriptions.size());
    case LOCALIZACION:
        return m_places.at(r % m_places.size());
    case CANTIDAD:
        return qty;
    case COSTO:
        return cost;
    case IMPORTE:
        return cost * qty;
    case RevalAcum:
        // Every fifth row has no revaluation. The other rows get (r % 13) * 10000, so row 7 gives
        // 70000.
        return r % 5 == 0 ? QVariant(qint64(0)) : QVariant(qint64(r % 13) * 10000);
    case DeprecAcum:
        // Integer division truncates toward zero. ImporteNeto below subtracts the same truncated
        // quarter, so DeprecAcum + ImporteNeto always equals IMPORTE.
        return cost * qty / 4;
    case ImporteNeto:
        return cost * qty - cost * qty / 4;
    case FECHAINGRESO:
        // Entry dates cycle over 1500 days from 2010-01-01 and are returned as ISO text, not as
        // QDate.
        return QDate(2010, 1, 1).addDays(r % 1500).toString(Qt::ISODate);
    default:
        return {};
    }
}

// Draws a 480x240 transparent image holding a rounded gradient panel with centred bold letters,
// then encodes it as PNG into a byte array through a QBuffer.
QByteArray sampleLogo()
{
    QImage img(480, 240, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 480, 240);
    g.setColorAt(0, QColor(20, 70, 140));
    g.setColorAt(1, QColor(40, 150, 200));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(10, 10, 460, 220), 40, 40);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(110);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("VM"));
    // The painter is ended before the image is encoded, so every drawing step is finished when
    // save reads the pixels.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

namespace {

// Puts the logo at the top left and four right-aligned lines in a 100-wide column that ends at
// `right`, each 4 units below the previous one. Only the company name may overflow its box.
void companyBlock(Band& band, double right, const QByteArray& logo)
{
    band.add(picture(logo, {0, 0, 44, 22}));
    const double x = right - 100;
    band.add(label(QStringLiteral("MUEBLES Y EQUIPOS DEL VALLE, S.A. DE C.V."), {x, 0, 100, 4})
                 .bold()
                 .right()
                 .overflow());
    band.add(label(QStringLiteral("Av. Reforma 1234, Col. Centro, Ciudad de México"), {x, 4, 100, 4})
                 .bold()
                 .right());
    band.add(label(QStringLiteral("Tels. 55 1234 5678 / 55 8765 4321"), {x, 8, 100, 4}).bold().right());
    band.add(systemData(SystemKind::PrintDateTime, {x, 12, 100, 4}).right());
}

} // namespace

// A page header with captions, two nested groups with footers, one detail line per asset, and a
// summary with grand totals. Group fields, detail fields and sums are looked up by the names
// GeneratedAssets answers.
ReportDefinition inventoryByUnit(const QByteArray& logo)
{
    ReportDefinition def;
    def.title = QStringLiteral("Inventario ordenado por unidades Op. No Fungibles");
    def.page.paper = PaperSize::Legal;
    def.page.orientation = Orientation::Landscape;
    // The content width places the centred page counter (width / 2 - 30, 60 wide) and the titles,
    // which leave 60 units free on each side.
    const double width = def.page.contentRect().width();

    Band& ph = def.pageHeader;
    ph.height = 34;
    ph.frame.bottom = true;
    companyBlock(ph, width, logo);
    ph.add(systemData(SystemKind::PageOfPages, {width / 2 - 30, 0, 60, 4}).center());
    ph.add(label(QStringLiteral("INVENTARIO ORDENADO POR UNIDAD OPERATIVA"), {60, 12, width - 120, 6})
               .size(12)
               .bold()
               .center());
    ph.add(label(QStringLiteral("BIENES NO FUNGIBLES"), {60, 18, width - 120, 6}).size(12).bold().center());
    // One column caption. Its x and w repeat the box of the matching detail field below, so that
    // caption and value line up. For example, Código is 0..28 in both places.
    struct Heading
    {
        const char* text;
        double x, w;
        Qt::Alignment a;
    };
    const Heading headings[] = {
        {"Código", 0, 28, Qt::AlignLeft},          {"Tarjeta", 29, 14, Qt::AlignHCenter},
        {"Descripción", 44, 70, Qt::AlignLeft},    {"Localización", 115, 40, Qt::AlignHCenter},
        {"Cantidad", 156, 16, Qt::AlignRight},     {"Costo", 173, 24, Qt::AlignRight},
        {"Importe", 198, 24, Qt::AlignRight},      {"Deprec. Acum.", 246, 24, Qt::AlignRight},
        {"Importe neto", 271, 26, Qt::AlignRight}, {"Ingreso", 300, 20, Qt::AlignHCenter},
    };
    for (const Heading& h : headings)
        ph.add(label(QString::fromUtf8(h.text), {h.x, 29.5, h.w, 4}).bold().align(h.a));
    // The revaluation caption is split over two lines because its column is only 22 wide. The
    // second line sits at the same y, 29.5, as the other captions.
    ph.add(label(QStringLiteral("Revalua-."), {223, 26, 22, 4}).bold().right());
    ph.add(label(QStringLiteral("ciones"), {223, 29.5, 22, 4}).bold().right());

    // Groups are added unit first, then card. This matches the source, where card runs lie inside
    // unit runs.
    Group& unit = def.addGroup(QStringLiteral("UNIDADOP"));
    unit.header.height = 7;
    unit.header.add(
        field(QStringLiteral("UNIDADOP"), {0, 2, 10, 4.5}, ValueType::Integer).size(9).bold().underline());
    unit.header.add(field(QStringLiteral("NOMBREUNIDAD"), {12, 2, 120, 4.5}).size(9).bold().underline());

    Group& card = def.addGroup(QStringLiteral("CODTARJETA"));
    card.header.height = 5;
    card.header.add(label(QStringLiteral("Empleado"), {4, 0.5, 16, 4}).bold());
    card.header.add(field(QStringLiteral("NOMBREEMPLEADO"), {20, 0.5, 80, 4}).bold());
    card.header.add(label(QStringLiteral("Puesto"), {105, 0.5, 14, 4}).bold());
    card.header.add(field(QStringLiteral("NOMBREPUESTO"), {119, 0.5, 80, 4}).bold());

    Band& d = def.detail;
    d.height = 4;
    d.add(field(QStringLiteral("CODIGO"), {0, 0, 28, 4}));
    d.add(field(QStringLiteral("CODTARJETA"), {29, 0, 14, 4}, ValueType::Integer).center());
    d.add(field(QStringLiteral("DESCRIPCION"), {44, 0, 70, 4}));
    d.add(field(QStringLiteral("LOCALIZACION"), {115, 0, 40, 4}).center());
    d.add(field(QStringLiteral("CANTIDAD"), {156, 0, 16, 4}, ValueType::Integer, QStringLiteral("###,##0"))
              .right());
    d.add(field(QStringLiteral("COSTO"), {173, 0, 24, 4}, ValueType::Money, Money).right());
    d.add(field(QStringLiteral("IMPORTE"), {198, 0, 24, 4}, ValueType::Money, Money).right());
    d.add(field(QStringLiteral("RevalAcum"), {223, 0, 22, 4}, ValueType::Money, Money).right());
    d.add(field(QStringLiteral("DeprecAcum"), {246, 0, 24, 4}, ValueType::Money, Money).right());
    d.add(field(QStringLiteral("ImporteNeto"), {271, 0, 26, 4}, ValueType::Money, Money).right());
    d.add(field(QStringLiteral("FECHAINGRESO"), {300, 0, 20, 4}, ValueType::Date).center());

    // Places the same four money sums at height y in a band, and is used for the card footer, the
    // unit footer and the summary. The IMPORTE sum box spans 193..222: it ends where the detail
    // IMPORTE ends (198 + 24) but is 5 wider, for larger totals.
    auto sums = [&](Band& band, double y) {
        band.add(sum(QStringLiteral("IMPORTE"), {193, y, 29, 4}, ValueType::Money, Money).bold().right());
        band.add(sum(QStringLiteral("RevalAcum"), {223, y, 22, 4}, ValueType::Money, Money).bold().right());
        band.add(sum(QStringLiteral("DeprecAcum"), {246, y, 24, 4}, ValueType::Money, Money).bold().right());
        band.add(sum(QStringLiteral("ImporteNeto"), {271, y, 26, 4}, ValueType::Money, Money).bold().right());
    };
    card.footer.height = 6;
    // The rule spans 193..297, from the left edge of the IMPORTE sum to the right edge of
    // ImporteNeto (271 + 26).
    card.footer.add(hline(193, 0.5, 104, 0.15));
    card.footer.add(label(QStringLiteral("Subtotal por empleado"), {120, 1, 70, 4}).bold().right());
    sums(card.footer, 1);
    unit.footer.height = 7;
    unit.footer.add(
        label(QStringLiteral("Subtotal importe por unidad operativa"), {110, 1.5, 80, 4}).bold().right());
    sums(unit.footer, 1.5);

    def.summary.height = 10;
    def.summary.add(hline(193, 1, 104, 0.3));
    def.summary.add(
        label(QStringLiteral("Monto total del inventario"), {110, 2, 80, 4}).size(9).bold().right());
    sums(def.summary, 2);
    // A double rule under the grand totals, at y 7 of the 10-high summary.
    def.summary.add(doubleRule(193, 7, 104));
    return def;
}

// A one-holder card. The title band prints the holder's fields and a boxed caption row, the detail
// prints one boxed line per asset with a running number, the summary adds observations, a
// signature rule and a note, and the footer shows the page number. The field names are the columns
// cardRows supplies.
ReportDefinition responsibilityCard(const QByteArray& logo)
{
    ReportDefinition def;
    def.title = QStringLiteral("Tarjeta de responsabilidad formato 1");

    Band& ph = def.pageHeader;
    ph.height = 34.4;
    ph.add(picture(logo, {2.1, 2.1, 61.6, 29.9}));
    ph.add(label(QStringLiteral("TARJETA DE RESPONSABILIDAD DE ACTIVOS FIJOS"), {57.7, 10.6, 80.2, 12})
               .size(12)
               .bold()
               .center()
               .wrap());
    ph.add(label(QStringLiteral("MUEBLES Y EQUIPOS DEL VALLE, S.A. DE C.V."), {74.9, 2.1, 100, 4})
               .bold()
               .right()
               .overflow());
    ph.add(label(QStringLiteral("Av. Reforma 1234, Col. Centro"), {80.4, 6.3, 100, 4}).bold().right());
    ph.add(label(QStringLiteral("Tels. 55 1234 5678"), {79.1, 10.6, 100, 4}).bold().right());
    ph.add(systemData(SystemKind::PrintDateTime, {80.7, 14.8, 100, 4}).right());

    Band& t = def.titleBand;
    t.height = 40.5;
    // Three parallel arrays give the caption, the source column and the y of each holder row.
    const char* labels[] = {"NOMBRE", "PUESTO", "UNIDAD OPERATIVA", "FECHA"};
    const char* fields[] = {"NOMBREEMPLEADO", "NOMBREPUESTO", "NOMBREUNIDAD", "FECHA"};
    const double ys[] = {2.1, 6.3, 10.6, 14.8};
    for (int i = 0; i < 4; ++i) {
        t.add(label(QString::fromUtf8(labels[i]), {4.2, ys[i], 28, 4}).bold());
        Item value = field(QString::fromLatin1(fields[i]), {33.9, ys[i], 156.9, 4});
        // Only the fourth row, FECHA, is printed as a date, with a spelled-out mask.
        if (i == 3) {
            value.type = ValueType::Date;
            value.mask = QStringLiteral("dd 'de' mmmm 'de' yyyy");
        }
        t.add(value);
    }
    t.add(label(QStringLiteral(
                    "El Mobiliario y/o Equipo que  a continuación se detallan, son propiedad de la "
                    "empresa, comprometiéndome a darles el uso y cuidados necesarios durante el tiempo "
                    "que se encuentren bajo mi responsabilidad"),
                {4.2, 21.7, 185.2, 8})
              .wrap());
    // The top rule spans 8.5..194.5, the first and last x of the vertical rules below.
    t.add(hline(8.5, 33.9, 186.0));
    // The caption box's vertical rules run from 33.9 down 6.6, to 40.5, the bottom of the title
    // band. The detail lines repeat these x positions so the columns continue under the captions.
    for (double x : {8.5, 24.6, 60.6, 148.2, 194.5})
        t.add(vline(x, 33.9, 6.6));
    t.add(label(QStringLiteral("CANTIDAD"), {8.7, 35.4, 15, 4}).bold());
    t.add(label(QStringLiteral("CODIGO"), {25.9, 35.4, 30, 4}).bold());
    t.add(label(QStringLiteral("DESCRIPCION"), {61.9, 35.4, 80, 4}).bold());
    t.add(label(QStringLiteral("LOCALIZACIÓN"), {160.6, 35.4, 30, 4}).bold());

    Band& d = def.detail;
    d.height = 4.5;
    // The running number sits left of the first rule, in 1.1..7.7, outside the boxed columns.
    d.add(lineNumber({1.1, 0.5, 6.6, 4}).right());
    d.add(field(QStringLiteral("CANTIDAD"), {9.0, 0.5, 15.1, 4}, ValueType::Integer).center());
    d.add(field(QStringLiteral("CODIGOACTIVO"), {25.7, 0.5, 34.4, 4}));
    d.add(field(QStringLiteral("DESCRIPCIONACTIVO"), {61.1, 0.5, 86.0, 4}));
    d.add(field(QStringLiteral("LOCALIZACION"), {148.4, 0.5, 44.7, 4}).center());
    // Each detail line draws only its top rule. The summary's first rule at y 0 closes the last
    // line's box.
    d.add(hline(8.5, 0, 186.0));
    for (double x : {8.5, 24.6, 60.6, 148.2, 194.5})
        d.add(vline(x, 0, 4.5).stretch());

    Band& s = def.summary;
    s.height = 55.8;
    s.add(hline(8.5, 0, 186.0));
    // OBSERVACIONES is read from the source as a field, so the memo shows the text cardRows puts
    // in every row.
    s.add(memo(QStringLiteral("OBSERVACIONES"), {10.6, 2.1, 180.2, 17.2}));
    // The signature rule spans 68.3..121.2, and the FIRMA caption sits just under it.
    s.add(hline(68.3, 34.7, 52.9));
    s.add(label(QStringLiteral("FIRMA"), {90.5, 35.2, 20, 4}));
    s.add(
        label(QStringLiteral(
                  "NOTA:  En caso de recibo adicional de algún mobiliario o equipo posterior a la emisión e "
                  "la presente tarjeta se deberá adjuntar las tarjetas de adiciones emitidas por el mismo, "
                  "asi como también cuando exista alguna baja de algún bien.  Bajo ninguna circunstancia "
                  "deben ser dañadas o retiradas las etiquetas que contienen la identificación del "
                  "Mobiliario y/o Equipo  a su cargo"),
              {5.0, 40.7, 185.2, 12})
            .wrap());

    def.pageFooter.height = 9.5;
    def.pageFooter.add(systemData(SystemKind::PageNumber, {71.3, 1.3, 40, 5}).size(10).bold().center());
    return def;
}

// Builds `lines` rows that all share the holder, date and observation text. Only the asset columns
// vary, copied from GeneratedAssets columns under the names responsibilityCard expects.
MemorySource cardRows(int lines)
{
    MemorySource src({QStringLiteral("NOMBREEMPLEADO"), QStringLiteral("NOMBREPUESTO"),
                      QStringLiteral("NOMBREUNIDAD"), QStringLiteral("FECHA"),
                      QStringLiteral("OBSERVACIONES"), QStringLiteral("CANTIDAD"),
                      QStringLiteral("CODIGOACTIVO"), QStringLiteral("DESCRIPCIONACTIVO"),
                      QStringLiteral("LOCALIZACION")});
    // Only row-derived values are read, so the card and unit sizes of the generator play no part
    // here.
    GeneratedAssets assets(lines);
    assets.first();
    // The source is advanced in the loop step, after each row is added. Exactly `lines` rows are
    // read, so atEnd is never reached inside the loop.
    for (int i = 0; i < lines; ++i, assets.next())
        src.addRow(
            {QStringLiteral("María José Núñez Peña"), QStringLiteral("Contadora general"),
             QStringLiteral("Administración y finanzas"), QStringLiteral("2014-03-05"),
             QStringLiteral("La silla de la oficina 101 tiene el respaldo dañado; se reportó a mantenimiento "
                            "el día de la entrega y queda pendiente su reparación."),
             assets.value(QStringLiteral("CANTIDAD")), assets.value(QStringLiteral("CODIGO")),
             assets.value(QStringLiteral("DESCRIPCION")), assets.value(QStringLiteral("LOCALIZACION"))});
    return src;
}

} // namespace velmora::bench
