/*
 * setupReadOnlyGrid sets up a table view with no editing, one whole row selected at a time, and no
 * sorting by header. It turns off wrapping and row numbers, makes each row the font height plus 6
 * pixels, and hands the current-row colouring to useRowColors.
 */
#include "cards/GridSetup.h"

#include "app/FormControls.h"

#include <QHeaderView>
#include <QTableView>

namespace velmora {

void setupReadOnlyGrid(QTableView* grid)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSortingEnabled(false);
    grid->setWordWrap(false);
    // Row height follows the font: a 15-pixel font gives 21-pixel rows.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setHighlightSections(false);
    useRowColors(grid);
}

} // namespace velmora
