#pragma once

#include "ui/Modal.h"

#include <memory>

class QMessageBox;

namespace velmora::ui {

// The message box the real seam shows (tests build it to look at it): the caption in the title bar,
// the text, the buttons in Spanish and the icon; wide enough for its whole caption.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                            Buttons buttons, Icon icon);

} // namespace velmora::ui
