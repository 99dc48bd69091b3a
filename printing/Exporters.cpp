#include "printing/Exporters.h"

#include "printing/PageRenderer.h"
#include "printing/PrintError.h"
#include "printing/TextMetrics.h"

#include <QBuffer>

#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace velmora::printing {

namespace {

QFile& openForWriting(QFile& file)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw PrintError(QStringLiteral("No se pudo crear el archivo \"%1\": %2")
                             .arg(file.fileName(), file.errorString()));
    return file;
}

void finish(QFile& file)
{
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw PrintError(QStringLiteral("No se pudo escribir el archivo \"%1\": %2")
                             .arg(file.fileName(), file.errorString()));
    file.close();
}

// A column of the tabular exports: one text item of the detail band, at its place on the paper
// (mm from the left edge), with the heading printed over it.
struct Column
{
    int item = 0;
    double left = 0;
    double right = 0;
    double top = 0; // within the band
    QString heading;
};

// One line of the report as a spreadsheet row. Cells hold the primitives printed in them, or a
// text of their own (headings joined from their printed lines).
struct TableRow
{
    BandKind kind = BandKind::Detail;
    std::vector<std::vector<const Primitive*>> cells;
    std::vector<QString> texts; // when not empty, the row's cells as texts
    bool heading = false;
    bool total = false;
    bool preamble = false; // a title line or a parameter, above the headings
};

double overlapOf(double aLeft, double aRight, double bLeft, double bRight)
{
    return std::min(aRight, bRight) - std::max(aLeft, bLeft);
}

// The point a reader lines a text up by: its left edge, centre or right edge.
double anchorOf(const Primitive& p)
{
    const int h = p.alignment & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignRight)
        return p.x + p.w - 0.01;
    if (h & Qt::AlignHCenter)
        return p.x + p.w / 2;
    return p.x + 0.01;
}

size_t columnFor(const std::vector<Column>& columns, const Primitive& p)
{
    const double a = anchorOf(p);
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (size_t c = 0; c < columns.size(); ++c) {
        const double d = a < columns[c].left    ? columns[c].left - a
                         : a > columns[c].right ? a - columns[c].right
                                                : 0;
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

// The column a heading stands over: the one its box covers most, else the nearest.
int headingColumn(const std::vector<Column>& columns, const Primitive& p)
{
    int best = -1;
    double bestOverlap = 0.5;
    for (size_t c = 0; c < columns.size(); ++c) {
        const double o = overlapOf(columns[c].left, columns[c].right, p.x, p.x + p.w);
        if (o > bestOverlap) {
            bestOverlap = o;
            best = int(c);
        }
    }
    return best >= 0 ? best : int(columnFor(columns, p));
}

// A heading printed over several lines read as one: "Revalua-" and "ciones" make "Revaluaciones",
// "Depreciación" and "Aplicada" make "Depreciación Aplicada".
void appendHeadingLine(QString& heading, QString line)
{
    line = line.trimmed();
    if (line.isEmpty())
        return;
    if (heading.endsWith(QLatin1String("-.")))
        heading.chop(2);
    else if (heading.endsWith(u'-') && heading.size() > 1 && heading.at(heading.size() - 2).isLetter())
        heading.chop(1);
    else if (!heading.isEmpty())
        heading += u' ';
    heading += line;
}

bool isText(const Primitive& p)
{
    return p.kind == Primitive::Text && !p.pageNumbering && !p.text.trimmed().isEmpty();
}

// Text primitives of some bands grouped into printed lines (tops within 1 mm), top to bottom, each
// line left to right.
std::vector<std::vector<const Primitive*>> linesOf(const std::vector<const Primitive*>& texts)
{
    std::vector<const Primitive*> sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Primitive* a, const Primitive* b) { return a->y < b->y; });
    std::vector<std::vector<const Primitive*>> lines;
    float top = 0;
    for (const Primitive* p : sorted) {
        if (lines.empty() || p->y - top > 1.0f) {
            lines.emplace_back();
            top = p->y;
        }
        lines.back().push_back(p);
    }
    for (auto& line : lines)
        std::stable_sort(line.begin(), line.end(),
                         [](const Primitive* a, const Primitive* b) { return a->x < b->x; });
    return lines;
}

