// Takes a picture of the logged-in main window, for the README and for looking at the program
// without clicking through it: opens <file.edx>, logs in with <password>, optionally runs menu
// commands (by action name, or "menu:Archivo" to open a menu), presses buttons of the open windows
// ("click:btnRecalcular") and saves the screen to <out.png>. A command that shows the progress
// dialog is photographed with it, a third of the way through.
//
//   velmora-screenshot demo.edx velmora shot.png [Tarjetas1 ...]
//   velmora-screenshot demo.edx velmora progress.png Depreciaciones1 click:btnRecalcular
#include "app/TFCont.h"
#include "app/TFMain.h"
#include "app/VelmoraApplication.h"
#include "app/Windows.h"
#include "data/DM1.h"
#include "ui/Modal.h"
#include "ui/Progress.h"

#include <QAbstractButton>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QTextStream>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <functional>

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

// The program's own progress dialog, photographed once the work is a third done.
class PictureAtProgress : public velmora::ui::ProgressHandler
{
public:
    std::function<void()> take;
    void begin(QWidget* parent, const QString& title, const QString& label) override
    {
        velmora::ui::standardProgress().begin(parent, title, label);
    }
    bool update(const QString& label, int value, int maximum) override
    {
        const bool goOn = velmora::ui::standardProgress().update(label, value, maximum);
        if (take && maximum > 0 && value * 3 >= maximum) {
            // The dialog paints its new value and the X server has it before the picture.
            QElapsedTimer painting;
            painting.start();
            while (painting.elapsed() < 150) {
                QApplication::processEvents();
                QThread::msleep(10);
            }
            take();
            take = nullptr;
        }
        return goOn;
    }
    void end() override { velmora::ui::standardProgress().end(); }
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
    PictureAtProgress progressPicture;
    progressPicture.take = take;
    velmora::ui::setProgressHandler(&progressPicture);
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
            } else if (name.startsWith(QLatin1String("click:"))) {
                QApplication::processEvents(); // the window a command opened shows first
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* b = qobject_cast<QAbstractButton*>(w);
                        b && b->objectName() == name.mid(6) && b->isVisible() && b->isEnabled()) {
                        b->click();
                        break;
                    }
            } else if (QAction* a = main.action(name)) {
                a->trigger();
            }
        }
        if (!taken)
            QTimer::singleShot(700, &main, take);
    });
    return app.exec();
}
