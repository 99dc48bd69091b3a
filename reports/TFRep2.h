#pragma once

#include "app/Tamdi.h"
#include "reports/TRInventarioOrd.h"

class QGroupBox;
class QPushButton;

namespace velmora {

// The report catalogue: the user picks an inventory report and sees it in the preview window.
class TFRep2 : public Tamdi
{
    Q_OBJECT
public:
    explicit TFRep2(QWidget* parent = nullptr);

    QGroupBox* gbNoFungibles = nullptr;
    QGroupBox* gbFungibles = nullptr;
    QGroupBox* gbIndistinto = nullptr;
    QPushButton* btnActualizar = nullptr;

    // The catalogue button that prints `member`.
    QPushButton* button(InventoryMember member) const;
    QPushButton* btnCategorizado = nullptr;

    void printMember(InventoryMember member);
    // "Inventario Categorizado": asks for the date, then previews.
    void InventarioCategorizadoClick();
    // "Actualizar antes de imprimir".
    void ActualizarClick();

private:
    QPushButton* m_buttons[8] = {};
};

// Sets IMPORTE = CANTIDAD × COSTO on every asset line, in one transaction; an empty quantity or cost
// leaves an empty IMPORTE.
void recomputeImportes(Database& db);

} // namespace velmora
