#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

// The user edits the current employee of the selected unit or adds employees to it.
class TFEmp : public QDialog
{
    Q_OBJECT
public:
    explicit TFEmp(QWidget* parent = nullptr);

    // The one dialog of the program, made on first use.
    static TFEmp* instance();
    // The employee editor as its callers use it: on OK a change still pending is saved, otherwise it
    // is discarded. True on OK.
    static bool execute();

    QLineEdit* edNombre = nullptr;
    QPlainTextEdit* mmDireccion = nullptr;
    QLineEdit* edTelefonos = nullptr;
    QComboBox* cbPuesto = nullptr;
    QPushButton* btnPuestos = nullptr;
    QLineEdit* edCodigo = nullptr;
    QComboBox* cbUnidad = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnAgregar = nullptr;
    QPushButton* btnCancelar = nullptr;

    void OKClick();
    void AgregarClick();
    void PuestosClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool save();
    void updateCodeBox();
};

} // namespace velmora
