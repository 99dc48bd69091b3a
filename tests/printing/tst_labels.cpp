/*
 * Tests the label printing code from project file to printed output. Small helpers load the
 * default project as JSON, change one report or item, and build in-memory data rows. The tests
 * then check the refusal message for each kind of bad input and where labels land on sheets and
 * rolls. They also decode the printed barcodes, compare the exported files, and run LabelEngine
 * against a recording printer sink with scripted message boxes. Several tests shell out to
 * pdfinfo, pdftotext and zbar through helpers, so those tools must be on the path.
 */
#include "printing/Barcode.h"
#include "printing/LabelEngine.h"
#include "printing/LabelProject.h"
#include "printing/PageRenderer.h"
#include "printing/ReportSource.h"
#include "printing/TextMetrics.h"
#include "tests/printing/LabelTestUtil.h"
#include "tests/support/Mutator.h"
#include "tests/support/ScriptedModal.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace velmora;
using namespace velmora::printing;
using namespace velmora::test;

namespace {

// Path of the default project file, fixed at build time through the VELMORA_LABEL_PROJECT macro;
// most tests start from this file.
const QString kDefaultProject = QStringLiteral(VELMORA_LABEL_PROJECT);

// Returns the default project parsed as a JSON object, so each test can edit a fresh copy without
// touching the file.
QJsonObject defaultJson()
{
    QFile f(kDefaultProject);
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

QByteArray toBytes(const QJsonObject& o)
{
    return QJsonDocument(o).toJson();
}

// Changes one report of the default project in place.
QJsonObject withReport(const std::function<void(QJsonObject&)>& change,
                       const QString& name = QStringLiteral("ETI"))
{
    // QJsonObject::toObject hands back a copy, so each nested level is taken out, changed, and
    // written back up the chain to the root.
    QJsonObject root = defaultJson();
    QJsonObject reports = root[QStringLiteral("reports")].toObject();
    QJsonObject report = reports[name].toObject();
    change(report);
    reports[name] = report;
    root[QStringLiteral("reports")] = reports;
    return root;
}

// Changes item `index` (0-based) of report ETI.
QJsonObject withItem(int index, const std::function<void(QJsonObject&)>& change)
{
    // Builds on withReport with the same copy-and-write-back steps one level deeper. `index` must
    // name an existing item of ETI's "items" array.
    return withReport([&](QJsonObject& report) {
        QJsonArray items = report[QStringLiteral("items")].toArray();
        QJsonObject item = items[index].toObject();
        change(item);
        items[index] = item;
        report[QStringLiteral("items")] = items;
    });
}

// Builds a MemorySource with the four columns the ETI reports read, in this order. Missing entries
// in a row become empty strings, and the second one becomes 0 through toInt, so {"A1"} is a row
// with only a code.
MemorySource rows(const QList<QStringList>& values)
{
    MemorySource s({QStringLiteral("CODIGO"), QStringLiteral("CODTARJETA"), QStringLiteral("DESCRIPCION"),
                    QStringLiteral("LOCALIZACION")});
    for (const QStringList& v : values)
        s.addRow({v.value(0), v.value(1).toInt(), v.value(2), v.value(3)});
    return s;
}

// Counts the primitives of one kind that a band owns. A band owns the slice [first, first + count)
// of the page's primitive list.
int countKind(const Page& page, const BandRecord& band, Primitive::Kind kind)
{
    int n = 0;
    for (int i = band.first; i < band.first + band.count; ++i)
        n += page.primitives[size_t(i)].kind == kind;
    return n;
}

// `v` with leaf `target` (counted in walk order by `seen`) replaced by `with`, or dropped when
// `with` is undefined.
QJsonValue replaceLeaf(const QJsonValue& v, int target, const QJsonValue& with, int& seen)
{
    // Objects and arrays are not counted as leaves; only scalars, null included, advance `seen`.
    // An empty {} or [] therefore passes through untouched.
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        // Keys are visited in QJsonObject's key order, so a counting pass and a replacing pass
        // over the same value number the leaves alike.
        for (const QString& key : o.keys()) {
            const QJsonValue changed = replaceLeaf(o.value(key), target, with, seen);
            if (changed.isUndefined())
                o.remove(key);
            else
                o.insert(key, changed);
        }
        return o;
    }
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        // Arrays are walked from the end so that removing element i leaves the indices of the
        // unvisited elements 0..i-1 unchanged. This makes walk order within an array
        // last-to-first.
        for (qsizetype i = a.size() - 1; i >= 0; --i) {
            const QJsonValue changed = replaceLeaf(a.at(i), target, with, seen);
            if (changed.isUndefined())
                a.removeAt(i);
            else
                a.replace(i, changed);
        }
        return a;
    }
    // With target -1 no leaf matches, so the call returns `v` unchanged and leaves `seen` holding
    // the leaf count. The mutation loop uses this as its counting pass.
    return seen++ == target ? with : v;
}

// Overwrites `path` with `bytes`. QVERIFY here records a failure and returns from this helper
// only; the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Qt Test class; each private slot is one test, and each slot ending in _data supplies rows to the
// slot of the same name.
class TstLabels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void malformedProjectSaysWhatAndWhere_data();
    void malformedProjectSaysWhatAndWhere();
    void missingOrUnreadableFileNamesIt();
    void oversizedFileIsRefusedUnread();
    void mutatedProjectsPrintOrAreRefused();
    void sheetPutsLabelAtItsRowAndColumn_data();
    void sheetPutsLabelAtItsRowAndColumn();
    void rollPrintsOneLabelPerPage();
    void documentedExampleWorks();
    void engineMarginAndScaleMoveEverything();
    void copiesRepeatEachRow();
    void defaultSheetDecodesWithZbarAt300Dpi();
    void otherSymbologiesDecode_data();
    void otherSymbologiesDecode();
    void unencodableCodeGetsMarkNotBarcode();
    void longTextIsCutOrWrappedAtItsBox();
    void fileTargets();
    void engineRunsToPdfWithoutPrinter();
    void engineSendsOneJobToDefaultPrinter();
    void engineFailuresPrintNothing();
    void projectIsReadOncePerSession();
};

