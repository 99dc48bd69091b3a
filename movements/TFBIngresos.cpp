/*
 * Lists, for the period in the pickers, the asset lines that TRIngresos::statement selects, and
 * prints the additions report for that period. The constructor builds a read-only dataset over
 * DTRESP, formats the depreciation percentage, builds the shared grid with fourteen columns, and
 * stacks the pickers vertically beside it with one print button. It then reads the list once
 * before the window is activated. ImprimirIngresos passes the picker's dates to the report as
 * short text and previews it.
 */
#include "movements/TFBIngresos.h"

#include "app/FormControls.h"
#include "data/DM1.h"
#include "movements/MovementControls.h"
#include "movements/PeriodListing.h"
#include "movements/TRIngresos.h"
#include "ui/AppMessage.h"

#include <QPushButton>

namespace velmora {

TFBIngresos::TFBIngresos(QWidget* parent)
    : PeriodListingWindow(QStringLiteral("Impresiones de ingresos de activos fijos al inventario"), parent)
{
    setObjectName(QStringLiteral("TFBIngresos"));
    // The line's columns take their types (money, yes/no, dates) from the table.
    QCAM = Dataset::makeReadOnly(DM1->CNN, "QCAM", TRIngresos::statement(), this, QStringLiteral("DTRESP"));
    // PORDEPREC shows with two decimals and a percent sign, in the grid and wherever else the
    // dataset's format is used.
    QCAM->setFieldFormat(QStringLiteral("PORDEPREC"), QStringLiteral("##0.00 %"));

    // Only the text columns are given widths here.
    buildGrid(QCAM, {listingColumn("CODTARJETA", QStringLiteral("Tarjeta"), 60),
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

    // The pickers are stacked, unlike the transfer listing, which lays them out side by side.
    buildPeriod(Qt::Vertical);
    btnImprimirIngresos = namedButton(this, QStringLiteral("Imprimir ingresos"), "btnImprimirIngresos");
    // Nothing goes under the grid; true pads the side panel to keep it off the grid and the
    // window's edge.
    layOut({}, {btnImprimirIngresos}, true);

    connect(btnImprimirIngresos, &QPushButton::clicked, this, ui::guard([this] { ImprimirIngresos(); }));

    PrepareFormControls(this);
    // The first read runs only after the controls are prepared.
    ui::guarded([this] { Actualizar(); });
    activated();
}

TFBIngresos::~TFBIngresos() = default;

void TFBIngresos::ImprimirIngresos()
{
    TRIngresos& report = additionsReport();
    // The report gets the dates as short text, not as date values.
    report.pfe = period::shortText(periodo->from());
    report.ufe = period::shortText(periodo->to());
    report.preview();
}

} // namespace velmora
