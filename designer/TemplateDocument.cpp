/*
 * Loads, edits and saves report templates while keeping their text as it was. Loading decodes the
 * bytes with TemplateCodec and runs QXmlStreamReader only to prove the text is well-formed,
 * shallow enough and rooted at TfrxReport. parse then builds its own flat list of elements, in
 * document order, holding character offsets into m_text and parent and child indices.
 * setAttribute, removeElement and the append helpers only build TextSplice values; apply performs
 * them, returns their inverse for undo, and updates offsets or reparses. save encodes through the
 * same codec and commits via QSaveFile after copying the old file to a backup.
 */
#include "TemplateDocument.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Real templates nest four or five levels (report, page, band, object, property); far deeper
// files are not templates, and building their views would exhaust the stack.
constexpr int kMaxDepth = 256;
// Real templates weigh kilobytes, a few megabytes with pictures inside; reading a hundred takes
// the reader half a minute, so files past this are refused before they are read.
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

// The size is rounded up to whole megabytes, so 16 MB plus one byte reads as 17 MB; line and
// column are 0 because no position applies.
LoadError tooBig(qint64 bytes)
{
    return {u"El archivo pesa %1 MB y el diseñador abre reportes de hasta %2 MB."_s
                .arg((bytes + 1024 * 1024 - 1) / (1024 * 1024))
                .arg(kMaxBytes / (1024 * 1024)),
            0, 0};
}

// The XML reader speaks English; its common messages are said here in Spanish.
QString xmlProblem(const QXmlStreamReader& reader, bool empty)
{
    // Checked first, so a blank file gets its own message whatever the reader reported.
    if (empty)
        return u"el archivo está vacío"_s;
    const QString e = reader.errorString();
    // Messages matched whole; anything not listed falls through to the patterns below and finally
    // to a generic sentence.
    static const QList<std::pair<QString, QString>> exact = {
        {u"Premature end of document."_s, u"el archivo termina antes de cerrar todas sus etiquetas"_s},
        {u"Opening and ending tag mismatch."_s,
         u"la etiqueta de cierre no corresponde a la etiqueta abierta"_s},
        {u"Invalid XML character."_s, u"hay un carácter no válido en XML"_s},
        {u"Encountered incorrectly encoded content."_s, u"hay caracteres mal codificados"_s},
        {u"Extra content at end of document."_s, u"hay contenido después del final del reporte"_s},
        {u"Start tag expected."_s, u"falta la etiqueta de apertura del reporte"_s},
        {u"Invalid XML name."_s, u"hay un nombre de etiqueta o de atributo no válido"_s},
        {u"Invalid character reference."_s, u"hay una referencia de carácter no válida"_s},
        {u"Invalid entity value."_s, u"hay una entidad no válida"_s},
        {u"Sequence ']]>' not allowed in content."_s, u"la secuencia «]]>» no se admite en el texto"_s},
        {u"XML declaration not at start of document."_s,
         u"la declaración XML no está al principio del archivo"_s},
    };
    for (const auto& [english, spanish] : exact)
        if (e == english)
            return spanish;
    // Messages that carry a name or a character are matched by pattern and the captured part goes
    // into the Spanish sentence: "Attribute 'Name' redefined." gives el atributo «Name» está
    // repetido.
    static const QRegularExpression attribute(u"^Attribute '(.*)' redefined\\.$"_s);
    static const QRegularExpression entity(u"^Entity '(.*)' not declared\\.$"_s);
    static const QRegularExpression unexpected(u"^Unexpected '(.*)'\\.$"_s);
    static const QRegularExpression expected(u"^Expected .*, but got '(.*)'\\.$"_s);
    if (const auto m = attribute.match(e); m.hasMatch())
        return u"el atributo «%1» está repetido"_s.arg(m.captured(1));
    if (const auto m = entity.match(e); m.hasMatch())
        return u"la entidad «&%1;» no está declarada"_s.arg(m.captured(1));
    auto unexpectedText = [](const QString& what) {
        // The reader leaves control characters out of its message.
        if (what.isEmpty() || (what.size() == 1 && !what.at(0).isPrint()))
            return u"hay un carácter no válido en XML"_s;
        return u"no se esperaba «%1» en ese lugar"_s.arg(what);
    };
    if (const auto m = unexpected.match(e); m.hasMatch())
        return unexpectedText(m.captured(1));
    if (const auto m = expected.match(e); m.hasMatch())
        return unexpectedText(m.captured(1));
    // A premature end whose wording matched nothing above still gets the specific message.
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return u"el archivo termina antes de cerrar todas sus etiquetas"_s;
    return u"la sintaxis XML no es válida en ese punto"_s;
}

} // namespace