// How the report reads as a table: its columns (the detail band's text items), the lines printed
// above the first rows (title, company, parameters) and which of them are the column headings,
// wherever the report keeps them (page header, title or column-header band).
struct TableLayout
{
    std::vector<Column> columns;
    std::vector<std::vector<const Primitive*>> preamble;
    // Primitives of the headings, left out of the other rows.
    std::vector<const Primitive*> headingTexts;
};

TableLayout tableLayout(const ReportDocument& doc)
{
    TableLayout t;
    std::map<int, size_t> byItem;
    for (const Page& page : doc.pages)
        for (const BandRecord& band : page.bands) {
            if (band.kind != BandKind::Detail)
                continue;
            for (int i = band.first; i < band.first + band.count; ++i) {
                const Primitive& p = page.primitives[size_t(i)];
                if (p.kind != Primitive::Text || p.item == Primitive::NoItem || byItem.count(p.item))
                    continue;
                byItem[p.item] = t.columns.size();
                t.columns.push_back({p.item, p.x, double(p.x + p.w), p.y - band.top, {}});
            }
        }
    std::stable_sort(t.columns.begin(), t.columns.end(), [](const Column& a, const Column& b) {
        return std::abs(a.left - b.left) > 0.5 ? a.left < b.left : a.top < b.top;
    });
    if (doc.pages.empty())
        return t;

    // What the first page prints above its first group or detail band.
    const Page& first = doc.pages.front();
    std::vector<const Primitive*> above;
    for (const BandRecord& band : first.bands) {
        if (band.kind != BandKind::PageHeader && band.kind != BandKind::Title &&
            band.kind != BandKind::ColumnHeader)
            break;
        for (int i = band.first; i < band.first + band.count; ++i)
            if (isText(first.primitives[size_t(i)]))
                above.push_back(&first.primitives[size_t(i)]);
    }
    auto lines = linesOf(above);

    // A report without detail rows takes its columns from the lowest line of two or more texts.
    if (t.columns.empty()) {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->size() >= 2) {
                for (const Primitive* p : *it)
                    t.columns.push_back({int(t.columns.size()), p->x, double(p->x + p->w), 0, {}});
                break;
            }
    }

    // The headings: the lowest line whose texts stand over two or more columns, with the lines
    // just above it that stand over columns already headed (the upper halves of two-line headings).
    int headingLine = -1;
    if (t.columns.size() >= 2) {
        for (int l = int(lines.size()) - 1; l >= 0 && headingLine < 0; --l) {
            std::vector<int> used;
            for (const Primitive* p : lines[size_t(l)]) {
                const double o = [&] {
                    double best = 0;
                    for (const Column& c : t.columns)
                        best = std::max(best, overlapOf(c.left, c.right, p->x, p->x + p->w));
                    return best;
                }();
                if (o > 0.5)
                    used.push_back(headingColumn(t.columns, *p));
            }
            std::sort(used.begin(), used.end());
            used.erase(std::unique(used.begin(), used.end()), used.end());
            if (used.size() >= 2 && used.size() * 2 >= lines[size_t(l)].size())
                headingLine = l;
        }
    }
    int firstHeadingLine = headingLine;
    if (headingLine >= 0) {
        std::vector<bool> headed(t.columns.size(), false);
        for (const Primitive* p : lines[size_t(headingLine)])
            headed[size_t(headingColumn(t.columns, *p))] = true;
        for (int l = headingLine - 1; l >= 0; --l) {
            const auto& line = lines[size_t(l)];
            const auto& below = lines[size_t(l + 1)];
            const double step = text::lineHeight(doc.fonts[below.front()->font]) * 1.6;
            bool fits = below.front()->y - line.front()->y <= step;
            for (const Primitive* p : line)
                fits = fits && headed[size_t(headingColumn(t.columns, *p))];
            if (!fits)
                break;
            firstHeadingLine = l;
        }
        for (int l = firstHeadingLine; l <= headingLine; ++l)
            for (const Primitive* p : lines[size_t(l)]) {
                t.headingTexts.push_back(p);
                QString& h = t.columns[size_t(headingColumn(t.columns, *p))].heading;
                for (const QString& part : textLines(p->text))
                    appendHeadingLine(h, part);
            }
    }
    for (int l = 0; l < int(lines.size()); ++l)
        if (l < firstHeadingLine || l > headingLine || headingLine < 0)
            t.preamble.push_back(lines[size_t(l)]);
    return t;
}

