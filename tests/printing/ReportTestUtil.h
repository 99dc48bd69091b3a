#pragma once

#include "printing/PageModel.h"

#include <QStringList>

namespace velmora::test {

// Short names of the bands of a page, in print order: "PH T CH GH0 D C GF0 S PF".
inline QString bandKinds(const printing::Page& page)
{
    using printing::BandKind;
    QStringList out;
    for (const printing::BandRecord& b : page.bands) {
        switch (b.kind) {
        case BandKind::PageHeader:
            out << QStringLiteral("PH");
            break;
        case BandKind::Title:
            out << QStringLiteral("T");
            break;
        case BandKind::ColumnHeader:
            out << QStringLiteral("CH");
            break;
        case BandKind::GroupHeader:
            out << QStringLiteral("GH%1").arg(b.level);
            break;
        case BandKind::Detail:
            out << QStringLiteral("D");
            break;
        case BandKind::Child:
            out << QStringLiteral("C");
            break;
        case BandKind::GroupFooter:
            out << QStringLiteral("GF%1").arg(b.level);
            break;
        case BandKind::Summary:
            out << QStringLiteral("S");
            break;
        case BandKind::PageFooter:
            out << QStringLiteral("PF");
            break;
        }
    }
    return out.join(u' ');
}

// Texts of every band of a kind across the report, each band's texts joined by '|'.
inline QStringList bandTexts(const printing::ReportDocument& doc, printing::BandKind kind)
{
    QStringList out;
    for (const printing::Page& p : doc.pages)
        for (const printing::BandRecord& b : p.bands)
            if (b.kind == kind)
                out << doc.bandTexts(p, b).join(u'|');
    return out;
}

} // namespace velmora::test
