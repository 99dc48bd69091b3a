#include "printing/PrintSink.h"

#include "printing/PageRenderer.h"
#include "printing/PrintError.h"
#include "ui/Modal.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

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
        QStringList names = QPrinterInfo::availablePrinterNames();
        if (names.isEmpty())
            names << pdfPrinterName();
        return names;
    }

    int defaultPrinter() override
    {
        const QStringList names = printers();
        int i = names.indexOf(currentPrinter());
        if (i < 0)
            i = names.indexOf(QPrinterInfo::defaultPrinterName());
        return std::max(0, i);
    }

    bool setup(QWidget* parent, const ReportDocument& doc, PrintJob& job) override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (job.printer == pdfPrinterName() || QPrinterInfo::printerInfo(job.printer).isNull())
            printer->setOutputFormat(QPrinter::PdfFormat);
        else
            printer->setPrinterName(job.printer);
        printer->setDocName(doc.title);
        printer->setCopyCount(job.copies);
        printer->setFromTo(job.first, job.last);
        QPrintDialog dialog(printer.get(), parent);
        dialog.setMinMax(1, std::max(1, doc.pageCount()));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (ui::execDialog(&dialog) != QDialog::Accepted)
            return false;
        if (printer->outputFormat() == QPrinter::PdfFormat)
            job.printer = pdfPrinterName();
        else
            job.printer = printer->printerName();
        job.copies = printer->copyCount();
        if (printer->printRange() == QPrinter::PageRange) {
            job.first = printer->fromPage();
            job.last = printer->toPage();
        }
        m_prepared = std::move(printer);
        return true;
    }

    void print(QWidget* parent, const ReportDocument& doc, const PrintJob& job) override
    {
        // A printer prepared by the set-up dialog (it may hold a chosen output file) serves once.
        std::unique_ptr<QPrinter> printer = std::move(m_prepared);
        if (printer && !printer->outputFileName().isEmpty()) {
            printPages(doc, *printer, job.first, job.last);
            return;
        }
        if (job.printer == pdfPrinterName()) {
            ui::FileRequest request;
            request.title = QStringLiteral("Imprimir a archivo PDF");
            request.fileName = doc.title;
            request.filter = QStringLiteral("Formato PDF (*.PDF)");
            request.defaultSuffix = QStringLiteral("PDF");
            const ui::FileAnswer answer = ui::saveFile(parent, request);
            if (answer.path.isEmpty())
                return;
            writePdf(doc, answer.path, job.first, job.last);
            return;
        }
        const QPrinterInfo info = QPrinterInfo::printerInfo(job.printer);
        if (info.isNull())
            throw PrintError(QStringLiteral("La impresora \"%1\" no está disponible.").arg(job.printer));
        if (!printer || printer->printerName() != job.printer)
            printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer->setDocName(doc.title);
        printer->setCopyCount(std::max(1, job.copies));
        printPages(doc, *printer, job.first, job.last);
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

QString currentPrinter()
{
    return currentPrinterStorage();
}

void setCurrentPrinter(const QString& name)
{
    currentPrinterStorage() = name;
}

} // namespace velmora::printing
