/*
 * Decides where a report's pages go through one process-wide sink, which is the system sink unless
 * another has been installed. The sink lists printers, runs the print set-up dialog, and prints or
 * writes a PDF. setup keeps the QPrinter it configured, and the next print call takes it over and
 * uses it once. When no printer is installed, a PDF printer name is offered instead, and print
 * saves a timestamped file in a configurable folder and tells the user where. The current printer
 * name and the PDF folder live in function-local statics shared by every caller.
 */
#include "printing/PrintSink.h"

#include "printing/PageRenderer.h"
#include "printing/PrintError.h"
#include "ui/AppMessage.h"
#include "ui/Modal.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

namespace velmora::printing {

namespace {

QString& currentPrinterStorage()
{
    static QString name;
    return name;
}

class SystemPrintSink final : public PrintSink
{
public:
    QStringList printers() override
    {
        // With no system printer installed, the list holds just the PDF name, so it is never
        // empty.
        QStringList names = QPrinterInfo::availablePrinterNames();
        if (names.isEmpty())
            names << pdfPrinterName();
        return names;
    }

    int defaultPrinter() override
    {
        const QStringList names = printers();
        // A remembered current printer comes first, then the system default; if neither is listed,
        // index 0 is returned.
        int i = names.indexOf(currentPrinter());
        if (i < 0)
            i = names.indexOf(QPrinterInfo::defaultPrinterName());
        return std::max(0, i);
    }

    bool setup(QWidget* parent, const ReportDocument& doc, PrintJob& job) override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The PDF name, or a name the system no longer reports, opens the dialog with PDF output
        // selected.
        if (job.printer == pdfPrinterName() || QPrinterInfo::printerInfo(job.printer).isNull())
            printer->setOutputFormat(QPrinter::PdfFormat);
        else
            printer->setPrinterName(job.printer);
        printer->setDocName(doc.title);
        printer->setCopyCount(job.copies);
        printer->setFromTo(job.first, job.last);
        QPrintDialog dialog(printer.get(), parent);
        // Clamped to at least 1 so that a document with no pages still gives the dialog a valid
        // range.
        dialog.setMinMax(1, std::max(1, doc.pageCount()));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (ui::execDialog(&dialog) != QDialog::Accepted)
            return false;
        if (printer->outputFormat() == QPrinter::PdfFormat)
            job.printer = pdfPrinterName();
        else
            job.printer = printer->printerName();
        job.copies = printer->copyCount();
        // Only an explicit page range changes first and last; any other range keeps the job's
        // previous values.
        if (printer->printRange() == QPrinter::PageRange) {
            job.first = printer->fromPage();
            job.last = printer->toPage();
        }
        // Held until the next print call, which moves it out, so a second print starts without it.
        m_prepared = std::move(printer);
        return true;
    }

    void print(QWidget* parent, const ReportDocument& doc, const PrintJob& job) override
    {
        // A printer prepared by the set-up dialog (it may hold a chosen output file) serves once.
        std::unique_ptr<QPrinter> printer = std::move(m_prepared);
        // A dialog-prepared printer with an output file is printed to directly, whatever
        // job.printer says.
        if (printer && !printer->outputFileName().isEmpty()) {
            if (job.pages.empty())
                printPages(doc, *printer, job.first, job.last);
            else
                printPages(jobPages(doc, job), *printer);
            return;
        }
        if (job.printer == pdfPrinterName()) {
            // No printer: the job goes whole into one PDF file, and the user is told where.
            const QString folder = pdfFolder();
            if (!QDir().mkpath(folder))
                throw PrintError(QStringLiteral("No se pudo crear la carpeta \"%1\" para guardar el reporte.")
                                     .arg(folder));
            QString base = doc.title.simplified();
            // Strips characters that Windows forbids in file names; a title left empty becomes
            // "Reporte".
            base.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
            const QString path = uniquePdfPath(folder, base.isEmpty() ? QStringLiteral("Reporte") : base);
            // A range is written from the report itself, so the pages it reads show in the progress.
            if (job.pages.empty())
                writePdf(doc, path, job.first, job.last);
            else
                writePdf(jobPages(doc, job), path);
            const QFileInfo info(path);
            ui::ShowAppMessage(
                QStringLiteral("No hay una impresora instalada. El reporte se guardó en el archivo "
                               "\"%1\" de la carpeta \"%2\".")
                    .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())),
                ui::Buttons::Ok, ui::Icon::Information);
            return;
        }
        const QPrinterInfo info = QPrinterInfo::printerInfo(job.printer);
        if (info.isNull())
            throw PrintError(QStringLiteral("La impresora \"%1\" no está disponible.").arg(job.printer));
        // The prepared printer is reused only when it names the same printer; otherwise a fresh
        // one is built from info, and the other dialog settings are not carried over.
        if (!printer || printer->printerName() != job.printer)
            printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer->setDocName(doc.title);
        // Copies are clamped to at least 1.
        printer->setCopyCount(std::max(1, job.copies));
        if (job.pages.empty())
            printPages(doc, *printer, job.first, job.last);
        else
            printPages(jobPages(doc, job), *printer);
    }

