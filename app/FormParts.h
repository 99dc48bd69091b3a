#pragma once

#include <QString>

#include <functional>

class QDialog;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace velmora {

// Pieces the document windows (a card, a transfer, a disposal) build alike.

// A caption for `buddy`, child of `parent`: its mnemonic moves the focus to the buddy.
QLabel* buddyLabel(QWidget* parent, const QString& text, QWidget* buddy);

// Escape anywhere inside `window` runs `action`; its errors reach the default error box.
void onEscape(QWidget* window, std::function<void()> action);

// The framed header of a document window ("panelCabecera") and the grid its fields are laid in.
struct HeaderPanel
{
    QGroupBox* box = nullptr;
    QGridLayout* grid = nullptr;
};
HeaderPanel makeHeaderPanel(QWidget* window);

// The accept and cancel buttons of a small dialog, right-aligned in `row`: accept is the default
// button and accepts `dialog`, cancel ("btnCancelar") rejects it.
struct DialogButtons
{
    QPushButton* accept = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* row = nullptr;
};
DialogButtons dialogButtons(QDialog* dialog, const QString& acceptText, const char* acceptName,
                            const QString& cancelText);

} // namespace velmora
