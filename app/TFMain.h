#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenuBar;
class QTabBar;

namespace velmora {

class Tamdi;
class TFCont;

// The commands of the full menu that open a working window; each module registers how to open its own.
enum class MenuCommand
{
    Datos,          // "1.  Datos generales de la empresa"
    Tarjetas,       // "2.  Crear / modificar tarjetas ..."
    Cambios,        // "3."
    Bajas,          // "4."
    ImpCambios,     // "5."
    ImpBajas,       // "6."
    ImpIngresos,    // "7."
    Reportes,       // "8."
    Lote,           // "9."
    Buscar,         // "10."
    Usuarios,       // "11."
    Depreciaciones, // "12."
    TomaFisica,     // "13. Toma física de inventario"
};

// The main window: a multiple-document frame with the menus before and after login, the tab bar of
// the child windows and the status labels.
class TFMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFMain(QWidget* parent = nullptr);
    ~TFMain() override;

    static TFMain* instance();

    QString cCurDir;
    QMenuBar* MENU1 = nullptr;
    QMenuBar* MENU2 = nullptr;
    QLabel* DBText2 = nullptr;
    QLabel* LBLEMP = nullptr;
    QLabel* LBLUBI = nullptr;
    QLabel* Label1 = nullptr;
    QTabBar* ttb1 = nullptr;
    TFCont* FCont = nullptr;

    QMdiArea* mdiArea() const { return m_mdi; }
    // Child windows in the platform's child order (creation order).
    QList<QWidget*> childWindows() const;
    // The first child window whose caption equals `caption`.
    QWidget* findChildWindow(const QString& caption) const;
    // Frames a working window as a maximised child.
    QMdiSubWindow* addChildWindow(QWidget* window);

    // Opens (or brings forward) the card editor of the data module's current employee, whose name is
    // given; set by the card module.
    std::function<void(const QString& employeeName)> openCardEditor;

    using CommandHandler = std::function<void(TFMain&)>;
    void setCommandHandler(MenuCommand command, CommandHandler handler);
    // Runs a menu command: tests its flag (if any) and opens its window.
    void runCommand(MenuCommand command);
    static int permissionOf(MenuCommand command); // 0: no test

    // Tab bar behaviour of the child windows.
    void registerTab(const QString& caption);
    void unregisterTab(const QString& caption);

    // "Abrir base de datos" and its parts.
    void Abrirbasededatos1Click();
    // Opens `path` as if chosen in the open dialog, once the event loop runs (a file given on the
    // command line, as a double-click on an inventory does).
    void openAtStart(const QString& path);
    // Offers to bring an old Jet inventory over into a new file beside it; the new file's path, or
    // empty when the user declined, cancelled or the file was refused (all said in a message).
    QString importJetInventory(const QString& jetPath);
    // Offers to bring the open inventory up to the current schema version, after a backup copy;
    // nothing changes unless the user agrees.
    void offerUpgrade();
    // The login after a database is open; true when a user logged in.
    bool Login();
    bool isLoggedIn() const { return m_loggedIn; }
    QAction* action(const QString& objectName) const;

    // "Ventanas"
    void cascade();
    void tileVertical();
    void tileHorizontal();
    void minimizeAll();
    void restoreAll();
    void closeAll();
    void openManual();

    // A single-instance working window: brought to the front if it exists, otherwise created.
    template <typename T> T* showSingle(QPointer<T>& ref, const std::function<T*()>& create)
    {
        if (!ref)
            ref = create();
        if (ref) {
            if (auto* t = qobject_cast<Tamdi*>(ref.data()))
                bringToFrontOf(t);
            else
                bringToFrontWidget(ref.data());
        }
        return ref.data();
    }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenu1();
    void buildMenu2();
    void onSubWindowActivated(QMdiSubWindow* sub);
    void bringToFrontOf(Tamdi* t);
    void bringToFrontWidget(QWidget* w);
    QMdiSubWindow* subWindowOf(const QString& caption) const;

    QMdiArea* m_mdi = nullptr;
    QHash<int, CommandHandler> m_handlers;
    bool m_shown = false;
    bool m_loggedIn = false;
    QString m_startFile;
};

} // namespace velmora
