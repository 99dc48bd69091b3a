/*
 * Shows the program's messages under one shared title and turns errors thrown by commands into
 * message boxes. The title is a function-local static that setAppTitle writes and every box reads.
 * permitted, showError and guarded all route through message(), owned by the active window.
 */
#include "ui/AppMessage.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWidget>

#include "data/Database.h"
#include "data/Session.h"
#include "ui/Progress.h"

namespace velmora::ui {

namespace {
QString& titleStorage()
{
    // A function-local static is built on its first call, so it is ready whenever it is first
    // read.
    static QString title = QStringLiteral("SISTEMA VELMORA");
    return title;
}
} // namespace

QString appTitle()
{
    return titleStorage();
}

void setAppTitle(const QString& title)
{
    titleStorage() = title;
}

Answer ShowAppMessage(const QString& text, Buttons buttons, Icon icon)
{
    return message(QApplication::activeWindow(), appTitle(), text, buttons, icon);
}

bool permitted(int flag)
{
    if (session().may(flag))
        return true;
    ShowAppMessage(Session::refusal(), Buttons::Ok, Icon::None);
    return false;
}

void showError(const QString& text)
{
    message(QApplication::activeWindow(), appTitle(), text, Buttons::Ok, Icon::Error);
}

void showError(const std::exception& e)
{
    // A command the user cancelled did not fail: it is told as information.
    if (const auto* cancelled = dynamic_cast<const Cancelled*>(&e)) {
        message(QApplication::activeWindow(), appTitle(), cancelled->message(), Buttons::Ok, Icon::Information);
        return;
    }
    // Cancelled is tested first, so it keeps the information icon even if it would also match a
    // later type.
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        showError(db->message());
    else
        showError(QString::fromLocal8Bit(e.what()));
}

bool guarded(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const SilentAbort&) {
        return false;
    } catch (const std::exception& e) {
        showError(e);
    } catch (...) {
        // Exceptions not derived from std::exception still reach the user, with a fixed text.
        showError(QStringLiteral("Error desconocido."));
    }
    return false;
}

} // namespace velmora::ui
