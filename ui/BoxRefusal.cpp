/*
 * Keeps a line edit's refused text in place. While a message is set, an event filter on the box
 * catches Tab, Backtab, Return and Enter and shows the message instead of letting the focus move
 * on. A focus loss is reported later, through a zero-delay timer. If the focus went to a button by
 * mouse, that button is held meanwhile so its click runs nothing. set and clear decide whether any
 * of this is active.
 */
#include "ui/BoxRefusal.h"

#include "ui/AppMessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace velmora::ui {

// Parented to the box, so it is deleted with it. m_box is a QPointer, so the checks below see when
// the box is already gone.
BoxRefusal::BoxRefusal(QLineEdit* box) : QObject(box), m_box(box)
{
    box->installEventFilter(this);
}

void BoxRefusal::set(const QString& message)
{
    m_message = message;
    // Clearing the message also cancels a queued report, so a mended text is not complained about.
    if (m_message.isEmpty())
        m_reportQueued = false;
}

bool BoxRefusal::report()
{
    m_reportQueued = false;
    if (m_message.isEmpty())
        return false;
    ShowAppMessage(m_message, Buttons::Ok, Icon::Warning);
    if (m_box && m_box->isVisible())
        m_box->setFocus(Qt::OtherFocusReason);
    return true;
}

bool BoxRefusal::isCancelButton(const QWidget* w)
{
    return w && qobject_cast<const QAbstractButton*>(w) && w->objectName() == QLatin1String("btnCancelar");
}

void BoxRefusal::queueReport()
{
    if (m_reportQueued)
        return;
    m_reportQueued = true;
    // A zero delay lets the current focus change and mouse press finish before the box appears.
    QTimer::singleShot(0, this, [this] {
        // A window closed meanwhile has dropped its text: nothing to say.
        if (m_reportQueued && m_box && m_box->isVisible())
            report();
        m_reportQueued = false;
        // The held button is freed even when nothing was shown, so its next click works.
        releaseButton();
    });
}

void BoxRefusal::holdButton(QAbstractButton* button)
{
    // Only one button is held at a time, so any earlier one is freed first.
    releaseButton();
    m_heldButton = button;
    button->installEventFilter(this);
}

void BoxRefusal::releaseButton()
{
    if (m_heldButton)
        m_heldButton->removeEventFilter(this);
    m_heldButton = nullptr;
}

bool BoxRefusal::eventFilter(QObject* watched, QEvent* event)
{
    if (m_heldButton && watched == m_heldButton) {
        // The click that tried to leave the box runs no command.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseButtonRelease:
            // The release ends the hold, so the button swallows only this one click.
            releaseButton();
            return true;
        default:
            return false;
        }
    }
    if (watched != m_box || m_message.isEmpty())
        return false;
    if (event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return || k == Qt::Key_Enter) {
            report();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Said once the click is done, so the message box does not land in the middle of it.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* next = QApplication::focusWidget();
        // Focus lost to another window or to a popup is not reported; only moves within the window
        // are.
        if ((reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason ||
             reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) &&
            next && next != m_box && !isCancelButton(next)) {
            // Only a mouse click is held. A Tab onto a button just gets the report.
            if (auto* button = qobject_cast<QAbstractButton*>(next); button && reason == Qt::MouseFocusReason)
                holdButton(button);
            queueReport();
        }
    }
    return false;
}

} // namespace velmora::ui
