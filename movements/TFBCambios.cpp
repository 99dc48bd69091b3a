#include "movements/TFBCambios.h"

#include "app/FormControls.h"
#include "cards/GridSetup.h"
#include "data/DM1.h"
#include "movements/ListingCommon.h"
#include "movements/TRCambios.h"
#include "movements/TRtarjetaCam.h"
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

ui::GridColumn gridColumn(const char* field, const QString& title, int width)
{
    ui::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = title;
    c.width = width;
    return c;
}

} // namespace

TFBCambios::TFBCambios(QWidget* parent)
    : Tamdi(QStringLiteral("Impresiónes de cambios de responsabilidad en activos fijos"), parent)
{
    setObjectName(QStringLiteral("TFBCambios"));

    QCAM = new Dataset(DM1->CNN, QStringLiteral("QCAM"), this);
    QCAM->setSql(QStringLiteral("select * from CAMBIOS where ENPROCESO = 0 and OPERADO = 1 "
                                "and FECHA >= :PFE and FECHA < :UFE order by FECHA desc, CODIGO desc"));
    QCAM->setUpdateTable(QStringLiteral("CAMBIOS")); // the columns' types; nothing is written here
    QCAM->setReadOnly(true);

    G1 = new QTableView(this);
    G1->setObjectName(QStringLiteral("G1"));
    setupReadOnlyGrid(G1);
    G1Model = new ui::DatasetModel(QCAM,
                                   {gridColumn("CODIGO", QStringLiteral("Código"), 70),
                                    gridColumn("FECHA", QStringLiteral("Fecha del cambio"), 110),
                                    gridColumn("TARJETAENTREGA", QStringLiteral("Tarjeta que entregó"), 130),
                                    gridColumn("TARJETARECIBE", QStringLiteral("Tarjeta que recibió"), 130)},
                                   this);
    G1Model->setColorHook(
        [this](int row, int, bool current, ui::CellColors& c) { PaintStripedRow(*QCAM, row, current, c); });
    G1Model->attach(G1);
    for (int c = 0; c < G1Model->columnCount(); ++c)
        G1->setColumnWidth(c, G1Model->column(c).width);
    mmOBSERVACIONES = new QPlainTextEdit(this);
    mmOBSERVACIONES->setObjectName(QStringLiteral("mmOBSERVACIONES"));
    mmOBSERVACIONES->setReadOnly(true);
    mmOBSERVACIONES->setFixedHeight(80);
    ui::bindMemo(mmOBSERVACIONES, QCAM, QStringLiteral("OBSERVACIONES"));

    periodo = new PeriodPicker(this);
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
    auto* remarks = new QLabel(QStringLiteral("Observaciones"), this);
    remarks->setBuddy(mmOBSERVACIONES);
    left->addWidget(remarks);
    left->addWidget(mmOBSERVACIONES);
    auto* side = new QVBoxLayout;
    side->addWidget(periodo);
    side->addSpacing(8);
    for (QPushButton* b : {btnActualizar, btnImprimirFicha, btnImprimirCambios})
        side->addWidget(b);
    side->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(side);
    body()->addLayout(row, 1);

    connect(periodo, &PeriodPicker::periodChanged, this, ui::guard([this] { periodChanged(); }));
    connect(btnActualizar, &QPushButton::clicked, this, ui::guard([this] { Actualizar(); }));
    connect(btnImprimirFicha, &QPushButton::clicked, this, ui::guard([this] { ImprimirFicha(); }));
    connect(G1, &QTableView::doubleClicked, this, ui::guard([this] { ImprimirFicha(); }));
    connect(btnImprimirCambios, &QPushButton::clicked, this, ui::guard([this] { ImprimirCambios(); }));

    PrepareFormControls(this);
    ui::guarded([this] {
        // The pickers open on yesterday and today.
        const QDate today = QDate::currentDate();
        periodo->setPeriod(today.addDays(-1), today);
    });
    attachGridWheel(G1);
    activated();
}

TFBCambios::~TFBCambios() = default;

void TFBCambios::closing()
{
    QCAM->close();
}

void TFBCambios::periodChanged()
{
    bindPeriod(*QCAM, QStringLiteral("PFE"), QStringLiteral("UFE"), periodo->from(), periodo->to());
    if (QCAM->isOpen())
        QCAM->requery();
    else
        QCAM->open();
}

void TFBCambios::Actualizar()
{
    if (QCAM->isOpen())
        QCAM->requery();
    else
        QCAM->open();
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
