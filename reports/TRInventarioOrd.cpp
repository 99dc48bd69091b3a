/*
 * Defines a family of eight inventory reports as one table of members, each naming its paper,
 * fungible filter, value columns, grouping, totals, rules and column set. statementOf builds a
 * member's SQL from its entry, choosing joins and sort by its grouping. definition lays out the
 * header, headings, groups, detail and totals from the same entry. inventoryReport keeps one
 * TRInventarioOrd per member for the program's life, and memberName and caption feed the
 * catalogue's buttons.
 */
#include "reports/TRInventarioOrd.h"

#include <map>
#include <span>

namespace velmora {

using namespace velmora::printing;

namespace {

// Computed once during static initialization. The money columns point at this string, and every
// total uses it too.
const QString kAmount = currencyMask();
const QString kQuantity = QStringLiteral("###,##0");

// Decides the outer group field, the joins and sort order of the statement, and the page title.
enum class Grouping
{
    ByUnit,
    ByClassification
};

// Decides which columns the employee, group and summary footers sum, and whether those footers
// exist at all.
enum class Totals
{
    None,
    ImporteOnly,
    Values // IMPORTE, RevalAcum, DeprecAcum, ImporteNeto
};

// One column of a member's table. Width is in millimetres, field names the query column the detail
// prints, and a null mask passes an empty mask to the field item.
struct Column
{
    const char* field;
    const char* heading;
    // When set, the first heading goes on the top line and this one under it; when null, the
    // single heading sits on the lower line.
    const char* heading2; // second heading line, under the first
    double width;
    Qt::Alignment align;
    ValueType type;
    const QString* mask;
};

// Aliases used in the alignment column of the tables below.
constexpr Qt::Alignment L = Qt::AlignLeft;
constexpr Qt::Alignment C = Qt::AlignHCenter;
constexpr Qt::Alignment R = Qt::AlignRight;

// Amounts the rows of the difference table print "without mask" get the plain two decimals.
const QString kPlainAmount = QStringLiteral("0.00");

// Widths total 315 mm. columnXs adds a 1 mm gap after each of the first ten columns, so the table
// ends at 325 mm.
const Column kUn[] = {
    {"CODIGO", "Código", nullptr, 30, L, ValueType::Text, nullptr},
    {"CODTARJETA", "Tarjeta", nullptr, 14, C, ValueType::Integer, nullptr},
    {"DESCRIPCION", "Descripción", nullptr, 75, L, ValueType::Text, nullptr},
    {"LOCALIZACION", "Localización", nullptr, 40, C, ValueType::Text, nullptr},
    {"CANTIDAD", "Cantidad", nullptr, 16, R, ValueType::Integer, &kQuantity},
    {"COSTO", "Costo", nullptr, 24, R, ValueType::Money, &kAmount},
    {"IMPORTE", "Importe", nullptr, 26, R, ValueType::Money, &kAmount},
    {"RevalAcum", "Revalua-.", "ciones", 22, R, ValueType::Money, &kAmount},
    {"DeprecAcum", "Deprec. Acum.", nullptr, 24, R, ValueType::Money, &kAmount},
    {"ImporteNeto", "Importe neto", nullptr, 26, R, ValueType::Money, &kAmount},
    {"FECHAINGRESO", "Ingreso", nullptr, 18, C, ValueType::Date, nullptr},
};

// DeprecAcum comes before RevalAcum here, unlike kUn. The totals find their columns by field name,
// so the order does not matter to them. The table ends at 318 + 12 = 330 mm.
const Column kCla[] = {
    {"CODIGO", "Código", nullptr, 26, L, ValueType::Text, nullptr},
    {"CODTARJETA", "Tarjeta", nullptr, 12, C, ValueType::Integer, nullptr},
    {"DESCRIPCION", "Descripción", nullptr, 50, L, ValueType::Text, nullptr},
    {"LOCALIZACION", "Localización", nullptr, 26, C, ValueType::Text, nullptr},
    {"CANTIDAD", "Cantidad", nullptr, 14, R, ValueType::Integer, &kQuantity},
    {"COSTO", "Costo", nullptr, 22, R, ValueType::Money, &kAmount},
    {"IMPORTE", "Importe", nullptr, 24, R, ValueType::Money, &kAmount},
    {"DeprecAcum", "Deprec.", "Acum.", 22, R, ValueType::Money, &kAmount},
    {"RevalAcum", "Revalua-", "ciones", 20, R, ValueType::Money, &kAmount},
    {"ImporteNeto", "Importe neto", nullptr, 24, R, ValueType::Money, &kAmount},
    {"NOMBREEMPLEADO", "Empleado", nullptr, 36, L, ValueType::Text, nullptr},
    {"NOMBREPUESTO", "Puesto", nullptr, 26, L, ValueType::Text, nullptr},
    {"FECHAINGRESO", "Ingreso", nullptr, 16, C, ValueType::Date, nullptr},
};

// No money columns: its member has Totals::None, so no total looks a column up here. The table
// ends at 253 + 6 = 259 mm.
const Column kClaM[] = {
    {"CODIGO", "Código", nullptr, 30, L, ValueType::Text, nullptr},
    {"CODTARJETA", "Tarjeta", nullptr, 14, C, ValueType::Integer, nullptr},
    {"DESCRIPCION", "Descripción", nullptr, 75, L, ValueType::Text, nullptr},
    {"LOCALIZACION", "Localización", nullptr, 40, C, ValueType::Text, nullptr},
    {"CANTIDAD", "Cantidad", nullptr, 16, C, ValueType::Integer, &kQuantity},
    {"NOMBREEMPLEADO", "Empleado", nullptr, 48, L, ValueType::Text, nullptr},
    {"NOMBREPUESTO", "Puesto", nullptr, 30, L, ValueType::Text, nullptr},
};

// The amounts use kPlainAmount, and PORDEPREC prints with no mask. The table ends at 319 + 12 =
// 331 mm.
const Column kClaMB[] = {
    {"CODIGO", "Código", nullptr, 26, L, ValueType::Text, nullptr},
    {"CODTARJETA", "Tarjeta", nullptr, 12, C, ValueType::Integer, nullptr},
    {"DESCRIPCION", "Descripción", nullptr, 55, L, ValueType::Text, nullptr},
    {"LOCALIZACION", "Localización", nullptr, 30, C, ValueType::Text, nullptr},
    {"CANTIDAD", "Cantidad", nullptr, 14, R, ValueType::Integer, &kQuantity},
    {"NOMBREEMPLEADO", "Empleado", nullptr, 40, L, ValueType::Text, nullptr},
    {"FECHAINGRESO", "Fecha de", "Ingreso", 18, C, ValueType::Date, nullptr},
    {"DEPRECDESDE", "Última", "Deprec.", 18, C, ValueType::Date, nullptr},
    {"IMPORTE", "Valor Activo", nullptr, 24, R, ValueType::Money, &kPlainAmount},
    {"DeprecAcum", "Deprec.", "Acumulada", 24, R, ValueType::Money, &kPlainAmount},
    {"ImporteNeto", "Importe Neto", nullptr, 24, R, ValueType::Money, &kPlainAmount},
    {"PORDEPREC", "% Dep.", nullptr, 12, R, ValueType::Double, nullptr},
    {"VALORRESCATE", "Valor de", "rescate", 22, R, ValueType::Money, &kPlainAmount},
};

// The fungible lists: the same columns by unit and by classification.
const Column kFun[] = {
    {"CODIGO", "Código", nullptr, 30, L, ValueType::Text, nullptr},
    {"CODTARJETA", "Tarjeta", nullptr, 14, C, ValueType::Integer, nullptr},
    {"DESCRIPCION", "Descripción", nullptr, 70, L, ValueType::Text, nullptr},
    {"LOCALIZACION", "Localización", nullptr, 40, C, ValueType::Text, nullptr},
    {"CANTIDAD", "Cantidad", nullptr, 16, R, ValueType::Integer, &kQuantity},
    {"COSTO", "Costo", nullptr, 24, R, ValueType::Money, &kAmount},
    {"IMPORTE", "Importe", nullptr, 26, R, ValueType::Money, &kAmount},
    {"NOMBREEMPLEADO", "Empleado", nullptr, 48, L, ValueType::Text, nullptr},
    {"NOMBREPUESTO", "Puesto", nullptr, 36, L, ValueType::Text, nullptr},
    {"FECHAINGRESO", "Ingreso", nullptr, 18, C, ValueType::Date, nullptr},
};

// The compact lists with a rule under every line.
const Column kCompact[] = {
    {"CODIGO", "Código", nullptr, 32, L, ValueType::Text, nullptr},
    {"CANTIDAD", "Cantidad", nullptr, 16, C, ValueType::Integer, &kQuantity},
    {"DESCRIPCION", "Descripción", nullptr, 78, L, ValueType::Text, nullptr},
    {"LOCALIZACION", "Localización", nullptr, 45, L, ValueType::Text, nullptr},
    {"NOMBREEMPLEADO", "Empleado", nullptr, 50, L, ValueType::Text, nullptr},
    {"NOMBREPUESTO", "Puesto", nullptr, 32, L, ValueType::Text, nullptr},
};

// The difference table of the family.
struct Member
{
    // The key memberOf searches for; each value appears once in kMembers.
    InventoryMember member;
    // ASCII name, used as the report's object name and after "btn" in the catalogue button's
    // object name.
    const char* name;
    // UTF-8 text used as the report title and the catalogue button text.
    const char* caption;
    PaperSize paper;
    const char* subtitle; // nullptr: none
    // 0 adds FUNGIBLE = 0 to the statement, 1 adds FUNGIBLE = 1, and -1 adds no filter, so both
    // kinds are listed.
    int fungible;         // 0, 1, or -1 when not tested
    // Only members with this set may list DeprecAcum, RevalAcum or ImporteNeto in their columns,
    // since other queries do not select them.
    bool values;          // the query adds DeprecAcum, RevalAcum, ImporteNeto
    Grouping grouping;
    // Only TRInventarioOrdUn sets it. Its rows are ordered by unit, employee name and card, so
    // each card's lines arrive together.
    bool cardGroup;         // inner group per card, with the employee and position
    // Read only when totals is not None.
    const char* groupTotal; // group footer text; nullptr: no footer
    // Read only when totals is not None; it labels the summary band.
    const char* summaryText;
    // Every field this sums must be one of the member's columns, because the totals index xs with
    // the position columnOf returns.
    Totals totals;
    bool printDateTime;
    // Adds a rule under the headings and makes the detail row 0.6 mm taller to hold a rule under
    // every line.
    bool rules; // thin rules under the headings and every line
    std::span<const Column> columns;
};

// One entry per InventoryMember. The two Letter compact lists and the two "II" lists print no
// totals, and only the two "II" lists omit the print date.
const Member kMembers[] = {
    {InventoryMember::TRInventarioOrdUn, "TRInventarioOrdUn",
     "Inventario ordenado por unidades Op. No Fungibles", PaperSize::Legal, "BIENES NO FUNGIBLES", 0, true,
     Grouping::ByUnit, true, "Subtotal importe por unidad operativa", "Monto total del inventario",
     Totals::Values, true, false, kUn},
    {InventoryMember::TRInventarioOrdCla, "TRInventarioOrdCla",
     "Inventario ordenado por clasificaciones No Fungibles", PaperSize::Legal, "BIENES NO FUNGIBLES", 0, true,
     Grouping::ByClassification, false, "Subtotal importe por clasificación", "Totales", Totals::Values, true,
     false, kCla},
    {InventoryMember::TRInventarioOrdClaM, "TRInventarioOrdClaM",
     "Inventario ordenado por clasificaciones No Fungibles II", PaperSize::Letter, "BIENES NO FUNGIBLES", 0,
     true, Grouping::ByClassification, false, nullptr, nullptr, Totals::None, false, false, kClaM},
    {InventoryMember::TRInventarioOrdClaMB, "TRInventarioOrdClaMB",
     "Inventario ordenado por clasificaciones No Fungibles II (Fecha Ingreso)", PaperSize::Legal,
     "BIENES NO FUNGIBLES", 0, true, Grouping::ByClassification, false, nullptr, nullptr, Totals::None, false,
     false, kClaMB},
    {InventoryMember::TRInventarioOrdClaFun, "TRInventarioOrdClaFun",
     "Inventario ordenado por clasificaciones Fungibles", PaperSize::Legal, "BIENES FUNGIBLES", 1, false,
     Grouping::ByClassification, false, "Subtotal importe por clasificación", "Monto total del inventario",
     Totals::ImporteOnly, true, false, kFun},
    {InventoryMember::TRInventarioOrdUnFun, "TRInventarioOrdUnFun",
     "Inventario ordenado por unidades Op. Fungibles", PaperSize::Legal, nullptr, 1, false, Grouping::ByUnit,
     false, "Subtotal importe por unidad operativa", "Monto total del inventario", Totals::ImporteOnly, true,
     false, kFun},
    {InventoryMember::TRInventarioOrdUnFun2, "TRInventarioOrdUnFun2",
     "Inventario ordenado por unidades Op. Fungibles Compacto", PaperSize::Letter, nullptr, 1, false,
     Grouping::ByUnit, false, nullptr, nullptr, Totals::None, true, true, kCompact},
    {InventoryMember::TRInventarioOrdUnAll, "TRInventarioOrdUnAll",
     "Inventario ordenado por unidades Op. Fungibles y no Fungibles Compacto", PaperSize::Letter,
     "FUNGIBLES Y NO FUNGIBLES", -1, false, Grouping::ByUnit, false, nullptr, nullptr, Totals::None, true,
     true, kCompact},
};

// Linear search over the eight entries. A value found in no entry falls back to the first entry,
// so it would print the by-unit non-fungible report.
const Member& memberOf(InventoryMember m)
{
    for (const Member& s : kMembers)
        if (s.member == m)
            return s;
    return kMembers[0];
}

// The tables hold accented UTF-8 literals such as the headings and captions, so they are read as
// UTF-8. memberName reads its ASCII names as Latin-1.
QString utf8(const char* s)
{
    return QString::fromUtf8(s);
}

// Left edges of the columns, one millimetre apart.
std::vector<double> columnXs(std::span<const Column> columns)
{
    // Example for kCompact: the left edges are 0, 33, 50, 129, 175 and 226, each one the previous
    // edge plus that column's width plus 1.
    std::vector<double> xs;
    double x = 0;
    for (const Column& c : columns) {
        xs.push_back(x);
        x += c.width + 1;
    }
    return xs;
}

constexpr double kLine = 4;          // height of a printed line of 8 pt items
// Room for the company block and the title at y 17 and subtitle at 22.5; each is 5.5 high, so the
// subtitle ends at 28, inside the 29 mm.
constexpr double kHeaderHeight = 29; // company block, titles
constexpr double kHeadingHeight = 9; // column headings, two lines where needed

} // namespace

TRInventarioOrd::TRInventarioOrd(InventoryMember member, QObject* parent)
    : ReportForm(parent), m_member(member)
{
    // The object name equals the member's table name, for example "TRInventarioOrdUn".
    setObjectName(memberName(member));
}

QString TRInventarioOrd::memberName(InventoryMember member)
{
    return QString::fromLatin1(memberOf(member).name);
}

QString TRInventarioOrd::caption(InventoryMember member)
{
    return utf8(memberOf(member).caption);
}

// The select list is the same for every member, so any member can print any column from it. Only
// the value columns, joins, fungible filter and sort depend on the member's entry.
QString TRInventarioOrd::statementOf(InventoryMember member)
{
    const Member& s = memberOf(member);
    QString sql = QStringLiteral(
        "select DTRESP.CODTARJETA, DTRESP.CODCLASI, DTRESP.CODIGO, DTRESP.DESCRIPCION, DTRESP.LOCALIZACION, "
        "DTRESP.LOCALIZACIONANT, DTRESP.CANTIDAD, DTRESP.COSTO, DTRESP.IMPORTE, DTRESP.FUNGIBLE, "
        "DTRESP.DEPRECIABLE, DTRESP.OPERADO, DTRESP.PORDEPREC, DTRESP.VALORRESCATE, DTRESP.FECHAINGRESO, "
        "DTRESP.DEPRECDESDE, DTRESP.CAMBIO, DTRESP.RETIRADO, DTRESP.CODIGORETIRO, DTRESP.SELECCIONADO, "
        "DTRESP.FECHARETIRO, CLASIFICACIONES.CLASIFICACION as NOMBRECLASIFICACION, "
        "EMPLEADOS.NOMBRE as NOMBREEMPLEADO, PUESTOS.NOMBREPUESTO, EMPLEADOS.UNIDADOP, "
        "UNIDADOP.NOMBREUNIDAD");
    // These three columns are added only for members whose tables use them.
    if (s.values)
        sql += QStringLiteral(", DTRESP.DeprecAcum, DTRESP.RevalAcum, DTRESP.ImporteNeto");
    // The line's unit is its card holder's present unit.
    if (s.grouping == Grouping::ByUnit) {
        // Employees first, in their unit's order, then their cards and each card's lines by the card's
        // index: the rows come out sorted by unit already and the engine sorts one unit at a time, so
        // the first page is read without sorting every line of the inventory first. (The cross joins
        // keep that order of reading in SQLite; a server plans the same joins as it sees fit.)
        sql += QStringLiteral(" from EMPLEADOS cross join TRESP cross join DTRESP"
                              " inner join PUESTOS on PUESTOS.CODPUESTO = EMPLEADOS.PUESTO"
                              " inner join UNIDADOP on UNIDADOP.CODUNIDAD = EMPLEADOS.UNIDADOP"
                              " inner join CLASIFICACIONES on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI"
                              " where TRESP.EMPLEADO = EMPLEADOS.CODEMPLEADO"
                              " and DTRESP.CODTARJETA = TRESP.CODTARJETA"
                              " and DTRESP.OPERADO = 1 and DTRESP.RETIRADO = 0");
    } else {
        // Every join is inner, so a line whose card, employee, position, unit or classification
        // row is missing does not appear. The same holds for the by-unit branch through its where
        // clause and inner joins.
        sql += QStringLiteral(" from DTRESP"
                              " inner join TRESP on TRESP.CODTARJETA = DTRESP.CODTARJETA"
                              " inner join EMPLEADOS on EMPLEADOS.CODEMPLEADO = TRESP.EMPLEADO"
                              " inner join PUESTOS on PUESTOS.CODPUESTO = EMPLEADOS.PUESTO"
                              " inner join UNIDADOP on UNIDADOP.CODUNIDAD = EMPLEADOS.UNIDADOP"
                              " inner join CLASIFICACIONES on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI"
                              " where DTRESP.OPERADO = 1 and DTRESP.RETIRADO = 0");
    }
    // For example, TRInventarioOrdUnAll has -1 and gets no FUNGIBLE condition, while
    // TRInventarioOrdUnFun has 1.
    if (s.fungible >= 0)
        sql += s.fungible ? QStringLiteral(" and DTRESP.FUNGIBLE = 1")
                          : QStringLiteral(" and DTRESP.FUNGIBLE = 0");
    // Card and line number only settle the order among lines of one employee name, so that each card's
    // lines stay together under their own heading.
    sql += s.grouping == Grouping::ByUnit
               ? QStringLiteral(
                     " order by EMPLEADOS.UNIDADOP, EMPLEADOS.NOMBRE, DTRESP.CODTARJETA, DTRESP.CODDETALLE")
               : QStringLiteral(
                     " order by DTRESP.CODCLASI, EMPLEADOS.NOMBRE, DTRESP.CODTARJETA, DTRESP.CODDETALLE");
    return sql;
}

// Builds the whole layout from the member's entry. The company data only feeds the header's
// company block.
ReportDefinition TRInventarioOrd::definition(const CompanyData& company) const
{
    const Member& s = memberOf(m_member);
    ReportDefinition r;
    r.title = utf8(s.caption);
    r.page.paper = s.paper;
    // Every member prints landscape with 10 mm margins on all sides.
    r.page.orientation = Orientation::Landscape;
    r.page.margins = QMarginsF(10, 10, 10, 10);
    // The page header repeats on the first page too, and the page footer appears on the last page
    // as well.
    r.pageHeaderOnFirstPage = true;
    r.pageFooterOnLastPage = true;
    // The printable width. It centres the page number and titles and puts the company block and
    // print date at its right edge.
    const double width = r.page.contentRect().width();
    const std::vector<double> xs = columnXs(s.columns);
    // Returns -1 when the member has no such column.
    auto columnOf = [&](const char* field) -> int {
        for (size_t i = 0; i < s.columns.size(); ++i)
            if (qstrcmp(s.columns[i].field, field) == 0)
                return int(i);
        return -1;
    };

    // Page header.
    Band& ph = r.pageHeader;
    ph.height = kHeaderHeight;
    // The returned foot is at least 12.6 mm. With the minimum, the print date occupies 12.6 to
    // 16.6 mm in the right 120 mm, just above the title at 17.
    const double companyFoot = addCompanyBlock(ph, company, width);
    // The page number sits in a 40 mm box centred on the page at the top.
    ph.add(
        systemData(SystemKind::PageNumber, QRectF(width / 2 - 20, 0, 40, kLine), QStringLiteral("Página %1"))
            .center()
            .named(QStringLiteral("PAGINA")));
    if (s.printDateTime)
        ph.add(systemData(SystemKind::PrintDateTime,
                          QRectF(width - kCompanyWidth, companyFoot, kCompanyWidth, kLine))
                   .right()
                   .named(QStringLiteral("FECHAIMPRESION")));
    const QString title = s.grouping == Grouping::ByUnit
                              ? QStringLiteral("INVENTARIO ORDENADO POR UNIDAD OPERATIVA")
                              : QStringLiteral("INVENTARIO ORDENADO POR CLASIFICACIÓN");
    ph.add(label(title, QRectF(0, 17, width, 5.5)).size(12).bold().center().named(QStringLiteral("TITULO")));
    if (s.subtitle)
        ph.add(label(utf8(s.subtitle), QRectF(0, 22.5, width, 5.5))
                   .size(12)
                   .bold()
                   .center()
                   .named(QStringLiteral("SUBTITULO")));
    // Column headings in their own band, which the exports read as the headings row.
    Band& ch = r.columnHeader;
    // A one-line heading sits at 3.5, the same height as the lower line of two-line headings, so
    // all headings share a bottom line. The two lines overlap by 0.5 mm within the 9 mm band.
    ch.height = kHeadingHeight;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        const Column& c = s.columns[i];
        if (c.heading2) {
            ch.add(label(utf8(c.heading), QRectF(xs[i], 0, c.width, kLine)).bold().align(c.align));
            ch.add(label(utf8(c.heading2), QRectF(xs[i], 3.5, c.width, kLine)).bold().align(c.align));
        } else {
            ch.add(label(utf8(c.heading), QRectF(xs[i], 3.5, c.width, kLine)).bold().align(c.align));
        }
    }
    // The right edge of the last column. For kCompact this is 226 + 32 = 258 mm.
    const double tableWidth = xs.back() + s.columns.back().width;
    // The rule sits at 8.2 mm, near the foot of the 9 mm heading band.
    if (s.rules)
        ch.add(hline(0, kHeadingHeight - 0.8, tableWidth, 0.1));

