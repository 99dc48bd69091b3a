#include "printing/Exporters.h"

#include "printing/PageRenderer.h"
#include "printing/PrintError.h"
#include "printing/TextMetrics.h"

#include <QBuffer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <filesystem>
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
    for (int pi = 0; pi < doc.pageCount(); ++pi) {
        const PageView page = doc.pageAt(pi);
        for (const BandRecord& band : page->bands) {
            if (band.kind != BandKind::Detail)
                continue;
            for (int i = band.first; i < band.first + band.count; ++i) {
                const Primitive& p = page->primitives[size_t(i)];
                if (p.kind != Primitive::Text || p.item == Primitive::NoItem || byItem.count(p.item))
                    continue;
                byItem[p.item] = t.columns.size();
                t.columns.push_back({p.item, p.x, double(p.x + p.w), p.y - band.top, {}});
            }
        }
    }
    std::stable_sort(t.columns.begin(), t.columns.end(), [](const Column& a, const Column& b) {
        return std::abs(a.left - b.left) > 0.5 ? a.left < b.left : a.top < b.top;
    });
    if (doc.pageCount() == 0)
        return t;

    // What the first page prints above its first group or detail band. The document keeps its
    // first page in one place, so the texts kept from it below stay valid.
    const PageView firstView = doc.pageAt(0);
    const Page& first = *firstView;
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
    for (int pi = 0; pi < doc.pageCount(); ++pi) {
        const PageView view = doc.pageAt(pi);
        const Page& page = *view;
        for (const BandRecord& band : page.bands) {
            if (band.kind == BandKind::PageHeader || band.kind == BandKind::PageFooter ||
                band.kind == BandKind::ColumnHeader || (band.kind == BandKind::Title && pi == 0))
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
    // A stopped export (cancelled, say) frees the workbook it leaves unwritten.
    struct Unclosed
    {
        lxw_workbook* book;
        ~Unclosed()
        {
            if (book)
                lxw_workbook_free(book);
        }
    } unclosed{book};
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
    unclosed.book = nullptr;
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

// A picture of the page at its place on the paper (the logo of a header).
QByteArray rtfPicture(const ReportDocument& doc, const Primitive& p, int id,
                      std::map<int, QByteArray>& pictures)
{
    if (p.kind != Primitive::Image || p.image < 0 || size_t(p.image) >= doc.images.size())
        return {};
    auto prop = [](const char* name, const QByteArray& value) {
        return QByteArray("{\\sp{\\sn ") + name + "}{\\sv " + value + "}}";
    };
    QByteArray& hex = pictures[p.image];
    const QImage& img = doc.images[size_t(p.image)];
    if (hex.isEmpty()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        hex = png.toHex();
    }
    return "{\\shp{\\*\\shpinst\\shpleft" + twips(p.x) + "\\shptop" + twips(p.y) + "\\shpright" +
           twips(p.x + p.w) + "\\shpbottom" + twips(p.y + p.h) +
           "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0"
           "\\shpz" +
           QByteArray::number(id) + "\\shplid" + QByteArray::number(1025 + id) + prop("shapeType", "75") +
           prop("fLine", "0") +
           prop("pib", "{\\pict\\pngblip\\picw" + QByteArray::number(img.width()) + "\\pich" +
                           QByteArray::number(img.height()) + "\\picwgoal" + twips(p.w) + "\\pichgoal" +
                           twips(p.h) + "\n" + hex + "}") +
           "}}";
}

// How the RTF document reads the page model: fonts by family, page numbers as fields.
struct RtfWriter
{
    const ReportDocument& doc;
    std::vector<QString> families;

    explicit RtfWriter(const ReportDocument& d) : doc(d)
    {
        for (const FontSpec& f : doc.fonts)
            if (std::find(families.begin(), families.end(), f.family) == families.end())
                families.push_back(f.family);
        if (families.empty())
            families.push_back(QStringLiteral("Arial"));
    }

    QByteArray fontTable() const
    {
        QByteArray out = "{\\fonttbl";
        for (size_t i = 0; i < families.size(); ++i)
            out += "{\\f" + QByteArray::number(qsizetype(i)) + "\\fswiss " + rtfEscape(families[i]) + ";}";
        return out + "}";
    }

    QByteArray fontOf(const FontSpec& f) const
    {
        const auto found = std::find(families.begin(), families.end(), f.family);
        QByteArray out = "\\f" + QByteArray::number(qsizetype(found - families.begin())) + "\\fs" +
                         QByteArray::number(qRound(f.pointSize * 2));
        if (f.bold)
            out += "\\b";
        if (f.italic)
            out += "\\i";
        if (f.underline)
            out += "\\ul";
        return out;
    }

    // One printed text as a group with its font. A page number or count becomes a field, so the
    // word processor numbers the pages it lays out.
    QByteArray text(const Primitive& p, int pageNumber, bool inCell = false) const
    {
        if (inCell && (p.text.contains(QChar::ParagraphSeparator) || p.text.contains(u'\n'))) {
            // A cell keeps to one paragraph of running text, which every reader takes as a cell.
            Primitive flat = p;
            flat.text.replace(QChar::ParagraphSeparator, u' ').replace(u'\n', u' ');
            return text(flat, pageNumber);
        }
        QByteArray body;
        if (p.pageNumbering) {
            static const QRegularExpression number(QStringLiteral("\\d+"));
            qsizetype from = 0;
            bool pageDone = false;
            for (auto it = number.globalMatch(p.text); it.hasNext();) {
                const auto m = it.next();
                const int value = m.captured().toInt();
                const char* field = nullptr;
                if (!pageDone && value == pageNumber) {
                    field = "PAGE";
                    pageDone = true;
                } else if (value == doc.pageCount()) {
                    field = "NUMPAGES";
                }
                if (!field)
                    continue;
                body += rtfEscape(p.text.mid(from, m.capturedStart() - from));
                body += QByteArray("{\\field{\\*\\fldinst ") + field + "}{\\fldrslt " +
                        m.captured().toLatin1() + "}}";
                from = m.capturedEnd();
            }
            body += rtfEscape(p.text.mid(from));
        } else {
            body = rtfEscape(p.text);
        }
        return "{" + fontOf(doc.fonts[p.font]) + ' ' + body + '}';
    }
};

QByteArray alignmentOf(const Primitive* p)
{
    if (!p)
        return "\\ql";
    const int h = p->alignment & Qt::AlignHorizontal_Mask;
    return (h & Qt::AlignRight) ? "\\qr" : (h & Qt::AlignHCenter) ? "\\qc" : "\\ql";
}

bool isHorizontal(const Primitive& p)
{
    return p.kind == Primitive::Line && std::abs(p.h) < 0.01f;
}

bool isVertical(const Primitive& p)
{
    return p.kind == Primitive::Line && std::abs(p.w) < 0.01f && std::abs(p.h) >= 0.01f;
}

// A rule of the print as the border of a table cell.
struct Border
{
    bool on = false;
    bool twice = false; // two rules close together: the double rule under totals
    float y = 0;        // where the (first) rule was printed, to recognise the second
    float pen = 0.2f;
};

struct RtfCell
{
    double left = 0, right = 0; // mm from the paper's left edge
    std::vector<const Primitive*> texts;
    Border top, bottom, leftSide, rightSide;
    double padRight = 0; // the room the print leaves after the text's box, up to the next column
};

// A table row: a detail band cut into its columns, or a line of another band with a cell per text.
struct RtfRow
{
    double top = 0, height = 0; // mm from the page's top; the row is at least that tall
    double padTop = 0;
    std::vector<RtfCell> cells;
    bool header = false; // the headings, repeated on every page
};

void setBorder(Border& b, const Primitive& line, float y)
{
    if (b.on && std::abs(b.y - y) > 0.05f && std::abs(b.y - y) < 1.2f)
        b.twice = true;
    else if (!b.on)
        b.y = y;
    b.on = true;
    b.pen = std::max(b.pen, line.penWidth);
}

// Draws a rule of the print on the rows of its band: a horizontal one as the top or bottom border
// of the row whose edge it is nearest, a vertical one as the side of the cells it runs between.
void applyRule(std::vector<RtfRow>& rows, size_t firstRow, const Primitive& line)
{
    if (firstRow >= rows.size())
        return;
    if (line.kind == Primitive::Rect) {
        const float x1 = std::min(line.x, line.x + line.w), x2 = std::max(line.x, line.x + line.w);
        const float y1 = std::min(line.y, line.y + line.h), y2 = std::max(line.y, line.y + line.h);
        for (auto [x, y, w, h] : {std::array<float, 4>{x1, y1, x2 - x1, 0},
                                  {x1, y2, x2 - x1, 0},
                                  {x1, y1, 0, y2 - y1},
                                  {x2, y1, 0, y2 - y1}}) {
            Primitive edge = line;
            edge.kind = Primitive::Line;
            edge.x = x, edge.y = y, edge.w = w, edge.h = h;
            applyRule(rows, firstRow, edge);
        }
        return;
    }
    if (isHorizontal(line)) {
        const double x1 = std::min(line.x, line.x + line.w), x2 = std::max(line.x, line.x + line.w);
        size_t best = firstRow;
        double bestDistance = std::numeric_limits<double>::max();
        bool atTop = false;
        for (size_t r = firstRow; r < rows.size(); ++r) {
            const double dTop = std::abs(line.y - rows[r].top);
            const double dBottom = std::abs(line.y - (rows[r].top + rows[r].height));
            if (std::min(dTop, dBottom) < bestDistance) {
                bestDistance = std::min(dTop, dBottom);
                best = r;
                atTop = dTop < dBottom;
            }
        }
        for (RtfCell& c : rows[best].cells)
            if (overlapOf(c.left, c.right, x1, x2) > (c.right - c.left) / 2)
                setBorder(atTop ? c.top : c.bottom, line, line.y);
        return;
    }
    if (isVertical(line)) {
        const double y1 = std::min(line.y, line.y + line.h), y2 = std::max(line.y, line.y + line.h);
        for (size_t r = firstRow; r < rows.size(); ++r) {
            RtfRow& row = rows[r];
            if (row.cells.empty() ||
                overlapOf(row.top, row.top + row.height, y1, y2) < std::min(1.0, row.height / 2))
                continue;
            // A rule at or beyond the row's ends is its outer border; others stand between cells.
            if (line.x < row.cells.front().left + 1.5) {
                setBorder(row.cells.front().leftSide, line, 0);
                continue;
            }
            if (line.x > row.cells.back().right - 1.5) {
                setBorder(row.cells.back().rightSide, line, 0);
                continue;
            }
            bool placed = false;
            for (RtfCell& c : row.cells)
                if (std::abs(line.x - c.right) < 1.5) {
                    setBorder(c.rightSide, line, 0);
                    placed = true;
                    break;
                }
            // A rule through an empty cell splits it there.
            for (size_t k = 0; !placed && k < row.cells.size(); ++k) {
                RtfCell& c = row.cells[k];
                if (!c.texts.empty() || line.x <= c.left + 1.0 || line.x >= c.right - 1.0)
                    continue;
                RtfCell after = c;
                after.left = line.x;
                after.leftSide = {};
                c.right = line.x;
                c.rightSide = {};
                setBorder(c.rightSide, line, 0);
                row.cells.insert(row.cells.begin() + qsizetype(k) + 1, after);
                placed = true;
            }
        }
    }
}

// The columns of the detail band side by side; items printed one over the other share a cell.
struct ColumnGroup
{
    double left = 0, right = 0;
    std::vector<size_t> columns;
};

std::vector<ColumnGroup> columnGroups(const std::vector<Column>& columns)
{
    std::vector<ColumnGroup> groups;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (!groups.empty() && columns[c].left < groups.back().right - 0.5) {
            groups.back().right = std::max(groups.back().right, columns[c].right);
            groups.back().columns.push_back(c);
        } else {
            groups.push_back({columns[c].left, columns[c].right, {c}});
        }
    }
    return groups;
}

// A row with a cell per column group: each cell reaches the next column, its text keeping its
// printed edge through the right padding (the gap the print leaves between columns).
RtfRow columnRow(const std::vector<ColumnGroup>& groups, double contentRight)
{
    RtfRow row;
    for (size_t g = 0; g < groups.size(); ++g) {
        RtfCell c;
        c.left = groups[g].left;
        c.right = std::max(g + 1 < groups.size() ? groups[g + 1].left : groups[g].right, c.left + 1.0);
        c.padRight = std::clamp(c.right - groups[g].right, 0.0, (c.right - c.left) / 2);
        row.cells.push_back(c);
    }
    if (!row.cells.empty() && contentRight - row.cells.back().right > 1.0) {
        RtfCell rest;
        rest.left = row.cells.back().right;
        rest.right = contentRight;
        row.cells.push_back(rest);
    }
    return row;
}

int horizontalAlignment(const Primitive* p)
{
    return p->alignment & Qt::AlignHorizontal_Mask;
}

// A printed line of texts as a row: a cell per text at its box; the room between two texts goes to
// the one that reads towards it (a left-aligned text's right, a right-aligned text's left), so
// every text keeps its printed edge and none runs into the next.
RtfRow lineRow(const RtfWriter& w, const std::vector<const Primitive*>& line, double contentLeft,
               double contentRight)
{
    RtfRow row;
    double cursor = std::min(contentLeft, double(line.front()->x));
    for (size_t i = 0; i < line.size(); ++i) {
        const Primitive* p = line[i];
        double a = std::max(double(p->x), cursor);
        double b = p->x + p->w;
        if (p->flow == TextFlow::Overflow && (horizontalAlignment(p) & Qt::AlignLeft))
            b = std::max(b, p->x + text::width(flattenText(p->text), w.doc.fonts[p->font]) + 0.5);
        if (i + 1 < line.size()) {
            const Primitive* next = line[i + 1];
            // Overlapping boxes: the boundary keeps the printed edge of the side that has one there.
            if (next->x < b)
                b = (horizontalAlignment(p) & (Qt::AlignRight | Qt::AlignHCenter))
                        ? std::min(b, double(next->x + next->w) - 1.0)
                        : double(next->x);
        }
        if (a - cursor > 0.5) {
            if (!row.cells.empty() && !row.cells.back().texts.empty() &&
                (horizontalAlignment(row.cells.back().texts.front()) & Qt::AlignLeft))
                row.cells.back().right = a;
            else if (horizontalAlignment(p) & Qt::AlignRight)
                a = cursor;
            else
                row.cells.push_back({cursor, a, {}, {}, {}, {}, {}});
        }
        RtfCell c;
        c.left = a;
        c.right = std::max(b, a + 1.0);
        c.texts.push_back(p);
        row.cells.push_back(c);
        cursor = c.right;
    }
    if (contentRight - cursor > 0.5) {
        if (!row.cells.back().texts.empty() &&
            (horizontalAlignment(row.cells.back().texts.front()) & Qt::AlignLeft))
            row.cells.back().right = contentRight;
        else
            row.cells.push_back({cursor, contentRight, {}, {}, {}, {}, {}});
    }
    return row;
}

QByteArray borderOf(const char* side, const Border& b)
{
    if (!b.on)
        return {};
    return QByteArray("\\clbrdr") + side + (b.twice ? "\\brdrdb" : "\\brdrs") + "\\brdrw" +
           QByteArray::number(std::clamp(qRound(b.pen * 1440.0 / 25.4), 2, 75));
}

QByteArray rowRtf(const RtfWriter& w, const RtfRow& row, int pageNumber)
{
    if (row.cells.empty())
        return {};
    QByteArray out = "\\trowd\\trgaph0\\trleft" + twips(row.cells.front().left - w.doc.page.margins.left()) +
                     "\\trrh" + twips(std::max(0.5, row.height)) + "\\trkeep\\trpaddl0\\trpaddt" +
                     twips(row.padTop) + "\\trpaddr0" +
                     "\\trpaddb0\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3";
    if (row.header)
        out += "\\trhdr";
    // The size of an empty cell's paragraph: the row's own, so it does not make the row taller.
    double size = 0;
    for (const RtfCell& c : row.cells)
        for (const Primitive* p : c.texts)
            size = size > 0 ? std::min(size, w.doc.fonts[p->font].pointSize) : w.doc.fonts[p->font].pointSize;
    if (size <= 0)
        size = std::clamp(row.height / 0.3528 / 1.3, 1.0, 8.0);
    for (const RtfCell& c : row.cells)
        out += borderOf("t", c.top) + borderOf("l", c.leftSide) + borderOf("b", c.bottom) +
               borderOf("r", c.rightSide) +
               (c.padRight > 0.05 ? "\\clpadfr3\\clpadr" + twips(c.padRight) : QByteArray()) +
               "\\clvertalt\\cellx" + twips(c.right - w.doc.page.margins.left());
    out += '\n';
    for (const RtfCell& c : row.cells) {
        out += "\\pard\\plain\\intbl\\sa0\\sb0" + alignmentOf(c.texts.empty() ? nullptr : c.texts.front()) +
               "\\f0\\fs" + QByteArray::number(qRound(size * 2));
        std::vector<const Primitive*> texts = c.texts;
        std::stable_sort(texts.begin(), texts.end(), [](const Primitive* a, const Primitive* b) {
            return std::abs(a->y - b->y) > 1.0f ? a->y < b->y : a->x < b->x;
        });
        for (size_t i = 0; i < texts.size(); ++i) {
            if (i > 0)
                out += ' ';
            out += w.text(*texts[i], pageNumber, true);
        }
        out += "\\cell\n";
    }
    return out + "\\row\n";
}

// Lines of text outside the table (titles, the company block, page headers and footers) as
// paragraphs at their printed heights, each text at a tab stop of its own alignment. Horizontal
// rules between them become paragraph borders.
QByteArray paragraphsRtf(const RtfWriter& w, const std::vector<const Primitive*>& texts,
                         const std::vector<const Primitive*>& rules, double top, double bottom,
                         int pageNumber, const QByteArray& anchored)
{
    const ReportDocument& doc = w.doc;
    const double left = doc.page.margins.left();
    // A paragraph's border runs across the page: only rules that do so become one (a short
    // underline under a filled-in value has no paragraph of its own to follow).
    const double width = doc.page.contentRect().width();
    const auto lines = linesOf(texts);
    QByteArray out;
    double cursor = top;
    for (size_t l = 0; l < lines.size(); ++l) {
        const auto& line = lines[l];
        double lineHeight = 0;
        int printedLines = 1;
        for (const Primitive* p : line) {
            lineHeight = std::max(lineHeight, text::lineHeight(doc.fonts[p->font]));
            printedLines = std::max(printedLines, int(textLines(p->text).size()));
        }
        const double lineTop = line.front()->y;
        const double lineBottom = lineTop + printedLines * lineHeight;
        const double nextTop = l + 1 < lines.size() ? double(lines[l + 1].front()->y) : bottom;
        QByteArray stops, body;
        double lastStop = -1;
        for (size_t k = 0; k < line.size(); ++k) {
            const Primitive* p = line[k];
            const int h = horizontalAlignment(p);
            double stop = p->x - left;
            QByteArray kind;
            if (h & Qt::AlignRight) {
                stop = p->x + p->w - left;
                kind = "\\tqr";
            } else if (h & Qt::AlignHCenter) {
                stop = p->x + p->w / 2 - left;
                kind = "\\tqc";
            }
            if (!(k == 0 && kind.isEmpty() && stop < 1.0)) {
                stop = std::max(stop, lastStop + 1.0);
                stops += kind + "\\tx" + twips(stop);
                lastStop = stop;
                body += "\\tab";
            }
            // A text of several printed lines keeps them, each starting again at its stop.
            QString t = p->text;
            t.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
            QByteArray escaped = w.text(*p, pageNumber);
            if (printedLines > 1) {
                Primitive copy = *p;
                copy.text = t;
                escaped = w.text(copy, pageNumber);
                escaped.replace("\\line ", "\\line\\tab ");
            }
            body += escaped;
        }
        out += "\\pard\\plain\\f0\\sa0\\sb" + twips(std::max(0.0, lineTop - cursor)) + "\\sl-" +
               twips(lineHeight) + "\\slmult0" + stops;
        // Rules printed under this line and above the next one.
        for (const Primitive* r : rules)
            if (r->y >= lineTop + 0.5 && (r->y < nextTop || l + 1 == lines.size()) &&
                std::abs(r->w) >= width / 2) {
                out += "\\brdrb\\brdrs\\brdrw" +
                       QByteArray::number(std::clamp(qRound(r->penWidth * 1440.0 / 25.4), 2, 75)) + "\\brsp" +
                       twips(std::max(0.0, r->y - lineBottom));
                break;
            }
        if (l == 0)
            out += anchored;
        out += body + "\\par\n";
        cursor = std::max(lineBottom, [&] {
            for (const Primitive* r : rules)
                if (r->y >= lineTop + 0.5 && r->y < nextTop)
                    return double(r->y) + 0.5;
            return lineBottom;
        }());
    }
    if (lines.empty() && !anchored.isEmpty())
        out += "\\pard\\plain\\f0\\fs2" + anchored + "\\par\n";
    return out;
}

} // namespace

