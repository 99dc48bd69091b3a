/*
 * Main window of a report template designer. It holds one TemplateDocument and shows each page
 * element under the root as a PageView tab, followed by a script editor tab. A dock panel shows
 * the properties of the selection. Every change becomes a list of TextSplice given to edit():
 * geometry drags, text and attribute edits, inserts, paste, delete and script edits. edit() pushes
 * a SpliceCommand, whose redo and undo call applySplices. applySplices changes the document text
 * and then lets refreshAfterEdit update the scenes, or rebuild them. The selection is kept in
 * m_selection as element indices with the lead element first, and it is carried across renumbering
 * by each element's Name. While scenes or selections are being replaced, m_rebuilding mutes the
 * selection feedback.
 */
#include "DesignerWindow.h"

#include "DesignerPrompts.h"
#include "PropertyPanel.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUndoCommand>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One change of the template text; undo applies the inverse splices the change produced.
class SpliceCommand : public QUndoCommand
{
public:
    // Only the forward splices are known here. m_backward is filled by the first redo(), which
    // QUndoStack::push runs at once.
    SpliceCommand(DesignerWindow* window, QList<TextSplice> splices, const QString& text)
        : QUndoCommand(text), m_window(window), m_forward(std::move(splices))
    {
    }
    // Each direction stores the inverse that the other direction produced. The stored positions
    // therefore always refer to the text as it is after the latest apply.
    void redo() override { m_backward = m_window->applySplices(m_forward); }
    void undo() override { m_forward = m_window->applySplices(m_backward); }

private:
    // Not owned; the commands live in the window's undo stack, which is cleared whenever a new
    // document is set.
    DesignerWindow* m_window;
    QList<TextSplice> m_forward;
    QList<TextSplice> m_backward;
};

// File dialog filter shared by Abrir and Guardar como.
const QString kFilter = u"Reportes (*.fr3)"_s;

// Band tags offered under Insertar > Banda, each paired with its menu label, in menu order.
// insertBand derives the new band's name from the tag, so the tags must keep their four-character
// prefix.
const QList<QPair<QString, QString>>& bandKinds()
{
    static const QList<QPair<QString, QString>> v = {
        {u"TfrxReportTitle"_s, u"Título del reporte"_s},
        {u"TfrxPageHeader"_s, u"Encabezado de página"_s},
        {u"TfrxColumnHeader"_s, u"Encabezado de columna"_s},
        {u"TfrxHeader"_s, u"Encabezado"_s},
        {u"TfrxGroupHeader"_s, u"Encabezado de grupo"_s},
        {u"TfrxMasterData"_s, u"Datos maestros"_s},
        {u"TfrxDetailData"_s, u"Datos de detalle"_s},
        {u"TfrxGroupFooter"_s, u"Pie de grupo"_s},
        {u"TfrxFooter"_s, u"Pie"_s},
        {u"TfrxColumnFooter"_s, u"Pie de columna"_s},
        {u"TfrxReportSummary"_s, u"Resumen del reporte"_s},
        {u"TfrxPageFooter"_s, u"Pie de página"_s},
        {u"TfrxChild"_s, u"Hija"_s},
        {u"TfrxOverlay"_s, u"Superpuesta"_s},
    };
    return v;
}

} // namespace

// The grid settings are read before buildActions, because the snap, show and size actions take
// their initial checked state from m_grid. The grid size is stored in millimetres and kept in
// m_grid.step as scene pixels.
DesignerWindow::DesignerWindow(QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(u"DesignerWindow"_s);
    QSettings settings;
    m_grid.snap = settings.value(u"designer/snap"_s, true).toBool();
    m_grid.show = settings.value(u"designer/showGrid"_s, true).toBool();
    m_grid.step = settings.value(u"designer/gridMm"_s, 1.0).toDouble() * Fr3::kPxPerMm;

    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    setCentralWidget(m_tabs);
    // Created without a parent. rebuildViews adds it as the last tab, and the destructor deletes
    // it only when it is not parented then.
    m_script = new QPlainTextEdit;
    m_script->setObjectName(u"codigo"_s);
    QFont mono(u"Monospace"_s);
    mono.setStyleHint(QFont::TypeWriter);
    m_script->setFont(mono);
    m_script->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The filter commits the script into the document when the editor loses focus.
    m_script->installEventFilter(this);
    // Switching tabs commits pending script text and then refreshes the property panel for the new
    // tab. During rebuildViews no commit happens, because the editor text is being reloaded then.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (!m_rebuilding)
            commitScript();
        onSelectionChanged();
    });

    auto* dock = new QDockWidget(u"Propiedades"_s, this);
    dock->setObjectName(u"propiedades"_s);
    // Without DockWidgetClosable the property panel can be moved and floated but not closed.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_properties = new PropertyPanel(dock);
    dock->setWidget(m_properties);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // Edits from the panel apply to every selected element, or to the page or report when nothing
    // is selected.
    connect(m_properties, &PropertyPanel::attributeEdited, this, &DesignerWindow::onAttributeEdited);

    m_statusSelection = new QLabel(this);
    m_statusZoom = new QLabel(this);
    m_statusEncoding = new QLabel(this);
    // The selection label stretches on the left, and the encoding and zoom labels stay on the
    // right.
    statusBar()->addWidget(m_statusSelection, 1);
    statusBar()->addPermanentWidget(m_statusEncoding);
    statusBar()->addPermanentWidget(m_statusZoom);

    // Must run after m_tabs exists, since the page-only actions are attached to it.
    buildActions();
    // Moving into or out of the clean state toggles the modified mark in the title.
    connect(&m_undo, &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);

    resize(1200, 820);
    // On the first run there is no stored geometry, so the restore fails and the size set above
    // stays.
    restoreGeometry(settings.value(u"designer/geometry"_s).toByteArray());
    updateTitle();
    updateStatus();
}

DesignerWindow::~DesignerWindow()
{
    // Tabs, scenes and views emit while QWidget tears them down; by then this is no longer a
    // DesignerWindow, so nothing of theirs may call back into it.
    const auto objects = findChildren<QObject*>();
    for (QObject* o : objects)
        disconnect(o, nullptr, this, nullptr);
    disconnect(&m_undo, nullptr, this, nullptr);
    // The script editor may sit outside the tabs while they are rebuilt.
    if (m_script && !m_script->parent())
        delete m_script;
}

