/*
 * Main window of the program. It hosts a tab bar over an MDI client area and a footer showing the
 * company, user and database. Before login it offers only the MENU1 bar. Abrirbasededatos1Click()
 * picks a file or takes the start file, imports an old Jet file into a new one, and opens it,
 * asking for a server password while the server wants one. It then logs in through TFCont, opens
 * the shared catalogues, swaps in MENU2 and offers a schema upgrade. MENU2 commands go through
 * runCommand(), which checks a permission flag and calls the handler registered for the command.
 * Tabs mirror child window captions and are matched back to windows by that text.
 */
#include "app/TFMain.h"

#include "app/FormControls.h"
#include "app/ImportSummaryDialog.h"
#include "app/ServerPasswordDialog.h"
#include "app/TFCont.h"
#include "app/TFManual.h"
#include "app/Tamdi.h"
#include "data/DM1.h"
#include "data/ServerConnection.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "import/JetImport.h"
#include "ui/AppMessage.h"
#include "ui/FieldBinding.h"
#include "ui/Progress.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {

namespace {
// Set by the constructor and cleared by the destructor only while it still points to that
// instance; instance() returns it.
TFMain* g_main = nullptr;

// The client area behind the child windows: a soft gradient with the program's emblem centred.
class MdiBackground : public QMdiArea
{
public:
    using QMdiArea::QMdiArea;

protected:
    // The area paints its gradient first, and the emblem is drawn over it on the viewport. A
    // 120×120 box is centred horizontally with its top 110 px above the centre, so it ends 10 px
    // above; the title starts 20 px and the subtitle 60 px below the centre.
    void paintEvent(QPaintEvent* event) override
    {
        QMdiArea::paintEvent(event);
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = viewport()->rect();
        const QPointF c = r.center();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 110));
        p.drawRoundedRect(QRectF(c.x() - 60, c.y() - 110, 120, 120), 22, 22);
        QFont f = font();
        f.setPointSize(64);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x3a, 0x4a, 0x6b, 150));
        p.drawText(QRectF(c.x() - 60, c.y() - 110, 120, 120), Qt::AlignCenter, QStringLiteral("V"));
        f.setPointSize(22);
        p.setFont(f);
        p.drawText(QRectF(r.left(), c.y() + 20, r.width(), 40), Qt::AlignCenter,
                   QStringLiteral("Sistema Velmora"));
        f.setPointSize(11);
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRectF(r.left(), c.y() + 60, r.width(), 24), Qt::AlignCenter,
                   QStringLiteral("Inventario de activos fijos"));
    }
};

// Restores the normal cursor however the command ends.
struct WaitCursor
{
    // Each WaitCursor pushes one override cursor. restore() pops it at most once, and the
    // destructor pops it only if it is still active.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    void restore()
    {
        if (active) {
            QApplication::restoreOverrideCursor();
            active = false;
        }
    }
    // Code that pushes the override cursor again by hand must set this back to true, or the
    // destructor will leave that cursor on screen.
    bool active = true;
};

// Opens `path` in the data module. A server that wants a password libpq's own files do not give gets
// it from the user, who is asked again with the reason while the server refuses it; what was typed
// stays in memory only. False when the user cancelled: nothing was opened or written.
bool openAskingServerPassword(QWidget* parent, const QString& path, WaitCursor& wait)
{
    // Retries until the open succeeds or the user cancels. Only PasswordRequired and its subtypes
    // are caught here; any other exception reaches the caller.
    for (;;) {
        try {
            DM1->openDatabase(path);
            return true;
        } catch (const PasswordRequired& e) {
            const ServerConnection target = connections::read(path);
            // Only a PasswordRefused gives a reason to show; a first request for a password shows
            // the dialog without one.
            const bool refused = dynamic_cast<const PasswordRefused*>(&e) != nullptr;
            // The wait cursor is popped before the modal dialog, so the user types with the normal
            // cursor.
            wait.restore();
            ServerPasswordDialog dialog(target, refused ? e.message() : QString(), parent);
            if (ui::execDialog(&dialog) != QDialog::Accepted)
                return false;
            connections::rememberPassword(target, dialog.password());
            // The typed password is remembered before the retry. The cursor is pushed again and
            // marked active, so the caller's WaitCursor pops it.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            wait.active = true;
        }
    }
}
} // namespace

