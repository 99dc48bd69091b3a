#pragma once

#include <QDate>
#include <QLineEdit>

namespace velmora::ui {

class BoxRefusal;

// A date typed as dd/mm/yyyy (or dd/mm/yy, read by the two-digit year rule) or picked from a
// calendar, for the boxes that are not bound to a field (periods, run dates). A date that does
// not exist or that a file cannot hold stays in the box as typed and is refused with a message,
// exactly as a bound date box refuses it (see BoxRefusal). A typed date is taken on leaving the box
// or pressing Enter (dateChanged); date() is the good date the box shows, or else the last one taken.
class DateBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    QDate date() const;
    // Shows `date` and drops a refused text.
    void setDate(const QDate& date);

    // Why the typed text was refused; empty while it is a good date.
    QString refusal() const;
    // Shows the refusal with the focus back in the box; false when nothing is refused. A command
    // that reads date() calls this first.
    bool reportRefusal();

Q_SIGNALS:
    void dateChanged(const QDate& date);

private:
    void typed(const QString& text);
    void commit();
    void pickDate();

    QDate m_date;
    BoxRefusal* m_refusal = nullptr;
};

} // namespace velmora::ui
