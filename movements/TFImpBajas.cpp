/*
 * Lists the operated disposals whose FECHA falls in the chosen period, with the employee and unit
 * names shown through lookups into QEmp and QUni. The grid and the justification memo both read
 * Qbajas. One button, or a double-click on the grid, previews the form of the current disposal;
 * the other previews the period report using the period's bounds. The lookup sources open before
 * the first Actualizar.
 */
#include "movements/TFImpBajas.h"

#include "app/FormControls.h"
#include "data/DM1.h"
#include "movements/MovementControls.h"
#include "movements/PeriodListing.h"
#include "movements/TRBajas.h"
#include "movements/TRtarjetaBajas.h"
#include "ui/AppMessage.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace velmora {

TFImpBajas::TFImpBajas(QWidget* parent)
    : PeriodListingWindow(QStringLiteral("Impresion de bajas de activos"), parent)
{
    setObjectName(QStringLiteral("TFImpBajas"));
    Database& db = DM1->CNN;
    // QEmp and QUni are read-only lookup sources for the bEmpleado and bUnidad fields of Qbajas.
    QEmp = Dataset::makeReadOnly(db, "QEmp", QStringLiteral("select * from EMPLEADOS order by CODEMPLEADO"),
                                 this);
    QUni =
        Dataset::makeReadOnly(db, "QUni", QStringLiteral("select * from UNIDADOP order by CODUNIDAD"), this);
    // The period filter on FECHA is written into the query text. Only operated disposals are
    // listed, ordered by date and then code.
    Qbajas = Dataset::makeReadOnly(
        db, "Qbajas",
        QStringLiteral("select * from BAJAS where OPERADO = 1 and %1 order by FECHA, CODIGOBAJAS")
            .arg(period::condition(QStringLiteral("FECHA"))),
        this, QStringLiteral("BAJAS"));
    Qbajas->addLookupField(QStringLiteral("bEmpleado"), QStringLiteral("EMPLEADO"), QEmp,
                           QStringLiteral("CODEMPLEADO"), QStringLiteral("NOMBRE"), 100);
    Qbajas->addLookupField(QStringLiteral("bUnidad"), QStringLiteral("UNIDADOPERATIVA"), QUni,
                           QStringLiteral("CODUNIDAD"), QStringLiteral("NOMBREUNIDAD"), 75);

    buildGrid(Qbajas, {listingColumn("CODIGOBAJAS", QStringLiteral("Código"), 70),
                       listingColumn("CODTARJETA", QStringLiteral("Código tarjeta"), 100),
                       listingColumn("FECHA", QStringLiteral("Fecha de la baja"), 110),
                       listingColumn("bUnidad", QStringLiteral("Unidad operativa"), 220),
                       listingColumn("bEmpleado", QStringLiteral("Empleado"), 280)});
    mmJUSTIFICACION = buildMemo("mmJUSTIFICACION", QStringLiteral("JUSTIFICACION"));

    buildPeriod(Qt::Vertical);
    btnImprimirFicha = namedButton(this, QStringLiteral("Imprimir ficha"), "btnImprimirFicha");
    btnImprimirCambios = namedButton(this, QStringLiteral("Imprimir cambios"), "btnImprimirCambios");

    layOut({mmJUSTIFICACION}, {btnImprimirFicha, btnImprimirCambios}, true);

    connect(btnImprimirFicha, &QPushButton::clicked, this, ui::guard([this] { ImprimirFicha(); }));
    // A double-click on a row previews the same form as the button.
    connect(G1, &QTableView::doubleClicked, this, ui::guard([this] { ImprimirFicha(); }));
    connect(btnImprimirCambios, &QPushButton::clicked, this, ui::guard([this] { ImprimirCambios(); }));

    PrepareFormControls(this);
    // The lookup sources open before Actualizar, so the names resolve on the first listing.
    ui::guarded([this] {
        QEmp->open();
        QUni->open();
        Actualizar();
    });
    activated();
}

TFImpBajas::~TFImpBajas() = default;

// The base class closes its own part first, then the lookup sources are closed.
void TFImpBajas::closing()
{
    PeriodListingWindow::closing();
    QUni->close();
    QEmp->close();
}

// With no disposal listed, the form gets 0 as its code.
void TFImpBajas::ImprimirFicha()
{
    TRtarjetaBajas& report = disposalFormReport();
    report.CODCAMBIO =
        Qbajas->isOpen() && !Qbajas->isEmpty() ? Qbajas->integer(QStringLiteral("CODIGOBAJAS")) : 0;
    report.preview();
}

// The report receives the start and end of the period as short text.
void TFImpBajas::ImprimirCambios()
{
    TRBajas& report = disposalPeriodReport();
    report.pfe = period::shortText(periodo->from());
    report.ufe = period::shortText(periodo->to());
    report.preview();
}

} // namespace velmora
