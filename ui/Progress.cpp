/*
 * Reports the progress of long work through a swappable handler: progress() gives the installed
 * handler if a test set one, otherwise one static real handler that shows a window-modal
 * QProgressDialog. Progress calls begin() when constructed and end() in its destructor. step()
 * turns a false update() into a thrown Cancelled.
 */
#include "ui/Progress.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

namespace velmora::ui {

namespace {

class RealProgressHandler final : public ProgressHandler
{
public:
    void begin(QWidget* parent, const QString& title, const QString& label) override
    {
        // The range 0..0 shows a busy indicator until update() sets a maximum, and auto close and
        // reset are off so the dialog stays up when the value reaches the maximum.
        m_dialog = new QProgressDialog(label, QStringLiteral("Cancelar"), 0, 0, parent);
        m_dialog->setObjectName(QStringLiteral("progreso"));
        m_dialog->setWindowTitle(title);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->setMinimumWidth(420);
        m_dialog->show();
        // Lets the dialog paint before the work starts on this thread.
        QApplication::processEvents();
    }

    bool update(const QString& label, int value, int maximum) override
    {
        // Before begin(), after end(), or once the dialog is destroyed (the QPointer clears
        // itself), this reports no cancel.
        if (!m_dialog)
            return true;
        m_dialog->setMaximum(maximum);
        m_dialog->setValue(value);
        m_dialog->setLabelText(label);
        // The work runs on this thread: let the dialog paint and the cancel button be pressed.
        QApplication::processEvents();
        return !m_dialog->wasCanceled();
    }

    void end() override
    {
        delete m_dialog;
        m_dialog = nullptr;
    }

private:
    QPointer<QProgressDialog> m_dialog;
};

RealProgressHandler& realHandler()
{
    static RealProgressHandler h;
    return h;
}

ProgressHandler* installed = nullptr;

} // namespace

ProgressHandler& progress()
{
    return installed ? *installed : realHandler();
}

ProgressHandler& standardProgress()
{
    return realHandler();
}

void setProgressHandler(ProgressHandler* handler)
{
    installed = handler;
}

// The handler is fixed here, so installing another one mid-work does not reach this Progress.
Progress::Progress(QWidget* parent, const QString& title, const QString& label) : m_handler(progress())
{
    m_handler.begin(parent, title, label);
}

Progress::~Progress()
{
    m_handler.end();
}

bool Progress::update(const QString& label, int value, int maximum)
{
    return m_handler.update(label, value, maximum);
}

void Progress::step(const QString& label, int value, int maximum)
{
    if (!m_handler.update(label, value, maximum))
        throw Cancelled();
}

Cancelled::Cancelled() : RuleError(nothingChanged()) {}

QString Cancelled::nothingChanged()
{
    return QStringLiteral("Operación cancelada: no se guardó ningún cambio.");
}

} // namespace velmora::ui
