#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class TemplateDocument;
struct Fr3Element;

// Conventions of the template format: units, numbers, colours, fonts and kinds of element.
namespace Fr3 {

constexpr double kPxPerMm = 96.0 / 25.4;

enum class Kind
{
    Other,
    Report,
    Page,
    DialogPage,
    DataPage,
    Band,
    Memo,
    Line,
    Shape,
    Picture,
    Barcode,
    Subreport,
    CheckBox,
    Unknown
};

Kind kindOf(const QString& tag);
bool isBand(const QString& tag);
QString bandTitle(const QString& tag); // short Spanish name of the band kind

// Numbers are written with the decimal separator of the machine that saved them, mostly a comma.
double toNumber(const QString& text, double fallback = 0);
QString fromNumber(double value, QChar separator);
// The separator to write into `element`'s attribute `name`: the one it already has, else the
// one the document uses most.
QChar separatorFor(const TemplateDocument& doc, int element, const QString& name);

// Colours are Windows TColor numbers (0x00BBGGRR); clNone and system colours have no RGB.
constexpr qint64 kClNone = 0x1FFFFFFF;
bool colorIsNone(const QString& text);
QColor toColor(const QString& text, const QColor& fallback);
QString fromColor(const QColor& color);

// The font an element prints with: its own Font.* attributes, else its parent's.
QFont fontOf(const TemplateDocument& doc, int element);
QColor fontColorOf(const TemplateDocument& doc, int element);

QString styleText(int style); // Font.Style bits
QString frameText(int typ);   // Frame.Typ bits

} // namespace Fr3
