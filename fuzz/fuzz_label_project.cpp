// The label project reader, and the printing of every project it accepts, under libFuzzer.

#include "printing/LabelEngine.h"
#include "printing/LabelProject.h"
#include "printing/PageRenderer.h"
#include "printing/ReportSource.h"

#include <QApplication>

using namespace velmora::printing;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Text is measured with real fonts, which need the application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_label_project";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LabelProject project;
    try {
        project = parseLabelProject(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                    QStringLiteral("fuzz.Rav"));
    } catch (const LabelProjectError&) {
        return 0;
    }
    for (const LabelReport& report : project.reports) {
        MemorySource rows({QStringLiteral("CODIGO"), QStringLiteral("CODTARJETA"),
                           QStringLiteral("DESCRIPCION"), QStringLiteral("LOCALIZACION")});
        rows.addRow({QStringLiteral("010100000114"), 7, QStringLiteral("ESCRITORIO DE MADERA"),
                     QStringLiteral("BODEGA")});
        rows.addRow({QString(), 0, QString(), QString()});
        LabelSettings settings;
        settings.copies = 2;
        const LabelRun run = generateLabels(report, rows, settings);
        // An accepted project always prints: a refusal here is a fault of the reader's checks.
        if (pdfData(*run.doc).isEmpty())
            __builtin_trap();
    }
    return 0;
}
