#pragma once

#include "printing/ReportDefinition.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStringList>

#include <vector>

namespace velmora::printing {

// Text measurement in millimetres, done on a fixed high-resolution reference so that the line
// breaks chosen when the report is generated are the same on screen, paper and PDF.
namespace text {

// The QFont of a fontSpec at `pointSize` (callers scale it to their device).
QFont qfont(const FontSpec& fontSpec, double pointSize);
// Distance between two lines of the font, mm.
double lineHeight(const FontSpec& fontSpec);
double width(const QString& text, const FontSpec& fontSpec);
// The text as printed in a box of widthMm that cuts it: whole as it is when it fits, else cut at a
// character boundary and ended with an ellipsis, within widthMm.
QString elide(const QString& text, const FontSpec& fontSpec, double widthMm);
// Room kept free at the right of a cut text, so it never touches the next column.
constexpr double cutGapMm = 1.0;
// The font and its metrics on the reference device, in that device's pixels; `mmPerPixel`
// converts them. Writers that place text themselves use these to land where the painter would.
const QFont& referenceFont(const FontSpec& fontSpec);
const QFontMetricsF& referenceMetrics(const FontSpec& fontSpec);
QPaintDevice* referenceDevice();
constexpr double mmPerPixel = 25.4 / 1200.0;
// Breaks text into lines no wider than widthMm (hard line breaks kept). `hardBreakAfter`, when
// given, receives for each line whether the text's own line break follows it.
QStringList wrap(const QString& text, const FontSpec& fontSpec, double widthMm,
                 std::vector<bool>* hardBreakAfter = nullptr);

} // namespace text

} // namespace velmora::printing
