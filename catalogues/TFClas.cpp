/*
 * Edits the asset classifications in DM1->CLAS directly in a two-column grid of code and name.
 * instance() keeps one dialog, parented to the main window and rebuilt if deleted. A code cannot
 * change once saved, and a classification still used by any asset line cannot be deleted. Every
 * way of closing goes through done, which first saves the row being edited and keeps the dialog
 * open if that save fails.
 */
#include "catalogues/TFClas.h"

#include "app/FormControls.h"
#include "app/TFMain.h"
#include "catalogues/CatalogueGrid.h"
#include "data/DM1.h"
#include "ui/DatasetModel.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

TFClas::TFClas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFClas"));
    setWindowTitle(QStringLiteral("Clasificaciones de activos"));
    Dataset* clas = DM1->CLAS;

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    // Column titles are the field names.
    ui::GridColumn code, name;
    code.field = QStringLiteral("CODIGO");
    code.readOnly = false;
    name.field = QStringLiteral("CLASIFICACION");
    name.readOnly = false;
    // Both columns are editable; the fixedOnceSaved option below then locks CODIGO on records
    // already saved.
    model = new ui::DatasetModel(clas, {code, name}, grid);
    model->setColorHook([](int, int, bool current, ui::CellColors& colors) {
        if (current) {
            colors.background = QColor(0xF1, 0xF1, 0xF1);
            colors.foreground = Qt::blue;
        }
    });
    model->attach(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 80);
    grid->verticalHeader()->setDefaultSectionSize(22);
    useRowColors(grid);

    GridEditOptions options;
    // Asset lines refer to their classification by its code.
    options.fixedOnceSaved = {QStringLiteral("CODIGO")};
    options.beforeDelete = [](Dataset& ds) {
        const QVariant used =
            ds.database().scalar(QStringLiteral("select count(*) from DTRESP where CODCLASI = :c"),
                                 {{QStringLiteral("c"), ds.value(QStringLiteral("CODIGO"))}});
        if (used.toInt() > 0)
            throw RuleError(
                QStringLiteral("No se puede eliminar esta clasificación porque hay activos que la usan."));
    };
    attachGridEditing(grid, options);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid);
    setFixedSize(520, 420);
}

TFClas* TFClas::instance()
{
    static QPointer<TFClas> dialog;
    if (!dialog)
        dialog = new TFClas(TFMain::instance());
    return dialog;
}

void TFClas::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PrepareFormControls(this);
    grid->setFocus();
}

// accept, reject, Esc and the window's close button all end here, so no path closes the dialog
// without the save check.
void TFClas::done(int result)
{
    // A failed save returns without closing, leaving the row in edit with its error shown.
    if (!saveBeforeClosing(grid, DM1->CLAS))
        return;
    QDialog::done(result);
}

} // namespace velmora