// Each row pairs bad project bytes with the exact message parseLabelProject must throw. Every
// message starts with the file name and then says where the fault sits: line and column for
// syntax, or report, item and key for content. Items are numbered from 1 in messages, so
// withItem(3, …) is reported as "elemento 4".
void TstLabels::malformedProjectSaysWhatAndWhere_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    // Shared prefix; "p.Rav" is the name passed to parseLabelProject in the test below.
    const QString head = QStringLiteral("El archivo de etiquetas \"p.Rav\" no es válido: ");

    QTest::newRow("syntax: missing comma")
        << QByteArray("{\n  \"format\": \"velmora-label-project\"\n  \"version\": 1\n}")
        << head + QStringLiteral("línea 3, columna 4: falta cerrar un objeto con "
                                 "\"}\" o una coma entre sus claves.");
    QTest::newRow("unknown field")
        << toBytes(withItem(0, [](QJsonObject& i) { i[QStringLiteral("field")] = QStringLiteral("COSTO"); }))
        << head +
               QStringLiteral("reporte \"ETI\", elemento 1: campo desconocido \"COSTO\" (se admiten CODIGO, "
                              "CODTARJETA, DESCRIPCION, LOCALIZACION).");
    QTest::newRow("negative size") << toBytes(withItem(3, [](QJsonObject& i) {
        i[QStringLiteral("width")] = -4;
    })) << head + QStringLiteral("reporte \"ETI\", elemento 4: \"width\" no puede ser negativo (-4).");
    QTest::newRow("negative label size") << toBytes(withReport([](QJsonObject& r) {
        r[QStringLiteral("label")] =
            QJsonObject{{QStringLiteral("width"), 60}, {QStringLiteral("height"), -1}};
    })) << head + QStringLiteral("reporte \"ETI\", \"label\": \"height\" no puede ser negativo (-1).");
    // Bars need 10 mm plus one line of 8 pt bold Arial for the readable text. The expected height
    // is built with the same text::lineHeight and printed to one decimal, so the row keeps
    // matching if the font metrics change.
    QTest::newRow("bars taller than their box")
        << toBytes(withItem(1, [](QJsonObject& i) { i[QStringLiteral("height")] = 9; }))
        << head + QStringLiteral(
                      "reporte \"ETI\", elemento 2: el código de barras no cabe en su recuadro: necesita "
                      "%1 mm de alto y tiene 9.0 mm.")
                      .arg(10 + text::lineHeight(FontSpec{QStringLiteral("Arial"), 8, true}), 0, 'f', 1);
    QTest::newRow("box too narrow for any code")
        << toBytes(withItem(1, [](QJsonObject& i) { i[QStringLiteral("width")] = 8; }))
        << head + QStringLiteral(
                      "reporte \"ETI\", elemento 2: el código de barras no cabe en su recuadro de 8.0 mm "
                      "de ancho.");
    QTest::newRow("misspelt key") << toBytes(withItem(0, [](QJsonObject& i) {
        i[QStringLiteral("fuente")] = 8;
    })) << head + QStringLiteral("reporte \"ETI\", elemento 1: clave desconocida \"fuente\".");
    QTest::newRow("unknown symbology")
        << toBytes(withItem(
               1, [](QJsonObject& i) { i[QStringLiteral("symbology")] = QStringLiteral("code129"); }))
        << head + QStringLiteral(
                      "reporte \"ETI\", elemento 2: simbología desconocida \"code129\" (se admiten code128, "
                      "code39, code93, interleaved2of5, codabar, ean13, upca, qrcode, datamatrix).");
    // The label of the default ETI report is 66.68 x 25.4 mm, so an item moved to y = 24 runs past
    // its lower edge.
    QTest::newRow("item outside its label")
        << toBytes(withItem(3, [](QJsonObject& i) { i[QStringLiteral("y")] = 24; }))
        << head + QStringLiteral(
                      "reporte \"ETI\", elemento 4: el elemento se sale de la etiqueta (66.68 x 25.4 mm).");
    // With four across, the width matches 2.76 + 4 × 66.68 + 3 × 3.17 ≈ 279.0 mm. The height
    // matches 12.7 + 10 × 25.4 = 266.7 mm, and neither fits the 215.9 x 279.4 mm paper.
    QTest::newRow("sheet wider than its paper")
        << toBytes(withReport([](QJsonObject& r) {
               QJsonObject s = r[QStringLiteral("sheet")].toObject();
               s[QStringLiteral("across")] = 4;
               r[QStringLiteral("sheet")] = s;
           }))
        << head + QStringLiteral(
                      "reporte \"ETI\", \"sheet\": las etiquetas ocupan 279.0 x 266.7 mm y no caben en el "
                      "papel de 215.9 x 279.4 mm.");
    // A version newer than the reader supports is refused by number before any other checks run.
    QJsonObject future = defaultJson();
    future[QStringLiteral("version")] = 2;
    QTest::newRow("newer version") << toBytes(future)
                                   << head +
                                          QStringLiteral("versión 2 no soportada (este programa lee hasta la "
                                                         "versión 1).");
    // Valid JSON whose root is an array rather than an object.
    QTest::newRow("not a project") << QByteArray("[1, 2]")
                                   << head + QStringLiteral("debe empezar con un objeto { }.");

    // Numbers past anything a label holds: refused by name before they reach the page model.
    QTest::newRow("pen past its limit")
        << toBytes(withItem(2, [](QJsonObject& i) { i[QStringLiteral("pen")] = 1e308; }))
        << head +
               QStringLiteral("reporte \"ETI\", elemento 3: \"pen\" de 1e+308 mm supera el máximo de 10 mm.");
    QTest::newRow("frame pen past its limit") << toBytes(withItem(3, [](QJsonObject& i) {
        i = QJsonObject{{QStringLiteral("type"), QStringLiteral("frame")},
                        {QStringLiteral("x"), 0},
                        {QStringLiteral("y"), 0},
                        {QStringLiteral("width"), 10},
                        {QStringLiteral("height"), 5},
                        {QStringLiteral("pen"), 11}};
    })) << head + QStringLiteral("reporte \"ETI\", elemento 4: \"pen\" de 11 mm supera el máximo de 10 mm.");
    QTest::newRow("font past its limit")
        << toBytes(withItem(0,
                            [](QJsonObject& i) {
                                i[QStringLiteral("font")] = QJsonObject{{QStringLiteral("size"), 1e308}};
                            }))
        << head + QStringLiteral("reporte \"ETI\", elemento 1, \"font\": \"size\" de 1e+308 pt supera el "
                                 "máximo de 400 pt.");
    QTest::newRow("font too small to read")
        << toBytes(withItem(0,
                            [](QJsonObject& i) {
                                i[QStringLiteral("font")] = QJsonObject{{QStringLiteral("size"), 1e-300}};
                            }))
        << head + QStringLiteral("reporte \"ETI\", elemento 1, \"font\": \"size\" de 1e-300 pt es menor "
                                 "que el mínimo de 1 pt.");
    QTest::newRow("paper of absurd size")
        << toBytes(withReport([](QJsonObject& r) {
               r[QStringLiteral("paper")] =
                   QJsonObject{{QStringLiteral("width"), 1e308}, {QStringLiteral("height"), 300}};
           }))
        << head + QStringLiteral("reporte \"ETI\", \"paper\": \"width\" de 1e+308 mm supera el máximo de "
                                 "5080 mm.");
    QTest::newRow("paper of a point")
        << toBytes(withReport([](QJsonObject& r) {
               r[QStringLiteral("paper")] =
                   QJsonObject{{QStringLiteral("width"), 250}, {QStringLiteral("height"), 0.3}};
           }))
        << head + QStringLiteral("reporte \"ETI\", \"paper\": \"height\" de 0.3 mm es menor que el mínimo "
                                 "de 5 mm.");
    QTest::newRow("label past any paper")
        << toBytes(withReport([](QJsonObject& r) {
               r[QStringLiteral("label")] =
                   QJsonObject{{QStringLiteral("width"), 1e308}, {QStringLiteral("height"), 25}};
           }))
        << head + QStringLiteral("reporte \"ETI\", \"label\": \"width\" de 1e+308 mm supera el máximo de "
                                 "5080 mm.");
    QTest::newRow("gap past any paper")
        << toBytes(withReport([](QJsonObject& r) {
               QJsonObject s = r[QStringLiteral("sheet")].toObject();
               s[QStringLiteral("gapDown")] = 1e300;
               r[QStringLiteral("sheet")] = s;
           }))
        << head + QStringLiteral("reporte \"ETI\", \"sheet\": \"gapDown\" de 1e+300 mm supera el máximo de "
                                 "5080 mm.");
    QTest::newRow("text past its limit")
        << toBytes(withItem(4, [](QJsonObject& i) { i[QStringLiteral("text")] = QString(1001, u'x'); }))
        << head + QStringLiteral("reporte \"ETI\", elemento 5: \"text\" tiene 1001 caracteres y un texto no "
                                 "puede tener más de 1000.");
    // A 5000-character key is quoted only as its first 40 characters followed by an ellipsis, so
    // the message stays short.
    QTest::newRow("pasted page as a key")
        << toBytes(withItem(0, [](QJsonObject& i) { i[QString(5000, u'k')] = 1; }))
        << head + QStringLiteral("reporte \"ETI\", elemento 1: clave desconocida \"%1…\".")
                      .arg(QString(40, u'k'));
    // 50 MB of text in one value: refused by the file's size, before anything is parsed.
    QByteArray huge = toBytes(defaultJson());
    // One 7-letter word becomes 50 MiB, far past the 1024 KB limit.
    huge.replace("TARJETA", QByteArray(50 * 1024 * 1024, 'x'));
    // The expected size is rounded up to whole KB: (size + 1023) / 1024.
    QTest::newRow("50 MB text")
        << huge
        << head + QStringLiteral("pesa %1 KB y un archivo de etiquetas no puede pesar más de 1024 KB.")
                      .arg((huge.size() + 1023) / 1024);
}

