#include "app/TFCont.h"

#include "ui/PasswordBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace velmora {

TFCont::TFCont(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFCont"));
    setWindowTitle(QStringLiteral("CONTRASEÑA"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Ingrese su Contraseña por Favor"), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("Edit1"));
    ui::showPasswordAs(edPassword, u'@');
    layout->addWidget(edPassword);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnAceptar"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancelar"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edPassword, &QLineEdit::textChanged, this, [this](const QString& t) { Contrasenia = t; });
    setMinimumWidth(320);
}

void TFCont::showEvent(QShowEvent* event)
{
    edPassword->clear();
    Contrasenia.clear();
    edPassword->setFocus();
    QDialog::showEvent(event);
    // Centred on the screen.
    if (auto* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

} // namespace velmora