// Linear search by exact name; with duplicates the first wins. The pointer is valid only while
// attrs stays unchanged.
const Fr3Attribute* Fr3Element::attr(QStringView name) const
{
    for (const auto& a : attrs)
        if (a.name == name)
            return &a;
    return nullptr;
}

QString Fr3Element::value(QStringView name, const QString& fallback) const
{
    const auto* a = attr(name);
    return a ? a->value : fallback;
}

// Fails with the path in native form when the file cannot be opened, and refuses an oversized file
// by its reported size before reading it.
std::optional<TemplateDocument> TemplateDocument::load(const QString& path, LoadError* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = {u"No se puede leer el archivo «%1»: %2"_s.arg(QDir::toNativeSeparators(path),
                                                                    f.errorString()),
                      0, 0};
        return std::nullopt;
    }
    if (f.size() > kMaxBytes) {
        if (error)
            *error = tooBig(f.size());
        return std::nullopt;
    }
    return fromBytes(f.readAll(), error);
}

std::optional<TemplateDocument> TemplateDocument::fromBytes(const QByteArray& bytes, LoadError* error)
{
    // Checked again for callers that pass bytes directly.
    if (bytes.size() > kMaxBytes) {
        if (error)
            *error = tooBig(bytes.size());
        return std::nullopt;
    }
    TemplateDocument doc;
    doc.m_codec = TemplateCodec::detect(bytes);
    doc.m_text = doc.m_codec.decode(bytes);

    // The text is already decoded, so the reader must not act on the declared encoding.
    QXmlStreamReader reader(doc.m_text);
    QString rootTag;
    qint64 rootLine = 1, rootColumn = 1;
    // Counts open elements so the depth limit is enforced while reading, before any view is built.
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        // Only the first element past the limit is reported, at the reader's position; the column
        // is clamped to at least 1.
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxDepth) {
            const qint64 line = reader.lineNumber(), column = std::max<qint64>(1, reader.columnNumber());
            if (error)
                *error = {u"El archivo no es un reporte que el diseñador pueda abrir: sus elementos se "
                          u"anidan en más de %1 niveles (línea %2, columna %3)."_s.arg(kMaxDepth)
                              .arg(line)
                              .arg(column),
                          line, column};
            return std::nullopt;
        }
        // Only the first start element is the root; its position is taken from the text because
        // the reader already stands past the tag.
        if (token == QXmlStreamReader::StartElement && rootTag.isEmpty()) {
            rootTag = reader.name().toString();
            // The reader stands after the start tag; the user looks for its '<'.
            // A negative "from" makes lastIndexOf search from the end, so the start of the text
            // is kept apart.
            const qsizetype at =
                std::max<qsizetype>(0, doc.m_text.lastIndexOf(u'<', reader.characterOffset() - 1));
            // Line is the count of newlines before the '<' plus one; column is the distance from
            // the last newline before it, so '<' at offset 45 after a '\n' at 40 gives column 5.
            // At offset 0 the column is 0 - (-1) = 1.
            rootLine = doc.m_text.left(at).count(u'\n') + 1;
            rootColumn = at - (at > 0 ? doc.m_text.lastIndexOf(u'\n', at - 1) : -1);
        }
    }
    // Reported after the loop, once the reader stops; blank text gets the empty-file wording.
    if (reader.hasError()) {
        if (error)
            *error = {
                u"El archivo no es un XML bien formado (línea %1, columna %2): %3."_s.arg(reader.lineNumber())
                    .arg(std::max<qint64>(1, reader.columnNumber()))
                    .arg(xmlProblem(reader, doc.m_text.trimmed().isEmpty())),
                reader.lineNumber(), std::max<qint64>(1, reader.columnNumber())};
        return std::nullopt;
    }
    // A well-formed file with any other root is refused, with the root's own position.
    if (rootTag != u"TfrxReport"_s) {
        if (error)
            *error = {u"El archivo no es un reporte: su elemento principal (línea %1, columna %2) es «%3» "
                      u"y no «TfrxReport»."_s.arg(rootLine)
                          .arg(rootColumn)
                          .arg(rootTag),
                      rootLine, rootColumn};
        return std::nullopt;
    }
    // parse builds the element list that every editing method relies on; the reader's tokens are
    // not kept.
    if (!doc.parse(error))
        return std::nullopt;

    // The newline style follows the majority and ties go to CRLF; lf counts only bare line feeds,
    // so 10 CRLF and 3 LF give CRLF. The append helpers join new lines with it.
    qsizetype crlf = doc.m_text.count(u"\r\n"_s);
    qsizetype lf = doc.m_text.count(u'\n') - crlf;
    doc.m_newline = crlf >= lf ? u"\r\n"_s : u"\n"_s;
    int commas = 0, dots = 0;
    for (const auto& e : doc.m_elements)
        for (const auto& a : e.attrs)
            if (a.name == u"Left" || a.name == u"Top" || a.name == u"Width" || a.name == u"Height") {
                commas += a.value.contains(u',');
                dots += a.value.contains(u'.');
            }
    // The decimal separator is guessed from the position attributes; commas win ties, so a file
    // with no decimals at all uses ','.
    doc.m_decimal = dots > commas ? u'.' : u',';
    return doc;
}