TFMain* TFMain::instance()
{
    return g_main;
}

TFMain::TFMain(QWidget* parent) : QMainWindow(parent)
{
    g_main = this;
    setObjectName(QStringLiteral("FMain"));
    // The process's working directory at start is where the open-file dialog starts.
    cCurDir = QDir::currentPath();
    setWindowTitle(QStringLiteral("Inventario de activos"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ttb1 = new QTabBar(central);
    ttb1->setObjectName(QStringLiteral("ttb1"));
    ttb1->setTabsClosable(true);
    ttb1->setMovable(true);
    ttb1->setExpanding(false);
    ttb1->setDocumentMode(true);
    // A long caption (an employee's full name) is shortened in its middle; its tool tip has it whole.
    ttb1->setElideMode(Qt::ElideMiddle);
    ttb1->setStyleSheet(QStringLiteral("QTabBar::tab { max-width: 320px; }"));
    // The tab bar stays hidden until registerTab() adds the first tab.
    ttb1->hide();
    layout->addWidget(ttb1);

    m_mdi = new MdiBackground(central);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    // The gradient runs 900 px down the area; below that the last colour fills the rest.
    QLinearGradient g(0, 0, 0, 900);
    g.setColorAt(0, QColor(0xE8, 0xEC, 0xF3));
    g.setColorAt(1, QColor(0xB9, 0xC4, 0xD8));
    m_mdi->setBackground(g);
    m_mdi->setActivationOrder(QMdiArea::CreationOrder);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_mdi, 1);

    // Label1 is a child of the viewport, so it sits at the top-left corner over the background;
    // showEvent sets its version text.
    Label1 = new QLabel(m_mdi->viewport());
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->move(10, 8);

    auto* foot = new QWidget(central);
    foot->setObjectName(QStringLiteral("panelPie"));
    auto* footLayout = new QVBoxLayout(foot);
    footLayout->setContentsMargins(6, 4, 6, 4);
    footLayout->setSpacing(2);
    // Footer labels: DBText2 is bound to the company name in showEvent, and LBLEMP and LBLUBI are
    // filled after a login.
    DBText2 = new QLabel(foot);
    DBText2->setObjectName(QStringLiteral("DBText2"));
    DBText2->setAlignment(Qt::AlignCenter);
    QFont big = DBText2->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    DBText2->setFont(big);
    LBLEMP = new QLabel(foot);
    LBLEMP->setObjectName(QStringLiteral("LBLEMP"));
    LBLUBI = new QLabel(foot);
    LBLUBI->setObjectName(QStringLiteral("LBLUBI"));
    footLayout->addWidget(DBText2);
    footLayout->addWidget(LBLEMP);
    footLayout->addWidget(LBLUBI);
    layout->addWidget(foot);
    setCentralWidget(central);

    connect(m_mdi, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* sub) { onSubWindowActivated(sub); });
    connect(ttb1, &QTabBar::tabBarClicked, this, [this](int index) {
        // tabBarClicked reports -1 for a click outside any tab.
        if (index < 0)
            return;
        // A tab is tied to its window only by caption, and the first window in creation order with
        // that title is raised.
        if (QMdiSubWindow* sub = subWindowOf(ttb1->tabText(index))) {
            if (auto* t = qobject_cast<Tamdi*>(sub->widget()))
                bringToFrontOf(t);
            else
                bringToFrontWidget(sub->widget());
        }
    });
    connect(ttb1, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (QMdiSubWindow* sub = subWindowOf(ttb1->tabText(index)))
            QMetaObject::invokeMethod(sub, &QMdiSubWindow::close, Qt::QueuedConnection);
    });

    // One password dialog is created here and reused for every Login().
    FCont = new TFCont(this);
    buildMenu1();
    installHelpKey();
    resize(1200, 800);
}

