#pragma once

#include "ui/Modal.h"

#include <QString>

#include <exception>
#include <functional>
#include <type_traits>

class QWidget;

namespace velmora::ui {

// The application title: "SISTEMA VELMORA" before login, "[user] Sistema Velmora" after.
QString appTitle();
void setAppTitle(const QString& title);

// The shared message box: caption always the current application title, owned by the active window.
Answer ShowAppMessage(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);

// The test of a guarded command: true when the session's user holds the permission flag; otherwise
// tells the user so and returns false.
bool permitted(int flag);

// The application's default error box for failures no window handles: the error's text, the
// application title as caption, OK with the error icon.
void showError(const std::exception& e);
void showError(const QString& text);

// Runs fn; any exception it throws is shown by the default error box and the program goes on.
// Returns false when fn threw.
bool guarded(const std::function<void()>& fn);

// Wraps a slot body so that its errors reach the default error box:
//   connect(button, &QPushButton::clicked, this, guard([this] { save(); }));
template <typename F> auto guard(F fn)
{
    return [fn = std::move(fn)](auto&&... args) {
        guarded([&] {
            if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
                fn(args...);
            else
                fn();
        });
    };
}

} // namespace velmora::ui
