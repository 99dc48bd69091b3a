/*
 * Provides the designer's default prompts: Qt's standard file dialogs, and modal message boxes
 * titled with kDesignerTitle. current() returns the instance passed to install() when there is
 * one, and otherwise a function-local default. Callers therefore go through current(), so a
 * replacement can answer in place of the real dialogs.
 */
#include "DesignerPrompts.h"

#include <QFileDialog>

namespace {
// Non-owning pointer set by install(). While it is nullptr, current() hands out the default
// instance.
DesignerPrompts* installed = nullptr;
}

QString DesignerPrompts::openFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString DesignerPrompts::saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                      const QString& suggested)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void DesignerPrompts::inform(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, kDesignerTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

QMessageBox::StandardButton DesignerPrompts::ask(QWidget* parent, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, kDesignerTitle, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // exec() returns the clicked button's value as an int, which is cast back to a StandardButton.
    return QMessageBox::StandardButton(box.exec());
}

DesignerPrompts& DesignerPrompts::current()
{
    static DesignerPrompts plain;
    return installed ? *installed : plain;
}

void DesignerPrompts::install(DesignerPrompts* prompts)
{
    installed = prompts;
}
