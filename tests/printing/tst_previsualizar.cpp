// The preview window driven as the user drives it: toolbar, keys, mouse, print jobs (recorded by
// a print sink instead of a printer), export and clipboard, with scripted prompts.

#include "data/Database.h"
#include "data/Money.h"
#include "printing/PrintSink.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/ScriptedProgress.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPrinterInfo>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

using namespace velmora;
using namespace velmora::printing;

namespace {

// Print sink that prints nothing. It reports two fixed printer names with the second one
// preselected, counts setup calls and keeps every job it is handed, so tests can check the range,
// printer and copies of each print.
class RecordingSink : public PrintSink
{
public:
    // Returned by printers(); the preview's printer button lists these names in this order, and
    // its first menu entry is the first name.
    QStringList names{QStringLiteral("Láser Oficina"), QStringLiteral("Matricial")};
    // Index into names that defaultPrinter() returns; 1 makes "Matricial" the initial choice,
    // which the startup and odd/even tests expect.
    int preselected = 1;
    // Filled by print() in call order; ranges() and the job checks read it.
    QList<PrintJob> jobs;
    // Counts every setup call, whether the setup accepted or refused.
    int setups = 0;
    // Optional setup hook. It may change the job's printer or copies, and its return value decides
    // whether printing goes on; when empty, setup accepts.
    std::function<bool(PrintJob&)> onSetup;

    QStringList printers() override { return names; }
    int defaultPrinter() override { return preselected; }
    // The parent widget and document are ignored; only the job reaches the hook, so the hook's
    // edits are what the preview then prints.
    bool setup(QWidget*, const ReportDocument&, PrintJob& job) override
    {
        ++setups;
        return onSetup ? onSetup(job) : true;
    }
    // Records the job as given; nothing is rendered.
    void print(QWidget*, const ReportDocument&, const PrintJob& job) override { jobs << job; }

    // "3-3 1-5": the page range of each job, in order; "1,3,5" for a job of listed pages.
    QString ranges() const
    {
        QStringList out;
        for (const PrintJob& j : jobs) {
            QStringList pages;
            for (int p : j.pages)
                pages << QString::number(p);
            // A job with a non-empty pages list is written as its pages, any other as first-last.
            // For example, a job with first 3 and last 3 followed by one with first 1 and last 5
            // gives "3-3 1-5", and no jobs gives an empty string.
            out << (pages.isEmpty() ? QStringLiteral("%1-%2").arg(j.first).arg(j.last) : pages.join(u','));
        }
        return out.join(u' ');
    }
};

// One detail band per page: `pages` rows make `pages` pages.
DocumentPtr report(int pages, const QString& title = QStringLiteral("Reporte de cambios"))
{
    ReportDefinition def;
    // The title appears in the window title as "Reporte: <title>" and is the base name the export
    // dialog proposes.
    def.title = title;
    def.pageHeader.height = 10;
    def.pageHeader.add(label(QStringLiteral("REPORTE DE CAMBIOS POR FECHA"), {0, 0, 190, 6}).bold().center());
    def.detail.height = 240;
    def.detail.add(field(QStringLiteral("TEXTO"), {0, 0, 100, 5}));
    // One-column source; row i holds "contenido de la página i", the text the PDF checks later
    // search for to tell which pages were printed or copied.
    MemorySource src({QStringLiteral("TEXTO")});
    for (int i = 1; i <= pages; ++i)
        src.addRow({QStringLiteral("contenido de la página %1").arg(i)});
    // Lays the whole report out before the window opens, unlike streamed(), which hands the
    // preview a generator to run itself.
    return generateReport(def, src);
}

// Rows made as they are read, one page each; says when it is freed and how far it was read.
class CountingSource final : public ReportSource
{
public:
    // The counters are shared pointers so the test can still read them once the generator owns the
    // source, and after the source is destroyed.
    CountingSource(int rows, std::shared_ptr<int> read, std::shared_ptr<bool> freed)
        : m_rows(rows), m_read(std::move(read)), m_freed(std::move(freed))
    {
    }
    // Marks destruction; closingStopsTheLayout reads this flag right after closing the window.
    ~CountingSource() override { *m_freed = true; }
    void first() override { m_row = 0; }
    // Publishes how many rows have been passed so far, so a test can see the layout move forward
    // or stop.
    void next() override { *m_read = ++m_row; }
    bool atEnd() const override { return m_row >= m_rows; }
    QVariant value(const QString&) const override
    {
        // Every field name gets the same text. While m_row is 0 the text says "página 1"; past the
        // last row the value is an invalid QVariant.
        return atEnd() ? QVariant() : QVariant(QStringLiteral("contenido de la página %1").arg(m_row + 1));
    }
    // Returns -1 rather than m_rows, so the row total is not given up front.
    int rowCount() const override { return -1; }

private:
    // Number of rows the source yields before atEnd() turns true.
    int m_rows;
    // Zero-based index of the current row, which is also how many times next() has run since
    // first().
    int m_row = 0;
    std::shared_ptr<int> m_read;
    std::shared_ptr<bool> m_freed;
};

// A report of `pages` pages laid out as the preview asks for them, with "Página X de Y" at the foot.
std::unique_ptr<ReportGenerator> streamed(int pages, std::shared_ptr<int> read = std::make_shared<int>(),
                                          std::shared_ptr<bool> freed = std::make_shared<bool>())
{
    ReportDefinition def;
    def.title = QStringLiteral("Inventario");
    def.detail.height = 240;
    def.detail.add(field(QStringLiteral("TEXTO"), {0, 0, 100, 5}));
    def.pageFooter.height = 10;
    // The footer prints "Página X de Y", so the total page count must be known before the footers
    // are final; the tests check it on the first and last pages.
    def.pageFooter.add(systemData(SystemKind::PageOfPages, {0, 0, 60, 5}));
    GenerateOptions options;
    options.packPages = true;
    // The generator takes ownership of the source, and the preview takes ownership of the
    // generator.
    return std::make_unique<ReportGenerator>(def, std::make_unique<CountingSource>(pages, read, freed), options);
}

// Returns the first toolbar action whose tooltip equals hint, skipping widget actions such as the
// printer button, or nullptr when none matches. Only the first QToolBar found under the window is
// searched.
QAction* action(TPrevisualizar* w, const QString& hint)
{
    for (QAction* a : w->findChild<QToolBar*>()->actions())
        if (a->toolTip() == hint && !qobject_cast<QWidgetAction*>(a))
            return a;
    return nullptr;
}

// Runs one scripted step. "Home", "End", "PgDn" and "PgUp" become key clicks on the page area; any
// other string is taken as a toolbar tooltip and that action is triggered.
void press(TPrevisualizar* w, const QString& step)
{
    static const QHash<QString, int> keys{
        {"Home", Qt::Key_Home}, {"End", Qt::Key_End}, {"PgDn", Qt::Key_PageDown}, {"PgUp", Qt::Key_PageUp}};
    if (keys.contains(step)) {
        QTest::keyClick(w->pageArea(), Qt::Key(keys.value(step)));
        return;
    }
    QAction* a = action(w, step);
    // On a missing action the test fails with the step's text; QVERIFY2 returns only from this
    // helper, so the calling test goes on to its next line.
    QVERIFY2(a, qPrintable(step));
    a->trigger();
}

QWidget* canvas(TPrevisualizar* w)
{
    // Treats pageArea as a QScrollArea; the widget it scrolls is the rendered page, whose size
    // follows the zoom.
    return static_cast<QScrollArea*>(w->pageArea())->widget();
}

} // namespace

