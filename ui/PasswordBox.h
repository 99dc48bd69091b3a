#pragma once

#include <QChar>

class QLineEdit;

namespace velmora::ui {

// Makes `box` a password box that shows every typed character as `mask` ("*", "@"), whatever
// bullet the style would draw; the text itself stays exactly as typed.
void showPasswordAs(QLineEdit* box, QChar mask);

} // namespace velmora::ui
