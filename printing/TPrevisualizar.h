#pragma once

#include "printing/PageModel.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QTimer;

namespace velmora::ui {
class Progress;
}
class QActionGroup;
class QLabel;
class QMenu;
class QToolButton;

namespace velmora::printing {

class PageArea;
class PrintSink;
class ReportGenerator;
struct PrintJob;

// The preview of a generated report: the user pages through it, zooms, copies a page, exports
// it and prints all, some or single pages.
class TPrevisualizar : public QMainWindow
{
    Q_OBJECT

public:
    explicit TPrevisualizar(DocumentPtr document, QWidget* parent = nullptr);
    // A report still to be laid out: the window shows its first page at once and lays out the
    // rest behind it, a slice at a time between the user's own events, the page count growing;
    // closing the window stops it.
    explicit TPrevisualizar(std::unique_ptr<ReportGenerator> generator, QWidget* parent = nullptr);
    ~TPrevisualizar() override;

    // Opens a new preview of `document` without blocking; the window deletes itself when closed.
    static TPrevisualizar* preview(DocumentPtr document, QWidget* parent = nullptr);
    static TPrevisualizar* preview(std::unique_ptr<ReportGenerator> generator, QWidget* parent = nullptr);

    // Whether every page of the report is laid out.
    bool layoutComplete() const;
    // Lays out the rest of the report now, in the progress dialog; throws ui::Cancelled when the
    // user stops it (the layout then goes on behind the window).
    void completeLayout();

    // Print jobs go to this sink (not owned) instead of the program's one.
    void setPrintSink(PrintSink* sink);

    const ReportDocument& document() const { return *m_doc; }
    int currentPage() const { return m_page; }
    int pageCount() const { return m_doc->pageCount(); }
    int zoom() const { return m_zoom; }
    QString pageIndicator() const;
    // The range "Imprimir todo el reporte" prints without asking when first equals last.
    int firstPrintPage() const { return m_firstPrint; }
    int lastPrintPage() const { return m_lastPrint; }
    QString selectedPrinter() const;
    QWidget* pageArea() const;

public Q_SLOTS:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    // Pages outside the report are ignored.
    void goToPage(int page);

    void zoomIn();
    void zoomOut();
    void setZoom(int percent);
    void zoomToWidth();
    void zoomToPage();
    void zoom100();

    void exportReport();
    void copyPageToClipboard();

    void printAll();
    void printCurrentPage();
    void printEven();
    void printOdd();
    // Ctrl+P: the printer set-up, then the range held, without asking for it.
    void printWithSetup();
    void selectPrinter(int index);

Q_SIGNALS:
    // The preview is closing: the report's owner may close its data.
    void previewClosed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PageArea;
    enum class Fit
    {
        None,
        Width,
        Page
    };

    void init();
    void layOutSlice();
    void layoutGrew();
    void startLayout();
    void buildToolBar();
    void fillPrinters();
    bool handleKey(QKeyEvent* event);
    void updateIndicator();
    void applyZoom(int percent, Fit fit);
    void refit();
    void pageClicked();
    bool mayPrint();
    void completeLayout(ui::Progress& progress);
    // Reports every page an output reads in `progress` (label with %1 page and %2 count), a few
    // hundred steps whatever the report's length; stops the output when the user cancels.
    std::function<void(int)> pageSteps(ui::Progress& progress, const QString& label) const;
    void runPrint(const PrintJob& job);
    void printRange(int first, int last);
    void printEvery(int start);
    PrintSink& sink() const;

    DocumentPtr m_doc;
    std::unique_ptr<ReportGenerator> m_generator; // while pages are still to be laid out
    QTimer* m_layoutTimer = nullptr;
    QElapsedTimer m_lastRepaint;
    PageArea* m_area = nullptr;
    QLabel* m_indicator = nullptr;
    QToolButton* m_printerButton = nullptr;
    QMenu* m_printerMenu = nullptr;
    QActionGroup* m_printerGroup = nullptr;
    QMenu* m_pageMenu = nullptr;
    PrintSink* m_sink = nullptr;

    int m_page = 1;
    int m_zoom = 100;
    Fit m_fit = Fit::Width;
    bool m_zoomPageNext = true; // which zoom the next click on the page applies
    bool m_mayPrint = false;    // set when the window is shown
    bool m_shown = false;
    bool m_closed = false;
    int m_firstPrint = 1;
    int m_lastPrint = 1;
    int m_copies = 1;
    QStringList m_printers;
    int m_printerIndex = 0;
    QString m_exportFileName; // the report's title, proposed by every export
    QString m_exportFolder;   // where the last export went
};

} // namespace velmora::printing
