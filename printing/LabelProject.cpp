/*
 * Turns a label-project JSON file into a LabelProject, checking everything before any label is
 * printed. loadLabelProject reads the file with size and I/O checks and hands the bytes to
 * parseLabelProject. That function parses the JSON, checks the root keys and version, then calls
 * readReport for each entry of "reports"; readReport uses readPaper, a sheet-fit check and
 * readItem for each element of "items". Every check goes through a Reader, which wraps one JSON
 * object with the file path and a trail of where it sits, so a failure throws a LabelProjectError
 * naming the file and the place. The first problem stops the load and nothing partial is returned.
 */
#include "printing/LabelProject.h"

#include "printing/TextMetrics.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace velmora::printing {

namespace {

// Lets sizes pass that exceed a limit only by rounding. Example: on a 50 mm label, an item at x 0
// with width 50.004 still fits, since 50.004 <= 50.01.
constexpr double Tolerance = 0.01; // mm: rounding of sizes written with two decimals

// Limits far past any real label, so that a slip of the keyboard ("1e308", a pasted document)
// is reported instead of overflowing the page model or keeping the program busy for minutes.
constexpr double MaxLength = 5080;  // mm: 200 inches, the largest page a PDF holds
constexpr double MinPaper = 5;      // mm: a side narrower than any label roll
constexpr double MaxPen = 10;       // mm
constexpr double MinFontSize = 1;   // pt
constexpr double MaxFontSize = 400; // pt
constexpr qsizetype MaxText = 1000; // characters of one text value
// One MiB. It is checked against the file size before reading and again against the bytes in
// parseLabelProject, so callers that pass bytes directly are also limited.
constexpr qint64 MaxFileSize = 1024 * 1024;

// A name or value repeated in a message, cut so that a pasted page does not fill the message box.
QString shown(const QString& s)
{
    // Example: a 50-character name shows as its first 40 characters plus an ellipsis; a name of 40
    // or fewer is shown whole.
    constexpr qsizetype Shown = 40;
    return s.size() <= Shown ? s : s.left(Shown) + QStringLiteral("…");
}

// Maps Qt's parse error codes to phrases for the user. Several codes share one phrase, and any
// code not listed gets the generic syntax message.
QString syntaxError(QJsonParseError::ParseError e)
{
    switch (e) {
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("falta cerrar un objeto con \"}\" o una coma entre sus claves");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("falta \":\" después de un nombre");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("falta cerrar una lista con \"]\" o una coma entre sus elementos");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("falta una coma entre dos valores");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("hay un valor no válido");
    case QJsonParseError::TerminationByNumber:
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("hay un número mal escrito");
    case QJsonParseError::IllegalEscapeSequence:
    case QJsonParseError::IllegalUTF8String:
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("hay un texto mal escrito o sin cerrar");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("hay texto de más después del final");
    default:
        return QStringLiteral("error de sintaxis");
    }
}

// Rounds the size up to whole KB. Example: 1,048,577 bytes gives (1,048,577 + 1023) / 1024 = 1025
// KB against the limit of 1024 KB.
QString tooBig(const QString& path, qint64 bytes)
{
    return QStringLiteral("El archivo de etiquetas \"%1\" no es válido: pesa %2 KB y un archivo de etiquetas "
                          "no puede pesar más de %3 KB.")
        .arg(path)
        .arg((bytes + 1023) / 1024)
        .arg(MaxFileSize / 1024);
}

// Reads one JSON object, knowing where it sits in the file for the messages.
class Reader
{
public:
    // The `where` trail grows as object() descends, for example `reporte "X", "paper"`, so every
    // message says where the bad value sits.
    Reader(const QString& path, const QJsonObject& object, QString where)
        : m_path(path), m_obj(object), m_where(std::move(where))
    {
    }

    // Always throws, which lets helpers such as readAlignment end on a fail() call without a
    // return. An empty trail gives a message with no place prefix.
    [[noreturn]] void fail(const QString& what) const
    {
        const QString where = m_where.isEmpty() ? QString() : m_where + QStringLiteral(": ");
        throw LabelProjectError(
            QStringLiteral("El archivo de etiquetas \"%1\" no es válido: %2%3.").arg(m_path, where, what));
    }