// Each slot opens its windows through open(), and cleanup() deletes them and resets the shared
// sink after every test function and data row.
class TestPrevisualizar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void showingPreparesTheWindow();
    void pageMoves_data();
    void pageMoves();
    void zoomLimits_data();
    void zoomLimits();
    void clickAlternatesWholePageAndWidth();
    void arrowsAndWheelScroll_data();
    void arrowsAndWheelScroll();
    void oddAndEvenPagesPrintOneJob_data();
    void oddAndEvenPagesPrintOneJob();
    void printAllAsksForTheRange_data();
    void printAllAsksForTheRange();
    void singlePageReportPrintsWithoutAsking();
    void printCurrentPageKeepsTheWholeRange();
    void ctrlPPrintsTheHeldRangeAfterSetUp();
    void printerChoice();
    void exportWritesTheChosenFormat_data();
    void exportWritesTheChosenFormat();
    void nextExportProposesTheTitleAgain();
    void fileNameFollowsTheFilter_data();
    void fileNameFollowsTheFilter();
    void exportFailureShowsErrorAndWindowStays();
    void copyPagePutsPdfAndImageOnClipboard();
    void escapeClosesOnlyThatPreview();
    void withoutPrinterPrintingWritesPdf_data();
    void withoutPrinterPrintingWritesPdf();
    void withoutPrinterTheRangeShowsProgress();
    void pointerOverThePageGivesItTheFocus();
    void streamedReportShowsItsFirstPageAtOnce();
    void closingStopsTheLayout();
    void cancelledExportLeavesNoFile_data();
    void cancelledExportLeavesNoFile();
    void exportRunsOneBar_data() { cancelledExportLeavesNoFile_data(); }
    void exportRunsOneBar();
    void keysStayWithTheWindowAfterTab_data();
    void keysStayWithTheWindowAfterTab();
    void wheelPartsOfANotchAddUp_data();
    void wheelPartsOfANotchAddUp();

private:
    // Both overloads attach the shared sink, show the window and record it for cleanup; the
    // no-printer tests build their window directly, without the sink.
    TPrevisualizar* open(DocumentPtr doc);
    TPrevisualizar* open(std::unique_ptr<ReportGenerator> generator);

    // Shared by every test; cleanup() assigns a fresh one, so the names, preselection and hook go
    // back to their defaults.
    RecordingSink m_sink;
    // Held as QPointer so a window that deleted itself, for example after Escape, reads as null
    // and is not deleted twice.
    QList<QPointer<TPrevisualizar>> m_windows;
};

TPrevisualizar* TestPrevisualizar::open(DocumentPtr doc)
{
    // The window takes ownership of the document.
    auto* w = new TPrevisualizar(std::move(doc));
    // Routes every print job to m_sink instead of a printer.
    w->setPrintSink(&m_sink);
    w->show();
    m_windows << w;
    return w;
}

TPrevisualizar* TestPrevisualizar::open(std::unique_ptr<ReportGenerator> generator)
{
    auto* w = new TPrevisualizar(std::move(generator));
    w->setPrintSink(&m_sink);
    w->show();
    m_windows << w;
    return w;
}

void TestPrevisualizar::cleanup()
{
    // Deleting a null QPointer's data does nothing, so windows that are already gone are skipped.
    for (auto& w : m_windows)
        delete w.data();
    m_windows.clear();
    // Restores the two names, preselection 1, an empty job list, zero setups and no hook.
    m_sink = RecordingSink();
}

void TestPrevisualizar::showingPreparesTheWindow()
{
    TPrevisualizar* w = open(report(5));
    // The window title is "Reporte: " followed by the report's title.
    QCOMPARE(w->windowTitle(), QStringLiteral("Reporte: Reporte de cambios"));
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    // The indicator reads "Pagina <current> de <total>"; other tests parse the current page from
    // its second word.
    QCOMPARE(w->pageIndicator(), QStringLiteral("Pagina 1 de 5"));

    QStringList hints;
    // Separators are recorded as "|" and widget actions are left out, so the order of buttons and
    // separators is compared exactly.
    for (QAction* a : w->findChild<QToolBar*>()->actions())
        if (a->isSeparator())
            hints << QStringLiteral("|");
        else if (!qobject_cast<QWidgetAction*>(a))
            hints << a->toolTip();
    QCOMPARE(
        hints.join(u','),
        QStringLiteral("Primera página,Página anterior,Siguiente Página,Últia Página,|,Zoom +,Zoom -,|,"
                       "Zoom al ancho,Zoom al alto de página,|,Exportar,Copiar página al portapapeles,|,"
                       "Imprimir todo el reporte,Imprimir página actual,Imprimir pares,Imprimir impares,|,"
                       "Cerrar,|"));

    auto* printer = w->findChild<QToolButton*>(QStringLiteral("printerButton"));
    QCOMPARE(printer->toolTip(), QStringLiteral("Seleccionar Impresora"));
    // The button text shows the printer the sink preselected.
    QCOMPARE(printer->text(), QStringLiteral("Matricial"));
    QStringList listed;
    for (QAction* a : printer->menu()->actions())
        listed << a->text();
    // The printer menu lists exactly the sink's names, in order.
    QCOMPARE(listed, m_sink.names);

    QStringList menu;
    for (QAction* a : w->findChild<QMenu*>(QStringLiteral("pageMenu"))->actions())
        menu << a->text();
    // The order matters: zoomLimits triggers the entry at index 2 as the 100% zoom.
    QCOMPARE(menu,
             QStringList({"Encajar al ancho de la página", "Encargar al alto de la página", "Zoom al 100%"}));

    // Shown at page width: the page spans the area, with no horizontal scrolling.
    auto* area = static_cast<QScrollArea*>(w->pageArea());
    // The page is opened at page width, so it fits within the viewport yet fills more than 80% of
    // it.
    QVERIFY(canvas(w)->width() <= area->viewport()->width());
    QVERIFY(canvas(w)->width() > area->viewport()->width() * 0.8);
}

