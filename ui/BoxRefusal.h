#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace velmora::ui {

// Keeps a text its box could not take in that box until the user mends it: Tab, Enter, or a click
// into another control (a command button too) shows why and leaves the focus in the box, so no
// command runs on the value the box held before. A cancel button ("btnCancelar") may still take
// the focus, since cancelling drops the text. Owned by the box.
class BoxRefusal : public QObject
{
    Q_OBJECT
public:
    explicit BoxRefusal(QLineEdit* box);

    // Why the box's text was refused; empty while the text is good.
    QString message() const { return m_message; }
    void set(const QString& message);
    void clear() { set(QString()); }
    // Shows the refusal through the message seam and puts the focus back in the box; false when
    // nothing is refused.
    bool report();

    // Whether `w` only discards what is being typed.
    static bool isCancelButton(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void queueReport();
    void holdButton(QAbstractButton* button);
    void releaseButton();

    QPointer<QLineEdit> m_box;
    QString m_message;
    bool m_reportQueued = false;
    QPointer<QAbstractButton> m_heldButton;
};

} // namespace velmora::ui