    // Every key must be one the format knows: a misspelt key would otherwise be silently ignored.
    void allowOnly(std::initializer_list<const char*> keys) const
    {
        // Compares each key in the object with the allowed list. An empty object, such as the one
        // object() returns for a missing optional key, passes trivially.
        for (auto it = m_obj.begin(); it != m_obj.end(); ++it) {
            bool known = false;
            for (const char* k : keys)
                known = known || it.key() == QLatin1String(k);
            if (!known)
                fail(QStringLiteral("clave desconocida \"%1\"").arg(shown(it.key())));
        }
    }

    // Only presence is checked. A key written as null counts as present, and string() and number()
    // then reject it as the wrong type instead of using the fallback.
    bool has(const char* key) const { return m_obj.contains(QLatin1String(key)); }
    QJsonValue value(const char* key) const { return m_obj.value(QLatin1String(key)); }

    // A missing key yields the fallback unless `required`. A present key must be a string of at
    // most MaxText characters; an empty string is accepted, and readAlignment treats it as absent.
    QString string(const char* key, const QString& fallback = {}, bool required = false) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined()) {
            if (required)
                fail(QStringLiteral("falta la clave \"%1\"").arg(QLatin1String(key)));
            return fallback;
        }
        if (!v.isString())
            fail(QStringLiteral("\"%1\" debe ser un texto").arg(QLatin1String(key)));
        const QString s = v.toString();
        // size() counts UTF-16 units, so a character outside the Basic Multilingual Plane counts
        // as two toward MaxText.
        if (s.size() > MaxText)
            fail(QStringLiteral("\"%1\" tiene %2 caracteres y un texto no puede tener más de %3")
                     .arg(QLatin1String(key))
                     .arg(s.size())
                     .arg(MaxText));
        return s;
    }

    // A number of `unit` between `min` (or above zero when `positive`) and `max`.
    double number(const char* key, double fallback, bool required = false, bool positive = false,
                  double max = MaxLength, const QString& unit = QStringLiteral("mm"), double min = 0) const
    {
        // The checks run in a fixed order: missing, type, negative, zero when `positive`, above
        // `max`, below `min`; the first one that fails is the one reported.
        const QJsonValue v = value(key);
        if (v.isUndefined()) {
            if (required)
                fail(QStringLiteral("falta la clave \"%1\"").arg(QLatin1String(key)));
            return fallback;
        }
        if (!v.isDouble())
            fail(QStringLiteral("\"%1\" debe ser un número").arg(QLatin1String(key)));
        const double d = v.toDouble();
        if (d < 0)
            fail(QStringLiteral("\"%1\" no puede ser negativo (%2)").arg(QLatin1String(key)).arg(d));
        // Example: "width": 0 passes the negative check but fails here when `positive` is set.
        if (positive && d <= 0)
            fail(QStringLiteral("\"%1\" debe ser mayor que cero").arg(QLatin1String(key)));
        // integer() and the version check pass an empty unit, so their messages show bare numbers.
        const QString u = unit.isEmpty() ? QString() : u' ' + unit;
        if (!(d <= max)) // also what the parser may make of a number past the double's range
            fail(QStringLiteral("\"%1\" de %2%3 supera el máximo de %4%3")
                     .arg(QLatin1String(key))
                     .arg(d)
                     .arg(u)
                     .arg(max));
        // Because `min` is checked last, a negative paper side reports the negative message, while
        // a paper width of 3 against MinPaper 5 reports this one.
        if (d < min)
            fail(QStringLiteral("\"%1\" de %2%3 es menor que el mínimo de %4%3")
                     .arg(QLatin1String(key))
                     .arg(d)
                     .arg(u)
                     .arg(min));
        return d;
    }

    int integer(const char* key, int fallback, int min) const
    {
        // Reuses number() with no upper limit and no unit, then applies its own cap of 1000. So
        // "across": 2000 gets the integer message rather than one in mm. The fallback is returned
        // unchecked when the key is missing.
        const double d = number(key, fallback, false, false, std::numeric_limits<double>::max(), {});
        // Example with min 1: 2.5 fails as not whole, 0 fails as below min, and 1000 passes.
        if (d != std::floor(d) || d < min || d > 1000)
            fail(QStringLiteral("\"%1\" debe ser un número entero de %2 a 1000")
                     .arg(QLatin1String(key))
                     .arg(min));
        return int(d);
    }

    // Never required. Any non-boolean, including 0 or 1, is refused.
    bool boolean(const char* key, bool fallback) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            fail(QStringLiteral("\"%1\" debe ser true o false").arg(QLatin1String(key)));
        return v.toBool();
    }

    // A missing optional key gives a Reader over an empty object with the same trail, so later
    // reads return their fallbacks; readReport uses this for "sheet".
    Reader object(const char* key, bool required) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined() && !required)
            return Reader(m_path, {}, m_where);
        if (!v.isObject())
            fail(v.isUndefined() ? QStringLiteral("falta la clave \"%1\"").arg(QLatin1String(key))
                                 : QStringLiteral("\"%1\" debe ser un objeto { }").arg(QLatin1String(key)));
        const QString inner = QStringLiteral("\"%1\"").arg(QLatin1String(key));
        // Nested places are joined with ", " after the parent's trail.
        return Reader(m_path, v.toObject(),
                      m_where.isEmpty() ? inner : m_where + QStringLiteral(", ") + inner);
    }

    const QJsonObject& json() const { return m_obj; }
    const QString& where() const { return m_where; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    QJsonObject m_obj;
    QString m_where;
};