void TestPrevisualizar::pageMoves_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("indicator");

    // Steps mix key names and toolbar tooltips. Page moves stop at page 1 and at the last page, so
    // on a one-page report every move stays on page 1.
    QTest::newRow("one page, next") << 1 << QStringList{"Siguiente Página"} << "Pagina 1 de 1";
    QTest::newRow("one page, End") << 1 << QStringList{"End"} << "Pagina 1 de 1";
    QTest::newRow("one page, previous") << 1 << QStringList{"PgUp", "Página anterior"} << "Pagina 1 de 1";
    QTest::newRow("last") << 5 << QStringList{"End"} << "Pagina 5 de 5";
    // From the last page, further forward steps keep it at 5.
    QTest::newRow("past the end") << 5 << QStringList{"Últia Página", "PgDn", "Siguiente Página"}
                                  << "Pagina 5 de 5";
    QTest::newRow("back from the end") << 5 << QStringList{"End", "PgUp"} << "Pagina 4 de 5";
    QTest::newRow("forward and home")
        << 5 << QStringList{"PgDn", "Siguiente Página", "Home"} << "Pagina 1 de 5";
    QTest::newRow("forward twice") << 5 << QStringList{"PgDn", "Siguiente Página"} << "Pagina 3 de 5";
    QTest::newRow("first page button") << 5 << QStringList{"End", "Primera página"} << "Pagina 1 de 5";
}

void TestPrevisualizar::pageMoves()
{
    QFETCH(int, pages);
    QFETCH(QStringList, steps);
    QFETCH(QString, indicator);
    TPrevisualizar* w = open(report(pages));
    for (const QString& s : steps)
        press(w, s);
    QCOMPARE(w->pageIndicator(), indicator);
    // The second space-separated word of the indicator is the page number; for example, "Pagina 4
    // de 5" gives 4, which must equal currentPage().
    QCOMPARE(w->currentPage(), indicator.section(u' ', 1, 1).toInt());
}

void TestPrevisualizar::zoomLimits_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("expected");

    // Twelve keypad presses from 100 reach the 300 limit or the 50 limit; the rows don't depend on
    // the size of one step.
    QTest::newRow("keypad + stops at 300") << 100 << "k+" << 12 << 300;
    QTest::newRow("keypad - stops at 50") << 100 << "k-" << 12 << 50;
    // From 290, one step stops at 300 rather than going past it.
    QTest::newRow("Zoom + caps") << 290 << "Zoom +" << 1 << 300;
    // setZoom accepts values outside 50..300; from there the buttons leave the zoom as it is
    // instead of pulling it back.
    QTest::newRow("Zoom + above 300 does nothing") << 310 << "Zoom +" << 1 << 310;
    QTest::newRow("Zoom - floors") << 60 << "Zoom -" << 1 << 50;
    QTest::newRow("Zoom - below 50 does nothing") << 40 << "Zoom -" << 1 << 40;
    // Plus on the main keyboard, without KeypadModifier, does not zoom.
    QTest::newRow("main keyboard + is no zoom") << 100 << "+" << 1 << 100;
}

void TestPrevisualizar::zoomLimits()
{
    QFETCH(int, start);
    QFETCH(QString, step);
    QFETCH(int, times);
    QFETCH(int, expected);
    TPrevisualizar* w = open(report(2));
    // Sets the starting zoom directly, bypassing the limits the buttons and keys apply.
    w->setZoom(start);
    for (int i = 0; i < times; ++i) {
        if (step == u"k+")
            QTest::keyClick(w->pageArea(), Qt::Key_Plus, Qt::KeypadModifier);
        else if (step == u"k-")
            QTest::keyClick(w->pageArea(), Qt::Key_Minus, Qt::KeypadModifier);
        else if (step == u"+")
            QTest::keyClick(w->pageArea(), Qt::Key_Plus);
        else
            action(w, step)->trigger();
    }
    QCOMPARE(w->zoom(), expected);

    // The third page-menu entry, "Zoom al 100%", sets 100 from any starting zoom.
    w->findChild<QMenu*>(QStringLiteral("pageMenu"))->actions().at(2)->trigger();
    QCOMPARE(w->zoom(), 100);
}

void TestPrevisualizar::clickAlternatesWholePageAndWidth()
{
    TPrevisualizar* w = open(report(2));
    // The window opens at page width, so zoom() here is the width zoom; the whole-page zoom must
    // come out smaller.
    const int width = w->zoom();
    w->zoomToPage();
    const int whole = w->zoom();
    QVERIFY(whole < width);
    w->zoomToWidth();

    // Each click on the page switches between the whole-page zoom and the width zoom; after
    // zoomToWidth the first click goes to whole page.
    QTest::mouseClick(canvas(w), Qt::LeftButton);
    QCOMPARE(w->zoom(), whole);
    QTest::mouseClick(canvas(w), Qt::LeftButton);
    QCOMPARE(w->zoom(), width);
    QTest::mouseClick(canvas(w), Qt::LeftButton);
    QCOMPARE(w->zoom(), whole);
}

void TestPrevisualizar::arrowsAndWheelScroll_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    // Each arrow key moves its scroll bar by 25, and one wheel notch moves the vertical bar by 25.
    // A positive wheel delta scrolls up.
    QTest::newRow("down") << "Down" << 0 << 25;
    QTest::newRow("up") << "Up" << 0 << -25;
    QTest::newRow("right") << "Right" << 25 << 0;
    QTest::newRow("left") << "Left" << -25 << 0;
    QTest::newRow("wheel down") << "wheel-" << 0 << 25;
    QTest::newRow("wheel up") << "wheel+" << 0 << -25;
}

