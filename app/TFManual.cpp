/*
 * Runs the user manual: one top-level window that lists the chapters, shows the selected one as
 * Markdown and prints one chapter or all of them, plus an application-wide F1 filter that opens
 * the chapter tied to the focused widget. The single window lives in g_manual; open() creates or
 * re-parents it and calls showChapter, which records m_file for printChapter and for a later
 * open() with no file. installHelpKey needs a QApplication to exist.
 */
#include "app/TFManual.h"

#include "app/Manual.h"
#include "app/TFMain.h"
#include "printing/TPrevisualizar.h"
#include "ui/AppMessage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Window deleted on close; the QPointer then reads null, so the next open() builds a new one.
QPointer<TFManual> g_manual;

class HelpKey : public QObject
{
public:
    using QObject::QObject;

protected:
    // Consumes only an F1 with no modifiers on a widget that has a chapter; every other event
    // passes on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        const manual::Chapter* c = manual::chapterForWidget(widget);
        if (!c)
            return false;
        TFManual::open(c->file, widget->window());
        return true;
    }
};

} // namespace

TFManual::TFManual(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TFManual"));
    setWindowTitle(QStringLiteral("Manual de usuario"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    lstCapitulos = new QListWidget(split);
    lstCapitulos->setObjectName(QStringLiteral("lstCapitulos"));
    // Long titles wrap rather than lose their end.
    lstCapitulos->setWordWrap(true);
    lstCapitulos->setTextElideMode(Qt::ElideNone);
    lstCapitulos->setSpacing(2);
    // Each row keeps its chapter file in Qt::UserRole, which the row handler and showChapter's row
    // search compare against.
    for (const manual::Chapter& c : manual::chapters()) {
        auto* item = new QListWidgetItem(c.title, lstCapitulos);
        item->setData(Qt::UserRole, c.file);
    }
    txtCapitulo = new QTextBrowser(split);
    txtCapitulo->setObjectName(QStringLiteral("txtCapitulo"));
    // Links are handled in anchorClicked instead: a relative path naming a known chapter opens
    // here, an absolute URL goes to the desktop, any other relative link is ignored.
    txtCapitulo->setOpenLinks(false);
    txtCapitulo->setSearchPaths({manual::pictureFolder()});
    split->addWidget(lstCapitulos);
    split->addWidget(txtCapitulo);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // 290 + 710 matches the 1000-pixel width set below.
    split->setSizes({290, 710});
    layout->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    btnImprimir = new QPushButton(QStringLiteral("Imprimir capítulo"), this);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnImprimirTodo = new QPushButton(QStringLiteral("Imprimir manual"), this);
    btnImprimirTodo->setObjectName(QStringLiteral("btnImprimirTodo"));
    btnCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    btnCerrar->setObjectName(QStringLiteral("btnCerrar"));
    buttons->addWidget(btnImprimir);
    buttons->addWidget(btnImprimirTodo);
    buttons->addStretch(1);
    buttons->addWidget(btnCerrar);
    layout->addLayout(buttons);

    connect(lstCapitulos, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            showChapter(item->data(Qt::UserRole).toString());
    });
    connect(txtCapitulo, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isRelative() && manual::chapter(url.path()))
            showChapter(url.path());
        else if (!url.isRelative())
            QDesktopServices::openUrl(url);
    });
    connect(btnImprimir, &QPushButton::clicked, this, ui::guard([this] { printChapter(); }));
    connect(btnImprimirTodo, &QPushButton::clicked, this, ui::guard([this] { printManual(); }));
    connect(btnCerrar, &QPushButton::clicked, this, &QWidget::close);
    resize(1000, 700);
}

TFManual* TFManual::current()
{
    return g_manual.data();
}

// The owner is chosen in order: active modal dialog, main window, then the caller's window. If
// that is the manual itself, its parent is used, since it cannot own itself; re-parenting keeps
// the Qt::Window flag so it stays a separate window.
TFManual* TFManual::open(const QString& file, QWidget* from)
{
    // An open dialog blocks every window but its own children: the manual goes in front of it.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = TFMain::instance();
    if (!owner && from)
        owner = from->window();
    if (owner && owner->objectName() == QLatin1String("TFManual"))
        owner = owner->parentWidget();
    if (!g_manual)
        g_manual = new TFManual(owner);
    else if (g_manual->parentWidget() != owner)
        g_manual->setParent(owner, Qt::Window);
    // An empty file reopens the last chapter shown, or the first chapter the first time.
    QString chapter = file.isEmpty() ? g_manual->m_file : file;
    if (chapter.isEmpty())
        chapter = manual::chapters().value(0).file;
    g_manual->showChapter(chapter);
    g_manual->show();
    g_manual->raise();
    g_manual->activateWindow();
    return g_manual.data();
}

// An unknown file changes nothing, not even m_file.
void TFManual::showChapter(const QString& file)
{
    const manual::Chapter* c = manual::chapter(file);
    if (!c)
        return;
    m_file = file;
    // A picture that was not installed leaves its caption in its place.
    QString text = c->text;
    for (const QString& picture : manual::pictures(*c))
        if (!QFileInfo::exists(manual::pictureFolder() + QLatin1Char('/') + picture)) {
            // For a missing picture a.png, "![Menú](a.png)" becomes "*[Menú]*", so the caption
            // shows in italics in its place.
            const QRegularExpression image(QStringLiteral(R"(!\[([^\]]*)\]\()") +
                                           QRegularExpression::escape(picture) + QStringLiteral(R"(\))"));
            text.replace(image, QStringLiteral("*[\\1]*"));
        }
    txtCapitulo->setMarkdown(text);
    for (int i = 0; i < lstCapitulos->count(); ++i)
        if (lstCapitulos->item(i)->data(Qt::UserRole).toString() == file && lstCapitulos->currentRow() != i) {
            // Blocks currentItemChanged so selecting the row does not call showChapter again.
            const QSignalBlocker block(lstCapitulos);
            lstCapitulos->setCurrentRow(i);
        }
    setWindowTitle(QStringLiteral("Manual de usuario - ") + c->title);
}

printing::TPrevisualizar* TFManual::printChapter()
{
    const manual::Chapter* c = manual::chapter(m_file);
    // Nothing has been shown yet, or m_file no longer names a chapter: no preview.
    if (!c)
        return nullptr;
    return printing::TPrevisualizar::preview(manual::printDocument({c}), this);
}

printing::TPrevisualizar* TFManual::printManual()
{
    QList<const manual::Chapter*> all;
    for (const manual::Chapter& c : manual::chapters())
        all << &c;
    return printing::TPrevisualizar::preview(manual::printDocument(all), this);
}

void installHelpKey()
{
    // Installs the filter only once, and only after a QApplication exists; parented to qApp so it
    // is deleted with it.
    static HelpKey* key = nullptr;
    if (!key && qApp) {
        key = new HelpKey(qApp);
        qApp->installEventFilter(key);
    }
}

} // namespace velmora