TFMain::~TFMain()
{
    // The child windows go with the client area, after this part of the object: nothing they
    // signal on the way may reach it.
    disconnect(m_mdi, nullptr, this, nullptr);
    disconnect(ttb1, nullptr, this, nullptr);
    if (g_main == this)
        g_main = nullptr;
}

void TFMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The set-up below runs on the first show only; later shows, such as after a minimize, skip
    // it.
    if (m_shown)
        return;
    m_shown = true;
    // The shared striped grid painter's colours, set once for the whole program.
    StripeColors& c = stripeColors();
    c.evenBackground = QColor(0xF9, 0xEC, 0xEE);
    c.evenText = Qt::black;
    c.oddBackground = Qt::white;
    c.oddText = Qt::black;
    c.currentBackground = Qt::white;
    c.currentText = Qt::black;
    QApplication::setApplicationName(QStringLiteral("velmora"));
    Label1->setText(QStringLiteral("Versión: ") + QStringLiteral(VELMORA_VERSION));
    Label1->adjustSize();
    // DM1 is checked, so without a data module the version label is still set but nothing is
    // bound.
    if (DM1) {
        DM1->sDirectorioActivo = QCoreApplication::applicationDirPath();
        DM1->labelProjectFile = DM1->sDirectorioActivo + QStringLiteral("/Velmora2014.Rav");
        ui::bindLabel(DBText2, DM1->DAT, QStringLiteral("RAZONSOCIAL"));
    }
    // Any tabs present before the first show are removed, and the bar is hidden again.
    while (ttb1->count() > 0)
        ttb1->removeTab(0);
    ttb1->hide();
}

QAction* TFMain::action(const QString& objectName) const
{
    // findChild searches every descendant, so this finds actions of whichever menu bar currently
    // exists, by object name.
    return findChild<QAction*>(objectName);
}

