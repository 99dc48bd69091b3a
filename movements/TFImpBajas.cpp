#include "movements/TFImpBajas.h"

#include "app/FormControls.h"
#include "data/DM1.h"
#include "movements/MovementControls.h"
#include "movements/PeriodListing.h"
#include "movements/TRBajas.h"
#include "movements/TRtarjetaBajas.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"
#include "ui/FieldBinding.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

TFImpBajas::TFImpBajas(QWidget* parent) : Tamdi(QStringLiteral("Impresion de bajas de activos"), parent)
{
    setObjectName(QStringLiteral("TFImpBajas"));
    Database& db = DM1->CNN;
    QEmp = Dataset::makeReadOnly(db, "QEmp", QStringLiteral("select * from EMPLEADOS order by CODEMPLEADO"),
                                 this);
    QUni =
        Dataset::makeReadOnly(db, "QUni", QStringLiteral("select * from UNIDADOP order by CODUNIDAD"), this);
    Qbajas = Dataset::makeReadOnly(
        db, "Qbajas",
        QStringLiteral("select * from BAJAS where OPERADO = 1 and %1 order by FECHA, CODIGOBAJAS")
            .arg(period::condition(QStringLiteral("FECHA"))),
        this, QStringLiteral("BAJAS"));
    Qbajas->addLookupField(QStringLiteral("bEmpleado"), QStringLiteral("EMPLEADO"), QEmp,
                           QStringLiteral("CODEMPLEADO"), QStringLiteral("NOMBRE"), 100);
    Qbajas->addLookupField(QStringLiteral("bUnidad"), QStringLiteral("UNIDADOPERATIVA"), QUni,
                           QStringLiteral("CODUNIDAD"), QStringLiteral("NOMBREUNIDAD"), 75);

    G1 = new QTableView(this);
    G1->setObjectName(QStringLiteral("G1"));
    G1Model = setupListingGrid(G1, Qbajas,
                               {listingColumn("CODIGOBAJAS", QStringLiteral("Código"), 70),
                                listingColumn("CODTARJETA", QStringLiteral("Código tarjeta"), 100),
                                listingColumn("FECHA", QStringLiteral("Fecha de la baja"), 110),
                                listingColumn("bUnidad", QStringLiteral("Unidad operativa"), 220),
                                listingColumn("bEmpleado", QStringLiteral("Empleado"), 280)});
    mmJUSTIFICACION = new QPlainTextEdit(this);
    mmJUSTIFICACION->setObjectName(QStringLiteral("mmJUSTIFICACION"));
    mmJUSTIFICACION->setReadOnly(true);
    mmJUSTIFICACION->setFixedHeight(80);
    ui::bindMemo(mmJUSTIFICACION, Qbajas, QStringLiteral("JUSTIFICACION"));

    periodo = new PeriodPicker(Qt::Vertical, this);
    btnActualizar = namedButton(this, QStringLiteral("Actualizar"), "btnActualizar");
    btnImprimirFicha = namedButton(this, QStringLiteral("Imprimir ficha"), "btnImprimirFicha");
    btnImprimirCambios = namedButton(this, QStringLiteral("Imprimir cambios"), "btnImprimirCambios");

    auto* left = new QVBoxLayout;
    left->addWidget(G1, 1);
    left->addWidget(mmJUSTIFICACION);
    QVBoxLayout* side = listingSidePanel(periodo, {btnActualizar, btnImprimirFicha, btnImprimirCambios});
    side->setContentsMargins(6, 0, 2, 0);
    auto* row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(side);
    body()->addLayout(row, 1);

    connect(periodo, &PeriodPicker::periodChanged, this, ui::guard([this] { Actualizar(); }));
    connect(btnActualizar, &QPushButton::clicked, this, ui::guard([this] { Actualizar(); }));
    connect(btnImprimirFicha, &QPushButton::clicked, this, ui::guard([this] { ImprimirFicha(); }));
    connect(G1, &QTableView::doubleClicked, this, ui::guard([this] { ImprimirFicha(); }));
    connect(btnImprimirCambios, &QPushButton::clicked, this, ui::guard([this] { ImprimirCambios(); }));

    PrepareFormControls(this);
    ui::guarded([this] {
        QEmp->open();
        QUni->open();
        Actualizar();
    });
    activated();
}

TFImpBajas::~TFImpBajas() = default;

void TFImpBajas::closing()
{
    Qbajas->close();
    QUni->close();
    QEmp->close();
}

void TFImpBajas::Actualizar()
{
    period::requery(*Qbajas, *periodo);
}

void TFImpBajas::ImprimirFicha()
{
    TRtarjetaBajas& report = disposalFormReport();
    report.CODCAMBIO =
        Qbajas->isOpen() && !Qbajas->isEmpty() ? Qbajas->integer(QStringLiteral("CODIGOBAJAS")) : 0;
    report.preview();
}

void TFImpBajas::ImprimirCambios()
{
    TRBajas& report = disposalPeriodReport();
    report.pfe = period::shortText(periodo->from());
    report.ufe = period::shortText(periodo->to());
    report.preview();
}

} // namespace velmora
