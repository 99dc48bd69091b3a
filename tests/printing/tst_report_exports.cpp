// Every output of the page model written to a file and read back by an outside reader:
// pdftotext for PDF, unzip for the Excel workbook, an RFC 4180 parser for CSV.

#include "printing/Exporters.h"
#include "printing/PageRenderer.h"
#include "printing/PrintError.h"
#include "printing/ReportEngine.h"
#include "tests/printing/ReportTestUtil.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora::printing;

namespace {

const QString Tricky = QStringLiteral("Silla \"ejecutiva\", negra");

std::shared_ptr<ReportDocument> sampleReport(int rows)
{
    ReportDefinition def;
    def.title = QStringLiteral("Inventario de prueba");
    def.page.orientation = Orientation::Landscape;
    def.pageHeader.height = 16;
    def.pageHeader.add(label(QStringLiteral("INVENTARIO ORDENADO POR UNIDAD OPERATIVA"), {40, 0, 180, 6})
                           .size(12)
                           .bold()
                           .center());
    def.pageHeader.add(systemData(SystemKind::PageOfPages, {0, 8, 40, 5}));
    def.pageHeader.add(label(QStringLiteral("Código"), {0, 12, 25, 4}).bold());
    def.pageHeader.add(label(QStringLiteral("Descripción"), {30, 12, 80, 4}).bold());
    def.pageHeader.add(label(QStringLiteral("Importe"), {120, 12, 30, 4}).bold().right());
    def.detail.height = 5;
    def.detail.add(field(QStringLiteral("CODIGO"), {0, 0, 25, 5}));
    def.detail.add(field(QStringLiteral("DESCRIPCION"), {30, 0, 80, 5}));
    def.detail.add(field(QStringLiteral("IMPORTE"), {120, 0, 30, 5}, ValueType::Money).right());
    def.detail.add(field(QStringLiteral("CANTIDAD"), {160, 0, 15, 5}, ValueType::Integer).center());
    def.summary.height = 8;
    def.summary.add(label(QStringLiteral("Monto total del inventario"), {30, 1, 80, 5}).bold());
    def.summary.add(sum(QStringLiteral("IMPORTE"), {120, 1, 30, 5}).bold().right());

    MemorySource src({QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("IMPORTE"),
                      QStringLiteral("CANTIDAD")});
    for (int i = 1; i <= rows; ++i) {
        QString description = QStringLiteral("Escritorio %1").arg(i);
        if (i == 2)
            description = QStringLiteral("Archivero de Núñez {metal}");
        if (i == 3)
            description = Tricky;
        src.addRow({QStringLiteral("A-%1").arg(i, 4, 10, QChar(u'0')), description,
                    qlonglong(i == 1 ? 12345000 : i * 10000), i});
    }
    GenerateOptions options;
    options.printTime = QDateTime(QDate(2014, 3, 5), QTime(9, 0));
    return generateReport(def, src, options);
}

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
    QList<QStringList> records;
    QStringList record;
    QString fieldText;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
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
    if (any)
        records << (record << fieldText);
    return records;
}

} // namespace

class TestReportExports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pdfKeepsTextsAndPages();
    void csvHasOneLinePerDetail();
    void xlsxHasOneRowPerDetailWithNumbers();
    void rtfHasBandLinesAndPageBreaks();
    void unwritableFileIsAnError_data();
    void unwritableFileIsAnError();

private:
    QTemporaryDir m_dir;
    std::shared_ptr<ReportDocument> m_doc;
};

void TestReportExports::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_doc = sampleReport(70);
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
    QVERIFY(text.contains(QStringLiteral("Página %1 de %1").arg(m_doc->pageCount())));
    QVERIFY(text.contains(QStringLiteral("Archivero de Núñez {metal}")));
    QVERIFY(text.contains(QStringLiteral("1,234.50")));
    QVERIFY(text.contains(QStringLiteral("Monto total del inventario")));

    // A page range prints only those pages.
    writePdf(*m_doc, path, 2, 2);
    const QString second = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QCOMPARE(int(second.count(u'\f')), 1);
    QVERIFY(second.contains(QStringLiteral("Página 2 de")));
}

