#pragma once

#include <QDate>
#include <QDialog>

#include <optional>

class QCalendarWidget;
class QPushButton;

namespace velmora {

// The date dialog: the user picks one day on a month calendar for a report or a run.
class Tfselfecha : public QDialog
{
    Q_OBJECT
public:
    explicit Tfselfecha(QWidget* parent = nullptr);

    // The one date dialog of the program, created on first use.
    static Tfselfecha* instance();

    // Shows the dialog through the modal seam; the chosen day on "Aceptar", nothing on "Cancelar".
    static std::optional<QDate> ask();

    QDate date() const;

    QCalendarWidget* cal1 = nullptr;
    QPushButton* btnAceptar = nullptr;
    QPushButton* btnCancelar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace velmora