// Runs one row: the bytes must be refused with a LabelProjectError whose text equals the expected
// message exactly. Accepting them fails the test.
void TstLabels::malformedProjectSaysWhatAndWhere()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    try {
        // Parses from memory under the display name "p.Rav"; no file is opened.
        parseLabelProject(json, QStringLiteral("p.Rav"));
        QFAIL("accepted");
    } catch (const LabelProjectError& e) {
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
}

// loadLabelProject must tell a path that does not exist apart from one that exists but cannot be
// read as a file.
void TstLabels::missingOrUnreadableFileNamesIt()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("Velmora2014.Rav"));
    // Checks that the exception type is thrown. The try block below then reads its text; that
    // block alone would pass silently if nothing were thrown.
    QVERIFY_THROWS_EXCEPTION(LabelProjectError, loadLabelProject(missing));
    try {
        loadLabelProject(missing);
    } catch (const LabelProjectError& e) {
        QCOMPARE(QString::fromStdString(e.what()),
                 QStringLiteral("No se encuentra el archivo de etiquetas \"%1\".").arg(missing));
    }
    // A folder where the file should be cannot be read as one.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Velmora2014.Rav")));
    // The path is now a folder; loading must still throw rather than return a project.
    try {
        loadLabelProject(missing);
        QFAIL("accepted");
    } catch (const LabelProjectError& e) {
        // Only the start of the message is compared; any text after the quoted path is not
        // checked.
        QVERIFY2(QString::fromStdString(e.what()).startsWith(
                     QStringLiteral("No se puede leer el archivo de etiquetas \"%1\"").arg(missing)),
                 e.what());
    }
}

// The size check must come before reading or parsing: the file is 3 MiB of zero bytes, and the
// message reports its size, not a syntax error.
void TstLabels::oversizedFileIsRefusedUnread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmora2014.Rav"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 3 × 1024 × 1024 bytes is exactly 3072 KB, the figure the message must show.
    QVERIFY(f.resize(3 * 1024 * 1024)); // a pasted file of zeros: not even JSON
    f.close();
    try {
        loadLabelProject(path);
        QFAIL("accepted");
    } catch (const LabelProjectError& e) {
        QCOMPARE(QString::fromStdString(e.what()),
                 QStringLiteral("El archivo de etiquetas \"%1\" no es válido: pesa 3072 KB y un archivo de "
                                "etiquetas no puede pesar más de 1024 KB.")
                     .arg(path));
    }
}

