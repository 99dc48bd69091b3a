/*
 * Stands in for the designer's dialogs in tests. The constructor installs the object and the
 * destructor installs null, so it must outlive the code that prompts. Each open, save and question
 * call records what it was shown and takes the next queued answer, first in first out; an empty
 * queue gives an empty file name or Cancel. Save filters go into openFilters as well, and onOpen
 * runs before the answer is taken, so it can still queue answers.
 */
#pragma once

#include "DesignerPrompts.h"

#include <QStringList>
#include <functional>

// Answers the designer's dialogs from a script and remembers what they showed.
class RecordingPrompts : public DesignerPrompts
{
public:
    RecordingPrompts() { install(this); }
    ~RecordingPrompts() override { install(nullptr); }

    QStringList openAnswers;
    QStringList saveAnswers;
    QList<QMessageBox::StandardButton> askAnswers;
    QStringList openCaptions, openFilters, messages, questions;
    std::function<void()> onOpen; // runs while the open dialog "is up"

    QString openFileName(QWidget*, const QString& caption, const QString& filter) override
    {
        openCaptions << caption;
        openFilters << filter;
        if (onOpen)
            onOpen();
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString saveFileName(QWidget*, const QString&, const QString& filter, const QString&) override
    {
        openFilters << filter;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    void inform(QWidget*, QMessageBox::Icon, const QString& text) override { messages << text; }
    QMessageBox::StandardButton ask(QWidget*, const QString& text, QMessageBox::StandardButtons,
                                    QMessageBox::StandardButton) override
    {
        questions << text;
        return askAnswers.isEmpty() ? QMessageBox::Cancel : askAnswers.takeFirst();
    }
};
