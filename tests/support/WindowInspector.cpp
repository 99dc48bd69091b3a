/*
 * Checks a window for visible faults and returns them as Spanish text lines prefixed with `where`.
 * It looks for English words in titles, texts, tips, tabs, options, headers and actions, and for
 * text too wide for its widget. It also reports quantity columns beyond a grid's view, list items
 * marked but not chosen, and controls that overlap or leave their frame. Inspector::run walks the
 * window and every descendant once; it checks each visible widget's texts, but runs size and
 * layout checks only on widgets that are not parts of a compound one.
 */
#include "tests/support/WindowInspector.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace velmora::test {

namespace {

// Words of English user interfaces that are not also Spanish words ("no", "total", "general",
// "error" and "normal" are both, so they are not here), nor names Spanish screens use as they are
// ("OK", "Zoom", the ENTER key).
const QSet<QString>& englishWordSet()
{
    // Built once on first use. All entries are lower case, because englishWords looks tokens up
    // lowercased.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w :
             {"cancel",  "close",    "save",     "open",     "file",      "edit",       "view",
              "help",    "window",   "apply",    "print",    "preview",   "delete",     "insert",
              "name",    "date",     "search",   "find",     "warning",   "page",       "pages",
              "yes",     "next",     "previous", "prior",    "back",      "first",      "last",
              "refresh", "export",   "new",      "exit",     "select",    "browse",     "value",
              "width",   "height",   "copy",     "paste",    "undo",      "redo",       "clear",
              "add",     "remove",   "options",  "settings", "loading",   "record",     "records",
              "ready",   "untitled", "filter",   "sort",     "ascending", "descending", "today",
              "month",   "year",     "day",      "show",     "hide",      "the",        "and",
              "of",      "to",       "with",     "from",     "not",       "none",       "all",
              "post",    "detail",   "header",   "footer",   "summary",   "report",     "text",
              "picture", "line",     "lines",    "object",   "objects",   "properties", "font",
              "size",    "left",     "right",    "top",      "bottom",    "up",         "down",
              "whole",   "fit",      "printer",  "unknown",  "invalid",   "failed",     "cannot",
              "could",   "please",   "choose",   "done",     "finish",    "abort",      "retry",
              "ignore",  "discard",  "reset",    "defaults", "restore",   "minimize",   "maximize",
              "tile",    "cascade",  "user",     "password", "login",     "logout",     "quit",
              "about",   "tools",    "label",    "labels",   "barcode",   "item",       "items",
              "sum",     "count",    "group"})
            s.insert(QString::fromLatin1(w));
        // Months and days as an English locale writes them where Spanish differs ("13 Dec").
        for (const char* w :
             {"jan",      "apr",       "aug",      "dec",    "january",   "february", "march",
              "april",    "june",      "july",     "august", "september", "october",  "november",
              "december", "mon",       "tue",      "wed",    "thu",       "fri",      "monday",
              "tuesday",  "wednesday", "thursday", "friday", "saturday",  "sunday"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

// Titles of the quantity column of a grid of asset lines.
const QStringList kQuantityTitles{QStringLiteral("Cantidad"), QStringLiteral("Cant.")};

// Rich text is reduced to what it shows, so tag names are not taken for words.
QString plainOf(const QString& text)
{
    if (Qt::mightBeRichText(text))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// Names a widget in a fault, e.g. "QPushButton btGuardar", or gives the class alone when the
// widget has no object name.
QString describe(const QWidget* w)
{
    QString d = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        d += u' ' + w->objectName();
    return d;
}

// Widgets whose own children are their private parts, not controls the window laid out.
bool isCompound(const QWidget* w)
{
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QCalendarWidget*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QToolBar*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QMdiArea*>(w);
}

bool insideCompound(const QWidget* w, const QWidget* top)
{
    // Walks from the parent up to, but not including, top. A line edit inside a QComboBox has the
    // combo as an ancestor and so counts as inside; a form placed in a QScrollArea is let past
    // that area.
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
        // What a scroll area scrolls is a window's own form, not the area's private parts.
        if (auto* area = qobject_cast<const QScrollArea*>(p);
            area && area->widget() && (area->widget() == w || area->widget()->isAncestorOf(w)))
            continue;
        if (isCompound(p))
            return true;
    }
    return false;
}

// Controls that show a text or take input: the things that must neither overlap nor leave their frame.
bool isControl(const QWidget* w)
{
    // An empty label draws nothing, so it can neither overlap nor overflow.
    if (auto* l = qobject_cast<const QLabel*>(w))
        return !l->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

class Inspector
{
public:
    Inspector(QWidget* top, const QString& where) : m_top(top), m_where(where) {}

    QStringList run()
    {
        // The window title is checked here on its own, since inspectTexts reads no window titles.
        checkWords(m_top->windowTitle(), QStringLiteral("título"));
        inspectTitle();
        // findChildren returns every descendant, not only direct children. The top is put in front
        // so its own tips and actions are checked too.
        QList<QWidget*> widgets = m_top->findChildren<QWidget*>();
        widgets.prepend(m_top);
        for (QWidget* w : std::as_const(widgets)) {
            // isVisibleTo(m_top) skips widgets hidden relative to the window, even when the window
            // itself is not on screen.
            if (w != m_top && !w->isVisibleTo(m_top))
                continue;
            inspectTexts(w);
            // Texts are checked even inside compound widgets, but those parts are left out of the
            // size and layout checks.
            if (insideCompound(w, m_top))
                continue;
            inspectFit(w);
            if (!isCompound(w))
                inspectChildren(w);
        }
        // A fault produced more than once, such as the same action found on several widgets, is
        // reported once.
        m_faults.removeDuplicates();
        return m_faults;
    }

private:
    void fault(const QWidget* w, const QString& what)
    {
        m_faults << m_where + QStringLiteral(": ") + describe(w) + QStringLiteral(": ") + what;
    }

    void checkWords(const QString& text, const QString& what, const QWidget* w = nullptr)
    {
        // Markup is stripped first, then mnemonics, so "&Save" is checked as "Save" and reported
        // as "save".
        const QStringList found = englishWords(withoutMnemonics(plainOf(text)));
        if (!found.isEmpty())
            m_faults << m_where + QStringLiteral(": ") +
                            (w ? describe(w) + QStringLiteral(": ") : QString()) + what +
                            QStringLiteral(" en inglés «") + text + QStringLiteral("» (") +
                            found.join(QStringLiteral(", ")) + u')';
    }

    // A window's caption is drawn in its title bar, in bold on most desktops, beside the window's icon
    // and its buttons; a window narrower than that shows the caption cut.
    void inspectTitle()
    {
        const QString title = m_top->windowTitle();
        // Child widgets, untitled windows, and maximized or full-screen windows are skipped.
        if (!m_top->isWindow() || title.isEmpty() || m_top->isMaximized() || m_top->isFullScreen())
            return;
        QFont font = QApplication::font();
        font.setBold(true);
        constexpr int IconAndButtons = 90;
        // Example: a bold title 250 px wide needs 340 px, so a 320 px window is reported.
        const int need = QFontMetrics(font).horizontalAdvance(title) + IconAndButtons;
        if (need > m_top->width())
            fault(m_top, QStringLiteral("título cortado «%1» (necesita %2 px, tiene %3)")
                             .arg(title)
                             .arg(need)
                             .arg(m_top->width()));
    }

    void inspectTexts(QWidget* w)
    {
        checkWords(w->toolTip(), QStringLiteral("ayuda emergente"), w);
        checkWords(w->statusTip(), QStringLiteral("texto de estado"), w);
        // At most one of these five kinds applies to a widget. Tab bars, combos, item views and
        // actions below are checked in addition.
        if (auto* l = qobject_cast<QLabel*>(w))
            checkWords(l->text(), QStringLiteral("texto"), w);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            checkWords(b->text(), QStringLiteral("botón"), w);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            checkWords(g->title(), QStringLiteral("marco"), w);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            checkWords(e->placeholderText(), QStringLiteral("texto de ayuda"), w);
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            checkWords(s->specialValueText(), QStringLiteral("texto especial"), w);
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                checkWords(tabs->tabText(i), QStringLiteral("pestaña"), w);
                checkWords(tabs->tabToolTip(i), QStringLiteral("ayuda de pestaña"), w);
            }
        }
        // Editable combos, and combos of more than 20 items, are not checked.
        if (auto* combo = qobject_cast<QComboBox*>(w);
            combo && !combo->isEditable() && combo->count() <= 20) {
            for (int i = 0; i < combo->count(); ++i)
                checkWords(combo->itemText(i), QStringLiteral("opción"), w);
        }
        // Only the horizontal header titles of the view's model are checked.
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            for (int c = 0; c < view->model()->columnCount(); ++c)
                checkWords(view->model()->headerData(c, Qt::Horizontal).toString(), QStringLiteral("columna"),
                           w);
        }
        for (QAction* a : w->actions()) {
            checkWords(a->text(), QStringLiteral("acción"), w);
            checkWords(a->toolTip(), QStringLiteral("ayuda de acción"), w);
            // One level of submenu is read; deeper submenus are not.
            if (QMenu* m = a->menu())
                for (QAction* sub : m->actions())
                    checkWords(sub->text(), QStringLiteral("menú"), w);
        }
    }

    void inspectFit(QWidget* w)
    {
        // The window itself and widgets with zero width or height are not measured.
        if (w == m_top || w->width() <= 0 || w->height() <= 0)
            return;
        const QFontMetrics fm = w->fontMetrics();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // Elided labels and labels showing a pixmap are skipped.
            if (l->text().isEmpty() || l->inherits("velmora::ui::ElidedLabel") || !l->pixmap().isNull())
                return;
            // A word-wrapped label is measured only in height, at its present width; the zero
            // width makes the width test pass. The slack is 1 px in width and 2 px in height.
            const QSize need = l->wordWrap() ? QSize(0, l->heightForWidth(l->width())) : l->minimumSizeHint();
            if (need.width() > l->width() + 1)
                fault(w, QStringLiteral("texto cortado «%1» (necesita %2 px, tiene %3)")
                             .arg(plainOf(l->text()))
                             .arg(need.width())
                             .arg(l->width()));
            else if (need.height() > l->height() + 2)
                fault(w, QStringLiteral("texto cortado en altura «%1» (necesita %2 px, tiene %3)")
                             .arg(plainOf(l->text()))
                             .arg(need.height())
                             .arg(l->height()));
            return;
        }
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            const QString text = withoutMnemonics(b->text());
            if (text.isEmpty())
                return;
            // A few pixels of air on each side, as the style draws them.
            int need = fm.horizontalAdvance(text) + 12;
            // Example: text 60 px wide with a 16 px icon needs 60 + 12 + 16 + 4 = 92 px.
            if (!b->icon().isNull())
                need += b->iconSize().width() + 4;
            // The height needed is one text line plus 2 px.
            if (need > b->width() || fm.height() + 2 > b->height())
                fault(w, QStringLiteral("botón cortado «%1» (necesita %2×%3 px, tiene %4×%5)")
                             .arg(text)
                             .arg(need)
                             .arg(fm.height() + 2)
                             .arg(b->width())
                             .arg(b->height()));
            return;
        }
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            auto* b = static_cast<QAbstractButton*>(w);
            if (b->text().isEmpty())
                return;
            const QSize need = b->minimumSizeHint();
            // Uses the same 1 px and 2 px slack as labels, though the message reports only the
            // width.
            if (need.width() > b->width() + 1 || need.height() > b->height() + 2)
                fault(w, QStringLiteral("casilla cortada «%1» (necesita %2 px, tiene %3)")
                             .arg(withoutMnemonics(b->text()))
                             .arg(need.width())
                             .arg(b->width()));
            return;
        }
        if (auto* t = qobject_cast<QToolButton*>(w)) {
            // Icon-only, text-less and auto-raised tool buttons are skipped, and only the width is
            // compared.
            if (t->toolButtonStyle() == Qt::ToolButtonIconOnly || t->text().isEmpty() || t->autoRaise())
                return;
            if (t->minimumSizeHint().width() > t->width() + 1)
                fault(w, QStringLiteral("botón cortado «%1»").arg(withoutMnemonics(t->text())));
            return;
        }
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            // A box title needs its text width plus 12 px.
            if (!g->title().isEmpty() && fm.horizontalAdvance(withoutMnemonics(g->title())) + 12 > g->width())
                fault(w, QStringLiteral("título de marco cortado «%1»").arg(g->title()));
            return;
        }
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect r = tabs->tabRect(i);
                // Only tabs whose rectangle reaches into the bar's visible width are measured, so
                // scrolled-off tabs are ignored. Each tab needs its text plus 8 px.
                if (r.isValid() && r.right() > 0 && r.left() < tabs->width() &&
                    fm.horizontalAdvance(withoutMnemonics(tabs->tabText(i))) + 8 > r.width())
                    fault(w, QStringLiteral("pestaña cortada «%1»").arg(tabs->tabText(i)));
            }
            return;
        }
        if (auto* list = qobject_cast<QListView*>(w)) {
            // The current item is drawn marked: a list that does not count it as chosen acts on
            // nothing when the user confirms what is marked.
            const QModelIndex current = list->currentIndex();
            // Reported only when the list allows selection, an item is current, and the selection
            // model does not hold that item.
            if (list->selectionMode() != QAbstractItemView::NoSelection && current.isValid() &&
                list->selectionModel() && !list->selectionModel()->isSelected(current))
                fault(w, QStringLiteral("elemento marcado sin elegir «%1»").arg(current.data().toString()));
            return;
        }
        if (auto* view = qobject_cast<QTableView*>(w)) {
            QHeaderView* h = view->horizontalHeader();
            if (!h || !h->isVisible() || !view->model())
                return;
            // The quantity of a line is read with its code and description, without scrolling.
            for (int c = 0; c < h->count(); ++c) {
                const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
                // Only visible columns titled exactly "Cantidad" or "Cant." take part in this
                // check.
                if (h->isSectionHidden(c) || !kQuantityTitles.contains(title))
                    continue;
                // The section's position plus its size is where the column ends. Past the
                // viewport's width, the column is only seen after scrolling.
                const int end = h->sectionPosition(c) + h->sectionSize(c);
                if (end > view->viewport()->width())
                    fault(w,
                          QStringLiteral("columna «%1» fuera de la vista (llega a %2 px, la vista mide %3)")
                              .arg(title)
                              .arg(end)
                              .arg(view->viewport()->width()));
            }
            // Titles of the chosen row's sections are drawn in bold where the header highlights them.
            QFont headerFont = h->font();
            // Measures in bold when the header font is bold or the header highlights sections, so
            // the wider drawing of the title is the one tested.
            headerFont.setBold(headerFont.bold() || h->highlightSections());
            const QFontMetrics hfm(headerFont);
            // The style's header margin is counted on both sides of the text.
            const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (int c = 0; c < h->count(); ++c) {
                if (h->isSectionHidden(c) || h->sectionSize(c) <= 0)
                    continue;
                const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
                if (h->defaultAlignment() & Qt::TextWordWrap) {
                    // Words go to the next line: each word must fit, and the lines the header's height.
                    const QRect text = hfm.boundingRect(QRect(0, 0, h->sectionSize(c) - 2 * margin, 10000),
                                                        int(Qt::AlignCenter | Qt::TextWordWrap), title);
                    // The text is laid out in the section width less both margins, with an
                    // unlimited height. A single word wider than that still overflows the width,
                    // and the wrapped lines must fit the header's height.
                    if (text.width() > h->sectionSize(c) - 2 * margin + 1 || text.height() > h->height())
                        fault(w, QStringLiteral("columna cortada «%1» (necesita %2×%3 px, tiene %4×%5)")
                                     .arg(title)
                                     .arg(text.width() + 2 * margin)
                                     .arg(text.height())
                                     .arg(h->sectionSize(c))
                                     .arg(h->height()));
                    continue;
                }
                int need = 0;
                // Without wrapping, only explicit line breaks split the title, and the widest line
                // counts. Example: a widest line of 70 px with a margin of 4 needs 78 px, so a 76
                // px section is reported (78 > 77).
                for (const QString& line : title.split(u'\n'))
                    need = std::max(need, hfm.horizontalAdvance(line));
                need += 2 * margin;
                if (need > h->sectionSize(c) + 1)
                    fault(w, QStringLiteral("columna cortada «%1» (necesita %2 px, tiene %3)")
                                 .arg(title)
                                 .arg(need)
                                 .arg(h->sectionSize(c)));
            }
        }
    }

    // The controls of one frame: none lies over another, none reaches out of the frame.
    void inspectChildren(QWidget* parent)
    {
        QList<QWidget*> controls;
        // Geometries are relative to the parent, so only direct children of one frame are compared
        // with each other.
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && w->isVisibleTo(m_top) && isControl(w))
                controls << w;
        }
        const QRect inner = parent->rect();
        for (int i = 0; i < controls.size(); ++i) {
            const QRect a = controls[i]->geometry();
            // A 1 px slack is allowed on each side. The frame check is skipped when the frame's
            // own parent is a scroll area.
            if (!inner.adjusted(-1, -1, 1, 1).contains(a) &&
                !qobject_cast<QAbstractScrollArea*>(parent->parentWidget()))
                fault(controls[i], QStringLiteral("sale de su marco %1 (%2,%3 %4×%5 en %6×%7)")
                                       .arg(describe(parent))
                                       .arg(a.x())
                                       .arg(a.y())
                                       .arg(a.width())
                                       .arg(a.height())
                                       .arg(inner.width())
                                       .arg(inner.height()));
            // Each pair is tested once. An overlap must exceed 2 px in both directions, so
            // controls whose borders touch pass.
            for (int j = i + 1; j < controls.size(); ++j) {
                const QRect both = a.intersected(controls[j]->geometry());
                if (both.width() > 2 && both.height() > 2)
                    fault(controls[i], QStringLiteral("se encima con %1").arg(describe(controls[j])));
            }
        }
    }

    QWidget* m_top;
    QString m_where;
    QStringList m_faults;
};

} // namespace

