#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class TFMain;

// The user keeps the organisation's name, address, tax number, telephones and logo.
class TFDat : public QWidget
{
    Q_OBJECT
public:
    // Made by the menu command; it frames itself as a child window of `main`.
    explicit TFDat(TFMain& main);

    QLineEdit* edRazonSocial = nullptr;
    QLineEdit* edDireccion = nullptr;
    QLineEdit* edNit = nullptr;
    QLineEdit* edTelefonos = nullptr;
    QLabel* imgLogo = nullptr;
    QPushButton* btnGuardar = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnImagen = nullptr;

    void GuardarClick();
    void CancelarClick();
    void CambiarImagenClick();
};

} // namespace velmora
