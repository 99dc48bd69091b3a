#pragma once

#include "app/Tamdi.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace velmora {

class Dataset;
namespace ui {
class DatasetModel;
}

// Disposals: the user picks the lines of one card that leave the inventory for good, justifies the
// disposal and operates it.
class TFBajas : public Tamdi
{
    Q_OBJECT
public:
    explicit TFBajas(QWidget* parent = nullptr);
    ~TFBajas() override;

    Dataset* Qbajas = nullptr;
    Dataset* QEmp = nullptr;
    Dataset* QUni = nullptr;
    Dataset* QTar = nullptr;
    Dataset* Dtar = nullptr;
    Dataset* QDBajas = nullptr;

    QLineEdit* edCODIGOBAJAS = nullptr;
    QLineEdit* edFECHA = nullptr;
    QCheckBox* chkOPERADO = nullptr;
    QLineEdit* edEMPLEADO = nullptr;
    QComboBox* cbEMPLEADO = nullptr;
    QLineEdit* edUNIDADOPERATIVA = nullptr;
    QComboBox* cbUNIDADOPERATIVA = nullptr;
    QPlainTextEdit* mmJUSTIFICACION = nullptr;
    QLineEdit* edCODTARJETA = nullptr;
    QLabel* lblTarjeta = nullptr;

    QPushButton* btnAgregar = nullptr;
    QPushButton* btnGuardar = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnOperar = nullptr;
    QPushButton* btnActualizar = nullptr;
    QPushButton* btnEnviar = nullptr;
    QPushButton* btnEnviarTodos = nullptr;
    QPushButton* btnRetornar = nullptr;
    QPushButton* btnRetornarTodos = nullptr;

    QTableView* G1 = nullptr;
    QTableView* G2 = nullptr;
    ui::DatasetModel* G1Model = nullptr;
    ui::DatasetModel* G2Model = nullptr;
    QLabel* lblRegistros1 = nullptr;
    QLabel* lblRegistros2 = nullptr;

    // The number of the document shown (0 while it is being entered or when there is none).
    int documentNumber() const;

    void Agregar();
    void Guardar();
    void Cancelar();
    void Enviar();
    void EnviarTodos();
    void Retornar();
    void RetornarTodos();
    void Operar();
    void RefreshDisposalLists();
    // Finds the card typed in "Tarjeta que retira"; run on every change of its text.
    void LocateCard(const QString& text);

protected:
    void closing() override;

private:
    void buildDatasets();
    void buildForm();
    void openDatasets();
    void saveHeader();
    // The current line (or all) of the card's list chosen for the document, or given back from it.
    void sendLines(bool currentOnly);
    void returnLines(bool currentOnly);
    void showEditState();
    void showCounts();
    bool hasDocument() const;

    QString m_lastCardText;
};

} // namespace velmora
