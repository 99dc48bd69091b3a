#pragma once

#include "app/Tamdi.h"

class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace velmora {

class Dataset;
class PeriodPicker;
namespace ui {
class DatasetModel;
}

// The transfer listing: the user finds the operated transfers of a period and prints one transfer
// form or the period list.
class TFBCambios : public Tamdi
{
    Q_OBJECT
public:
    explicit TFBCambios(QWidget* parent = nullptr);
    ~TFBCambios() override;

    Dataset* QCAM = nullptr;

    PeriodPicker* periodo = nullptr;
    QPushButton* btnActualizar = nullptr;
    QPushButton* btnImprimirFicha = nullptr;
    QPushButton* btnImprimirCambios = nullptr;
    QTableView* G1 = nullptr;
    ui::DatasetModel* G1Model = nullptr;
    QPlainTextEdit* mmOBSERVACIONES = nullptr;

    // Reads the list again for the period shown; a change of either date does it too.
    void Actualizar();
    void ImprimirFicha();
    void ImprimirCambios();

protected:
    void closing() override;
};

} // namespace velmora