void TestPrevisualizar::arrowsAndWheelScroll()
{
    QFETCH(QString, input);
    QFETCH(int, dx);
    QFETCH(int, dy);
    TPrevisualizar* w = open(report(2));
    // At 300% the page is larger than the viewport both ways, so both bars have room to move 25
    // either side of 100.
    w->setZoom(300);
    auto* area = static_cast<QScrollArea*>(w->pageArea());
    area->horizontalScrollBar()->setValue(100);
    area->verticalScrollBar()->setValue(100);
    if (input.startsWith(u"wheel")) {
        const QPoint pos = area->viewport()->rect().center();
        // Built by hand so the angle delta is exactly one notch of 120; it is sent to the
        // viewport, where a real wheel event would arrive.
        QWheelEvent wheel(pos, area->viewport()->mapToGlobal(pos), QPoint(),
                          QPoint(0, input.endsWith(u'+') ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area->viewport(), &wheel);
    } else {
        static const QHash<QString, Qt::Key> keys{
            {"Down", Qt::Key_Down}, {"Up", Qt::Key_Up}, {"Right", Qt::Key_Right}, {"Left", Qt::Key_Left}};
        QTest::keyClick(w->pageArea(), keys.value(input));
    }
    QCOMPARE(area->horizontalScrollBar()->value(), 100 + dx);
    QCOMPARE(area->verticalScrollBar()->value(), 100 + dy);
}

void TestPrevisualizar::oddAndEvenPagesPrintOneJob_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("jobs");
    // Even and odd prints each make one job that lists its pages. A one-page report has no even
    // pages, so it makes no job at all.
    QTest::newRow("even of 5") << 5 << "Imprimir pares"
                               << "2,4";
    QTest::newRow("odd of 5") << 5 << "Imprimir impares"
                              << "1,3,5";
    QTest::newRow("even of 1") << 1 << "Imprimir pares"
                               << "";
}

