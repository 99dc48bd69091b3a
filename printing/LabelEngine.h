#pragma once

#include "printing/LabelProject.h"
#include "printing/PageModel.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace velmora::printing {

class ReportSource;

// How the label engine prints, whatever the project says.
struct LabelSettings
{
    QString jobTitle = QStringLiteral("Etiquetas codigo de barras");
    // Printer alignment: every label moves right by the left margin (mm) and is scaled around the
    // engine's origin. Positions in the project are measured from that origin.
    double leftMargin = 2.0;
    double scaleX = 100; // percent
    double scaleY = 100;
    // Each label is printed this many times, side by side on the sheet.
    int copies = 1;
};

struct LabelRun
{
    std::shared_ptr<ReportDocument> doc;
    int labels = 0;
    // Labels printed with a mark where their barcode would be, and why (one line per code).
    int marked = 0;
    QStringList problems;
};

// Lays out one label per row of `source` (times the copies) on the report's sheets. Each label is a
// detail band of the page model, so the exporters write one line per label.
LabelRun generateLabels(const LabelReport& report, ReportSource& source, const LabelSettings& settings,
                        const QImage& logo = {});

// The file targets of the engine.
enum class LabelFileFormat
{
    Pdf,  // "Adobe Acrobat (PDF)"
    Html, // "Web Page (HTML)": texts and barcodes at their places
    Rtf,  // "Rich Text Format (RTF)": the texts of each label
    Text  // "Plain Text (TXT)": texts on a grid of 10 characters per inch and 6 lines per inch
};
// Throws PrintError when the file cannot be written.
void exportLabels(const ReportDocument& doc, LabelFileFormat format, const QString& path);

// The program's label engine: it reads its project file the first time a label report runs and
// keeps it for the rest of the session (a file replaced on disk is read at the next start).
class LabelEngine
{
public:
    QString projectFile;
    LabelSettings settings;
    // The data connections a report may name, by name; not owned.
    std::map<QString, ReportSource*> connections;
    QImage logo;

    // The project, read on first use; throws LabelProjectError.
    const LabelProject& project();
    bool isProjectLoaded() const { return m_project.has_value(); }

    // Runs a report straight to the default printer, or to a PDF file when the system has no
    // printer, and tells the user through the application's message box what went wrong or where
    // the file is. Returns whether anything was printed.
    bool execute(const QString& reportName, QWidget* parent = nullptr);

    // The file written by the last run that had no printer.
    QString lastPdfFile() const { return m_lastPdf; }

    // Where labels go when there is no printer: the user's documents folder unless set.
    static QString pdfFolder();
    static void setPdfFolder(const QString& folder);

private:
    void output(QWidget* parent, const ReportDocument& doc, const QString& reportName);

    std::optional<LabelProject> m_project;
    QString m_loadedFrom;
    QString m_lastPdf;
};

// The program's one label engine.
LabelEngine& labelEngine();

} // namespace velmora::printing
