// Every report of the program exported in every format and read back by the programs people open
// it with: Python's csv and openpyxl, pandoc and unrtf, pdftotext, pdffonts and qpdf (LibreOffice
// headless where it is installed). The inventory is the demonstration one, with a few lines made
// awkward: accents, a negative amount, a code with leading zeros, a long location and letters
// outside Windows-1252.

#include "cards/TRtarjetaResp.h"
#include "data/Database.h"
#include "data/DemoData.h"
#include "depreciation/TRDAct.h"
#include "movements/TRBajas.h"
#include "movements/TRCambios.h"
#include "movements/TRIngresos.h"
#include "movements/TRtarjetaBajas.h"
#include "movements/TRtarjetaCam.h"
#include "printing/Exporters.h"
#include "printing/PageModel.h"
#include "reports/TRInventarioOrd.h"
#include "reports/Trinvcat1.h"
#include "tests/support/TestDb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

#include <functional>
#include <map>

using namespace velmora;
using namespace velmora::test;
using printing::ExportFormat;

namespace {

// Seeds a test database with the demonstration inventory, then adds one awkward asset line, a
// transfer and a disposal on its card, and a depreciation run. It then exports every registered
// report to PDF, CSV, XLSX and RTF and reads each file back with external programs. CSV and XLSX
// are parsed through python3 into a Sheet of Cells, which checkSheet tests for titles, a single
// headings row, values below it, signed negative amounts and bold totals. PDF goes through qpdf,
// pdffonts and pdftotext, and RTF through pandoc and unrtf; for list reports the raw RTF table
// rows are also parsed here and matched against the CSV. initTestCase must run first, since it
// fills m_reports from the codes seed stores; each generated document is cached in m_docs and
// shared by all three tests.
const QString Code = QStringLiteral("020100003122");
// Ω, Ł and Ź lie outside Windows-1252 while Ó, Ñ and Ú lie inside it, so this one text checks both
// kinds of letter in every reader.
const QString Description = QStringLiteral("SILLA ERGONÓMICA Ω ŁÓDŹ ÑANDÚ");
// Long enough to wrap inside its printed column, which is why the PDF check accepts its words one
// by one.
const QString Location =
    QStringLiteral("OFICINAS CENTRALES, 2DO. NIVEL - INFORMÁTICA Y COMUNICACIONES, EDIFICIO NORTE");
// Written into DATOS.RAZONSOCIAL by seed and expected among the title texts of every report.
const QString Company = QStringLiteral("COOPERATIVA AGRÍCOLA SAN MIGUEL DE LOS ÁNGELES");
// Stored on the seeded disposal and expected in both disposal reports.
const QString Justification = QStringLiteral("Equipo dañado sin reparación posible");

// The outcome of one external program, with both of its output streams decoded as UTF-8.
struct ProcessResult
{
    bool ok = false;
    QString out;
    QString err;
};

// Runs a program to completion and collects what it printed; output is read only after it
// finishes.
ProcessResult run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    ProcessResult r;
    // waitForFinished returns false on a timeout of 120 seconds and also when the program cannot
    // start, so a missing tool shows up as a failed check rather than a hang.
    r.ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// What a report is expected to show, whatever the format.
struct Expected
{
    // Builds the report; it is called at most once per report, because its result is cached in
    // m_docs.
    std::function<std::shared_ptr<const printing::ReportDocument>()> make;
    QStringList titleTexts; // title lines and parameters
    QStringList headings;   // some of its column headings, each one cell
    // Each one must be a whole cell in a row below the headings in CSV and XLSX, and must be found
    // word by word in the PDF text.
    QStringList values;     // texts of its rows
    // Only consulted for XLSX bold totals; no entry in initTestCase turns it off.
    bool checkTotals = true;
    // Selects the reports that rtfTablesHoldTheCsvRows and rtfKeepsThePageCountOfThePrint check.
    bool table = false; // a list of rows under column headings
};

// A spreadsheet read back: each cell's value, whether it is a number, its format and weight.
struct Cell
{
    // For an XLSX number this is the value rebuilt with two decimals, not the text openpyxl
    // returned.
    QString text;
    // In CSV, true when the whole text parses as a double; in XLSX, true when openpyxl returned an
    // int or float that is not a bool.
    bool number = false;
    double value = 0;
    // The XLSX number_format; always empty for CSV.
    QString format;
    // Only XLSX carries weight; CSV cells are never bold.
    bool bold = false;
};
using Sheet = QList<QList<Cell>>;

QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

// Reads a CSV with python's csv module and returns it as JSON rows. utf-8-sig drops a leading byte
// order mark, so the first heading does not start with it. On failure *error receives stderr and
// the sheet is empty; on success *error is left untouched, so callers pass an empty string.
Sheet readCsv(const QString& path, QString* error)
{
    const ProcessResult r = run(
        python(), {QStringLiteral("-c"),
                   QStringLiteral("import csv,sys,json\n"
                                  "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                                  "print(json.dumps(rows))"),
                   path});
    Sheet sheet;
    if (!r.ok) {
        *error = r.err;
        return sheet;
    }
    // Output that is not valid JSON gives an empty array and so an empty sheet, which checkSheet
    // rejects.
    for (const QJsonValue& row : QJsonDocument::fromJson(r.out.toUtf8()).array()) {
        QList<Cell> cells;
        for (const QJsonValue& v : row.toArray()) {
            Cell c;
            c.text = v.toString();
            // A text a spreadsheet would take for a number is written as a text formula.
            static const QRegularExpression formula(QStringLiteral("^=\"(.*)\"$"));
            // The unwrapped text stays non-numeric, so a code with leading zeros such as
            // 020100003122 compares equal to Code and is never taken as an amount.
            const auto m = formula.match(c.text);
            if (m.hasMatch())
                c.text = m.captured(1);
            else
                c.value = c.text.toDouble(&c.number);
            cells << c;
        }
        sheet << cells;
    }
    return sheet;
}

// Reads the first worksheet with openpyxl. For each cell it returns an array of five items: text
// (empty for None and for numbers), whether it is numeric, its value as a float, number_format and
// whether its font is bold. Datetimes become ISO dates, so they compare the way CSV dates do.
Sheet readXlsx(const QString& path, QString* error)
{
    const ProcessResult r =
        run(python(),
            {QStringLiteral("-c"),
             QStringLiteral("import openpyxl,sys,json,datetime\n"
                            "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                            "out=[]\n"
                            "for row in ws.iter_rows():\n"
                            "  cells=[]\n"
                            "  for c in row:\n"
                            "    v=c.value\n"
                            "    if isinstance(v,datetime.datetime): v=v.strftime('%Y-%m-%d')\n"
                            "    num=isinstance(v,(int,float)) and not isinstance(v,bool)\n"
                            "    cells.append(['' if v is None else (str(v) if not num else ''),num,float(v) "
                            "if num else 0,c.number_format,bool(c.font and c.font.b)])\n"
                            "  out.append(cells)\n"
                            "print(json.dumps(out))"),
             path});
    Sheet sheet;
    if (!r.ok) {
        *error = r.err;
        return sheet;
    }
    for (const QJsonValue& row : QJsonDocument::fromJson(r.out.toUtf8()).array()) {
        QList<Cell> cells;
        for (const QJsonValue& v : row.toArray()) {
            const QJsonArray a = v.toArray();
            Cell c;
            c.number = a.at(1).toBool();
            c.value = a.at(2).toDouble();
            // Numbers get their text from the value with two decimals, for example 1250 becomes
            // "1250.00". A code stored as a number would therefore never equal Code, and the
            // values check would fail.
            c.text = c.number ? QString::number(c.value, 'f', 2) : a.at(0).toString();
            c.format = a.at(3).toString();
            c.bold = a.at(4).toBool();
            cells << c;
        }
        sheet << cells;
    }
    return sheet;
}

// Joins the cell texts with '|' for failure messages.
QString rowText(const QList<Cell>& row)
{
    QStringList t;
    for (const Cell& c : row)
        t << c.text;
    return t.join(u'|');
}

// Index of the first row holding a cell exactly equal to text, or -1.
int rowWith(const Sheet& sheet, const QString& text)
{
    for (int r = 0; r < sheet.size(); ++r)
        for (const Cell& c : sheet[r])
            if (c.text == text)
                return r;
    return -1;
}

// Like rowWith, but a substring is enough, because a title line may hold the company name among
// other words.
int rowContaining(const Sheet& sheet, const QString& text)
{
    for (int r = 0; r < sheet.size(); ++r)
        for (const Cell& c : sheet[r])
            if (c.text.contains(text))
                return r;
    return -1;
}

// A row of an RTF table as the file holds it: its cell boundaries, whether it repeats on every
// page, and the text of each cell.
struct RtfRow
{
    // The \cellxN parameters in order, the right boundary of each cell in twips.
    QList<int> cellx;
    // Set when the row definition holds \trhdr, the RTF mark for a row repeated at the top of each
    // page.
    bool header = false;
    QStringList cells;
};

// The text of a stretch of RTF: control words dropped, \uN read (and its fallback skipped),
// groups of destinations such as a field's instruction left out.
QString rtfText(const QByteArray& rtf)
{
    QString out;
    // A control word: lower-case letters, an optional signed number, and the one space that RTF
    // treats as its delimiter and not as text.
    static const QRegularExpression word(QStringLiteral("^\\\\([a-z]+)(-?[0-9]+)? ?"));
    for (qsizetype i = 0; i < rtf.size();) {
        const char c = rtf.at(i);
        // A {\* group is skipped whole by counting braces. A backslash advances two bytes, so an
        // escaped \{ or \} inside does not change the depth. For example, {\*\fldinst HYPERLINK x}
        // contributes nothing.
        if (c == '{' && rtf.mid(i, 3) == "{\\*") {
            int depth = 0;
            do {
                depth += rtf.at(i) == '{' ? 1 : rtf.at(i) == '}' ? -1 : 0;
                i += rtf.at(i) == '\\' ? 2 : 1;
            } while (i < rtf.size() && depth > 0);
            continue;
        }
        // Braces and raw line breaks in RTF carry no text.
        if (c == '{' || c == '}' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c != '\\') {
            // Any other plain byte is taken as the code point of the same number.
            out += QChar(uchar(c));
            ++i;
            continue;
        }
        const char next = i + 1 < rtf.size() ? rtf.at(i + 1) : ' ';
        // Escaped backslash and braces stand for themselves.
        if (next == '\\' || next == '{' || next == '}') {
            out += QChar(next);
            i += 2;
            continue;
        }
        if (next == '\'') {
            // The two hex digits give a code point of the same number, for example \'e9 gives é.
            out += QChar(uchar(rtf.mid(i + 2, 2).toInt(nullptr, 16)));
            i += 4;
            continue;
        }
        // The control word is matched on at most the next 40 bytes.
        const auto m = word.match(QString::fromLatin1(rtf.mid(i, 40)));
        if (!m.hasMatch()) {
            // A control symbol such as \~ or \- is skipped as two bytes and adds no text.
            i += 2;
            continue;
        }
        i += m.capturedLength();
        const QString name = m.captured(1);
        if (name == QLatin1String("u")) {
            out += QChar(char16_t(qint16(m.captured(2).toInt())));
            i += rtf.at(i) == '\\' ? 4 : 1; // the \'xx fallback
        } else if (name == QLatin1String("line") || name == QLatin1String("tab")) {
            out += u' ';
        }
    }
    // Runs of spaces collapse to one, so cell texts compare like the CSV's.
    return out.simplified();
}

// Splits RTF into table rows, from each \trowd to the next \row. The part before the first \pard
// is the row definition and gives cellx and header. The rest is cut at each \cell, and every piece
// is turned into text by rtfText.
QList<RtfRow> rtfRows(const QByteArray& rtf)
{
    QList<RtfRow> rows;
    static const QRegularExpression cellx(QStringLiteral("\\\\cellx(-?[0-9]+)"));
    // The lookahead keeps \cellx from being taken as the end of a cell.
    static const QRegularExpression cellEnd(QStringLiteral("\\\\cell(?![a-z])"));
    // The lookahead keeps longer control words that start with \row from ending a row.
    static const QRegularExpression rowEnd(QStringLiteral("\\\\row(?![a-z])"));
    // Latin-1 maps each byte to one character, so offsets match the bytes and toLatin1 gives the
    // exact bytes back for rtfText.
    const QString text = QString::fromLatin1(rtf);
    for (qsizetype at = text.indexOf(QLatin1String("\\trowd")); at >= 0;
         at = text.indexOf(QLatin1String("\\trowd"), at + 1)) {
        const qsizetype end = text.indexOf(rowEnd, at);
        // A \trowd with no later \row ends the scan.
        if (end < 0)
            break;
        const QString row = text.mid(at, end - at);
        const qsizetype body = row.indexOf(QLatin1String("\\pard"));
        RtfRow r;
        const QString definition = row.left(body);
        r.header = definition.contains(QLatin1String("\\trhdr"));
        for (auto it = cellx.globalMatch(definition); it.hasNext();)
            r.cellx << it.next().captured(1).toInt();
        QStringList cells = row.mid(body).split(cellEnd);
        cells.removeLast(); // after the last \cell
        for (const QString& c : cells)
            r.cells << rtfText(c.toLatin1());
        rows << r;
        // The next search starts after this row's \row, so a \trowd inside it is not read twice.
        at = end;
    }
    return rows;
}

// A cell of the CSV and the text the report printed for it: numbers and dates as the CSV writes
// them (plain, ISO) against their printed form.
bool sameCell(const QString& csv, const QString& printed)
{
    if (csv == printed)
        return true;
    // For a numeric CSV cell, everything in the printed text except digits, dot and minus is
    // removed, and the two values must agree within 0.005. For example, CSV "1250.5" against
    // printed "1,250.50" passes.
    bool isNumber = false;
    const double value = csv.toDouble(&isNumber);
    if (isNumber) {
        QString digits = printed;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
        bool ok = false;
        // Printed text with no digits fails to parse, so ok is false and the cell does not match.
        return qAbs(digits.toDouble(&ok) - value) < 0.005 && ok;
    }
    const QDate date = QDate::fromString(csv, Qt::ISODate);
    // ISO CSV dates match their day/month/year print, for example 2022-06-02 against 02/06/2022.
    return date.isValid() && date.toString(QStringLiteral("dd/MM/yyyy")) == printed;
}

// The first rows of a sheet, one line each, for failure messages.
QString dumpSheet(const Sheet& sheet, int rows = 20)
{
    QStringList out;
    for (int r = 0; r < std::min<int>(rows, int(sheet.size())); ++r)
        out << rowText(sheet[r]);
    return out.join(u'\n');
}

} // namespace

// Qt Test calls initTestCase before any _data function, which is why the data functions can
// iterate m_reports.
class TestReportReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyReportReadsRight_data();
    void everyReportReadsRight();
    void rtfTablesHoldTheCsvRows_data();
    void rtfTablesHoldTheCsvRows();
    void rtfKeepsThePageCountOfThePrint();

private:
    // Must run on an empty database before LoggedInApp is created, since initTestCase calls it
    // right after making the TestDb.
    void seed(Database& db);
    void checkSheet(const QString& name, const Expected& e, const printing::ReportDocument& doc,
                    const Sheet& sheet, bool xlsx);

