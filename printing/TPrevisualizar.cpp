/*
 * Shows a report page by page in a main window. The report is either laid out already or laid out
 * behind the window by a ReportGenerator in short timer slices, with the shared document growing
 * in place. PageArea scrolls and zooms a canvas that draws the current page. It hands clicks,
 * resizes and its context menu back to the window. The window holds the page number, zoom and fit
 * mode, printer list and print range, and runs each toolbar action, menu item and key through
 * ui::guard or ui::guarded. Printing and exporting first lay out the rest of the report under a
 * progress dialog, since ranges, page lists and exports need every page.
 */
#include "printing/TPrevisualizar.h"

#include "data/Money.h"

#include "printing/Exporters.h"
#include "printing/PageRenderer.h"
#include "printing/PrintSink.h"
#include "printing/ReportEngine.h"
#include "ui/AppMessage.h"
#include "ui/Modal.h"
#include "ui/Progress.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace velmora::printing {

namespace {

constexpr int PageMargin = 12; // grey border around the page, pixels
// Pixels moved by one arrow key or one whole wheel notch.
constexpr int ScrollStep = 25;
// Bounds applyZoom clamps every zoom to, fitted ones included; the zoom buttons themselves stay
// between 50 and 300.
constexpr int MinZoom = 2;
constexpr int MaxZoom = 2000;
// A slice of background layout: short enough for the window to answer at once between slices.
constexpr int LayoutSliceMs = 30;
// How often the page on show is drawn again while the count it prints grows.
constexpr int RepaintMs = 500;
// Progress steps of an output, whatever the report's length: each one lets the dialog paint.
constexpr int ProgressSteps = 200;

// The progress of an export as one bar over the report read `passes` times (CSV, Excel and RTF read
// every page once for the table's columns, then again to write it): a new reading starts when the
// pages start again from an earlier one.
std::function<void(int)> exportSteps(ui::Progress& progress, int count, int passes)
{
    // Keeps the dialog to about ProgressSteps updates per pass. With 1000 pages, every is 5, so
    // pages 0, 5, 10 and so on step the bar, plus the last. Under 200 pages every page steps it.
    const int every = std::max(1, count / ProgressSteps);
    return [&progress, count, passes, every, pass = 0, previous = -1, done = 0](int index) mutable {
        // An index below the previous one means a new reading began; pass stops at passes - 1.
        // With 10 pages and 2 passes, page 9 of the first pass gives done 10, and the next page 0
        // starts pass 1 with done 11.
        if (index < previous && pass + 1 < passes)
            ++pass;
        previous = index;
        // A page read again (the first one, for what heads the table) does not move the bar back.
        done = std::max(done, pass * count + index + 1);
        // Pages between steps only update done, but the last page of a pass always reports.
        if (index % every != 0 && index + 1 != count)
            return;
        const QString label = pass + 1 < passes ? QStringLiteral("Preparando las columnas: página %1 de %2")
                                                : QStringLiteral("Exportando la página %1 de %2");
        // The bar's total covers every pass, so a two-pass export of 10 pages runs to 20.
        progress.step(label.arg(index + 1).arg(count), done, passes * count);
    };
}

// ExportFilters and ExportSuffixes share one order. The filter index chosen in the save dialog
// indexes both and is also cast to ExportFormat.
const QString ExportFilters[] = {
    QStringLiteral("Formato PDF (*.PDF)"),
    QStringLiteral("Formato CSV (*.CSV)"),
    QStringLiteral("Formato Excel (*.XLSX)"),
    QStringLiteral("Formato RTF o Microsoft Word (*.RTF)"),
};
const char* const ExportSuffixes[] = {"pdf", "csv", "xlsx", "rtf"};

enum class Glyph
{
    First,
    Previous,
    Next,
    Last,
    ZoomIn,
    ZoomOut,
    FitWidth,
    FitPage,
    Export,
    Copy,
    PrintAll,
    PrintPage,
    PrintEven,
    PrintOdd,
    Close,
    Printer
};

// Small vector icons drawn here: the platform theme has none for most of these commands.
QIcon makeIcon(Glyph g)
{
    // Drawn at 48 px and scaled by 2, so each glyph is laid out on a 24-unit grid, the toolbar's
    // icon size.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    const QColor ink(40, 60, 90);
    const QColor accent(30, 110, 200);
    QPen pen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // A filled triangle 8 units wide and 12 tall starting at x, pointing right or left.
    auto triangle = [&](double x, bool right) {
        QPainterPath path;
        if (right) {
            path.moveTo(x, 6);
            path.lineTo(x + 8, 12);
            path.lineTo(x, 18);
        } else {
            path.moveTo(x + 8, 6);
            path.lineTo(x, 12);
            path.lineTo(x + 8, 18);
        }
        path.closeSubpath();
        p.fillPath(path, accent);
    };
    // A white page outline; the brush is cleared again so later shapes are not filled white.
    auto sheet = [&](double x, double y, double w, double h) {
        p.setBrush(Qt::white);
        p.setPen(QPen(ink, 1.4));
        p.drawRect(QRectF(x, y, w, h));
        p.setBrush(Qt::NoBrush);
    };
    auto magnifier = [&](bool plus) {
        p.setPen(QPen(ink, 2));
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (plus)
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
    };
    // A printer body between two sheets, with mark written on the lower sheet.
    auto printer = [&](const QString& mark) {
        sheet(7, 3, 10, 7);
        p.setBrush(QColor(200, 210, 225));
        p.setPen(QPen(ink, 1.4));
        p.drawRoundedRect(QRectF(3, 9, 18, 9), 2, 2);
        p.setBrush(Qt::NoBrush);
        sheet(7, 14, 10, 7);
        if (!mark.isEmpty()) {
            QFont f = p.font();
            f.setPixelSize(7);
            f.setBold(true);
            p.setFont(f);
            p.setPen(accent);
            p.drawText(QRectF(7, 14, 10, 7), Qt::AlignCenter, mark);
        }
    };
    switch (g) {
    case Glyph::First:
        p.fillRect(QRectF(5, 6, 2.2, 12), accent);
        triangle(9, false);
        break;
    case Glyph::Previous:
        triangle(8, false);
        break;
    case Glyph::Next:
        triangle(8, true);
        break;
    case Glyph::Last:
        triangle(7, true);
        p.fillRect(QRectF(16.8, 6, 2.2, 12), accent);
        break;
    case Glyph::ZoomIn:
        magnifier(true);
        break;
    case Glyph::ZoomOut:
        magnifier(false);
        break;
    case Glyph::FitWidth:
        sheet(6, 3, 12, 18);
        p.setPen(QPen(accent, 1.8));
        p.drawLine(QPointF(2, 12), QPointF(22, 12));
        p.drawLine(QPointF(2, 12), QPointF(5, 9));
        p.drawLine(QPointF(2, 12), QPointF(5, 15));
        p.drawLine(QPointF(22, 12), QPointF(19, 9));
        p.drawLine(QPointF(22, 12), QPointF(19, 15));
        break;
    case Glyph::FitPage:
        sheet(6, 3, 12, 18);
        p.setPen(QPen(accent, 1.8));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(12, 5), QPointF(9, 8));
        p.drawLine(QPointF(12, 5), QPointF(15, 8));
        p.drawLine(QPointF(12, 19), QPointF(9, 16));
        p.drawLine(QPointF(12, 19), QPointF(15, 16));
        break;
    case Glyph::Export:
        sheet(4, 3, 12, 17);
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(10, 12), QPointF(21, 12));
        p.drawLine(QPointF(21, 12), QPointF(17, 8));
        p.drawLine(QPointF(21, 12), QPointF(17, 16));
        break;
    case Glyph::Copy:
        sheet(3, 3, 11, 14);
        sheet(9, 7, 11, 14);
        break;
    case Glyph::PrintAll:
        printer(QString());
        break;
    case Glyph::PrintPage:
        printer(QStringLiteral("1"));
        break;
    case Glyph::PrintEven:
        printer(QStringLiteral("2"));
        break;
    case Glyph::PrintOdd:
        printer(QStringLiteral("1,3"));
        break;
    case Glyph::Printer:
        printer(QString());
        break;
    case Glyph::Close:
        p.setPen(QPen(QColor(190, 40, 40), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
    // The painter is ended before the pixmap is turned into an icon.
    p.end();
    return QIcon(pm);
}

} // namespace

// The page area: the current page on a grey desk, scrolled and zoomed.
class PageArea : public QScrollArea
{
public:
    // The canvas keeps its own size (not resizable) so that it can be larger than the viewport and
    // scroll, sitting centred at the top.
    explicit PageArea(TPrevisualizar* window) : QScrollArea(window), m_window(window)
    {
        setObjectName(QStringLiteral("pageArea"));
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setFocusPolicy(Qt::StrongFocus);
        setBackgroundRole(QPalette::Dark);
        m_canvas = new Canvas(this);
        setWidget(m_canvas);
        setWidgetResizable(false);
    }