// Fuzzes parseLabelProject and generateLabels together over 1000 inputs. Every input must either
// be refused with the project's message prefix or print all its reports to a PDF.
void TstLabels::mutatedProjectsPrintOrAreRefused()
{
    // Damaged copies of the default project and of the documented roll: each one is refused with
    // the project's message, or prints to PDF; none crashes or overflows on the way.
    QFile docFile(QStringLiteral(VELMORA_LABEL_DOC));
    QVERIFY(docFile.open(QIODevice::ReadOnly));
    const QByteArray text = docFile.readAll();
    // The seed is the last ```json block of the documentation; the + 8 skips the "```json\n" fence
    // itself.
    const qsizetype start = text.lastIndexOf("```json\n") + 8;
    const QList<QByteArray> seeds{toBytes(defaultJson()),
                                  text.mid(start, text.indexOf("```", start) - start)};
    // The fixed seed makes the byte-level mutations repeat from run to run, so a failing input can
    // be reproduced.
    Mutator mutator(20261213,
                    {"1e308", "-1e308", "1e400", "1e-320", "0", "-0", "0.0001", "4294967297", "1001",
                     "5080.001", "\"\"", "\"wrap\"", "\"qrcode\"", "null", "true", "[]", "{}",
                     "{ \"width\": 1e308, \"height\": 30 }", "\"" + QByteArray(1200, 'x') + "\""});
    // Three rows that stress the layout: a long description, an empty code, and a row with
    // non-ASCII characters, a negative card number, a tab, and a 100-character location.
    const MemorySource data =
        rows({{QStringLiteral("010100000114"), QStringLiteral("7"),
               QStringLiteral("ESCRITORIO EJECUTIVO DE MADERA CON TRES GAVETAS"), QStringLiteral("BODEGA")},
              {QString(), QStringLiteral("7"), QString(), QString()},
              {QStringLiteral("ÑANDÚ-€"), QStringLiteral("-1"), QStringLiteral("\t"), QString(100, u'W')}});
    const QString head = QStringLiteral("El archivo de etiquetas \"p.Rav\" no es válido: ");
    // Values a well-formed project may still hold: at and past every limit, and of the wrong kind.
    const QList<QJsonValue> values{1e308,
                                   -1e308,
                                   0,
                                   1e-300,
                                   0.01,
                                   0.149,
                                   0.15,
                                   0.5,
                                   1,
                                   1.5,
                                   2,
                                   3,
                                   4.99,
                                   5,
                                   8,
                                   10,
                                   10.01,
                                   25.4,
                                   66.68,
                                   400,
                                   400.5,
                                   1000,
                                   1001,
                                   5080,
                                   5080.5,
                                   QString(),
                                   QString(1000, u'x'),
                                   QString(1001, u'x'),
                                   QStringLiteral("wrap"),
                                   QStringLiteral("qrcode"),
                                   QStringLiteral("ean13"),
                                   QStringLiteral("logo"),
                                   true,
                                   QJsonValue::Null,
                                   QJsonObject(),
                                   QJsonArray(),
                                   QJsonValue::Undefined};
    // `values` ends with QJsonValue::Undefined, which replaceLeaf treats as "drop this key or
    // element".
    int printed = 0, refused = 0;
    // One in three iterations uses the raw mutator output, usually broken JSON. The other two edit
    // well-formed JSON, so the checks past the syntax stage are reached too.
    for (int i = 0; i < 1000; ++i) {
        // Alternates between the two seeds.
        QByteArray bytes = seeds.at(i % seeds.size());
        if (i % 3 == 0) {
            bytes = mutator.mutate(bytes);
        } else {
            // Well-formed JSON with one to three values changed or left out.
            QJsonValue root = QJsonDocument::fromJson(bytes).object();
            // Applies one to three edits. The leaf count is taken again before each edit because
            // the previous edit may have added or removed leaves.
            for (int k = 1 + mutator.bounded(3); k > 0; --k) {
                int leaves = 0;
                // Counting pass: target -1 changes nothing, and `leaves` ends up holding the
                // number of scalar leaves.
                replaceLeaf(root, -1, {}, leaves);
                int seen = 0;
                // Replacing pass: picks one leaf at random by walk order and puts a random value
                // from `values` in its place, or drops it.
                root = replaceLeaf(root, mutator.bounded(leaves),
                                   values.at(mutator.bounded(int(values.size()))), seen);
            }
            // Back to bytes so the same parseLabelProject entry point is tested as for the mutated
            // inputs.
            bytes = QJsonDocument(root.toObject()).toJson();
        }
        // Refusal is allowed, but only with the project message prefix; any other exception or a
        // crash fails the test.
        LabelProject project;
        try {
            project = parseLabelProject(bytes, QStringLiteral("p.Rav"));
        } catch (const LabelProjectError& e) {
            QVERIFY2(QString::fromStdString(e.what()).startsWith(head), e.what());
            ++refused;
            continue;
        }
        // Every report in an accepted project must print: 3 rows × 2 copies = 6 labels, and the
        // output must be a PDF.
        for (const LabelReport& report : project.reports) {
            MemorySource source = data;
            LabelSettings settings;
            settings.copies = 2;
            const LabelRun run = generateLabels(report, source, settings);
            // The label count must not depend on what the edit changed, only on rows and copies.
            QCOMPARE(run.labels, 6);
            QVERIFY(pdfData(*run.doc).startsWith("%PDF-1.4"));
        }
        ++printed;
    }
    // Both outcomes must occur, so the inputs reach the parser's refusals as well as the printing
    // path.
    QVERIFY(printed > 0);
    QVERIFY(refused > 0);
}

// Label number n (0-based) on the default ETI sheet. The rows show three labels per row and thirty
// per sheet: n = 4 is row 4 / 3 = 1, column 4 % 3 = 1, and n = 31 is on sheet 1 at row 0, column
// 1.
void TstLabels::sheetPutsLabelAtItsRowAndColumn_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("first") << 0 << 0 << 0 << 0;
    QTest::newRow("end of first row") << 2 << 0 << 0 << 2;
    QTest::newRow("second row") << 4 << 0 << 1 << 1;
    QTest::newRow("last of the sheet") << 29 << 0 << 9 << 2;
    QTest::newRow("next sheet") << 31 << 1 << 0 << 1;
}

// Checks LabelReport::place against the table, then checks that generateLabels puts the last
// label's band and bar underline where that place says.
void TstLabels::sheetPutsLabelAtItsRowAndColumn()
{
    QFETCH(int, n);
    QFETCH(int, page);
    QFETCH(int, row);
    QFETCH(int, column);
    const LabelProject project = loadLabelProject(kDefaultProject);
    const LabelReport& eti = *project.report(QStringLiteral("ETI"));
    // Place is computed from the report's sheet alone, without generating anything.
    const LabelReport::Place p = eti.place(n);
    QCOMPARE(p.page, page);
    QCOMPARE(p.row, row);
    QCOMPARE(p.column, column);

    // The generated label sits there too: its frame of reference is the engine's origin, 2 mm in.
    QList<QStringList> values;
    // Generates n + 1 labels so that label n is the last band on its page.
    for (int i = 0; i <= n; ++i)
        values << QStringList{QStringLiteral("C%1").arg(i), QStringLiteral("7"), QStringLiteral("SILLA"),
                              QStringLiteral("OFICINA")};
    MemorySource source = rows(values);
    const LabelRun run = generateLabels(eti, source, LabelSettings());
    // One label per row at the default of one copy.
    QCOMPARE(run.labels, n + 1);
    QCOMPARE(run.doc->pageCount(), page + 1);
    const Page& pg = run.doc->pages[size_t(page)];
    // The band for label n is the last band added to its page.
    const BandRecord& band = pg.bands.back();
    // Rows start 12.7 mm down and repeat every 25.4 mm; for row 9 that is 12.7 + 9 × 25.4 = 241.3
    // mm.
    QCOMPARE(band.top, float(12.7 + row * 25.4));
    // The line under the barcode starts 3 mm into the label.
    for (int i = band.first; i < band.first + band.count; ++i)
        if (pg.primitives[size_t(i)].kind == Primitive::Line)
            QCOMPARE(pg.primitives[size_t(i)].x, float(2.0 + 2.76 + column * (66.68 + 3.17) + 3));
    // The band's texts must include the code of label n ("C" followed by n), which confirms it is
    // the right label.
    QVERIFY(run.doc->bandTexts(pg, band).contains(QStringLiteral("C%1").arg(n)));
}

// A paper the size of one label turns the sheet into a roll: each label gets its own page.
void TstLabels::rollPrintsOneLabelPerPage()
{
    // Replacing "sheet" with only a left offset of 0 leaves every other sheet setting to its
    // default.
    const QJsonObject roll = withReport([](QJsonObject& r) {
        r[QStringLiteral("paper")] =
            QJsonObject{{QStringLiteral("width"), 70.68}, {QStringLiteral("height"), 25.4}};
        r[QStringLiteral("sheet")] = QJsonObject{{QStringLiteral("left"), 0}};
    });
    const LabelProject project = parseLabelProject(toBytes(roll), QStringLiteral("roll.Rav"));
    const LabelReport& eti = *project.report(QStringLiteral("ETI"));
    // A paper size not among the standard ones is kept as Custom with the given millimetres.
    QCOMPARE(eti.page.paper, PaperSize::Custom);
    MemorySource source = rows({{QStringLiteral("A1")}, {QStringLiteral("A2")}, {QStringLiteral("A3")}});
    const LabelRun run = generateLabels(eti, source, LabelSettings());
    // Three rows give three pages.
    QCOMPARE(run.doc->pageCount(), 3);
    QCOMPARE(run.doc->pageSize(), QSizeF(70.68, 25.4));
    // On a roll each label starts at the top of its page, the third one included.
    QCOMPARE(run.doc->pages[2].bands.front().top, 0.0f);
    // The PDF has pages of the roll's size: 70.68 x 25.4 mm, in whole points 200 x 72.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("roll.pdf"));
    writePdf(*run.doc, pdf);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished();
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // pdfinfo pads its labels with spaces, so the match includes them. 70.68 mm is 200.35 pt and
    // 25.4 mm is 72 pt, which pdfinfo shows as 200 x 72.
    QVERIFY2(out.contains(QStringLiteral("Pages:           3")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("Page size:       200 x 72 pts")), qPrintable(out));
    // Each page's barcode must decode, in page order.
    QCOMPARE(zbarPdf(pdf), (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));
}

