#pragma once

#include "printing/PageModel.h"
#include "printing/PrintSink.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace velmora::test {

// What zbarimg reads in a picture, sorted: the real check that a scanner gets the codes back.
inline QStringList zbarCodes(const QString& imagePath, const QString& symbology = QStringLiteral("code128"))
{
    QProcess zbar;
    QStringList args{QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable")};
    if (!symbology.isEmpty())
        args << QStringLiteral("-S%1.enable").arg(symbology);
    args << imagePath;
    zbar.start(QStringLiteral("zbarimg"), args);
    zbar.waitForFinished(120000);
    QStringList codes = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& c : codes)
        c = c.trimmed();
    codes.sort();
    return codes;
}

inline QStringList zbarCodes(const QImage& image, const QString& symbology = QStringLiteral("code128"))
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("labels.png"));
    image.save(path);
    return zbarCodes(path, symbology);
}

// Every page of a PDF rendered at 300 dpi and read by zbarimg.
inline QStringList zbarPdf(const QString& pdf)
{
    QTemporaryDir dir;
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf,
                       dir.filePath(QStringLiteral("page"))});
    QStringList codes;
    for (const QString& png : QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        codes << zbarCodes(dir.filePath(png));
    codes.sort();
    return codes;
}

// Print jobs recorded instead of printed; the printer list is the test's.
class RecordingSink final : public printing::PrintSink
{
public:
    explicit RecordingSink(QStringList names) : m_names(std::move(names)) {}

    QStringList printers() override { return m_names; }
    int defaultPrinter() override { return 0; }
    bool setup(QWidget*, const printing::ReportDocument&, printing::PrintJob&) override { return true; }
    void print(QWidget*, const printing::ReportDocument& doc, const printing::PrintJob& job) override
    {
        jobs.push_back(job);
        docs.push_back(std::make_shared<printing::ReportDocument>(doc));
    }

    std::vector<printing::PrintJob> jobs;
    std::vector<std::shared_ptr<printing::ReportDocument>> docs;

private:
    QStringList m_names;
};

// Installs a sink for the scope of a test.
struct SinkScope
{
    explicit SinkScope(printing::PrintSink& sink) { printing::setPrintSink(&sink); }
    ~SinkScope() { printing::setPrintSink(nullptr); }
};

// Texts of each label of a document (a label is a detail band), joined by '|'.
inline QStringList labelTexts(const printing::ReportDocument& doc)
{
    QStringList out;
    for (const printing::Page& p : doc.pages)
        for (const printing::BandRecord& b : p.bands)
            out << doc.bandTexts(p, b).join(u'|');
    return out;
}

} // namespace velmora::test