    // Screen pixels per millimetre at the window's zoom; at 100% and 96 dpi that is 96 / 25.4,
    // about 3.78.
    double pxPerMm() const { return m_window->m_zoom / 100.0 * logicalDpiX() / 25.4; }

    // Sizes the canvas to the page at the current zoom plus the grey margin on each side, rounding
    // up so the page is not clipped. A 210 mm page at 3.78 px/mm is 794 px wide, and 818 px with
    // the margins.
    void updateCanvas()
    {
        const QSizeF mm = m_window->m_doc->pageSize();
        const double s = pxPerMm();
        m_canvas->resize(int(std::ceil(mm.width() * s)) + 2 * PageMargin,
                         int(std::ceil(mm.height() * s)) + 2 * PageMargin);
        m_canvas->update();
    }

    // The scroll bars clamp their values, so a step past either end stops there.
    void scrollBy(int dx, int dy)
    {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
        verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
    }

protected:
    // Taking focus on hover lets keys and the wheel act without a click first.
    void enterEvent(QEnterEvent* event) override
    {
        setFocus(Qt::MouseFocusReason);
        QScrollArea::enterEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // Fine-grained wheels and touchpads send parts of a notch: they add up to whole notches.
        m_wheelDelta += event->angleDelta().y();
        // Integer division drops the part of a notch still missing. Three events of 40 make one
        // notch (25 px up) and leave 0. A delta of -50 gives no notch and keeps -50 for later.
        const int notches = m_wheelDelta / 120;
        m_wheelDelta %= 120;
        if (notches != 0)
            scrollBy(0, -notches * ScrollStep);
        // The base wheelEvent is not called, so only the step above scrolls.
        event->accept();
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // Offers the fit and 100% zoom commands built in init.
        m_window->m_pageMenu->popup(event->globalPos());
        event->accept();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        // With a fit chosen, the zoom is worked out again for the new size; with none, refit does
        // nothing.
        m_window->refit();
    }

private:
    class Canvas : public QWidget
    {
    public:
        explicit Canvas(PageArea* area) : QWidget(area), m_area(area)
        {
            // paintEvent fills every exposed pixel itself, so Qt need not clear the background
            // first.
            setAttribute(Qt::WA_OpaquePaintEvent);
        }

