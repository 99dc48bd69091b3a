#pragma once

#include "data/Database.h"

#include <QString>

class QWidget;

namespace velmora::ui {

// The user pressed "Cancelar": the command stops where it is, its transaction is rolled back, and
// the message tells the user that nothing was changed.
class Cancelled : public RuleError
{
public:
    Cancelled();
    explicit Cancelled(const QString& message) : RuleError(message) {}
    static QString nothingChanged();
};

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
// The program's own progress dialog, for a handler that adds to it rather than replaces it.
ProgressHandler& standardProgress();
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
    // As update(), for work that stops when cancelled: throws Cancelled once the user asked.
    void step(const QString& label, int value, int maximum);

private:
    ProgressHandler& m_handler;
};

} // namespace velmora::ui