// Looks a child action up by object name and returns null when none matches. The toolbar finds its
// actions this way, so the names passed to make must stay as they are.
QAction* DesignerWindow::action(const QString& name) const
{
    return findChild<QAction*>(name);
}

void DesignerWindow::buildActions()
{
    // The action is owned by the window and added to it, so its shortcut works anywhere in the
    // window. The slot may be any callable; one taking a bool receives the checked state of a
    // checkable action.
    auto make = [this](const QString& objectName, const QString& text, const QKeySequence& key, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(objectName);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    // Keys that also mean something inside text fields act only on the pages.
    auto pageOnly = [this](QAction* a) {
        // After the move, the shortcut fires only while focus is inside the tab widget. Removing
        // the action from the window stops the window-wide context from also claiming the key.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_tabs->addAction(a);
        removeAction(a);
        return a;
    };

    QMenu* file = menuBar()->addMenu(u"&Archivo"_s);
    // maybeSave returns false on Cancel or on a failed save, and then the current document stays
    // open.
    file->addAction(make(u"nuevo"_s, u"Nuevo reporte"_s, QKeySequence::New, [this] {
        if (maybeSave())
            newReport();
    }));
    file->addAction(make(u"abrir"_s, u"Abrir…"_s, QKeySequence::Open, [this] {
        if (!maybeSave())
            return;
        // An empty path means the dialog was cancelled.
        const QString path = DesignerPrompts::current().openFileName(this, QString(), kFilter);
        if (!path.isEmpty())
            openFile(path);
    }));
    m_recentMenu = file->addMenu(u"Archivos recientes"_s);
    // fillRecentMenu does nothing until m_recentMenu is set, so it must follow the line above.
    fillRecentMenu();
    file->addSeparator();
    file->addAction(make(u"guardar"_s, u"Guardar"_s, QKeySequence::Save, [this] { save(); }));
    file->addAction(make(u"guardarComo"_s, u"Guardar como…"_s, QKeySequence::SaveAs, [this] { saveAs(); }));
    file->addSeparator();
    file->addAction(make(u"cerrar"_s, u"Cerrar diseñador"_s, QKeySequence(), [this] { close(); }));

    QMenu* editMenu = menuBar()->addMenu(u"&Edición"_s);
    // The undo stack keeps this action's enabled state and label in step with the next command's
    // description.
    QAction* undo = m_undo.createUndoAction(this, u"Deshacer"_s);
    undo->setObjectName(u"deshacer"_s);
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_undo.createRedoAction(this, u"Rehacer"_s);
    redo->setObjectName(u"rehacer"_s);
    redo->setShortcuts({QKeySequence(u"Ctrl+Y"_s), QKeySequence(u"Ctrl+Shift+Z"_s)});
    editMenu->addAction(undo);
    editMenu->addAction(redo);
    editMenu->addSeparator();
    // Copy runs first, because deleteSelection empties the selection that copySelection reads.
    editMenu->addAction(pageOnly(make(u"cortar"_s, u"Cortar"_s, QKeySequence::Cut, [this] {
        copySelection();
        deleteSelection();
    })));
    editMenu->addAction(
        pageOnly(make(u"copiar"_s, u"Copiar"_s, QKeySequence::Copy, [this] { copySelection(); })));
    editMenu->addAction(pageOnly(make(u"pegar"_s, u"Pegar"_s, QKeySequence::Paste, [this] { paste(); })));
    editMenu->addAction(
        pageOnly(make(u"eliminar"_s, u"Eliminar"_s, QKeySequence::Delete, [this] { deleteSelection(); })));
    editMenu->addAction(
        pageOnly(make(u"seleccionarTodo"_s, u"Seleccionar todo"_s, QKeySequence::SelectAll, [this] {
            // Select-all marks every design item of the current page except the bands.
            if (PageView* v = currentView())
                for (auto* item : v->pageScene()->designItems())
                    item->setSelected(!item->isBand());
        })));
    editMenu->addAction(make(u"editarTexto"_s, u"Editar texto"_s, QKeySequence(Qt::Key_F2), [this] {
        PageView* v = currentView();
        if (!v)
            return;
        const auto sel = v->pageScene()->selectedDesignItems();
        // F2 opens in-place editing only when exactly one memo is selected.
        if (sel.size() == 1 && sel.first()->kind() == Fr3::Kind::Memo)
            v->editText(sel.first());
    }));

    QMenu* insert = menuBar()->addMenu(u"&Insertar"_s);
    // Arms the current view with the tag to insert. The next click on a band makes the view emit
    // insertRequested, which reaches insertElement. The hint stays in the status bar for four
    // seconds.
    auto insertTool = [this](const QString& tag) {
        if (PageView* v = currentView()) {
            v->setInsertTag(tag);
            statusBar()->showMessage(u"Haga clic sobre una banda para colocar el objeto."_s, 4000);
        }
    };
    QAction* memo =
        make(u"insertarTexto"_s, u"Texto"_s, QKeySequence(), [insertTool] { insertTool(u"TfrxMemoView"_s); });
    QAction* line =
        make(u"insertarLinea"_s, u"Línea"_s, QKeySequence(), [insertTool] { insertTool(u"TfrxLineView"_s); });
    insert->addAction(memo);
    insert->addAction(line);
    QMenu* bands = insert->addMenu(u"Banda"_s);
    for (const auto& [tag, label] : bandKinds()) {
        QAction* a = bands->addAction(label);
        // Object names such as banda_TfrxMasterData let each band action be found by name.
        a->setObjectName(u"banda_"_s + tag);
        // A named copy, so the lambda captures a plain QString rather than the structured binding.
        const QString t = tag;
        connect(a, &QAction::triggered, this, [this, t] { insertBand(t); });
    }

    QMenu* arrange = menuBar()->addMenu(u"&Objeto"_s);
    const QList<std::tuple<QString, QString, Align>> aligns = {
        {u"alinearIzquierda"_s, u"Alinear a la izquierda"_s, Align::Left},
        {u"alinearDerecha"_s, u"Alinear a la derecha"_s, Align::Right},
        {u"alinearArriba"_s, u"Alinear arriba"_s, Align::Top},
        {u"alinearAbajo"_s, u"Alinear abajo"_s, Align::Bottom},
        {u"centrarHorizontal"_s, u"Centrar horizontalmente"_s, Align::CenterH},
        {u"centrarVertical"_s, u"Centrar verticalmente"_s, Align::CenterV},
        {u"mismoAncho"_s, u"Mismo ancho"_s, Align::SameWidth},
        {u"mismoAlto"_s, u"Mismo alto"_s, Align::SameHeight},
        {u"mismoTamano"_s, u"Mismo tamaño"_s, Align::SameSize},
    };
    for (const auto& [objectName, text, how] : aligns) {
        // Copied for the same reason as the band tag above.
        const Align h = how;
        arrange->addAction(make(objectName, text, QKeySequence(), [this, h] { align(h); }));
        // The separator puts the position aligns above the size ones.
        if (h == Align::CenterV)
            arrange->addSeparator();
    }

    QMenu* view = menuBar()->addMenu(u"&Ver"_s);
    view->addAction(
        make(u"acercar"_s, u"Acercar"_s, QKeySequence::ZoomIn, [this] { setZoom(m_zoom * 1.25); }));
    view->addAction(
        make(u"alejar"_s, u"Alejar"_s, QKeySequence::ZoomOut, [this] { setZoom(m_zoom / 1.25); }));
    view->addAction(
        make(u"tamanoReal"_s, u"Tamaño real"_s, QKeySequence(u"Ctrl+0"_s), [this] { setZoom(1.0); }));
    view->addAction(make(u"ajustarAncho"_s, u"Ajustar al ancho"_s, QKeySequence(), [this] {
        if (PageView* v = currentView())
            setZoom((v->viewport()->width() - 20) / v->pageScene()->paperRect().width());
    }));
    view->addSeparator();
    QAction* snap = make(u"ajustarRejilla"_s, u"Ajustar a la rejilla"_s, QKeySequence(), [this](bool on) {
        // The checked state is stored at once, and the constructor reads it back on the next
        // start.
        m_grid.snap = on;
        QSettings().setValue(u"designer/snap"_s, on);
    });
    snap->setCheckable(true);
    snap->setChecked(m_grid.snap);
    view->addAction(snap);
    QAction* showGrid = make(u"mostrarRejilla"_s, u"Mostrar rejilla"_s, QKeySequence(), [this](bool on) {
        m_grid.show = on;
        QSettings().setValue(u"designer/showGrid"_s, on);
        for (auto* v : m_views)
            v->resetCachedContent(), v->viewport()->update();
    });
    showGrid->setCheckable(true);
    showGrid->setChecked(m_grid.show);
    view->addAction(showGrid);
    QMenu* gridSize = view->addMenu(u"Tamaño de la rejilla"_s);
    auto* group = new QActionGroup(this);
    for (double mm : {0.5, 1.0, 2.5, 5.0}) {
        // Labels use a decimal comma, so 2.5 becomes "2,5 mm".
        QAction* a = gridSize->addAction(u"%1 mm"_s.arg(QString::number(mm).replace(u'.', u',')));
        a->setCheckable(true);
        // Checks the option whose pixel step equals the stored step within 1e-6. A stored size
        // outside these four leaves no option checked.
        a->setChecked(std::abs(m_grid.step - mm * Fr3::kPxPerMm) < 1e-6);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, mm] {
            m_grid.step = mm * Fr3::kPxPerMm;
            QSettings().setValue(u"designer/gridMm"_s, mm);
            for (auto* v : m_views)
                v->resetCachedContent(), v->viewport()->update();
        });
    }

    QToolBar* bar = addToolBar(u"Herramientas"_s);
    bar->setObjectName(u"herramientas"_s);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The toolbar reuses the menu actions, so shortcuts and enabled state stay shared.
    for (const char* n : {"nuevo", "abrir", "guardar"})
        bar->addAction(action(QString::fromLatin1(n)));
    bar->addSeparator();
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    bar->addAction(memo);
    bar->addAction(line);
    bar->addSeparator();
    for (const char* n : {"alinearIzquierda", "alinearArriba", "mismoTamano"})
        bar->addAction(action(QString::fromLatin1(n)));
    bar->addSeparator();
    bar->addAction(action(u"alejar"_s));
    bar->addAction(action(u"acercar"_s));
    bar->addAction(snap);
}