    protected:
        void paintEvent(QPaintEvent* event) override
        {
            QPainter p(this);
            p.fillRect(event->rect(), palette().color(QPalette::Dark));
            const TPrevisualizar* w = m_area->m_window;
            // With no pages only the grey desk shows.
            if (w->pageCount() == 0)
                return;
            const QRect page = rect().adjusted(PageMargin, PageMargin, -PageMargin, -PageMargin);
            // A translucent shadow 3 px down and right, then the white sheet over it.
            p.fillRect(page.translated(3, 3), QColor(0, 0, 0, 70));
            p.fillRect(page, Qt::white);
            // m_page counts from 1 while drawPage takes a 0-based index, drawn from the sheet's
            // top-left at the current scale.
            drawPage(p, *w->m_doc, w->m_page - 1, page.topLeft(), m_area->pxPerMm());
        }

        void mousePressEvent(QMouseEvent* event) override
        {
            // A left click alternates between fitting the whole page and fitting its width.
            if (event->button() == Qt::LeftButton)
                ui::guarded([this] { m_area->m_window->pageClicked(); });
        }

    private:
        PageArea* m_area;
    };

    TPrevisualizar* m_window;
    Canvas* m_canvas;
    int m_wheelDelta = 0;
};

// A document laid out already: there is no generator, so layoutComplete holds from the start.
TPrevisualizar::TPrevisualizar(DocumentPtr document, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_doc(std::move(document))
{
    Q_ASSERT(m_doc);
    init();
}

// The document is shared with the generator, which adds pages to it as it lays them out; the
// window only reads it.
TPrevisualizar::TPrevisualizar(std::unique_ptr<ReportGenerator> generator, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_doc(generator->document()), m_generator(std::move(generator))
{
    // The first page before the window shows; the rest once it is up.
    m_generator->layOut(1);
    // init sizes the canvas and the print range from what this first layout produced.
    init();
    startLayout();
}

// Builds the window around m_doc for both constructors.
void TPrevisualizar::init()
{
    // A closed window deletes itself, so the pointer preview() returns is not usable after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TPrevisualizar"));
    // Upper end of the print range. It is the last page known now, at least 1 so that an empty
    // report still has a range, and layoutGrew moves it to the final count.
    m_lastPrint = std::max(1, m_doc->pageCount());

    m_area = new PageArea(this);
    setCentralWidget(m_area);
    // Keys aimed at the scroll area or its viewport reach handleKey through eventFilter first, so
    // arrows and Page keys do the window's steps instead of the scroll area's.
    m_area->installEventFilter(this);
    m_area->viewport()->installEventFilter(this);

    m_pageMenu = new QMenu(this);
    m_pageMenu->setObjectName(QStringLiteral("pageMenu"));
    // Each menu item calls a member slot through ui::guard.
    auto menuItem = [this](const QString& text, void (TPrevisualizar::*slot)()) {
        QAction* a = m_pageMenu->addAction(text);
        connect(a, &QAction::triggered, this, ui::guard([this, slot] { (this->*slot)(); }));
    };
    menuItem(QStringLiteral("Encajar al ancho de la página"), &TPrevisualizar::zoomToWidth);
    menuItem(QStringLiteral("Encargar al alto de la página"), &TPrevisualizar::zoomToPage);
    menuItem(QStringLiteral("Zoom al 100%"), &TPrevisualizar::zoom100);

    buildToolBar();
    m_area->updateCanvas();
    updateIndicator();
    // Without a window manager a maximised state changes nothing: start at the screen's size.
    if (QScreen* s = screen())
        resize(s->availableGeometry().size());
}

TPrevisualizar::~TPrevisualizar() = default;

// Builds the window, shows it maximised and returns it; the window deletes itself when closed.
TPrevisualizar* TPrevisualizar::preview(DocumentPtr document, QWidget* parent)
{
    auto* w = new TPrevisualizar(std::move(document), parent);
    w->showMaximized();
    return w;
}

TPrevisualizar* TPrevisualizar::preview(std::unique_ptr<ReportGenerator> generator, QWidget* parent)
{
    auto* w = new TPrevisualizar(std::move(generator), parent);
    w->showMaximized();
    return w;
}

// Background layout

bool TPrevisualizar::layoutComplete() const
{
    // layoutGrew drops the generator once it finishes, so a null generator also means complete.
    return !m_generator || m_generator->finished();
}

void TPrevisualizar::startLayout()
{
    if (layoutComplete())
        return;
    // Made once. An interval of 0 fires whenever the event loop has nothing pending, so layout
    // slices take turns with input and painting.
    if (!m_layoutTimer) {
        m_layoutTimer = new QTimer(this);
        m_layoutTimer->setInterval(0);
        connect(m_layoutTimer, &QTimer::timeout, this, [this] {
            // A failing layout (the data went away, say) stops and says why; the pages laid out
            // stay on show.
            if (!ui::guarded([this] { layOutSlice(); }) && m_layoutTimer)
                m_layoutTimer->stop();
        });
        m_lastRepaint.start();
    }
    // Also resumes a layout that completeLayout stopped when its progress was cancelled.
    m_layoutTimer->start();
}

void TPrevisualizar::layOutSlice()
{
    QElapsedTimer slice;
    slice.start();
    // Lays out one page at a time until the report ends or 30 ms pass. A slice lays out at least
    // one page, and one slow page can run past the limit since time is checked after each page.
    while (!m_generator->layOut(1) && slice.elapsed() < LayoutSliceMs) {
    }
    layoutGrew();
}

void TPrevisualizar::layoutGrew()
{
    const bool done = layoutComplete();
    // Once complete, the timer stops and the generator goes, freeing its source; the print range's
    // end becomes the final page count.
    if (done) {
        m_layoutTimer->stop();
        m_generator.reset(); // the source and what it holds go with it
        m_lastPrint = std::max(1, m_doc->pageCount());
    }
    updateIndicator();
    // The page on show prints the page count: drawn again now and then as it grows, and at the end.
    if (done || m_lastRepaint.elapsed() >= RepaintMs) {
        m_area->updateCanvas();
        m_lastRepaint.restart();
    }
}

void TPrevisualizar::completeLayout()
{
    if (layoutComplete())
        return;
    // Opens a progress dialog only when pages remain, as the prints do through mayPrint.
    ui::Progress progress(this, QStringLiteral("Reporte: ") + m_doc->title, QStringLiteral("Preparando el reporte..."));
    completeLayout(progress);
}

void TPrevisualizar::completeLayout(ui::Progress& progress)
{
    if (layoutComplete())
        return;
    // Stops the timer so that no background slice runs between the steps of this loop.
    m_layoutTimer->stop();
    // Restarts the timer however this method leaves, by return or by a cancel thrown from the
    // progress dialog; startLayout does nothing once the layout is complete.
    struct Resume
    {
        TPrevisualizar* w;
        ~Resume() { w->startLayout(); } // after a cancel, the layout goes on behind the window
    } resume{this};
    // Lays out 16 pages between steps. The progress gets no total (0, 0) because the final count
    // is not known until the end.
    while (!m_generator->layOut(16))
        progress.step(QStringLiteral("Preparando el reporte: página %1...").arg(m_doc->pageCount()), 0, 0);
    layoutGrew();
}

void TPrevisualizar::buildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Vista previa"));
    bar->setObjectName(QStringLiteral("previewToolBar"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    bar->setFocusPolicy(Qt::NoFocus);

    // slot is any member taking no arguments, QMainWindow::close included, whose bool result is
    // dropped.
    auto add = [&](Glyph glyph, const QString& hint, auto slot) {
        QAction* a = bar->addAction(makeIcon(glyph), hint);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, ui::guard([this, slot] { (this->*slot)(); }));
        return a;
    };
    add(Glyph::First, QStringLiteral("Primera página"), &TPrevisualizar::firstPage);
    add(Glyph::Previous, QStringLiteral("Página anterior"), &TPrevisualizar::previousPage);
    add(Glyph::Next, QStringLiteral("Siguiente Página"), &TPrevisualizar::nextPage);
    add(Glyph::Last, QStringLiteral("Últia Página"), &TPrevisualizar::lastPage);
    bar->addSeparator();
    add(Glyph::ZoomIn, QStringLiteral("Zoom +"), &TPrevisualizar::zoomIn);
    add(Glyph::ZoomOut, QStringLiteral("Zoom -"), &TPrevisualizar::zoomOut);
    bar->addSeparator();
    add(Glyph::FitWidth, QStringLiteral("Zoom al ancho"), &TPrevisualizar::zoomToWidth);
    add(Glyph::FitPage, QStringLiteral("Zoom al alto de página"), &TPrevisualizar::zoomToPage);
    bar->addSeparator();
    add(Glyph::Export, QStringLiteral("Exportar"), &TPrevisualizar::exportReport);
    add(Glyph::Copy, QStringLiteral("Copiar página al portapapeles"), &TPrevisualizar::copyPageToClipboard);
    bar->addSeparator();
    add(Glyph::PrintAll, QStringLiteral("Imprimir todo el reporte"), &TPrevisualizar::printAll);
    add(Glyph::PrintPage, QStringLiteral("Imprimir página actual"), &TPrevisualizar::printCurrentPage);
    add(Glyph::PrintEven, QStringLiteral("Imprimir pares"), &TPrevisualizar::printEven);
    add(Glyph::PrintOdd, QStringLiteral("Imprimir impares"), &TPrevisualizar::printOdd);
    bar->addSeparator();
    add(Glyph::Close, QStringLiteral("Cerrar"), &TPrevisualizar::close);

    // Filled by fillPrinters on the first show; InstantPopup opens the menu on any click of the
    // button.
    m_printerButton = new QToolButton(bar);
    m_printerButton->setObjectName(QStringLiteral("printerButton"));
    m_printerButton->setToolTip(QStringLiteral("Seleccionar Impresora"));
    m_printerButton->setIcon(makeIcon(Glyph::Printer));
    m_printerButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_printerButton->setPopupMode(QToolButton::InstantPopup);
    m_printerButton->setFocusPolicy(Qt::NoFocus);
    m_printerMenu = new QMenu(m_printerButton);
    m_printerButton->setMenu(m_printerMenu);
    // An exclusive group, so checking one printer unchecks the others.
    m_printerGroup = new QActionGroup(this);
    bar->addWidget(m_printerButton);
    bar->addSeparator();

    m_indicator = new QLabel(bar);
    m_indicator->setObjectName(QStringLiteral("pageIndicator"));
    m_indicator->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_indicator);
}

void TPrevisualizar::setPrintSink(PrintSink* sink)
{
    // A sink set after the window shows refills the printer list at once; before that, showEvent
    // does it.
    m_sink = sink;
    if (m_shown)
        fillPrinters();
}

PrintSink& TPrevisualizar::sink() const
{
    // Falls back to printSink() when no sink was set.
    return m_sink ? *m_sink : printSink();
}

QWidget* TPrevisualizar::pageArea() const
{
    return m_area;
}

QString TPrevisualizar::pageIndicator() const
{
    return m_indicator->text();
}

QString TPrevisualizar::selectedPrinter() const
{
    // Gives an empty name when the list is empty, since index 0 is then out of range.
    return m_printers.value(m_printerIndex);
}

void TPrevisualizar::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The rest runs on the first show only.
    if (m_shown)
        return;
    m_shown = true;
    // The window starts fitted to width, so the first page click fits the whole page.
    m_zoomPageNext = true;
    // Printing and exporting are refused until the window has shown.
    m_mayPrint = true;
    goToPage(1);
    setWindowTitle(QStringLiteral("Reporte: ") + m_doc->title);
    if (!(windowState() & Qt::WindowMaximized))
        setWindowState(windowState() | Qt::WindowMaximized);
    // A failure while reading the printers is caught here so the window still finishes showing.
    ui::guarded([this] { fillPrinters(); });
    m_exportFileName = m_doc->title;
    // Starts fitted to width; later size changes refit through PageArea::resizeEvent.
    zoomToWidth();
    m_area->setFocus();
}

void TPrevisualizar::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // Only an accepted close, and only once: m_closed keeps previewClosed from being emitted
    // twice.
    if (event->isAccepted() && !m_closed) {
        m_closed = true;
        // The report's owner closes its data now: nothing is laid out from here on.
        if (m_layoutTimer)
            m_layoutTimer->stop();
        m_generator.reset();
        Q_EMIT previewClosed();
    }
}