void TestPrevisualizar::oddAndEvenPagesPrintOneJob()
{
    QFETCH(int, pages);
    QFETCH(QString, hint);
    QFETCH(QString, jobs);
    // No prompt is scripted: the odd and even actions are expected to print without asking for a
    // range.
    test::ScriptedModal script;
    TPrevisualizar* w = open(report(pages));
    action(w, hint)->trigger();
    QCOMPARE(m_sink.ranges(), jobs);
    for (const PrintJob& j : m_sink.jobs)
        QCOMPARE(j.printer, QStringLiteral("Matricial"));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TestPrevisualizar::printAllAsksForTheRange_data()
{
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<QVariant>("to");
    QTest::addColumn<QString>("jobs");
    // The answers are typed as strings; an invalid QVariant stands for a cancelled box. A "to"
    // past the end is clipped, so 3..9 on five pages prints 3-5.
    QTest::newRow("pages 2 to 4") << QVariant(QStringLiteral("2")) << QVariant(QStringLiteral("4")) << "2-4";
    QTest::newRow("as proposed") << QVariant(QStringLiteral("1")) << QVariant(QStringLiteral("5")) << "1-5";
    QTest::newRow("beyond the end") << QVariant(QStringLiteral("3")) << QVariant(QStringLiteral("9"))
                                    << "3-5";
    QTest::newRow("first box cancelled") << QVariant() << QVariant() << "";
    QTest::newRow("second box cancelled") << QVariant(QStringLiteral("2")) << QVariant() << "";
    QTest::newRow("a word for a page")
        << QVariant(QStringLiteral("dos")) << QVariant(QStringLiteral("4")) << "";
}

void TestPrevisualizar::printAllAsksForTheRange()
{
    QFETCH(QVariant, from);
    QFETCH(QVariant, to);
    QFETCH(QString, jobs);
    // Maps an invalid QVariant to nullopt, which the script takes as the box being cancelled.
    auto answer = [](const QVariant& v) { return v.isValid() ? std::optional(v.toString()) : std::nullopt; };
    test::ScriptedModal script;
    script.expectInput(QStringLiteral("De la página"), answer(from));
    // The second box is scripted only when the first was answered; cancelling the first asks
    // nothing more.
    if (from.isValid())
        script.expectInput(QStringLiteral("Hasta la página"), answer(to));
    // Typed page numbers follow the rule of every box: refused with its message, nothing printed.
    try {
        // Runs the program's own integer parser on the first answer. If it throws, the window must
        // show that same message and print nothing, so this row follows whatever the parser
        // accepts.
        if (from.isValid())
            numbers::parseInteger(from.toString());
    } catch (const ValueError& e) {
        script.expectMessage(e.message());
    }
    TPrevisualizar* w = open(report(5));
    action(w, QStringLiteral("Imprimir todo el reporte"))->trigger();
    QCOMPARE(m_sink.ranges(), jobs);
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // Each box shows the title "Paginas:", its label and the proposed value in brackets: 1 for the
    // first box, and the last page, 5, for the second.
    QCOMPARE(script.shown.value(0), QStringLiteral("input: Paginas: / De la página [1]"));
    if (from.isValid())
        QCOMPARE(script.shown.value(1), QStringLiteral("input: Paginas: / Hasta la página [5]"));
}

void TestPrevisualizar::singlePageReportPrintsWithoutAsking()
{
    test::ScriptedModal script;
    TPrevisualizar* w = open(report(1));
    action(w, QStringLiteral("Imprimir todo el reporte"))->trigger();
    // With one page there is no range to choose: the print is 1-1 and no box is shown.
    QCOMPARE(m_sink.ranges(), QStringLiteral("1-1"));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TestPrevisualizar::printCurrentPageKeepsTheWholeRange()
{
    test::ScriptedModal script;
    // These answers belong to the later whole-report print; printing the current page asks
    // nothing.
    script.expectInput(QStringLiteral("De la página"), QStringLiteral("1"));
    script.expectInput(QStringLiteral("Hasta la página"), QStringLiteral("5"));
    TPrevisualizar* w = open(report(5));
    press(w, QStringLiteral("PgDn"));
    press(w, QStringLiteral("PgDn"));
    action(w, QStringLiteral("Imprimir página actual"))->trigger();
    // Two PgDn from page 1 reach page 3, which is printed alone as 3-3.
    QCOMPARE(m_sink.ranges(), QStringLiteral("3-3"));
    // The whole report is offered again afterwards.
    action(w, QStringLiteral("Imprimir todo el reporte"))->trigger();
    // The second print asks again from 1 to 5, and both jobs are kept in order.
    QCOMPARE(m_sink.ranges(), QStringLiteral("3-3 1-5"));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TestPrevisualizar::ctrlPPrintsTheHeldRangeAfterSetUp()
{
    test::ScriptedModal script;
    TPrevisualizar* w = open(report(5));

    // Ctrl+P runs the sink's setup first; when setup refuses, nothing is printed.
    m_sink.onSetup = [](PrintJob&) { return false; };
    QTest::keyClick(w->pageArea(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(m_sink.setups, 1);
    QVERIFY(m_sink.jobs.isEmpty());

    m_sink.onSetup = [](PrintJob& job) {
        job.printer = QStringLiteral("Láser Oficina");
        job.copies = 2;
        return true;
    };
    // Once setup accepts, the whole range 1-5 is printed without the range boxes, using the
    // printer and copies the hook wrote.
    QTest::keyClick(w->pageArea(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(m_sink.setups, 2);
    QCOMPARE(m_sink.ranges(), QStringLiteral("1-5"));
    QCOMPARE(m_sink.jobs.at(0).printer, QStringLiteral("Láser Oficina"));
    QCOMPARE(m_sink.jobs.at(0).copies, 2);
    // The printer chosen in setup becomes the window's selected printer.
    QCOMPARE(w->selectedPrinter(), QStringLiteral("Láser Oficina"));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TestPrevisualizar::printerChoice()
{
    TPrevisualizar* w = open(report(3));
    auto* button = w->findChild<QToolButton*>(QStringLiteral("printerButton"));
    // Menu entry 0 picks "Láser Oficina". The choice also changes the value read by
    // currentPrinter(), outside this window.
    button->menu()->actions().at(0)->trigger();
    QCOMPARE(button->text(), QStringLiteral("Láser Oficina"));
    QCOMPARE(currentPrinter(), QStringLiteral("Láser Oficina"));
    action(w, QStringLiteral("Imprimir página actual"))->trigger();
    QCOMPARE(m_sink.jobs.at(0).printer, QStringLiteral("Láser Oficina"));
    // Clears that choice so later tests in this process don't inherit it.
    setCurrentPrinter(QString());
}

void TestPrevisualizar::exportWritesTheChosenFormat_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("magic");
    // Columns: filter index picked in the dialog, name typed, file expected on disk, and the bytes
    // that file must start with. The CSV row types a .PDF name yet must produce salida.csv, and
    // the Excel row gets its suffix added.
    QTest::newRow("pdf") << 0 << "salida.PDF"
                         << "salida.PDF" << QByteArray("%PDF");
    QTest::newRow("csv, dialog's default suffix") << 1 << "salida.PDF"
                                                  << "salida.csv" << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("excel without suffix") << 2 << "salida"
                                          << "salida.xlsx" << QByteArray("PK");
    QTest::newRow("rtf") << 3 << "salida.rtf"
                         << "salida.rtf" << QByteArray("{\\rtf1");
}

void TestPrevisualizar::exportWritesTheChosenFormat()
{
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, magic);
    QTemporaryDir dir;
    test::ScriptedModal script;
    script.expectSaveFile(QStringLiteral("Exportar reporte"), dir.filePath(typed), filter);
    TPrevisualizar* w = open(report(3, QStringLiteral("Reporte de bajas de activos por fecha")));
    // Shift+G reaches the export for the PDF row; the other rows use the toolbar button, and both
    // routes show the same dialog.
    if (filter == 0)
        QTest::keyClick(w->pageArea(), Qt::Key_G, Qt::ShiftModifier);
    else
        action(w, QStringLiteral("Exportar"))->trigger();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    const ui::FileRequest& asked = script.lastFileRequest;
    QCOMPARE(asked.title, QStringLiteral("Exportar reporte"));
    // Whatever the user then picks, the dialog proposes the report's title plus ".PDF", with the
    // PDF filter selected first.
    QCOMPARE(asked.fileName, QStringLiteral("Reporte de bajas de activos por fecha.PDF"));
    QCOMPARE(asked.defaultSuffix, QStringLiteral("PDF"));
    QCOMPARE(asked.filterIndex, 0);
    // This filter order fixes the indexes the rows use: 0 PDF, 1 CSV, 2 Excel, 3 RTF.
    QCOMPARE(asked.filter.split(QStringLiteral(";;")),
             QStringList({"Formato PDF (*.PDF)", "Formato CSV (*.CSV)", "Formato Excel (*.XLSX)",
                          "Formato RTF o Microsoft Word (*.RTF)"}));
    QFile f(dir.filePath(written));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(written));
    // The content is checked by its leading bytes, so a file that only has the right name does not
    // pass.
    QVERIFY(f.readAll().startsWith(magic));
}

void TestPrevisualizar::nextExportProposesTheTitleAgain()
{
    QTemporaryDir dir;
    test::ScriptedModal script;
    // The first export types a .PDF name with the CSV filter; the second types a .CSV name with
    // the Excel filter.
    script.expectSaveFile(QStringLiteral("Exportar reporte"), dir.filePath(QStringLiteral("bajas.PDF")), 1);
    script.expectSaveFile(QStringLiteral("Exportar reporte"), dir.filePath(QStringLiteral("bajas.CSV")), 2);
    TPrevisualizar* w = open(report(3, QStringLiteral("Reporte de bajas")));
    action(w, QStringLiteral("Exportar"))->trigger();
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("bajas.csv"))));
    QCOMPARE(script.lastFileRequest.fileName, QStringLiteral("Reporte de bajas.PDF"));
    // The second export proposes the report's title as a PDF again, in the folder just used.
    action(w, QStringLiteral("Exportar"))->trigger();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The second proposal is a full path in the folder used the first time, not just the bare
    // name.
    QCOMPARE(script.lastFileRequest.fileName, dir.filePath(QStringLiteral("Reporte de bajas.PDF")));
    QCOMPARE(script.lastFileRequest.filterIndex, 0);
    QCOMPARE(script.lastFileRequest.defaultSuffix, QStringLiteral("PDF"));
    // Chosen Excel while the name still said CSV: the file is an Excel one.
    QFile f(dir.filePath(QStringLiteral("bajas.xlsx")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("PK"));
}

void TestPrevisualizar::fileNameFollowsTheFilter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("expected");
    // The rows show that a suffix of another filter, in any letter case, is replaced; one matching
    // the chosen filter is kept as typed; and a dot inside the name or in a folder just gets the
    // suffix added.
    QTest::newRow("another format's suffix") << "formato 1.PDF" << 1 << "formato 1.CSV";
    QTest::newRow("lower case suffix") << "formato 1.pdf" << 2 << "formato 1.XLSX";
    QTest::newRow("no suffix") << "formato 1" << 3 << "formato 1.RTF";
    QTest::newRow("same suffix kept") << "formato 1.csv" << 1 << "formato 1.csv";
    QTest::newRow("a dot of the name itself") << "Sr. Pérez" << 1 << "Sr. Pérez.CSV";
    QTest::newRow("a folder with a dot") << "/tmp/a.b/reporte" << 0 << "/tmp/a.b/reporte.PDF";
}

void TestPrevisualizar::fileNameFollowsTheFilter()
{
    QFETCH(QString, name);
    QFETCH(int, filter);
    QFETCH(QString, expected);
    const QStringList filters{"Formato PDF (*.PDF)", "Formato CSV (*.CSV)", "Formato Excel (*.XLSX)",
                              "Formato RTF o Microsoft Word (*.RTF)"};
    // Called directly, without a window, with the same four filters the export dialog offers.
    QCOMPARE(ui::fileNameForFilter(name, filters.at(filter), filters), expected);
}

void TestPrevisualizar::exportFailureShowsErrorAndWindowStays()
{
    QTemporaryDir dir;
    test::ScriptedModal script;
    // "falta" does not exist inside the fresh temporary folder, so the file cannot be created.
    script.expectSaveFile(QStringLiteral("Exportar reporte"),
                          dir.filePath(QStringLiteral("falta/salida.csv")), 1);
    // The error message is matched and answered Ok; after it, the window must stay open.
    script.expectMessage(QStringLiteral("No se pudo crear el archivo"), ui::Answer::Ok, false);
    TPrevisualizar* w = open(report(2));
    action(w, QStringLiteral("Exportar"))->trigger();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(script.lastIcon, ui::Icon::Error);
    QVERIFY(w->isVisible());
}

void TestPrevisualizar::copyPagePutsPdfAndImageOnClipboard()
{
    TPrevisualizar* w = open(report(3));
    // The focus check below needs an active window; after copying, the focus must be back on the
    // page area.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    press(w, QStringLiteral("PgDn"));
    action(w, QStringLiteral("Copiar página al portapapeles"))->trigger();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    // The clipboard holds the page both as PDF data and as an image.
    QVERIFY(mime->data(QStringLiteral("application/pdf")).startsWith("%PDF"));
    QVERIFY(mime->hasImage());
    QVERIFY(w->pageArea()->hasFocus());

    // The copied PDF holds the current page only.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("copia.pdf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(mime->data(QStringLiteral("application/pdf")));
    f.close();
    QProcess p;
    // Needs the pdftotext tool on PATH; "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {f.fileName(), QStringLiteral("-")});
    QVERIFY(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("contenido de la página 2")), qPrintable(text));
    // After one PgDn the current page is 2, so only page 2's text may appear.
    QVERIFY(!text.contains(QStringLiteral("contenido de la página 1")));
}

void TestPrevisualizar::escapeClosesOnlyThatPreview()
{
    QPointer<TPrevisualizar> first = open(report(2));
    QPointer<TPrevisualizar> second = open(report(3));
    // Spies on the first window only; closing it must not affect the second.
    QSignalSpy closed(first.data(), &TPrevisualizar::previewClosed);
    QTest::keyClick(first->pageArea(), Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
    // Flushes deferred deletes, so the check below shows the closed window deleted itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QVERIFY(second && second->isVisible());

    QSignalSpy closedToo(second.data(), &TPrevisualizar::previewClosed);
    // The toolbar "Cerrar" button closes a window just as Escape does.
    action(second, QStringLiteral("Cerrar"))->trigger();
    QCOMPARE(closedToo.count(), 1);
}

void TestPrevisualizar::withoutPrinterPrintingWritesPdf_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QList<int>>("pages");
    // The test moves to page 5 first, so the current page prints only page 5; odd and even pages
    // print whole sets.
    QTest::newRow("current page") << "Imprimir página actual" << QList<int>{5};
    QTest::newRow("odd pages") << "Imprimir impares" << QList<int>{1, 3, 5};
    QTest::newRow("even pages") << "Imprimir pares" << QList<int>{2, 4};
}

// Without a printer the job goes whole into one PDF file of the documents folder, named after
// the report, and one message says where.
void TestPrevisualizar::withoutPrinterPrintingWritesPdf()
{
    QFETCH(QString, hint);
    QFETCH(QList<int>, pages);
    // The PDF fallback runs only when no printer is installed, so the test cannot run anywhere
    // else.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("this machine has printers installed");
    QTemporaryDir dir;
    // Redirects the output folder into the temporary dir; it is reset before the checks so later
    // tests don't write there.
    setPdfFolder(dir.path());
    test::ScriptedModal script;
    script.expectMessage(
        QStringLiteral("No hay una impresora instalada. El reporte se guardó en el archivo "), ui::Answer::Ok,
        false);
    // The title contains a colon, yet the file name must start "Reporte de cambios ", with more
    // text after the space.
    auto* w = new TPrevisualizar(report(5, QStringLiteral("Reporte: de cambios")));
    m_windows << w;
    w->show();
    auto* button = w->findChild<QToolButton*>(QStringLiteral("printerButton"));
    // With no printers, the button shows the PDF printer's name and its menu holds that one entry.
    QCOMPARE(button->text(), pdfPrinterName());
    QCOMPARE(button->menu()->actions().size(), 1);
    press(w, QStringLiteral("End"));
    action(w, hint)->trigger();
    setPdfFolder({});
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(script.lastIcon, ui::Icon::Information);

    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.pdf")});
    // One file for the whole job, even when it holds three pages.
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().startsWith(QStringLiteral("Reporte de cambios ")), qPrintable(files.first()));
    // The information message names the file that was written.
    QVERIFY(script.shown.last().contains(files.first()));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {dir.filePath(files.first()), QStringLiteral("-")});
    QVERIFY(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so counting them gives the number of pages in the
    // file.
    QCOMPARE(int(text.count(u'\f')), int(pages.size()));
    qsizetype at = -1;
    // Each page's text must appear only if that page was printed, and at a later position than the
    // page before it.
    for (int page = 1; page <= 5; ++page) {
        const qsizetype found = text.indexOf(QStringLiteral("contenido de la página %1").arg(page));
        QCOMPARE(found >= 0, pages.contains(page));
        if (found >= 0) {
            QVERIFY(found > at);
            at = found;
        }
    }
}