// Without a "font" key, the FontSpec defaults are kept whole. With one, family and size default to
// FontSpec's values, but the style flags default to false.
FontSpec readFont(const Reader& item)
{
    FontSpec f;
    if (!item.has("font"))
        return f;
    const Reader r = item.object("font", true);
    r.allowOnly({"family", "size", "bold", "italic", "underline"});
    f.family = r.string("family", f.family);
    // The size must be above zero and between 1 and 400 pt.
    f.pointSize = r.number("size", f.pointSize, false, true, MaxFontSize, QStringLiteral("pt"), MinFontSize);
    f.bold = r.boolean("bold", false);
    f.italic = r.boolean("italic", false);
    f.underline = r.boolean("underline", false);
    return f;
}

// Matching ignores case because of toLower. A missing or empty "align" returns the fallback, and
// the error message shows the lowered text.
Qt::Alignment readAlignment(const Reader& item, Qt::Alignment fallback)
{
    const QString a = item.string("align").toLower();
    if (a.isEmpty())
        return fallback;
    if (a == QLatin1String("left"))
        return Qt::AlignLeft;
    if (a == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (a == QLatin1String("right"))
        return Qt::AlignRight;
    item.fail(QStringLiteral("alineación desconocida \"%1\" (se admiten left, center y right)").arg(a));
}

// The field is required and must equal one of labelFields() exactly, with case mattering.
QString readField(const Reader& item)
{
    const QString f = item.string("field", {}, true);
    if (!labelFields().contains(f))
        item.fail(QStringLiteral("campo desconocido \"%1\" (se admiten %2)")
                      .arg(f, labelFields().join(QStringLiteral(", "))));
    return f;
}

// A code of one character, or of the only length the symbology takes, to check the box.
QString sampleCode(Symbology s)
{
    switch (s) {
    case Symbology::Ean13:
        return QStringLiteral("000000000000");
    case Symbology::UpcA:
        return QStringLiteral("00000000000");
    case Symbology::Codabar:
        return QStringLiteral("A0A");
    case Symbology::Interleaved2of5:
        return QStringLiteral("00");
    default:
        return QStringLiteral("0");
    }
}

// The item's type decides which keys are allowed. Lines are read with their own keys and returned
// early; every other kind is a box read by the shared code below.
LabelItem readItem(const Reader& r, const QSizeF& label)
{
    LabelItem it;
    const QString type = r.string("type", {}, true);
    // The table is built once, on the first call. Type names are compared case-sensitively, unlike
    // "align".
    static const QList<std::pair<QString, LabelItemKind>> kinds{
        {QStringLiteral("barcode"), LabelItemKind::Barcode}, {QStringLiteral("field"), LabelItemKind::Field},
        {QStringLiteral("text"), LabelItemKind::Text},       {QStringLiteral("line"), LabelItemKind::Line},
        {QStringLiteral("frame"), LabelItemKind::Frame},     {QStringLiteral("logo"), LabelItemKind::Logo}};
    bool found = false;
    // The loop does not stop at a match, but the names are distinct, so at most one kind is set.
    for (const auto& [name, kind] : kinds)
        if (name == type) {
            it.kind = kind;
            found = true;
        }
    if (!found)
        r.fail(QStringLiteral("tipo desconocido \"%1\" (se admiten barcode, field, text, line, frame y logo)")
                   .arg(type));

    // The width and height may be negative when a line runs left or up. Since number() already
    // refuses negative coordinates, only the larger end is tested against the label. Example: on a
    // 30 mm wide label, x1 40 and x2 10 give a max of 40, which exceeds 30.01 and fails.
    if (it.kind == LabelItemKind::Line) {
        r.allowOnly({"type", "x1", "y1", "x2", "y2", "pen"});
        const double x1 = r.number("x1", 0, true), y1 = r.number("y1", 0, true);
        const double x2 = r.number("x2", 0, true), y2 = r.number("y2", 0, true);
        it.rect = QRectF(x1, y1, x2 - x1, y2 - y1);
        // Unlike a frame width, a pen of 0 is allowed here, since `positive` is false.
        it.penWidth = r.number("pen", it.penWidth, false, false, MaxPen);
        if (std::max(x1, x2) > label.width() + Tolerance || std::max(y1, y2) > label.height() + Tolerance)
            r.fail(QStringLiteral("la línea se sale de la etiqueta (%1 x %2 mm)")
                       .arg(label.width())
                       .arg(label.height()));
        return it;
    }

    switch (it.kind) {
    case LabelItemKind::Barcode:
        r.allowOnly({"type", "x", "y", "width", "height", "field", "symbology", "moduleWidth", "moduleHeight",
                     "humanReadable", "font"});
        break;
    case LabelItemKind::Field:
        r.allowOnly({"type", "x", "y", "width", "height", "field", "font", "align", "flow"});
        break;
    case LabelItemKind::Text:
        r.allowOnly({"type", "x", "y", "width", "height", "text", "font", "align", "flow"});
        break;
    case LabelItemKind::Frame:
        r.allowOnly({"type", "x", "y", "width", "height", "pen"});
        break;
    // Logo is the kind left for this branch, so it accepts only its box.
    default:
        r.allowOnly({"type", "x", "y", "width", "height"});
        break;
    }
    // x and y must be at least 0, and width and height above 0. The order in which C++ evaluates
    // these arguments is unspecified, so when several are bad, which one gets reported is not
    // fixed.
    it.rect = QRectF(r.number("x", 0, true), r.number("y", 0, true), r.number("width", 0, true, true),
                     r.number("height", 0, true, true));
    // Example: on a 50 x 30 mm label, x 40 with width 15 gives a right edge of 55, which exceeds
    // 50.01 and fails.
    if (it.rect.right() > label.width() + Tolerance || it.rect.bottom() > label.height() + Tolerance)
        r.fail(QStringLiteral("el elemento se sale de la etiqueta (%1 x %2 mm)")
                   .arg(label.width())
                   .arg(label.height()));
    // Font and pen are read for every box kind. allowOnly has already refused these keys where
    // they do not belong, so those kinds get the defaults.
    it.font = readFont(r);
    it.penWidth = r.number("pen", it.penWidth, false, false, MaxPen);

    if (it.kind == LabelItemKind::Field || it.kind == LabelItemKind::Text) {
        if (it.kind == LabelItemKind::Field)
            it.field = readField(r);
        else
            it.text = r.string("text", {}, true);
        it.alignment = readAlignment(r, Qt::AlignLeft);
        // The flow defaults to clip, and its values are case-sensitive.
        const QString flow = r.string("flow", QStringLiteral("clip"));
        if (flow != QLatin1String("clip") && flow != QLatin1String("wrap"))
            r.fail(QStringLiteral("\"flow\" desconocido \"%1\" (se admiten clip y wrap)").arg(flow));
        it.wrap = flow == QLatin1String("wrap");
    } else if (it.kind == LabelItemKind::Barcode) {
        it.field = readField(r);
        // A missing symbology means Code128. An unknown key lists all nine accepted keys in the
        // message.
        const QString key = r.string("symbology", symbologyKey(Symbology::Code128));
        const auto s = symbologyFromKey(key);
        if (!s) {
            QStringList known;
            for (Symbology k : {Symbology::Code128, Symbology::Code39, Symbology::Code93,
                                Symbology::Interleaved2of5, Symbology::Codabar, Symbology::Ean13,
                                Symbology::UpcA, Symbology::QrCode, Symbology::DataMatrix})
                known << symbologyKey(k);
            r.fail(
                QStringLiteral("simbología desconocida \"%1\" (se admiten %2)").arg(key, known.join(u", ")));
        }
        it.symbology = *s;
        // moduleWidth must be above zero and at most MaxLength, then at least MinModuleWidth. A
        // moduleHeight of 0 means the bars fill whatever the text leaves.
        it.moduleWidth = r.number("moduleWidth", it.moduleWidth, false, true);
        it.moduleHeight = r.number("moduleHeight", 0);
        it.humanReadable = r.boolean("humanReadable", true);
        if (it.moduleWidth < MinModuleWidth)
            r.fail(QStringLiteral("\"moduleWidth\" de %1 mm es menor que el mínimo legible de %2 mm")
                       .arg(it.moduleWidth)
                       .arg(MinModuleWidth));
        // Relies on the font (read at 407) and humanReadable (read at 436) already being set,
        // since textHeight() uses both. With moduleHeight 0, at least 1 mm of bars is required.
        // Example: a text line of 4 mm needs 1 + 4 = 5 mm, so a box 4 mm high fails.
        const double need = (it.moduleHeight > 0 ? it.moduleHeight : 1.0) + it.textHeight();
        if (need > it.rect.height() + Tolerance)
            r.fail(QStringLiteral(
                       "el código de barras no cabe en su recuadro: necesita %1 mm de alto y tiene %2 mm")
                       .arg(need, 0, 'f', 1)
                       .arg(it.rect.height(), 0, 'f', 1));
        // Lays out the sample code rather than row data, so this check concerns the box and module
        // width, not any particular code printed later.
        const BarcodeShape shape = layoutBarcode(it.symbology, sampleCode(it.symbology), it.rect.width(),
                                                 it.barHeight(), it.moduleWidth);
        if (!shape.ok())
            r.fail(QStringLiteral("el código de barras no cabe en su recuadro de %1 mm de ancho")
                       .arg(it.rect.width(), 0, 'f', 1));
    }
    return it;
}

// The paper is either a name, compared without case, or an object giving width and height. A
// missing key means letter. The page gets zero margins, so the sheet's left and top are the only
// offsets that place() applies.
PageSetup readPaper(const Reader& report)
{
    PageSetup page;
    page.margins = QMarginsF(0, 0, 0, 0);
    const QJsonValue v = report.value("paper");
    // A value that is neither a string nor missing, such as a number, goes to the object branch,
    // where object() fails with the "must be an object" message.
    if (v.isString() || v.isUndefined()) {
        const QString name = report.string("paper", QStringLiteral("letter")).toLower();
        if (name == QLatin1String("letter"))
            page.paper = PaperSize::Letter;
        else if (name == QLatin1String("legal"))
            page.paper = PaperSize::Legal;
        else if (name == QLatin1String("a4"))
            page.paper = PaperSize::A4;
        else
            report.fail(
                QStringLiteral("papel desconocido \"%1\" (se admiten letter, legal, a4 o { \"width\", "
                               "\"height\" } en mm)")
                    .arg(shown(name)));
    } else {
        const Reader r = report.object("paper", true);
        r.allowOnly({"width", "height"});
        page.paper = PaperSize::Custom;
        // A side outside these limits is a typing slip, not a paper: refused rather than drawn as a
        // page of a point or one no printer or PDF takes.
        page.customSize =
            QSizeF(r.number("width", 0, true, true, MaxLength, QStringLiteral("mm"), MinPaper),
                   r.number("height", 0, true, true, MaxLength, QStringLiteral("mm"), MinPaper));
    }
    // Orientation is case-sensitive, unlike the paper name.
    const QString orientation = report.string("orientation", QStringLiteral("portrait"));
    if (orientation == QLatin1String("landscape"))
        page.orientation = Orientation::Landscape;
    else if (orientation != QLatin1String("portrait"))
        report.fail(QStringLiteral("orientación desconocida \"%1\" (se admiten portrait y landscape)")
                        .arg(orientation));
    return page;
}

LabelReport readReport(const QString& path, const QString& name, const QJsonValue& value)
{
    const QString where = QStringLiteral("reporte \"%1\"").arg(shown(name));
    // A Reader over an empty object is built only to throw with the report's place in the message.
    if (!value.isObject())
        Reader(path, {}, where).fail(QStringLiteral("debe ser un objeto { }"));
    const Reader r(path, value.toObject(), where);
    r.allowOnly({"data", "paper", "orientation", "label", "sheet", "items"});
    LabelReport rep;
    rep.name = name;
    rep.data = r.string("data", {}, true);
    rep.page = readPaper(r);

    const Reader label = r.object("label", true);
    label.allowOnly({"width", "height"});
    // The label size must be read before the items, because readItem checks each item against it.
    // Both sides must be above zero, with no minimum.
    rep.labelSize = QSizeF(label.number("width", 0, true, true), label.number("height", 0, true, true));

    const Reader sheet = r.object("sheet", false);
    sheet.allowOnly({"across", "down", "left", "top", "gapAcross", "gapDown"});
    rep.sheet.across = sheet.integer("across", 1, 1);
    rep.sheet.down = sheet.integer("down", 1, 1);
    rep.sheet.left = sheet.number("left", 0);
    rep.sheet.top = sheet.number("top", 0);
    rep.sheet.gapAcross = sheet.number("gapAcross", 0);
    rep.sheet.gapDown = sheet.number("gapDown", 0);
    // Example: left 2, three labels 30 mm wide across with gaps of 2 gives 2 + 90 + 4 = 96 mm,
    // which fits any page at least 95.99 mm wide.
    const QSizeF paper = rep.page.pageSize();
    const double right = rep.sheet.left + rep.sheet.across * rep.labelSize.width() +
                         (rep.sheet.across - 1) * rep.sheet.gapAcross;
    const double bottom =
        rep.sheet.top + rep.sheet.down * rep.labelSize.height() + (rep.sheet.down - 1) * rep.sheet.gapDown;
    if (right > paper.width() + Tolerance || bottom > paper.height() + Tolerance)
        sheet.fail(QStringLiteral("las etiquetas ocupan %1 x %2 mm y no caben en el papel de %3 x %4 mm")
                       .arg(right, 0, 'f', 1)
                       .arg(bottom, 0, 'f', 1)
                       .arg(paper.width(), 0, 'f', 1)
                       .arg(paper.height(), 0, 'f', 1));

    const QJsonValue items = r.value("items");
    if (!items.isArray())
        r.fail(items.isUndefined() ? QStringLiteral("falta la clave \"items\"")
                                   : QStringLiteral("\"items\" debe ser una lista [ ]"));
    const QJsonArray array = items.toArray();
    // An empty items list is accepted. Element numbers in messages start at 1.
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString itemWhere = QStringLiteral("%1, elemento %2").arg(where).arg(i + 1);
        if (!array.at(i).isObject())
            Reader(path, {}, itemWhere).fail(QStringLiteral("debe ser un objeto { }"));
        rep.items.push_back(readItem(Reader(path, array.at(i).toObject(), itemWhere), rep.labelSize));
    }
    return rep;
}

} // namespace

