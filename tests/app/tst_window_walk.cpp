// Every window of the program as a clerk first meets it, on a file full of demonstration data: each
// command of the menu is run, each button of the window it opens is pressed once, and every window,
// dialog, preview and message on the way is looked at for English words, cut texts and controls
// lying over one another. Pictures of them are saved when VELMORA_WALK_SHOTS names a folder.
#include "app/TFMain.h"
#include "app/Tamdi.h"
#include "app/VelmoraApplication.h"
#include "data/DM1.h"
#include "data/Database.h"
#include "data/DemoData.h"
#include "depreciation/DepreciationBooking.h"
#include "printing/LabelEngine.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowInspector.h"
#include "ui/MessageBox.h"
#include "ui/Modal.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using velmora::test::LoggedInApp;
using velmora::test::TestDb;

namespace {

QList<QPointer<QWidget>> pointers(const QList<QWidget*>& widgets)
{
    QList<QPointer<QWidget>> out;
    for (QWidget* w : widgets)
        out << w;
    return out;
}

// A file list whose dates an English locale wrote.
class EnglishDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == 3)
            return QLocale(QLocale::English)
                .toString(files->lastModified(mapToSource(index)).date(), QStringLiteral("d MMM yyyy"));
        return QIdentityProxyModel::data(index, role);
    }
};

// Buttons that end a window rather than do something in it.
bool closesWindow(const QAbstractButton* b)
{
    const QString text = test::withoutMnemonics(b->text());
    static const QStringList closing = {QStringLiteral("Salir"),    QStringLiteral("Cerrar"),
                                        QStringLiteral("Cancelar"), QStringLiteral("Aceptar"),
                                        QStringLiteral("OK"),       QStringLiteral("Guardar")};
    auto* push = qobject_cast<const QPushButton*>(b);
    return closing.contains(text) || (push && push->isDefault() && qobject_cast<QDialog*>(b->window()));
}

// Walks the program: runs a step, looks at every window it opened, and presses the buttons of the
// windows met on the first levels. Answers every prompt so that the walk goes on: questions "no",
// proposals taken, file dialogs cancelled, dialogs looked at (their buttons pressed) and then
// confirmed with their default button, so the report or window behind them shows too.
class Walker : public ui::ModalHandler
{
public:
    explicit Walker(TFMain* main) : m_main(main) {}

    QStringList faults;

    void look(QWidget* window, const QString& name)
    {
        const QString label = m_where.isEmpty() ? name : m_where + QStringLiteral(" → ") + name;
        faults << test::inspectWindow(window, label);
        saveShot(window, name);
        // Every page of a tabbed window is looked at, not only the first.
        for (QTabWidget* t : window->findChildren<QTabWidget*>()) {
            if (!t->isVisibleTo(window))
                continue;
            const int current = t->currentIndex();
            for (int i = 0; i < t->count(); ++i) {
                if (i == current || !t->isTabEnabled(i))
                    continue;
                t->setCurrentIndex(i);
                QApplication::processEvents();
                faults << test::inspectWindow(window, label + QStringLiteral(" [") + t->tabText(i) + u']');
                saveShot(window, name + u'-' + t->tabText(i));
            }
            t->setCurrentIndex(current);
        }
    }

    // Runs `step`, then looks at the windows it opened: previews are closed after a look, child
    // windows are walked button by button while `depth` allows.
    void run(const QString& where, const std::function<void()>& step, int depth)
    {
        const QList<QWidget*> childrenBefore = m_main->childWindows();
        const QWidgetList topBefore = QApplication::topLevelWidgets();
        const QString outer = m_where;
        const int outerDepth = m_depth;
        m_where = where;
        m_depth = depth;
        if (m_trace)
            qInfo().noquote() << QStringLiteral("paso:") << where;
        step();
        QApplication::processEvents();
        for (const QPointer<QWidget>& w : pointers(QApplication::topLevelWidgets())) {
            if (!w || topBefore.contains(w) || !w->isVisible() || qobject_cast<QMenu*>(w) ||
                qobject_cast<QDialog*>(w))
                continue;
            look(w, w->windowTitle());
            if (auto* preview = qobject_cast<QMainWindow*>(w.data()))
                walkPreview(preview, where);
            if (w)
                w->close();
            QApplication::processEvents();
        }
        for (const QPointer<QWidget>& w : pointers(m_main->childWindows())) {
            if (!w || childrenBefore.contains(w))
                continue;
            look(w, w->windowTitle());
            if (depth < 2)
                pressButtons(w, depth + 1);
        }
        m_where = outer;
        m_depth = outerDepth;
    }

