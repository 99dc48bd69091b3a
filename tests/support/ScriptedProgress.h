#pragma once

#include "ui/Progress.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace velmora::test {

// Test double of the progress seam: records what was shown and answers "cancel" once a label
// contains `cancelAt` (never when it is empty). Installed for its lifetime.
class ScriptedProgress : public ui::ProgressHandler
{
public:
    ScriptedProgress() { ui::setProgressHandler(this); }
    ~ScriptedProgress() override { ui::setProgressHandler(nullptr); }

    QString cancelAt;
    QStringList titles;
    QStringList labels;
    int open = 0; // begun and not ended
    bool cancelled = false;
    // Every step's value and maximum, in order.
    QList<QPair<int, int>> values;

    void begin(QWidget*, const QString& title, const QString& label) override
    {
        ++open;
        titles << title;
        labels << label;
    }
    bool update(const QString& label, int value, int maximum) override
    {
        values.append({value, maximum});
        if (labels.isEmpty() || labels.last() != label)
            labels << label;
        if (!cancelAt.isEmpty() && label.contains(cancelAt))
            cancelled = true;
        return !cancelled;
    }
    void end() override { --open; }
};

} // namespace velmora::test
