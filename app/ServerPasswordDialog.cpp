/*
 * Builds the modal dialog that asks for a server password before an inventory is opened. It shows
 * the refusal reason only when one is given, then a question naming the connection and, if set,
 * its user, then a masked password box. password() returns the box's text, which the caller reads
 * after the dialog is accepted.
 */
#include "app/ServerPasswordDialog.h"

#include "app/FormParts.h"
#include "data/ServerConnection.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora {

ServerPasswordDialog::ServerPasswordDialog(const ServerConnection& target, const QString& reason,
                                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ServerPasswordDialog"));
    setWindowTitle(QStringLiteral("Contraseña del servidor"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lblMotivo = new QLabel(reason, this);
    lblMotivo->setObjectName(QStringLiteral("lblMotivo"));
    lblMotivo->setWordWrap(true);
    // The first request has no reason, so the label is hidden rather than leaving an empty line
    // above the question.
    lblMotivo->setVisible(!reason.isEmpty());
    layout->addWidget(lblMotivo);
    // The wording depends on whether the connection names a user: with none, only the database
    // described by describe() is named.
    const QString question =
        target.user.isEmpty()
            ? QStringLiteral("El servidor pide una contraseña para abrir %1.").arg(target.describe())
            : QStringLiteral("El servidor pide la contraseña del usuario «%1» para abrir %2.")
                  .arg(target.user, target.describe());
    lblPregunta = new QLabel(question + QStringLiteral("\nSe recuerda solo mientras el programa esté abierto."),
                             this);
    lblPregunta->setObjectName(QStringLiteral("lblPregunta"));
    lblPregunta->setWordWrap(true);
    layout->addWidget(lblPregunta);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(edPassword);
    layout->addLayout(dialogButtons(this, QStringLiteral("Aceptar"), "btnAceptar", QStringLiteral("Cancelar")).row);
    setMinimumWidth(380);
    // Focus goes to the password box, so typing starts there without a click.
    edPassword->setFocus();
}

QString ServerPasswordDialog::password() const
{
    return edPassword->text();
}

} // namespace velmora