// Calls fn(row) for every line of the report a reader reads as a row of the table, in print
// order: the title lines and parameters, the column headings once, then group headers, details,
// group footers and the summary. Each detail band is one row, each of its text items in its own
// column. Page headers and footers repeat on every page and are left out after the first.
template <typename Fn> void forEachTableRow(const ReportDocument& doc, const TableLayout& layout, Fn fn)
{
    const std::vector<Column>& columns = layout.columns;
    const size_t width = std::max<size_t>(columns.size(), 1);
    TableRow row;
    for (const auto& line : layout.preamble) {
        row = TableRow();
        row.kind = BandKind::PageHeader;
        row.preamble = true;
        for (const Primitive* p : line)
            row.cells.push_back({p});
        fn(static_cast<const TableRow&>(row));
    }
    bool anyHeading = false;
    row = TableRow();
    row.heading = true;
    row.kind = BandKind::ColumnHeader;
    for (const Column& c : columns) {
        row.texts.push_back(c.heading);
        anyHeading = anyHeading || !c.heading.isEmpty();
    }
    row.cells.assign(columns.size(), {});
    if (anyHeading)
        fn(static_cast<const TableRow&>(row));

    std::map<int, size_t> columnOfItem;
    for (size_t c = 0; c < columns.size(); ++c)
        columnOfItem[columns[c].item] = c;
    auto isHeading = [&](const Primitive* p) {
        return std::find(layout.headingTexts.begin(), layout.headingTexts.end(), p) !=
               layout.headingTexts.end();
    };

    std::vector<const Primitive*> texts;
    for (const Page& page : doc.pages) {
        for (const BandRecord& band : page.bands) {
            if (band.kind == BandKind::PageHeader || band.kind == BandKind::PageFooter ||
                band.kind == BandKind::ColumnHeader ||
                (band.kind == BandKind::Title && &page == &doc.pages.front()))
                continue;
            if (band.kind == BandKind::Detail) {
                row = TableRow();
                row.kind = band.kind;
                row.cells.assign(width, {});
                bool any = false;
                for (int i = band.first; i < band.first + band.count; ++i) {
                    const Primitive& p = page.primitives[size_t(i)];
                    if (p.kind != Primitive::Text || p.pageNumbering)
                        continue;
                    const auto found = columnOfItem.find(p.item);
                    const size_t c = found != columnOfItem.end() ? found->second : columnFor(columns, p);
                    row.cells[c].push_back(&p);
                    any = any || !p.text.trimmed().isEmpty();
                }
                if (any)
                    fn(static_cast<const TableRow&>(row));
                continue;
            }
            texts.clear();
            for (int i = band.first; i < band.first + band.count; ++i) {
                const Primitive& p = page.primitives[size_t(i)];
                if (isText(p) && !isHeading(&p))
                    texts.push_back(&p);
            }
            for (const auto& line : linesOf(texts)) {
                row = TableRow();
                row.kind = band.kind;
                row.cells.assign(width, {});
                // Amounts stand under their column; other texts take it, or the next free one.
                for (const Primitive* p : line) {
                    size_t c = columns.empty() ? 0 : columnFor(columns, *p);
                    if (!p->numeric && !p->date) {
                        size_t free = c;
                        while (free < row.cells.size() && !row.cells[free].empty())
                            ++free;
                        if (free < row.cells.size())
                            c = free;
                    }
                    row.cells[c].push_back(p);
                    if (p->numeric && (band.kind == BandKind::GroupFooter || band.kind == BandKind::Summary))
                        row.total = true;
                }
                fn(static_cast<const TableRow&>(row));
            }
        }
    }
}

