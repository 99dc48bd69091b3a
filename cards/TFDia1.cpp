/*
 * Runs the modal quantity dialog, a single instance parented to the main window, that shows
 * `cantidad` in the box when it opens and writes a number back into `cantidad` when it closes.
 * `instance()` builds the dialog on first use. `showEvent` fills the box and puts focus on OK.
 * `done()` parses the text with `numbers::parseQuantity` and keeps the dialog open on OK while
 * that call throws.
 */
#include "cards/TFDia1.h"

#include "app/FormParts.h"
#include "app/TFMain.h"
#include "data/Database.h"
#include "data/Money.h"
#include "ui/AppMessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

TFDia1::TFDia1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFDia1"));
    setWindowTitle(QStringLiteral("Dialogo"));
    setModal(true);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    Label1 = new QLabel(QStringLiteral("Ingrese la cantidad por favor"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    const DialogButtons buttons =
        dialogButtons(this, QStringLiteral("OK"), "btnOK", QStringLiteral("&Cancelar"));
    btnOK = buttons.accept;
    btnCancelar = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons.row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter pressed at once accepts the proposed quantity.
    setTabOrder(btnOK, btnCancelar);
    setTabOrder(btnCancelar, Edit1);
}

TFDia1* TFDia1::instance()
{
    // `QPointer` becomes null if the dialog is destroyed, for example together with its parent, so
    // the next call builds a new one.
    static QPointer<TFDia1> one;
    if (!one)
        one = new TFDia1(TFMain::instance());
    return one;
}

void TFDia1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The box is refilled on every opening, so a reused dialog shows the current `cantidad` and
    // not the text left over from the last use.
    Edit1->setText(QString::number(cantidad));
    btnOK->setFocus();
}

void TFDia1::done(int result)
{
    // The box keeps what was typed; OK takes it only as a whole number of units, at least 1.
    QString refusal;
    int typed = 0;
    try {
        typed = numbers::parseQuantity(Edit1->text());
    } catch (const ValueError& e) {
        refusal = e.message();
    }
    if (result == QDialog::Accepted && !refusal.isEmpty()) {
        ui::ShowAppMessage(refusal, ui::Buttons::Ok, ui::Icon::Warning);
        Edit1->setFocus();
        Edit1->selectAll();
        return;
    }
    // Any close other than a refused OK lands here: a text that fails to parse stores 0, and a
    // valid one stores the typed number even on Cancel. For example, Cancel with "abc" in the box
    // leaves 0.
    cantidad = refusal.isEmpty() ? typed : 0;
    QDialog::done(result);
}

} // namespace velmora
