// Takes a picture of the logged-in main window, for the README and for looking at the program
// without clicking through it: opens <file.edx>, logs in with <password>, optionally runs menu
// commands (by action name, or "menu:Archivo" to open a menu) and saves the screen to <out.png>.
//
//   velmora-screenshot demo.edx velmora shot.png [Tarjetas1 ...]
#include "app/TFCont.h"
#include "app/TFMain.h"
#include "app/VelmoraApplication.h"
#include "app/Windows.h"
#include "data/DM1.h"
#include "ui/Modal.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

namespace {

// Answers the file and password dialogs; any other prompt is accepted as it comes.
class Autopilot : public velmora::ui::ModalHandler
{
public:
    QString path, password;
    velmora::ui::Answer message(QWidget*, const QString&, const QString& text, velmora::ui::Buttons,
                                velmora::ui::Icon) override
    {
        QTextStream(stderr) << "mensaje: " << text << "\n";
        return velmora::ui::Answer::Ok;
    }
    std::optional<QString> inputText(QWidget*, const QString&, const QString&,
                                     const QString& initial) override
    {
        return initial;
    }
    velmora::ui::FileAnswer openFile(QWidget*, const velmora::ui::FileRequest&) override { return {path, 0}; }
    velmora::ui::FileAnswer saveFile(QWidget*, const velmora::ui::FileRequest&) override { return {}; }
    int exec(QDialog* dialog) override
    {
        if (auto* cont = qobject_cast<velmora::TFCont*>(dialog)) {
            cont->show();
            cont->edPassword->setText(password);
            cont->hide();
            return QDialog::Accepted;
        }
        return dialog->exec();
    }
};

} // namespace

int main(int argc, char** argv)
{
    velmora::VelmoraApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        QTextStream(stderr)
            << "uso: velmora-screenshot <archivo.edx> <contraseña> <salida.png> [acción ...]\n";
        return 2;
    }
    Autopilot pilot;
    pilot.path = args.at(1);
    pilot.password = args.at(2);
    velmora::ui::setModalHandler(&pilot);

    velmora::TFMain main;
    velmora::TDM1 dm1;
    velmora::registerWindows(main);
    main.setGeometry(main.screen()->availableGeometry());
    main.showMaximized();
    const QString out = args.at(3);
    const QStringList actions = args.mid(4);
    bool taken = false;
    auto take = [&] {
        if (taken)
            return;
        taken = true;
        main.screen()->grabWindow(0).save(out);
        app.quit();
    };
    QTimer::singleShot(300, &main, [&] {
        main.Abrirbasededatos1Click();
        // A command that opens a modal dialog waits in the dialog's own event loop: the picture is
        // taken there, and quitting ends that loop too.
        QTimer::singleShot(2000, &main, [&] {
            if (QApplication::activeModalWidget())
                take();
        });
        // Real dialogs from here on: the modal commands are left to a person.
        for (const QString& name : actions) {
            if (name.startsWith(QLatin1String("menu:"))) {
                // Opens a menu of the bar, to show its items.
                for (QAction* a : main.menuBar()->actions())
                    if (a->text() == name.mid(5))
                        main.menuBar()->setActiveAction(a);
            } else if (QAction* a = main.action(name)) {
                a->trigger();
            }
        }
        if (!taken)
            QTimer::singleShot(700, &main, take);
    });
    return app.exec();
}