void TPrevisualizar::fillPrinters()
{
    m_printers = sink().printers();
    // The sink's default index is clamped into the list. With 3 printers a default of 7 becomes 2,
    // and with none the index is 0.
    m_printerIndex = std::clamp(sink().defaultPrinter(), 0, std::max(0, int(m_printers.size()) - 1));
    m_printerMenu->clear();
    // The group is emptied as well, so that it holds only the actions of the new list.
    for (QAction* a : m_printerGroup->actions())
        m_printerGroup->removeAction(a);
    for (int i = 0; i < m_printers.size(); ++i) {
        QAction* a = m_printerMenu->addAction(m_printers.at(i));
        a->setCheckable(true);
        a->setChecked(i == m_printerIndex);
        m_printerGroup->addAction(a);
        connect(a, &QAction::triggered, this, ui::guard([this, i] { selectPrinter(i); }));
    }
    m_printerButton->setText(selectedPrinter());
}

void TPrevisualizar::selectPrinter(int index)
{
    // Out-of-range indexes are ignored.
    if (index < 0 || index >= m_printers.size())
        return;
    m_printerIndex = index;
    setCurrentPrinter(m_printers.at(index));
    m_printerButton->setText(m_printers.at(index));
    const QList<QAction*> actions = m_printerGroup->actions();
    // Checks the matching menu action too, since printWithSetup also calls this and not only the
    // menu.
    if (index < actions.size())
        actions.at(index)->setChecked(true);
}