    // Owned here; deleted last in cleanupTestCase.
    TestDb* m_db = nullptr;
    LoggedInApp* m_app = nullptr;
    // Holds the exports of everyReportReadsRight and rtfTablesHoldTheCsvRows; removed when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    // A sorted map, so the data rows come in report-name order.
    std::map<QString, Expected> m_reports;
    // Documents generated so far, keyed like m_reports; an entry starts null and is filled on
    // first use by whichever test reaches it first.
    std::map<QString, std::shared_ptr<const printing::ReportDocument>> m_docs;
    // The card of the awkward line, the one printed by the card reports.
    qlonglong m_card = 0;
    qlonglong m_transfer = 0;
    // Codes of the seeded transfer and disposal, read back as the highest codes of their tables
    // just after each insert.
    qlonglong m_disposal = 0;
};

void TestReportReaders::seed(Database& db)
{
    demo::fill(db, 30);
    db.exec(QStringLiteral("update DATOS set RAZONSOCIAL = :n"), {{QStringLiteral("n"), Company}});
    // The awkward line: on the first card, committed, not fungible.
    const qlonglong line =
        db.scalar(QStringLiteral("select min(CODDETALLE) from DTRESP where OPERADO = 1 and RETIRADO = 0 and "
                                 "FUNGIBLE = 0"))
            .toLongLong();
    // The card that holds the awkward line.
    m_card = db.scalar(QStringLiteral("select CODTARJETA from DTRESP where CODDETALLE = :l"),
                       {{QStringLiteral("l"), line}})
                 .toLongLong();
    // The negative revaluation gives the printed negative amount, and the entry date falls inside
    // the reports' period.
    db.exec(QStringLiteral("update DTRESP set CODIGO = :c, DESCRIPCION = :d, LOCALIZACION = :p, "
                           "RevalAcum = :r, FECHAINGRESO = :f where CODDETALLE = :l"),
            {{QStringLiteral("c"), Code},
             {QStringLiteral("d"), Description},
             {QStringLiteral("p"), Location},
             {QStringLiteral("r"), qlonglong(-253500)},
             {QStringLiteral("f"), QStringLiteral("2022-06-02")},
             {QStringLiteral("l"), line}});
    // A transfer of that line to the next card, operated.
    const qlonglong other =
        db.scalar(QStringLiteral("select min(CODTARJETA) from TRESP where CODTARJETA > :c"),
                  {{QStringLiteral("c"), m_card}})
            .toLongLong();
    db.exec(QStringLiteral("insert into CAMBIOS (FECHA, OBSERVACIONES, OPERADO, ENPROCESO, TARJETAENTREGA, "
                           "TARJETARECIBE) values ('2024-06-14', :o, 1, 0, :g, :t)"),
            {{QStringLiteral("o"), QStringLiteral("Traslado por cambio de oficina: Ω")},
             {QStringLiteral("g"), m_card},
             {QStringLiteral("t"), other}});
    m_transfer = db.scalar(QStringLiteral("select max(CODIGO) from CAMBIOS")).toLongLong();
    // One delivered unit of the awkward line, with both employees looked up from their cards. The
    // location is the same before and after, so the long text appears in the transfer form.
    db.exec(QStringLiteral("insert into DCAMBIOS (CODIGOCAMBIOS, CANTIDAD, CODBIENENTREGADO, CODEMPANT, "
                           "CODEMPACT, LOCALIZACIONANT, LOCALIZACIONACT) select :d, 1, :c, "
                           "(select EMPLEADO from TRESP where CODTARJETA = :g), "
                           "(select EMPLEADO from TRESP where CODTARJETA = :t), :p, :p"),
            {{QStringLiteral("d"), m_transfer},
             {QStringLiteral("c"), Code},
             {QStringLiteral("g"), m_card},
             {QStringLiteral("t"), other},
             {QStringLiteral("p"), Location}});
    // A disposal of another line of the card, operated.
    db.exec(QStringLiteral("insert into BAJAS (FECHA, UNIDADOPERATIVA, EMPLEADO, JUSTIFICACION, OPERADO, "
                           "CODTARJETA) select '2024-07-01', UNIDADOPERATIVA, EMPLEADO, :j, 1, CODTARJETA "
                           "from TRESP where CODTARJETA = :c"),
            {{QStringLiteral("j"), Justification}, {QStringLiteral("c"), m_card}});
    m_disposal = db.scalar(QStringLiteral("select max(CODIGOBAJAS) from BAJAS")).toLongLong();
    // Retires the highest other line of the card, so the awkward line stays in the inventory
    // lists. If the card has no other line, the subquery yields null and no row changes.
    db.exec(QStringLiteral("update DTRESP set RETIRADO = 1, CODIGORETIRO = :d, FECHARETIRO = '2024-07-01' "
                           "where CODDETALLE = (select max(CODDETALLE) from DTRESP where CODTARJETA = :c "
                           "and CODDETALLE <> :l)"),
            {{QStringLiteral("d"), m_disposal}, {QStringLiteral("c"), m_card}, {QStringLiteral("l"), line}});
    // A depreciation run of 2024 over every committed line, the awkward one revalued down.
    db.exec(QStringLiteral("insert into DeprecAdj (codigo, Fecha, Descripcion, Anio) values (1, "
                           "'2024-12-31', :d, 2024)"),
            {{QStringLiteral("d"), QStringLiteral("Cierre anual Ω")}});
    // Only OPERADO is filtered, so the disposed line is depreciated too. Each line loses a tenth
    // of its amount and gains its revaluation: an amount of 1000 with no revaluation gives 100
    // depreciation and 900 net.
    db.exec(QStringLiteral("insert into DeprecAcum (CodigoAdj, ANIO, Codigo, ImporteBruto, DeprecAcum, "
                           "Revaluaciones, ImporteNeto) select 1, 2024, CODDETALLE, IMPORTE, IMPORTE / 10, "
                           "coalesce(RevalAcum, 0), IMPORTE - IMPORTE / 10 + coalesce(RevalAcum, 0) "
                           "from DTRESP where OPERADO = 1"));
}