// The value of a cell: one numeric text stays a number; several texts read as one text.
const Primitive* singleValue(const std::vector<const Primitive*>& cell)
{
    return cell.size() == 1 && (cell.front()->numeric || cell.front()->date) ? cell.front() : nullptr;
}

QString cellText(const std::vector<const Primitive*>& cell)
{
    QStringList parts;
    for (const Primitive* p : cell)
        if (!p->text.trimmed().isEmpty())
            parts << flattenText(p->text);
    return parts.join(u' ');
}

QString cellText(const TableRow& row, size_t c)
{
    if (c < row.texts.size())
        return row.texts[c];
    // A title line broken to fit the page reads as one line in a cell.
    return row.preamble ? cellText(row.cells[c]).simplified() : cellText(row.cells[c]);
}

int decimalsOf(const QString& text)
{
    const qsizetype dot = text.lastIndexOf(u'.');
    if (dot < 0)
        return 0;
    int n = 0;
    for (qsizetype i = dot + 1; i < text.size() && text.at(i).isDigit(); ++i)
        ++n;
    return std::min(n, 6);
}

// Splits a mask into its sections (positive; negative; zero), leaving quoted ';' alone.
QStringList maskSections(const QString& mask)
{
    QStringList sections{QString()};
    QChar quote;
    for (QChar c : mask) {
        if (quote.isNull() && (c == u'\'' || c == u'"'))
            quote = c;
        else if (c == quote)
            quote = QChar();
        if (c == u';' && quote.isNull())
            sections << QString();
        else
            sections.last() += c;
    }
    return sections;
}

// The report's mask as a spreadsheet number format: the number signs carry over as they are;
// quoted literals take double quotes, minutes "nn" become "mm", month and day names Spanish. A
// percent sign is a literal (the report prints the stored number, spreadsheets would multiply it
// by 100), and an empty negative section prints negatives with the positive one and a minus, as
// the report does, instead of hiding them.
QByteArray spreadsheetFormat(const QString& mask, bool date)
{
    QStringList sections = maskSections(mask);
    if (!date && sections.size() >= 2 && sections[1].trimmed().isEmpty())
        sections[1] = u'-' + sections[0];
    QString out;
    for (qsizetype s = 0; s < sections.size(); ++s) {
        if (s > 0)
            out += u';';
        const QString& section = sections[s];
        bool quoted = false;
        for (qsizetype i = 0; i < section.size(); ++i) {
            const QChar c = section.at(i);
            if (c == u'\'' || c == u'"') {
                out += u'"';
                quoted = !quoted;
            } else if (!quoted && date && (c == u'n' || c == u'N')) {
                out += u'm';
            } else if (!quoted && !date && c == u'%') {
                out += QStringLiteral("\"%\"");
            } else {
                out += c;
            }
        }
    }
    if (date && (mask.contains(QLatin1String("mmm"), Qt::CaseInsensitive) ||
                 mask.contains(QLatin1String("ddd"), Qt::CaseInsensitive)))
        out.prepend(QStringLiteral("[$-C0A]"));
    return out.toUtf8();
}