void TFMain::buildMenu1()
{
    MENU1 = new QMenuBar(this);
    MENU1->setObjectName(QStringLiteral("MENU1"));
    QMenu* archivo = MENU1->addMenu(QStringLiteral("Archivo"));
    QAction* open = archivo->addAction(QStringLiteral("Abrir base de datos"));
    open->setObjectName(QStringLiteral("Abrirbasededatos1"));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    // Ctrl+A here does not clash with "Tarjetas1" in MENU2, because this bar is gone once MENU2 is
    // set.
    connect(open, &QAction::triggered, this, ui::guard([this] { Abrirbasededatos1Click(); }));
    QAction* quit = archivo->addAction(QStringLiteral("Salir del sistema"));
    quit->setObjectName(QStringLiteral("Salirdelsistema1"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QMenu* ayuda = MENU1->addMenu(QStringLiteral("Ayuda"));
    QAction* manual = ayuda->addAction(QStringLiteral("Manual de usuario"));
    manual->setObjectName(QStringLiteral("Manualdeusuario1"));
    connect(manual, &QAction::triggered, this, [this] { openManual(); });
    setMenuBar(MENU1);
}

void TFMain::buildMenu2()
{
    MENU2 = new QMenuBar(this);
    MENU2->setObjectName(QStringLiteral("MENU2"));
    QMenu* archivo = MENU2->addMenu(QStringLiteral("Archivo"));
    struct Item
    {
        const char* name;
        QString text;
        const char* shortcut;
        MenuCommand command;
        bool separatorBefore;
    };
    // separatorBefore puts a separator above the item, and a null shortcut leaves the action
    // without one.
    const Item items[] = {
        {"Datosgenerales1", QStringLiteral("1.  Datos generales de la empresa"), nullptr, MenuCommand::Datos,
         false},
        {"Tarjetas1",
         QStringLiteral("2.  Crear / modificar tarjetas de responsabilidad, empleados y unidades operativas"),
         "Ctrl+A", MenuCommand::Tarjetas, true},
        {"Cambios1", QStringLiteral("3.  Crear cambios de responsabilidad de activos fijos"), nullptr,
         MenuCommand::Cambios, false},
        {"Bajasdeactivosfijos1", QStringLiteral("4.  Crear bajas de activos fijos"), nullptr,
         MenuCommand::Bajas, false},
        {"Impresionesdecambios1", QStringLiteral("5.  Impresiones de cambios en activos fijos"), nullptr,
         MenuCommand::ImpCambios, false},
        {"Impresionesdebajas1", QStringLiteral("6.  Impresiones de bajas en activos fijos"), nullptr,
         MenuCommand::ImpBajas, false},
        {"Impresionesdeingresos1", QStringLiteral("7.  Impresiones de ingresos en activos fijos"), nullptr,
         MenuCommand::ImpIngresos, false},
        {"Reportesdelsistema1", QStringLiteral("8.  Reportes del sistema"), nullptr, MenuCommand::Reportes,
         false},
        {"Modificacionenlote1", QStringLiteral("9.  Modificación en lote de valores de activos"), nullptr,
         MenuCommand::Lote, false},
        {"Buscaractivos1", QStringLiteral("10. Buscar activos por su código"), "Ctrl+B", MenuCommand::Buscar,
         false},
        {"Usuariosdelsistema1", QStringLiteral("11. Usuarios del sistema"), nullptr, MenuCommand::Usuarios,
         true},
        {"Depreciaciones1", QStringLiteral("12. Depreciaciones"), nullptr, MenuCommand::Depreciaciones,
         false},
        {"Tomafisica1", QStringLiteral("13. Toma física de inventario"), nullptr, MenuCommand::TomaFisica,
         false},
    };
    for (const Item& it : items) {
        if (it.separatorBefore)
            archivo->addSeparator();
        QAction* a = archivo->addAction(it.text);
        a->setObjectName(QString::fromLatin1(it.name));
        if (it.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(it.shortcut)));
        // The command is copied, so each lambda keeps its own value after the loop moves on.
        const MenuCommand cmd = it.command;
        // Every item goes through runCommand(), so the permission check applies however the action
        // is triggered.
        connect(a, &QAction::triggered, this, ui::guard([this, cmd] { runCommand(cmd); }));
    }
    archivo->addSeparator();
    QAction* quit = archivo->addAction(QStringLiteral("Salir del sistema"));
    quit->setObjectName(QStringLiteral("Salirdelsistema2"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* ventanas = MENU2->addMenu(QStringLiteral("Ventanas"));
    // fn is a pointer to a TFMain member, so each window action calls one of the arrangement
    // methods below.
    auto addWindowAction = [&](const char* name, const QString& text, void (TFMain::*fn)()) {
        QAction* a = ventanas->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, ui::guard([this, fn] { (this->*fn)(); }));
    };
    addWindowAction("Cascada1", QStringLiteral("Cascada"), &TFMain::cascade);
    addWindowAction("Vertical1", QStringLiteral("Vertical"), &TFMain::tileVertical);
    addWindowAction("Horizontal1", QStringLiteral("Horizontal"), &TFMain::tileHorizontal);
    addWindowAction("Minimizartodas1", QStringLiteral("Minimizar todas"), &TFMain::minimizeAll);
    addWindowAction("Restaurartodas1", QStringLiteral("Restaurar todas"), &TFMain::restoreAll);
    ventanas->addSeparator();
    addWindowAction("Cerrartodas1", QStringLiteral("Cerrar todas"), &TFMain::closeAll);

    QMenu* ayuda = MENU2->addMenu(QStringLiteral("Ayuda"));
    QAction* manual = ayuda->addAction(QStringLiteral("Manual de usuario"));
    manual->setObjectName(QStringLiteral("Manualdeusuario2"));
    connect(manual, &QAction::triggered, this, [this] { openManual(); });
    // The menu before login goes for good.
    setMenuBar(MENU2);
    // QMainWindow::setMenuBar deletes the bar it replaces, so the old pointer is cleared rather
    // than left dangling.
    MENU1 = nullptr;
}

int TFMain::permissionOf(MenuCommand command)
{
    // Zero means the command needs no permission check. Some commands share a flag: Bajas with
    // Reportes, and ImpBajas with ImpIngresos.
    switch (command) {
    case MenuCommand::Datos:
        return 2;
    case MenuCommand::Tarjetas:
        return 3;
    case MenuCommand::Cambios:
        return 11;
    case MenuCommand::Bajas:
        return 6;
    case MenuCommand::ImpCambios:
        return 13;
    case MenuCommand::ImpBajas:
        return 14;
    case MenuCommand::ImpIngresos:
        return 14;
    case MenuCommand::Reportes:
        return 6;
    case MenuCommand::Lote:
        return 17;
    case MenuCommand::Buscar:
        return 0;
    case MenuCommand::Usuarios:
        return 15;
    case MenuCommand::Depreciaciones:
        return 0;
    case MenuCommand::TomaFisica:
        return 18;
    }
    // A value outside the listed cases is treated as needing no check.
    return 0;
}

void TFMain::setCommandHandler(MenuCommand command, CommandHandler handler)
{
    // QHash::insert replaces any handler already set for the same command.
    m_handlers.insert(int(command), std::move(handler));
}

void TFMain::runCommand(MenuCommand command)
{
    const int flag = permissionOf(command);
    // A refused permission ends the command here, before any handler is looked up.
    if (flag != 0 && !ui::permitted(flag))
        return;
    const auto it = m_handlers.constFind(int(command));
    // A command without a handler, or with an empty one, does nothing.
    if (it != m_handlers.constEnd() && *it)
        (*it)(*this);
}

// ---------------------------------------------------------------------------------------------

void TFMain::Abrirbasededatos1Click()
{
    ui::FileRequest request;
    request.title = QStringLiteral("Abrir base de datos de inventarios");
    request.filter = QStringLiteral("Base de datos de Velmora (*.edx)");
    request.defaultSuffix = QStringLiteral("edx");
    request.directory = cCurDir;
    const ui::FileAnswer answer =
        m_startFile.isEmpty() ? ui::openFile(this, request) : ui::FileAnswer{std::exchange(m_startFile, {})};
    if (answer.path.isEmpty())
        return;
    // An old Jet inventory is never opened as it is: it is brought over into a new file.
    const QString path = jetimport::isJetFile(answer.path) ? importJetInventory(answer.path) : answer.path;
    if (path.isEmpty())
        return;
    // From here the wait cursor is on until a dialog needs the normal one or the command ends.
    WaitCursor wait;
    bool opened = false;
    try {
        // A cancelled password request has opened nothing, so nothing needs undoing.
        if (!openAskingServerPassword(this, path, wait))
            return;
        // Once set, the catch below calls restoreDatabase() for any failure that follows.
        opened = true;
        wait.restore();
        if (!Login()) {
            // A refused or cancelled login keeps the file open; "Abrir base de datos" may follow.
            DM1->keepDatabase();
            return;
        }
        // The cursor is pushed again by hand, so active is set for WaitCursor to pop it.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        wait.active = true;
        // The catalogues open before anything on the screen changes, so a failure leaves it as it was.
        DM1->openSharedDatasets();
        DM1->keepDatabase();
        // The menu is swapped only after the catalogues have opened, so a failure above still
        // leaves MENU1.
        buildMenu2();
        LBLUBI->setText(QStringLiteral("BASE DE DATOS SELECCIONADA: ") + DM1->CNN.path());
        LBLEMP->setText(QStringLiteral("USUARIO ACTIVO: ") + session().userName());
        const QString title = QStringLiteral("[") + session().userName() + QStringLiteral("] Sistema Velmora");
        setWindowTitle(title);
        ui::setAppTitle(title);
        m_loggedIn = true;
        // The notice is shown whether or not an upgrade is pending, before the upgrade offer.
        if (const QString notice = DM1->CNN.upgradeNotice(); !notice.isEmpty()) {
            wait.restore();
            ui::ShowAppMessage(notice, ui::Buttons::Ok, ui::Icon::Warning);
        }
        if (DM1->CNN.upgradePending()) {
            wait.restore();
            offerUpgrade();
        }
    } catch (const std::exception& e) {
        // Only a database that was actually opened is restored; a failure before that leaves the
        // data module alone.
        if (opened)
            DM1->restoreDatabase();
        wait.restore();
        const auto* dbError = dynamic_cast<const DbError*>(&e);
        // A DbError gives its own message; any other std::exception gives what() as UTF-8.
        const QString reason = dbError ? dbError->message() : QString::fromUtf8(e.what());
        ui::ShowAppMessage(QStringLiteral("BOTON DE ABRIR...FRMMAIN") +
                               (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason),
                           ui::Buttons::Ok, ui::Icon::None);
    }
}

void TFMain::offerUpgrade()
{
    Database& db = DM1->CNN;
    // An empty backup path leads to the server wording below, which asks the user to back up;
    // otherwise the file is copied to this path first.
    const QString copy = db.upgradeBackupPath();
    const QString where = QDir::toNativeSeparators(db.path());
    // What the upgrade brings to this file: the stocktake's tables, or only the index that opens the
    // batch value window at once on a large inventory.
    const bool hasStocktake = db.schemaVersion() >= schema::table(QStringLiteral("TOMAFISICA"))->since;
    const QString purpose = hasStocktake
                                ? QStringLiteral("Para que la ventana de cambio de valores de activos en lote "
                                                 "abra rápido en un inventario grande")
                                : QStringLiteral("Para usar la toma física de inventario");
    const QString question =
        copy.isEmpty()
            ? QStringLiteral("La base de datos %1 es de una versión anterior de Velmora. %2 hay que "
                             "actualizarla.\n\n¿Desea actualizarla ahora? Antes haga una copia de respaldo "
                             "de la base de datos del servidor.")
                  .arg(where, purpose)
            : QStringLiteral("El archivo %1 es de una versión anterior de Velmora. %2 hay que "
                             "actualizarlo.\n\n¿Desea actualizarlo ahora? Antes se guardará una copia del "
                             "archivo tal como está en\n%3")
                  .arg(where, purpose, QDir::toNativeSeparators(copy));
    if (ui::message(this, ui::appTitle(), question, ui::Buttons::YesNo, ui::Icon::Question) !=
        ui::Answer::Yes)
        return;
    try {
        WaitCursor wait;
        // An empty returned path means there was no file copy, so the server wording is used.
        const QString saved = db.upgradeWithBackup();
        wait.restore();
        ui::message(this, ui::appTitle(),
                    saved.isEmpty()
                        ? QStringLiteral("La base de datos quedó actualizada.")
                        : QStringLiteral("El archivo quedó actualizado. La copia anterior está en\n%1")
                              .arg(QDir::toNativeSeparators(saved)),
                    ui::Buttons::Ok, ui::Icon::Information);
    } catch (const DbError& e) {
        ui::message(
            this, ui::appTitle(),
            QStringLiteral("No se pudo actualizar el archivo; queda como estaba.\n\n%1").arg(e.message()),
            ui::Buttons::Ok, ui::Icon::Warning);
    }
}

void TFMain::openAtStart(const QString& path)
{
    m_startFile = path;
    // A zero-time timer runs the open once the event loop is running, with the start file used in
    // place of the file dialog.
    QTimer::singleShot(0, this, ui::guard([this] { Abrirbasededatos1Click(); }));
}

QString TFMain::importJetInventory(const QString& jetPath)
{
    const QString target = jetimport::proposedTarget(jetPath);
    const QString question =
        QStringLiteral("El archivo %1 es una base de datos de Access (Jet) del sistema anterior.\n\n¿Desea "
                       "importarlo a un inventario nuevo de Velmora? El inventario nuevo se guardará en\n%2\n"
                       "y el archivo original no se modifica.")
            .arg(QDir::toNativeSeparators(jetPath), QDir::toNativeSeparators(target));
    if (ui::message(this, ui::appTitle(), question, ui::Buttons::YesNo, ui::Icon::Question) !=
        ui::Answer::Yes)
        return {};
    ImportSummary summary;
    try {
        ui::Progress progress(this, QStringLiteral("Importar inventario"),
                              QStringLiteral("Abriendo el archivo…"));
        // The progress callback passes the import's label and table position to the progress
        // dialog and returns what update() returns.
        summary = jetimport::run(jetPath, target, [&](const ImportProgress& p) {
            return progress.update(p.label(), p.tableIndex, p.tableCount);
        });
    } catch (const ImportCancelled& e) {
        ui::message(this, ui::appTitle(), e.message(), ui::Buttons::Ok, ui::Icon::Information);
        return {};
    } catch (const DbError& e) {
        ui::message(this, ui::appTitle(), e.message(), ui::Buttons::Ok, ui::Icon::Warning);
        return {};
    }
    // "Aceptar" goes on to the login of the new inventory, whatever the summary says: the rows it
    // lists as not stored are the user's to look at there.
    ImportSummaryDialog dialog(std::move(summary), this);
    ui::execDialog(&dialog);
    return target;
}

bool TFMain::Login()
{
    // Closing or cancelling the password dialog counts as a failed login.
    if (ui::execDialog(FCont) != QDialog::Accepted)
        return false;
    switch (DM1->login(FCont->Contrasenia)) {
    case TDM1::LoginResult::Invalid:
        ui::message(this, ui::appTitle(), QStringLiteral("CONTRASEÑA INVALIDA INTENTE MAS TARDE"),
                    ui::Buttons::Ok, ui::Icon::Information);
        return false;
    case TDM1::LoginResult::NotActive:
        ui::ShowAppMessage(QStringLiteral("NO TIENE PERMISO PARA ACCEDER"), ui::Buttons::Ok, ui::Icon::Error);
        return false;
    case TDM1::LoginResult::Ok:
        return true;
    }
    // Reached only for a login result outside the three handled cases.
    return false;
}

// ---------------------------------------------------------------------------------------------

QList<QWidget*> TFMain::childWindows() const
{
    QList<QWidget*> out;
    // Sub-windows without a widget are skipped, and the order is creation order.
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget())
            out << sub->widget();
    return out;
}

QWidget* TFMain::findChildWindow(const QString& caption) const
{
    QMdiSubWindow* sub = subWindowOf(caption);
    return sub ? sub->widget() : nullptr;
}

QMdiSubWindow* TFMain::subWindowOf(const QString& caption) const
{
    // Matches on the inner widget's window title, not on the sub-window's own title.
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget() && sub->widget()->windowTitle() == caption)
            return sub;
    return nullptr;
}

