#include "app/FormControls.h"

namespace velmora {

StripeColors& stripeColors()
{
    static StripeColors colors{QColor(0xF9, 0xEC, 0xEE), Qt::black, Qt::white, Qt::black, Qt::white, Qt::black};
    return colors;
}

// PrepareFormControls, attachGridWheel, stripedPainting and PaintStripedRow are being written.
void PrepareFormControls(QWidget*) {}
void attachGridWheel(QAbstractItemView*) {}
void stripedPainting(const Dataset&, int, bool, ui::CellColors&) {}
void PaintStripedRow(const Dataset&, int, bool, ui::CellColors&) {}

} // namespace velmora
