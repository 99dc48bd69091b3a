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
std::shared_ptr<ReportDocument> generateReport(const ReportDefinition& definition, ReportSource& source,
                                               const GenerateOptions& options = {});

// The printed text of a value read as `item` reads it (type, mask, formatter). Exposed so that
// callers composing texts in hooks print values the way the engine does.
QString formatValue(const Item& item, const QVariant& value);

} // namespace velmora::printing