TemplateDocument TemplateDocument::newReport()
{
    // Dates are stored as day counts from 1899-12-30 with a decimal comma, as the format does.
    const QDateTime now = QDateTime::currentDateTime();
    // Whole days plus the fraction of the day: noon on 1899-12-31 gives 1.5, written with ten
    // decimals and a comma as 1,5000000000.
    const double days =
        QDate(1899, 12, 30).daysTo(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
    const QString stamp = QString::number(days, 'f', 10).replace(u'.', u',');
    const QString nl = u"\r\n"_s;
    const QString text =
        u"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"_s + nl +
        u"<TfrxReport Version=\"5.1.1\" DotMatrixReport=\"False\" IniFile=\"\\Software\\Fast Reports\" "
        u"PreviewOptions.Buttons=\"4095\" PreviewOptions.Zoom=\"1\" PrintOptions.Printer=\"Default\" "
        u"PrintOptions.PrintOnSheet=\"0\" ReportOptions.CreateDate=\""_s +
        stamp + u"\" ReportOptions.Description.Text=\"\" ReportOptions.LastChange=\""_s + stamp +
        u"\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\">"_s + nl +
        u"  <Datasets/>"_s + nl + u"  <Variables/>"_s + nl + u"  <Style/>"_s + nl +
        u"  <TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>"_s + nl +
        u"  <TfrxReportPage Name=\"Page1\" Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-13\" "
        u"Font.Name=\"Arial\" Font.Style=\"0\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
        u"LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" ColumnWidth=\"0\" "
        u"ColumnPositions.Text=\"\" HGuides.Text=\"\" VGuides.Text=\"\"/>"_s +
        nl + u"</TfrxReport>"_s + nl;
    LoadError err;
    // Built through fromBytes, so a new report gets the same codec, element list, newline and
    // decimal detection as a loaded one.
    return *fromBytes(text.toUtf8(), &err);
}

// Turns raw attribute text into its value as XML attribute normalization does: references are
// resolved, and each CR, LF, CR LF pair or tab becomes one space. Text with none of these is
// returned as it is, without the copy loop.
QString TemplateDocument::decodeValue(QStringView raw)
{
    bool plain = true;
    for (QChar c : raw)
        if (c == u'&' || c == u'\r' || c == u'\n' || c == u'\t') {
            plain = false;
            break;
        }
    if (plain)
        return raw.toString();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == u'&') {
            const qsizetype semi = raw.indexOf(u';', i);
            // An '&' with no later ';' is kept literally.
            if (semi < 0) {
                out += c;
                continue;
            }
            const QStringView ent = raw.mid(i + 1, semi - i - 1);
            if (ent.startsWith(u'#')) {
                bool ok = false;
                // &#x41; and &#65; both give 'A'. A reference that fails to parse adds nothing and
                // an unknown named entity is dropped; in both cases the text up to the ';' is
                // consumed.
                const uint cp = ent.size() > 1 && (ent[1] == u'x' || ent[1] == u'X')
                                    ? ent.mid(2).toUInt(&ok, 16)
                                    : ent.mid(1).toUInt(&ok, 10);
                if (ok)
                    out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
            } else if (ent == u"lt")
                out += u'<';
            else if (ent == u"gt")
                out += u'>';
            else if (ent == u"amp")
                out += u'&';
            else if (ent == u"quot")
                out += u'"';
            else if (ent == u"apos")
                out += u'\'';
            i = semi;
        } else if (c == u'\r') {
            out += u' ';
            // CR LF is one line break, so it yields one space, not two.
            if (i + 1 < raw.size() && raw[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n' || c == u'\t') {
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Reads the start tag whose '<' is at j into e: tag name, attributes with their offsets into
// m_text and decoded values, and selfClosing. Returns the offset just past the closing '>', or 0
// when a '/' has no '>' after it, because indexOf gives -1 there. Used by parse and by apply to
// refresh one tag after an edit in place.
qsizetype TemplateDocument::scanStartTag(qsizetype j, Fr3Element& e) const
{
    const QString& t = m_text;
    const qsizetype n = t.size();
    auto isSpace = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    e.start = j;
    e.attrs.clear();
    e.selfClosing = false;
    qsizetype k = j + 1;
    // The tag name runs until whitespace, '/' or '>'.
    while (k < n && !isSpace(t[k]) && t[k] != u'/' && t[k] != u'>')
        ++k;
    e.tag = t.mid(j + 1, k - j - 1);
    while (k < n) {
        while (k < n && isSpace(t[k]))
            ++k;
        if (k >= n)
            break;
        if (t[k] == u'/') {
            e.selfClosing = true;
            k = t.indexOf(u'>', k) + 1;
            break;
        }
        if (t[k] == u'>') {
            ++k;
            break;
        }
        Fr3Attribute a;
        a.nameStart = k;
        // A name ends at whitespace or '='; everything up to the next quote of either kind is
        // skipped, so spaces around '=' are allowed.
        while (k < n && !isSpace(t[k]) && t[k] != u'=')
            ++k;
        a.name = t.mid(a.nameStart, k - a.nameStart);
        while (k < n && t[k] != u'"' && t[k] != u'\'')
            ++k;
        if (k >= n)
            break;
        a.quote = t[k];
        a.valueStart = k + 1;
        // The value ends at the next quote of the same kind, so the other kind may appear inside
        // it; valueStart and valueEnd bracket the raw text between the quotes.
        a.valueEnd = t.indexOf(a.quote, a.valueStart);
        // A quote without its partner stops the scan, and that attribute is not added.
        if (a.valueEnd < 0)
            break;
        a.value = decodeValue(QStringView(t).mid(a.valueStart, a.valueEnd - a.valueStart));
        k = a.valueEnd + 1;
        e.attrs.append(std::move(a));
    }
    return k;
}

// Builds m_elements by scanning the text for '<': comments, CDATA, processing instructions and
// declarations are skipped, an end tag closes the innermost open element, and every other tag
// becomes an element. A stack of open indices gives each new element its parent and depth. End
// tags are not matched by name; the reader has already checked that the text is well-formed.
bool TemplateDocument::parse(LoadError* error)
{
    m_elements.clear();
    const QString& t = m_text;
    const qsizetype n = t.size();
    QList<int> stack;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype j = t.indexOf(u'<', i);
        if (j < 0)
            break;
        const QStringView rest = QStringView(t).mid(j);
        auto skipTo = [&](QStringView marker, qsizetype from) {
            const qsizetype k = t.indexOf(marker, from);
            // A missing terminator skips to the end of the text.
            return k < 0 ? n : k + marker.size();
        };
        if (rest.startsWith(u"<!--")) {
            i = skipTo(u"-->", j + 4);
        } else if (rest.startsWith(u"<![CDATA[")) {
            i = skipTo(u"]]>", j + 9);
        } else if (rest.startsWith(u"<?")) {
            i = skipTo(u"?>", j + 2);
        } else if (rest.startsWith(u"<!")) {
            // A declaration such as DOCTYPE may hold a bracketed internal subset, and a '>' inside
            // the brackets does not end it.
            qsizetype k = j + 2;
            int bracket = 0;
            for (; k < n; ++k) {
                if (t[k] == u'[')
                    ++bracket;
                else if (t[k] == u']')
                    --bracket;
                else if (t[k] == u'>' && bracket <= 0)
                    break;
            }
            i = k + 1;
        } else if (rest.startsWith(u"</")) {
            const qsizetype k = t.indexOf(u'>', j);
            if (!stack.isEmpty())
                m_elements[stack.takeLast()].end = k + 1;
            i = k + 1;
        } else {
            Fr3Element e;
            const qsizetype k = scanStartTag(j, e);
            // 0 comes from a '/' without '>'; after this failure m_elements holds the elements
            // read so far.
            if (k <= 0 || k > n) {
                if (error)
                    *error = {u"Etiqueta sin cerrar."_s, 0, 0};
                return false;
            }
            // end starts at the end of the start tag and moves past the end tag when that is
            // reached; self-closing elements keep it.
            e.startTagEnd = k;
            e.end = k;
            e.parent = stack.isEmpty() ? -1 : stack.last();
            e.depth = int(stack.size());
            // The index is the element's place in m_elements, which follows the order of start
            // tags in the text.
            const int index = int(m_elements.size());
            if (e.parent >= 0)
                m_elements[e.parent].children.append(index);
            const bool open = !e.selfClosing;
            m_elements.append(std::move(e));
            if (open)
                stack.append(index);
            i = k;
        }
    }
    return true;
}

// Returns the element whose start tag contains the range from..to, after the tag name and no
// further than its '>' or '/>', or -1. The search finds the last element starting at or before
// from. For <A B="1"/> at 0, closing is 8, so a change to the value at offset 6 belongs to element
// 0, while one at offset 1, inside the name, does not.
int TemplateDocument::startTagOwning(qsizetype from, qsizetype to) const
{
    // Elements are in document order, so their start positions are sorted.
    auto it = std::upper_bound(m_elements.cbegin(), m_elements.cend(), from,
                               [](qsizetype pos, const Fr3Element& e) { return pos < e.start; });
    if (it == m_elements.cbegin())
        return -1;
    --it;
    const qsizetype closing = it->selfClosing ? it->startTagEnd - 2 : it->startTagEnd - 1;
    return from > it->start + it->tag.size() && to <= closing ? int(it - m_elements.cbegin()) : -1;
}

// Performs the splices on m_text in one step and returns splices that undo them. Positions refer
// to the text before any splice. Each inverse swaps inserted and removed and is moved by the size
// change of the splices before it: replacing 2 characters at 10 with 5, and 1 at 30 with none,
// gives inverses at 10 and 33.
QList<TextSplice> TemplateDocument::apply(const QList<TextSplice>& splices, bool* reparsed)
{
    if (reparsed)
        *reparsed = false;
    QList<TextSplice> sorted = splices;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TextSplice& a, const TextSplice& b) { return a.pos < b.pos; });
    QList<TextSplice> inverse;
    qsizetype delta = 0;
    for (const auto& s : sorted) {
        inverse.append({s.pos + delta, s.inserted, s.removed});
        delta += s.inserted.size() - s.removed.size();
    }
    // Changes of attribute values only (the usual edit) shift the positions after them and rescan
    // the start tags they are in; anything else reparses the whole text.
    QList<int> owners;
    for (const auto& s : sorted) {
        // A splice that adds or removes markup, or lies outside one start tag's attribute area,
        // empties owners and forces a full reparse.
        const bool markup =
            s.inserted.contains(u'<') || s.inserted.contains(u'>') || s.removed.contains(u'<');
        const int owner = markup ? -1 : startTagOwning(s.pos, s.pos + s.removed.size());
        if (owner < 0) {
            owners.clear();
            break;
        }
        owners.append(owner);
    }
    // Replaced from last to first, so the earlier positions stay valid.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        m_text.replace(it->pos, it->removed.size(), it->inserted);
    if (owners.isEmpty()) {
        parse(nullptr);
        if (reparsed)
            *reparsed = true;
        return inverse;
    }
    // Moves an offset by the net size change of every splice that starts before it; an offset
    // equal to a splice position does not move, so with +3 at 10, offset 10 stays and 11 becomes
    // 14.
    auto shifted = [&sorted](qsizetype x) {
        qsizetype d = 0;
        for (const auto& s : sorted) {
            if (s.pos >= x)
                break;
            d += s.inserted.size() - s.removed.size();
        }
        return x + d;
    };
    for (auto& e : m_elements) {
        // Elements that end at or before the first splice keep their offsets.
        if (e.end <= sorted.first().pos)
            continue;
        e.start = shifted(e.start);
        e.startTagEnd = shifted(e.startTagEnd);
        e.end = shifted(e.end);
        for (auto& a : e.attrs) {
            a.nameStart = shifted(a.nameStart);
            a.valueStart = shifted(a.valueStart);
            a.valueEnd = shifted(a.valueEnd);
        }
    }
    // Each owning start tag is rescanned in the new text to refresh its decoded values and
    // offsets; its end must land where the shifted startTagEnd says.
    for (int owner : owners) {
        Fr3Element& e = m_elements[owner];
        const qsizetype end = scanStartTag(e.start, e);
        Q_ASSERT(end == e.startTagEnd);
        Q_UNUSED(end);
    }
    return inverse;
}

// Makes value fit an attribute delimited by quote and the file's codec. &, <, >, the double quote,
// the single quote when it delimits, and controls below 0x20 become decimal references, so a tab
// becomes &#9; and survives decodeValue, which would turn a literal tab into a space. A surrogate
// pair is kept except under Windows-1252, where it becomes one reference to its full code point;
// any other character the codec cannot write becomes a reference too.
QString TemplateDocument::escape(const QString& value, QChar quote) const
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const char16_t u = c.unicode();
        if (u == u'&' || u == u'<' || u == u'>' || u == u'"' || (u == u'\'' && quote == u'\'') || u < 0x20) {
            out += u"&#%1;"_s.arg(int(u));
        } else if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            if (m_codec.kind == TemplateCodec::Kind::Windows1252)
                out += u"&#%1;"_s.arg(QChar::surrogateToUcs4(c, value[i + 1]));
            else
                out += value.mid(i, 2);
            ++i;
        } else if (!m_codec.canEncode(c)) {
            out += u"&#%1;"_s.arg(int(u));
        } else {
            out += c;
        }
    }
    return out;
}

