#pragma once

#include "movements/PeriodListingWindow.h"

class QPushButton;

namespace velmora {

class Dataset;

// Additions: the user sees the assets that entered the inventory in a period and prints them.
class TFBIngresos : public PeriodListingWindow
{
    Q_OBJECT
public:
    explicit TFBIngresos(QWidget* parent = nullptr);
    ~TFBIngresos() override;

    Dataset* QCAM = nullptr;

    QPushButton* btnImprimirIngresos = nullptr;

    void ImprimirIngresos();
};

} // namespace velmora
