#include "movements/TFBCambios.h"

#include "app/FormControls.h"
#include "data/DM1.h"
#include "movements/MovementControls.h"
#include "movements/PeriodListing.h"
#include "movements/TRCambios.h"
#include "movements/TRtarjetaCam.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"
#include "ui/FieldBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

TFBCambios::TFBCambios(QWidget* parent)
    : Tamdi(QStringLiteral("Impresiónes de cambios de responsabilidad en activos fijos"), parent)
{
    setObjectName(QStringLiteral("TFBCambios"));

    QCAM = Dataset::makeReadOnly(DM1->CNN, "QCAM",
                                 QStringLiteral("select * from CAMBIOS where ENPROCESO = 0 and OPERADO = 1 "
                                                "and %1 order by FECHA desc, CODIGO desc")
                                     .arg(period::condition(QStringLiteral("FECHA"))),
                                 this, QStringLiteral("CAMBIOS"));

    G1 = new QTableView(this);
    G1->setObjectName(QStringLiteral("G1"));
    G1Model = setupListingGrid(G1, QCAM,
                               {listingColumn("CODIGO", QStringLiteral("Código"), 70),
                                listingColumn("FECHA", QStringLiteral("Fecha del cambio"), 110),
                                listingColumn("TARJETAENTREGA", QStringLiteral("Tarjeta que entregó"), 130),
                                listingColumn("TARJETARECIBE", QStringLiteral("Tarjeta que recibió"), 130)});
    mmOBSERVACIONES = new QPlainTextEdit(this);
    mmOBSERVACIONES->setObjectName(QStringLiteral("mmOBSERVACIONES"));
    mmOBSERVACIONES->setReadOnly(true);
    mmOBSERVACIONES->setFixedHeight(80);
    ui::bindMemo(mmOBSERVACIONES, QCAM, QStringLiteral("OBSERVACIONES"));

    periodo = new PeriodPicker(Qt::Horizontal, this);
    btnActualizar = namedButton(this, QStringLiteral("Actualizar"), "btnActualizar");
    btnImprimirFicha = namedButton(this, QStringLiteral("Imprimir ficha"), "btnImprimirFicha");
    btnImprimirCambios = namedButton(this, QStringLiteral("Imprimir cambios"), "btnImprimirCambios");

    auto* left = new QVBoxLayout;
    left->addWidget(G1, 1);
    auto* remarks = new QLabel(QStringLiteral("Observaciones"), this);
    remarks->setBuddy(mmOBSERVACIONES);
    left->addWidget(remarks);
    left->addWidget(mmOBSERVACIONES);
    auto* row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(listingSidePanel(periodo, {btnActualizar, btnImprimirFicha, btnImprimirCambios}));
    body()->addLayout(row, 1);

    connect(periodo, &PeriodPicker::periodChanged, this, ui::guard([this] { Actualizar(); }));
    connect(btnActualizar, &QPushButton::clicked, this, ui::guard([this] { Actualizar(); }));
    connect(btnImprimirFicha, &QPushButton::clicked, this, ui::guard([this] { ImprimirFicha(); }));
    connect(G1, &QTableView::doubleClicked, this, ui::guard([this] { ImprimirFicha(); }));
    connect(btnImprimirCambios, &QPushButton::clicked, this, ui::guard([this] { ImprimirCambios(); }));

    PrepareFormControls(this);
    ui::guarded([this] { Actualizar(); });
    attachGridWheel(G1);
    activated();
}

TFBCambios::~TFBCambios() = default;

void TFBCambios::closing()
{
    QCAM->close();
}

void TFBCambios::Actualizar()
{
    period::requery(*QCAM, *periodo);
}

void TFBCambios::ImprimirFicha()
{
    TRtarjetaCam& form = transferForm();
    form.CODCAMBIO = QCAM->isOpen() && QCAM->currentRow() >= 0 ? QCAM->integer(QStringLiteral("CODIGO")) : 0;
    form.preview();
}

void TFBCambios::ImprimirCambios()
{
    TRCambios& list = transferPeriodReport();
    list.pfe = periodo->from();
    list.ufe = periodo->to();
    list.preview();
}

} // namespace velmora