// Builds, without applying, the splice that sets one attribute. An existing value is replaced
// between its quotes, keeping its quote character, and the removed raw text lets the inverse
// restore it exactly. A missing attribute is inserted as ' name="value"' after the last
// attribute's closing quote, or right after the tag name when there are none.
TextSplice TemplateDocument::setAttribute(int element, const QString& name, const QString& value) const
{
    const Fr3Element& e = m_elements.at(element);
    if (const Fr3Attribute* a = e.attr(name))
        return {a->valueStart, m_text.mid(a->valueStart, a->valueEnd - a->valueStart),
                escape(value, a->quote)};
    const qsizetype pos = e.attrs.isEmpty() ? e.start + 1 + e.tag.size() : e.attrs.last().valueEnd + 1;
    return {pos, {}, u" "_s + name + u"=\""_s + escape(value) + u"\""_s};
}

// Returns the spaces and tabs before the element's '<' when only they stand between it and the
// start of its line or of the text; an element that follows other text on its line has no indent.
QString TemplateDocument::indentOf(int element) const
{
    const qsizetype start = m_elements.at(element).start;
    qsizetype k = start;
    while (k > 0 && (m_text[k - 1] == u' ' || m_text[k - 1] == u'\t'))
        --k;
    if (k == 0 || m_text[k - 1] == u'\n')
        return m_text.mid(k, start - k);
    return {};
}