PageView* DesignerWindow::currentView() const
{
    // Null while the script tab is current; callers treat that as having no page.
    return qobject_cast<PageView*>(m_tabs->currentWidget());
}

// When loading fails, the error is reported and the open document and path stay untouched. On
// success the absolute path is stored and recorded in the recent list.
bool DesignerWindow::openFile(const QString& path)
{
    LoadError error;
    auto doc = TemplateDocument::load(path, &error);
    if (!doc) {
        DesignerPrompts::current().inform(
            this, QMessageBox::Critical,
            u"No se pudo abrir el reporte «%1».\n\n%2\n\nEl archivo no se modificó."_s.arg(
                QDir::toNativeSeparators(path), error.message));
        return false;
    }
    // setDocument sets m_path, which addRecent then reads.
    setDocument(std::move(*doc), QFileInfo(path).absoluteFilePath());
    addRecent(m_path);
    return true;
}

void DesignerWindow::newReport()
{
    // The empty path makes the next save go through saveAs.
    setDocument(TemplateDocument::newReport(), QString());
}

void DesignerWindow::setDocument(TemplateDocument doc, const QString& path)
{
    // The undo history is dropped first, because its splices refer to the old text.
    m_undo.clear();
    m_selection.clear();
    m_doc = std::move(doc);
    m_path = path;
    rebuildViews();
    // Marked clean only after the rebuild, so the fresh document counts as unmodified.
    m_undo.setClean();
    updateTitle();
    updateStatus();
}

