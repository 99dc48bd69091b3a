#pragma once

#include <QString>

#include <initializer_list>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace velmora {

// Small pieces the movement windows build alike.

// A push button with its object name, child of `parent`.
QPushButton* namedButton(QWidget* parent, const QString& text, const char* name);

// "Guardar" and "Cancelar" in red while a change waits to be saved, grey otherwise.
void showSavePending(bool editing, std::initializer_list<QPushButton*> buttons);

// A label that warns the user (red, bold).
void styleWarning(QLabel* label);

// "Agregar", "Guardar", "Cancelar" and "Operar" of a movement document, stacked from the top of
// `column`, which goes beside the header's fields.
struct DocumentButtons
{
    QPushButton* add = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* operate = nullptr;
    QVBoxLayout* column = nullptr;
};
DocumentButtons documentButtons(QWidget* parent);

// ">", ">>", "<" and "<<", with their tips: they move lines between the document's two lists.
struct MoveButtons
{
    QPushButton* send = nullptr;
    QPushButton* sendAll = nullptr;
    QPushButton* giveBack = nullptr;
    QPushButton* giveBackAll = nullptr;
};
MoveButtons moveButtons(QWidget* parent);

// The narrow column between the two lists, its buttons centred in it.
QVBoxLayout* moveButtonColumn(std::initializer_list<QPushButton*> buttons);

} // namespace velmora
