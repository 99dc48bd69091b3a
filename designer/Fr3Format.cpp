/*
 * Implements the rules for reading and writing the template format. These rules sort element tags
 * into bands, drawable kinds and undrawn property or list elements. They read numbers written with
 * either a comma or a dot and write them back with a chosen separator. They convert packed integer
 * colours to and from QColor, and find an element's font by walking up its parent chain. The
 * lookup tables are function-local statics, built on first use and shared by every later call.
 */
#include "Fr3Format.h"

#include "TemplateDocument.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Fr3 {

namespace {
// isBand and bandTitle both use this one table, so a tag added here becomes a band and gets a
// title at the same time.
const QHash<QString, QString>& bandNames()
{
    static const QHash<QString, QString> names = {
        {u"TfrxReportTitle"_s, u"Título del reporte"_s},
        {u"TfrxReportSummary"_s, u"Resumen del reporte"_s},
        {u"TfrxPageHeader"_s, u"Encabezado de página"_s},
        {u"TfrxPageFooter"_s, u"Pie de página"_s},
        {u"TfrxColumnHeader"_s, u"Encabezado de columna"_s},
        {u"TfrxColumnFooter"_s, u"Pie de columna"_s},
        {u"TfrxMasterData"_s, u"Datos maestros"_s},
        {u"TfrxDetailData"_s, u"Datos de detalle"_s},
        {u"TfrxSubdetailData"_s, u"Datos de subdetalle"_s},
        {u"TfrxDataBand4"_s, u"Datos nivel 4"_s},
        {u"TfrxDataBand5"_s, u"Datos nivel 5"_s},
        {u"TfrxDataBand6"_s, u"Datos nivel 6"_s},
        {u"TfrxHeader"_s, u"Encabezado"_s},
        {u"TfrxFooter"_s, u"Pie"_s},
        {u"TfrxGroupHeader"_s, u"Encabezado de grupo"_s},
        {u"TfrxGroupFooter"_s, u"Pie de grupo"_s},
        {u"TfrxChild"_s, u"Hija"_s},
        {u"TfrxOverlay"_s, u"Superpuesta"_s},
        {u"TfrxVerticalBand"_s, u"Vertical"_s},
    };
    return names;
}
} // namespace

bool isBand(const QString& tag)
{
    return bandNames().contains(tag);
}

QString bandTitle(const QString& tag)
{
    // An unlisted tag is its own title, so a new band kind still shows up with its raw tag.
    return bandNames().value(tag, tag);
}

Kind kindOf(const QString& tag)
{
    static const QHash<QString, Kind> kinds = {
        {u"TfrxReport"_s, Kind::Report},         {u"TfrxReportPage"_s, Kind::Page},
        {u"TfrxDialogPage"_s, Kind::DialogPage}, {u"TfrxDataPage"_s, Kind::DataPage},
        {u"TfrxMemoView"_s, Kind::Memo},         {u"TfrxSysMemoView"_s, Kind::Memo},
        {u"TfrxDMPMemoView"_s, Kind::Memo},      {u"TfrxRichView"_s, Kind::Memo},
        {u"TfrxLineView"_s, Kind::Line},         {u"TfrxDMPLineView"_s, Kind::Line},
        {u"TfrxShapeView"_s, Kind::Shape},       {u"TfrxPictureView"_s, Kind::Picture},
        {u"TfrxBarCodeView"_s, Kind::Barcode},   {u"TfrxBarcode2DView"_s, Kind::Barcode},
        {u"TfrxSubreport"_s, Kind::Subreport},   {u"TfrxCheckBoxView"_s, Kind::CheckBox},
    };
    // The band test runs before the table lookup, so every tag in bandNames comes back as
    // Kind::Band.
    if (isBand(tag))
        return Kind::Band;
    const auto it = kinds.constFind(tag);
    if (it != kinds.constEnd())
        return *it;
    // Property elements such as <TfrxMemoView.Memo> and lists such as <Datasets> are not drawn.
    if (tag.contains(u'.') || !tag.startsWith(u"Tfrx"))
        return Kind::Other;
    // A tag that starts with "Tfrx", has no dot and is in neither table lands here; for example,
    // "TfrxFoo" gives Unknown, but "Datasets" gives Other.
    return Kind::Unknown;
}

double toNumber(const QString& text, double fallback)
{
    bool ok = false;
    QString t = text.trimmed();
    // Turning the comma into a dot lets "12,5" read as 12.5; text that has both marks, such as
    // "1,234.5", becomes "1.234.5", fails to parse and returns the fallback.
    t.replace(u',', u'.');
    const double v = t.toDouble(&ok);
    // "nan", "inf" and numbers far past any page (a billion pixels is 264 km) are typing slips;
    // kept within this range, every size, position and code read from them stays an ordinary
    // number, also where it becomes an int.
    constexpr double kLimit = 1e9;
    // Examples: "1e12" gives 1e9, "-3,5" gives -3.5, and "abc" or "inf" give the fallback.
    return ok && std::isfinite(v) ? std::clamp(v, -kLimit, kLimit) : fallback;
}

