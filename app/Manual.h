#pragma once

#include "printing/FlowDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace velmora::manual {

// One chapter of the user manual: a text file kept with the program, listed in the manual's index
// with the menu commands and windows it explains and how its screen picture is taken.
struct Chapter
{
    QString file;          // "cambios.md"
    QString title;         // its first heading
    QStringList commands;  // object names of the menu actions it explains
    QStringList windows;   // class or object names of the windows whose F1 opens it
    QStringList shot;      // screenshot tool actions for its picture; empty: no picture is taken
    QString text;          // Markdown
};

// The chapters in reading order, read once from the program's resources.
const QList<Chapter>& chapters();
const Chapter* chapter(const QString& file);
const Chapter* chapterForCommand(const QString& actionName);
// The chapter of the window `widget` sits in: the nearest enclosing window that has one (a dialog
// before the working window behind it), else the main window's chapter.
const Chapter* chapterForWidget(const QWidget* widget);

// The folder holding the screen pictures ("capturas/NAME.png"): "manual" next to the program,
// unless set.
QString pictureFolder();
void setPictureFolder(const QString& folder);

// Images and links a chapter's text refers to, as written in it.
QStringList pictures(const Chapter& chapter);
QStringList links(const Chapter& chapter);

// The chapters as running text for the report engine.
std::vector<printing::FlowBlock> printBlocks(const Chapter& chapter);
printing::DocumentPtr printDocument(const QList<const Chapter*>& chapters);

} // namespace velmora::manual