void DesignerWindow::rebuildViews()
{
    m_rebuilding = true;
    // The tab index and the names of the selected elements are taken before anything is replaced,
    // since element indices may have changed. Indices beyond the current element count are
    // skipped.
    const int current = m_tabs->currentIndex();
    QStringList selectedNames;
    for (int e : m_selection)
        if (m_doc && e < m_doc->elements().size())
            selectedNames.append(m_doc->element(e).value(u"Name"));

    QList<int> pages;
    if (m_doc)
        for (int child : m_doc->element(0).children) {
            const Fr3::Kind kind = Fr3::kindOf(m_doc->element(child).tag);
            if (kind == Fr3::Kind::Page || kind == Fr3::Kind::DialogPage)
                pages.append(child);
        }
    auto makeScene = [this](int page) {
        // Each scene reads the document and the shared grid settings through pointers, so both
        // must outlive it.
        auto* scene = new PageScene(&*m_doc, page, &m_grid, this);
        connect(scene, &QGraphicsScene::selectionChanged, this, &DesignerWindow::onSelectionChanged);
        connect(scene, &PageScene::geometryEdited, this, &DesignerWindow::onGeometryEdited);
        return scene;
    };
    if (pages.size() == m_views.size()) {
        // Same pages: new scenes in the views the user is looking at, so nothing jumps.
        for (int i = 0; i < pages.size(); ++i) {
            PageScene* old = m_views[i]->pageScene();
            m_views[i]->setPageScene(makeScene(pages[i]));
            // The old scene is deleted later because it may still be delivering signals.
            old->deleteLater();
            m_tabs->setTabText(i, m_doc->element(pages[i]).value(u"Name", u"Página"_s));
        }
    } else {
        // With a different page count, every tab and view is recreated. Tabs are cleared before
        // the views are queued for deletion.
        m_tabs->clear();
        for (auto* v : m_views) {
            v->scene()->deleteLater();
            v->deleteLater();
        }
        m_views.clear();
        for (int page : pages) {
            auto* view = new PageView(makeScene(page));
            view->setZoom(m_zoom);
            connect(view, &PageView::textEdited, this, &DesignerWindow::onTextEdited);
            connect(view, &PageView::insertRequested, this, &DesignerWindow::insertElement);
            connect(view, &PageView::zoomRequested, this, [this](double f) { setZoom(m_zoom * f); });
            m_views.append(view);
            m_tabs->addTab(view, m_doc->element(page).value(u"Name", u"Página"_s));
        }
        // The script tab is always the last one and exists only when a document is loaded.
        if (m_doc)
            m_tabs->addTab(m_script, u"Código"_s);
    }
    if (m_doc) {
        // The editor shows the script with \n line ends; commitScript converts them back when
        // storing. m_loadingScript keeps commitScript away while the text is being replaced.
        m_loadingScript = true;
        m_script->setPlainText(m_doc->element(0).value(u"ScriptText.Text").replace(u"\r\n"_s, u"\n"_s));
        m_loadingScript = false;
    }
    // The previous tab is restored only if that index still exists.
    if (current >= 0 && current < m_tabs->count())
        m_tabs->setCurrentIndex(current);
    // The selection is rebuilt from names. For example, if Memo1 was element 7 and an insert above
    // it makes it element 9, findByName returns 9. Empty names never match.
    m_selection.clear();
    m_rebuilding = false;
    QList<int> restore;
    for (const auto& name : selectedNames)
        if (const int e = name.isEmpty() ? -1 : m_doc->findByName(name); e >= 0)
            restore.append(e);
    selectElements(restore);
    onSelectionChanged();
}

void DesignerWindow::selectElements(const QList<int>& elements)
{
    // m_rebuilding stops each setSelected from running onSelectionChanged halfway.
    m_rebuilding = true;
    for (auto* v : m_views)
        v->pageScene()->clearSelection();
    for (int e : elements)
        for (int i = 0; i < m_views.size(); ++i)
            if (DesignItem* item = m_views[i]->pageScene()->itemFor(e)) {
                item->setSelected(true);
                // The current tab follows the selected items, ending on the page of the last one
                // found.
                m_tabs->setCurrentIndex(i);
            }
    m_rebuilding = false;
    // The given order is kept, so the first element becomes the lead for align. onSelectionChanged
    // then drops any element not selected in the current view.
    m_selection = elements;
    onSelectionChanged();
}

void DesignerWindow::onSelectionChanged()
{
    if (m_rebuilding || !m_doc)
        return;
    // Rebuilds the order: elements that stay selected keep their earlier order, and new ones
    // follow in scene order. For example, m_selection [5,3] with the scene now selecting 3, 5 and
    // 8 gives [5,3,8], so the first clicked element stays the lead.
    QList<int> now;
    if (PageView* v = currentView())
        for (auto* item : v->pageScene()->selectedDesignItems())
            now.append(item->element());
    QList<int> ordered;
    for (int e : m_selection)
        if (now.contains(e))
            ordered.append(e);
    for (int e : now)
        if (!ordered.contains(e))
            ordered.append(e);
    m_selection = ordered;
    // With nothing selected the panel shows the page, or the report on the script tab.
    QList<int> shown = m_selection;
    if (shown.isEmpty())
        shown = {currentView() ? currentView()->pageScene()->page() : 0};
    m_properties->showElements(&*m_doc, shown);
    updateStatus();
}

void DesignerWindow::edit(const QList<TextSplice>& splices, const QString& description)
{
    // Splices that insert exactly what they remove are dropped. If none remain, no undo entry is
    // created.
    QList<TextSplice> real;
    for (const auto& s : splices)
        if (s.removed != s.inserted)
            real.append(s);
    if (real.isEmpty())
        return;
    // push runs redo() at once, which applies the splices.
    m_undo.push(new SpliceCommand(this, real, description));
}

QList<TextSplice> DesignerWindow::applySplices(const QList<TextSplice>& splices)
{
    // A change of markup renumbers the elements: the selection is carried over by name.
    QStringList selectedNames;
    // Names are read before the apply, while the indices still match the text.
    for (int e : m_selection)
        selectedNames.append(m_doc->element(e).value(u"Name"));
    bool structural = false;
    // apply returns the inverse splices and sets structural when it reports that the markup
    // changed.
    const QList<TextSplice> inverse = m_doc->apply(splices, &structural);
    if (structural) {
        m_selection.clear();
        for (const auto& name : selectedNames)
            if (const int e = name.isEmpty() ? -1 : m_doc->findByName(name); e >= 0)
                m_selection.append(e);
    }
    refreshAfterEdit(inverse, structural);
    return inverse;
}

