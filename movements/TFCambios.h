#pragma once

#include "app/Tamdi.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;

namespace velmora {

class Dataset;
namespace ui {
class DatasetModel;
class FieldBinding;
} // namespace ui

// The transfer window: the user moves assets, whole or in part, from one responsibility card to
// another and operates the transfer document.
class TFCambios : public Tamdi
{
    Q_OBJECT
public:
    explicit TFCambios(QWidget* parent = nullptr);
    ~TFCambios() override;

    Dataset* QCAMBIOS = nullptr;
    Dataset* QBTAR = nullptr;
    Dataset* QT = nullptr;
    Dataset* QR = nullptr;
    Dataset* QDT = nullptr;
    Dataset* QDR = nullptr;

    QLineEdit* edCODIGO = nullptr;
    QLineEdit* edFECHA = nullptr;
    QPlainTextEdit* mmOBSERVACIONES = nullptr;
    QCheckBox* chkOPERADO = nullptr;
    QLineEdit* edTARJETAENTREGA = nullptr;
    QLineEdit* edTARJETARECIBE = nullptr;
    QLineEdit* edbCODUNIENTREGA = nullptr;
    QLineEdit* edbUNIENTREGA = nullptr;
    QLineEdit* edbCODUNIRECIBE = nullptr;
    QLineEdit* edbUNIRECIBE = nullptr;
    QLineEdit* edbEMPENTREGA = nullptr;
    QLineEdit* edbEMPRECIBE = nullptr;
    QLabel* lblAyuda = nullptr;
    QLabel* lblAviso = nullptr;
    QPushButton* btnAgregar = nullptr;
    QPushButton* btnGuardar = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnOperar = nullptr;

    QTableView* GT = nullptr;
    QTableView* GR = nullptr;
    ui::DatasetModel* GTModel = nullptr;
    ui::DatasetModel* GRModel = nullptr;
    QSplitter* Splitter1 = nullptr;
    QPushButton* btnEnviar = nullptr;        // ">"
    QPushButton* btnEnviarTodos = nullptr;   // ">>"
    QPushButton* btnRetornar = nullptr;      // "<"
    QPushButton* btnRetornarTodos = nullptr; // "<<"

    QLabel* lblEntregaNoEncontrada = nullptr;
    QLabel* lblRecibeNoEncontrada = nullptr;
    QLabel* lblEdicion = nullptr;

    void Agregar();
    void Guardar();
    void Cancelar();
    void SendOneAsset();
    void SendAll();
    void ReturnOneAsset();
    void ReturnAll();
    void Operar();

    // The text-changed handling of the two card boxes.
    void lookupDelivering();
    void lookupReceiving();

    bool hasDocument() const;

protected:
    void closing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildDatasets();
    void buildForm();
    void openDatasets();
    void lookupCard(QLineEdit* box, Dataset* card, QLabel* notFound);
    void showCardWarning();
    void showEditState();
    // Saves the header if it is being entered or edited; a new document is checked against the
    // one-in-process rule in the same transaction that saves it.
    void saveHeader();
    bool cardsExist();
    qlonglong deliveringCard() const;
    qlonglong receivingCard() const;
    void rerunLists(bool rightFirst);

    QList<ui::FieldBinding*> m_lookupBindings;
};

} // namespace velmora
