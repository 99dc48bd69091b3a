#pragma once

#include "movements/PeriodListingWindow.h"

class QPlainTextEdit;
class QPushButton;

namespace velmora {

class Dataset;

// Disposal prints: the user looks up the disposals operated in a period and prints one document's
// request form or the list of the period.
class TFImpBajas : public PeriodListingWindow
{
    Q_OBJECT
public:
    explicit TFImpBajas(QWidget* parent = nullptr);
    ~TFImpBajas() override;

    Dataset* Qbajas = nullptr;
    Dataset* QEmp = nullptr;
    Dataset* QUni = nullptr;

    QPushButton* btnImprimirFicha = nullptr;
    QPushButton* btnImprimirCambios = nullptr;
    QPlainTextEdit* mmJUSTIFICACION = nullptr;

    void ImprimirFicha();
    void ImprimirCambios();

protected:
    void closing() override;
};

} // namespace velmora