void DesignerWindow::refreshAfterEdit(const QList<TextSplice>& applied, bool structural)
{
    // `applied` are the inverse splices: their positions are in the text as it is now.
    QList<int> touched;
    bool pageTouched = false;
    // For an attribute edit, an element counts as touched when a splice position lies inside its
    // start tag, from start up to startTagEnd.
    if (!structural) {
        const auto& elements = m_doc->elements();
        for (const auto& s : applied)
            for (int i = 0; i < elements.size(); ++i)
                if (s.pos >= elements[i].start && s.pos < elements[i].startTagEnd) {
                    touched.append(i);
                    const Fr3::Kind k = Fr3::kindOf(elements[i].tag);
                    // A page change forces a rebuild. So does a change to the root while it has
                    // script text, which reloads the script editor. While the editor has focus it
                    // is not reloaded, so rebuildViews does not replace the text being typed.
                    pageTouched =
                        pageTouched || k == Fr3::Kind::Page || k == Fr3::Kind::DialogPage ||
                        (i == 0 && !elements[0].value(u"ScriptText.Text").isNull() && !m_script->hasFocus());
                    // Fonts are inherited: the children of a changed band repaint as well.
                    QList<int> stack = elements[i].children;
                    // The walk covers all descendants, not only the direct children.
                    while (!stack.isEmpty()) {
                        const int c = stack.takeLast();
                        touched.append(c);
                        stack.append(elements[c].children);
                    }
                }
    }
    if (structural || pageTouched) {
        rebuildViews();
    } else {
        for (auto* v : m_views)
            v->pageScene()->syncElements(touched);
        onSelectionChanged();
    }
    // The title is refreshed because the modified mark may have changed.
    updateTitle();
}

void DesignerWindow::onGeometryEdited(const QList<GeometryChange>& changes)
{
    QList<TextSplice> splices;
    // Objects dropped into another band leave their own and are appended to it, their source kept
    // as it is apart from the moved attributes.
    QList<int> bands;
    QHash<int, QStringList> arriving;
    for (const auto& c : changes) {
        const Fr3Element& e = m_doc->element(c.element);
        // Each value is compared with the file. A missing or unparsable attribute reads as NaN,
        // which never compares within 1e-6, so it is always written.
        const QList<QPair<QString, double>> values = {{u"Left"_s, c.rect.x()},
                                                      {u"Top"_s, c.rect.y()},
                                                      {u"Width"_s, c.rect.width()},
                                                      {u"Height"_s, c.rect.height()}};
        QList<TextSplice> own;
        for (const auto& [name, v] : values) {
            const double old = Fr3::toNumber(e.value(name), std::nan(""));
            if (std::abs(old - v) < 1e-6)
                continue;
            // The number is written with the separator Fr3::separatorFor returns for this element
            // and attribute.
            own.append(m_doc->setAttribute(c.element, name,
                                           Fr3::fromNumber(v, Fr3::separatorFor(*m_doc, c.element, name))));
        }
        // When an item has no target band or stays in its own band, only its attribute splices are
        // used.
        if (c.band < 0 || c.band == e.parent) {
            splices.append(own);
            continue;
        }
        // A cross-band move removes the element. Its attribute changes are folded into its text
        // through elementText, and that text is appended to the target band instead of being
        // applied in place.
        splices.append(m_doc->removeElement(c.element));
        // Bands are listed in first-seen order, so several objects dropped into one band arrive in
        // a single appendElements call.
        if (!bands.contains(c.band))
            bands.append(c.band);
        arriving[c.band].append(m_doc->elementText(c.element, own));
    }
    for (int band : bands)
        splices.append(m_doc->appendElements(band, arriving.value(band)));
    if (splices.isEmpty()) {
        // Nothing reached the file (a click without a move): put the items back where the file has them.
        for (auto* v : m_views)
            v->pageScene()->syncElements({});
        return;
    }
    QString description;
    // The description names the object and, for a move into another band, the target band; a
    // multi-object move names only the count.
    if (changes.size() > 1)
        description = u"Mover %1 objetos"_s.arg(changes.size());
    else if (!bands.isEmpty())
        description = u"Mover %1 a %2"_s.arg(m_doc->element(changes.first().element).value(u"Name"),
                                             m_doc->element(bands.first()).value(u"Name"));
    else
        description = u"Mover %1"_s.arg(m_doc->element(changes.first().element).value(u"Name"));
    // The whole drag or align becomes a single undo step.
    edit(splices, description);
}

void DesignerWindow::onTextEdited(int element, const QString& text)
{
    // Calls for an index past the end, for a missing document, or for unchanged text are ignored.
    if (!m_doc || element >= m_doc->elements().size() || m_doc->element(element).value(u"Text") == text)
        return;
    edit({m_doc->setAttribute(element, u"Text"_s, text)},
         u"Texto de %1"_s.arg(m_doc->element(element).value(u"Name")));
}

void DesignerWindow::onAttributeEdited(const QString& name, const QString& value)
{
    // The targets are the same elements the panel shows.
    QList<int> targets = m_selection;
    if (targets.isEmpty())
        targets = {currentView() ? currentView()->pageScene()->page() : 0};
    if (name == u"Name") {
        const int other = m_doc->findByName(value);
        // A rename is refused when the name is blank after trimming or belongs to an element
        // outside the targets. For example, renaming Memo1 to Memo2 while Memo2 exists unselected
        // is refused. The panel refresh then restores the shown value.
        if (value.trimmed().isEmpty() || (other >= 0 && !targets.contains(other))) {
            DesignerPrompts::current().inform(this, QMessageBox::Warning,
                                              value.trimmed().isEmpty()
                                                  ? u"El nombre no puede quedar vacío."_s
                                                  : u"Ya existe un objeto llamado «%1»."_s.arg(value));
            onSelectionChanged();
            return;
        }
    }
    QList<TextSplice> splices;
    // Only elements whose value differs get a splice, so edit may receive none and record nothing.
    for (int e : targets)
        if (m_doc->element(e).value(name) != value)
            splices.append(m_doc->setAttribute(e, name, value));
    edit(splices, u"Cambiar %1"_s.arg(name));
    // The panel is refreshed in every case, so it shows what the document now holds.
    onSelectionChanged();
}

QString DesignerWindow::uniqueName(const QString& base) const
{
    // Numbers start at 1 and the bare base is never returned. With Memo1 and Memo2 taken, the
    // result is Memo3.
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (m_doc->findByName(candidate) < 0)
            return candidate;
    }
}