    ui::Answer message(QWidget* parent, const QString& caption, const QString& text, ui::Buttons buttons,
                       ui::Icon icon) override
    {
        checkText(caption, QStringLiteral("título de mensaje"));
        checkText(text, QStringLiteral("mensaje"));
        // The box as the program shows it, looked at like any window (its title above all).
        if (!m_boxesSeen.contains(text)) {
            m_boxesSeen.insert(text);
            const std::unique_ptr<QMessageBox> box = ui::makeMessageBox(parent, caption, text, buttons, icon);
            box->show();
            QApplication::processEvents();
            look(box.get(), QStringLiteral("mensaje"));
            box->hide();
        }
        if (m_trace)
            qInfo().noquote() << m_where << QStringLiteral("mensaje:") << text;
        return buttons == ui::Buttons::YesNo      ? ui::Answer::No
               : buttons == ui::Buttons::OkCancel ? ui::Answer::Cancel
                                                  : ui::Answer::Ok;
    }
    std::optional<QString> inputText(QWidget*, const QString& title, const QString& label,
                                     const QString& initial) override
    {
        checkText(title, QStringLiteral("título de pregunta"));
        checkText(label, QStringLiteral("pregunta"));
        return initial; // the proposal taken as it stands
    }
    ui::FileAnswer openFile(QWidget* parent, const ui::FileRequest& request) override
    {
        return lookAtFileDialog(parent, request, false);
    }
    ui::FileAnswer saveFile(QWidget* parent, const ui::FileRequest& request) override
    {
        return lookAtFileDialog(parent, request, true);
    }
    int exec(QDialog* dialog) override
    {
        if (m_modal >= 4)
            return QDialog::Rejected;
        ++m_modal;
        QPointer<QDialog> guard(dialog);
        dialog->show();
        QApplication::processEvents();
        const QString name = dialog->objectName().isEmpty() ? dialog->windowTitle() : dialog->objectName();
        look(dialog, name);
        // A dialog is confirmed as it comes the first time it is met, so that the window behind it
        // opens on the data as it was; its buttons are pressed the second time. A dialog opened
        // from another dialog opens no window of its own: its buttons are pressed at once.
        if (m_depth < 2 && !m_walked.contains(name)) {
            if (m_met.contains(name) || m_modal > 1) {
                m_walked.insert(name);
                pressButtons(dialog, m_depth + 1);
            }
            m_met.insert(name);
        }
        int result = QDialog::Rejected;
        if (guard && dialog->isVisible()) {
            // A list to choose from gets its first entry chosen, as a user would.
            for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
                if (view->isVisible() && view->model() && view->model()->rowCount() > 0 &&
                    view->selectionModel() && !view->selectionModel()->hasSelection())
                    view->selectionModel()->setCurrentIndex(view->model()->index(0, 0),
                                                            QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
            }
            QPushButton* confirm = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                const QString text = test::withoutMnemonics(b->text());
                if (b->isVisible() && b->isEnabled() &&
                    (b->isDefault() || text == QStringLiteral("Aceptar") || text == QStringLiteral("OK"))) {
                    confirm = b;
                    break;
                }
            }
            if (confirm) {
                dialog->setResult(QDialog::Rejected);
                confirm->click();
                QApplication::processEvents();
                if (guard)
                    result = dialog->isVisible() ? int(QDialog::Rejected) : dialog->result();
            }
        } else if (guard) {
            result = dialog->result();
        }
        if (guard && dialog->isVisible())
            dialog->hide();
        --m_modal;
        return result;
    }

