#pragma once

#include "app/Tamdi.h"

class QPushButton;
class QTableView;

namespace velmora {

class Dataset;
class PeriodPicker;
namespace ui {
class DatasetModel;
}

// Additions: the user sees the assets that entered the inventory in a period and prints them.
class TFBIngresos : public Tamdi
{
    Q_OBJECT
public:
    explicit TFBIngresos(QWidget* parent = nullptr);
    ~TFBIngresos() override;

    Dataset* QCAM = nullptr;

    PeriodPicker* periodo = nullptr;
    QPushButton* btnActualizar = nullptr;
    QPushButton* btnImprimirIngresos = nullptr;
    QTableView* G1 = nullptr;
    ui::DatasetModel* G1Model = nullptr;

    // Reads the list again for the period shown; a change of either date does it too.
    void Actualizar();
    void ImprimirIngresos();

protected:
    void closing() override;
};

} // namespace velmora