// A date of the report as ISO 8601, which every spreadsheet reads as that date in any locale.
QString isoDate(double serial)
{
    const QDate day = QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
    const double fraction = serial - std::floor(serial);
    if (fraction < 1e-9)
        return day.toString(Qt::ISODate);
    const QTime time = QTime(0, 0).addSecs(int(std::lround(fraction * 86400)));
    return day.toString(Qt::ISODate) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

// A text a spreadsheet opening the CSV would turn into a number or a date (codes with leading
// zeros such as "020100003122", "00014", "31/12/2024") is written as a text formula ="…", which
// LibreOffice, Gnumeric and Excel show as the text itself.
QString csvText(const QString& text)
{
    static const QRegularExpression numberLike(QStringLiteral("^[-+]?[0-9]+([.,][0-9]+)*$"));
    static const QRegularExpression dateLike(
        QStringLiteral("^[0-9]{1,4}[/.-][0-9]{1,2}([/.-][0-9]{1,4})?( [0-9]{1,2}:[0-9]{2}(:[0-9]{2})?)?$"));
    const QString t = text.trimmed();
    if (numberLike.match(t).hasMatch() || dateLike.match(t).hasMatch())
        return QStringLiteral("=\"") + t + u'"';
    return text;
}

QString sheetName(const QString& title)
{
    QString name;
    for (QChar c : title)
        if (!QStringLiteral("[]:*?/\\'").contains(c) && c.isPrint())
            name += c;
    name = name.simplified().left(31).trimmed();
    return name.isEmpty() ? QStringLiteral("Reporte") : name;
}

// Windows-1252 byte of a character, for readers of RTF that skip \uN; '?' when it has none.
char cp1252(char16_t u)
{
    if (u >= 0xA0 && u <= 0xFF)
        return char(u);
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (high[i] == u && u != 0)
            return char(0x80 + i);
    return '?';
}

} // namespace

QString csvField(const QString& text)
{
    const QString t = flattenText(text);
    if (!t.contains(u',') && !t.contains(u'"') && !t.contains(u'\n') && !t.contains(u'\r'))
        return t;
    QString quoted = t;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void exportCsv(const ReportDocument& doc, const QString& path)
{
    QFile file(path);
    openForWriting(file);
    // The byte-order mark tells spreadsheets the file is UTF-8, so accents read right.
    QByteArray chunk("\xEF\xBB\xBF");
    const TableLayout layout = tableLayout(doc);
    forEachTableRow(doc, layout, [&](const TableRow& row) {
        QStringList fields;
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const Primitive* value = row.texts.empty() ? singleValue(row.cells[c]) : nullptr;
            if (value && value->numeric && std::isfinite(value->number)) {
                // Plain numbers: no thousands separators, the decimals the report shows.
                fields << QString::number(value->number, 'f', decimalsOf(value->text));
            } else if (value && value->date && std::isfinite(value->number)) {
                fields << isoDate(value->number);
            } else {
                fields << csvField(csvText(cellText(row, c)));
            }
        }
        while (!fields.isEmpty() && fields.last().isEmpty() && row.preamble)
            fields.removeLast();
        chunk += fields.join(u',').toUtf8();
        chunk += "\r\n";
        if (chunk.size() > (1 << 16)) {
            file.write(chunk);
            chunk.clear();
        }
    });
    file.write(chunk);
    finish(file);
}