// An explicit moduleHeight wins. Otherwise the bars get the box height less the text height, never
// below 0; for example, a box 15 mm high with 4 mm of text gives 11 mm.
double LabelItem::barHeight() const
{
    return moduleHeight > 0 ? moduleHeight : std::max(0.0, rect.height() - textHeight());
}

// Only a barcode with humanReadable set reserves space for text, one line of its font.
double LabelItem::textHeight() const
{
    return kind == LabelItemKind::Barcode && humanReadable ? text::lineHeight(font) : 0.0;
}

// Label n fills pages left to right, then top to bottom. Example: with across 3 and down 2 (6 per
// page), n 7 gives page 1, k 1, row 0, column 1, and an x of left + 1 × (width + gapAcross). The
// max(1, …) guards prevent division by zero if across or down is 0.
LabelReport::Place LabelReport::place(int n) const
{
    Place p;
    const int per = std::max(1, sheet.perPage());
    p.page = n / per;
    const int k = n % per;
    p.row = k / std::max(1, sheet.across);
    p.column = k % std::max(1, sheet.across);
    p.origin = QPointF(sheet.left + p.column * (labelSize.width() + sheet.gapAcross),
                       sheet.top + p.row * (labelSize.height() + sheet.gapDown));
    return p;
}

// Searches the reports in order and returns the first exact, case-sensitive match. The pointer
// points into `reports` and stays valid only while that vector is unchanged.
const LabelReport* LabelProject::report(const QString& name) const
{
    for (const LabelReport& r : reports)
        if (r.name == name)
            return &r;
    return nullptr;
}

