/*
 * Builds the buttons and layouts that movement windows share. The buttons get object names and
 * `parent` as their parent. The layouts are returned without a parent, for the caller to place.
 * Two helpers colour buttons or labels to show a pending save or a warning.
 */
#include "movements/MovementControls.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

QPushButton* namedButton(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

void showSavePending(bool editing, std::initializer_list<QPushButton*> buttons)
{
    // Each call replaces the button's whole style sheet, so any style it had before is lost.
    const QString style = editing ? QStringLiteral("QPushButton { color: red; }")
                                  : QStringLiteral("QPushButton { color: gray; }");
    for (QPushButton* b : buttons)
        b->setStyleSheet(style);
}

void styleWarning(QLabel* label)
{
    label->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
}

DocumentButtons documentButtons(QWidget* parent)
{
    DocumentButtons b;
    b.add = namedButton(parent, QStringLiteral("&Agregar"), "btnAgregar");
    b.save = namedButton(parent, QStringLiteral("&Guardar"), "btnGuardar");
    b.cancel = namedButton(parent, QStringLiteral("&Cancelar"), "btnCancelar");
    b.operate = namedButton(parent, QStringLiteral("Operar"), "btnOperar");
    // The column has no parent; it belongs to whichever layout the caller adds it to.
    b.column = new QVBoxLayout;
    // The loop's order is the top-to-bottom order, and the stretch after it keeps the buttons at
    // the top.
    for (QPushButton* button : {b.add, b.save, b.cancel, b.operate})
        b.column->addWidget(button);
    b.column->addStretch(1);
    return b;
}

MoveButtons moveButtons(QWidget* parent)
{
    auto make = [parent](const QString& text, const char* name, const QString& tip) {
        QPushButton* b = namedButton(parent, text, name);
        b->setToolTip(tip);
        return b;
    };
    MoveButtons b;
    b.send = make(QStringLiteral(">"), "btnEnviar", QStringLiteral("Envía un activo a la tarjeta"));
    b.sendAll = make(QStringLiteral(">>"), "btnEnviarTodos", QStringLiteral("Envía todos los artículos "));
    b.giveBack = make(QStringLiteral("<"), "btnRetornar", QStringLiteral("Retorna un activo"));
    b.giveBackAll = make(QStringLiteral("<<"), "btnRetornarTodos",
                         QStringLiteral("Retorna el total de los activos a la tarjeta"));
    return b;
}

QVBoxLayout* moveButtonColumn(std::initializer_list<QPushButton*> buttons)
{
    auto* column = new QVBoxLayout;
    // The stretches before and after the buttons centre them vertically, and the 44 px width keeps
    // the column narrow.
    column->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setFixedWidth(44);
        column->addWidget(b);
    }
    column->addStretch(1);
    return column;
}

} // namespace velmora
