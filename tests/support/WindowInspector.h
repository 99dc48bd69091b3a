#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace velmora::test {

// What a user would call wrong at first sight of a window, found without looking at it:
//  - English words in any text the program itself shows (captions, buttons, tool tips, column
//    titles, tabs, menus), where a Spanish program would speak Spanish;
//  - texts cut by their box (labels, buttons, check boxes, frame captions, tabs, column titles);
//  - controls lying over one another, or reaching out of the frame they belong to;
//  - a window too narrow for the caption in its title bar;
//  - a list whose marked (current) item is not the chosen one;
//  - a grid of asset lines whose "Cantidad" column lies out of its view before any scrolling.
// Each finding is one line: "<where>: <what>". Data shown in boxes and cells is not looked at.
QStringList inspectWindow(QWidget* window, const QString& where);

// A file dialog: what inspectWindow() finds, and English in its file list beyond the names (the
// sizes, types and dates that the system's locale or a missing translation would give: "13 Dec").
// Waits until the list of the dialog's folder has loaded.
QStringList inspectFileDialog(QFileDialog* dialog, const QString& where);

// A caption as the user reads it: "&Guardar" is "Guardar", "&&" a single "&".
QString withoutMnemonics(QString text);

// The English words of `text` that a Spanish program would never show (whole words, any case).
QStringList englishWords(const QString& text);

// Saves a picture of `window` as <dir>/<name>.png when `dir` is not empty.
void saveShot(QWidget* window, const QString& dir, const QString& name);

} // namespace velmora::test