void DesignerWindow::insertElement(const QString& tag, int parentElement, const QPointF& pos)
{
    const QChar sep = m_doc->decimalSeparator();
    auto num = [sep](double v) { return Fr3::fromNumber(v, sep); };
    // With snap on, the click point is rounded to the nearest grid step; otherwise it is rounded
    // to whole pixels. Either way it is kept at zero or above. For example, a step of 4 and x of
    // 10.3 gives round(2.575) = 3, so x becomes 12.
    const double step = m_grid.snap ? m_grid.step : 1;
    const double x = std::max(0.0, std::round(pos.x() / step) * step);
    const double y = std::max(0.0, std::round(pos.y() / step) * step);
    // New objects are 25 mm wide; memos are 5 mm high, and lines are written with Height 0.
    const double width = 25 * Fr3::kPxPerMm;
    const double height = 5 * Fr3::kPxPerMm;
    QString xml;
    QString name;
    if (tag == u"TfrxLineView") {
        name = uniqueName(u"Line"_s);
        xml =
            u"<TfrxLineView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"0\" ShowHint=\"False\" "
            u"Frame.Typ=\"4\"/>"_s.arg(name, num(x), num(y), num(width));
    } else {
        name = uniqueName(u"Memo"_s);
        xml =
            u"<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" ShowHint=\"False\" "
            u"Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-13\" Font.Name=\"Arial\" Font.Style=\"0\" "
            u"ParentFont=\"False\" Text=\"\"/>"_s.arg(name, num(x), num(y), num(width), num(height));
    }
    // The new element's index is known only after the splice is applied, so it is found by its
    // unique name and then selected.
    edit({m_doc->appendChild(parentElement, xml)}, u"Insertar %1"_s.arg(name));
    if (const int e = m_doc->findByName(name); e >= 0)
        selectElements({e});
}

void DesignerWindow::insertBand(const QString& tag)
{
    PageView* v = currentView();
    if (!v || !m_doc)
        return;
    const int page = v->pageScene()->page();
    // The new band goes below the lowest existing band on the page: bottom is the largest Top plus
    // Height among the page's bands, or 0 when there are none.
    double bottom = 0;
    for (int c : m_doc->element(page).children) {
        const Fr3Element& e = m_doc->element(c);
        if (Fr3::isBand(e.tag))
            bottom = std::max(bottom, Fr3::toNumber(e.value(u"Top")) + Fr3::toNumber(e.value(u"Height")));
    }
    const Fr3Element& p = m_doc->element(page);
    // The band spans the printable width in millimetres, converted to pixels. With the defaults
    // 210, 10 and 10, that is 190 mm.
    const double width =
        (Fr3::toNumber(p.value(u"PaperWidth"), 210) - Fr3::toNumber(p.value(u"LeftMargin"), 10) -
         Fr3::toNumber(p.value(u"RightMargin"), 10)) *
        Fr3::kPxPerMm;
    const QChar sep = m_doc->decimalSeparator();
    // The name is the tag without its first four characters plus a free number, so TfrxMasterData
    // becomes MasterData1.
    const QString name = uniqueName(tag.mid(4));
    const double gap = 5 * Fr3::kPxPerMm;
    // The band is placed 5 mm below the lowest band and is 7.5 mm high.
    const QString xml = u"<%1 Name=\"%2\" Height=\"%3\" Left=\"0\" Top=\"%4\" Width=\"%5\"/>"_s.arg(
        tag, name, Fr3::fromNumber(gap * 1.5, sep), Fr3::fromNumber(bottom + gap, sep),
        Fr3::fromNumber(width, sep));
    edit({m_doc->appendChild(page, xml)}, u"Insertar %1"_s.arg(name));
    if (const int e = m_doc->findByName(name); e >= 0)
        selectElements({e});
}

QList<int> DesignerWindow::topmostSelection() const
{
    QList<int> out;
    for (int e : m_selection) {
        bool nested = false;
        // Walks up the parent chain until it reaches -1. An element with any selected ancestor is
        // left out, so removing or copying a band and its child acts on the child only once,
        // through the band.
        for (int p = m_doc->element(e).parent; p >= 0 && !nested; p = m_doc->element(p).parent)
            nested = m_selection.contains(p);
        if (!nested)
            out.append(e);
    }
    return out;
}

void DesignerWindow::deleteSelection()
{
    if (!m_doc || m_selection.isEmpty())
        return;
    QList<TextSplice> splices;
    for (int e : topmostSelection())
        splices.append(m_doc->removeElement(e));
    // Cleared before edit, so applySplices carries no names of removed elements across.
    m_selection.clear();
    edit(splices, u"Eliminar"_s);
}

void DesignerWindow::copySelection()
{
    if (!m_doc || m_selection.isEmpty())
        return;
    QStringList parts;
    for (int e : topmostSelection())
        parts.append(m_doc->elementSource(e));
    // The same text goes out both as plain text and in the designer's own format, which paste
    // prefers. The clipboard takes ownership of the QMimeData.
    auto* mime = new QMimeData;
    mime->setText(parts.join(u'\n'));
    mime->setData(u"application/x-velmora-fr3"_s, parts.join(u'\n').toUtf8());
    QGuiApplication::clipboard()->setMimeData(mime);
}

int DesignerWindow::targetBand() const
{
    // Returns the nearest band at or above the first selected element that has one. Failing that,
    // it returns the first band child of the current page, and otherwise -1 (for example, on the
    // script tab with nothing selected).
    for (int e : m_selection) {
        for (int x = e; x >= 0; x = m_doc->element(x).parent)
            if (Fr3::isBand(m_doc->element(x).tag))
                return x;
    }
    if (PageView* v = currentView())
        for (int c : m_doc->element(v->pageScene()->page()).children)
            if (Fr3::isBand(m_doc->element(c).tag))
                return c;
    return -1;
}

