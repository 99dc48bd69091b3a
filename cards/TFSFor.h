#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace velmora {

// The card format chooser: the user picks which printout of the card to see.
class TFSFor : public QDialog
{
    Q_OBJECT
public:
    explicit TFSFor(QWidget* parent = nullptr);

    // The one format chooser of the program, created on first use.
    static TFSFor* instance();

    // The chosen item (0 format 1, 1 more details), -1 when none is selected.
    int chosenFormat() const;

    QListWidget* lbFormatos = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancelar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace velmora
