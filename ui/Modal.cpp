#include "ui/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace velmora::ui {

namespace {

class RealModalHandler final : public ModalHandler
{
public:
    Answer message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons,
                   Icon icon) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(caption);
        box.setText(text);
        switch (icon) {
        case Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        }
        switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.button(QMessageBox::Yes)->setText(QStringLiteral("Sí"));
            box.button(QMessageBox::No)->setText(QStringLiteral("No"));
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
        }
    }

    std::optional<QString> inputText(QWidget* parent, const QString& title, const QString& label,
                                     const QString& initial) override
    {
        QInputDialog dlg(parent);
        dlg.setWindowTitle(title);
        dlg.setLabelText(label);
        dlg.setTextValue(initial);
        dlg.setOkButtonText(QStringLiteral("Aceptar"));
        dlg.setCancelButtonText(QStringLiteral("Cancelar"));
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.textValue();
    }

    FileAnswer openFile(QWidget* parent, const FileRequest& r) override
    {
        return run(parent, r, QFileDialog::AcceptOpen);
    }

    FileAnswer saveFile(QWidget* parent, const FileRequest& r) override
    {
        return run(parent, r, QFileDialog::AcceptSave);
    }

    int exec(QDialog* dialog) override { return dialog->exec(); }

private:
    static FileAnswer run(QWidget* parent, const FileRequest& r, QFileDialog::AcceptMode mode)
    {
        QFileDialog dlg(parent, r.title, r.directory, r.filter);
        dlg.setAcceptMode(mode);
        dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!r.defaultSuffix.isEmpty())
            dlg.setDefaultSuffix(r.defaultSuffix);
        if (!r.fileName.isEmpty())
            dlg.selectFile(r.fileName);
        FileAnswer answer;
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return answer;
        answer.path = dlg.selectedFiles().constFirst();
        const QStringList filters = r.filter.split(QStringLiteral(";;"));
        answer.filterIndex = std::max<qsizetype>(0, filters.indexOf(dlg.selectedNameFilter()));
        return answer;
    }
};

RealModalHandler realHandler;
ModalHandler* current = &realHandler;

} // namespace

ModalHandler& modal()
{
    return *current;
}

void setModalHandler(ModalHandler* handler)
{
    current = handler ? handler : &realHandler;
}

Answer message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons, Icon icon)
{
    return modal().message(parent, caption, text, buttons, icon);
}

std::optional<QString> inputText(QWidget* parent, const QString& title, const QString& label,
                                 const QString& initial)
{
    return modal().inputText(parent, title, label, initial);
}

FileAnswer openFile(QWidget* parent, const FileRequest& request)
{
    return modal().openFile(parent, request);
}

FileAnswer saveFile(QWidget* parent, const FileRequest& request)
{
    return modal().saveFile(parent, request);
}

int execDialog(QDialog* dialog)
{
    return modal().exec(dialog);
}

} // namespace velmora::ui