void DesignerWindow::paste()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!m_doc || !mime)
        return;
    // The designer's own format is used when present; otherwise any plain text is tried as markup.
    QString xml = mime->hasFormat(u"application/x-velmora-fr3"_s)
                      ? QString::fromUtf8(mime->data(u"application/x-velmora-fr3"_s))
                      : mime->text();
    LoadError err;
    auto fragment =
        TemplateDocument::fromBytes((u"<TfrxReport>\n"_s + xml + u"\n</TfrxReport>"_s).toUtf8(), &err);
    if (!fragment || fragment->element(0).children.isEmpty())
        return;
    // Pasted objects get names of their own and land a little off the originals.
    QStringList taken;
    QList<TextSplice> renames;
    const double offset = m_grid.snap ? m_grid.step * 2 : 8;
    for (int i = 1; i < fragment->elements().size(); ++i) {
        const Fr3Element& e = fragment->element(i);
        const QString old = e.value(u"Name");
        // A name is replaced when it clashes with the document or with a name already chosen in
        // this paste. Trailing digits are stripped and the first free number is added, so Memo12
        // becomes Memo1, or Memo2 if Memo1 is taken.
        if (!old.isEmpty() && (m_doc->findByName(old) >= 0 || taken.contains(old))) {
            QString base = old;
            while (!base.isEmpty() && base.back().isDigit())
                base.chop(1);
            QString candidate;
            for (int n = 1;; ++n) {
                candidate = base + QString::number(n);
                if (m_doc->findByName(candidate) < 0 && !taken.contains(candidate))
                    break;
            }
            taken.append(candidate);
            renames.append(fragment->setAttribute(i, u"Name"_s, candidate));
        }
        // Only top-level non-band objects that have Left are shifted. The shift is two grid steps
        // with snap on, otherwise 8. Objects inside pasted bands keep their band-relative
        // positions.
        if (e.parent == 0 && !Fr3::isBand(e.tag) && e.has(u"Left"))
            for (const auto* attr : {u"Left", u"Top"})
                renames.append(fragment->setAttribute(
                    i, QString::fromUtf16(attr),
                    Fr3::fromNumber(Fr3::toNumber(e.value(QString::fromUtf16(attr))) + offset,
                                    m_doc->decimalSeparator())));
    }
    // All renames and shifts are computed against the untouched fragment and applied together in
    // one call.
    fragment->apply(renames);
    QList<TextSplice> splices;
    QStringList names;
    QStringList bandXml, objectXml;
    for (int c : fragment->element(0).children) {
        (Fr3::isBand(fragment->element(c).tag) ? bandXml : objectXml).append(fragment->elementSource(c));
        names.append(fragment->element(c).value(u"Name"));
    }
    const int band = targetBand();
    const int page = currentView() ? currentView()->pageScene()->page() : -1;
    // A part with no destination, such as objects when the page has no band, is dropped.
    if (!objectXml.isEmpty() && band >= 0)
        splices.append(m_doc->appendChild(band, objectXml.join(u'\n')));
    if (!bandXml.isEmpty() && page >= 0)
        splices.append(m_doc->appendChild(page, bandXml.join(u'\n')));
    // When both inserts report the same position, only the object insert is kept.
    if (splices.size() == 2 && splices[0].pos == splices[1].pos)
        splices.removeLast();
    edit(splices, u"Pegar"_s);
    QList<int> pasted;
    for (const auto& n : names)
        if (const int e = m_doc->findByName(n); e >= 0)
            pasted.append(e);
    selectElements(pasted);
}

void DesignerWindow::align(Align how)
{
    PageView* v = currentView();
    // Aligning needs at least two selected elements, and the lead must be an item in the current
    // view.
    if (!v || m_selection.size() < 2)
        return;
    PageScene* scene = v->pageScene();
    DesignItem* lead = scene->itemFor(m_selection.first());
    if (!lead)
        return;
    // Rects are compared in scene coordinates, because the items may sit in different bands. For
    // example, take a lead at scene x 100 and an item at local x 10 in a band at scene x 40.
    // Aligning left puts the item at scene x 100, which is written back as local x 60.
    auto sceneRect = [](DesignItem* item) {
        const QPointF origin = item->parentItem() ? item->parentItem()->scenePos() : QPointF();
        return item->currentRect().translated(origin);
    };
    const QRectF ref = sceneRect(lead);
    QList<GeometryChange> changes;
    for (int i = 1; i < m_selection.size(); ++i) {
        DesignItem* item = scene->itemFor(m_selection[i]);
        // Bands and items without geometry are never moved by an align.
        if (!item || !item->hasGeometry() || item->isBand())
            continue;
        const QPointF origin = item->parentItem() ? item->parentItem()->scenePos() : QPointF();
        QRectF r = sceneRect(item);
        switch (how) {
        case Align::Left:
            r.moveLeft(ref.left());
            break;
        case Align::Right:
            r.moveRight(ref.right());
            break;
        case Align::Top:
            r.moveTop(ref.top());
            break;
        case Align::Bottom:
            r.moveBottom(ref.bottom());
            break;
        case Align::CenterH:
            r.moveLeft(ref.center().x() - r.width() / 2);
            break;
        case Align::CenterV:
            r.moveTop(ref.center().y() - r.height() / 2);
            break;
        case Align::SameWidth:
            r.setWidth(ref.width());
            break;
        case Align::SameHeight:
            r.setHeight(ref.height());
            break;
        case Align::SameSize:
            r.setSize(ref.size());
            break;
        }
        changes.append({item->element(), r.translated(-origin)});
    }
    // Going through onGeometryEdited skips unchanged values and records one undo step.
    onGeometryEdited(changes);
}

void DesignerWindow::setZoom(double zoom)
{
    // The zoom is always kept between 25 % and 800 %.
    m_zoom = std::clamp(zoom, 0.25, 8.0);
    for (auto* v : m_views)
        v->setZoom(m_zoom);
    updateStatus();
}

void DesignerWindow::commitScript()
{
    if (!m_doc || m_loadingScript)
        return;
    // The editor text is compared with the stored script after CRLF is normalised to LF. An
    // unchanged script records no edit.
    const QString old = m_doc->element(0).value(u"ScriptText.Text");
    QString normalised = old;
    normalised.replace(u"\r\n"_s, u"\n"_s);
    QString now = m_script->toPlainText();
    if (now == normalised)
        return;
    // CRLF is written when the stored script used it or held no line break at all. For example, a
    // stored "a\nb" stays LF, while an empty script gets CRLF.
    if (old.contains(u"\r\n"_s) || !old.contains(u'\n'))
        now.replace(u'\n', u"\r\n"_s);
    edit({m_doc->setAttribute(0, u"ScriptText.Text"_s, now)}, u"Cambiar el código"_s);
}