private:
    // The first preview also shows what its export and print commands ask.
    void walkPreview(QMainWindow* preview, const QString& where)
    {
        if (m_walked.contains(QStringLiteral("vista previa")))
            return;
        m_walked.insert(QStringLiteral("vista previa"));
        for (QAction* a : preview->findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("Exportar") ||
                a->text() == QStringLiteral("Imprimir todo el reporte")) {
                m_where = where + QStringLiteral(" → ") + a->text();
                if (m_trace)
                    qInfo().noquote() << QStringLiteral("paso:") << m_where;
                a->trigger();
                QApplication::processEvents();
            }
        }
        m_where = where;
    }

    void pressButtons(const QPointer<QWidget>& window, int depth)
    {
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if ((!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) || closesWindow(b) ||
                b->objectName().startsWith(QLatin1String("qt_")))
                continue;
            buttons << b;
        }
        for (const QPointer<QAbstractButton>& b : buttons) {
            if (!window || !window->isVisible())
                return;
            if (!b)
                continue;
            // A button on another page of a tabbed window is reached by turning to that page.
            for (QWidget* page = b; page && page != window; page = page->parentWidget()) {
                if (auto* tabs = qobject_cast<QTabWidget*>(
                        page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr);
                    tabs && tabs->indexOf(page) >= 0)
                    tabs->setCurrentWidget(page);
            }
            if (!b->isVisibleTo(window) || !b->isEnabled())
                continue;
            const QString name = window->windowTitle() + QStringLiteral(" → ") +
                                 (b->text().isEmpty() ? b->objectName() : test::withoutMnemonics(b->text()));
            run(
                name, [b] { b->click(); }, depth);
        }
    }
    // The program's file dialog is shown the first time each is met, on a folder of files saved in
    // December (an English list would say "Dec"), looked at, and cancelled.
    ui::FileAnswer lookAtFileDialog(QWidget* parent, ui::FileRequest request, bool save)
    {
        checkText(request.title, QStringLiteral("título de diálogo de archivo"));
        checkText(request.filter, QStringLiteral("tipos de archivo"));
        if (m_fileDialogs.contains(request.title))
            return {};
        m_fileDialogs.insert(request.title);
        const QString suffix = ui::filterSuffix(request.filter);
        for (const QString& name : {QStringLiteral("inventario de la cooperativa agrícola el roble 2025"),
                                    QStringLiteral("copia")}) {
            QFile f(QDir(m_files.path())
                        .filePath(name + u'.' + (suffix.isEmpty() ? QStringLiteral("txt") : suffix)));
            if (!f.exists() && f.open(QIODevice::WriteOnly)) {
                f.write(QByteArray(3000, 'x'));
                f.flush();
                f.setFileTime(QDateTime(QDate(2025, 12, 13), QTime(10, 30)),
                              QFileDevice::FileModificationTime);
                f.close();
            }
        }
        request.directory = m_files.path();
        const std::unique_ptr<QFileDialog> dialog = ui::makeFileDialog(parent, request, save);
        dialog->show();
        QApplication::processEvents();
        const QString name = QStringLiteral("diálogo «") + request.title + u'»';
        faults << test::inspectFileDialog(dialog.get(),
                                          m_where.isEmpty() ? name : m_where + QStringLiteral(" → ") + name);
        saveShot(dialog.get(), name);
        dialog->reject();
        return {};
    }

    void saveShot(QWidget* window, const QString& name)
    {
        test::saveShot(window, m_shots,
                       QStringLiteral("%1-%2").arg(++m_shotCount, 3, 10, QChar(u'0')).arg(name));
    }
    void checkText(const QString& text, const QString& what)
    {
        if (!test::englishWords(text).isEmpty())
            faults << m_where + QStringLiteral(": ") + what + QStringLiteral(" en inglés «") + text + u'»';
    }

    TFMain* m_main;
    QString m_shots = qEnvironmentVariable("VELMORA_WALK_SHOTS");
    QString m_where;
    QSet<QString> m_met;         // dialogs seen
    QSet<QString> m_walked;      // dialogs whose buttons were pressed already
    QSet<QString> m_fileDialogs; // file dialogs looked at, by title
    QTemporaryDir m_files;       // what they list
    QSet<QString> m_boxesSeen;   // message boxes looked at, by text
    int m_depth = 0;
    int m_modal = 0;
    int m_shotCount = 0;
    bool m_trace = qEnvironmentVariableIsSet("VELMORA_WALK_TRACE");
};

