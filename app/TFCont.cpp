/*
 * Builds the login password dialog. While the dialog is open, the box's text is copied into
 * Contrasenia on every change. On each showing, the dialog is emptied and centred on its screen,
 * so every login starts blank.
 */
#include "app/TFCont.h"

#include "app/FormParts.h"
#include "ui/PasswordBox.h"

#include <QLabel>
#include <QLineEdit>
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
    layout->addLayout(dialogButtons(this, QStringLiteral("Aceptar"), "btnAceptar", QStringLiteral("Cancelar")).row);
    // Contrasenia mirrors the box on every edit, so the caller can read it after the dialog has
    // closed.
    connect(edPassword, &QLineEdit::textChanged, this, [this](const QString& t) { Contrasenia = t; });
    setMinimumWidth(320);
}

void TFCont::showEvent(QShowEvent* event)
{
    // The same dialog object is reused for every login, so the previous attempt's text is cleared
    // here.
    edPassword->clear();
    Contrasenia.clear();
    edPassword->setFocus();
    QDialog::showEvent(event);
    // Centred on the screen.
    if (auto* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

} // namespace velmora
