#include "app/FormParts.h"

#include "ui/AppMessage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QShortcut>

namespace velmora {

QLabel* buddyLabel(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

void onEscape(QWidget* window, std::function<void()> action)
{
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, window, ui::guard(std::move(action)));
}

HeaderPanel makeHeaderPanel(QWidget* window)
{
    HeaderPanel panel;
    panel.box = new QGroupBox(window);
    panel.box->setObjectName(QStringLiteral("panelCabecera"));
    panel.grid = new QGridLayout(panel.box);
    return panel;
}

} // namespace velmora