// The list is built once and is the same one readField checks against.
const QStringList& labelFields()
{
    static const QStringList fields{QStringLiteral("CODIGO"), QStringLiteral("CODTARJETA"),
                                    QStringLiteral("DESCRIPCION"), QStringLiteral("LOCALIZACION")};
    return fields;
}

LabelProject parseLabelProject(const QByteArray& json, const QString& path)
{
    // Repeats the size limit, so bytes that do not come through loadLabelProject are also bounded.
    if (json.size() > MaxFileSize)
        throw LabelProjectError(tooBig(path, json.size()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        // Derives line and column from the error offset, which counts bytes, so after non-ASCII
        // text the column counts bytes rather than characters. Example: an offset of 25 with the
        // last newline at byte 19 gives column 25 - 20 + 1 = 6.
        const QByteArray before = json.left(error.offset);
        const int line = int(before.count('\n')) + 1;
        const int column = int(error.offset - (before.lastIndexOf('\n') + 1)) + 1;
        throw LabelProjectError(
            QStringLiteral("El archivo de etiquetas \"%1\" no es válido: línea %2, columna %3: %4.")
                .arg(path)
                .arg(line)
                .arg(column)
                .arg(syntaxError(error.error)));
    }
    // A top-level array or other non-object document is refused.
    if (!doc.isObject())
        Reader(path, {}, {}).fail(QStringLiteral("debe empezar con un objeto { }"));
    const Reader root(path, doc.object(), {});
    root.allowOnly({"format", "version", "reports"});
    if (root.string("format", {}, true) != QLatin1String("velmora-label-project"))
        root.fail(QStringLiteral("\"format\" debe ser \"velmora-label-project\""));
    LabelProject project;
    project.path = path;
    // The version must be above zero, a whole number and not above FormatVersion. There is no
    // upper bound here, so 2 gets the unsupported-version message and 1.5 is refused as well.
    const double version =
        root.number("version", 0, true, true, std::numeric_limits<double>::max(), QString());
    if (version != std::floor(version) || version > LabelProject::FormatVersion)
        root.fail(QStringLiteral("versión %1 no soportada (este programa lee hasta la versión %2)")
                      .arg(version)
                      .arg(LabelProject::FormatVersion));
    project.version = int(version);
    // "reports" must be an object whose keys are the report names. QJsonObject iterates in sorted
    // key order, so the reports are stored in that order. An empty object gives a project with no
    // reports.
    const Reader reports = root.object("reports", true);
    const QJsonObject& all = reports.json();
    for (auto it = all.begin(); it != all.end(); ++it)
        project.reports.push_back(readReport(path, it.key(), it.value()));
    return project;
}

LabelProject loadLabelProject(const QString& path)
{
    QFile file(path);
    // The existence check comes first, so a missing file gets its own message instead of an open
    // error.
    if (!QFileInfo::exists(path))
        throw LabelProjectError(QStringLiteral("No se encuentra el archivo de etiquetas \"%1\".").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw LabelProjectError(QStringLiteral("No se puede leer el archivo de etiquetas \"%1\": %2.")
                                    .arg(path, file.errorString()));
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > MaxFileSize)
        throw LabelProjectError(tooBig(path, file.size()));
    const QByteArray bytes = file.readAll();
    // A read failure after a successful open is reported too, rather than parsing a short buffer.
    if (file.error() != QFileDevice::NoError)
        throw LabelProjectError(QStringLiteral("No se puede leer el archivo de etiquetas \"%1\": %2.")
                                    .arg(path, file.errorString()));
    return parseLabelProject(bytes, path);
}

} // namespace velmora::printing
