#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// The quantity dialog: the user confirms or types how many units of a line to take.
class TFDia1 : public QDialog
{
    Q_OBJECT
public:
    explicit TFDia1(QWidget* parent = nullptr);

    // The one quantity dialog of the program, created on first use.
    static TFDia1* instance();

    // Shown when the dialog opens; read back from the box when it closes. OK refuses, with a
    // message and the typed text kept, anything but a whole number of at least 1; closing
    // otherwise leaves 0 for such a text.
    int cantidad = 0;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancelar = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace velmora