QString withoutMnemonics(QString text)
{
    // Doubled ampersands are parked on \x01 so they survive as one literal &: "Guardar && &Salir"
    // becomes "Guardar & Salir".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

QStringList englishWords(const QString& input)
{
    // File paths and quoted names are the user's, not the program's words.
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
    // Removes an optional drive letter plus everything from a slash or backslash up to the next
    // whitespace.
    static const QRegularExpression path(QStringLiteral("(?:[A-Za-z]:)?[/\\\\]\\S+"));
    QString text = input;
    text.remove(quoted);
    text.remove(path);
    QStringList found;
    // Identifiers (Page1, MasterData, TfrxReportPage, nombre_campo) are names from the data or
    // a file, not words of the program.
    static const QRegularExpression token(QStringLiteral("[\\p{L}\\p{N}_]+"));
    // A token with a digit or an underscore, or with a lower-case letter followed by an upper-case
    // one, counts as an identifier. So "Page1" and "MasterData" are skipped, while "Cancel" yields
    // "cancel".
    static const QRegularExpression identifier(QStringLiteral("[\\p{N}_]|\\p{Ll}\\p{Lu}"));
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        // Found words are returned lowercased, and repeats are kept.
        if (!w.contains(identifier) && englishWordSet().contains(w.toLower()))
            found << w.toLower();
    }
    return found;
}

