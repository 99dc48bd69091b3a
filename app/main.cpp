#include "app/TFMain.h"
#include "app/VelmoraApplication.h"
#include "app/Windows.h"
#include "data/DM1.h"
#include "ui/AppMessage.h"

#include <QScreen>

int main(int argc, char** argv)
{
    velmora::VelmoraApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));

    velmora::TFMain main;
    velmora::TDM1 dm1;
    velmora::registerWindows(main);
    // Without a window manager "maximised" means nothing: take the screen.
    if (QScreen* screen = main.screen())
        main.setGeometry(screen->availableGeometry());
    main.showMaximized();
    // An inventory given on the command line (a double-click on an .edx file) opens at its login.
    const QStringList args = app.arguments();
    if (args.size() > 1)
        main.openAtStart(args.at(1));
    return app.exec();
}
