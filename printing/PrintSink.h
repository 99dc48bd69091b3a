#pragma once

#include "printing/PageModel.h"

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace velmora::printing {

// One print job: pages first..last, 1-based and inclusive (0 and 0: the whole report), or when
// `pages` is not empty exactly those pages, in ascending order (odd or even pages).
struct PrintJob
{
    QString printer;
    int first = 0;
    int last = 0;
    int copies = 1;
    std::vector<int> pages;
};

// Where print jobs go. The system sink drives real printers; tests install one that records the
// jobs, so the preview's print commands are checked without a printer.
class PrintSink
{
public:
    virtual ~PrintSink() = default;
    // The installed printers in the system's order; never empty (see pdfPrinterName()).
    virtual QStringList printers() = 0;
    // Index into printers() of the printer to preselect.
    virtual int defaultPrinter() = 0;
    // The printer set-up of a report (printer, copies, range); false when cancelled.
    virtual bool setup(QWidget* parent, const ReportDocument& doc, PrintJob& job) = 0;
    virtual void print(QWidget* parent, const ReportDocument& doc, const PrintJob& job) = 0;
};

// The sink in force: the system one unless a test installed another.
PrintSink& printSink();
// Installs a sink (not owned); nullptr restores the system one.
void setPrintSink(PrintSink* sink);

// The entry offered when the system has no printer: printing then writes a PDF file into
// pdfFolder() and says where.
QString pdfPrinterName();

// Where PDF files go when there is no printer: the documents folder unless set (tests).
QString pdfFolder();
void setPdfFolder(const QString& folder);
// A file name in `folder` not yet taken: "<base> <date and time>.pdf", numbered when needed.
QString uniquePdfPath(const QString& folder, const QString& base);
// The pages of a job (its range or its list) as a report of their own, for outputs that take
// a whole report.
ReportDocument jobPages(const ReportDocument& doc, const PrintJob& job);

// The printer last chosen in a preview window; the program's other printouts use it too.
QString currentPrinter();
void setCurrentPrinter(const QString& name);

} // namespace velmora::printing
