/*
 * Keeps the text of a line edit apart from the last date it accepted. Each keystroke marks the
 * text as good or refused through a BoxRefusal. Leaving the box or pressing Enter turns a good
 * text into m_date and emits dateChanged. The calendar popup sets the date directly and then
 * raises editingFinished itself, so listeners get the same signals as for a typed date. date()
 * prefers a good date shown in the text over m_date, so a read made between a keystroke and the
 * commit still gets the typed date.
 */
#include "ui/DateBox.h"

#include "data/Dates.h"
#include "ui/BoxRefusal.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLocale>
#include <QStyle>

namespace velmora::ui {

namespace {
const QString kFormat = QStringLiteral("dd/MM/yyyy");
} // namespace

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    // The last two digits of the year may stay blank: "05/03/14" is 2014.
    setInputMask(QStringLiteral("99/99/9900;_"));
    // Holds the refusal message for the current text: typed() sets or clears it, and setDate()
    // clears it.
    m_refusal = new BoxRefusal(this);
    // The trailing arrow opens the calendar, but pickDate ignores it while the box is read-only or
    // disabled.
    QAction* calendar = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendar->setObjectName(QStringLiteral("calendario"));
    calendar->setToolTip(QStringLiteral("Calendario"));
    connect(calendar, &QAction::triggered, this, &DateBox::pickDate);
    // textEdited comes only from the user, not from setText, so the texts written by setDate and
    // commit are never checked or refused here.
    connect(this, &QLineEdit::textEdited, this, &DateBox::typed);
    // Connected first, so whoever else listens reads the date just taken.
    connect(this, &QLineEdit::editingFinished, this, &DateBox::commit);
}

void DateBox::setDate(const QDate& date)
{
    m_refusal->clear();
    // An invalid date empties the box. dateChanged fires only when the stored date really changes,
    // so setting the same date twice emits nothing.
    setText(date.isValid() ? date.toString(kFormat) : QString());
    if (date != m_date) {
        m_date = date;
        Q_EMIT dateChanged(m_date);
    }
}

QString DateBox::refusal() const
{
    return m_refusal->message();
}

bool DateBox::reportRefusal()
{
    return m_refusal->report();
}

QDate DateBox::date() const
{
    const QDate shown = dates::parseShort(text());
    return shown.isValid() ? shown : m_date;
}

void DateBox::typed(const QString& text)
{
    // Runs on every keystroke, so a half-typed "05/0_/____" stays refused until it reads as a
    // whole date.
    if (dates::parseShort(text).isValid())
        m_refusal->clear();
    else
        m_refusal->set(dates::invalidDateMessage());
}

void DateBox::commit()
{
    const QDate d = dates::parseShort(text());
    // A bad or half-typed text is left as typed and m_date is kept, so the refusal set by typed()
    // still stands.
    if (!d.isValid())
        return;
    // Shown as it was read: "05/03/14" becomes "05/03/2014".
    if (text() != d.toString(kFormat))
        setText(d.toString(kFormat));
    if (d != m_date) {
        m_date = d;
        Q_EMIT dateChanged(m_date);
    }
}

void DateBox::pickDate()
{
    if (isReadOnly() || !isEnabled())
        return;
    auto* calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("calendario"));
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setLocale(QLocale(QLocale::Spanish));
    calendar->setGridVisible(true);
    calendar->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    // Opens on the date last taken, or on today when none has been taken.
    calendar->setSelectedDate(m_date.isValid() ? m_date : QDate::currentDate());
    // Both a click and activation take the date. The emitted editingFinished runs commit(), which
    // finds the text already formatted and m_date already equal, so dateChanged fires only once,
    // from setDate().
    auto choose = [this, calendar](QDate date) {
        calendar->close();
        setDate(date);
        setFocus(Qt::OtherFocusReason);
        Q_EMIT editingFinished();
    };
    connect(calendar, &QCalendarWidget::clicked, this, choose);
    connect(calendar, &QCalendarWidget::activated, this, choose);
    calendar->adjustSize();
    // Puts the popup's right edge under the box's right edge, just below the arrow.
    calendar->move(mapToGlobal(QPoint(width() - calendar->width(), height())));
    calendar->show();
}

} // namespace velmora::ui
