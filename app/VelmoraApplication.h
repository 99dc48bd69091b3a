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

} // namespace velmora
