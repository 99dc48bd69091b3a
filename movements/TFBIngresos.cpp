#include "movements/TFBIngresos.h"

#include "app/FormControls.h"
#include "data/DM1.h"
#include "movements/MovementControls.h"
#include "movements/PeriodListing.h"
#include "movements/TRIngresos.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

TFBIngresos::TFBIngresos(QWidget* parent)
    : Tamdi(QStringLiteral("Impresiones de ingresos de activos fijos al inventario"), parent)
{
    setObjectName(QStringLiteral("TFBIngresos"));
    // The line's columns take their types (money, yes/no, dates) from the table.
    QCAM = Dataset::makeReadOnly(DM1->CNN, "QCAM", TRIngresos::statement(), this, QStringLiteral("DTRESP"));
    QCAM->setFieldFormat(QStringLiteral("PORDEPREC"), QStringLiteral("##0.00 %"));

    G1 = new QTableView(this);
    G1->setObjectName(QStringLiteral("G1"));
    G1Model = setupListingGrid(G1, QCAM,
                               {listingColumn("CODTARJETA", QStringLiteral("Tarjeta"), 60),
                                listingColumn("DESCRIPCION", QStringLiteral("Descripción"), 220),
                                listingColumn("LOCALIZACION", QStringLiteral("Localización"), 140),
                                listingColumn("CANTIDAD", QStringLiteral("Cantidad")),
                                listingColumn("COSTO", QStringLiteral("Costo")),
                                listingColumn("IMPORTE", QStringLiteral("Importe")),
                                listingColumn("FUNGIBLE", QStringLiteral("Fungible?")),
                                listingColumn("DEPRECIABLE", QStringLiteral("Depreciable?")),
                                listingColumn("PORDEPREC", QStringLiteral("% depreciación")),
                                listingColumn("VALORRESCATE", QStringLiteral("Valor de rescate")),
                                listingColumn("FECHAINGRESO", QStringLiteral("Fecha ingreso")),
                                listingColumn("DEPRECDESDE", QStringLiteral("Deprec. desde")),
                                listingColumn("EmpleadoResp", QStringLiteral("Empleado Resp."), 200),
                                listingColumn("NOMBREPUESTO", QStringLiteral("Puesto del empleado"), 160)});

    periodo = new PeriodPicker(Qt::Vertical, this);
    btnActualizar = namedButton(this, QStringLiteral("Actualizar"), "btnActualizar");
    btnImprimirIngresos = namedButton(this, QStringLiteral("Imprimir ingresos"), "btnImprimirIngresos");

    QVBoxLayout* side = listingSidePanel(periodo, {btnActualizar, btnImprimirIngresos});
    side->setContentsMargins(6, 0, 2, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(G1, 1);
    row->addLayout(side);
    body()->addLayout(row, 1);

    connect(periodo, &PeriodPicker::periodChanged, this, ui::guard([this] { Actualizar(); }));
    connect(btnActualizar, &QPushButton::clicked, this, ui::guard([this] { Actualizar(); }));
    connect(btnImprimirIngresos, &QPushButton::clicked, this, ui::guard([this] { ImprimirIngresos(); }));

    PrepareFormControls(this);
    ui::guarded([this] { Actualizar(); });
    activated();
}

TFBIngresos::~TFBIngresos() = default;

void TFBIngresos::closing()
{
    QCAM->close();
}

void TFBIngresos::Actualizar()
{
    period::requery(*QCAM, *periodo);
}

void TFBIngresos::ImprimirIngresos()
{
    TRIngresos& report = additionsReport();
    report.pfe = period::shortText(periodo->from());
    report.ufe = period::shortText(periodo->to());
    report.preview();
}

} // namespace velmora
