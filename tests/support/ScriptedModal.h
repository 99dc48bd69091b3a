#pragma once

#include "ui/Modal.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <variant>

namespace velmora::test {

// Test double of the modal seam: answers each prompt from a script, in order, and records any
// prompt the script did not expect (the test then fails in verifyDone()).
//
//   ScriptedModal script;
//   script.expectMessage("CONTRASEÑA INVALIDA INTENTE MAS TARDE");
//   script.expectDialog("TFCont", [](QDialog* d) { fill(d); return QDialog::Accepted; });
//   ... run the command ...
//   QVERIFY2(script.verifyDone(), qPrintable(script.report()));
class ScriptedModal : public ui::ModalHandler
{
public:
    using DialogScript = std::function<int(QDialog*)>;

    ScriptedModal();
    ~ScriptedModal() override;

    // A message box whose text contains `text` (exact match when `exact`), answered with `answer`.
    ScriptedModal& expectMessage(const QString& text, ui::Answer answer = ui::Answer::Ok, bool exact = true);
    // An input box whose label contains `label`; std::nullopt answers Cancel.
    ScriptedModal& expectInput(const QString& label, std::optional<QString> answer);
    // A file dialog whose title contains `title`; an empty path answers Cancel.
    ScriptedModal& expectOpenFile(const QString& title, const QString& path);
    ScriptedModal& expectSaveFile(const QString& title, const QString& path, int filterIndex = 0);
    // A dialog whose objectName (or class name) is `name`; the script may fill controls and press
    // buttons; its return value is the dialog's result.
    ScriptedModal& expectDialog(const QString& name, DialogScript script);

    bool verifyDone() const;
    QString report() const;

    // What was shown, in order: "message: <text>", "input: <label>", "dialog: <name>", ...
    QStringList shown;
    // The last message box as seen (caption, icon) for assertions.
    QString lastCaption;
    ui::Icon lastIcon = ui::Icon::None;
    ui::Buttons lastButtons = ui::Buttons::Ok;
    ui::FileRequest lastFileRequest;

    ui::Answer message(QWidget* parent, const QString& caption, const QString& text, ui::Buttons buttons,
                       ui::Icon icon) override;
    std::optional<QString> inputText(QWidget* parent, const QString& title, const QString& label,
                                     const QString& initial) override;
    ui::FileAnswer openFile(QWidget* parent, const ui::FileRequest& request) override;
    ui::FileAnswer saveFile(QWidget* parent, const ui::FileRequest& request) override;
    int exec(QDialog* dialog) override;

private:
    struct Step
    {
        enum Kind
        {
            Message,
            Input,
            OpenFile,
            SaveFile,
            Dialog
        } kind;
        QString match;
        bool exact = true;
        ui::Answer answer = ui::Answer::Ok;
        std::optional<QString> input;
        QString path;
        int filterIndex = 0;
        DialogScript script;
    };
    bool take(Step::Kind kind, const QString& what, Step& out);

    std::deque<Step> m_steps;
    QStringList m_failures;
};

} // namespace velmora::test