private:
    std::unique_ptr<QPrinter> m_prepared;
};

SystemPrintSink& systemSink()
{
    static SystemPrintSink sink;
    return sink;
}

PrintSink* installed = nullptr;

} // namespace

PrintSink& printSink()
{
    // The installed sink is not owned here; setPrintSink(nullptr) brings back the system sink.
    return installed ? *installed : systemSink();
}

void setPrintSink(PrintSink* sink)
{
    installed = sink;
}

QString pdfPrinterName()
{
    return QStringLiteral("Imprimir a archivo PDF");
}

QString& pdfFolderStorage()
{
    static QString folder;
    return folder;
}

QString pdfFolder()
{
    // An empty stored folder means the documents location, or the home folder if that is unknown.
    if (!pdfFolderStorage().isEmpty())
        return pdfFolderStorage();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

void setPdfFolder(const QString& folder)
{
    pdfFolderStorage() = folder;
}

QString uniquePdfPath(const QString& folder, const QString& base)
{
    // The stamp has one-second resolution, so the loop numbers any collisions: "Ventas
    // <stamp>.pdf", then "Ventas <stamp> (2).pdf", then "(3)", and so on.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString name = base + u' ' + stamp;
    QString path = QDir(folder).filePath(name + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1 (%2).pdf").arg(name).arg(n));
    return path;
}

ReportDocument jobPages(const ReportDocument& doc, const PrintJob& job)
{
    ReportDocument out;
    out.title = doc.title;
    out.page = doc.page;
    out.printTime = doc.printTime;
    out.fonts = doc.fonts;
    out.images = doc.images;
    out.imageFiles = doc.imageFiles;
    out.masks = doc.masks;
    // Packed pages are copied as they are; they print the report's page count, not the job's.
    out.printedPageCount = doc.printedPageCount > 0 ? doc.printedPageCount : doc.pageCount();
    out.packDictionary = doc.packDictionary;
    std::vector<int> pages = job.pages;
    if (pages.empty()) {
        // A last of 0 or less means the end of the document, and first is raised to 1; with 10
        // pages, first 3 and last 0 give pages 3 to 10.
        const int last = job.last > 0 ? std::min(job.last, doc.pageCount()) : doc.pageCount();
        for (int p = std::max(1, job.first); p <= last; ++p)
            pages.push_back(p);
    }
    // Numbers outside 1..pageCount are skipped without error, and a repeated number is copied
    // again. Numbers past doc.pages index packedPages: with 4 pages and 3 packed ones, page 6 is
    // packedPages[1].
    for (int p : pages)
        if (p >= 1 && p <= doc.pageCount())
        {
            if (size_t(p - 1) < doc.pages.size())
                out.pages.push_back(doc.pages[size_t(p - 1)]);
            else
                out.packedPages.push_back(doc.packedPages[size_t(p - 1) - doc.pages.size()]);
        }
    return out;
}

QString currentPrinter()
{
    return currentPrinterStorage();
}

void setCurrentPrinter(const QString& name)
{
    currentPrinterStorage() = name;
}

} // namespace velmora::printing
