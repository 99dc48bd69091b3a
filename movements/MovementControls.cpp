#include "movements/MovementControls.h"

#include <QLabel>
#include <QPushButton>

namespace velmora {

QPushButton* namedButton(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

void showSavePending(bool editing, std::initializer_list<QPushButton*> buttons)
{
    const QString style = editing ? QStringLiteral("QPushButton { color: red; }")
                                  : QStringLiteral("QPushButton { color: gray; }");
    for (QPushButton* b : buttons)
        b->setStyleSheet(style);
}

void styleWarning(QLabel* label)
{
    label->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
}

} // namespace velmora