QString fromNumber(double value, QChar separator)
{
    // Magnitudes below 5e-9 become exactly 0, so tiny leftovers from arithmetic print as "0".
    if (std::abs(value) < 5e-9)
        value = 0;
    // Eight fixed decimals are trimmed of trailing zeros, then of a bare point. For example, 12.5
    // gives "12.50000000", then "12.5", and 3 gives "3.00000000", then "3.".
    QString s = QString::number(value, 'f', 8);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    // This catches any negative value that rounds to zero at eight decimals, so the file never
    // gets "-0".
    if (s == u"-0"_s)
        s = u"0"_s;
    // The separator goes in last, so with ',' the value 12.5 is written as "12,5".
    s.replace(u'.', separator);
    return s;
}

// For example, if the current value is "10,5", the new one also uses a comma; if it is "10" or
// empty, the document's usual separator decides.
QChar separatorFor(const TemplateDocument& doc, int element, const QString& name)
{
    const QString current = doc.element(element).value(name);
    if (current.contains(u','))
        return u',';
    if (current.contains(u'.'))
        return u'.';
    return doc.decimalSeparator();
}

bool colorIsNone(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    // Text that is not an integer also counts as no colour, so an empty value means none.
    return !ok || v == kClNone;
}

QColor toColor(const QString& text, const QColor& fallback)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v == kClNone)
        return fallback;
    if (v < 0) {
        // System colours: window and button faces are light, everything else is text-like.
        const int index = int(v & 0xFF);
        if (index == 5)
            return Qt::white;
        if (index == 15)
            return QColor(240, 240, 240);
        return Qt::black;
    }
    // The low byte is red, the next is green and the third is blue, so 255 is pure red and
    // 16711680 is pure blue.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QString fromColor(const QColor& color)
{
    // An invalid QColor is written as clNone, which is how the panel's "Ninguno" choice
    // round-trips.
    if (!color.isValid())
        return QString::number(kClNone);
    // This is the inverse of toColor, so QColor(0, 128, 0) is written as 32768.
    return QString::number(qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16));
}

namespace {
// Objects usually carry their own Font.* attributes; those that do not print with their band's
// or page's font.
int fontSource(const TemplateDocument& doc, int element)
{
    // The walk follows parent indices until one is negative; the first element that has Font.Name
    // supplies every other Font.* value too.
    for (int e = element; e >= 0; e = doc.element(e).parent)
        if (doc.element(e).has(u"Font.Name"))
            return e;
    return -1;
}
} // namespace

QFont fontOf(const TemplateDocument& doc, int element)
{
    // Arial at 13 px is used when no element up the chain has Font.Name.
    QFont font(u"Arial"_s);
    font.setPixelSize(13);
    const int src = fontSource(doc, element);
    if (src < 0)
        return font;
    const auto& e = doc.element(src);
    font.setFamily(e.value(u"Font.Name", u"Arial"_s));
    // The stored height is usually negative, as the default -13 shows. Its absolute value is used,
    // so "-16" gives 16 px, and "0" is raised to 1 px.
    const int h = std::abs(int(toNumber(e.value(u"Font.Height", u"-13"_s), -13)));
    font.setPixelSize(std::max(1, h));
    // The style is a bit set: 1 is bold, 2 italic, 4 underline and 8 strike-out, so 3 gives bold
    // italic.
    const int style = int(toNumber(e.value(u"Font.Style", u"0"_s)));
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    return font;
}

QColor fontColorOf(const TemplateDocument& doc, int element)
{
    const int src = fontSource(doc, element);
    // The colour comes from the same element that supplies the font, so the two never come from
    // different ancestors.
    return src < 0 ? QColor(Qt::black) : toColor(doc.element(src).value(u"Font.Color", u"0"_s), Qt::black);
}

QString styleText(int style)
{
    QStringList parts;
    if (style & 1)
        parts << u"Negrita"_s;
    if (style & 2)
        parts << u"Cursiva"_s;
    if (style & 4)
        parts << u"Subrayado"_s;
    if (style & 8)
        parts << u"Tachado"_s;
    // Bits above 8 are ignored, and 0 reads "Normal"; for example, 5 gives "Negrita + Subrayado".
    return parts.isEmpty() ? u"Normal"_s : parts.join(u" + "_s);
}

QString frameText(int typ)
{
    // When all four low bits are set, one label replaces the four-part list; for example, 5 gives
    // "Izquierda + Arriba".
    if ((typ & 15) == 15)
        return u"Todos los bordes"_s;
    QStringList parts;
    if (typ & 1)
        parts << u"Izquierda"_s;
    if (typ & 2)
        parts << u"Derecha"_s;
    if (typ & 4)
        parts << u"Arriba"_s;
    if (typ & 8)
        parts << u"Abajo"_s;
    return parts.isEmpty() ? u"Sin borde"_s : parts.join(u" + "_s);
}

} // namespace Fr3
