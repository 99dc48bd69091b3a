#pragma once

#include "printing/PageModel.h"

class QIODevice;

namespace velmora::printing {

// Writes pages `first`..`last` (1-based, inclusive, within the document) as a PDF of the standard
// Type 1 fonts: texts stay texts, placed where the painter would draw them, at a fraction of the
// cost of going through QPdfWriter. Throws PrintError when the device refuses the bytes.
void writePdfDocument(QIODevice& device, const ReportDocument& doc, int first, int last);

} // namespace velmora::printing