// The JSON example in the documentation must parse and print as the documentation describes: a
// logo, wrapped text, and copies.
void TstLabels::documentedExampleWorks()
{
    QFile doc(QStringLiteral(VELMORA_LABEL_DOC));
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QByteArray text = doc.readAll();
    // Takes the last ```json block; + 8 is the length of the opening fence.
    const qsizetype start = text.lastIndexOf("```json\n") + 8;
    const QByteArray json = text.mid(start, text.indexOf("```", start) - start);
    const LabelProject project = parseLabelProject(json, QStringLiteral("ejemplo.Rav"));
    const LabelReport& eti1 = *project.report(QStringLiteral("ETI1"));

    // A 2:1 image, so fitting it into a square box shows whether the aspect ratio is kept.
    QImage logo(40, 20, QImage::Format_RGB32); // twice as wide as high
    logo.fill(Qt::darkBlue);
    MemorySource source = rows({{QStringLiteral("010100000114"), QStringLiteral("7"),
                                 QStringLiteral("ESCRITORIO EJECUTIVO DE MADERA CON TRES GAVETAS Y LLAVE"),
                                 QStringLiteral("BODEGA")}});
    LabelSettings settings;
    settings.copies = 2;
    // The logo is passed as an extra argument; the run without one below uses the three-argument
    // form.
    const LabelRun run = generateLabels(eti1, source, settings, logo);
    // Two copies of one row on a 52 x 30 mm paper give two pages, one label per page.
    QCOMPARE(run.doc->pageCount(), 2);
    QCOMPARE(run.doc->pageSize(), QSizeF(52, 30));
    const Page& page = run.doc->pages[0];
    const auto image = std::find_if(page.primitives.begin(), page.primitives.end(),
                                    [](const Primitive& p) { return p.kind == Primitive::Image; });
    QVERIFY(image != page.primitives.end());
    // The 8 x 8 mm box holds the logo at 8 x 4 mm, centred.
    QCOMPARE(image->w, 8.0f);
    QCOMPARE(image->h, 4.0f);
    // An 8 × 4 mm image centred in an 8 mm high box leaves 2 mm above and below; the check expects
    // y = 4.0 on the page.
    QCOMPARE(image->y, 4.0f);
    const auto wrapped = std::find_if(page.primitives.begin(), page.primitives.end(), [](const Primitive& p) {
        return p.kind == Primitive::Text && p.text.startsWith(QStringLiteral("ESCRITORIO"));
    });
    // The long description is wrapped, and the wrapped lines are joined with QChar::LineSeparator
    // inside one text primitive.
    QCOMPARE(wrapped->flow, TextFlow::Wrap);
    QVERIFY(wrapped->text.contains(QChar::LineSeparator));
    // Decodes the second page (index 1), the second copy, at 300 dpi.
    QCOMPARE(zbarCodes(pageImage(*run.doc, 1, 300)), QStringList{QStringLiteral("010100000114")});

    // Without a logo the label simply has none.
    const LabelRun plain = generateLabels(eti1, source, LabelSettings());
    // Without a logo, no image primitive appears on the page.
    for (const Primitive& p : plain.doc->pages[0].primitives)
        QVERIFY(p.kind != Primitive::Image);
}

// Left margin and X/Y scale must transform every primitive the same way, except barcode fills.
void TstLabels::engineMarginAndScaleMoveEverything()
{
    const LabelProject project = loadLabelProject(kDefaultProject);
    const LabelReport& eti = *project.report(QStringLiteral("ETI"));
    MemorySource source =
        rows({{QStringLiteral("010100000114"), QStringLiteral("3"), QStringLiteral("MESA")}});
    LabelSettings plain;
    // The baseline has no left margin, so run b's x values reduce to 5 + x × 0.5.
    plain.leftMargin = 0;
    LabelSettings moved;
    moved.leftMargin = 5;
    // Scale values are percentages: 50 halves horizontal values and 200 doubles vertical ones.
    moved.scaleX = 50;
    moved.scaleY = 200;
    const LabelRun a = generateLabels(eti, source, plain);
    const LabelRun b = generateLabels(eti, source, moved);
    const Page& pa = a.doc->pages[0];
    const Page& pb = b.doc->pages[0];
    // Both runs must emit the same primitives in the same order, so index i pairs like with like.
    QCOMPARE(pa.primitives.size(), pb.primitives.size());
    for (size_t i = 0; i < pa.primitives.size(); ++i) {
        if (pa.primitives[i].kind == Primitive::Fill)
            continue; // bars keep their module width and are centred again
        // For example, a primitive at x = 10 mm in run a must sit at 5 + 10 × 0.5 = 10 mm in run
        // b.
        QCOMPARE(pb.primitives[i].x, float(5 + pa.primitives[i].x * 0.5));
        QCOMPARE(pb.primitives[i].y, float(pa.primitives[i].y * 2));
        QCOMPARE(pb.primitives[i].w, float(pa.primitives[i].w * 0.5));
    }
    // Font size follows the vertical scale: 200 % doubles the first font's point size.
    QCOMPARE(b.doc->fonts.front().pointSize, a.doc->fonts.front().pointSize * 2);
}

// Copies are laid out row by row: all copies of the first row come before any of the second.
void TstLabels::copiesRepeatEachRow()
{
    const LabelProject project = loadLabelProject(kDefaultProject);
    MemorySource source = rows({{QStringLiteral("A1"), QStringLiteral("4"), QStringLiteral("SILLA")},
                                {QStringLiteral("A2"), QStringLiteral("4"), QStringLiteral("MESA")}});
    LabelSettings settings;
    settings.copies = 5;
    // Uses the ETI1 report of the default project.
    const LabelRun run = generateLabels(*project.report(QStringLiteral("ETI1")), source, settings);
    QCOMPARE(run.labels, 10);
    const QStringList texts = labelTexts(*run.doc);
    QCOMPARE(texts.size(), 10);
    // Five A1 labels, then five A2 labels.
    for (int i = 0; i < 10; ++i)
        QVERIFY2(texts[i].startsWith(i < 5 ? QStringLiteral("A1|SILLA") : QStringLiteral("A2|MESA")),
                 qPrintable(texts[i]));
    // labelTexts joins a label's texts with '|'; the third text "TARJETA" comes from the report,
    // not from the data row.
    QCOMPARE(texts[0], QStringLiteral("A1|SILLA|TARJETA|4"));
}

