#include "app/TFMain.h"
#include "app/VelmoraApplication.h"
#include "app/Windows.h"
#include "data/DM1.h"
#include "ui/AppMessage.h"

int main(int argc, char** argv)
{
    velmora::VelmoraApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));

    velmora::TFMain main;
    velmora::TDM1 dm1;
    velmora::registerWindows(main);
    main.showMaximized();
    return app.exec();
}