void exportRtf(const ReportDocument& doc, const QString& path)
{
    const QSizeF paper = doc.pageSize();
    const QMarginsF& m = doc.page.margins;
    const double contentLeft = m.left(), contentRight = paper.width() - m.right();
    const RtfWriter w(doc);
    const TableLayout layout = tableLayout(doc);
    const std::vector<ColumnGroup> groups = columnGroups(layout.columns);
    std::map<int, size_t> groupOfItem;
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t c : groups[g].columns)
            groupOfItem[layout.columns[c].item] = g;
    auto isHeading = [&](const Primitive* p) {
        return std::find(layout.headingTexts.begin(), layout.headingTexts.end(), p) !=
               layout.headingTexts.end();
    };
    double headingTop = std::numeric_limits<double>::max();
    for (const Primitive* p : layout.headingTexts)
        headingTop = std::min(headingTop, double(p->y));
    // A rule just over the headings, under them or round them is drawn by the headings row.
    auto reachesHeadings = [&](const Primitive& p) {
        return std::max(p.y, p.y + p.h) > headingTop + 0.5 || (isHorizontal(p) && p.y >= headingTop - 1.5);
    };

    QFile file(path);
    openForWriting(file);
    QByteArray out;
    out += "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0" + w.fontTable() + "\n";
    out += "{\\info{\\title " + rtfEscape(doc.title) + "}}\n";
    out += "\\paperw" + twips(paper.width()) + "\\paperh" + twips(paper.height());
    out += "\\margl" + twips(m.left()) + "\\margr" + twips(m.right()) + "\\margt" + twips(m.top()) +
           "\\margb" + twips(m.bottom()) + "\\headery" + twips(m.top()) + "\\footery" + twips(m.bottom());
    if (doc.page.orientation == Orientation::Landscape)
        out += "\\landscape";
    out += "\n\\sectd\\titlepg";
    if (doc.page.orientation == Orientation::Landscape)
        out += "\\lndscpsxn";
    out += "\\pgwsxn" + twips(paper.width()) + "\\pghsxn" + twips(paper.height()) + "\n";
    std::map<int, QByteArray> pictures;
    int pictureId = 0;

    auto bandParts = [&](const Page& page, const BandRecord& band, std::vector<const Primitive*>& texts,
                         std::vector<const Primitive*>& rules, QByteArray& images, bool skipHeadings) {
        for (int i = band.first; i < band.first + band.count; ++i) {
            const Primitive& p = page.primitives[size_t(i)];
            const bool belowHeadings = skipHeadings && p.y >= headingTop - 0.3;
            if (p.kind == Primitive::Text && !p.text.trimmed().isEmpty() && !belowHeadings)
                texts.push_back(&p);
            else if (p.kind == Primitive::Image)
                images += rtfPicture(doc, p, ++pictureId, pictures);
            else if (isHorizontal(p) && !belowHeadings)
                rules.push_back(&p);
        }
    };

    // The page header and footer the word processor repeats on the pages it lays out after the
    // first; the first page's header is part of its text, its footer is the first-page footer.
    // The headings repeat as the table's header row, so the header stops above them.
    auto pageBand = [&](const char* destination, size_t pageIndex, BandKind kind) {
        if (pageIndex >= size_t(doc.pageCount()))
            return;
        const PageView view = doc.pageAt(int(pageIndex));
        const Page& page = *view;
        for (const BandRecord& band : page.bands) {
            if (band.kind != kind)
                continue;
            std::vector<const Primitive*> texts, rules;
            QByteArray images;
            const bool headingsHere =
                kind == BandKind::PageHeader && headingTop < band.top + band.height && headingTop >= band.top;
            bandParts(page, band, texts, rules, images, headingsHere);
            const double bottom = headingsHere ? headingTop : band.top + band.height;
            out += QByteArray("{\\") + destination;
            out += paragraphsRtf(w, texts, rules, band.top, bottom, int(pageIndex) + 1, images);
            if (texts.empty() && images.isEmpty())
                out += "\\pard\\plain\\fs2\\par";
            out += "}\n";
            return;
        }
    };
    const size_t sample = doc.pageCount() > 1 ? 1 : 0;
    pageBand("header", sample, BandKind::PageHeader);
    pageBand("footer", sample, BandKind::PageFooter);
    out += "{\\headerf\\pard\\plain\\fs2\\par}\n";
    pageBand("footerf", 0, BandKind::PageFooter);

    std::vector<RtfRow> rows;
    // Texts made here for the rows (joined headings, a text's own lines), kept until written.
    std::deque<Primitive> extraTexts;
    for (size_t pi = 0; pi < size_t(doc.pageCount()); ++pi) {
        const PageView view = doc.pageAt(int(pi));
        const Page& page = *view;
        const int pageNumber = int(pi) + 1;
        size_t b = 0;
        if (pi == 0) {
            // What the first page prints above its rows: titles as paragraphs, then the headings.
            std::vector<const Primitive*> texts, rules, below;
            QByteArray images;
            double top = m.top(), bottom = top;
            for (; b < page.bands.size(); ++b) {
                const BandRecord& band = page.bands[b];
                if (band.kind != BandKind::PageHeader && band.kind != BandKind::Title &&
                    band.kind != BandKind::ColumnHeader)
                    break;
                if (b == 0)
                    top = band.top;
                bottom = band.top + band.height;
                for (int i = band.first; i < band.first + band.count; ++i) {
                    const Primitive& p = page.primitives[size_t(i)];
                    if (p.kind == Primitive::Text && !p.text.trimmed().isEmpty()) {
                        if (isHeading(&p))
                            continue;
                        (p.y < headingTop - 0.3 ? texts : below).push_back(&p);
                    } else if (p.kind == Primitive::Image) {
                        images += rtfPicture(doc, p, ++pictureId, pictures);
                    } else if (isHorizontal(p) && !reachesHeadings(p)) {
                        rules.push_back(&p);
                    }
                }
            }
            out += paragraphsRtf(w, texts, rules, top, std::min(bottom, headingTop), pageNumber, images);
            if (!layout.headingTexts.empty() && !groups.empty()) {
                // Each column's heading read as one text ("Revalua-" over "ciones" is "Revaluaciones"),
                // in the font and alignment of its first printed line; the cell wraps it as it needs.
                std::vector<const Primitive*> headingCells;
                std::vector<bool> headed(layout.columns.size(), false);
                for (const Primitive* p : layout.headingTexts) {
                    const int c = headingColumn(layout.columns, *p);
                    if (headed[size_t(c)])
                        continue;
                    headed[size_t(c)] = true;
                    Primitive& h = extraTexts.emplace_back(*p);
                    h.text = layout.columns[size_t(c)].heading;
                    headingCells.push_back(&h);
                }
                RtfRow headingRow = columnRow(groups, contentRight);
                headingRow.header = true;
                headingRow.top = headingTop;
                headingRow.height = bottom - headingTop;
                for (const Primitive* p : headingCells)
                    headingRow
                        .cells[std::min(groups.size() - 1,
                                        [&] {
                                            const int c = headingColumn(layout.columns, *p);
                                            for (size_t g = 0; g < groups.size(); ++g)
                                                if (std::find(groups[g].columns.begin(),
                                                              groups[g].columns.end(),
                                                              size_t(c)) != groups[g].columns.end())
                                                    return g;
                                            return size_t(0);
                                        }())]
                        .texts.push_back(p);
                rows.push_back(headingRow);
                for (const auto& line : linesOf(below)) {
                    RtfRow r = lineRow(w, line, contentLeft, contentRight);
                    r.top = line.front()->y;
                    r.height = 4;
                    rows.push_back(r);
                }
                for (size_t hb = 0; hb < b; ++hb) {
                    const BandRecord& band = page.bands[hb];
                    for (int i = band.first; i < band.first + band.count; ++i) {
                        const Primitive& p = page.primitives[size_t(i)];
                        if ((p.kind == Primitive::Line || p.kind == Primitive::Rect) && reachesHeadings(p))
                            applyRule(rows, 0, p);
                    }
                }
            }
        }
        for (; b < page.bands.size(); ++b) {
            const BandRecord& band = page.bands[b];
            if (band.kind == BandKind::PageHeader || band.kind == BandKind::PageFooter ||
                band.kind == BandKind::ColumnHeader || band.kind == BandKind::Title)
                continue;
            const size_t firstRow = rows.size();
            std::vector<const Primitive*> texts;
            for (int i = band.first; i < band.first + band.count; ++i) {
                const Primitive& p = page.primitives[size_t(i)];
                if (p.kind == Primitive::Text && !p.text.trimmed().isEmpty())
                    texts.push_back(&p);
            }
            if (band.kind == BandKind::Detail && !groups.empty()) {
                RtfRow r = columnRow(groups, contentRight);
                r.top = band.top;
                r.height = band.height;
                r.padTop = band.height;
                for (const Primitive* p : texts) {
                    const auto found = groupOfItem.find(p->item);
                    size_t g = 0;
                    if (found != groupOfItem.end()) {
                        g = found->second;
                    } else {
                        const size_t c = columnFor(layout.columns, *p);
                        for (size_t k = 0; k < groups.size(); ++k)
                            if (std::find(groups[k].columns.begin(), groups[k].columns.end(), c) !=
                                groups[k].columns.end())
                                g = k;
                    }
                    r.cells[g].texts.push_back(p);
                    r.padTop = std::min(r.padTop, double(p->y) - band.top);
                }
                r.padTop = texts.empty() ? 0 : std::max(0.0, r.padTop);
                rows.push_back(r);
            } else {
                const auto lines = linesOf(texts);
                for (size_t l = 0; l < lines.size(); ++l) {
                    const double lineTop = lines[l].front()->y;
                    const double next =
                        l + 1 < lines.size() ? double(lines[l + 1].front()->y) : band.top + band.height;
                    // A text alone on its line keeps its own line breaks as rows of their own (a cell
                    // holds one paragraph); a break the print made to fit stays with the cell's wrapping.
                    std::vector<std::vector<const Primitive*>> parts{lines[l]};
                    std::vector<double> tops{lineTop};
                    const Primitive& only = *lines[l].front();
                    if (lines[l].size() == 1 && only.text.contains(QChar::ParagraphSeparator)) {
                        parts.clear();
                        tops.clear();
                        const double lh = text::lineHeight(doc.fonts[only.font]);
                        double top = lineTop;
                        for (const QString& paragraph : only.text.split(QChar::ParagraphSeparator)) {
                            Primitive& piece = extraTexts.emplace_back(only);
                            piece.text = paragraph;
                            parts.push_back({&piece});
                            tops.push_back(top);
                            top += lh * double(paragraph.count(QChar::LineSeparator) + 1);
                        }
                    }
                    for (size_t k = 0; k < parts.size(); ++k) {
                        RtfRow r = lineRow(w, parts[k], contentLeft, contentRight);
                        r.top = l == 0 && k == 0 ? band.top : tops[k];
                        r.padTop = std::max(0.0, tops[k] - r.top);
                        r.height = (k + 1 < parts.size() ? tops[k + 1] : next) - r.top;
                        rows.push_back(r);
                    }
                }
            }
            size_t ruleRow = firstRow;
            if (rows.size() == firstRow) {
                // A band of rules or room only: it lengthens the row above it, or stands as an empty row.
                if (!rows.empty() && rows.back().top + rows.back().height <= band.top + 0.5 &&
                    rows.back().top + rows.back().height >= band.top - 0.5) {
                    rows.back().height += band.height;
                    ruleRow = rows.size() - 1;
                } else {
                    RtfRow r;
                    r.top = band.top;
                    r.height = band.height;
                    r.cells.push_back({contentLeft, contentRight, {}, {}, {}, {}, {}});
                    rows.push_back(r);
                }
            }
            for (int i = band.first; i < band.first + band.count; ++i) {
                const Primitive& p = page.primitives[size_t(i)];
                if (p.kind == Primitive::Line || p.kind == Primitive::Rect)
                    applyRule(rows, ruleRow, p);
            }
        }
        for (const RtfRow& r : rows)
            out += rowRtf(w, r, pageNumber);
        rows.clear();
        extraTexts.clear();
        if (out.size() > (1 << 16)) {
            file.write(out);
            out.clear();
        }
    }
    out += "\\pard\\plain\\fs2\\par\n}\n";
    file.write(out);
    finish(file);
}

