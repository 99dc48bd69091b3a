#pragma once

#include "printing/Barcode.h"
#include "printing/PrintError.h"
#include "printing/ReportDefinition.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::printing {

// A label project: the label layouts ("reports") the program prints by name, read from a JSON
// file kept next to the program. The format is documented in docs/label-project.md.

// What a malformed, missing or unreadable project is reported with; the text names the file and
// says what is wrong and where.
class LabelProjectError : public PrintError
{
public:
    using PrintError::PrintError;
};

enum class LabelItemKind
{
    Barcode, // the barcode of a field, optionally with its text underneath
    Field,   // the text of a field
    Text,    // fixed text
    Line,
    Frame,
    Logo // the company logo, when the company has one
};

struct LabelItem
{
    LabelItemKind kind = LabelItemKind::Text;
    // Position and size inside the label, mm. Lines run from (x, y) to (x + w, y + h).
    QRectF rect;
    QString field;
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wrap = false; // wrapped into the box's lines, else cut at the box

    Symbology symbology = Symbology::Code128;
    double moduleWidth = 0.33; // largest X dimension, mm; narrower when a long code needs it
    double moduleHeight = 0;   // bar height, mm; 0: the box's height less the text's
    bool humanReadable = true;

    double penWidth = 0.2;

    // Bar height and the height of the text under it, mm.
    double barHeight() const;
    double textHeight() const;
};

// Labels across and down a page, from the engine's origin; a roll is one across and one down.
struct SheetLayout
{
    int across = 1;
    int down = 1;
    double left = 0;
    double top = 0;
    double gapAcross = 0;
    double gapDown = 0;

    int perPage() const { return across * down; }
};

struct LabelReport
{
    QString name;
    QString data; // the data connection whose rows it prints, one label per row
    PageSetup page;
    QSizeF labelSize;
    SheetLayout sheet;
    std::vector<LabelItem> items;

    // Where label n (0-based) of a run falls: its page, and its top-left corner on that page.
    struct Place
    {
        int page = 0;
        int row = 0;
        int column = 0;
        QPointF origin;
    };
    Place place(int n) const;
};

struct LabelProject
{
    static constexpr int FormatVersion = 1;

    QString path;
    int version = FormatVersion;
    std::vector<LabelReport> reports;

    // The report with that name (case as written), or nullptr.
    const LabelReport* report(const QString& name) const;
};

// The fields a label may print: the columns the card editor hands over.
const QStringList& labelFields();

// Reads and checks a project file; throws LabelProjectError.
LabelProject loadLabelProject(const QString& path);
// Parses project text; `path` only names the file in messages.
LabelProject parseLabelProject(const QByteArray& json, const QString& path);

} // namespace velmora::printing