QList<QAction*> commandsOf(QMenuBar* bar)
{
    QList<QAction*> out;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator() && !a->objectName().isEmpty())
                out << a;
        }
    };
    for (QAction* a : bar->actions())
        if (a->menu())
            walk(a->menu());
    return out;
}

QList<int> allPermissions()
{
    QList<int> all;
    for (int p = 2; p <= 40; ++p)
        all << p;
    return all;
}

} // namespace

class TestWindowWalk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void inspectorSeesWhatAUserSees();
    void everyWindowSpeaksSpanishAndFits();
    void tiledWindowsKeepTheirControls();
    void cleanup();

private:
    TestDb* m_db = nullptr;
    LoggedInApp* m_app = nullptr;
    Walker* m_walker = nullptr;
    QTemporaryDir m_labels;
};

void TestWindowWalk::initTestCase()
{
    // As the program starts: Qt's Spanish, the house style, the usual font.
    QVERIFY(installSpanish(*qApp));
    applyHouseStyle(*qApp);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    m_db = new TestDb;
    demo::fill(m_db->db(), 400);
    // A booked depreciation run, so that its window and reports have something to show.
    const qlonglong run = m_db->insert(
        QStringLiteral("DeprecAdj"), {{QStringLiteral("Fecha"), QDate(2025, 12, 31)},
                                      {QStringLiteral("Descripcion"), QStringLiteral("Cierre del año 2025")},
                                      {QStringLiteral("Anio"), 2025}});
    DepreciationBooking(m_db->db())
        .book(DepreciationBooking::endOf(QDate(2025, 12, 31)), int(run),
              QStringLiteral("Cierre del año 2025"), QStringLiteral("00001"));
    // A clerk whose name fills the whole column: every message box carries it in its caption.
    m_db->addUser(QStringLiteral("LARGO"), QStringLiteral("MARÍA DE LOS ÁNGELES GUADALUPE HERNÁNDEZ DE LEÓN"),
                  QStringLiteral("largo1"), true, allPermissions());
    m_app = new LoggedInApp(*m_db, QStringLiteral("largo1"));
    QVERIFY(m_app->loggedIn);
    m_app->dm->labelProjectFile = QStringLiteral(VELMORA_LABEL_PROJECT);
    // Without a printer, labels are kept as PDF files: here, not in the user's documents.
    printing::LabelEngine::setPdfFolder(m_labels.path());
    // The smallest screen a clerk would work on (the pictures at 1366 x 768 look alike).
    m_app->main->showNormal();
    m_app->main->resize(1024, 700);
    QApplication::processEvents();
    m_walker = new Walker(m_app->main);
    ui::setModalHandler(m_walker);
}