void TestReportReaders::initTestCase()
{
    // Every export path is built inside m_dir, so a directory that could not be created stops the
    // whole run.
    QVERIFY(m_dir.isValid());
    m_db = new TestDb;
    seed(m_db->db());
    m_app = new LoggedInApp(*m_db);
    QVERIFY(m_app->loggedIn);

    // Wide enough to hold every seeded date, from the 2022 entry to the 2024 movements.
    const QDate from(2000, 1, 1), to(2030, 12, 31);
    const QString fromText = from.toString(QStringLiteral("dd/MM/yyyy"));
    const QString toText = to.toString(QStringLiteral("dd/MM/yyyy"));
    const QStringList period{fromText, toText};
    // Registers all eight inventory-list members under the names TRInventarioOrd gives them.
    for (InventoryMember member :
         {InventoryMember::TRInventarioOrdUn, InventoryMember::TRInventarioOrdCla,
          InventoryMember::TRInventarioOrdClaM, InventoryMember::TRInventarioOrdClaMB,
          InventoryMember::TRInventarioOrdClaFun, InventoryMember::TRInventarioOrdUnFun,
          InventoryMember::TRInventarioOrdUnFun2, InventoryMember::TRInventarioOrdUnAll}) {
        // The awkward line is not fungible, so the fungible lists are not expected to show its
        // values.
        const bool fungible = member == InventoryMember::TRInventarioOrdClaFun ||
                              member == InventoryMember::TRInventarioOrdUnFun ||
                              member == InventoryMember::TRInventarioOrdUnFun2;
        // Each make function captures its member by value, so it still builds the right list when
        // called later from a test.
        m_reports[TRInventarioOrd::memberName(member)] = {
            [member] { return inventoryReport(member).generate(); },
            {Company},
            {QStringLiteral("Código"), QStringLiteral("Descripción")},
            fungible ? QStringList{} : QStringList{Code, Description, Location}};
        // Set after the assignment, because the braced initializer fills only the first four
        // fields of Expected.
        m_reports[TRInventarioOrd::memberName(member)].table = true;
    }
    m_reports[QStringLiteral("Trinvcat1")] = {[] {
                                                  Trinvcat1& r = categorizedInventory();
                                                  // A cut-off date later than every seeded date; the
                                                  // categorized report expects no headings or values,
                                                  // only the company.
                                                  r.pv_dfecha = QDateTime(QDate(2030, 12, 31), QTime(0, 0));
                                                  return r.generate();
                                              },
                                              {Company},
                                              {},
                                              {}};
    m_reports[QStringLiteral("TRIngresos")] = {
        [fromText, toText] {
            TRIngresos& r = additionsReport();
            r.pfe = fromText;
            r.ufe = toText;
            return r.generate();
        },
        {Company, fromText, toText},
        {QStringLiteral("Código activo"), QStringLiteral("Importe"), QStringLiteral("% deprec.")},
        {Code, Description}};
    m_reports[QStringLiteral("TRIngresos")].table = true;
    // Unlike TRIngresos and TRBajas, this report takes its period as dates and not as text.
    m_reports[QStringLiteral("TRCambios")] = {[from, to] {
                                                  TRCambios& r = transferPeriodReport();
                                                  r.pfe = from;
                                                  r.ufe = to;
                                                  return r.generate();
                                              },
                                              {Company, fromText, toText},
                                              {},
                                              {}};
    m_reports[QStringLiteral("TRBajas")] = {[fromText, toText] {
                                                TRBajas& r = disposalPeriodReport();
                                                r.pfe = fromText;
                                                r.ufe = toText;
                                                return r.generate();
                                            },
                                            {Company, fromText, toText},
                                            {},
                                            {Justification}};
    // Captures this, so m_card is read when the report is generated, after seed has set it.
    m_reports[QStringLiteral("TRtarjetaResp1")] = {[this] {
                                                       TRtarjetaResp& r =
                                                           cardPrintout(TRtarjetaResp::Formato1);
                                                       r.CODTARJETA = int(m_card);
                                                       return r.generate();
                                                   },
                                                   {Company},
                                                   {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION")},
                                                   {Code, Description}};
    m_reports[QStringLiteral("TRtarjetaResp2")] = {[this] {
                                                       TRtarjetaResp& r =
                                                           cardPrintout(TRtarjetaResp::Formato2);
                                                       r.CODTARJETA = int(m_card);
                                                       return r.generate();
                                                   },
                                                   {Company},
                                                   {QStringLiteral("Código")},
                                                   {Code, Description}};
    m_reports[QStringLiteral("TRtarjetaCam")] = {[this] {
                                                     TRtarjetaCam& r = transferForm();
                                                     r.CODCAMBIO = int(m_transfer);
                                                     return r.generate();
                                                 },
                                                 {Company},
                                                 {},
                                                 {Code}};
    m_reports[QStringLiteral("TRtarjetaBajas")] = {[this] {
                                                       TRtarjetaBajas& r = disposalFormReport();
                                                       r.CODCAMBIO = int(m_disposal);
                                                       return r.generate();
                                                   },
                                                   {Company},
                                                   {},
                                                   {Justification}};
    // The static report object lives on after the lambda returns; the cache in m_docs means it is
    // generated once.
    m_reports[QStringLiteral("TRDAct")] = {
        [] {
            static TRDAct r;
            r.CodAdj = 1;
            return r.generate();
        },
        {Company, QStringLiteral("31/12/2024"), QStringLiteral("Cierre anual Ω")},
        {QStringLiteral("Clasificación"), QStringLiteral("Revaluaciones")},
        {}};
    m_reports[QStringLiteral("TRDAct2")] = {[] {
                                                static TRDAct2 r;
                                                r.CodAdj = 1;
                                                r.pv_dfecha = QDateTime(QDate(2030, 12, 31), QTime(0, 0));
                                                return r.generate();
                                            },
                                            {Company, QStringLiteral("Cierre anual Ω")},
                                            {QStringLiteral("Clasificación")},
                                            {}};
    m_reports[QStringLiteral("TRDActAnio")] = {[] {
                                                   static TRDActAnio r;
                                                   r.Anio = 2024;
                                                   return r.generate();
                                               },
                                               {Company, QStringLiteral("2024")},
                                               {QStringLiteral("Clasificación")},
                                               {}};
}

// Cached documents are released first, then the app, then the database the app was built on.
void TestReportReaders::cleanupTestCase()
{
    m_docs.clear();
    delete m_app;
    delete m_db;
}

// One row per report and format, named like "TRBajas.csv". The index is cast to ExportFormat
// later, so this order and the suffixes in everyReportReadsRight must follow that enum's order.
void TestReportReaders::everyReportReadsRight_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("format");
    const char* formats[] = {"pdf", "csv", "xlsx", "rtf"};
    for (const auto& [name, e] : m_reports)
        for (int f = 0; f < 4; ++f)
            QTest::newRow(qPrintable(name + u'.' + QLatin1String(formats[f]))) << name << f;
}

