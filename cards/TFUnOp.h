#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmora {

class TFBase;
class TFMain;

// The user chooses the unit and the employee whose responsibility card is to be opened.
class TFUnOp : public QDialog
{
    Q_OBJECT
public:
    explicit TFUnOp(QWidget* parent = nullptr);

    // The one dialog of the program, made on first use.
    static TFUnOp* instance();

    QLabel* lblTitulo = nullptr;
    TFBase* FBase = nullptr;
    QPushButton* btnContinuar = nullptr;
    QPushButton* btnCerrar = nullptr;

    void ContinuarClick();

protected:
    void showEvent(QShowEvent* event) override;
};

// Tells the main window how to run "2.  Crear / modificar tarjetas de responsabilidad, empleados y
// unidades operativas": the card browser, then the chosen employee's card.
void registerCardBrowser(TFMain& main);

} // namespace velmora