QMdiSubWindow* TFMain::addChildWindow(QWidget* window)
{
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    // Closing the sub-window deletes it and the widget inside it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    if (auto* t = qobject_cast<Tamdi*>(window))
        t->m_sub = sub;
    // Every new window opens maximized.
    sub->showMaximized();
    return sub;
}

void TFMain::bringToFrontOf(Tamdi* t)
{
    t->bringToFront();
}

void TFMain::bringToFrontWidget(QWidget* w)
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->widget() == w) {
            // A minimized window comes back maximized rather than normal.
            if (sub->isMinimized())
                sub->showMaximized();
            m_mdi->setActiveSubWindow(sub);
            return;
        }
    // A widget outside the MDI area is treated as a top-level window.
    w->raise();
    w->activateWindow();
}

void TFMain::onSubWindowActivated(QMdiSubWindow* sub)
{
    // The area signals null when no sub-window is active.
    if (!sub)
        return;
    if (auto* t = qobject_cast<Tamdi*>(sub->widget()))
        t->activated();
}

void TFMain::registerTab(const QString& caption)
{
    int index = -1;
    for (int i = 0; i < ttb1->count(); ++i)
        if (ttb1->tabText(i) == caption) {
            index = i;
            break;
        }
    // A caption already in the bar reuses its tab, so the bar holds one tab per caption.
    if (index < 0) {
        index = ttb1->addTab(caption);
        // The tool tip holds the whole caption, which the middle-elided tab text may shorten.
        ttb1->setTabToolTip(index, caption);
        ttb1->show();
    }
    // The blocker keeps setCurrentIndex from emitting the tab bar's signals.
    const QSignalBlocker block(ttb1);
    ttb1->setCurrentIndex(index);
}