void TestReportReaders::checkSheet(const QString& name, const Expected& e,
                                   const printing::ReportDocument& doc, const Sheet& sheet, bool xlsx)
{
    QVERIFY2(!sheet.isEmpty(), qPrintable(name));
    // Title lines and parameters come first, then one row of headings, then the rows.
    for (const QString& t : e.titleTexts)
        QVERIFY2(rowContaining(sheet, t) >= 0, qPrintable(t + u'\n' + dumpSheet(sheet)));
    // The row of the first heading; every other heading must share it. With no headings it stays
    // -1, so values may sit in any row and the totals are summed from row 0.
    int headingRow = -1;
    for (const QString& h : e.headings) {
        const int r = rowWith(sheet, h);
        QVERIFY2(r >= 0, qPrintable(h + u'\n' + dumpSheet(sheet)));
        if (headingRow < 0)
            headingRow = r;
        QCOMPARE(r, headingRow);
    }
    for (const QString& v : e.values) {
        const int r = rowWith(sheet, v);
        // rowWith returns -1 for a missing value, which is never above headingRow, so a missing
        // value always fails.
        QVERIFY2(r > headingRow, qPrintable(v + u'\n' + dumpSheet(sheet, 60)));
    }
    // No heading split by the print's wrapping: no cell ends in a hyphen.
    for (const auto& row : sheet)
        for (const Cell& c : row)
            QVERIFY2(!c.text.endsWith(u'-') || c.text.size() < 2, qPrintable(c.text));
    // Every amount printed is a number of the sheet, negative ones with their sign.
    for (const auto& page : doc.pages)
        for (const auto& p : page.primitives)
            if (p.numeric && p.number < 0) {
                bool found = false;
                for (const auto& row : sheet)
                    for (const Cell& c : row)
                        found = found || (c.number && qFuzzyCompare(c.value, p.number));
                QVERIFY2(found, qPrintable(p.text));
            }
    if (xlsx) {
        // Totals (bold) equal the sum of the rows above them, column by column.
        int columns = 0;
        for (const auto& row : sheet)
            columns = std::max(columns, int(row.size()));
        // For each column, every non-bold number below the headings is summed and compared with
        // the last bold number. Values 100 and 250 under a bold 350 pass; a bold subtotal higher
        // up is not added, because bold cells never count as details.
        for (int c = 0; c < columns; ++c) {
            double details = 0;
            int lastTotal = -1;
            for (int r = headingRow + 1; r < sheet.size(); ++r) {
                // value(c) gives an empty, non-numeric Cell when a row is shorter than the widest
                // one.
                const Cell cell = sheet[r].value(c);
                if (cell.number && !cell.bold)
                    details += cell.value;
                if (cell.number && cell.bold)
                    lastTotal = r;
            }
            if (lastTotal >= 0 && e.checkTotals)
                QVERIFY2(qAbs(sheet[lastTotal][c].value - details) < 0.005,
                         qPrintable(QStringLiteral("column %1: %2 against %3")
                                        .arg(c)
                                        .arg(sheet[lastTotal][c].value)
                                        .arg(details)));
        }
        for (const auto& row : sheet)
            for (const Cell& c : row) {
                if (!c.number)
                    continue;
                // A percent sign only as a literal; no empty section hiding negative amounts.
                QString unquoted = c.format;
                // Quoted literals are removed before the check, so 0.00"%" passes but 0.00% fails,
                // since a bare percent sign makes a spreadsheet show the value multiplied by 100.
                unquoted.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"")));
                QVERIFY2(!unquoted.contains(u'%'), qPrintable(c.format));
                QVERIFY2(!c.format.contains(QLatin1String(";;")), qPrintable(c.format));
            }
    }
}