// Pages

void TPrevisualizar::updateIndicator()
{
    // An ellipsis while the count still grows.
    m_indicator->setText(QStringLiteral("Pagina %1 de %2").arg(m_page).arg(m_doc->pageCount()) +
                         (layoutComplete() ? QString() : QStringLiteral("…")));
}

void TPrevisualizar::goToPage(int page)
{
    // An out-of-range or unchanged page keeps the current one and only refreshes the indicator.
    // While layout runs, the last page is the last one finished so far.
    if (page >= 1 && page <= m_doc->pageCount() && page != m_page) {
        m_page = page;
        m_area->updateCanvas();
    }
    updateIndicator();
}

void TPrevisualizar::firstPage()
{
    goToPage(1);
}

void TPrevisualizar::previousPage()
{
    // On the first page only the indicator is refreshed.
    if (m_page > 1)
        goToPage(m_page - 1);
    else
        updateIndicator();
}

void TPrevisualizar::nextPage()
{
    goToPage(m_page + 1);
}

void TPrevisualizar::lastPage()
{
    // During background layout this is the last page finished so far, and pressing it again later
    // goes further.
    goToPage(m_doc->pageCount());
}

// Zoom

void TPrevisualizar::applyZoom(int percent, Fit fit)
{
    // Every zoom change passes here. The percent is clamped to 2..2000 and the fit mode recorded,
    // so setZoom ends any fitting.
    m_fit = fit;
    m_zoom = std::clamp(percent, MinZoom, MaxZoom);
    m_area->updateCanvas();
}

