#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace velmora {

class Dataset;

// The asset editor: the user edits one asset line of a responsibility card, or adds new lines to it.
class TFEdAc : public QDialog
{
    Q_OBJECT
public:
    explicit TFEdAc(QWidget* parent = nullptr);
    ~TFEdAc() override;

    // The one editor of the program, created on first use and shown again whenever needed.
    static TFEdAc* instance();

    // Inputs set by the caller before showing: the line to show (0 or a missing number shows none)
    // and the card new lines are added to.
    int codigodetalle = 0;
    int codtarjeta = 0;

    Dataset* DTAR = nullptr;

    QLineEdit* edCODIGO = nullptr;
    QLineEdit* edDESCRIPCION = nullptr;
    QLineEdit* edLOCALIZACION = nullptr;
    QLineEdit* edCODCLASI = nullptr;
    QComboBox* cbCLASIFICACION = nullptr;
    QLineEdit* edCANTIDAD = nullptr;
    QLineEdit* edCOSTO = nullptr;
    QLineEdit* edIMPORTE = nullptr;
    QCheckBox* chkFUNGIBLE = nullptr;
    QCheckBox* chkDEPRECIABLE = nullptr;
    QCheckBox* chkOPERADO = nullptr;
    QLineEdit* edPORDEPREC = nullptr;
    QLineEdit* edVALORRESCATE = nullptr;
    QLineEdit* edFECHAINGRESO = nullptr;
    QLineEdit* edDEPRECDESDE = nullptr;
    QToolButton* btnCalFECHAINGRESO = nullptr;
    QToolButton* btnCalDEPRECDESDE = nullptr;
    QPlainTextEdit* mmNOTAS = nullptr;
    QLineEdit* edDeprecAcum = nullptr;
    QLineEdit* edRevalAcum = nullptr;
    QLineEdit* edImporteNeto = nullptr;
    QLineEdit* edDeprecAnterior = nullptr;
    QLineEdit* edImporteTotal = nullptr;
    QLabel* lblNota = nullptr;

    QPushButton* btnAceptar = nullptr;
    QPushButton* btnAgregar = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnEliminar = nullptr;
    QPushButton* btnGenerar = nullptr;
    QPushButton* btnCrearModificar = nullptr;

    // Rewrites CODIGO from classification, line number and entry year; saves nothing.
    void GenerateAssetCode();

    void Aceptar();
    void Agregar();
    void Cancelar();
    void Eliminar();
    void CrearModificar();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void buildDataset();
    void buildForm();
    // Code and save, twice, so a new line's code carries the number the save gave it.
    void codeAndSave();
    void pickDate(QToolButton* button, const QString& field);
};

} // namespace velmora
