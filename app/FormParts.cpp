/*
 * Small builders for widgets that document windows create alike: captioned fields, an Escape
 * shortcut, the framed header panel and an accept/cancel button row. Each one creates Qt objects
 * under the given window or dialog and returns raw pointers for the caller to place.
 */
#include "app/FormParts.h"

#include "ui/AppMessage.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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
    // The shortcut fires while the focus is anywhere within window, children included.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, window, ui::guard(std::move(action)));
}

HeaderPanel makeHeaderPanel(QWidget* window)
{
    HeaderPanel panel;
    panel.box = new QGroupBox(window);
    panel.box->setObjectName(QStringLiteral("panelCabecera"));
    // The layout is installed on the box; placing the box is left to the caller.
    panel.grid = new QGridLayout(panel.box);
    return panel;
}

DialogButtons dialogButtons(QDialog* dialog, const QString& acceptText, const char* acceptName,
                            const QString& cancelText)
{
    DialogButtons b;
    b.accept = new QPushButton(acceptText, dialog);
    b.accept->setObjectName(QString::fromLatin1(acceptName));
    b.accept->setDefault(true);
    b.cancel = new QPushButton(cancelText, dialog);
    b.cancel->setObjectName(QStringLiteral("btnCancelar"));
    // The row is created without a parent; the caller must add it to a layout.
    b.row = new QHBoxLayout;
    b.row->addStretch(1);
    b.row->addWidget(b.accept);
    b.row->addWidget(b.cancel);
    QObject::connect(b.accept, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

} // namespace velmora