void TestPrevisualizar::pointerOverThePageGivesItTheFocus()
{
    TPrevisualizar* w = open(report(3));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The focus elsewhere: the page keys would not reach the page area.
    auto* printer = w->findChild<QToolButton*>(QStringLiteral("printerButton"));
    // Given strong focus here only so that it can take the focus away from the page area.
    printer->setFocusPolicy(Qt::StrongFocus);
    printer->setFocus();
    QVERIFY(!w->pageArea()->hasFocus());

    const QPointF inside(20, 20);
    // An enter event at (20, 20) is sent directly, as the pointer arriving would; the page area
    // must take the focus from it.
    QEnterEvent enter(inside, inside, w->pageArea()->mapToGlobal(inside));
    QCoreApplication::sendEvent(w->pageArea(), &enter);
    QVERIFY(w->pageArea()->hasFocus());
    // With the focus back, End now reaches the page area and moves to the last page.
    QTest::keyClick(w->pageArea(), Qt::Key_End);
    QCOMPARE(w->pageIndicator(), QStringLiteral("Pagina 3 de 3"));
}

void TestPrevisualizar::keysStayWithTheWindowAfterTab_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << 25;
    QTest::newRow("Right") << int(Qt::Key_Right) << 25 << 0;
}

void TestPrevisualizar::keysStayWithTheWindowAfterTab()
{
    QFETCH(int, key);
    QFETCH(int, dx);
    QFETCH(int, dy);
    TPrevisualizar* w = open(report(3));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->setZoom(300);
    // Starts with the page area holding the focus, at a zoom where both scroll bars can move.
    w->pageArea()->setFocus();
    // Tab finds no toolbar button to move to: the focus stays where the page keys work.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QVERIFY2(!qobject_cast<QToolButton*>(focused), qPrintable(focused->toolTip()));

    auto* area = static_cast<QScrollArea*>(w->pageArea());
    const int x = area->horizontalScrollBar()->value();
    const int y = area->verticalScrollBar()->value();
    // The key goes to whatever holds the focus after tabbing; it must still scroll by 25 and must
    // not change the page.
    QTest::keyClick(focused, Qt::Key(key));
    QCOMPARE(area->horizontalScrollBar()->value() - x, dx);
    QCOMPARE(area->verticalScrollBar()->value() - y, dy);
    QCOMPARE(w->pageIndicator(), QStringLiteral("Pagina 1 de 3"));
}

