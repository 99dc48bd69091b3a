#pragma once

#include "printing/ReportDefinition.h"

#include <QRectF>
#include <QStringList>

namespace velmora::printing {

struct CompanyBlockStyle
{
    QString family = QStringLiteral("Arial");
    double pointSize = 8;
    // Long texts shrink down to this size before they wrap.
    double minPointSize = 6;
    bool bold = true;
    Qt::Alignment alignment = Qt::AlignRight;
    // Distance between two one-line texts when there is room for it, mm.
    double rowPitch = 4.2;
};

// Adds the company's texts (name, address, phones, in that order; empty ones are skipped) to
// `band` as labels inside `area` (band coordinates, mm), one under the other. A text wider than
// the area first shrinks down to the style's minimum size, then wraps; lines that would fall below
// the area's foot are dropped, the last one kept ending in "…". Nothing is ever drawn outside
// `area`, so a report keeps the block off its title by giving it the width right of the title.
// Returns the foot of the last text added (band coordinates), or area.top() when none was.
double addCompanyBlock(Band& band, const QRectF& area, const QStringList& texts,
                       const CompanyBlockStyle& style = {});

} // namespace velmora::printing
