#pragma once

#include <QApplication>

namespace velmora {

// Errors that no window handles reach the default error box, and the program goes on.
class VelmoraApplication : public QApplication
{
public:
    VelmoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Speaks Spanish in Qt's own dialogs (file, print, message buttons, calendars): Spanish
// (Guatemala: decimal point, thousands comma) as the default locale and Qt's Spanish translations.
// Returns false when the translations are not installed (the dialogs then stay in English).
bool installSpanish(QCoreApplication& app);
// The looks every window shares: group box captions on the frame's top line, inside its width;
// push buttons with some air beside their captions.
void applyHouseStyle(QApplication& app);

} // namespace velmora