void TPrevisualizar::setZoom(int percent)
{
    applyZoom(percent, Fit::None);
}

void TPrevisualizar::zoomIn()
{
    // Steps of 25 up to 300: 290 goes to 300, and a fitted zoom above 300 stays as it is.
    if (m_zoom <= 300)
        setZoom(std::min(m_zoom + 25, 300));
}

void TPrevisualizar::zoomOut()
{
    // Steps of 25 down to 50: 60 goes to 50, and a fitted zoom below 50 stays as it is.
    if (m_zoom >= 50)
        setZoom(std::max(m_zoom - 25, 50));
}

void TPrevisualizar::zoom100()
{
    setZoom(100);
}

void TPrevisualizar::zoomToWidth()
{
    m_fit = Fit::Width;
    refit();
}

void TPrevisualizar::zoomToPage()
{
    m_fit = Fit::Page;
    refit();
}

void TPrevisualizar::refit()
{
    // m_area is null until init creates it, and resize events can arrive before then.
    if (m_fit == Fit::None || !m_area)
        return;
    const QSizeF mm = m_doc->pageSize();
    // 100% is the page at its real size, logicalDpiX / 25.4 pixels per millimetre.
    const double pxPerMmAt100 = m_area->logicalDpiX() / 25.4;
    const int frame = 2 * m_area->frameWidth();
    const double width = m_area->width() - frame - 2 * PageMargin;
    const double height = m_area->height() - frame - 2 * PageMargin;
    int percent;
    if (m_fit == Fit::Width) {
        // The page will be taller than the window: leave room for the vertical scroll bar.
        const double w = width - m_area->verticalScrollBar()->sizeHint().width();
        // A 210 mm page at 96 dpi is 793.7 px at 100%. An area 1200 px wide with a 1 px frame, the
        // margins and a 17 px scroll bar leaves 1157 px, which floors to 145%.
        percent = int(std::floor(w / (mm.width() * pxPerMmAt100) * 100));
    } else {
        // The whole page fits: the smaller of the width and height ratios wins.
        percent = int(std::floor(
            std::min(width / (mm.width() * pxPerMmAt100), height / (mm.height() * pxPerMmAt100)) * 100));
    }
    // Passing m_fit keeps the fit, so later resizes refit again.
    applyZoom(percent, m_fit);
}

void TPrevisualizar::pageClicked()
{
    if (m_zoomPageNext)
        zoomToPage();
    else
        zoomToWidth();
    // The next click does the other fit.
    m_zoomPageNext = !m_zoomPageNext;
}

// Keys

void TPrevisualizar::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QMainWindow::keyPressEvent(event);
}

