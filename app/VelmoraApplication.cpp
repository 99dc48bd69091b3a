#include "app/VelmoraApplication.h"

#include "ui/AppMessage.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QTranslator>

namespace velmora {

namespace {

// The platform style with a little more air beside push-button captions, which it otherwise
// draws touching the frame ("Aplicar definitivo", "Imprimir reporte al código seleccionado II").
class HouseStyle : public QProxyStyle
{
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (type == CT_PushButton)
            size.rwidth() += 8;
        return size;
    }
};

} // namespace

VelmoraApplication::VelmoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Without TZ the C library looks at /etc/localtime again on every local-time conversion, one
    // file-system call for each date read from a server; naming the same zone file reads it once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    ui::setAppTitle(QStringLiteral("SISTEMA VELMORA"));
    installSpanish(*this);
    applyHouseStyle(*this);
}

void applyHouseStyle(QApplication& app)
{
    // Once per program: the style sheet below wraps whatever style is in force.
    if (!app.property("velmoraHouseStyle").toBool()) {
        app.setProperty("velmoraHouseStyle", true);
        app.setStyle(new HouseStyle);
    }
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