void TestPrevisualizar::wheelPartsOfANotchAddUp_data()
{
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("dy");
    // Deltas add up until a full notch of 120: 8 × -15 = -120 scrolls down 25, 7 × -15 = -105 does
    // nothing, and 60 + 60 = 120 scrolls up 25. With -180 then -60 the half left after the first
    // notch carries over and makes a second, so 50; -60 then +60 cancel out.
    QTest::newRow("eight eighths down") << QList<int>{-15, -15, -15, -15, -15, -15, -15, -15} << 25;
    QTest::newRow("seven eighths: nothing yet") << QList<int>{-15, -15, -15, -15, -15, -15, -15} << 0;
    QTest::newRow("two halves up") << QList<int>{60, 60} << -25;
    QTest::newRow("a notch and a half, then a half") << QList<int>{-180, -60} << 50;
    QTest::newRow("down half, up half") << QList<int>{-60, 60} << 0;
}

void TestPrevisualizar::wheelPartsOfANotchAddUp()
{
    QFETCH(QList<int>, deltas);
    QFETCH(int, dy);
    TPrevisualizar* w = open(report(2));
    w->setZoom(300);
    auto* area = static_cast<QScrollArea*>(w->pageArea());
    area->verticalScrollBar()->setValue(100);
    const QPoint pos = area->viewport()->rect().center();
    for (int delta : deltas) {
        // Each partial delta is sent as its own event, so the adding-up must happen across
        // separate events.
        QWheelEvent wheel(pos, area->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area->viewport(), &wheel);
    }
    QCOMPARE(area->verticalScrollBar()->value(), 100 + dy);
}

// A long report shows its first page while the rest is laid out between the user's events: the
// user pages meanwhile, the count grows, and printing waits for the whole report.
void TestPrevisualizar::streamedReportShowsItsFirstPageAtOnce()
{
    // Long enough that its layout outlasts what the user does here.
    TPrevisualizar* w = open(streamed(100000));
    // Right after opening, at least the first page exists while the layout is still running.
    QVERIFY(w->pageCount() >= 1);
    QVERIFY(!w->layoutComplete());
    QVERIFY(w->pageIndicator().startsWith(QStringLiteral("Pagina 1 de ")));
    // The trailing ellipsis marks a total that is still growing.
    QVERIFY(w->pageIndicator().endsWith(QStringLiteral("…")));
    QCOMPARE(w->document().pageTexts(0).value(0), QStringLiteral("contenido de la página 1"));

    // The window answers while the layout goes on.
    QTRY_VERIFY(w->pageCount() >= 2);
    press(w, QStringLiteral("Siguiente Página"));
    QCOMPARE(w->currentPage(), 2);
    press(w, QStringLiteral("Zoom +"));
    QVERIFY(!w->layoutComplete());
    // Closing is enough; cleanup deletes the window.
    w->close();

    constexpr int Pages = 3000;
    TPrevisualizar* done = open(streamed(Pages));
    // Up to 120 seconds for all 3000 pages to be laid out.
    QTRY_VERIFY_WITH_TIMEOUT(done->layoutComplete(), 120000);
    QCOMPARE(done->pageCount(), Pages);
    QCOMPARE(done->pageIndicator(), QStringLiteral("Pagina 1 de %1").arg(Pages));
    // Once the layout is complete, even the first page's footer shows the final total.
    QCOMPARE(done->document().pageTexts(0),
             QStringList({"contenido de la página 1", "Página 1 de " + QString::number(Pages)}));
    QCOMPARE(done->document().pageTexts(Pages - 1).value(1), QStringLiteral("Página %1 de %1").arg(Pages));
    press(done, QStringLiteral("End"));
    QCOMPARE(done->currentPage(), Pages);

    // A print asked for before the end gets the whole report's count.
    TPrevisualizar* early = open(streamed(Pages));
    test::ScriptedModal script;
    script.expectInput(QStringLiteral("De la página"), QStringLiteral("1"));
    // 9999 is beyond the end, so the print is clipped to the final count; the second box proposing
    // 3000 shows the layout ran to its end before asking.
    script.expectInput(QStringLiteral("Hasta la página"), QStringLiteral("9999"));
    action(early, QStringLiteral("Imprimir todo el reporte"))->trigger();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(early->layoutComplete());
    QCOMPARE(script.shown.value(1), QStringLiteral("input: Paginas: / Hasta la página [%1]").arg(Pages));
    QCOMPARE(m_sink.ranges(), QStringLiteral("1-%1").arg(Pages));
}

void TestPrevisualizar::closingStopsTheLayout()
{
    auto read = std::make_shared<int>();
    auto freed = std::make_shared<bool>(false);
    TPrevisualizar* w = open(streamed(100000, read, freed));
    QSignalSpy closed(w, &TPrevisualizar::previewClosed);
    // Waits until more than five rows have been read, so the layout is known to be under way.
    QTRY_VERIFY(*read > 5);
    w->close();
    QCOMPARE(closed.count(), 1);
    // The rows are let go when the window closes, not after the last one.
    QVERIFY(*freed);
    // The count read at close must stay the same through 50 ms of event processing, so no more
    // rows are read.
    const int at = *read;
    QVERIFY(at < 100000);
    QTest::qWait(50);
    QCOMPARE(*read, at);
}