// Thirty-one labels fill the 30-label sheet and put one on a second page. Every code must come
// back from zbar at 300 dpi.
void TstLabels::defaultSheetDecodesWithZbarAt300Dpi()
{
    // A full sheet of codes as the demo makes them, some longer, plus a second page.
    QList<QStringList> values;
    QStringList codes;
    for (int i = 0; i < 31; ++i) {
        // Builds "0101", then a 6-digit zero-padded number, then "14": i = 1 gives 1037 and
        // "010100103714".
        QString code = QStringLiteral("%1%2%3")
                           .arg(QStringLiteral("0101"))
                           .arg(1000 + i * 37, 6, 10, QLatin1Char('0'))
                           .arg(14);
        // i = 3, 17 and 24 get letters and signs; i = 10 also matches but is replaced by the
        // 25-digit code on the next line.
        if (i % 7 == 3)
            code = QStringLiteral("AF-%1-EQUIPO/B").arg(i); // letters and signs: Code 128 set B
        if (i == 10)
            code = QStringLiteral("1234567890123456789012345"); // the longest a code may be
        codes << code;
        values << QStringList{code, QStringLiteral("12"),
                              QStringLiteral("SILLA SECRETARIAL GIRATORIA CON BRAZOS"),
                              QStringLiteral("OFICINA DE CONTABILIDAD, SEGUNDO PISO")};
    }
    const LabelProject project = loadLabelProject(kDefaultProject);
    MemorySource source = rows(values);
    const LabelRun run = generateLabels(*project.report(QStringLiteral("ETI")), source, LabelSettings());
    // No code may be replaced by a mark; every one must encode and fit.
    QCOMPARE(run.marked, 0);
    QCOMPARE(run.doc->pageCount(), 2);
    // Decodes both pages and compares sorted lists, so the order zbar reports codes in does not
    // matter.
    QStringList read = zbarCodes(pageImage(*run.doc, 0, 300));
    read << zbarCodes(pageImage(*run.doc, 1, 300));
    read.sort();
    codes.sort();
    QCOMPARE(read, codes);
}

// Each row switches item 1 of ETI to another symbology and names the zbar decoder to use.
void TstLabels::otherSymbologiesDecode_data()
{
    QTest::addColumn<QString>("symbology");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("zbarName");
    QTest::newRow("code39") << QStringLiteral("code39") << QStringLiteral("AF-0042")
                            << QStringLiteral("code39");
    QTest::newRow("ean13") << QStringLiteral("ean13") << QStringLiteral("750100000004")
                           << QStringLiteral("ean13");
    QTest::newRow("qrcode") << QStringLiteral("qrcode") << QStringLiteral("010100000114")
                            << QStringLiteral("qrcode");
}

// The code must print as a barcode without a mark and decode with the named zbar symbology.
void TstLabels::otherSymbologiesDecode()
{
    QFETCH(QString, symbology);
    QFETCH(QString, code);
    QFETCH(QString, zbarName);
    // Item 1 of ETI is the barcode item, as the refusal messages for "elemento 2" show.
    const QJsonObject json = withItem(1, [&](QJsonObject& i) { i[QStringLiteral("symbology")] = symbology; });
    const LabelProject project = parseLabelProject(toBytes(json), QStringLiteral("p.Rav"));
    MemorySource source = rows({{code, QStringLiteral("1"), QStringLiteral("MESA")}});
    const LabelRun run = generateLabels(*project.report(QStringLiteral("ETI")), source, LabelSettings());
    QCOMPARE(run.marked, 0);
    // Exactly one code may be found on the page.
    const QStringList read = zbarCodes(pageImage(*run.doc, 0, 300), zbarName);
    QCOMPARE(read.size(), 1);
    // EAN-13 adds its check digit.
    QVERIFY2(read.first().startsWith(code), qPrintable(read.join(u',')));
}