void TestReportReaders::everyReportReadsRight()
{
    QFETCH(QString, report);
    QFETCH(int, format);
    const Expected& e = m_reports.at(report);
    // operator[] inserts a null entry the first time, which the next line fills.
    auto& doc = m_docs[report];
    if (!doc)
        doc = e.make();
    QVERIFY(doc && doc->pageCount() > 0);
    const char* suffix[] = {"pdf", "csv", "xlsx", "rtf"};
    const QString path = m_dir.filePath(report + u'.' + QLatin1String(suffix[format]));
    printing::exportReport(*doc, ExportFormat(format), path);
    // Keeps a copy of each export in the named directory. The old copy is removed first, because
    // QFile::copy does not overwrite.
    if (qEnvironmentVariableIsSet("VELMORA_KEEP_EXPORTS")) {
        const QString keep = qEnvironmentVariable("VELMORA_KEEP_EXPORTS");
        QFile::remove(keep + u'/' + QFileInfo(path).fileName());
        QFile::copy(path, keep + u'/' + QFileInfo(path).fileName());
    }

    QString error;
    switch (ExportFormat(format)) {
    case ExportFormat::Csv: {
        const Sheet sheet = readCsv(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A failing check inside checkSheet returns from checkSheet only; nothing follows it here,
        // so the row ends either way.
        checkSheet(report, e, *doc, sheet, false);
        break;
    }
    case ExportFormat::Xlsx: {
        const Sheet sheet = readXlsx(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        checkSheet(report, e, *doc, sheet, true);
        break;
    }
    case ExportFormat::Pdf: {
        const ProcessResult check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        QVERIFY2(check.ok, qPrintable(check.out + check.err));
        // The fonts travel with the file, as subsets.
        const ProcessResult fonts = run(QStringLiteral("pdffonts"), {path});
        QVERIFY(fonts.ok);
        // The first two lines of pdffonts are its column names and a dashed rule.
        const QStringList fontRows = fonts.out.split(u'\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fontRows.isEmpty());
        for (const QString& row : fontRows)
            QVERIFY2(row.simplified().contains(QStringLiteral(" yes yes yes ")), qPrintable(fonts.out));
        const ProcessResult text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY(text.ok);
        // pdftotext ends each page with a form feed, so their count is the page count.
        QCOMPARE(int(text.out.count(u'\f')), doc->pageCount());
        // A word the print broke at a line's end with a hyphen is read whole.
        const QString words = QString(text.out)
                                  .replace(QRegularExpression(QStringLiteral("(\\w)-\\n(\\w)"),
                                                              QRegularExpression::UseUnicodePropertiesOption),
                                           QStringLiteral("\\1\\2"))
                                  .simplified();
        for (const QString& t : e.titleTexts)
            QVERIFY2(words.contains(t), qPrintable(t));
        // Values may wrap in their column: each of their words is in the text layer, exact.
        const QStringList printed = words.split(u' ');
        // Each word must be a whole token of the text, so a long location wrapped over several
        // lines still passes; finding the entire value also passes.
        for (const QString& t : e.values)
            for (const QString& w : t.split(u' ', Qt::SkipEmptyParts))
                QVERIFY2(printed.contains(w) || words.contains(t),
                         qPrintable(w + QStringLiteral(" of ") + t));
        break;
    }
    case ExportFormat::Rtf: {
        const ProcessResult plain =
            run(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                                           QStringLiteral("plain"), QStringLiteral("--wrap=none"), path});
        QVERIFY2(plain.ok, qPrintable(plain.err));
        const QString words = plain.out.simplified();
        for (const QString& t : e.titleTexts + e.values)
            QVERIFY2(words.contains(t), qPrintable(t + u'\n' + plain.out.left(3000)));
        // unrtf names every letter in its HTML, those outside Windows-1252 too.
        const ProcessResult html =
            run(QStringLiteral("unrtf"), {QStringLiteral("--html"), QStringLiteral("--nopict"), path});
        QVERIFY2(html.ok, qPrintable(html.err));
        // Qt turns unrtf's HTML, character entities included, back into plain text.
        const QString read = QTextDocumentFragment::fromHtml(html.out).toPlainText().simplified();
        for (const QString& t : e.titleTexts + e.values)
            QVERIFY2(read.contains(t), qPrintable(t + u'\n' + read.left(3000)));
        break;
    }
    }
}

// Only reports marked as tables get a row.
void TestReportReaders::rtfTablesHoldTheCsvRows_data()
{
    QTest::addColumn<QString>("report");
    for (const auto& [name, e] : m_reports)
        if (e.table)
            QTest::newRow(qPrintable(name)) << name;
}

// A list comes out of RTF as a real table: the headings row repeats on every page and each
// printed line is a row with a cell per column, holding what the CSV holds in that column.
void TestReportReaders::rtfTablesHoldTheCsvRows()
{
    QFETCH(QString, report);
    auto& doc = m_docs[report];
    if (!doc)
        doc = m_reports.at(report).make();
    const QString csvPath = m_dir.filePath(report + QStringLiteral("-rows.csv"));
    const QString rtfPath = m_dir.filePath(report + QStringLiteral("-rows.rtf"));
    printing::exportReport(*doc, ExportFormat::Csv, csvPath);
    printing::exportReport(*doc, ExportFormat::Rtf, rtfPath);
    QString error;
    const Sheet sheet = readCsv(csvPath, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QFile file(rtfPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<RtfRow> rows = rtfRows(file.readAll());

    // The headings row first, marked to repeat, its cells the CSV's headings.
    QVERIFY(!rows.isEmpty());
    // The first table row of the RTF must be the headings and must be marked to repeat.
    const RtfRow& headings = rows.front();
    QVERIFY(headings.header);
    int headingRow = -1;
    // The CSV headings row is the first one whose first cell equals the first RTF heading.
    for (int r = 0; r < sheet.size() && headingRow < 0; ++r)
        if (!sheet[r].isEmpty() && sheet[r].front().text == headings.cells.value(0))
            headingRow = r;
    QVERIFY2(headingRow >= 0, qPrintable(headings.cells.join(u'|') + u'\n' + dumpSheet(sheet)));
    // Every CSV heading column must match the RTF cell at the same position.
    for (int c = 0; c < sheet[headingRow].size(); ++c)
        QCOMPARE(headings.cells.value(c), sheet[headingRow][c].text);

    // Every detail line: a row on the headings' cell boundaries, cell by cell the next CSV row
    // of the same texts.
    int details = 0;
    // The number of detail bands in the print is the number of RTF detail rows expected.
    for (const auto& page : doc->pages)
        for (const auto& band : page.bands)
            details += band.kind == printing::BandKind::Detail;
    int csvRow = headingRow + 1;
    int matched = 0;
    for (const RtfRow& row : rows.mid(1)) {
        QVERIFY(!row.header);
        // Rows laid out on other boundaries, such as group or total lines, are not compared.
        if (row.cellx != headings.cellx)
            continue;
        auto equal = [&](const QList<Cell>& csv) {
            // Compared over the longer of the two rows, a missing cell counting as empty text.
            for (int c = 0; c < std::max<int>(csv.size(), row.cells.size()); ++c)
                if (!sameCell(csv.value(c).text, row.cells.value(c)))
                    return false;
            return true;
        };
        // CSV rows that match no RTF row, such as group lines, are passed over, but order is kept:
        // each RTF row must match a CSV row after the previous match.
        while (csvRow < sheet.size() && !equal(sheet[csvRow]))
            ++csvRow;
        QVERIFY2(csvRow < sheet.size(), qPrintable(row.cells.join(u'|') + u'\n' + dumpSheet(sheet, 60)));
        ++csvRow;
        ++matched;
    }
    QCOMPARE(matched, details);
}

// LibreOffice lays the RTF out on about as many pages as the print has.
void TestReportReaders::rtfKeepsThePageCountOfThePrint()
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        QSKIP("libreoffice is not installed: the RTF's page count is not checked");
    QTemporaryDir out;
    // A private profile in the temporary directory keeps the conversion away from the user's own
    // LibreOffice settings and any running instance.
    QStringList args{QStringLiteral("-env:UserInstallation=file://") +
                         out.filePath(QStringLiteral("profile")),
                     QStringLiteral("--headless"),
                     QStringLiteral("--convert-to"),
                     QStringLiteral("pdf"),
                     QStringLiteral("--outdir"),
                     out.path()};
    std::map<QString, int> printed;
    for (const auto& [name, e] : m_reports) {
        if (!e.table)
            continue;
        auto& doc = m_docs[name];
        if (!doc)
            doc = e.make();
        printed[name] = doc->pageCount();
        const QString path = out.filePath(name + QStringLiteral(".rtf"));
        printing::exportReport(*doc, ExportFormat::Rtf, path);
        // Every table report's RTF goes into one conversion call, which writes each PDF under the
        // same base name.
        args << path;
    }
    const ProcessResult converted = run(office, args);
    QVERIFY2(converted.ok, qPrintable(converted.err));
    for (const auto& [name, pages] : printed) {
        const ProcessResult info =
            run(QStringLiteral("pdfinfo"), {out.filePath(name + QStringLiteral(".pdf"))});
        QVERIFY2(info.ok, qPrintable(name + u' ' + info.err));
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.out);
        QVERIFY(m.hasMatch());
        const int laidOut = m.captured(1).toInt();
        // The tolerance is a tenth of the printed pages, rounded down by integer division: 25
        // pages allow 2 pages either way, and fewer than 10 must match exactly.
        QVERIFY2(
            qAbs(laidOut - pages) <= pages / 10,
            qPrintable(
                QStringLiteral("%1: %2 pages in LibreOffice, %3 printed").arg(name).arg(laidOut).arg(pages)));
    }
}

// Runs the test slots with an application object, as the report classes need.
QTEST_MAIN(TestReportReaders)
#include "tst_report_readers.moc"