QStringList inspectWindow(QWidget* window, const QString& where)
{
    return Inspector(window, where).run();
}

QStringList inspectFileDialog(QFileDialog* dialog, const QString& where)
{
    QStringList faults = inspectWindow(dialog, where);
    // The list is looked up by the object name "treeView". A dialog without such a child yields a
    // single fault, with no row checks.
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list || !list->model()) {
        faults << where + QStringLiteral(": el diálogo de archivo no tiene la lista de archivos");
        return faults;
    }
    QAbstractItemModel* model = list->model();
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms for up to 5 seconds for the folder's rows to appear; if none arrive, no
    // row is checked.
    while (model->rowCount(list->rootIndex()) == 0 && waited.elapsed() < 5000)
        QTest::qWait(20);
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
        // Column 0 holds the file names, which are the user's.
        for (int column = 1; column < model->columnCount(list->rootIndex()); ++column) {
            const QString text = model->index(row, column, list->rootIndex()).data().toString();
            const QStringList found = englishWords(text);
            if (!found.isEmpty())
                faults << where + QStringLiteral(": lista de archivos en inglés «") + text +
                              QStringLiteral("» (") + found.join(QStringLiteral(", ")) + u')';
        }
    }
    return faults;
}

void saveShot(QWidget* window, const QString& dir, const QString& name)
{
    // An empty folder name or a null window means no shot is saved.
    if (dir.isEmpty() || !window)
        return;
    QDir().mkpath(dir);
    QString file = name;
    // Each run of characters other than ASCII letters, digits, _ and - becomes one _, so "Ventas:
    // enero" gives Ventas_enero.png.
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    window->grab().save(QDir(dir).filePath(file + QStringLiteral(".png")));
}

} // namespace velmora::test
