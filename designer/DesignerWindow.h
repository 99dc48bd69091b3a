/*
 * Declares the designer's main window, which holds at most one loaded template, the page views
 * shown in tabs, the property panel, the script editor and a single undo stack. Every change to
 * the template goes through edit() as text splices; applySplices changes the text and the views
 * and hands back the inverse splices, so undoing an edit means applying that inverse. Whether the
 * file counts as modified comes only from the undo stack, not from a separate flag.
 */
#pragma once

#include "DesignCanvas.h"
#include "TemplateDocument.h"

#include <QMainWindow>
#include <QUndoStack>
#include <optional>

class PropertyPanel;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;

// The designer: the user sees the template's pages, moves, resizes, retypes and adds its bands and
// objects, edits their attributes and script, and saves the file back.
class DesignerWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit DesignerWindow(QWidget* parent = nullptr);
    ~DesignerWindow() override;

    bool openFile(const QString& path);
    void newReport();
    bool save();
    bool saveAs();

    // Returns null while no template is loaded; otherwise it points into m_doc, so the document it
    // shows changes whenever setDocument replaces the held one.
    const TemplateDocument* document() const { return m_doc ? &*m_doc : nullptr; }
    QString filePath() const { return m_path; }
    // Relies on the stack's clean index: if the user undoes back to the state that was last marked
    // clean, the window reports no changes.
    bool isModified() const { return !m_undo.isClean(); }
    QUndoStack* undoStack() { return &m_undo; }
    QTabWidget* tabs() const { return m_tabs; }
    // Returns a copy of the list; the views themselves are shared with the window.
    QList<PageView*> pageViews() const { return m_views; }
    PageView* currentView() const;
    PropertyPanel* properties() const { return m_properties; }
    QPlainTextEdit* scriptEditor() const { return m_script; }
    GridSettings& grid() { return m_grid; }
    QAction* action(const QString& name) const;

    // Elements selected, in the order the user picked them (the first one leads align commands).
    QList<int> selectedElements() const { return m_selection; }
    // Element indices refer to the current document, so a selection made before the document is
    // replaced does not carry over to the new one.
    void selectElements(const QList<int>& elements);

    // Makes an undoable change of the template text.
    void edit(const QList<TextSplice>& splices, const QString& description);
    // Applies the splices to the template and the views; returns their inverse.
    QList<TextSplice> applySplices(const QList<TextSplice>& splices);

    void insertElement(const QString& tag, int parentElement, const QPointF& pos);
    void insertBand(const QString& tag);
    void deleteSelection();
    void copySelection();
    void paste();
    enum class Align
    {
        Left,
        Right,
        Top,
        Bottom,
        CenterH,
        CenterV,
        SameWidth,
        SameHeight,
        SameSize
    };
    void align(Align how);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void commitScript();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void rebuildViews();
    void refreshAfterEdit(const QList<TextSplice>& applied, bool structural);
    void onSelectionChanged();
    void onGeometryEdited(const QList<GeometryChange>& changes);
    void onTextEdited(int element, const QString& text);
    void onAttributeEdited(const QString& name, const QString& value);
    void updateTitle();
    void updateStatus();
    void addRecent(const QString& path);
    void fillRecentMenu();
    bool maybeSave();
    QString uniqueName(const QString& base) const;
    int targetBand() const;
    QList<int> topmostSelection() const;
    // Takes the document by value and moves it into m_doc, which replaces whatever template was
    // loaded before.
    void setDocument(TemplateDocument doc, const QString& path);

    // Stays empty until a file is opened or a new report is created; document() checks this.
    std::optional<TemplateDocument> m_doc;
    QString m_path;
    QUndoStack m_undo;
    QTabWidget* m_tabs;
    QList<PageView*> m_views;
    QPlainTextEdit* m_script;
    PropertyPanel* m_properties;
    QLabel* m_statusSelection;
    QLabel* m_statusZoom;
    QLabel* m_statusEncoding;
    QMenu* m_recentMenu = nullptr;
    GridSettings m_grid;
    double m_zoom = 1.0;
    // Holds element indices in the order the user picked them, as selectedElements() returns them.
    QList<int> m_selection;
    bool m_rebuilding = false;
    bool m_loadingScript = false;
};
