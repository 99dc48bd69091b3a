// Every output of the page model written to a file and read back by an outside reader:
// pdftotext for PDF, unzip for the Excel workbook, an RFC 4180 parser for CSV.

#include "printing/Exporters.h"
#include "printing/PageRenderer.h"
#include "printing/PrintError.h"
#include "printing/ReportEngine.h"
#include "tests/printing/ReportTestUtil.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

using namespace velmora::printing;

namespace {

// A description holding both a double quote and a comma, so the CSV writer must quote the field
// and double the inner quotes, and the XLSX and RTF writers must carry the same characters through
// unchanged.
const QString Tricky = QStringLiteral("Silla \"ejecutiva\", negra");

// An inventory grouped by unit: headings in the column-header band, a unit heading and subtotal
// per group, the grand total in the summary.
std::shared_ptr<ReportDocument> sampleReport(int rows)
{
    ReportDefinition def;
    // The trailing blank matters: the XLSX test expects the sheet name cut to its first 31
    // characters, "Inventario de prueba por unidad", with no blank at the end.
    def.title = QStringLiteral("Inventario de prueba por unidad operativa del año 2014 ");
    def.page.orientation = Orientation::Landscape;
    def.pageHeader.height = 12;
    def.pageHeader.add(label(QStringLiteral("INVENTARIO ORDENADO POR UNIDAD OPERATIVA"), {40, 0, 180, 6})
                           .size(12)
                           .bold()
                           .center());
    // The page-of-pages item is what the PDF test finds as "Página N de M", and what the RTF
    // writer turns into PAGE and NUMPAGES fields.
    def.pageHeader.add(systemData(SystemKind::PageOfPages, {0, 7, 40, 5}));
    def.columnHeader.height = 5;
    def.columnHeader.add(label(QStringLiteral("Código"), {0, 0, 25, 4}).bold());
    def.columnHeader.add(label(QStringLiteral("Descripción"), {30, 0, 80, 4}).bold());
    def.columnHeader.add(label(QStringLiteral("Importe"), {120, 0, 30, 4}).bold().right());
    def.columnHeader.add(label(QStringLiteral("Cant."), {160, 0, 15, 4}).bold().center());
    def.columnHeader.add(label(QStringLiteral("Fecha de ingreso"), {180, 0, 30, 4}).bold());
    def.columnHeader.add(hline(0, 4.5, 210));
    // Grouping on UNIDAD gives each unit a heading band and a footer with its own sum of IMPORTE,
    // in addition to the summary's grand total.
    Group& unit = def.addGroup(QStringLiteral("UNIDAD"));
    unit.header.height = 5;
    unit.header.add(label(QStringLiteral("Unidad:"), {0, 0, 25, 5}).bold());
    unit.header.add(field(QStringLiteral("UNIDAD"), {30, 0, 80, 5}).bold());
    unit.footer.height = 6;
    unit.footer.add(label(QStringLiteral("Total de la unidad"), {30, 1, 80, 5}));
    unit.footer.add(sum(QStringLiteral("IMPORTE"), {120, 1, 30, 5}).right());
    def.detail.height = 5;
    def.detail.add(field(QStringLiteral("CODIGO"), {0, 0, 25, 5}));
    def.detail.add(field(QStringLiteral("DESCRIPCION"), {30, 0, 80, 5}));
    def.detail.add(field(QStringLiteral("IMPORTE"), {120, 0, 30, 5}, ValueType::Money).right());
    def.detail.add(field(QStringLiteral("CANTIDAD"), {160, 0, 15, 5}, ValueType::Integer).center());
    def.detail.add(field(QStringLiteral("FECHA"), {180, 0, 30, 5}, ValueType::Date));
    def.summary.height = 8;
    def.summary.add(label(QStringLiteral("Monto total del inventario"), {30, 1, 80, 5}).bold());
    def.summary.add(sum(QStringLiteral("IMPORTE"), {120, 1, 30, 5}).bold().right());

    // The column order here has to match the value order of every addRow call below.
    MemorySource src({QStringLiteral("UNIDAD"), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"),
                      QStringLiteral("IMPORTE"), QStringLiteral("CANTIDAD"), QStringLiteral("FECHA")});
    // Rows 1 to 40 fall in CONTABILIDAD and rows 41 to 70 in BODEGA AGRÍCOLA. Amounts are i*10000,
    // except row 1's 19725000, and the tests expect them shown divided by 10000. So the first unit
    // sums to 1972.50 + (2+…+40) = 2791.50, the second to 41+…+70 = 1665.00, and the grand total
    // to 4456.50.
    for (int i = 1; i <= rows; ++i) {
        QString description = QStringLiteral("Escritorio %1").arg(i);
        if (i == 2)
            description = QStringLiteral("Archivero de Núñez {metal}");
        if (i == 3)
            description = Tricky;
        // The date's day is 1 + i % 28, so row 1 gets 2014-03-02, row 28 wraps to 2014-03-01, and
        // the day never leaves 01–28. The code is zero-padded to four digits, e.g. A-0001.
        src.addRow({i <= 40 ? QStringLiteral("CONTABILIDAD") : QStringLiteral("BODEGA AGRÍCOLA"),
                    QStringLiteral("A-%1").arg(i, 4, 10, QChar(u'0')), description,
                    qlonglong(i == 1 ? 19725000 : i * 10000), i,
                    QStringLiteral("2014-03-%1").arg(1 + i % 28, 2, 10, QChar(u'0'))});
    }
    // The print time is set explicitly, so the generated document does not take it from the clock
    // at run time.
    GenerateOptions options;
    options.printTime = QDateTime(QDate(2014, 3, 5), QTime(9, 0));
    return generateReport(def, src, options);
}

// Runs an outside reader and returns its stdout decoded as UTF-8. A failed start, a timeout after
// 60 s, a crash or a nonzero exit returns a "<program failed: stderr>" marker string instead. The
// caller's text checks then fail and show that marker, rather than the test aborting here.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// RFC 4180: fields separated by commas, records by CRLF, quoted fields may hold anything.
QList<QStringList> parseCsv(const QString& text)
{
    // `any` records whether the pending record has any content yet. It is what keeps the CRLF
    // after the last record from producing an extra empty record.
    QList<QStringList> records;
    QStringList record;
    QString fieldText;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote, so both characters are
            // consumed. A single quote closes the quoted part, and commas and line breaks are kept
            // as text.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                fieldText += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                fieldText += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            record << fieldText;
            fieldText.clear();
            any = true;
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            record << fieldText;
            records << record;
            record.clear();
            fieldText.clear();
            any = false;
            ++i;
        } else {
            fieldText += c;
            any = true;
        }
    }
    // Input without a final CRLF still yields its last record. Empty input, or input ending in
    // CRLF, adds nothing here.
    if (any)
        records << (record << fieldText);
    return records;
}

} // namespace