// Removes the element from its start to its end and, when only indentation precedes it on its
// line, that indentation and the line break before it too (CR LF or LF), so no blank line is left
// behind. Otherwise only the element itself goes.
TextSplice TemplateDocument::removeElement(int element) const
{
    const Fr3Element& e = m_elements.at(element);
    qsizetype s = e.start;
    while (s > 0 && (m_text[s - 1] == u' ' || m_text[s - 1] == u'\t'))
        --s;
    if (s > 0 && m_text[s - 1] == u'\n') {
        --s;
        if (s > 0 && m_text[s - 1] == u'\r')
            --s;
    } else {
        s = e.start;
    }
    return {s, m_text.mid(s, e.end - s), {}};
}

// New children line up with the first existing child; a childless parent gets its own indent plus
// two spaces.
QString TemplateDocument::childIndent(int parent) const
{
    const Fr3Element& p = m_elements.at(parent);
    return p.children.isEmpty() ? indentOf(parent) + u"  "_s : indentOf(p.children.first());
}

// Every line of xml, split at '\n', gets the child indent, and the lines are rejoined with the
// document's newline.
TextSplice TemplateDocument::appendChild(int parent, const QString& xml) const
{
    const QString indent = childIndent(parent);
    QStringList lines = xml.split(u'\n');
    for (auto& l : lines)
        l = indent + l;
    return appendBlock(parent, lines.join(m_newline));
}

