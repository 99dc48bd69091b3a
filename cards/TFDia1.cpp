#include "cards/TFDia1.h"

#include "app/FormParts.h"
#include "app/TFMain.h"
#include "ui/AppMessage.h"

#include <QHBoxLayout>
#include <QKeyEvent>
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
    Edit1->installEventFilter(this);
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
    static QPointer<TFDia1> one;
    if (!one)
        one = new TFDia1(TFMain::instance());
    return one;
}

void TFDia1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Edit1->setText(QString::number(cantidad));
    btnOK->setFocus();
}

void TFDia1::done(int result)
{
    bool ok = false;
    const int typed = Edit1->text().toInt(&ok);
    // A number beyond the integer range is refused, never taken as another quantity.
    if (result == QDialog::Accepted && !ok && !Edit1->text().isEmpty()) {
        ui::ShowAppMessage(QStringLiteral("La cantidad ingresada es demasiado grande."));
        Edit1->setFocus();
        Edit1->selectAll();
        return;
    }
    cantidad = ok ? typed : 0;
    QDialog::done(result);
}

bool TFDia1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
            return false;
        case Qt::Key_Backspace:
            return true;
        default:
            break;
        }
        const QString t = ke->text();
        if (!t.isEmpty() && !(t.size() == 1 && t.at(0) >= u'0' && t.at(0) <= u'9'))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace velmora
