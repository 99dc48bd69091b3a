#pragma once

class QAbstractItemView;

namespace velmora {

class Dataset;

// Before a catalogue grid dialog closes: what the user typed in the row under the cursor is saved,
// as leaving the row would. False (the error shown, the row still in edit) when the save fails.
bool saveBeforeClosing(QAbstractItemView* grid, Dataset* ds);

} // namespace velmora