// Each source becomes one entry with the child indent in front; only the first line of a source
// gets it.
TextSplice TemplateDocument::appendElements(int parent, const QStringList& sources) const
{
    const QString indent = childIndent(parent);
    QStringList lines;
    for (const auto& s : sources)
        lines.append(indent + s);
    return appendBlock(parent, lines.join(m_newline));
}

// Builds the splice that makes block the last content of parent. A self-closing parent has its
// '/>' replaced by '>', the block on new lines, and a matching end tag at the parent's indent.
// Otherwise the block goes before the line break that precedes the end tag when that tag starts
// its own line, or else right before the end tag, followed by a line break and the parent's
// indent.
TextSplice TemplateDocument::appendBlock(int parent, const QString& block) const
{
    const Fr3Element& p = m_elements.at(parent);
    const QString parentIndent = indentOf(parent);
    if (p.selfClosing) {
        // Takes '/>' to be the last two characters of the start tag.
        qsizetype slash = p.startTagEnd - 2;
        return {slash, m_text.mid(slash, p.startTagEnd - slash),
                u">"_s + m_newline + block + m_newline + parentIndent + u"</"_s + p.tag + u">"_s};
    }
    // The last '</' before the element's end is its own end tag.
    const qsizetype endTag = m_text.lastIndexOf(u"</"_s, p.end - 1);
    qsizetype k = endTag;
    while (k > 0 && (m_text[k - 1] == u' ' || m_text[k - 1] == u'\t'))
        --k;
    if (k > 0 && m_text[k - 1] == u'\n') {
        qsizetype br = k - 1;
        if (br > 0 && m_text[br - 1] == u'\r')
            --br;
        // For '  <A>' CRLF '    <B/>' CRLF '  </A>', the insertion goes before the CRLF that ends
        // the '<B/>' line, so the block follows the last child and the end tag keeps its own line.
        return {br, {}, m_newline + block};
    }
    return {endTag, {}, m_newline + block + m_newline + parentIndent};
}

