/*
 * Keeps each asset line's DeprecAcum equal to the sum of its depreciation ledger rows. makeLedger
 * opens the ledger of the current line and installs the save hook of recomputeOnSave, so each
 * saved row calls recomputeLine inside the save's transaction. removeRow deletes a row and
 * recomputes inside its own Transaction. recomputeLine rethrows any failure, so whichever
 * transaction surrounds it is not committed.
 */
#include "depreciation/LedgerRules.h"

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Money.h"

namespace velmora::ledger {

namespace {
const QString kLedgerMask = QStringLiteral("###,##0.0000;(###,##0.0000);  -  ");
}

Dataset* makeLedger(Dataset& lines, QObject* parent)
{
    auto* ds =
        Dataset::make(lines.database(), "QDep",
                      QStringLiteral("select * from DeprecAcum where Codigo = :CODDETALLE order by ANIO"),
                      parent, QStringLiteral("DeprecAcum"));
    ds->setFieldFormat(QStringLiteral("DeprecAcum"), kLedgerMask, QStringLiteral("###.0000"));
    ds->setFieldFormat(QStringLiteral("Revaluaciones"), kLedgerMask);
    ds->setFieldReadOnly(QStringLiteral("ANIO"));
    ds->setMaster(&lines, QStringLiteral("CODDETALLE"), QStringLiteral("CODDETALLE"),
                  QStringLiteral("Codigo"));
    recomputeOnSave(*ds, lines);
    return ds;
}

void recomputeLine(Dataset& lines, int codigo)
{
    // The sum is read before the line is checked. A null result gives 0 through toLongLong, so a
    // line whose ledger sums to nothing gets a DeprecAcum of zero.
    const QVariant sda = lines.database().scalar(
        QStringLiteral(
            "select sum(DeprecAcum) as sda from DeprecAcum where Codigo = :codigo group by Codigo"),
        {{QStringLiteral("codigo"), codigo}});
    if (!lines.isOpen() || lines.currentRow() < 0 || lines.integer(QStringLiteral("CODDETALLE")) != codigo)
        return;
    const bool wasEditing = lines.isEditing();
    const QVariant before = lines.value(QStringLiteral("DeprecAcum"));
    try {
        lines.edit();
        lines.setMoney(QStringLiteral("DeprecAcum"), Money::fromUnits(sda.toLongLong()));
        lines.post();
    } catch (...) {
        // A pending edit of the user's stays; only the new sum goes.
        if (lines.isEditing()) {
            // The user's unsaved field value is put back, while the edit itself stays open; an
            // edit started here is cancelled instead.
            if (wasEditing)
                lines.setValue(QStringLiteral("DeprecAcum"), before);
            else
                lines.cancel();
        }
        throw;
    }
}

void recomputeOnSave(Dataset& ledger, Dataset& lines)
{
    ledger.setPostInTransaction(true);
    // The lambda keeps a reference to `lines`, so that Dataset must outlive `ledger` and its hook.
    ledger.afterPost = [&lines](Dataset& ds) { recomputeLine(lines, ds.integer(QStringLiteral("Codigo"))); };
}

void removeRow(Dataset& ledger, Dataset& lines)
{
    if (!ledger.isOpen() || ledger.isEmpty())
        return;
    // A row still being inserted exists only on screen. Cancelling it needs no transaction and no
    // recomputation.
    if (ledger.state() == Dataset::State::Insert) {
        ledger.cancel(); // never saved: the line has nothing to recompute
        return;
    }
    const int codigo = ledger.integer(QStringLiteral("Codigo"));
    try {
        Transaction tx(ledger.database());
        ledger.remove();
        recomputeLine(lines, codigo);
        tx.commit();
    } catch (...) {
        // The row is still in the file: show it again. The first error is the one reported.
        try {
            ledger.refresh();
        } catch (...) {
        }
        throw;
    }
}

} // namespace velmora::ledger