void exportXlsx(const ReportDocument& doc, const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows are written in order: keep only one in memory
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        throw PrintError(QStringLiteral("No se pudo crear el archivo \"%1\".").arg(path));
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName(doc.title).toUtf8().constData());

    // Formats by (bold, kind, mask): kind 0 text in a column, 1 number, 2 date, 3 a title line
    // (no wrapping: it reads across the columns).
    std::map<std::tuple<bool, int, int>, lxw_format*> formats;
    auto formatFor = [&](bool bold, int kind, int mask, const QString& printed) -> lxw_format* {
        if (kind == 1 && mask == 0)
            mask = -1 - decimalsOf(printed); // no mask: as many decimals as printed
        const auto key = std::make_tuple(bold, kind, mask);
        auto found = formats.find(key);
        if (found != formats.end())
            return found->second;
        lxw_format* f = nullptr;
        if (bold || (kind != 0 && kind != 3)) {
            f = workbook_add_format(book);
            if (bold)
                format_set_bold(f);
            QByteArray code;
            if (kind == 2)
                code = spreadsheetFormat(mask > 0 ? doc.masks[size_t(mask)] : QStringLiteral("dd/mm/yyyy"),
                                         true);
            else if (kind == 1 && mask > 0)
                code = spreadsheetFormat(doc.masks[size_t(mask)], false);
            else if (kind == 1)
                code = mask == -1 ? QByteArray("0") : "0." + QByteArray(-1 - mask, '0');
            if (!code.isEmpty())
                format_set_num_format(f, code.constData());
            if (kind == 0)
                format_set_text_wrap(f);
        }
        formats[key] = f;
        return f;
    };

    const TableLayout layout = tableLayout(doc);
    const std::vector<Column>& columns = layout.columns;
    for (size_t c = 0; c < columns.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                             std::max(8.0, (columns[c].right - columns[c].left) / 1.9), nullptr);

    lxw_row_t rowIndex = 0;
    lxw_error error = LXW_NO_ERROR;
    forEachTableRow(doc, layout, [&](const TableRow& row) {
        if (error != LXW_NO_ERROR || rowIndex >= LXW_ROW_MAX)
            return;
        const bool bold = row.heading || row.total;
        for (size_t c = 0; c < row.cells.size() && error == LXW_NO_ERROR; ++c) {
            const auto& cell = row.cells[c];
            if (cell.empty() && row.texts.empty())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            const Primitive* value = row.texts.empty() ? singleValue(cell) : nullptr;
            if (value && std::isfinite(value->number)) {
                error =
                    worksheet_write_number(sheet, rowIndex, col, value->number,
                                           formatFor(bold, value->date ? 2 : 1, value->mask, value->text));
            } else {
                const QString text = cellText(row, c);
                if (!text.isEmpty())
                    error = worksheet_write_string(
                        sheet, rowIndex, col, text.toUtf8().constData(),
                        formatFor(bold || (cell.size() == 1 && doc.fonts[cell.front()->font].bold &&
                                           row.kind != BandKind::Detail),
                                  row.preamble ? 3 : 0, 0, QString()));
            }
        }
        ++rowIndex;
    });
    const lxw_error closed = workbook_close(book);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR)
        throw PrintError(QStringLiteral("No se pudo escribir el archivo \"%1\": %2")
                             .arg(path, QString::fromUtf8(lxw_strerror(error))));
}

QByteArray rtfEscape(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // A word broken by the print's wrapping is one word again.
        if (u == 0x00AD && i + 1 < text.size() && text.at(i + 1) == QChar::LineSeparator) {
            ++i;
            continue;
        }
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == u'\n' || u == QChar::ParagraphSeparator) {
            out += "\\line ";
        } else if (u == QChar::LineSeparator) {
            out += ' ';
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // Signed 16-bit code unit, then the Windows-1252 byte readers without Unicode show,
            // always as one \'xx escape: a bare '?' is not skipped alike by every reader.
            out += "\\u" + QByteArray::number(qint16(u));
            out += "\\'" + QByteArray::number(uchar(cp1252(u)), 16).rightJustified(2, '0');
        }
    }
    return out;
}