bool TPrevisualizar::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key so the watched widget does not also act on it.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TPrevisualizar::handleKey(QKeyEvent* event)
{
    // The keypad flag is kept out of the modifiers so that the exact comparisons below still
    // match; it matters only for + and -.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    std::function<void()> action;
    switch (event->key()) {
    case Qt::Key_Home:
        action = [this] { firstPage(); };
        break;
    case Qt::Key_End:
        action = [this] { lastPage(); };
        break;
    case Qt::Key_PageDown:
        action = [this] { nextPage(); };
        break;
    case Qt::Key_PageUp:
        action = [this] { previousPage(); };
        break;
    case Qt::Key_Plus:
        // + and - zoom only from the keypad; other + and - keys are passed on.
        if (keypad)
            action = [this] { zoomIn(); };
        break;
    case Qt::Key_Minus:
        if (keypad)
            action = [this] { zoomOut(); };
        break;
    case Qt::Key_Escape:
        action = [this] { close(); };
        break;
    case Qt::Key_Down:
        action = [this] { m_area->scrollBy(0, ScrollStep); };
        break;
    case Qt::Key_Up:
        action = [this] { m_area->scrollBy(0, -ScrollStep); };
        break;
    case Qt::Key_Right:
        action = [this] { m_area->scrollBy(ScrollStep, 0); };
        break;
    case Qt::Key_Left:
        action = [this] { m_area->scrollBy(-ScrollStep, 0); };
        break;
    case Qt::Key_P:
        // Ctrl alone: Ctrl+Shift+P is not taken here.
        if (mods == Qt::ControlModifier)
            action = [this] { printWithSetup(); };
        break;
    case Qt::Key_G:
        if (mods == Qt::ShiftModifier)
            action = [this] { exportReport(); };
        break;
    default:
        break;
    }
    // Unhandled keys return false so the base class or the watched widget still gets them.
    if (!action)
        return false;
    // The key counts as handled even when its action fails.
    ui::guarded(action);
    return true;
}

// Export and clipboard

void TPrevisualizar::exportReport()
{
    // Refused until the window has shown.
    if (!m_mayPrint) {
        ui::ShowAppMessage(
            QStringLiteral("No puede GUARDAR o EXPORTAR mientras todavía se está cargando el reporte..."));
        return;
    }
    QStringList filters;
    for (const QString& f : ExportFilters)
        filters << f;
    // Every export proposes the report's title as a PDF, in the folder of the last export.
    ui::FileRequest request;
    request.title = QStringLiteral("Exportar reporte");
    request.filterIndex = 0;
    request.defaultSuffix = ui::filterSuffix(filters.at(0));
    request.fileName = ui::fileNameForFilter(m_exportFileName, filters.at(0), filters);
    if (!m_exportFolder.isEmpty())
        request.fileName = QDir(m_exportFolder).filePath(request.fileName);
    request.filter = filters.join(QStringLiteral(";;"));
    const ui::FileAnswer answer = ui::saveFile(this, request);
    if (answer.path.isEmpty())
        return;
    // The chosen filter picks the format, clamped to the four entries.
    const int index = std::clamp(answer.filterIndex, 0, 3);
    // A name left with another format's suffix (or none) gets the chosen format's.
    QString path = answer.path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool known = false;
    for (const char* s : ExportSuffixes)
        known = known || suffix == QLatin1String(s);
    // With PDF chosen, report.csv becomes report.pdf and report becomes report.pdf, but report.v2
    // keeps its name since v2 is no known suffix.
    if (suffix != QLatin1String(ExportSuffixes[index]) && (suffix.isEmpty() || known)) {
        if (!suffix.isEmpty())
            path.chop(suffix.size() + 1);
        path += u'.' + QLatin1String(ExportSuffixes[index]);
    }
    ui::Progress progress(this, QStringLiteral("Exportar reporte"), QStringLiteral("Exportando el reporte..."));
    // Exports need every page, so the rest of the report is laid out first under the same dialog.
    completeLayout(progress);
    // PDF reads each page once; the other formats read twice, as exportSteps handles.
    const int passes = ExportFormat(index) == ExportFormat::Pdf ? 1 : 2;
    PageReadWatch watch(*m_doc, exportSteps(progress, m_doc->pageCount(), passes));
    try {
        printing::exportReport(*m_doc, ExportFormat(index), path);
    } catch (const ui::Cancelled&) {
        // A cancel goes on with a message saying that no file was written.
        throw ui::Cancelled(QStringLiteral("Exportación cancelada: no se escribió ningún archivo."));
    }
    // Remembered only after an export that did not throw.
    m_exportFolder = QFileInfo(path).absolutePath();
}

