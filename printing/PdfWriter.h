#pragma once

#include "printing/PageModel.h"

class QIODevice;

namespace velmora::printing {

// How the letters of a PDF are drawn.
enum class PdfFonts
{
    // The files of the fonts the preview measures with, embedded as subsets: every letter is shown
    // and read back exactly, alike on every machine. A font whose file cannot be embedded falls
    // back to Standard.
    Embedded,
    // The standard Type 1 fonts of every PDF reader, with Windows-1252 codes: the smallest file;
    // other letters are drawn as outlines with their text kept invisible underneath.
    Standard,
};

// Writes pages `first`..`last` (1-based, inclusive, within the document) as a PDF: texts stay
// texts, placed where the painter would draw them, at a fraction of the cost of going through
// QPdfWriter. Throws PrintError when the device refuses the bytes.
void writePdfDocument(QIODevice& device, const ReportDocument& doc, int first, int last,
                      PdfFonts fonts = PdfFonts::Embedded);

} // namespace velmora::printing