namespace {

QByteArray twips(double mm)
{
    return QByteArray::number(qRound(mm * 1440.0 / 25.4));
}

// A drawing of the page at its place on the paper: lines, frames and pictures.
QByteArray rtfShape(const ReportDocument& doc, const Primitive& p, int id,
                    std::map<int, QByteArray>& pictures)
{
    const double x1 = std::min(p.x, p.x + p.w), x2 = std::max(p.x, p.x + p.w);
    const double y1 = std::min(p.y, p.y + p.h), y2 = std::max(p.y, p.y + p.h);
    auto prop = [](const char* name, const QByteArray& value) {
        return QByteArray("{\\sp{\\sn ") + name + "}{\\sv " + value + "}}";
    };
    QByteArray out =
        "{\\shp{\\*\\shpinst\\shpleft" + twips(x1) + "\\shptop" + twips(y1) + "\\shpright" + twips(x2) +
        "\\shpbottom" + twips(y2) +
        "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt1"
        "\\shpz" +
        QByteArray::number(id) + "\\shplid" + QByteArray::number(1025 + id);
    const QByteArray lineWidth = QByteArray::number(qRound(std::max(0.1f, p.penWidth) * 36000.0));
    switch (p.kind) {
    case Primitive::Line:
        out += prop("shapeType", "20");
        if ((p.w < 0) != (p.h < 0) && p.w != 0 && p.h != 0)
            out += prop("fFlipV", "1");
        out += prop("lineWidth", lineWidth) + prop("fLine", "1");
        break;
    case Primitive::Rect:
        out +=
            prop("shapeType", "1") + prop("fFilled", "0") + prop("lineWidth", lineWidth) + prop("fLine", "1");
        break;
    case Primitive::Image: {
        if (p.image < 0 || size_t(p.image) >= doc.images.size())
            return {};
        QByteArray& hex = pictures[p.image];
        const QImage& img = doc.images[size_t(p.image)];
        if (hex.isEmpty()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "PNG");
            hex = png.toHex();
        }
        out += prop("shapeType", "75") + prop("fLine", "0") +
               prop("pib", "{\\pict\\pngblip\\picw" + QByteArray::number(img.width()) + "\\pich" +
                               QByteArray::number(img.height()) + "\\picwgoal" + twips(x2 - x1) +
                               "\\pichgoal" + twips(y2 - y1) + "\n" + hex + "}");
        break;
    }
    case Primitive::Text:
        return {};
    }
    return out + "}}";
}

} // namespace