// Each slot reads one export back with an outside tool, so the test host needs pdftotext,
// /usr/bin/python3 with openpyxl, unrtf and pandoc.
class TestReportExports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pdfKeepsTextsAndPages();
    void csvReadsAsTheReport();
    void xlsxReadsAsTheReport();
    void rtfHasTableRowsAndPageNumberFields();
    void rtfReadsBackWithUnrtf();
    void unwritableFileIsAnError_data();
    void unwritableFileIsAnError();

private:
    // All exports are written into this temporary directory, which QTemporaryDir removes when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    // One 70-row report built in initTestCase and shared by every export test except
    // rtfReadsBackWithUnrtf, which builds its own.
    std::shared_ptr<ReportDocument> m_doc;
};

void TestReportExports::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_doc = sampleReport(70);
    // At least two pages are needed for the page-range export and for checking that the headings
    // appear only once in CSV.
    QVERIFY(m_doc->pageCount() >= 2);
}

void TestReportExports::pdfKeepsTextsAndPages()
{
    const QString path = m_dir.filePath(QStringLiteral("reporte.pdf"));
    writePdf(*m_doc, path);
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // pdftotext ends every page with a form feed.
    QCOMPARE(int(text.count(u'\f')), m_doc->pageCount());
    QVERIFY2(text.contains(QStringLiteral("INVENTARIO ORDENADO POR UNIDAD OPERATIVA")),
             qPrintable(text.left(500)));
    // The same number twice matches only the last page's "Página N de N".
    QVERIFY(text.contains(QStringLiteral("Página %1 de %1").arg(m_doc->pageCount())));
    QVERIFY(text.contains(QStringLiteral("Archivero de Núñez {metal}")));
    // Row 1's 19725000 shown as money with a thousands separator: 1,972.50.
    QVERIFY(text.contains(QStringLiteral("1,972.50")));
    QVERIFY(text.contains(QStringLiteral("Monto total del inventario")));

    // A page range prints only those pages.
    writePdf(*m_doc, path, 2, 2);
    const QString second = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QCOMPARE(int(second.count(u'\f')), 1);
    QVERIFY(second.contains(QStringLiteral("Página 2 de")));
}