// Returns the element's text as it would read after edits, without changing the document. Each
// edit must lie inside the element, and positions are document offsets, moved by the element's
// start.
QString TemplateDocument::elementText(int element, const QList<TextSplice>& edits) const
{
    const Fr3Element& e = m_elements.at(element);
    QString src = m_text.mid(e.start, e.end - e.start);
    QList<TextSplice> sorted = edits;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TextSplice& a, const TextSplice& b) { return a.pos < b.pos; });
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        Q_ASSERT(it->pos >= e.start && it->pos + it->removed.size() <= e.end);
        src.replace(it->pos - e.start, it->removed.size(), it->inserted);
    }
    return src;
}

// Returns the element's text with LF breaks and with its own indent stripped from every later line
// that starts with it, so appendElements can indent it anew; the first line needs none because it
// begins at '<'.
QString TemplateDocument::elementSource(int element) const
{
    const Fr3Element& e = m_elements.at(element);
    const QString indent = indentOf(element);
    QString src = m_text.mid(e.start, e.end - e.start);
    src.replace(u"\r\n"_s, u"\n"_s);
    QStringList lines = src.split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (lines[i].startsWith(indent))
            lines[i] = lines[i].mid(indent.size());
    return lines.join(u'\n');
}

int TemplateDocument::findByName(const QString& name) const
{
    // Document order: the first element whose Name matches is returned.
    for (int i = 0; i < m_elements.size(); ++i)
        if (m_elements[i].value(u"Name") == name)
            return i;
    return -1;
}

// Writes through QSaveFile, so the template on disk changes only at commit. The new content is
// written first, then the existing file is copied to the backup path, and only when both succeed
// is the temporary file committed over the template; any failure before that cancels and leaves
// the old file in place. On FolderNotWritable, error receives the folder; otherwise it receives
// the reason.
TemplateDocument::SaveResult TemplateDocument::save(const QString& path, QString* error) const
{
    const QFileInfo info(path);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = folder;
        // The temporary file could not be made beside the template: the folder is closed to us.
        return SaveResult::FolderNotWritable;
    }
    const QByteArray bytes = toBytes();
    if (out.write(bytes) != bytes.size()) {
        if (error)
            *error = out.errorString();
        out.cancelWriting();
        return SaveResult::Failed;
    }
    if (info.exists()) {
        const QString backup = backupPath(path);
        // Removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(backup);
        if (!QFile::copy(path, backup)) {
            if (error)
                *error =
                    u"no se pudo guardar la copia de seguridad «%1»"_s.arg(QDir::toNativeSeparators(backup));
            out.cancelWriting();
            return SaveResult::Failed;
        }
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return SaveResult::Failed;
    }
    return SaveResult::Saved;
}
