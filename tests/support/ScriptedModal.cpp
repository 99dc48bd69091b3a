/*
 * Answers the program's modal prompts from a queue of expected steps. The expect* methods append
 * steps, and each handler method (message, inputText, openFile, saveFile, exec) logs the prompt to
 * `shown` and then asks take() to consume the front step. A prompt that does not match the front
 * step is recorded as a failure and answered as a cancel. verifyDone() then needs no failures and
 * an empty queue, and report() lists what went wrong.
 */
#include "tests/support/ScriptedModal.h"

#include <QCoreApplication>

namespace velmora::test {

namespace {
// Indexes by Step::Kind, so the array must follow the enum order: Message, Input, OpenFile,
// SaveFile, Dialog.
const char* kindName(int k)
{
    static const char* names[] = {"message", "input", "open file", "save file", "dialog"};
    return names[k];
}
} // namespace

// Installs this instance as the handler the ui layer sends prompts to; the destructor sets the
// handler back to null.
ScriptedModal::ScriptedModal()
{
    ui::setModalHandler(this);
}

ScriptedModal::~ScriptedModal()
{
    ui::setModalHandler(nullptr);
}

ScriptedModal& ScriptedModal::expectMessage(const QString& text, ui::Answer answer, bool exact)
{
    Step s{Step::Message, text};
    s.exact = exact;
    s.answer = answer;
    m_steps.push_back(s);
    return *this;
}

ScriptedModal& ScriptedModal::expectInput(const QString& label, std::optional<QString> answer)
{
    Step s{Step::Input, label};
    // Labels match by containment, so expectInput("Código") accepts the label "Código del
    // artículo:".
    s.exact = false;
    s.input = answer;
    m_steps.push_back(s);
    return *this;
}

ScriptedModal& ScriptedModal::expectOpenFile(const QString& title, const QString& path)
{
    Step s{Step::OpenFile, title};
    s.exact = false;
    s.path = path;
    m_steps.push_back(s);
    return *this;
}

ScriptedModal& ScriptedModal::expectSaveFile(const QString& title, const QString& path, int filterIndex)
{
    Step s{Step::SaveFile, title};
    s.exact = false;
    s.path = path;
    s.filterIndex = filterIndex;
    m_steps.push_back(s);
    return *this;
}

// Dialog steps keep the default exact match, so the name must equal the objectName or class name
// in full.
ScriptedModal& ScriptedModal::expectDialog(const QString& name, DialogScript script)
{
    Step s{Step::Dialog, name};
    s.script = std::move(script);
    m_steps.push_back(s);
    return *this;
}

// Only the front step is compared. On a mismatch the step stays queued, so every later prompt is
// compared against that same step. For example, with a front step of message "Guardado", an input
// labelled "Código" records: expected message "Guardado", got input "Código".
bool ScriptedModal::take(Step::Kind kind, const QString& what, Step& out)
{
    if (m_steps.empty()) {
        m_failures << QStringLiteral("unexpected %1: \"%2\"").arg(QLatin1String(kindName(kind)), what);
        return false;
    }
    Step s = m_steps.front();
    const bool matches = s.kind == kind && (s.exact ? what == s.match : what.contains(s.match));
    if (!matches) {
        m_failures << QStringLiteral("expected %1 \"%2\", got %3 \"%4\"")
                          .arg(QLatin1String(kindName(s.kind)), s.match, QLatin1String(kindName(kind)), what);
        return false;
    }
    m_steps.pop_front();
    out = s;
    return true;
}

bool ScriptedModal::verifyDone() const
{
    return m_failures.isEmpty() && m_steps.empty();
}

QString ScriptedModal::report() const
{
    QStringList lines = m_failures;
    for (const Step& s : m_steps)
        lines << QStringLiteral("not shown: %1 \"%2\"").arg(QLatin1String(kindName(s.kind)), s.match);
    lines << QStringLiteral("shown: ") + shown.join(QStringLiteral(" | "));
    return lines.join(u'\n');
}

ui::Answer ScriptedModal::message(QWidget*, const QString& caption, const QString& text, ui::Buttons buttons,
                                  ui::Icon icon)
{
    shown << QStringLiteral("message: ") + text;
    lastCaption = caption;
    lastIcon = icon;
    lastButtons = buttons;
    Step s{};
    // An unmatched message box gets the most negative answer its buttons allow: No for YesNo, Ok
    // for an Ok-only box, Cancel otherwise.
    if (!take(Step::Message, text, s))
        return buttons == ui::Buttons::YesNo
                   ? ui::Answer::No
                   : (buttons == ui::Buttons::Ok ? ui::Answer::Ok : ui::Answer::Cancel);
    return s.answer;
}

std::optional<QString> ScriptedModal::inputText(QWidget*, const QString& title, const QString& label,
                                                const QString& initial)
{
    shown << QStringLiteral("input: %1 / %2 [%3]").arg(title, label, initial);
    Step s{};
    if (!take(Step::Input, label, s))
        return std::nullopt;
    return s.input;
}

ui::FileAnswer ScriptedModal::openFile(QWidget*, const ui::FileRequest& request)
{
    shown << QStringLiteral("open file: ") + request.title;
    lastFileRequest = request;
    Step s{};
    if (!take(Step::OpenFile, request.title, s))
        return {};
    // expectOpenFile sets no filterIndex, so open-file answers carry the Step default of 0.
    return {s.path, s.filterIndex};
}

ui::FileAnswer ScriptedModal::saveFile(QWidget*, const ui::FileRequest& request)
{
    shown << QStringLiteral("save file: ") + request.title;
    lastFileRequest = request;
    Step s{};
    if (!take(Step::SaveFile, request.title, s))
        return {};
    return {s.path, s.filterIndex};
}

int ScriptedModal::exec(QDialog* dialog)
{
    const QString name = dialog->objectName().isEmpty()
                             ? QString::fromLatin1(dialog->metaObject()->className())
                             : dialog->objectName();
    shown << QStringLiteral("dialog: ") + name;
    Step s{};
    if (!take(Step::Dialog, name, s))
        return QDialog::Rejected;
    // Shown for real (offscreen), so the dialog's show-time preparation runs as in production;
    // the script then plays the user.
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    // Delivers the queued show events before the script touches the controls.
    QCoreApplication::processEvents();
    int result = s.script ? s.script(dialog) : QDialog::Rejected;
    // Hides a dialog the script left open, so it is not still visible during the next step.
    if (dialog->isVisible())
        dialog->hide();
    return result;
}

} // namespace velmora::test
