#include "app/VelmoraApplication.h"

#include "ui/AppMessage.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velmora {

VelmoraApplication::VelmoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    ui::setAppTitle(QStringLiteral("SISTEMA VELMORA"));
    installSpanish(*this);
    applyHouseStyle(*this);
}

void applyHouseStyle(QApplication& app)
{
    app.setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 3px; margin-top: 1ex; padding-top: 1.5ex; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; "
        "padding: 0 3px; background-color: palette(window); }"));
}

bool installSpanish(QCoreApplication& app)
{
    const QLocale spanish(QLocale::Spanish, QLocale::Guatemala);
    QLocale::setDefault(spanish);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool loaded = false;
    for (const char* catalogue : {"qtbase", "qt"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(spanish, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) {
            app.installTranslator(translator);
            loaded = true;
            // qt_es.qm already holds qtbase's texts; one of them is enough.
            break;
        }
        delete translator;
    }
    return loaded;
}

bool VelmoraApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    ui::guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace velmora