// Codes that cannot be encoded still get their label, with a mark in place of the bars, and each
// problem is listed.
void TstLabels::unencodableCodeGetsMarkNotBarcode()
{
    const LabelProject project = loadLabelProject(kDefaultProject);
    // Five rows: two valid codes, the same code with '€' twice, and one empty code.
    MemorySource source = rows({{QStringLiteral("A1")},
                                {QStringLiteral("SILLA€1")},
                                {QString()},
                                {QStringLiteral("SILLA€1")},
                                {QStringLiteral("A2")}});
    const LabelRun run = generateLabels(*project.report(QStringLiteral("ETI")), source, LabelSettings());
    QCOMPARE(run.labels, 5);
    // Three labels are marked, but the duplicate '€' code is listed once in `problems`, in
    // first-seen order.
    QCOMPARE(run.marked, 3);
    QCOMPARE(run.problems, (QStringList{QStringLiteral("SILLA€1: tiene caracteres que Code 128 no admite"),
                                        QStringLiteral("(sin código): está vacío")}));
    const Page& page = run.doc->pages[0];
    // The marked label keeps its text, has no bars and a crossed frame instead.
    const BandRecord& bad = page.bands[1];
    // The marked label (band 1, the second label) has no bar fills.
    QCOMPARE(countKind(page, bad, Primitive::Fill), 0);
    QCOMPARE(countKind(page, bad, Primitive::Rect), 1);
    // It has one frame rectangle and three lines.
    QCOMPARE(countKind(page, bad, Primitive::Line), 3);
    QVERIFY(run.doc->bandTexts(page, bad).contains(QStringLiteral("SILLA€1")));
    QCOMPARE(countKind(page, page.bands[0], Primitive::Fill), 16); // start, A, 1, check, stop
    // Only the two valid codes decode; the marked labels add nothing for zbar.
    QCOMPARE(zbarCodes(pageImage(*run.doc, 0, 300)),
             (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));

    // A code too long for its box at the narrowest readable bars is marked, not squeezed.
    const QJsonObject narrow = withItem(1, [](QJsonObject& i) { i[QStringLiteral("width")] = 20; });
    // The barcode box is narrowed to 20 mm.
    const LabelProject small = parseLabelProject(toBytes(narrow), QStringLiteral("p.Rav"));
    // 25 letters, the longest code allowed, are too wide for 20 mm, so the code is reported as not
    // fitting.
    MemorySource longCode = rows({{QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY")}});
    const LabelRun cut = generateLabels(*small.report(QStringLiteral("ETI")), longCode, LabelSettings());
    // The problem text names the code and the reason.
    QCOMPARE(cut.problems, QStringList{QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY: no cabe en su recuadro")});
}

// Compares the default clipping text item with a copy set to wrap in a box one line high.
void TstLabels::longTextIsCutOrWrappedAtItsBox()
{
    const QString longText =
        QStringLiteral("ESCRITORIO EJECUTIVO DE MADERA DE CAOBA CON TRES GAVETAS Y LLAVE, "
                       "COLOR NOGAL OSCURO, MARCA DESCONOCIDA");
    // Item 0 is the description text; with "wrap" and a 3.6 mm height it keeps one line.
    const QJsonObject wrapped = withItem(0, [](QJsonObject& i) {
        i[QStringLiteral("flow")] = QStringLiteral("wrap");
        i[QStringLiteral("height")] = 3.6; // one line of 7.5 pt
    });
    const LabelProject cutProject = loadLabelProject(kDefaultProject);
    const LabelProject wrapProject = parseLabelProject(toBytes(wrapped), QStringLiteral("p.Rav"));
    MemorySource source = rows({{QStringLiteral("A1"), QStringLiteral("1"), longText, longText}});
    // Returns the first text primitive above 20 mm that starts with the long text. The location
    // column holds the same text lower on the label, and the y < 20 test skips it.
    auto primitiveOf = [&](const LabelProject& p) {
        const LabelRun run = generateLabels(*p.report(QStringLiteral("ETI")), source, LabelSettings());
        for (const Primitive& prim : run.doc->pages[0].primitives)
            if (prim.kind == Primitive::Text && prim.text.startsWith(QStringLiteral("ESCRITORIO")) &&
                prim.y < 20)
                return prim;
        return Primitive();
    };
    // The default project clips this item.
    const Primitive cut = primitiveOf(cutProject);
    QCOMPARE(cut.flow, TextFlow::Clip);
    // Cut at a whole letter inside the box.
    QVERIFY(longText.startsWith(cut.text));
    // The cut keeps more than 20 characters and fewer than all of them.
    QVERIFY(cut.text.size() > 20 && cut.text.size() < longText.size());
    const FontSpec bold{QStringLiteral("Arial"), 7.5, true};
    // The kept text must fit the 60.7 mm box in 7.5 pt bold Arial.
    QVERIFY(text::width(cut.text, bold) <= 60.7);
    // Two more letters must overflow (past 60.5 mm), so the cut is not much shorter than the box
    // allows.
    QVERIFY(text::width(longText.left(cut.text.size() + 2), bold) > 60.5);
    QCOMPARE(cut.w, 60.7f);
    // The wrapped copy keeps only the lines that fit its height.
    const Primitive wrap = primitiveOf(wrapProject);
    QCOMPARE(wrap.flow, TextFlow::Wrap);
    // Only the lines that fit the box are kept: here one, ending at a word.
    QVERIFY(!wrap.text.contains(QChar::LineSeparator));
    // Wrapping breaks at a space, so the kept line is followed by a space in the source.
    QVERIFY(longText.startsWith(wrap.text + u' '));
}

// Exports one run to each file format and checks each file from the outside.
void TstLabels::fileTargets()
{
    const LabelProject project = loadLabelProject(kDefaultProject);
    MemorySource source = rows({{QStringLiteral("010100000114"), QStringLiteral("12"),
                                 QStringLiteral("SILLA"), QStringLiteral("BODEGA")},
                                {QStringLiteral("070200000214"), QStringLiteral("12"),
                                 QStringLiteral("MONITOR"), QStringLiteral("OFICINA ÑUÑOA")}});
    const LabelRun run = generateLabels(*project.report(QStringLiteral("ETI")), source, LabelSettings());
    QTemporaryDir dir;
    // Reads a whole file as UTF-8.
    auto read = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    };

    const QString pdf = dir.filePath(QStringLiteral("e.pdf"));
    // The PDF must carry real text, ñ included, as pdftotext can extract it.
    exportLabels(*run.doc, LabelFileFormat::Pdf, pdf);
    QProcess text;
    // -layout keeps the columns; "-" sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished();
    const QString pdfText = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(pdfText.contains(QStringLiteral("070200000214")) &&
                 pdfText.contains(QStringLiteral("OFICINA ÑUÑOA")),
             qPrintable(pdfText));
    // Both barcodes decode from the PDF, in label order.
    QCOMPARE(zbarPdf(pdf), (QStringList{QStringLiteral("010100000114"), QStringLiteral("070200000214")}));

    // HTML puts texts in div elements and draws bars as SVG rect elements.
    const QString html = dir.filePath(QStringLiteral("e.html"));
    exportLabels(*run.doc, LabelFileFormat::Html, html);
    const QString h = read(html);
    QVERIFY(h.contains(QStringLiteral("<title>Etiquetas codigo de barras</title>")));
    QVERIFY(h.contains(QStringLiteral(">OFICINA ÑUÑOA</div>")));
    // Two Code 128 labels make far more than 40 rect elements.
    QVERIFY(h.count(QStringLiteral("<rect x=")) > 40); // the bars

    // RTF output must start with the RTF header and contain the codes as text.
    const QString rtf = dir.filePath(QStringLiteral("e.rtf"));
    exportLabels(*run.doc, LabelFileFormat::Rtf, rtf);
    const QString r = read(rtf);
    QVERIFY(r.startsWith(QStringLiteral("{\\rtf1")));
    QVERIFY(r.contains(QStringLiteral("070200000214")));

    // Text: 10 characters and 6 lines per inch. The descriptions, centred in 23 characters, sit on the
    // fourth line (14 mm down); the second label starts 69.85 mm (27.5 characters) further right.
    const QString txt = dir.filePath(QStringLiteral("e.txt"));
    // Text lines are separated by CRLF.
    exportLabels(*run.doc, LabelFileFormat::Text, txt);
    const QStringList lines = read(txt).split(QStringLiteral("\r\n"));
    QVERIFY(lines.size() >= 8);
    // SILLA sits 9 columns into its 23-character box, since (23 − 5) / 2 = 9, so the box starts at
    // column 3.
    QCOMPARE(lines[3].indexOf(QStringLiteral("SILLA")), 12);
    // MONITOR, 7 letters, sits (23 − 7) / 2 = 8 into a box 27.5 columns further right: 3 + 27.5 +
    // 8 = 38.5, written at 39.
    QCOMPARE(lines[3].indexOf(QStringLiteral("MONITOR")), 39);
    QVERIFY(lines[6].contains(QStringLiteral("010100000114")));
    QVERIFY(lines[8].contains(QStringLiteral("BODEGA")));
}

// With only a PDF printer offered, the engine saves a PDF, says where it is, then lists the marked
// label; no print job is sent.
void TstLabels::engineRunsToPdfWithoutPrinter()
{
    QTemporaryDir dir;
    // The sink's printer list holds only the name returned by pdfPrinterName().
    RecordingSink noPrinter({pdfPrinterName()});
    SinkScope scope(noPrinter);
    LabelEngine engine;
    engine.projectFile = kDefaultProject;
    // Sends the PDF to a temporary folder; it is reset at the end so later tests are not affected.
    LabelEngine::setPdfFolder(dir.filePath(QStringLiteral("Etiquetas")));
    MemorySource source = rows({{QStringLiteral("010100000114")}, {QStringLiteral("SILLA€")}});
    engine.connections[QStringLiteral("RDVeti")] = &source;

    ScriptedModal script;
    // Messages must appear in this order. The first one is matched on its opening words because it
    // ends with the generated file name.
    script
        .expectMessage(
            QStringLiteral("No hay una impresora instalada. Las etiquetas se guardaron en el archivo "
                           "\"Etiquetas ETI "),
            ui::Answer::Ok, false)
        .expectMessage(QStringLiteral("1 etiqueta se imprimió con una marca en lugar del código de barras:\n"
                                      "SILLA€: tiene caracteres que Code 128 no admite"));
    // execute returns true even though one label was marked.
    QVERIFY(engine.execute(QStringLiteral("ETI")));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // Restores the default PDF folder before the checks that might fail.
    LabelEngine::setPdfFolder({});
    const QString pdf = engine.lastPdfFile();
    QVERIFY(QFileInfo(pdf).fileName().endsWith(QStringLiteral(".pdf")));
    // The message names the folder in native separators and the file itself.
    QVERIFY(script.shown.first().contains(
        QStringLiteral("\" de la carpeta \"%1\".")
            .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("Etiquetas"))))));
    QVERIFY(script.shown.first().contains(QFileInfo(pdf).fileName()));
    // Only the valid code decodes; the '€' label carries a mark.
    QCOMPARE(zbarPdf(pdf), QStringList{QStringLiteral("010100000114")});
    QVERIFY(noPrinter.jobs.empty());
}

// With a real printer the engine sends one job holding all copies as labels, rather than asking
// the printer for copies.
void TstLabels::engineSendsOneJobToDefaultPrinter()
{
    // "Etiquetadora" stands as the only, default, printer.
    RecordingSink printer({QStringLiteral("Etiquetadora")});
    SinkScope scope(printer);
    LabelEngine engine;
    engine.projectFile = kDefaultProject;
    // Five copies of one row.
    engine.settings.copies = 5;
    MemorySource source = rows({{QStringLiteral("A7"), QStringLiteral("3")}});
    engine.connections[QStringLiteral("RDVeti1")] = &source;
    ScriptedModal script; // no message at all
    QVERIFY(engine.execute(QStringLiteral("ETI1")));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // One job only.
    QCOMPARE(printer.jobs.size(), size_t(1));
    QCOMPARE(printer.jobs[0].printer, QStringLiteral("Etiquetadora"));
    // The job's copy count stays 1, because the five copies are already in the document.
    QCOMPARE(printer.jobs[0].copies, 1);
    QCOMPARE(printer.docs[0]->title, QStringLiteral("Etiquetas codigo de barras"));
    // Five identical labels from the single row.
    QCOMPARE(labelTexts(*printer.docs[0]), QStringList(5, QStringLiteral("A7|TARJETA|3")));
}

// Each failure shows exactly one message, returns false from execute, and sends nothing to the
// printer.
void TstLabels::engineFailuresPrintNothing()
{
    QTemporaryDir dir;
    RecordingSink printer({QStringLiteral("Etiquetadora")});
    SinkScope scope(printer);
    MemorySource source = rows({{QStringLiteral("A1")}});
    MemorySource empty = rows({});

    // One case: the project bytes written to `path`, the report to run, the rows behind RDVeti,
    // and the one message expected.
    struct Case
    {
        QByteArray project; // empty: no file
        QString report;
        MemorySource* rows;
        QString message;
    };
    const QString path = dir.filePath(QStringLiteral("Velmora2014.Rav"));
    // A project whose reports lack ETI1.
    const QJsonObject onlyEti = [] {
        QJsonObject root = defaultJson();
        QJsonObject reports = root[QStringLiteral("reports")].toObject();
        reports.remove(QStringLiteral("ETI1"));
        root[QStringLiteral("reports")] = reports;
        return root;
    }();
    // ETI made to read a connection named RDVx, which the engine is not given.
    const QJsonObject otherData =
        withReport([](QJsonObject& r) { r[QStringLiteral("data")] = QStringLiteral("RDVx"); });
    // Cases in order: no file, truncated JSON, a missing report, an unknown connection, and no
    // rows.
    const std::vector<Case> cases{
        {{},
         QStringLiteral("ETI"),
         &source,
         QStringLiteral("No se encuentra el archivo de etiquetas \"%1\".").arg(path)},
        {"{ \"format\": ", QStringLiteral("ETI"), &source,
         QStringLiteral("El archivo de etiquetas \"%1\" no es válido: línea 1, columna 13: falta cerrar un "
                        "objeto con \"}\" o una "
                        "coma entre sus claves.")
             .arg(path)},
        {toBytes(onlyEti), QStringLiteral("ETI1"), &source,
         QStringLiteral("El archivo de etiquetas \"%1\" no tiene el reporte \"ETI1\"; no se imprimió nada.")
             .arg(path)},
        {toBytes(otherData), QStringLiteral("ETI"), &source,
         QStringLiteral(
             "El reporte \"ETI\" del archivo de etiquetas \"%1\" lee la conexión de datos \"RDVx\", que el "
             "programa no ofrece (ofrece RDVeti).")
             .arg(path)},
        {toBytes(defaultJson()), QStringLiteral("ETI"), &empty,
         QStringLiteral("No hay artículos para imprimir etiquetas.")},
    };
    // The loop removes any file left by the previous case before writing this case's bytes, if
    // any.
    for (const Case& c : cases) {
        QFile::remove(path);
        if (!c.project.isEmpty())
            writeFile(path, c.project);
        // A new engine for each case, since an engine keeps the project it has loaded.
        LabelEngine engine;
        engine.projectFile = path;
        // Only RDVeti is offered, so a report reading any other connection fails.
        engine.connections[QStringLiteral("RDVeti")] = c.rows;
        ScriptedModal script;
        script.expectMessage(c.message);
        // Every case must fail.
        QVERIFY(!engine.execute(c.report));
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    }
    // No case reached the printer.
    QVERIFY(printer.jobs.empty());
}

// An engine reads its project file once and keeps using it; a new engine reads the file again.
void TstLabels::projectIsReadOncePerSession()
{
    QTemporaryDir dir;
    RecordingSink printer({QStringLiteral("Etiquetadora")});
    SinkScope scope(printer);
    const QString path = dir.filePath(QStringLiteral("Velmora2014.Rav"));
    writeFile(path, toBytes(defaultJson()));
    LabelEngine engine;
    engine.projectFile = path;
    MemorySource source = rows({{QStringLiteral("A1")}});
    engine.connections[QStringLiteral("RDVeti")] = &source;
    ScriptedModal script;
    // The first run loads the good file and prints.
    QVERIFY(engine.execute(QStringLiteral("ETI")));
    // Replaced by a broken file while the program runs: the loaded project goes on serving.
    writeFile(path, "{ broken");
    // The broken file on disk is not read again; the second run prints from the loaded project.
    QVERIFY(engine.execute(QStringLiteral("ETI")));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // Two jobs, one for each run.
    QCOMPARE(printer.jobs.size(), size_t(2));
    // A new start reads it again.
    LabelEngine restarted;
    restarted.projectFile = path;
    // A new engine reads the broken file and throws a LabelProjectError.
    QVERIFY_THROWS_EXCEPTION(LabelProjectError, restarted.project());
}

// Expands to main(), which creates the application object and runs every test slot; the moc
// include supplies the Q_OBJECT code for this class.
QTEST_MAIN(TstLabels)
#include "tst_labels.moc"
