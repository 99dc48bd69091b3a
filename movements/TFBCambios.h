#pragma once

#include "movements/PeriodListingWindow.h"

class QPlainTextEdit;
class QPushButton;

namespace velmora {

class Dataset;

// The transfer listing: the user finds the operated transfers of a period and prints one transfer
// form or the period list.
class TFBCambios : public PeriodListingWindow
{
    Q_OBJECT
public:
    explicit TFBCambios(QWidget* parent = nullptr);
    ~TFBCambios() override;

    Dataset* QCAM = nullptr;

    QPushButton* btnImprimirFicha = nullptr;
    QPushButton* btnImprimirCambios = nullptr;
    QPlainTextEdit* mmOBSERVACIONES = nullptr;

    void ImprimirFicha();
    void ImprimirCambios();
};

} // namespace velmora