void exportReport(const ReportDocument& doc, ExportFormat format, const QString& path)
{
    // The file is written beside its place under another name and renamed when whole, so an
    // export that fails or is stopped half-way leaves neither a part of a file nor a changed one.
    const QFileInfo target(path);
    QTemporaryFile part(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!part.open())
        throw PrintError(QStringLiteral("No se pudo crear el archivo \"%1\": %2").arg(path, part.errorString()));
    part.close();
    const QString partPath = part.fileName();
    switch (format) {
    case ExportFormat::Pdf:
        writePdf(doc, partPath);
        break;
    case ExportFormat::Csv:
        exportCsv(doc, partPath);
        break;
    case ExportFormat::Xlsx:
        exportXlsx(doc, partPath);
        break;
    case ExportFormat::Rtf:
        exportRtf(doc, partPath);
        break;
    }
    // The temporary file is made readable by its owner only; the export gets the usual rights.
    QFile::setPermissions(partPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther);
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(partPath).toStdString(), QFile::encodeName(path).toStdString(),
                            error);
    if (error)
        throw PrintError(QStringLiteral("No se pudo escribir el archivo \"%1\": %2")
                             .arg(path, QString::fromStdString(error.message())));
    part.setAutoRemove(false);
}

} // namespace velmora::printing
