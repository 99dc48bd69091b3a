#pragma once

#include "depreciation/DepreciationBooking.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

class Dataset;
namespace ui {
class DateBox;
}

// The run dialog: the user records the date, year and description of a depreciation run before it
// is booked, and confirms the booking.
class TFDeprec2 : public QDialog
{
    Q_OBJECT
public:
    explicit TFDeprec2(QWidget* parent = nullptr);
    ~TFDeprec2() override;

    // The one run dialog of the program, created on first use.
    static TFDeprec2* instance();

    // After OK: what the user typed for the run, recorded together with the booking; after the
    // booking (booked()), CodAjunto holds its record's codigo.
    int CodAjunto = 0;
    QString Descripcion;
    DepreciationBooking::Run run;

    // The booking recorded the typed run as `codAdj`: the dialog shows that record from now on.
    void booked(int codAdj);

    Dataset* ADJ = nullptr;

    QLabel* lblNota = nullptr;
    ui::DateBox* Fecha = nullptr;
    QLineEdit* Anio = nullptr;
    QPlainTextEdit* mmDescripcion = nullptr;
    QPushButton* btnAgregar = nullptr;
    QPushButton* btnGuardar = nullptr;
    QPushButton* btnCancelar = nullptr;

    void Agregar();
    void Guardar();
    void Cancelar();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void ensureDataset();
    void showRecord();
};

} // namespace velmora
