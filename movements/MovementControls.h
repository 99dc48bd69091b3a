#pragma once

#include <QString>

#include <initializer_list>

class QLabel;
class QPushButton;
class QWidget;

namespace velmora {

// Small pieces the movement windows build alike.

// A push button with its object name, child of `parent`.
QPushButton* namedButton(QWidget* parent, const QString& text, const char* name);

// "Guardar" and "Cancelar" in red while a change waits to be saved, grey otherwise.
void showSavePending(bool editing, std::initializer_list<QPushButton*> buttons);

// A label that warns the user (red, bold).
void styleWarning(QLabel* label);

} // namespace velmora