void TestReportExports::csvReadsAsTheReport()
{
    const QString path = m_dir.filePath(QStringLiteral("reporte.csv"));
    exportCsv(*m_doc, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The byte-order mark first, so spreadsheets read the accents.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes.mid(3));
    QVERIFY(!utf8.hasError());
    const QList<QStringList> records = parseCsv(text);

    // Python's csv reads the same table.
    const QString python =
        run(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv,sys,json\n"
                            "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                            "print(json.dumps(rows))"),
             path});
    // A marker string from run() is not JSON, so the array is empty and the size comparison below
    // fails.
    const QJsonArray rows = QJsonDocument::fromJson(python.toUtf8()).array();
    QCOMPARE(rows.size(), records.size());
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(rows.at(r).toVariant().toStringList(), records.at(r));

    // The title line of the first page (without its page number), the headings once, the unit's
    // heading, its details, its subtotal, ..., the grand total. Dates in ISO form, which every
    // spreadsheet reads as that day.
    const QStringList expectedStart[] = {
        {"INVENTARIO ORDENADO POR UNIDAD OPERATIVA"},
        {"Código", "Descripción", "Importe", "Cant.", "Fecha de ingreso"},
        {"Unidad:", "CONTABILIDAD", "", "", ""},
        {"A-0001", "Escritorio 1", "1972.50", "1", "2014-03-02"},
        {"A-0002", "Archivero de Núñez {metal}", "2.00", "2", "2014-03-03"},
        {"A-0003", Tricky, "3.00", "3", "2014-03-04"},
    };
    // The title row is a single field, and the amounts appear without thousands separators, unlike
    // in the PDF.
    for (int r = 0; r < 6; ++r)
        QCOMPARE(records.at(r), expectedStart[r]);
    // The column headings are printed on every page in the PDF, but must appear only once in the
    // CSV.
    QCOMPARE(int(std::count_if(records.begin(), records.end(),
                               [](const QStringList& rec) { return rec.value(0) == u"Código"; })),
             1);
    // Records 0–2 are title, headings and the first unit heading, and rows 1–40 fill 3–42, so the
    // first subtotal must sit at 43.
    const int footer = int(records.indexOf(QStringList({"", "Total de la unidad", "2791.50", "", ""})));
    QVERIFY2(footer == 3 + 40, qPrintable(records.value(43).join(u'|')));
    QCOMPARE(records.at(footer + 1), QStringList({"Unidad:", "BODEGA AGRÍCOLA", "", "", ""}));
    QCOMPARE(records.at(footer + 2).value(0), QStringLiteral("A-0041"));
    QCOMPARE(records.at(records.size() - 2), QStringList({"", "Total de la unidad", "1665.00", "", ""}));
    QCOMPARE(records.last(), QStringList({"", "Monto total del inventario", "4456.50", "", ""}));
    // 77 records: title, headings, two unit headings, 70 details, two subtotals and the grand
    // total.
    QCOMPARE(records.size(), 1 + 1 + 2 + 70 + 2 + 1);
}

