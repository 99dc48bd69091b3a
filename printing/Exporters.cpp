#include "printing/Exporters.h"

#include "printing/PageRenderer.h"
#include "printing/PrintError.h"

#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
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

// Calls fn(page, band) for every detail band of the report, in order.
template <typename Fn> void forEachDetail(const ReportDocument& doc, Fn fn)
{
    for (const Page& page : doc.pages)
        for (const BandRecord& band : page.bands)
            if (band.kind == BandKind::Detail)
                fn(page, band);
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

QString sheetName(const QString& title)
{
    QString name;
    for (QChar c : title)
        if (!QStringLiteral("[]:*?/\\'").contains(c))
            name += c;
    name = name.trimmed().left(31);
    return name.isEmpty() ? QStringLiteral("Reporte") : name;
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
    QByteArray chunk;
    forEachDetail(doc, [&](const Page& page, const BandRecord& band) {
        QStringList fields;
        for (int i : textsInReadingOrder(page, band))
            fields << csvField(page.primitives[size_t(i)].text);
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

    std::map<int, lxw_format*> numberFormats;
    auto numberFormat = [&](int decimals) {
        auto found = numberFormats.find(decimals);
        if (found != numberFormats.end())
            return found->second;
        lxw_format* f = workbook_add_format(book);
        const QByteArray code = decimals > 0 ? "#,##0." + QByteArray(decimals, '0') : QByteArray("#,##0");
        format_set_num_format(f, code.constData());
        numberFormats[decimals] = f;
        return f;
    };

    lxw_row_t row = 0;
    lxw_error error = LXW_NO_ERROR;
    forEachDetail(doc, [&](const Page& page, const BandRecord& band) {
        if (error != LXW_NO_ERROR || row >= LXW_ROW_MAX)
            return;
        const std::vector<int> cells = textsInReadingOrder(page, band);
        for (size_t c = 0; c < cells.size() && error == LXW_NO_ERROR; ++c) {
            const Primitive& p = page.primitives[size_t(cells[c])];
            const lxw_col_t col = lxw_col_t(c);
            if (row == 0)
                worksheet_set_column(sheet, col, col, std::max(8.0, p.w / 1.9), nullptr);
            if (p.numeric && std::isfinite(p.number))
                error = worksheet_write_number(sheet, row, col, p.number, numberFormat(decimalsOf(p.text)));
            else if (!p.text.isEmpty())
                error = worksheet_write_string(sheet, row, col, flattenText(p.text).toUtf8().constData(),
                                               nullptr);
        }
        ++row;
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
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == u'\n' || u == QChar::LineSeparator) {
            out += ' ';
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // Signed 16-bit code unit, then the '?' readers without Unicode show instead.
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

void exportRtf(const ReportDocument& doc, const QString& path)
{
    auto twips = [](double mm) { return QByteArray::number(qRound(mm * 1440.0 / 25.4)); };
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

    const double left = m.left();
    for (size_t pi = 0; pi < doc.pages.size(); ++pi) {
        const Page& page = doc.pages[pi];
        if (pi > 0)
            out += "\\page\n";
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
                // A tab stop per text where it is anchored: left edge, centre or right edge.
                QByteArray stops, body;
                double lastStop = -1;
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
                    const bool tab = !(k == 0 && kind.isEmpty() && stop < 1.0);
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
                    body += ' ' + rtfEscape(p.text) + '}';
                }
                out += "\\pard\\plain\\f0\\sa0" + stops + body + "\\par\n";
            }
        }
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
