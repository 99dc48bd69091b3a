#include "movements/TFBIngresos.h"

#include "app/FormControls.h"
#include "cards/GridSetup.h"
#include "data/DM1.h"
#include "movements/PeriodListing.h"
#include "movements/TRIngresos.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

namespace {

ui::GridColumn column(const char* field, const QString& title, int width = 0)
{
    ui::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = title;
    c.width = width;
    return c;
}

} // namespace

TFBIngresos::TFBIngresos(QWidget* parent)
    : Tamdi(QStringLiteral("Impresiones de ingresos de activos fijos al inventario"), parent)
{
    setObjectName(QStringLiteral("TFBIngresos"));
    QCAM = new Dataset(DM1->CNN, QStringLiteral("QCAM"), this);
    QCAM->setSql(TRIngresos::statement());
    // The line's columns take their types (money, yes/no, dates) from the table.
    QCAM->setUpdateTable(QStringLiteral("DTRESP"));
    QCAM->setReadOnly(true);
    QCAM->setFieldFormat(QStringLiteral("PORDEPREC"), QStringLiteral("##0.00 %"));

    G1 = new QTableView(this);
    G1->setObjectName(QStringLiteral("G1"));
    setupReadOnlyGrid(G1);
    G1Model = new ui::DatasetModel(
        QCAM,
        {column("CODTARJETA", QStringLiteral("Tarjeta"), 60),
         column("DESCRIPCION", QStringLiteral("Descripción"), 220),
         column("LOCALIZACION", QStringLiteral("Localización"), 140),
         column("CANTIDAD", QStringLiteral("Cantidad")), column("COSTO", QStringLiteral("Costo")),
         column("IMPORTE", QStringLiteral("Importe")), column("FUNGIBLE", QStringLiteral("Fungible?")),
         column("DEPRECIABLE", QStringLiteral("Depreciable?")),
         column("PORDEPREC", QStringLiteral("% depreciación")),
         column("VALORRESCATE", QStringLiteral("Valor de rescate")),
         column("FECHAINGRESO", QStringLiteral("Fecha ingreso")),
         column("DEPRECDESDE", QStringLiteral("Deprec. desde")),
         column("EmpleadoResp", QStringLiteral("Empleado Resp."), 200),
         column("NOMBREPUESTO", QStringLiteral("Puesto del empleado"), 160)},
        this);
    G1Model->setColorHook(
        [this](int row, int, bool current, ui::CellColors& c) { PaintStripedRow(*QCAM, row, current, c); });
    G1Model->attach(G1);
    for (int c = 0; c < G1Model->columnCount(); ++c)
        if (G1Model->column(c).width > 0)
            G1->setColumnWidth(c, G1Model->column(c).width);

    dtDel = period::makeDatePicker(this, QStringLiteral("dtDel"), period::defaultFrom());
    dtAl = period::makeDatePicker(this, QStringLiteral("dtAl"), period::defaultTo());
    btnActualizar = new QPushButton(QStringLiteral("Actualizar"), this);
    btnActualizar->setObjectName(QStringLiteral("btnActualizar"));
    btnImprimirIngresos = new QPushButton(QStringLiteral("Imprimir ingresos"), this);
    btnImprimirIngresos->setObjectName(QStringLiteral("btnImprimirIngresos"));

    auto* side = new QVBoxLayout;
    side->setContentsMargins(6, 0, 2, 0);
    side->addWidget(new QLabel(QStringLiteral("Del"), this));
    side->addWidget(dtDel);
    side->addWidget(new QLabel(QStringLiteral("Al"), this));
    side->addWidget(dtAl);
    side->addSpacing(8);
    side->addWidget(btnActualizar);
    side->addWidget(btnImprimirIngresos);
    side->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(G1, 1);
    row->addLayout(side);
    body()->addLayout(row, 1);

    connect(dtDel, &QDateEdit::dateChanged, this, ui::guard([this] { periodChanged(); }));
    connect(dtAl, &QDateEdit::dateChanged, this, ui::guard([this] { periodChanged(); }));
    connect(btnActualizar, &QPushButton::clicked, this, ui::guard([this] { Actualizar(); }));
    connect(btnImprimirIngresos, &QPushButton::clicked, this, ui::guard([this] { ImprimirIngresos(); }));

    PrepareFormControls(this);
    ui::guarded([this] { periodChanged(); });
    activated();
}

TFBIngresos::~TFBIngresos() = default;

void TFBIngresos::closing()
{
    QCAM->close();
}

void TFBIngresos::periodChanged()
{
    period::bindPeriod(*QCAM, dtDel->date(), dtAl->date());
    QCAM->requery();
}

void TFBIngresos::Actualizar()
{
    QCAM->requery();
}

void TFBIngresos::ImprimirIngresos()
{
    TRIngresos& report = additionsReport();
    report.pfe = period::shortText(dtDel->date());
    report.ufe = period::shortText(dtAl->date());
    report.preview();
}

} // namespace velmora
