/*
 * Saves what the user typed in a catalogue grid before its dialog closes: the cell editor is
 * committed, then an open dataset in edit is checked back to browse mode, reporting success.
 */
#include "catalogues/CatalogueGrid.h"

#include "app/FormControls.h"
#include "data/Dataset.h"
#include "ui/AppMessage.h"

namespace velmora {

bool saveBeforeClosing(QAbstractItemView* grid, Dataset* ds)
{
    commitGridEditor(grid);
    if (!ds->isOpen() || !ds->isEditing())
        return true;
    return ui::guarded([ds] { ds->checkBrowseMode(); });
}

} // namespace velmora