void TFMain::unregisterTab(const QString& caption)
{
    for (int i = 0; i < ttb1->count(); ++i)
        if (ttb1->tabText(i) == caption) {
            const QSignalBlocker block(ttb1);
            ttb1->removeTab(i);
            break;
        }
    // With the last tab gone the bar is hidden, as it is before the first tab is added.
    if (ttb1->count() == 0)
        ttb1->hide();
}

// ---------------------------------------------------------------------------------------------

void TFMain::cascade()
{
    // Every window is first set to its normal state, so none stays maximized or minimized when the
    // area cascades them.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        sub->showNormal();
    m_mdi->cascadeSubWindows();
}

void TFMain::tileVertical()
{
    const auto subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    // Each window gets an equal share of the viewport width: 1000 px for 3 windows gives 333 px
    // each.
    const int w = area.width() / int(subs.size());
    int x = 0;
    // Windows keep their minimum width: past it the workspace scrolls.
    for (QMdiSubWindow* sub : subs) {
        sub->showNormal();
        sub->setGeometry(x, 0, std::max(w, sub->minimumSizeHint().width()), area.height());
        // x advances by the width actually given, so a window held wider by its minimum pushes the
        // next one right.
        x += sub->width();
    }
}

void TFMain::tileHorizontal()
{
    const auto subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    // Each window gets an equal share of the viewport height, but no less than its minimum height
    // hint; y advances by the height actually given.
    const int h = area.height() / int(subs.size());
    int y = 0;
    for (QMdiSubWindow* sub : subs) {
        sub->showNormal();
        sub->setGeometry(0, y, area.width(), std::max(h, sub->minimumSizeHint().height()));
        y += sub->height();
    }
}

void TFMain::minimizeAll()
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        sub->showMinimized();
}

void TFMain::restoreAll()
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        sub->showNormal();
}

void TFMain::closeAll()
{
    // The active window is closed first, then the rest in creation order.
    QList<QPointer<QMdiSubWindow>> order;
    if (QMdiSubWindow* active = m_mdi->activeSubWindow())
        order << active;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (!order.contains(sub))
            order << sub;
    // QPointer turns null for a window already deleted while an earlier one closed, and such
    // windows are skipped.
    for (const auto& sub : order)
        if (sub)
            sub->close();
}

void TFMain::openManual()
{
    // Both menu bars' "Manual de usuario" actions open the manual through this call.
    TFManual::open({}, this);
}

} // namespace velmora
