#pragma once

#include <QString>

class QWidget;

namespace velmora::ui {

// Every command that can take long reports its progress through this seam: production shows a
// progress dialog with "Cancelar", tests install a script that can cancel at a given step.
class ProgressHandler
{
public:
    virtual ~ProgressHandler() = default;
    virtual void begin(QWidget* parent, const QString& title, const QString& label) = 0;
    // Shows `label` and value of maximum; false once the user asked to cancel.
    virtual bool update(const QString& label, int value, int maximum) = 0;
    virtual void end() = 0;
};

// The handler in force; the real one unless a test installed another.
ProgressHandler& progress();
// Installs a handler (not owned); nullptr restores the real one.
void setProgressHandler(ProgressHandler* handler);

// One piece of long work: begins on construction, ends when left.
class Progress
{
public:
    Progress(QWidget* parent, const QString& title, const QString& label);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    bool update(const QString& label, int value, int maximum);

private:
    ProgressHandler& m_handler;
};

} // namespace velmora::ui
