#pragma once

#include "app/Tamdi.h"

class QDateEdit;
class QPushButton;
class QTableView;

namespace velmora {

class Dataset;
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

    QDateEdit* dtDel = nullptr;
    QDateEdit* dtAl = nullptr;
    QPushButton* btnActualizar = nullptr;
    QPushButton* btnImprimirIngresos = nullptr;
    QTableView* G1 = nullptr;
    ui::DatasetModel* G1Model = nullptr;

    void Actualizar();
    void ImprimirIngresos();

protected:
    void closing() override;

private:
    void periodChanged();
};

} // namespace velmora
