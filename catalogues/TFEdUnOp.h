#pragma once

#include "catalogues/RecordDialog.h"

namespace velmora {

// The user corrects the name of the current operating unit or adds new units.
class TFEdUnOp : public RecordDialog
{
    Q_OBJECT
public:
    explicit TFEdUnOp(QWidget* parent = nullptr);

    // The one dialog of the program, made on first use.
    static TFEdUnOp* instance();
    // The unit editor as its callers use it: on OK the current unit row is saved again (which re-reads
    // the unit list behind the lookups), otherwise its pending change is discarded. True on OK.
    static bool execute();

protected:
    Dataset* records() const override;
    bool isComplete(const Dataset& unit) const override;
};

} // namespace velmora
