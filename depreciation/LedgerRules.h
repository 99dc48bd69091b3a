#pragma once

class QObject;

namespace velmora {

class Dataset;

// The depreciation ledger of an asset line is the source of its accumulated depreciation: a saved
// or deleted ledger row and the line's recomputation are written together or not at all.
namespace ledger {

// The ledger rows of the current line of `lines` (detail of its `CODDETALLE`, by `ANIO`), editable,
// each save recomputing the line (recomputeOnSave).
Dataset* makeLedger(Dataset& lines, QObject* parent);

// Sets the line's `DeprecAcum` to the sum of its ledger rows and saves it (the line's own save rule
// sets `ImporteNeto`). `lines` must stand on the line `codigo`; otherwise nothing is written. When
// the save fails the line shows what it held before.
void recomputeLine(Dataset& lines, int codigo);

// Every save of a row of `ledger` recomputes its line in `lines` in the same transaction.
void recomputeOnSave(Dataset& ledger, Dataset& lines);

// Deletes the current ledger row and recomputes its line in one transaction; on failure the row
// is read back and the error goes on to the caller.
void removeRow(Dataset& ledger, Dataset& lines);

} // namespace ledger
} // namespace velmora