bool DesignerWindow::save()
{
    if (!m_doc)
        return false;
    // Open in-place text edits are finished and the script committed first, so they reach the
    // file.
    for (auto* v : m_views)
        v->finishTextEdit(true);
    commitScript();
    // A document without a path goes through saveAs, which sets m_path and calls back here.
    if (m_path.isEmpty())
        return saveAs();
    QString detail;
    switch (m_doc->save(m_path, &detail)) {
    case TemplateDocument::SaveResult::Saved:
        // The clean mark is set only after a successful write, which removes the modified mark.
        m_undo.setClean();
        statusBar()->showMessage(u"Guardado en %1"_s.arg(QDir::toNativeSeparators(m_path)), 5000);
        updateTitle();
        return true;
    case TemplateDocument::SaveResult::FolderNotWritable:
        DesignerPrompts::current().inform(
            this, QMessageBox::Warning,
            u"No se puede guardar el reporte: no tiene permiso para escribir en la carpeta «%1».\n\n"
            u"Los cambios siguen en el diseñador. Arranque el diseñador como administrador o use "
            u"«Guardar como…» para guardarlo en otra carpeta."_s.arg(detail));
        return false;
    case TemplateDocument::SaveResult::Failed:
        DesignerPrompts::current().inform(
            this, QMessageBox::Critical,
            u"No se pudo guardar el reporte «%1»: %2.\n\nEl archivo anterior quedó "
            u"intacto y los cambios siguen en el diseñador."_s.arg(QDir::toNativeSeparators(m_path), detail));
        return false;
    }
    // Reached only for a result value the switch does not list.
    return false;
}

bool DesignerWindow::saveAs()
{
    if (!m_doc)
        return false;
    commitScript();
    QString path = DesignerPrompts::current().saveFileName(this, u"Guardar reporte como"_s, kFilter,
                                                           m_path.isEmpty() ? u"Reporte.fr3"_s : m_path);
    if (path.isEmpty())
        return false;
    // A path without a suffix gets .fr3 added.
    if (QFileInfo(path).suffix().isEmpty())
        path += u".fr3"_s;
    const QString previous = m_path;
    // save() writes to m_path, so the new path is set first and restored if saving fails.
    m_path = QFileInfo(path).absoluteFilePath();
    if (!save()) {
        m_path = previous;
        return false;
    }
    addRecent(m_path);
    updateTitle();
    return true;
}

bool DesignerWindow::maybeSave()
{
    // Pending edits are committed first, so they count as unsaved changes. A true result means the
    // caller may discard the document.
    for (auto* v : m_views)
        v->finishTextEdit(true);
    commitScript();
    if (!m_doc || m_undo.isClean())
        return true;
    const QString name = m_path.isEmpty() ? u"Nuevo reporte"_s : QFileInfo(m_path).fileName();
    switch (DesignerPrompts::current().ask(
        this, u"El reporte «%1» tiene cambios sin guardar. ¿Desea guardarlos?"_s.arg(name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save)) {
    case QMessageBox::Save:
        return save();
    case QMessageBox::Discard:
        return true;
    // Cancel, or a dismissed box, keeps the document open.
    default:
        return false;
    }
}

void DesignerWindow::closeEvent(QCloseEvent* event)
{
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    // The geometry is stored only when closing goes ahead.
    QSettings().setValue(u"designer/geometry"_s, saveGeometry());
    event->accept();
}

bool DesignerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_script && event->type() == QEvent::FocusOut)
        commitScript();
    // Every event is passed on; the filter only watches for focus loss.
    return QMainWindow::eventFilter(watched, event);
}

void DesignerWindow::updateTitle()
{
    const QString name = m_path.isEmpty() ? u"Nuevo reporte"_s : QFileInfo(m_path).fileName();
    // Qt shows the modified mark in place of [*] while windowModified is set.
    setWindowTitle(u"%1[*] - %2"_s.arg(name, kDesignerTitle));
    setWindowModified(isModified());
}

void DesignerWindow::updateStatus()
{
    // The zoom is shown rounded to a whole percent, for example 1.5625 as 156 %.
    m_statusZoom->setText(u"%1 %"_s.arg(std::lround(m_zoom * 100)));
    if (m_doc) {
        const TemplateCodec& c = m_doc->codec();
        QString enc = u"Codificación: "_s + c.name();
        // On a mismatch the label also names the declared encoding, reading UTF-8 when none is
        // declared.
        if (c.mismatch)
            enc += u" (el archivo declara %1)"_s.arg(c.declared.isEmpty() ? u"UTF-8"_s : c.declared);
        m_statusEncoding->setText(enc);
    }
    if (!m_doc || m_selection.isEmpty()) {
        m_statusSelection->clear();
        return;
    }
    const Fr3Element& e = m_doc->element(m_selection.first());
    auto mm = [](const QString& v) {
        // Pixels are converted to millimetres with one decimal and a comma, and only the first
        // selected element is shown.
        return QString::number(Fr3::toNumber(v) / Fr3::kPxPerMm, 'f', 1).replace(u'.', u',');
    };
    m_statusSelection->setText(u"%1   Izquierda %2 mm   Arriba %3 mm   Ancho %4 mm   Alto %5 mm"_s.arg(
        e.value(u"Name"), mm(e.value(u"Left")), mm(e.value(u"Top")), mm(e.value(u"Width")),
        mm(e.value(u"Height"))));
}

void DesignerWindow::addRecent(const QString& path)
{
    QSettings settings;
    QStringList recent = settings.value(u"designer/recent"_s).toStringList();
    // The path moves to the front without duplicates, and the list keeps at most eight entries.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > 8)
        recent.removeLast();
    settings.setValue(u"designer/recent"_s, recent);
    fillRecentMenu();
}

void DesignerWindow::fillRecentMenu()
{
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    // The menu is rebuilt from the settings each time and disabled when the list is empty. Each
    // entry offers to save the current report before opening.
    const QStringList recent = QSettings().value(u"designer/recent"_s).toStringList();
    for (const auto& path : recent) {
        QAction* a = m_recentMenu->addAction(QDir::toNativeSeparators(path));
        connect(a, &QAction::triggered, this, [this, path] {
            if (maybeSave())
                openFile(path);
        });
    }
    m_recentMenu->setEnabled(!recent.isEmpty());
}
