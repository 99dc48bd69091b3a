#include "app/Tamdi.h"

#include "app/FormControls.h"
#include "app/TFMain.h"
#include "ui/ElidedLabel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {
// Enough for a header box of caption-and-field pairs and a few grid rows.
constexpr int MinimumWidth = 640;
constexpr int MinimumHeight = 420;
} // namespace

Tamdi::Tamdi(const QString& caption, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A long caption (an employee's full name) is shortened in the panel, never widening the window.
    m_title = new ui::ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("paneltitulo12345"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMinimumHeight(28);
    m_title->setStyleSheet(QStringLiteral("QLabel { background: #3a4a6b; color: white; font-weight: bold; "
                                          "font-size: 12pt; padding: 3px; }"));
    layout->addWidget(m_title);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(m_body, 1);
    setCaption(caption);
    if (TFMain* main = TFMain::instance())
        main->addChildWindow(this);
}

Tamdi::~Tamdi() = default;

void Tamdi::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    if (m_sub)
        m_sub->setWindowTitle(caption);
}

void Tamdi::activated()
{
    if (TFMain* main = TFMain::instance())
        main->registerTab(caption());
    m_title->setText(caption());
}

void Tamdi::bringToFront()
{
    if (m_sub) {
        if (m_sub->isMinimized())
            m_sub->showMaximized();
        if (auto* area = m_sub->mdiArea())
            area->setActiveSubWindow(m_sub);
        m_sub->raise();
    }
    activated();
}

void Tamdi::closeWindow()
{
    if (m_sub)
        m_sub->close();
    else
        close();
}

void Tamdi::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The first showing comes from this base's constructor, before the window has its controls:
    // look at them once the event loop runs again.
    QTimer::singleShot(0, this, [this] {
        fitGridColumnsIn(this);
        updateMinimumSize();
    });
}

bool Tamdi::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // An explicit minimum stops the layout from raising it, so it follows the layout from here on
    // (controls added or shown after the first showing).
    if (event->type() == QEvent::LayoutRequest && m_shownOnce)
        updateMinimumSize();
    return handled;
}

void Tamdi::updateMinimumSize()
{
    const QSize wanted = QSize(MinimumWidth, MinimumHeight).expandedTo(layout()->totalMinimumSize());
    if (minimumSize() != wanted)
        setMinimumSize(wanted);
}

void Tamdi::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
        closing();
        if (TFMain* main = TFMain::instance())
            main->unregisterTab(caption());
    }
    event->accept();
}

} // namespace velmora
