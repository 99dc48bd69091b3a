#pragma once

#include "printing/PageModel.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace velmora::printing {

// One block of running text: a heading, a paragraph, an item of a list or a picture.
struct FlowBlock
{
    enum Kind
    {
        Title,     // a chapter's title: starts a new page
        Heading,   // a section's heading
        Paragraph,
        ListItem,  // `marker` ("•", "3.") hangs left of the text
        Picture,
    };
    Kind kind = Paragraph;
    QString text;
    QString marker;
    QImage image;
};

// Lays running text out over pages of the report page model, so that a document written as text
// (a manual, a note) prints, previews and exports like any report. Each page carries a footer with
// the document's title and page number; each block is one band of the page.
std::shared_ptr<ReportDocument> layoutFlow(const QString& title, const std::vector<FlowBlock>& blocks,
                                           const PageSetup& page = {});

} // namespace velmora::printing