    // Groups: the unit or the classification, and in the fullest member each card within its unit.
    Group& outer =
        r.addGroup(s.grouping == Grouping::ByUnit ? QStringLiteral("UNIDADOP") : QStringLiteral("CODCLASI"));
    outer.printWhenEmpty = false;
    outer.header.height = 6;
    if (s.grouping == Grouping::ByUnit) {
        // Unit code in a 14 mm box, then its name from x 15. The classification branch uses a 24
        // mm code box and starts the name at 25.
        outer.header.add(field(QStringLiteral("UNIDADOP"), QRectF(0, 1.5, 14, kLine), ValueType::Integer)
                             .bold()
                             .underline());
        outer.header.add(
            field(QStringLiteral("NOMBREUNIDAD"), QRectF(15, 1.5, 150, kLine)).bold().underline());
    } else {
        outer.header.add(field(QStringLiteral("CODCLASI"), QRectF(0, 1.5, 24, kLine)).bold().underline());
        outer.header.add(
            field(QStringLiteral("NOMBRECLASIFICACION"), QRectF(25, 1.5, 150, kLine)).bold().underline());
    }
    // Stays null for every member but the by-unit non-fungible report; the footer code below
    // checks it.
    Group* card = nullptr;
    if (s.cardGroup) {
        card = &r.addGroup(QStringLiteral("CODTARJETA"));
        card->printWhenEmpty = false;
        card->header.height = 5;
        // Labels and names alternate along the band: "Empleado" at x 4 with the name at 19,
        // "Puesto" at 112 with the position at 124.
        card->header.add(label(QStringLiteral("Empleado"), QRectF(4, 0.5, 15, kLine)).bold());
        card->header.add(field(QStringLiteral("NOMBREEMPLEADO"), QRectF(19, 0.5, 90, kLine)).bold());
        card->header.add(label(QStringLiteral("Puesto"), QRectF(112, 0.5, 12, kLine)).bold());
        card->header.add(field(QStringLiteral("NOMBREPUESTO"), QRectF(124, 0.5, 90, kLine)).bold());
    }