void TestReportExports::xlsxReadsAsTheReport()
{
    const QString path = m_dir.filePath(QStringLiteral("reporte.xlsx"));
    exportXlsx(*m_doc, path);
    // openpyxl reads each cell's value, type, number format and weight.
    const QString python =
        run(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import openpyxl,sys,json,datetime\n"
                            "wb=openpyxl.load_workbook(sys.argv[1])\n"
                            "ws=wb.worksheets[0]\n"
                            "out={'title':ws.title,'rows':[]}\n"
                            "for row in ws.iter_rows():\n"
                            "  cells=[]\n"
                            "  for c in row:\n"
                            "    v=c.value\n"
                            "    t=type(v).__name__\n"
                            "    if isinstance(v,datetime.datetime): v=v.strftime('%Y-%m-%d')\n"
                            "    cells.append([v,t,c.number_format,bool(c.font and c.font.b)])\n"
                            "  out['rows'].append(cells)\n"
                            "print(json.dumps(out))"),
             path});
    const QJsonObject book = QJsonDocument::fromJson(python.toUtf8()).object();
    // An empty object means openpyxl failed or the run() marker came back; the first 500
    // characters of the output are shown.
    QVERIFY2(!book.isEmpty(), qPrintable(python.left(500)));
    // The title cut cleanly to a sheet name: 31 characters, no trailing blank.
    QCOMPARE(book.value(QStringLiteral("title")).toString(),
             QStringLiteral("Inventario de prueba por unidad"));
    const QJsonArray rows = book.value(QStringLiteral("rows")).toArray();
    // The same 77 rows as the CSV, each cell given as [value, type name, number format, bold].
    QCOMPARE(rows.size(), 1 + 1 + 2 + 70 + 2 + 1);
    // Row 0 is the title line; the table starts under it.
    QCOMPARE(rows.at(0).toArray().at(0).toArray().at(0).toString(),
             QStringLiteral("INVENTARIO ORDENADO POR UNIDAD OPERATIVA"));
    // Rows here are counted from the headings, skipping the title row. So cell(0, c) is a heading,
    // cell(2, c) is detail row 1, and cell(42, c) is the first subtotal.
    auto cell = [&](int r, int c) { return rows.at(r + 1).toArray().at(c).toArray(); };

    // Headings bold.
    QCOMPARE(cell(0, 0).at(0).toString(), QStringLiteral("Código"));
    QVERIFY(cell(0, 0).at(3).toBool());
    QCOMPARE(cell(0, 4).at(0).toString(), QStringLiteral("Fecha de ingreso"));
    QCOMPARE(cell(1, 1).at(0).toString(), QStringLiteral("CONTABILIDAD"));
    // A detail: texts, the amount as a number with the report's mask, the quantity, a real date.
    QCOMPARE(cell(2, 0).at(0).toString(), QStringLiteral("A-0001"));
    QVERIFY(!cell(2, 0).at(3).toBool());
    // The amount is stored as a number, not as the formatted text, and carries the report's money
    // mask as its number format.
    QCOMPARE(cell(2, 2).at(0).toDouble(), 1972.5);
    QCOMPARE(cell(2, 2).at(1).toString(), QStringLiteral("float"));
    QCOMPARE(cell(2, 2).at(2).toString(), QStringLiteral("###,##0.00"));
    QCOMPARE(cell(2, 3).at(0).toDouble(), 1.0);
    QCOMPARE(cell(2, 4).at(0).toString(), QStringLiteral("2014-03-02"));
    QCOMPARE(cell(2, 4).at(1).toString(), QStringLiteral("datetime"));
    QCOMPARE(cell(2, 4).at(2).toString(), QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(cell(3, 1).at(0).toString(), QStringLiteral("Archivero de Núñez {metal}"));
    QCOMPARE(cell(4, 1).at(0).toString(), Tricky);
    // The subtotal and the grand total are bold numbers under the amounts.
    QCOMPARE(cell(42, 1).at(0).toString(), QStringLiteral("Total de la unidad"));
    QCOMPARE(cell(42, 2).at(0).toDouble(), 2791.5);
    QVERIFY(cell(42, 2).at(3).toBool());
    // With the +1 in cell(), this reads the sheet's last row, the grand total.
    const int last = int(rows.size()) - 2;
    QCOMPARE(cell(last, 1).at(0).toString(), QStringLiteral("Monto total del inventario"));
    QCOMPARE(cell(last, 2).at(0).toDouble(), 4456.5);
    QVERIFY(cell(last, 2).at(3).toBool());
}

