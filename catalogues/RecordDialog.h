#pragma once

#include <QDialog>
#include <QString>

class QGridLayout;
class QLineEdit;
class QPushButton;

namespace velmora {

class Dataset;

// What the unit and employee editors share: OK / "Agregar" / Cancelar under the fields, a code typed
// only for a new record, and a save that tells the user when the record cannot be kept.
class RecordDialog : public QDialog
{
    Q_OBJECT
public:
    QLineEdit* edCodigo = nullptr;
    QLineEdit* edNombre = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnAgregar = nullptr;
    QPushButton* btnCancelar = nullptr;

    void OKClick();
    void AgregarClick();

protected:
    // `saveFailed` is what the user is told when the record is incomplete or the file refuses it.
    RecordDialog(const QString& saveFailed, QWidget* parent);

    // The records edited, the current one shown in the fields.
    virtual Dataset* records() const = 0;
    // False when the record lacks what it needs to be saved.
    virtual bool isComplete(const Dataset& record) const = 0;

    // Puts the buttons under `fields` and ties edCodigo to the records' state; the fields and the
    // code box are made by then.
    void finishLayout(QGridLayout* fields);

private:
    bool save();
    void updateCodeBox();

    QString m_saveFailed;
};

} // namespace velmora
