#pragma once

#include "ui/DatasetModel.h"

#include <QColor>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QTableView;
class QWidget;

namespace velmora {

// Colours of the shared striped grid painter, set once when the main window is first shown.
struct StripeColors
{
    QColor evenBackground;
    QColor evenText;
    QColor oddBackground;
    QColor oddText;
    QColor currentBackground;
    QColor currentText;
};
StripeColors& stripeColors();

// Dynamic properties a window sets (to true) on a grid that handles title clicks or keys itself, so
// that PrepareFormControls leaves that part alone. A grid with a colour hook of its own keeps it.
inline constexpr char OwnTitleClickProperty[] = "OwnTitleClick";
inline constexpr char OwnKeyDownProperty[] = "OwnKeyDown";

// Wires the shared grid and edit-box behaviour into every control of `container` that has not been
// given its own: for grids (QTableView over a ui::DatasetModel) whose dynamic property "Tag" is 0 or
// unset — wheel paging, title-click sort, striped painting, Enter saves and moves on; for line edits —
// select-all on entering, focus on click; for memos — focus on click. Runs on every showing without
// piling up.
void PrepareFormControls(QWidget* container);

// Widens each visible column of the grid, once, to show its title whole and its values (up to a
// sensible width), so no title reads "Fecha de Ingres". Widths the window set stay as the least.
void fitGridColumns(QTableView* grid);
// Keeps the columns of the grid up to the one of `field` in view whatever the grid's width (the
// quantity of a line beside its code and description): the columns before it that are wider than
// their titles give up room as needed, their values then ending in "…". The other columns keep their
// widths; fitGridColumns widens within the same rule.
void keepColumnsInView(QTableView* grid, const QString& field);
// fitGridColumns for every grid inside `container`.
void fitGridColumnsIn(QWidget* container);

// The grid mouse-wheel handling: wheel down moves the grid's dataset two rows forward, up two back.
void attachGridWheel(QAbstractItemView* grid);

// The Enter handling of PrepareFormControls, for grids that get no other shared behaviour: saves a
// pending change of the grid's dataset and moves to the next row (staying on the last one).
void attachGridEnter(QAbstractItemView* grid);

// The striped painting of PrepareFormControls, as a colour hook (uses stripeColors()).
void stripedPainting(const Dataset& ds, int row, bool current, ui::CellColors& colors);

// The fixed striped painter windows call from their own grid painting: white / RGB FAF6FA by record
// number, the current row RGB A2A0A2 with white text.
void PaintStripedRow(const Dataset& ds, int row, bool current, ui::CellColors& colors);

// Lets a grid's colour hook show on the current row instead of the selection highlight. Windows with
// a colour hook of their own call it; PrepareFormControls does it for the striped grids.
void useRowColors(QAbstractItemView* grid);

struct GridEditOptions
{
    // Fields typed only while their row is new: codes that other rows refer to.
    QStringList fixedOnceSaved;
    // Runs before the deletion question; throws (RuleError) to refuse the deletion.
    std::function<void(Dataset&)> beforeDelete;
};

// In-place editing of a grid over an editable dataset with the standard keys: typing or F2 edits the
// cell, Insert (or Down on the last row) starts a new row, Delete asks "¿Eliminar el registro?" and
// deletes, Escape discards the row's pending change. The row is saved when the cursor leaves it.
void attachGridEditing(QTableView* grid, const GridEditOptions& options = {});

// Hands what an open cell editor holds to the dataset (before the window saves or closes).
void commitGridEditor(QAbstractItemView* grid);

} // namespace velmora