void TestReportExports::rtfHasTableRowsAndPageNumberFields()
{
    const QString path = m_dir.filePath(QStringLiteral("reporte.rtf"));
    exportRtf(*m_doc, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    // Every RTF document opens its outer group with {\rtf1.
    QVERIFY(rtf.startsWith("{\\rtf1"));
    // Groups balance once escaped braces are left out.
    int depth = 0;
    // Skipping the character after each backslash drops escaped braces such as \{metal\}. The
    // depth must never drop below zero, and must end at zero.
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf.at(i) == '\\') {
            ++i;
            continue;
        }
        depth += rtf.at(i) == '{' ? 1 : rtf.at(i) == '}' ? -1 : 0;
        QVERIFY(depth >= 0);
    }
    QCOMPARE(depth, 0);
    // The word processor breaks the pages itself; page numbers are fields it fills in.
    QVERIFY(!rtf.contains("\\page\n"));
    QVERIFY(rtf.contains("P\\u225\\'e1gina {\\field{\\*\\fldinst PAGE}"));
    QVERIFY(rtf.contains("{\\*\\fldinst NUMPAGES}"));
    QVERIFY(rtf.contains("{\\header"));
    QVERIFY(rtf.contains("Archivero de N\\u250\\'fa\\u241\\'f1ez \\{metal\\}"));
    QVERIFY(rtf.contains("\\landscape"));
    // A detail line: a table row, its texts in left-to-right cells.
    const qsizetype line = rtf.indexOf("A-0001");
    QVERIFY(line > 0);
    // The row runs from the last \trowd before A-0001 to the next \row after it. This span must
    // hold the detail's texts in column order, contain cell boundaries, and contain nothing of the
    // next detail.
    const qsizetype rowStart = rtf.lastIndexOf("\\trowd", line);
    QVERIFY(rowStart > 0);
    const QByteArray row = rtf.mid(rowStart, rtf.indexOf("\\row", line) - rowStart);
    QVERIFY(row.contains("\\cellx"));
    QVERIFY(row.indexOf("A-0001") < row.indexOf("Escritorio 1"));
    QVERIFY(row.indexOf("Escritorio 1") < row.indexOf("1,972.50"));
    QVERIFY(row.mid(row.indexOf("Escritorio 1")).contains("\\cell"));
    QVERIFY(!row.contains("A-0002"));
    // The headings open the table and repeat on every page.
    QVERIFY(rtf.indexOf("\\trhdr") > 0 && rtf.indexOf("\\trhdr") < line);
}

