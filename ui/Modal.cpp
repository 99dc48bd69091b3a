/*
 * Routes every modal interaction through one ModalHandler: message boxes, text input, open and
 * save file dialogs, and custom dialogs. setModalHandler lets another handler answer in place of
 * the real one. The real handler builds Qt dialogs with Spanish button texts, and makeMessageBox
 * and makeFileDialog expose that construction so the built dialogs can be inspected. File dialogs
 * use Qt's widget dialog with a proxy that formats sizes and dates in the program's locale, and
 * their columns are sized from font metrics. filterSuffix and fileNameForFilter keep a save
 * dialog's file extension in step with the chosen filter.
 */
#include "ui/Modal.h"

#include "ui/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QSplitter>
#include <QTreeView>

namespace velmora::ui {

namespace {

class RealModalHandler final : public ModalHandler
{
public:
    Answer message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons,
                   Icon icon) override
    {
        const std::unique_ptr<QMessageBox> box = makeMessageBox(parent, caption, text, buttons, icon);
        // Escape or the close button give other results. These map to No for a Yes/No box and to
        // Cancel otherwise, so an Ok-only box closed that way answers Cancel.
        switch (box->exec()) {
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
        // Returns no value when cancelled, so a cancel differs from an accepted empty text.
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
        const std::unique_ptr<QFileDialog> dlg = makeFileDialog(parent, r, mode == QFileDialog::AcceptSave);
        FileAnswer answer;
        // A cancelled dialog, or one with no selection, gives a default-constructed FileAnswer.
        if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty())
            return answer;
        answer.path = dlg->selectedFiles().constFirst();
        // Finds the chosen filter's position in the request's ";;"-separated list, clamping the -1
        // of "not found" to 0. For example, "CSV (*.csv);;Excel (*.xlsx)" with Excel chosen gives
        // 1.
        answer.filterIndex =
            std::max<qsizetype>(0, r.filter.split(QStringLiteral(";;")).indexOf(dlg->selectedNameFilter()));
        return answer;
    }
};

// The file list's columns as the program shows them: the file system model formats dates and sizes
// in the system's locale, which is English on many machines ("13 Dec"); here they follow the
// program's own.
class FileListInProgramLocale final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display text of the size and date columns is replaced, and only over a
        // QFileSystemModel; every other role and column passes through.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case SizeColumn:
            // Folders keep the source model's text for size.
            if (files->isDir(source))
                break;
            return QLocale().formattedDataSize(files->size(source));
        case DateColumn:
            return QLocale().toString(files->lastModified(source), QStringLiteral("dd/MM/yyyy HH:mm"));
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

    // The columns of QFileSystemModel.
    static constexpr int NameColumn = 0;
    static constexpr int SizeColumn = 1;
    static constexpr int TypeColumn = 2;
    static constexpr int DateColumn = 3;
};

