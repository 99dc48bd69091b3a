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

// Disposal prints: the user looks up the disposals operated in a period and prints one document's
// request form or the list of the period.
class TFImpBajas : public Tamdi
{
    Q_OBJECT
public:
    explicit TFImpBajas(QWidget* parent = nullptr);
    ~TFImpBajas() override;

    Dataset* Qbajas = nullptr;
    Dataset* QEmp = nullptr;
    Dataset* QUni = nullptr;

    PeriodPicker* periodo = nullptr;
    QPushButton* btnActualizar = nullptr;
    QPushButton* btnImprimirFicha = nullptr;
    QPushButton* btnImprimirCambios = nullptr;
    QTableView* G1 = nullptr;
    ui::DatasetModel* G1Model = nullptr;
    QPlainTextEdit* mmJUSTIFICACION = nullptr;

    // Reads the list again for the period shown; a change of either date does it too.
    void Actualizar();
    void ImprimirFicha();
    void ImprimirCambios();

protected:
    void closing() override;
};

} // namespace velmora