// The inspector itself, on a window made to hold one of each fault, and on the same controls laid
// out properly.
void TestWindowWalk::inspectorSeesWhatAUserSees()
{
    QWidget bad;
    bad.resize(400, 200);
    auto* cut = new QLabel(QStringLiteral("Ingrese la descripción del activo"), &bad);
    cut->setGeometry(5, 5, 60, 20);
    auto* english = new QPushButton(QStringLiteral("&Cancel"), &bad);
    english->setGeometry(5, 40, 100, 26);
    auto* over = new QPushButton(QStringLiteral("Guardar"), &bad);
    over->setGeometry(60, 45, 100, 26);
    auto* outside = new QLabel(QStringLiteral("Total"), &bad);
    outside->setGeometry(370, 180, 60, 20);
    auto* grid = new QTableView(&bad);
    QStandardItemModel model(1, 4);
    model.setHorizontalHeaderLabels({QStringLiteral("Fecha de Ingreso"), QStringLiteral("Código"),
                                     QStringLiteral("Cantidad"), QStringLiteral("Seleccionar")});
    grid->setModel(&model);
    grid->setGeometry(5, 80, 300, 90);
    grid->horizontalHeader()->resizeSection(0, 40);
    grid->horizontalHeader()->resizeSection(1, 300);
    // Wide enough for the title in regular weight, not in the bold of a highlighted section.
    grid->horizontalHeader()->setHighlightSections(true);
    grid->horizontalHeader()->resizeSection(
        3, grid->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Seleccionar")) +
               2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid->horizontalHeader()));
    // Titles that wrap need the header's height for their second line.
    auto* wrapped = new QTableView(&bad);
    QStandardItemModel wrappedModel(1, 1);
    wrappedModel.setHorizontalHeaderLabels({QStringLiteral("Descripción artículo")});
    wrapped->setModel(&wrappedModel);
    wrapped->horizontalHeader()->setDefaultAlignment(
        Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    wrapped->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    wrapped->horizontalHeader()->resizeSection(0, 90);
    wrapped->setGeometry(310, 70, 85, 100);
    auto* formats = new QListWidget(&bad);
    formats->addItems({QStringLiteral("Formato 1"), QStringLiteral("Formato 2")});
    formats->setGeometry(310, 5, 85, 60);
    formats->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    bad.setWindowTitle(QStringLiteral("[MARÍA DE LOS ÁNGELES GUADALUPE HERNÁNDEZ DE LEÓN] Sistema Velmora"));
    bad.show();
    QApplication::processEvents();
    const QString found = test::inspectWindow(&bad, QStringLiteral("prueba")).join(u'\n');
    for (const char* expected :
         {"QLabel: texto cortado «Ingrese la descripción del activo»", "botón en inglés «&Cancel» (cancel)",
          "se encima con QPushButton", "QLabel: sale de su marco", "columna cortada «Fecha de Ingreso»",
          "columna «Cantidad» fuera de la vista", "columna cortada «Descripción artículo»",
          "columna cortada «Seleccionar»", "elemento marcado sin elegir «Formato 1»",
          "título cortado «[MARÍA DE LOS ÁNGELES"})
        QVERIFY2(found.contains(QString::fromUtf8(expected)),
                 qPrintable(QString::fromUtf8(expected) + QStringLiteral(" in\n") + found));
    QVERIFY2(!found.contains(QStringLiteral("«Código»")), qPrintable(found));

    QWidget good;
    good.setWindowTitle(QStringLiteral("Selección de formato"));
    auto* form = new QGridLayout(&good);
    form->addWidget(new QLabel(QStringLiteral("Ingrese la descripción del activo")), 0, 0);
    form->addWidget(new QPushButton(QStringLiteral("Cancelar")), 1, 0);
    form->addWidget(new QPushButton(QStringLiteral("Guardar")), 1, 1);
    auto* chosen = new QListWidget;
    chosen->addItems({QStringLiteral("Formato 1"), QStringLiteral("Formato 2")});
    chosen->setCurrentRow(1);
    form->addWidget(chosen, 2, 0, 1, 2);
    auto* fitting = new QTableView;
    QStandardItemModel lines(1, 2);
    lines.setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Cantidad")});
    fitting->setModel(&lines);
    form->addWidget(fitting, 3, 0, 1, 2);
    auto* twoLines = new QTableView;
    QStandardItemModel twoLinesModel(1, 1);
    twoLinesModel.setHorizontalHeaderLabels({QStringLiteral("Descripción artículo")});
    twoLines->setModel(&twoLinesModel);
    twoLines->horizontalHeader()->setDefaultAlignment(
        Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    twoLines->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    twoLines->horizontalHeader()->setMinimumHeight(2 * twoLines->fontMetrics().lineSpacing() + 10);
    twoLines->horizontalHeader()->resizeSection(0, 90);
    form->addWidget(twoLines, 4, 0, 1, 2);
    good.show();
    QApplication::processEvents();
    QCOMPARE(test::inspectWindow(&good, QStringLiteral("prueba")), QStringList());
    QVERIFY(
        test::englishWords(QStringLiteral("Guardado en \"/tmp/Window File.pdf\" y /tmp/Open.pdf")).isEmpty());
    QCOMPARE(test::englishWords(QStringLiteral("Página 1 of 3")), QStringList{QStringLiteral("of")});
    QVERIFY(test::englishWords(QStringLiteral("Page1 (TfrxReportPage), MasterData, fecha_date")).isEmpty());

    // A file list in an English locale is caught; the program's dialog on the same folder is not.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("inventario.edx")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(8, 0)), QFileDevice::FileModificationTime));
    file.close();
    ui::FileRequest request;
    request.title = QStringLiteral("Abrir base de datos de inventarios");
    request.filter = QStringLiteral("Base de datos de Velmora (*.edx)");
    request.directory = folder.path();
    {
        QFileDialog english(nullptr, request.title, request.directory, request.filter);
        english.setOption(QFileDialog::DontUseNativeDialog);
        english.setViewMode(QFileDialog::Detail);
        english.setProxyModel(new EnglishDates(&english));
        english.show();
        const QString faults = test::inspectFileDialog(&english, QStringLiteral("prueba")).join(u'\n');
        QVERIFY2(faults.contains(QStringLiteral("lista de archivos en inglés «13 Dec 2026»")),
                 qPrintable(faults));
    }
    const std::unique_ptr<QFileDialog> spanish = ui::makeFileDialog(nullptr, request, false);
    spanish->show();
    QCOMPARE(test::inspectFileDialog(spanish.get(), QStringLiteral("prueba")), QStringList());
}

void TestWindowWalk::cleanup()
{
    m_walker->faults.clear();
}

void TestWindowWalk::everyWindowSpeaksSpanishAndFits()
{
    TFMain* main = m_app->main;
    m_walker->look(main, QStringLiteral("principal"));
    const QStringList skipped = {QStringLiteral("Abrirbasededatos1"), QStringLiteral("Salirdelsistema2"),
                                 QStringLiteral("Manualdeusuario2"),  QStringLiteral("Cascada1"),
                                 QStringLiteral("Vertical1"),         QStringLiteral("Horizontal1"),
                                 QStringLiteral("Minimizartodas1"),   QStringLiteral("Restaurartodas1"),
                                 QStringLiteral("Cerrartodas1")};
    // The first command of the program, before the menu after login.
    m_walker->run(
        QStringLiteral("Abrir base de datos"), [main] { main->Abrirbasededatos1Click(); }, 0);
    const QList<QAction*> commands = commandsOf(main->menuBar());
    QVERIFY(commands.size() >= 12);
    // Three times: a dialog is confirmed the first time it is met and its buttons are pressed the
    // second, and some dialogs are only met from another dialog.
    for (int round = 0; round < 3; ++round) {
        for (QAction* a : commands) {
            if (skipped.contains(a->objectName()) || !a->isEnabled())
                continue;
            m_walker->run(
                test::withoutMnemonics(a->text()), [a] { a->trigger(); }, 0);
            main->closeAll();
            // Closed windows are deleted later, as the event loop would before the next command.
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    m_walker->faults.removeDuplicates();
    for (const QString& f : std::as_const(m_walker->faults))
        qInfo().noquote() << f;
    QVERIFY2(m_walker->faults.isEmpty(), qPrintable(u'\n' + m_walker->faults.join(u'\n')));
}

void TestWindowWalk::tiledWindowsKeepTheirControls()
{
    TFMain* main = m_app->main;
    for (const char* name : {"Cambios1", "Bajasdeactivosfijos1", "Modificacionenlote1"})
        main->action(QString::fromLatin1(name))->trigger();
    QApplication::processEvents();
    QApplication::processEvents();
    QCOMPARE(main->childWindows().size(), 3);
    main->tileVertical();
    QApplication::processEvents();
    // Three abreast, a window is narrower than a grid of lines needs: there the user scrolls to the
    // quantity, which is no fault of the window.
    for (QWidget* w : main->childWindows())
        for (const QString& f : test::inspectWindow(w, QStringLiteral("en mosaico: ") + w->windowTitle()))
            if (!f.contains(QStringLiteral("fuera de la vista")))
                m_walker->faults << f;
    main->closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString& f : std::as_const(m_walker->faults))
        qInfo().noquote() << f;
    QVERIFY2(m_walker->faults.isEmpty(), qPrintable(u'\n' + m_walker->faults.join(u'\n')));
}

QTEST_MAIN(TestWindowWalk)
#include "tst_window_walk.moc"