void TPrevisualizar::copyPageToClipboard()
{
    if (m_doc->pageCount() > 0) {
        auto* mime = new QMimeData;
        // pdfData takes 1-based pages while pageImage takes a 0-based index.
        mime->setData(QStringLiteral("application/pdf"), pdfData(*m_doc, m_page, m_page));
        mime->setImageData(pageImage(*m_doc, m_page - 1, 150));
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    // Focus returns to the page so keys keep working.
    m_area->setFocus();
}

// Printing

bool TPrevisualizar::mayPrint()
{
    // Refused until the window has shown.
    if (!m_mayPrint) {
        ui::ShowAppMessage(
            QStringLiteral("No puede imprimir mientras todavía se está cargando el reporte..."));
        return false;
    }
    // Ranges and page lists need the whole report.
    completeLayout();
    return true;
}

std::function<void(int)> TPrevisualizar::pageSteps(ui::Progress& progress, const QString& label) const
{
    const int count = m_doc->pageCount();
    // One pass of exportSteps: with 450 pages every is 2, so every other page and the last step
    // the bar.
    const int every = std::max(1, count / ProgressSteps);
    return [&progress, label, count, every](int index) {
        if (index % every == 0 || index + 1 == count)
            progress.step(label.arg(index + 1).arg(count), index + 1, count);
    };
}

void TPrevisualizar::runPrint(const PrintJob& job)
{
    // The dialog and the watch live through the whole print call.
    ui::Progress progress(this, QStringLiteral("Imprimir reporte"), QStringLiteral("Imprimiendo el reporte..."));
    PageReadWatch watch(*m_doc, pageSteps(progress, QStringLiteral("Imprimiendo la página %1 de %2")));
    sink().print(this, *m_doc, job);
}

void TPrevisualizar::printRange(int first, int last)
{
    PrintJob job;
    job.printer = selectedPrinter();
    job.first = first;
    job.last = last;
    job.copies = m_copies;
    runPrint(job);
}

void TPrevisualizar::printAll()
{
    if (!mayPrint())
        return;
    // A range is asked for only while the held range spans more than one page. A single page, from
    // a one-page report or a one-page range set in the print setup, prints without asking.
    if (m_firstPrint != m_lastPrint) {
        const QString title = QStringLiteral("Paginas:");
        const auto from = ui::inputText(this, title, QStringLiteral("De la página"), QStringLiteral("1"));
        if (!from)
            return;
        const auto to = ui::inputText(this, title, QStringLiteral("Hasta la página"),
                                      QString::number(m_doc->pageCount()));
        if (!to)
            return;
        // A page number that is not a whole number is refused with the boxes' own message.
        const int first = numbers::parseInteger(*from);
        const int last = numbers::parseInteger(*to);
        const int count = std::max(1, m_doc->pageCount());
        // Clamped into the report and kept for next time. Asking for 0 to 99 of a 12-page report
        // prints 1 to 12, and a "to" below "from" becomes "from".
        m_firstPrint = std::clamp(first, 1, count);
        m_lastPrint = std::clamp(last, m_firstPrint, count);
    }
    printRange(m_firstPrint, m_lastPrint);
}

// Single-page and odd/even prints leave the held range alone, so a later "Imprimir todo el
// reporte" still offers the whole report instead of repeating the last page printed.
void TPrevisualizar::printCurrentPage()
{
    if (!mayPrint())
        return;
    printRange(m_page, m_page);
}

void TPrevisualizar::printEvery(int start)
{
    if (!mayPrint())
        return;
    // One job, so a printer or a PDF file gets them all at once, in order.
    PrintJob job;
    job.printer = selectedPrinter();
    job.copies = m_copies;
    // Starting at 2 on 5 pages gives 2 and 4; printEven on a one-page report finds no page and
    // prints nothing.
    for (int page = start; page <= m_doc->pageCount(); page += 2)
        job.pages.push_back(page);
    if (job.pages.empty())
        return;
    job.first = job.pages.front();
    job.last = job.pages.back();
    runPrint(job);
}

void TPrevisualizar::printEven()
{
    printEvery(2);
}

void TPrevisualizar::printOdd()
{
    printEvery(1);
}

void TPrevisualizar::printWithSetup()
{
    if (!mayPrint())
        return;
    PrintJob job;
    job.printer = selectedPrinter();
    job.first = m_firstPrint;
    job.last = m_lastPrint;
    job.copies = m_copies;
    // A cancelled setup prints nothing and changes nothing.
    if (!sink().setup(this, *m_doc, job))
        return;
    // The printer chosen in the dialog becomes the window's printer only when it is in the list.
    const int index = m_printers.indexOf(job.printer);
    if (index >= 0)
        selectPrinter(index);
    m_copies = std::max(1, job.copies);
    // A range from the dialog is kept only when it starts at 1 or more and does not end before it
    // starts; its end is cut to the page count.
    if (job.first >= 1 && job.last >= job.first) {
        m_firstPrint = job.first;
        m_lastPrint = std::min(job.last, std::max(1, m_doc->pageCount()));
    }
    // Runs with the held range, which stays as before when the dialog's range was refused.
    PrintJob run = job;
    run.first = m_firstPrint;
    run.last = m_lastPrint;
    runPrint(run);
}

} // namespace velmora::printing
