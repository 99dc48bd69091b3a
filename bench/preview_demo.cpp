// Opens sample reports in the preview window, or writes them to PDF, for looking at the output.
//
//   velmora_preview_demo [--card] [--rows N] [--pdf FILE] [--quit-after MS]

#include "bench/SampleReports.h"
#include "printing/PageRenderer.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

using namespace velmora;

// Builds one sample report, then either writes it as a PDF and exits, or shows it in the preview
// window until that window closes.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption card(QStringLiteral("card"),
                            QStringLiteral("The responsibility card instead of the inventory."));
    QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("Rows."), QStringLiteral("N"),
                            QStringLiteral("300"));
    QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("Write a PDF and quit."),
                           QStringLiteral("FILE"));
    QCommandLineOption quit(QStringLiteral("quit-after"), QStringLiteral("Close after MS milliseconds."),
                            QStringLiteral("MS"));
    parser.addOptions({card, rows, pdf, quit});
    parser.process(app);

    const QByteArray logo = bench::sampleLogo();
    std::shared_ptr<printing::ReportDocument> doc;
    // --card builds the responsibility card over in-memory rows; otherwise the inventory by unit
    // is built over generated assets. Both use --rows (300 by default) and the same logo.
    if (parser.isSet(card)) {
        printing::MemorySource src = bench::cardRows(parser.value(rows).toInt());
        doc = printing::generateReport(bench::responsibilityCard(logo), src);
    } else {
        bench::GeneratedAssets src(parser.value(rows).toInt());
        doc = printing::generateReport(bench::inventoryByUnit(logo), src);
    }
    // With --pdf no window opens, and the program returns 0 without starting the event loop.
    if (parser.isSet(pdf)) {
        printing::writePdf(*doc, parser.value(pdf));
        return 0;
    }
    auto* w = printing::TPrevisualizar::preview(doc);
    // The connection is queued, so the application quits only after the close handling has
    // returned to the event loop.
    QObject::connect(w, &printing::TPrevisualizar::previewClosed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    if (parser.isSet(quit))
        QTimer::singleShot(parser.value(quit).toInt(), w, &QWidget::close);
    return app.exec();
}