void TestPrevisualizar::cancelledExportLeavesNoFile_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("name");
    QTest::newRow("PDF") << 0 << QStringLiteral("inventario.pdf");
    QTest::newRow("CSV") << 1 << QStringLiteral("inventario.csv");
    QTest::newRow("Excel") << 2 << QStringLiteral("inventario.xlsx");
    QTest::newRow("RTF") << 3 << QStringLiteral("inventario.rtf");
}

// Stopped half-way, an export leaves no file, not even the one it was to replace changed; let run,
// it writes the whole report, laid out to its end first.
void TestPrevisualizar::cancelledExportLeavesNoFile()
{
    QFETCH(int, filter);
    QFETCH(QString, name);
    constexpr int Pages = 40;
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    {
        test::ScriptedModal script;
        test::ScriptedProgress progress;
        // The scripted progress cancels when a label starting with this text is shown, halfway
        // through the 40 pages.
        progress.cancelAt = QStringLiteral("Exportando la página 20 de");
        script.expectSaveFile(QStringLiteral("Exportar reporte"), path, filter);
        script.expectMessage(QStringLiteral("Exportación cancelada: no se escribió ningún archivo."));
        TPrevisualizar* w = open(streamed(Pages));
        action(w, QStringLiteral("Exportar"))->trigger();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QVERIFY(progress.cancelled);
        // No progress dialog may be left open once the cancelled export returns.
        QCOMPARE(progress.open, 0);
        QCOMPARE(progress.titles.value(0), QStringLiteral("Exportar reporte"));
        // Hidden files are included, so no partial file is left behind under another name.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A file with known content now sits at the export path, to check that a cancelled export
    // leaves it untouched.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("lo de antes");
    old.close();
    {
        test::ScriptedModal script;
        test::ScriptedProgress progress;
        progress.cancelAt = QStringLiteral("Exportando la página 20 de");
        script.expectSaveFile(QStringLiteral("Exportar reporte"), path, filter);
        script.expectMessage(QStringLiteral("Exportación cancelada: no se escribió ningún archivo."));
        TPrevisualizar* w = open(streamed(Pages));
        action(w, QStringLiteral("Exportar"))->trigger();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("lo de antes"));
        old.close();
        // Only that old file remains, with its content unchanged.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({name}));
    }
    {
        test::ScriptedModal script;
        test::ScriptedProgress progress;
        // No cancel this time: the export runs to its end and replaces the old file.
        script.expectSaveFile(QStringLiteral("Exportar reporte"), path, filter);
        TPrevisualizar* w = open(streamed(Pages));
        action(w, QStringLiteral("Exportar"))->trigger();
        QVERIFY2(script.verifyDone(), qPrintable(script.report()));
        QVERIFY(w->layoutComplete());
        // The label reaches the last page with the final count, so the layout finished before the
        // export wrote its last page.
        QVERIFY(progress.labels.contains(QStringLiteral("Exportando la página %1 de %1").arg(Pages)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({name}));
        QVERIFY(QFileInfo(path).size() > 1000);
        // Only CSV is plain text, so only for CSV is the last page's row searched for in the file.
        if (filter == 1) {
            QVERIFY(old.open(QIODevice::ReadOnly));
            const QString csv = QString::fromUtf8(old.readAll());
            QVERIFY(csv.contains(QStringLiteral("contenido de la página %1").arg(Pages)));
        }
    }
}

// The PDF written when there is no printer counts its pages in the progress dialog as a print does.
void TestPrevisualizar::withoutPrinterTheRangeShowsProgress()
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("this machine has printers installed");
    QTemporaryDir dir;
    setPdfFolder(dir.path());
    test::ScriptedModal script;
    test::ScriptedProgress progress;
    script.expectMessage(
        QStringLiteral("No hay una impresora instalada. El reporte se guardó en el archivo "), ui::Answer::Ok,
        false);
    auto* w = new TPrevisualizar(report(5, QStringLiteral("Reporte: de cambios")));
    m_windows << w;
    w->show();
    press(w, QStringLiteral("End"));
    action(w, QStringLiteral("Imprimir página actual"))->trigger();
    setPdfFolder({});
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The PDF fallback uses the print progress dialog, with its title and a label for each page.
    QCOMPARE(progress.titles.value(0), QStringLiteral("Imprimir reporte"));
    QVERIFY2(progress.labels.contains(QStringLiteral("Imprimiendo la página 5 de 5")),
             qPrintable(progress.labels.join(u'|')));
}

// The table exports read the report twice (its columns, then its rows): the bar still runs once,
// from the start to its end, and says which reading it is in.
void TestPrevisualizar::exportRunsOneBar()
{
    QFETCH(int, filter);
    QFETCH(QString, name);
    constexpr int Pages = 40;
    QTemporaryDir dir;
    test::ScriptedModal script;
    test::ScriptedProgress progress;
    script.expectSaveFile(QStringLiteral("Exportar reporte"), dir.filePath(name), filter);
    TPrevisualizar* w = open(streamed(Pages));
    action(w, QStringLiteral("Exportar"))->trigger();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    // The steps of the export itself, after those of the layout (which has no known end).
    QList<QPair<int, int>> steps;
    // Layout steps carry a maximum of 0 because the end is not yet known; they are dropped so only
    // the export's own steps remain.
    for (const auto& v : std::as_const(progress.values))
        if (v.second > 0)
            steps << v;
    QVERIFY(!steps.isEmpty());
    const int maximum = steps.first().second;
    // PDF reads the 40 pages once; the table formats read them twice, for columns and then rows,
    // on a single bar of 80.
    QCOMPARE(maximum, filter == 0 ? Pages : 2 * Pages);
    // Every step has the same maximum, values never go back, and the last equals the maximum, so
    // the bar runs once from start to end.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QCOMPARE(steps[i].second, maximum);
        if (i > 0)
            QVERIFY2(steps[i].first >= steps[i - 1].first, qPrintable(QString::number(i)));
    }
    QCOMPARE(steps.last().first, maximum);
    // The column-reading label appears only for the table formats, never for PDF.
    QCOMPARE(progress.labels.contains(QStringLiteral("Preparando las columnas: página %1 de %1").arg(Pages)),
             filter != 0);
    QVERIFY(progress.labels.contains(QStringLiteral("Exportando la página %1 de %1").arg(Pages)));
}

// QTEST_MAIN creates the application object the widgets need; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPrevisualizar)
#include "tst_previsualizar.moc"