void TestReportExports::csvHasOneLinePerDetail()
{
    const QString path = m_dir.filePath(QStringLiteral("reporte.csv"));
    exportCsv(*m_doc, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    QVERIFY(!utf8.hasError());

    const QList<QStringList> records = parseCsv(text);
    const QStringList details = velmora::test::bandTexts(*m_doc, BandKind::Detail);
    QCOMPARE(records.size(), details.size());
    QCOMPARE(records.at(0), QStringList({"A-0001", "Escritorio 1", "1,234.50", "1"}));
    QCOMPARE(records.at(1).at(1), QStringLiteral("Archivero de Núñez {metal}"));
    QCOMPARE(records.at(2).at(1), Tricky);
    QCOMPARE(records.last(), QStringList({"A-0070", "Escritorio 70", "70.00", "70"}));
}

void TestReportExports::xlsxHasOneRowPerDetailWithNumbers()
{
    const QString path = m_dir.filePath(QStringLiteral("reporte.xlsx"));
    exportXlsx(*m_doc, path);
    const QString sheet = run(QStringLiteral("unzip"),
                              {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    QVERIFY2(sheet.startsWith(QStringLiteral("<?xml")), qPrintable(sheet.left(300)));
    QCOMPARE(int(sheet.count(QStringLiteral("<row "))), 70);

    // Cells of the first row: texts as strings, the amount and the quantity as numbers.
    const QRegularExpression firstRow(QStringLiteral("<row r=\"1\"[^>]*>(.*?)</row>"));
    const QString row1 = firstRow.match(sheet).captured(1);
    QVERIFY2(row1.contains(QStringLiteral("A-0001")), qPrintable(row1));
    QVERIFY2(QRegularExpression(QStringLiteral("<c r=\"C1\"[^>]*><v>1234.5</v></c>")).match(row1).hasMatch(),
             qPrintable(row1));
    QVERIFY2(QRegularExpression(QStringLiteral("<c r=\"D1\"[^>]*><v>1</v></c>")).match(row1).hasMatch(),
             qPrintable(row1));
    QVERIFY(sheet.contains(QStringLiteral("Archivero de Núñez {metal}")));
    QVERIFY(sheet.contains(QStringLiteral("Silla &quot;ejecutiva&quot;, negra")) ||
            sheet.contains(QStringLiteral("Silla \"ejecutiva\", negra")));

    const QString book =
        run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/workbook.xml")});
    QVERIFY2(book.contains(QStringLiteral("name=\"Inventario de prueba\"")), qPrintable(book));
}

void TestReportExports::rtfHasBandLinesAndPageBreaks()
{
    const QString path = m_dir.filePath(QStringLiteral("reporte.rtf"));
    exportRtf(*m_doc, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    QVERIFY(rtf.startsWith("{\\rtf1"));
    // Groups balance once escaped braces are left out.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf.at(i) == '\\') {
            ++i;
            continue;
        }
        depth += rtf.at(i) == '{' ? 1 : rtf.at(i) == '}' ? -1 : 0;
        QVERIFY(depth >= 0);
    }
    QCOMPARE(depth, 0);
    QCOMPARE(int(rtf.count("\\page\n")), m_doc->pageCount() - 1);
    QVERIFY(rtf.contains("Archivero de N\\u250?\\u241?ez \\{metal\\}"));
    QVERIFY(rtf.contains("P\\u225?gina 1 de"));
    QVERIFY(rtf.contains("\\landscape"));
    // A detail line: its texts in left-to-right order on one paragraph.
    const qsizetype line = rtf.indexOf("A-0001");
    QVERIFY(line > 0);
    const QByteArray paragraph = rtf.mid(line, rtf.indexOf("\\par", line) - line);
    QVERIFY(paragraph.indexOf("Escritorio 1") < paragraph.indexOf("1,234.50"));
    QVERIFY(!paragraph.contains("A-0002"));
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
    const QString path = m_dir.filePath(QStringLiteral("no-existe/reporte.out"));
    QVERIFY_THROWS_EXCEPTION(PrintError, exportReport(*m_doc, ExportFormat(format), path));
}

QTEST_MAIN(TestReportExports)
#include "tst_report_exports.moc"
