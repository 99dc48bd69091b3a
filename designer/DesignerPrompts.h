#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The file dialogs and message boxes of the designer, in one place so that a test can answer them.
class DesignerPrompts
{
public:
    virtual ~DesignerPrompts() = default;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& filter);
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                 const QString& suggested);
    virtual void inform(QWidget* parent, QMessageBox::Icon icon, const QString& text);
    virtual QMessageBox::StandardButton ask(QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);

    static DesignerPrompts& current();
    // Replaces the prompts until called again with nullptr; the caller keeps ownership.
    static void install(DesignerPrompts* prompts);
};

inline const QString kDesignerTitle = QStringLiteral("Diseñador de reportes");
