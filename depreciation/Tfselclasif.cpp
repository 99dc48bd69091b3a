/*
 * Shows a modal picker over the shared classification list DM1->CLAS. The grid displays code and
 * name through a DatasetModel on that dataset, and a double-click accepts. Afterwards codigo()
 * reads the code of CLAS's current row. instance keeps a single dialog, rebuilt when DM1->CLAS has
 * become a different dataset, and each showing refreshes the list before the user picks.
 */
#include "depreciation/Tfselclasif.h"

#include "app/FormControls.h"
#include "app/FormParts.h"
#include "app/TFMain.h"
#include "cards/GridSetup.h"
#include "data/DM1.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

Tfselclasif::Tfselclasif(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfselclasif"));
    setWindowTitle(QStringLiteral("Seleccionar clasificación"));
    setModal(true);
    resize(460, 380);

    G1 = new QTableView(this);
    G1->setObjectName(QStringLiteral("G1"));
    setupReadOnlyGrid(G1);
    ui::GridColumn code;
    code.field = QStringLiteral("CODIGO");
    code.width = 90;
    ui::GridColumn name;
    name.field = QStringLiteral("CLASIFICACION");
    name.width = 300;
    G1Model = new ui::DatasetModel(DM1->CLAS, {code, name}, this);
    G1Model->setColorHook(
        [](int row, int, bool current, ui::CellColors& c) { PaintStripedRow(*DM1->CLAS, row, current, c); });
    G1Model->attach(G1);
    G1->setColumnWidth(0, 90);
    G1->setColumnWidth(1, 300);
    // The name column takes the rest of the dialog's width.
    G1->horizontalHeader()->setStretchLastSection(true);

    const DialogButtons buttons =
        dialogButtons(this, QStringLiteral("Aceptar"), "btnAceptar", QStringLiteral("Cancelar"));
    btnAceptar = buttons.accept;
    btnCancelar = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(G1, 1);
    layout->addLayout(buttons.row);

    connect(G1, &QTableView::doubleClicked, this, &QDialog::accept);
}

Tfselclasif* Tfselclasif::instance()
{
    static QPointer<Tfselclasif> one;
    // A new data module (another start in tests) has another classification list.
    if (one && one->G1Model->dataset() != DM1->CLAS) {
        delete one.data();
        one = nullptr;
    }
    if (!one)
        one = new Tfselclasif(TFMain::instance());
    return one;
}

QString Tfselclasif::codigo() const
{
    Dataset* clas = DM1->CLAS;
    // This returns an empty string when CLAS is closed or has no current row, so callers must
    // handle an empty code.
    return clas->isOpen() && clas->currentRow() >= 0 ? clas->text(QStringLiteral("CODIGO")) : QString();
}

void Tfselclasif::showEvent(QShowEvent* event)
{
    ui::guarded([] {
        Dataset* clas = DM1->CLAS;
        clas->checkBrowseMode();
        // An open list is requeried and a closed one opened, so classifications added since the
        // last showing appear.
        if (clas->isOpen())
            clas->requery();
        else
            clas->open();
    });
    // Focus goes to the grid so the arrow keys move through the list straight away.
    G1->setFocus();
    QDialog::showEvent(event);
}

} // namespace velmora
