/*
 * Turns the rows of a data grid into tab-separated clipboard text. CopiarGrid first blocks
 * repaints and shows a wait cursor. It then fetches every dataset row, builds the text with
 * gridCopyText, and returns the dataset to its first row. gridCopyText writes the visible column
 * titles in capitals, then one line per row, where plainText converts each stored value by its
 * field type rather than by the grid's display format.
 */
#include "depreciation/CopiarGrid.h"

#include "data/Dataset.h"
#include "data/Dates.h"
#include "ui/DatasetModel.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>
#include <QTableView>

namespace velmora {

namespace {

// Only ASCII a-z is raised, so accented letters stay as they are: "Año" becomes "AñO".
QString capitalsAtoZ(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

// Cursor and display updates come back however the copy ends.
class BusyGrid
{
public:
    // The constructor and destructor pair up, so an exception thrown while fetching or building
    // text still restores repaints and the cursor.
    explicit BusyGrid(QTableView* grid) : m_grid(grid)
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_grid->setUpdatesEnabled(false);
    }
    ~BusyGrid()
    {
        m_grid->setUpdatesEnabled(true);
        QGuiApplication::restoreOverrideCursor();
    }

private:
    QTableView* m_grid;
};

} // namespace

QString plainText(const Dataset& ds, int row, const QString& fieldName)
{
    if (!ds.hasField(fieldName))
        return QString();
    const Field& f = ds.field(fieldName);
    const QVariant v = ds.valueAt(row, fieldName);
    if (!v.isValid() || v.isNull())
        return QString();
    switch (f.type) {
    case FieldType::Money: {
        QString t = Money::fromVariant(v).toString();
        // Trailing zeros are trimmed only after a decimal point, so "1200" stays intact while
        // "1234.50" becomes "1234.5" and "12.00" becomes "12".
        if (t.contains(u'.')) {
            while (t.endsWith(u'0'))
                t.chop(1);
            if (t.endsWith(u'.'))
                t.chop(1);
        }
        return t;
    }
    case FieldType::Double:
        // Uses 15 significant digits in shortest form, so 0.1 prints as "0.1" and not as its full
        // binary expansion.
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Date:
        return dates::engineText(dates::fromStored(v));
    case FieldType::Bool:
        return v.toBool() ? QStringLiteral("Verdadero") : QStringLiteral("Falso");
    default:
        return v.toString();
    }
}

QString gridCopyText(QTableView* grid)
{
    auto* model = qobject_cast<ui::DatasetModel*>(grid->model());
    if (!model)
        return QString();
    Dataset* ds = model->dataset();
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return QString();
    const int columns = model->columnCount();
    QString header;
    for (int c = 0; c < columns; ++c) {
        if (grid->isColumnHidden(c))
            continue;
        if (c > 0)
            header += u'\t';
        header += capitalsAtoZ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    header += QStringLiteral("\r\n");

    QStringList lines;
    for (int r = 0; r < ds->rowCount(); ++r) {
        // The header is glued to the front of row 0. An empty dataset has already returned an
        // empty string above, so in that case no header is written either.
        QString line = r == 0 ? header : QString();
        for (int c = 0; c < columns; ++c) {
            if (grid->isColumnHidden(c))
                continue;
            if (c > 0)
                line += u'\t';
            line += plainText(*ds, r, model->column(c).field);
        }
        lines << line;
    }
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return text;
}

void CopiarGrid(QTableView* grid)
{
    BusyGrid busy(grid);
    auto* model = qobject_cast<ui::DatasetModel*>(grid->model());
    Dataset* ds = model ? model->dataset() : nullptr;
    if (ds && ds->isOpen()) {
        ds->checkBrowseMode();
        // Every row goes to the clipboard, also those the grid has not read yet.
        ui::fetchAllWithProgress(grid->window(), *ds, QStringLiteral("Copiar"));
    }
    const QString text = gridCopyText(grid);
    // Fetching every row moves the dataset's cursor, so it is put back on the first row once the
    // text is built.
    if (ds && ds->isOpen() && !ds->isEmpty())
        ds->first();
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard is cleared first, so an empty grid leaves it empty rather than holding earlier
    // content.
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace velmora
