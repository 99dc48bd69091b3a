#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QFileDialog;
class QWidget;

namespace velmora::ui {

enum class Buttons
{
    Ok,
    OkCancel,
    YesNo
};
enum class Icon
{
    None,
    Information,
    Warning,
    Error,
    Question
};
enum class Answer
{
    Ok,
    Cancel,
    Yes,
    No
};

struct FileRequest
{
    QString title;
    QString directory;
    QString fileName;      // proposed name (save dialogs)
    QString filter;        // "Name (*.ext);;Other (*.x)"
    QString defaultSuffix; // without the dot
    int filterIndex = 0;   // 0-based index of the filter shown first
};

struct FileAnswer
{
    QString path;        // empty when cancelled
    int filterIndex = 0; // 0-based index of the chosen filter
};

// Every modal interaction of the program goes through this seam: message boxes, input boxes, file
// dialogs and the exec() of modal dialogs. Production shows the real thing; tests install a script.
class ModalHandler
{
public:
    virtual ~ModalHandler() = default;
    virtual Answer message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons,
                           Icon icon) = 0;
    virtual std::optional<QString> inputText(QWidget* parent, const QString& title, const QString& label,
                                             const QString& initial) = 0;
    virtual FileAnswer openFile(QWidget* parent, const FileRequest& request) = 0;
    virtual FileAnswer saveFile(QWidget* parent, const FileRequest& request) = 0;
    // Runs a dialog modally and returns its result code (QDialog::Accepted / Rejected).
    virtual int exec(QDialog* dialog) = 0;
};

// The handler in force; the real one unless a test installed another.
ModalHandler& modal();
// Installs a handler (not owned); nullptr restores the real one.
void setModalHandler(ModalHandler* handler);

// Shortcuts through the seam.
Answer message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons = Buttons::Ok,
               Icon icon = Icon::None);
std::optional<QString> inputText(QWidget* parent, const QString& title, const QString& label,
                                 const QString& initial = {});
FileAnswer openFile(QWidget* parent, const FileRequest& request);
FileAnswer saveFile(QWidget* parent, const FileRequest& request);
int execDialog(QDialog* dialog);

// The file dialog the real seam shows: Qt's own (the same on every desktop), with dates and sizes in
// the program's Spanish whatever the system's language, in a size that shows long file names
// beside their dates. The window walk looks at this same dialog.
std::unique_ptr<QFileDialog> makeFileDialog(QWidget* parent, const FileRequest& request, bool save);

// The suffix (without the dot) of a filter's first pattern: "Formato CSV (*.CSV)" gives "CSV".
QString filterSuffix(const QString& filter);
// The file name with the suffix of `filter`: one of another of `filters` is replaced (choosing
// another format renames "reporte.PDF" to "reporte.CSV"), any other is kept and the filter's added.
QString fileNameForFilter(const QString& name, const QString& filter, const QStringList& filters);

} // namespace velmora::ui
