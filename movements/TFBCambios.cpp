/*
 * Lists the operated transfers of responsibility, those in CAMBIOS not in process, for the period
 * in the pickers, newest first, and prints either the chosen transfer's form or the period list.
 * The constructor builds the read-only dataset, then the shared grid, a memo with the row's
 * remarks, the period controls and two print buttons. It wires them and reads the list once before
 * the window is activated. ImprimirFicha passes the current row's code to the transfer form, and
 * ImprimirCambios passes the picker's dates to the period report; each then previews its report.
 */
#include "movements/TFBCambios.h"

#include "app/FormControls.h"
#include "data/DM1.h"
#include "movements/MovementControls.h"
#include "movements/PeriodListing.h"
#include "movements/TRCambios.h"
#include "movements/TRtarjetaCam.h"
#include "ui/AppMessage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace velmora {

TFBCambios::TFBCambios(QWidget* parent)
    : PeriodListingWindow(QStringLiteral("Impresiónes de cambios de responsabilidad en activos fijos"),
                          parent)
{
    setObjectName(QStringLiteral("TFBCambios"));

    // period::condition gives the date filter on FECHA that takes the place of %1; rows of the
    // same date show the higher code first.
    QCAM = Dataset::makeReadOnly(DM1->CNN, "QCAM",
                                 QStringLiteral("select * from CAMBIOS where ENPROCESO = 0 and OPERADO = 1 "
                                                "and %1 order by FECHA desc, CODIGO desc")
                                     .arg(period::condition(QStringLiteral("FECHA"))),
                                 this, QStringLiteral("CAMBIOS"));

    buildGrid(QCAM, {listingColumn("CODIGO", QStringLiteral("Código"), 70),
                     listingColumn("FECHA", QStringLiteral("Fecha del cambio"), 110),
                     listingColumn("TARJETAENTREGA", QStringLiteral("Tarjeta que entregó"), 130),
                     listingColumn("TARJETARECIBE", QStringLiteral("Tarjeta que recibió"), 130)});
    // Must follow buildGrid, since the memo binds to the list that buildGrid stores.
    mmOBSERVACIONES = buildMemo("mmOBSERVACIONES", QStringLiteral("OBSERVACIONES"));

    buildPeriod(Qt::Horizontal);
    btnImprimirFicha = namedButton(this, QStringLiteral("Imprimir ficha"), "btnImprimirFicha");
    btnImprimirCambios = namedButton(this, QStringLiteral("Imprimir cambios"), "btnImprimirCambios");

    auto* remarks = new QLabel(QStringLiteral("Observaciones"), this);
    remarks->setBuddy(mmOBSERVACIONES);
    // The label and memo go under the grid; false leaves the side panel's margins as they are.
    layOut({remarks, mmOBSERVACIONES}, {btnImprimirFicha, btnImprimirCambios}, false);

    connect(btnImprimirFicha, &QPushButton::clicked, this, ui::guard([this] { ImprimirFicha(); }));
    // A double-click on a row prints the same form as the button.
    connect(G1, &QTableView::doubleClicked, this, ui::guard([this] { ImprimirFicha(); }));
    connect(btnImprimirCambios, &QPushButton::clicked, this, ui::guard([this] { ImprimirCambios(); }));

    PrepareFormControls(this);
    // The first read runs only once every control exists.
    ui::guarded([this] { Actualizar(); });
    attachGridWheel(G1);
    activated();
}

TFBCambios::~TFBCambios() = default;

void TFBCambios::ImprimirFicha()
{
    TRtarjetaCam& form = transferForm();
    // With the list closed or no current row, the form gets code 0.
    form.CODCAMBIO = QCAM->isOpen() && QCAM->currentRow() >= 0 ? QCAM->integer(QStringLiteral("CODIGO")) : 0;
    form.preview();
}

void TFBCambios::ImprimirCambios()
{
    TRCambios& list = transferPeriodReport();
    // The period report takes the picker's dates as they are; the additions report takes them as
    // short text.
    list.pfe = periodo->from();
    list.ufe = periodo->to();
    list.preview();
}

} // namespace velmora