void exportRtf(const ReportDocument& doc, const QString& path)
{
    const QSizeF paper = doc.pageSize();
    const QMarginsF& m = doc.page.margins;

    QFile file(path);
    openForWriting(file);
    QByteArray out;
    out += "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    out += "{\\info{\\title " + rtfEscape(doc.title) + "}}\n";
    out += "\\paperw" + twips(paper.width()) + "\\paperh" + twips(paper.height());
    out += "\\margl" + twips(m.left()) + "\\margr" + twips(m.right()) + "\\margt" + twips(m.top()) +
           "\\margb" + twips(m.bottom());
    if (doc.page.orientation == Orientation::Landscape)
        out += "\\landscape";
    out += "\n";

    std::map<int, QByteArray> pictures;
    const double left = m.left();
    for (size_t pi = 0; pi < doc.pages.size(); ++pi) {
        const Page& page = doc.pages[pi];
        if (pi > 0)
            out += "\\page\n";
        // The page's drawings ride on its first paragraph, placed against the paper.
        QByteArray shapes;
        int shapeId = 0;
        for (const Primitive& p : page.primitives)
            if (p.kind != Primitive::Text)
                shapes += rtfShape(doc, p, ++shapeId, pictures);
        // Each line of text sits at its place below the previous one (space before, exact line
        // height), so the drawings and the texts stay together.
        double cursor = m.top();
        bool anyParagraph = false;
        for (const BandRecord& band : page.bands) {
            // Texts of the band grouped into lines (tops within 1 mm), each line left to right.
            std::vector<int> idx;
            for (int i = band.first; i < band.first + band.count; ++i) {
                const Primitive& p = page.primitives[size_t(i)];
                if (p.kind == Primitive::Text && !p.text.trimmed().isEmpty())
                    idx.push_back(i);
            }
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
                const Primitive& pa = page.primitives[size_t(a)];
                const Primitive& pb = page.primitives[size_t(b)];
                return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
            });
            std::vector<std::vector<int>> lines;
            float lineTop = -1000;
            for (int i : idx) {
                const Primitive& p = page.primitives[size_t(i)];
                if (lines.empty() || p.y - lineTop > 1.0f) {
                    lines.emplace_back();
                    lineTop = p.y;
                }
                lines.back().push_back(i);
            }
            for (auto& line : lines) {
                std::sort(line.begin(), line.end(), [&](int a, int b) {
                    return page.primitives[size_t(a)].x < page.primitives[size_t(b)].x;
                });
                const Primitive& firstText = page.primitives[size_t(line.front())];
                double lineHeight = 0;
                for (int i : line)
                    lineHeight =
                        std::max(lineHeight, text::lineHeight(doc.fonts[page.primitives[size_t(i)].font]));
                // A wrapped text alone on its line keeps every printed line break, indented to its box.
                const bool alone = line.size() == 1 && firstText.flow == TextFlow::Wrap;
                const double indent =
                    alone && (firstText.alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft
                        ? std::max(0.0, firstText.x - left)
                        : 0;
                QByteArray stops, body;
                double lastStop = -1;
                int printedLines = 1;
                for (size_t k = 0; k < line.size(); ++k) {
                    const Primitive& p = page.primitives[size_t(line[k])];
                    const FontSpec& f = doc.fonts[p.font];
                    const int h = p.alignment & Qt::AlignHorizontal_Mask;
                    double stop = p.x - left;
                    QByteArray kind;
                    if (h & Qt::AlignRight) {
                        stop = p.x + p.w - left;
                        kind = "\\tqr";
                    } else if (h & Qt::AlignHCenter) {
                        stop = p.x + p.w / 2 - left;
                        kind = "\\tqc";
                    }
                    const bool tab = !(k == 0 && kind.isEmpty() && (stop < 1.0 || indent > 0));
                    if (tab) {
                        stop = std::max(stop, lastStop + 1.0);
                        stops += kind + "\\tx" + twips(stop);
                        lastStop = stop;
                        body += "\\tab";
                    }
                    body += "{\\fs" + QByteArray::number(qRound(f.pointSize * 2));
                    if (f.bold)
                        body += "\\b";
                    if (f.italic)
                        body += "\\i";
                    if (f.underline)
                        body += "\\ul";
                    QString t = p.text;
                    if (alone) {
                        t.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
                        // Centred and right-aligned lines start again at their stop.
                        if (tab)
                            t.replace(QChar::ParagraphSeparator, QChar(u'\t'));
                    }
                    printedLines =
                        std::max(printedLines, int(t.count(QChar::ParagraphSeparator) + t.count(u'\t')) + 1);
                    QByteArray escaped = rtfEscape(t);
                    if (alone && tab)
                        escaped.replace("\\tab ", "\\line\\tab ");
                    body += ' ' + escaped + '}';
                }
                const double before = std::max(0.0, firstText.y - cursor);
                out +=
                    "\\pard\\plain\\f0\\sa0\\sb" + twips(before) + "\\sl-" + twips(lineHeight) + "\\slmult0";
                if (indent > 0)
                    out += "\\li" + twips(indent);
                out += stops;
                if (!anyParagraph) {
                    out += shapes;
                    anyParagraph = true;
                }
                out += body + "\\par\n";
                cursor = std::max(cursor, double(firstText.y)) + printedLines * lineHeight;
            }
        }
        if (!anyParagraph)
            out += "\\pard\\plain\\f0" + shapes + "\\par\n";
        if (out.size() > (1 << 16)) {
            file.write(out);
            out.clear();
        }
    }
    out += "}\n";
    file.write(out);
    finish(file);
}

void exportReport(const ReportDocument& doc, ExportFormat format, const QString& path)
{
    switch (format) {
    case ExportFormat::Pdf:
        writePdf(doc, path);
        break;
    case ExportFormat::Csv:
        exportCsv(doc, path);
        break;
    case ExportFormat::Xlsx:
        exportXlsx(doc, path);
        break;
    case ExportFormat::Rtf:
        exportRtf(doc, path);
        break;
    }
}

} // namespace velmora::printing
