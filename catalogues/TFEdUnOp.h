#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace velmora {

// The user corrects the name of the current operating unit or adds new units.
class TFEdUnOp : public QDialog
{
    Q_OBJECT
public:
    explicit TFEdUnOp(QWidget* parent = nullptr);

    // The one dialog of the program, made on first use.
    static TFEdUnOp* instance();
    // The unit editor as its callers use it: on OK the current unit row is saved again (which re-reads
    // the unit list behind the lookups), otherwise its pending change is discarded. True on OK.
    static bool execute();

    QLineEdit* edCodigo = nullptr;
    QLineEdit* edNombre = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnAgregar = nullptr;
    QPushButton* btnCancelar = nullptr;

    void OKClick();
    void AgregarClick();

private:
    bool save();
    void updateCodeBox();
};

} // namespace velmora