void TestReportExports::rtfReadsBackWithUnrtf()
{
    // A card-like page: accented names, a memo with its own line breaks, a frame, a rule, a logo.
    ReportDefinition def;
    def.title = QStringLiteral("Tarjeta");
    // A solid 40×20 image encoded to PNG in memory gives the picture item known bytes, which the
    // end of the test looks for in the RTF.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    def.pageHeader.height = 22;
    def.pageHeader.add(picture(png, {0, 0, 40, 20}));
    def.pageHeader.add(
        label(QStringLiteral("COOPERATIVA AGRÍCOLA SAN MIGUEL"), {60, 2, 120, 5}).bold().right());
    def.detail.height = 6;
    def.detail.add(field(QStringLiteral("NOMBRE"), {2, 1, 80, 4}));
    def.detail.add(frame({0, 0, 190, 6}));
    def.summary.height = 30;
    def.summary.add(hline(0, 1, 190));
    def.summary.add(memo(QStringLiteral("OBS"), {5, 3, 150, 20}));
    MemorySource src({QStringLiteral("NOMBRE"), QStringLiteral("OBS")});
    src.addRow(
        {QStringLiteral("LUIS GÓMEZ"), QStringLiteral("Entrega inicial: año 2014.\nSegunda línea € 5")});
    src.addRow(
        {QStringLiteral("ANA PÉREZ"), QStringLiteral("Entrega inicial: año 2014.\nSegunda línea € 5")});
    // No GenerateOptions are passed here, unlike in sampleReport.
    const auto doc = generateReport(def, src);
    const QString path = m_dir.filePath(QStringLiteral("tarjeta.rtf"));
    exportRtf(*doc, path);

    // unrtf's text output is single-byte; its HTML names every accented letter.
    const QString html =
        run(QStringLiteral("unrtf"), {QStringLiteral("--html"), QStringLiteral("--nopict"), path});
    // The HTML goes through QTextDocumentFragment to get plain text, and Qt's line and paragraph
    // separators become '\n' so the regular expression can match the memo's line break.
    QString text = QTextDocumentFragment::fromHtml(html).toPlainText();
    text.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
    for (const char* expected :
         {"COOPERATIVA AGRÍCOLA SAN MIGUEL", "LUIS GÓMEZ", "ANA PÉREZ", "año 2014.", "Segunda línea €"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)),
                 qPrintable(QString::fromUtf8(expected) + QStringLiteral(" in ") + text));
    // The memo's own line break is kept as a line break.
    QVERIFY2(QRegularExpression(QStringLiteral("año 2014\\.\\s*\\n\\s*Segunda")).match(text).hasMatch(),
             qPrintable(text));

    // pandoc reads the \\uN escapes and skips the fallback byte after each one.
    const QString plain =
        run(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                                       QStringLiteral("plain"), path});
    for (const char* expected :
         {"COOPERATIVA AGRÍCOLA SAN MIGUEL", "LUIS GÓMEZ", "ANA PÉREZ", "año 2014.", "Segunda línea €"})
        QVERIFY2(plain.contains(QString::fromUtf8(expected)),
                 qPrintable(QString::fromUtf8(expected) + QStringLiteral(" in ") + plain));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    QVERIFY(rtf.contains("AGR\\u205\\'cdCOLA"));
    // The frames round the detail rows and the rule over the memo as cell borders, where the
    // text flows with them; the logo as a picture.
    const qsizetype luis = rtf.indexOf("LUIS G");
    // The span from the detail row's \trowd up to the name must carry borders on all four sides,
    // so the frame becomes cell borders.
    const QByteArray detailRow =
        rtf.mid(rtf.lastIndexOf("\\trowd", luis), luis - rtf.lastIndexOf("\\trowd", luis));
    for (const char* side : {"\\clbrdrt", "\\clbrdrb", "\\clbrdrl", "\\clbrdrr"})
        QVERIFY2(detailRow.contains(side), side);
    const qsizetype memo = rtf.indexOf("Entrega inicial");
    QVERIFY(rtf.mid(rtf.lastIndexOf("\\trowd", memo), memo - rtf.lastIndexOf("\\trowd", memo))
                .contains("\\clbrdrt"));
    // The rule must not be written as a separate drawing shape; the check above finds it as a top
    // cell border on the memo's row instead.
    QVERIFY(!rtf.contains("{\\sp{\\sn shapeType}{\\sv 20}}"));
    QVERIFY(rtf.contains("\\pngblip"));
    // The first 32 PNG bytes, in hex, found in the file show the logo is embedded as its own PNG
    // data.
    QVERIFY(rtf.contains(png.toHex().left(64)));
}

void TestReportExports::unwritableFileIsAnError_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("pdf") << int(ExportFormat::Pdf);
    QTest::newRow("csv") << int(ExportFormat::Csv);
    QTest::newRow("xlsx") << int(ExportFormat::Xlsx);
    QTest::newRow("rtf") << int(ExportFormat::Rtf);
}

void TestReportExports::unwritableFileIsAnError()
{
    QFETCH(int, format);
    // The subdirectory does not exist and nothing creates it, so the file cannot be opened in any
    // of the four formats.
    const QString path = m_dir.filePath(QStringLiteral("no-existe/reporte.out"));
    // The format comes through the data table as an int and is cast back; each format must throw
    // PrintError rather than fail silently.
    QVERIFY_THROWS_EXCEPTION(PrintError, exportReport(*m_doc, ExportFormat(format), path));
}

QTEST_MAIN(TestReportExports)
#include "tst_report_exports.moc"
