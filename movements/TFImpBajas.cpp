#include "movements/TFImpBajas.h"

#include "app/FormControls.h"
#include "cards/GridSetup.h"
#include "data/DM1.h"
#include "movements/PeriodListing.h"
#include "movements/TRBajas.h"
#include "movements/TRtarjetaBajas.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"
#include "ui/FieldBinding.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

namespace {

ui::GridColumn column(const char* field, const QString& title, int width)
{
    ui::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = title;
    c.width = width;
    return c;
}

} // namespace

TFImpBajas::TFImpBajas(QWidget* parent) : Tamdi(QStringLiteral("Impresion de bajas de activos"), parent)
{
    setObjectName(QStringLiteral("TFImpBajas"));
    Database& db = DM1->CNN;
    QEmp = new Dataset(db, QStringLiteral("QEmp"), this);
    QEmp->setSql(QStringLiteral("select * from EMPLEADOS order by CODEMPLEADO"));
    QEmp->setReadOnly(true);
    QUni = new Dataset(db, QStringLiteral("QUni"), this);
    QUni->setSql(QStringLiteral("select * from UNIDADOP order by CODUNIDAD"));
    QUni->setReadOnly(true);
    Qbajas = new Dataset(db, QStringLiteral("Qbajas"), this);
    Qbajas->setSql(QStringLiteral("select * from BAJAS where OPERADO = 1 and %1 order by FECHA, CODIGOBAJAS")
                       .arg(period::condition(QStringLiteral("FECHA"))));
    Qbajas->setUpdateTable(QStringLiteral("BAJAS"));
    Qbajas->setReadOnly(true);
    Qbajas->addLookupField(QStringLiteral("bEmpleado"), QStringLiteral("EMPLEADO"), QEmp,
                           QStringLiteral("CODEMPLEADO"), QStringLiteral("NOMBRE"), 100);
    Qbajas->addLookupField(QStringLiteral("bUnidad"), QStringLiteral("UNIDADOPERATIVA"), QUni,
                           QStringLiteral("CODUNIDAD"), QStringLiteral("NOMBREUNIDAD"), 75);

    G1 = new QTableView(this);
    G1->setObjectName(QStringLiteral("G1"));
    setupReadOnlyGrid(G1);
    G1Model = new ui::DatasetModel(Qbajas,
                                   {column("CODIGOBAJAS", QStringLiteral("Código"), 70),
                                    column("CODTARJETA", QStringLiteral("Código tarjeta"), 100),
                                    column("FECHA", QStringLiteral("Fecha de la baja"), 110),
                                    column("bUnidad", QStringLiteral("Unidad operativa"), 220),
                                    column("bEmpleado", QStringLiteral("Empleado"), 280)},
                                   this);
    G1Model->setColorHook(
        [this](int row, int, bool current, ui::CellColors& c) { PaintStripedRow(*Qbajas, row, current, c); });
    G1Model->attach(G1);
    for (int c = 0; c < G1Model->columnCount(); ++c)
        G1->setColumnWidth(c, G1Model->column(c).width);
    mmJUSTIFICACION = new QPlainTextEdit(this);
    mmJUSTIFICACION->setObjectName(QStringLiteral("mmJUSTIFICACION"));
    mmJUSTIFICACION->setReadOnly(true);
    mmJUSTIFICACION->setFixedHeight(80);
    ui::bindMemo(mmJUSTIFICACION, Qbajas, QStringLiteral("JUSTIFICACION"));

    dtDel = period::makeDatePicker(this, QStringLiteral("dtDel"), period::defaultFrom());
    dtAl = period::makeDatePicker(this, QStringLiteral("dtAl"), period::defaultTo());
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnActualizar = button(QStringLiteral("Actualizar"), "btnActualizar");
    btnImprimirFicha = button(QStringLiteral("Imprimir ficha"), "btnImprimirFicha");
    btnImprimirCambios = button(QStringLiteral("Imprimir cambios"), "btnImprimirCambios");

    auto* left = new QVBoxLayout;
    left->addWidget(G1, 1);
    left->addWidget(mmJUSTIFICACION);
    auto* side = new QVBoxLayout;
    side->setContentsMargins(6, 0, 2, 0);
    side->addWidget(new QLabel(QStringLiteral("Del"), this));
    side->addWidget(dtDel);
    side->addWidget(new QLabel(QStringLiteral("Al"), this));
    side->addWidget(dtAl);
    side->addSpacing(8);
    for (QPushButton* b : {btnActualizar, btnImprimirFicha, btnImprimirCambios})
        side->addWidget(b);
    side->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(side);
    body()->addLayout(row, 1);

    connect(dtDel, &QDateEdit::dateChanged, this, ui::guard([this] { Actualizar(); }));
    connect(dtAl, &QDateEdit::dateChanged, this, ui::guard([this] { Actualizar(); }));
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
    period::bindPeriod(*Qbajas, dtDel->date(), dtAl->date());
    Qbajas->requery();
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
    report.pfe = period::shortText(dtDel->date());
    report.ufe = period::shortText(dtAl->date());
    report.preview();
}

} // namespace velmora