// The real handler lives as long as the program; current always points at a handler and is never
// null.
RealModalHandler realHandler;
ModalHandler* current = &realHandler;

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                            Buttons buttons, Icon icon)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(caption);
    box->setText(text);
    switch (icon) {
    case Icon::None:
        box->setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box->setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box->setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box->setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box->setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
        break;
    case Buttons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->button(QMessageBox::Yes)->setText(QStringLiteral("Sí"));
        box->button(QMessageBox::No)->setText(QStringLiteral("No"));
        break;
    }
    // The box sizes itself to its text and leaves the title bar little more than the caption's
    // letters, so "[user] Sistema Velmora" is cut behind the window buttons of a short message. Its
    // layout is widened to the caption, in bold as title bars draw it, plus the icon and the buttons
    // of the title bar; never beyond the screen.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // Example: a caption 300 px wide in bold wants 430 px. On a screen 1366 px wide the cap is
        // 1326, so 430 stays. The fixed spacer in a new last row, spanning every column, keeps the
        // box at least that wide minus the grid margins.
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        constexpr int TitleBarControls = 130;
        int wanted = QFontMetrics(titleFont).horizontalAdvance(caption) + TitleBarControls;
        // Without a parent the primary screen sets the cap; with no screen at all, wanted stays
        // uncapped.
        if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
            wanted = std::min(wanted, screen->availableGeometry().width() - 40);
        const QMargins m = grid->contentsMargins();
        grid->addItem(new QSpacerItem(std::max(0, wanted - m.left() - m.right()), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

std::unique_ptr<QFileDialog> makeFileDialog(QWidget* parent, const FileRequest& r, bool save)
{
    auto dlg = std::make_unique<QFileDialog>(parent, r.title, r.directory, r.filter);
    // Qt's own dialog: the platform's would show its own language and dates, and no sizes we set.
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    // The proxy is parented to the dialog, which deletes it.
    dlg->setProxyModel(new FileListInProgramLocale(dlg.get()));
    dlg->setViewMode(QFileDialog::Detail);
    dlg->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.defaultSuffix.isEmpty())
        dlg->setDefaultSuffix(r.defaultSuffix);
    // A filterIndex of 0 or out of range keeps the dialog's first filter.
    const QStringList filters = r.filter.split(QStringLiteral(";;"));
    if (r.filterIndex > 0 && r.filterIndex < filters.size())
        dlg->selectNameFilter(filters.at(r.filterIndex));
    if (!r.fileName.isEmpty())
        dlg->selectFile(r.fileName);
    // Only save dialogs that offer more than one format follow the chosen filter.
    if (save && filters.size() > 1) {
        // Another format chosen: the proposed name and the added suffix follow it.
        QFileDialog* d = dlg.get();
        // The dialog is the connection's context, so the connection ends with the dialog. The name
        // edit is looked up by its object name and skipped when it is not found.
        QObject::connect(d, &QFileDialog::filterSelected, d, [d, filters](const QString& filter) {
            const QString suffix = filterSuffix(filter);
            if (!suffix.isEmpty())
                d->setDefaultSuffix(suffix);
            if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                const QString name = edit->text();
                if (!name.isEmpty())
                    edit->setText(fileNameForFilter(name, filter, filters));
            }
        });
    }

    // Wide enough for a long inventory name (some 55 characters) with its date, size and type; never
    // past the screen. The date comes right after the name, so a narrow screen still shows both.
    const QFontMetrics fm(dlg->font());
    using Columns = FileListInProgramLocale;
    auto* list = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
    // Uses 16 for the icon width when the list view is not found.
    const int iconRoom = (list ? list->iconSize().width() : 16) + 16;
    const int nameWidth = fm.horizontalAdvance(QString(56, u'n')) + iconRoom;
    const int dateWidth = fm.horizontalAdvance(QStringLiteral("00/00/0000 00:00")) + 24;
    const int sizeWidth = fm.horizontalAdvance(QStringLiteral("999.9 MiB")) + 24;
    // The type is the file's kind as the system names it ("base de datos SQLite3").
    const int typeWidth = fm.horizontalAdvance(QStringLiteral("base de datos SQLite3")) + 24;
    const int placesWidth = fm.horizontalAdvance(QStringLiteral("Documentos")) + 60;
    // The rest: the dialog's margins, the list's frame and scroll bar.
    constexpr int margins = 60;
    // The size is capped at nine tenths of the screen's available size in each direction.
    QSize size(placesWidth + nameWidth + dateWidth + typeWidth + sizeWidth + margins, fm.height() * 34);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dlg->resize(size);
    // The list gets whatever width the places panel and the margins leave.
    const int listWidth = size.width() - placesWidth - margins;
    if (auto* splitter = dlg->findChild<QSplitter*>(QStringLiteral("splitter")))
        splitter->setSizes({placesWidth, listWidth});
    if (list) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(true);
        // Makes the visual order Name, Date, Type, Size. Sections move by visual index while the
        // logical columns the proxy formats stay the same.
        header->moveSection(header->visualIndex(Columns::DateColumn), 1);
        header->moveSection(header->visualIndex(Columns::TypeColumn), 2);
        // On a small screen the name gives up what the date needs.
        header->resizeSection(Columns::NameColumn,
                              std::max(std::min(nameWidth, listWidth - dateWidth), dateWidth));
        header->resizeSection(Columns::DateColumn, dateWidth);
        header->resizeSection(Columns::TypeColumn, typeWidth);
        header->resizeSection(Columns::SizeColumn, sizeWidth);
    }
    return dlg;
}

ModalHandler& modal()
{
    return *current;
}

void setModalHandler(ModalHandler* handler)
{
    // A null handler restores the real one.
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

// Takes the letters, digits and underscores after the first "*.". So "Excel (*.xlsx)" gives
// "xlsx", "*.tar.gz" gives "tar", and "All (*)" gives an empty suffix.
QString filterSuffix(const QString& filter)
{
    const qsizetype star = filter.indexOf(QLatin1String("*."));
    if (star < 0)
        return {};
    qsizetype end = star + 2;
    while (end < filter.size() && (filter.at(end).isLetterOrNumber() || filter.at(end) == u'_'))
        ++end;
    return filter.mid(star + 2, end - star - 2);
}

// Keeps, adds or swaps the extension. "datos" with CSV gives "datos.csv". "datos.xlsx" gives
// "datos.csv" when xlsx is some filter's suffix. "v1.2", where "2" is no filter's suffix, gives
// "v1.2.csv". A blank name, or a filter with no suffix, returns the name unchanged.
QString fileNameForFilter(const QString& name, const QString& filter, const QStringList& filters)
{
    const QString wanted = filterSuffix(filter);
    if (wanted.isEmpty() || name.trimmed().isEmpty())
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    // A dot at the very start of the name, or one inside a folder part before the last slash, does
    // not count as a suffix. So ".csv" becomes ".csv.csv".
    const bool hasSuffix = dot > slash + 1 && dot > 0;
    if (!hasSuffix)
        return name + u'.' + wanted;
    const QString current = name.mid(dot + 1);
    if (current.compare(wanted, Qt::CaseInsensitive) == 0)
        return name;
    for (const QString& f : filters)
        if (filterSuffix(f).compare(current, Qt::CaseInsensitive) == 0)
            return name.left(dot + 1) + wanted;
    return name + u'.' + wanted;
}

} // namespace velmora::ui
