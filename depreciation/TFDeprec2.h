#pragma once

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

    // After OK: the run's record and its description.
    int CodAjunto = 0;
    QString Descripcion;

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
