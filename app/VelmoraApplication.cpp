#include "app/VelmoraApplication.h"

#include "ui/AppMessage.h"

namespace velmora {

VelmoraApplication::VelmoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    ui::setAppTitle(QStringLiteral("SISTEMA VELMORA"));
}

bool VelmoraApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    ui::guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace velmora
