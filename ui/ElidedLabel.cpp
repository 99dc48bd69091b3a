/*
 * Draws a QLabel's text on a single line, shortened in the middle to whatever width the layout
 * gives it, and sets the full text as tool tip only while it is shortened.
 */
#include "ui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace velmora::ui {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    // The Ignored horizontal policy lets the layout give any width, however long the text is.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // About eight average characters is the floor, so a squeezed label still shows something of
    // its text.
    return QSize(fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const
{
    return QSize(minimumSizeHint().width(), QLabel::sizeHint().height());
}

QString ElidedLabel::shownText() const
{
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    // The frame and a style sheet's background, as a plain label has them.
    QFrame::paintEvent(event);
    const QString shown = shownText();
    // An empty tip removes the tool tip once the whole text fits again.
    const QString tip = shown == text() ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace velmora::ui
