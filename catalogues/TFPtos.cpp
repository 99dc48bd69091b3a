/*
 * A fixed-size modal grid edits DM1->PTOS with a single editable column, the position name.
 * attachGridEditing adds row editing, and its beforeDelete refuses to delete a position that any
 * employee still references. Every close goes through done, which first tries to save the pending
 * row and keeps the dialog open when that fails.
 */
#include "catalogues/TFPtos.h"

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

TFPtos::TFPtos(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFPtos"));
    setWindowTitle(QStringLiteral("Puestos"));
    Dataset* ptos = DM1->PTOS;

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    ui::GridColumn name;
    name.field = QStringLiteral("NOMBREPUESTO");
    name.title = QStringLiteral("Nombre del puesto");
    name.readOnly = false;
    // Only NOMBREPUESTO is shown. The grid owns the model, so the model is destroyed with it.
    model = new ui::DatasetModel(ptos, {name}, grid);
    model->attach(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(22);

    GridEditOptions options;
    options.beforeDelete = [](Dataset& ds) {
        // Employees whose position is gone drop out of the reports, with the assets of their cards.
        const QVariant used =
            ds.database().scalar(QStringLiteral("select count(*) from EMPLEADOS where PUESTO = :p"),
                                 {{QStringLiteral("p"), ds.value(QStringLiteral("CODPUESTO"))}});
        // The count is read from the database rather than from EMP's loaded rows, so employees of
        // every unit are counted. EMP itself holds only the selected unit's employees.
        if (used.toInt() > 0)
            throw RuleError(QStringLiteral(
                "No se puede eliminar este puesto porque hay empleados que lo tienen asignado."));
    };
    attachGridEditing(grid, options);
    attachGridEnter(grid);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid);
    setFixedSize(380, 320);
}

TFPtos* TFPtos::instance()
{
    static QPointer<TFPtos> dialog;
    if (!dialog)
        dialog = new TFPtos(TFMain::instance());
    return dialog;
}

void TFPtos::done(int result)
{
    // Returning before QDialog::done keeps the dialog open for every way of closing it, including
    // OK, reject and Escape.
    if (!saveBeforeClosing(grid, DM1->PTOS))
        return;
    QDialog::done(result);
}

} // namespace velmora