    // Detail.
    Band& d = r.detail;
    // Every cell is one 4 mm line high, and the mask is empty where the column has none.
    d.height = kLine;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        const Column& c = s.columns[i];
        Item& item = d.add(field(QString::fromLatin1(c.field), QRectF(xs[i], 0, c.width, kLine), c.type,
                                 c.mask ? *c.mask : QString())
                               .align(c.align));
        // Long descriptions and places wrap inside their column; the row grows.
        if (c.type == ValueType::Text)
            item.wrap();
    }
    if (s.rules) {
        // Rule at 4.3 mm, 0.3 below the text line, in a row 4.6 mm high.
        d.height = kLine + 0.6;
        d.add(hline(0, kLine + 0.3, tableWidth, 0.1).stretch());
    }

    // Totals under their columns; amounts may run a little to the left of a narrow column.
    std::vector<const char*> summed;
    // Every listed field must be present in the member's columns; the Values list matches the
    // columns that kUn and kCla carry.
    if (s.totals == Totals::ImporteOnly)
        summed = {"IMPORTE"};
    else if (s.totals == Totals::Values)
        summed = {"IMPORTE", "RevalAcum", "DeprecAcum", "ImporteNeto"};
    // The start values are replaced by the summed columns' extremes. For kUn, IMPORTE starts at
    // 205 and ImporteNeto ends at 280 + 26 = 306, so firstSum is 205 and lastSum is 306.
    double firstSum = width;
    double lastSum = 0;
    for (const char* f : summed) {
        const int i = columnOf(f);
        firstSum = std::min(firstSum, xs[size_t(i)]);
        lastSum = std::max(lastSum, xs[size_t(i)] + s.columns[size_t(i)].width);
    }
    auto totals = [&](Band& band, const QString& text, double y, bool rule) {
        // The caption is right-aligned in a 100 mm box ending 6 mm left of the first summed
        // column. For kUn that box spans 99 to 199.
        band.add(label(text, QRectF(firstSum - 106, y, 100, kLine)).bold().right());
        for (const char* f : summed) {
            const int i = columnOf(f);
            const double w = s.columns[size_t(i)].width;
            // Each total is right-aligned in a 30 mm box ending at its column's right edge. A 26
            // mm IMPORTE column lets the amount start 4 mm to its left.
            band.add(sum(QString::fromLatin1(f), QRectF(xs[size_t(i)] + w - 30, y, 30, kLine),
                         ValueType::Money, kAmount)
                         .bold()
                         .right()
                         .named(QString::fromLatin1(f)));
        }
        // A thin rule over the totals, from 4 mm left of the first summed column to the last one's
        // right edge. For kUn it spans 201 to 306.
        if (rule)
            band.add(hline(firstSum - 4, 0.4, lastSum - firstSum + 4, 0.1));
    };
    if (s.totals != Totals::None) {
        // Only the by-unit non-fungible report has cards, so only it prints a subtotal per
        // employee.
        if (card) {
            card->footer.height = 5.5;
            totals(card->footer, QStringLiteral("Subtotal por empleado"), 1, true);
        }
        if (s.groupTotal) {
            // In the shown table, every member with totals also has a group total text, so it also
            // gets this footer.
            outer.footer.height = 7;
            totals(outer.footer, utf8(s.groupTotal), 1.5, true);
        }
        // The grand totals print at y 2 under a heavier 0.3 mm rule at 0.8, in place of the thin
        // rule the footers draw.
        r.summary.height = 9;
        totals(r.summary, utf8(s.summaryText), 2, false);
        r.summary.add(hline(firstSum - 4, 0.8, lastSum - firstSum + 4, 0.3));
    }
    return r;
}

TRInventarioOrd& inventoryReport(InventoryMember member)
{
    // Reports are made on first request with no parent and kept in this static map; nothing here
    // deletes them. Each later call for the same member returns the same object, so its query and
    // reader are reused.
    static std::map<int, TRInventarioOrd*> made;
    auto it = made.find(int(member));
    if (it == made.end())
        it = made.emplace(int(member), new TRInventarioOrd(member)).first;
    return *it->second;
}

} // namespace velmora
