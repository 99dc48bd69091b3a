#pragma once

#include "printing/PageModel.h"
#include "printing/ReportDefinition.h"
#include "printing/ReportSource.h"

#include <QDateTime>

#include <memory>

namespace velmora::printing {

struct GenerateOptions
{
    // The "printed at" date-time of the system data items; now when left invalid.
    QDateTime printTime;
    // Keeps each finished page packed (packPage) instead of as primitives: a long report's pages
    // then take a few KB each, and outputs unpack a page when they draw or write it.
    bool packPages = false;
};

// A report laid out a few pages at a time, so that its first pages can be shown (and the user can
// page through them) while the rest is still being laid out. The document grows by whole pages;
// its `complete` is set once the last page is done. The source is read forward, once.
class ReportGenerator
{
public:
    // `source` must outlive the generator.
    ReportGenerator(const ReportDefinition& definition, ReportSource& source, const GenerateOptions& options = {});
    // The generator keeps the source (and frees it with itself).
    ReportGenerator(const ReportDefinition& definition, std::unique_ptr<ReportSource> source,
                    const GenerateOptions& options = {});
    ~ReportGenerator();
    ReportGenerator(const ReportGenerator&) = delete;
    ReportGenerator& operator=(const ReportGenerator&) = delete;

    // Lays out until at least `pages` more pages are finished (it stops after a whole row, so
    // sometimes one more) or the report ends; true once the report is complete.
    bool layOut(int pages);
    // Lays out the rest of the report.
    void finish();
    bool finished() const;
    // Pages finished so far.
    int pageCount() const;
    std::shared_ptr<ReportDocument> document() const;

private:
    class Layout;
    std::unique_ptr<ReportSource> m_source;
    std::unique_ptr<Layout> m_layout;
};

// Lays the bands of `definition` out over the rows of `source`, reading each row once:
//  - the page header on every page (on the first one only if asked), the title band once under it,
//    the column header on every page, the page footer at the foot of every page (the last one only
//    if asked);
//  - group headers when a group's value changes (outer changes break the inner groups too), group
//    footers when the group ends, reading the group's last row;
//  - one detail band per row followed by its child band; the summary after the last row;
//  - with no rows every band except the detail and its child still prints once.
// A band that no longer fits above the page footer moves to the next page.
// Hooks run on the definition's copy: changes they make to items last until the report ends.
// The whole report at once (a ReportGenerator run to its end).
std::shared_ptr<ReportDocument> generateReport(const ReportDefinition& definition, ReportSource& source,
                                               const GenerateOptions& options = {});

// The printed text of a value read as `item` reads it (type, mask, formatter). Exposed so that
// callers composing texts in hooks print values the way the engine does.
QString formatValue(const Item& item, const QVariant& value);

} // namespace velmora::printing
