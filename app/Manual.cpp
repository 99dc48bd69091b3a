/*
 * Loads the user manual from the program's resources and serves it to help and printing. The index
 * file "indice.txt" lists one chapter per line. Each chapter's Markdown text and first "# "
 * heading are read once, and chapters() caches the result for the program's whole run. Lookups
 * find a chapter by file name, by menu action name, or by the class or object name of a widget or
 * any window around it. pictures() and links() pull image and link targets out of the text with
 * two regexes. printBlocks() turns the text into report blocks line by line, and printDocument()
 * joins several chapters into one laid-out document.
 */
#include "app/Manual.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QWidget>

namespace velmora::manual {

namespace {

// Empty until setPictureFolder() is called; while empty, pictureFolder() falls back to the folder
// next to the program.
QString g_pictureFolder;

// A resource that is missing or can't be opened gives an empty string, so such a chapter has no
// text and its title falls back to its file name.
QString readResource(const QString& name)
{
    QFile f(QStringLiteral(":/manual/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Only single spaces split, and runs of spaces leave no empty entries: "Cambios1  Bajas1" gives
// two names.
QStringList words(const QString& s)
{
    return s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The index: "file | commands | windows | screenshot actions", '#' starts a comment.
QList<Chapter> load()
{
    QList<Chapter> out;
    const QStringList lines = readResource(QStringLiteral("indice.txt")).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The fields are read with value(), so a short line is not an error: "cambios.md" alone
        // gives a chapter with no commands, windows or screenshot actions.
        const QStringList fields = line.split(QLatin1Char('|'));
        Chapter c;
        c.file = fields.value(0).trimmed();
        c.commands = words(fields.value(1));
        c.windows = words(fields.value(2));
        c.shot = words(fields.value(3));
        c.text = readResource(c.file);
        // A multiline match finds the first line of the form "# text" anywhere in the file; "##
        // Sub" does not match, because the second character must be a space.
        static const QRegularExpression heading(QStringLiteral("^# (.+)$"), QRegularExpression::MultilineOption);
        const auto m = heading.match(c.text);
        c.title = m.hasMatch() ? m.captured(1).trimmed() : c.file;
        out << c;
    }
    return out;
}

const QRegularExpression& imagePattern()
{
    // Group 1 is the alt text and group 2 the target, which stops at ')' or whitespace:
    // "![Ventana](capturas/x.png)" gives "capturas/x.png".
    static const QRegularExpression re(QStringLiteral(R"(!\[([^\]]*)\]\(([^)\s]+)\))"));
    return re;
}

const QRegularExpression& linkPattern()
{
    // Like imagePattern but the lookbehind skips a '[' that follows '!', so images are never
    // reported as links.
    static const QRegularExpression re(QStringLiteral(R"((?<!!)\[([^\]]*)\]\(([^)\s]+)\))"));
    return re;
}

// Inline marks are dropped on paper: links keep their text, emphasis and code their words.
QString plain(QString s)
{
    // Each link becomes its text: "[ver cambios](cambios.md)" prints as "ver cambios".
    s.replace(linkPattern(), QStringLiteral("\\1"));
    s.remove(QStringLiteral("**"));
    s.remove(QLatin1Char('`'));
    // Underscores only count as emphasis with a non-word character or a line edge on both sides,
    // so "_nota_" becomes "nota" while a name such as "NOMBRE_CORTO" keeps its underscore.
    static const QRegularExpression emphasis(QStringLiteral(R"((^|\W)_([^_]+)_(\W|$))"));
    s.replace(emphasis, QStringLiteral("\\1\\2\\3"));
    // Escaped pipes in the Markdown source print as plain '|'.
    s.replace(QStringLiteral("\\|"), QStringLiteral("|"));
    return s;
}

} // namespace

const QList<Chapter>& chapters()
{
    // A function-local static, so the index and every chapter file are read on the first call
    // only; the returned pointers stay valid for the rest of the run.
    static const QList<Chapter> all = load();
    return all;
}

const Chapter* chapter(const QString& file)
{
    // The first chapter in index order that lists the file, or that lists the action in the loop
    // below, wins.
    for (const Chapter& c : chapters())
        if (c.file == file)
            return &c;
    return nullptr;
}

const Chapter* chapterForCommand(const QString& actionName)
{
    for (const Chapter& c : chapters())
        if (c.commands.contains(actionName))
            return &c;
    return nullptr;
}

const Chapter* chapterForWidget(const QWidget* widget)
{
    // Each widget is checked against every chapter before its parent is tried, so the innermost
    // window that has a chapter wins. Its class name loses any namespace first: "velmora::TFCont"
    // is matched as "TFCont".
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QString cls = QString::fromLatin1(w->metaObject()->className());
        cls = cls.mid(cls.lastIndexOf(QLatin1Char(':')) + 1);
        for (const Chapter& c : chapters())
            if (c.windows.contains(cls) || (!w->objectName().isEmpty() && c.windows.contains(w->objectName())))
                return &c;
    }
    // With no match anywhere up the chain, the first chapter of the index is used; null only when
    // the index gave no chapters.
    return chapters().isEmpty() ? nullptr : &chapters().first();
}

QString pictureFolder()
{
    if (!g_pictureFolder.isEmpty())
        return g_pictureFolder;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/manual");
}

void setPictureFolder(const QString& folder)
{
    g_pictureFolder = folder;
}

QStringList pictures(const Chapter& chapter)
{
    QStringList out;
    // Targets are returned as written in the text, in order of appearance, duplicates included.
    for (auto it = imagePattern().globalMatch(chapter.text); it.hasNext();)
        out << it.next().captured(2);
    return out;
}

QStringList links(const Chapter& chapter)
{
    QStringList out;
    for (auto it = linkPattern().globalMatch(chapter.text); it.hasNext();)
        out << it.next().captured(2);
    return out;
}

// Each trimmed line is tested in a fixed order: comment, blank, "# " title, "##" heading, picture
// alone on its line, numbered item, bullet, continuation, paragraph. "1. Abra el menú" becomes a
// list item with marker "1.". A following non-blank line that is none of these is appended to that
// item with a space. A blank line ends the item.
std::vector<printing::FlowBlock> printBlocks(const Chapter& chapter)
{
    using printing::FlowBlock;
    std::vector<FlowBlock> out;
    static const QRegularExpression numbered(QStringLiteral(R"(^(\d+)\.\s+(.*)$)"));
    static const QRegularExpression bullet(QStringLiteral(R"(^[-*]\s+(.*)$)"));
    static const QRegularExpression picture(QStringLiteral(R"(^!\[([^\]]*)\]\(([^)\s]+)\)\s*$)"));
    bool open = false; // the last block takes the next line as its continuation
    bool inComment = false;
    for (const QString& raw : chapter.text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Lines from one starting "<!--" through the first that contains "-->" are skipped; a
        // comment that opens and closes on one line skips just that line.
        if (inComment || line.startsWith(QLatin1String("<!--"))) {
            inComment = !line.contains(QLatin1String("-->"));
            open = false;
            continue;
        }
        if (line.isEmpty()) {
            open = false;
            continue;
        }
        if (line.startsWith(QLatin1String("# "))) {
            out.push_back({FlowBlock::Title, plain(line.mid(2).trimmed()), {}, {}});
            open = false;
        } else if (line.startsWith(QLatin1String("##"))) {
            const QString text = line.mid(line.indexOf(QLatin1Char(' ')) + 1).trimmed();
            out.push_back({FlowBlock::Heading, plain(text), {}, {}});
            open = false;
        } else if (const auto m = picture.match(line); m.hasMatch()) {
            // A picture file that can't be loaded prints as a paragraph "[alt text]" in its place.
            const QImage image(pictureFolder() + QLatin1Char('/') + m.captured(2));
            if (image.isNull())
                out.push_back({FlowBlock::Paragraph, QStringLiteral("[%1]").arg(m.captured(1)), {}, {}});
            else
                out.push_back({FlowBlock::Picture, m.captured(1), {}, image});
            open = false;
        } else if (const auto m = numbered.match(line); m.hasMatch()) {
            out.push_back({FlowBlock::ListItem, plain(m.captured(2)), m.captured(1) + QLatin1Char('.'), {}});
            open = true;
        } else if (const auto m = bullet.match(line); m.hasMatch()) {
            out.push_back({FlowBlock::ListItem, plain(m.captured(1)), QStringLiteral("•"), {}});
            open = true;
        } else if (open && !out.empty()) {
            out.back().text += QLatin1Char(' ') + plain(line);
        } else {
            QString text = line;
            // A leading '>' quote mark is dropped, and the rest prints as an ordinary paragraph.
            if (text.startsWith(QLatin1Char('>')))
                text = text.mid(1).trimmed();
            out.push_back({FlowBlock::Paragraph, plain(text), {}, {}});
            open = true;
        }
    }
    return out;
}

printing::DocumentPtr printDocument(const QList<const Chapter*>& list)
{
    std::vector<printing::FlowBlock> blocks;
    for (const Chapter* c : list) {
        auto b = printBlocks(*c);
        // Blocks of all chapters are moved into one list in the order given; every pointer in the
        // list is dereferenced.
        blocks.insert(blocks.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
    }
    printing::PageSetup page;
    page.margins = QMarginsF(20, 15, 20, 15);
    // One chapter puts its title after "Manual de usuario - "; any other count uses the bare
    // title.
    const QString title = list.size() == 1 ? QStringLiteral("Manual de usuario - ") + list.first()->title
                                           : QStringLiteral("Manual de usuario");
    return printing::layoutFlow(title, blocks, page);
}

} // namespace velmora::manual
