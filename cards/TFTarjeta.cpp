/*
 * Shows one employee's responsibility card: buildDatasets chains the lookup tables (positions,
 * units, employees) to the card header QTAR, its asset lines DTAR and the depreciation ledger
 * KarDeprec, each detail following its master's current row. buildForm lays out the header, the
 * two grids and the side buttons and binds the header widgets to QTAR. openCard then opens the
 * chain and creates a card when the employee has none. DM1->sEmp must name the employee before a
 * window is built, since both the caption and the card query come from it. Line editing goes
 * through the shared TFEdAc dialog, and the free functions find an already open card window by its
 * caption.
 */
#include "cards/TFTarjeta.h"

#include "app/FormControls.h"
#include "app/FormParts.h"
#include "app/TFMain.h"
#include "cards/CardPrinting.h"
#include "cards/CardRules.h"
#include "cards/GridSetup.h"
#include "cards/TFEdAc.h"
#include "cards/TFSFor.h"
#include "catalogues/TFClas.h"
#include "data/DM1.h"
#include "data/Session.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"
#include "ui/ElidedLabel.h"
#include "ui/FieldBinding.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The caption built from this prefix is also the key by which open card windows are found and tabs
// unregistered, so a change here changes those lookups too.
const QString kCaptionPrefix = QStringLiteral("Tarjeta de - ");
// Shown in lblEstado only while QTAR is in edit state (see showEditState).
const QString kEditing = QStringLiteral("Registro pendiente de guardar, actualmente en edición ...");

// Describes one grid column; an empty format and a width of 0 leave the grid's own format and
// width, since buildForm applies only widths above 0.
ui::GridColumn gridColumn(const char* field, const QString& title, const QString& format = {}, int width = 0)
{
    ui::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = title;
    c.format = format;
    c.width = width;
    return c;
}

// Returns an empty string with no open connection, and also when no employee matches, because a
// null scalar converts to an empty string.
QString nameOfEmployee(const QString& code)
{
    if (!DM1 || !DM1->CNN.isOpen())
        return QString();
    return DM1->CNN
        .scalar(QStringLiteral("select NOMBRE from EMPLEADOS where CODEMPLEADO = :code"),
                {{QStringLiteral("code"), code}})
        .toString();
}

} // namespace

// For example, the name "Ana" gives "Tarjeta de - Ana"; an empty name gives the prefix alone.
QString TFTarjeta::captionFor(const QString& employeeName)
{
    return kCaptionPrefix + employeeName;
}

// The caption comes from sEmp's name before any dataset exists; activated() later compares it with
// the name bound to the card and renames the window if they differ.
TFTarjeta::TFTarjeta(QWidget* parent) : Tamdi(captionFor(nameOfEmployee(DM1->sEmp)), parent)
{
    setObjectName(QStringLiteral("TFTarjeta"));
    buildDatasets();
    buildForm();
    // The card is opened only after the datasets and the form exist, and activated() runs after it
    // so it can read the opened QTAR.
    ui::guarded([this] { openCard(); });
    G1->setFocus();
    activated();
}

TFTarjeta::~TFTarjeta() = default;

// Lookup sources are created before the datasets whose lookup fields read them, and QTAR before
// DTAR before KarDeprec, so each master exists when its detail is linked to it.
void TFTarjeta::buildDatasets()
{
    Database& db = DM1->CNN;
    QPTS = Dataset::makeReadOnly(db, "QPTS", QStringLiteral("select * from PUESTOS order by NOMBREPUESTO"),
                                 this, QStringLiteral("PUESTOS"));
    QUNI = Dataset::makeReadOnly(db, "QUNI", QStringLiteral("select * from UNIDADOP order by CODUNIDAD"),
                                 this, QStringLiteral("UNIDADOP"));
    QEMP = Dataset::makeReadOnly(db, "QEMP", QStringLiteral("select * from EMPLEADOS order by CODEMPLEADO"),
                                 this, QStringLiteral("EMPLEADOS"));
    QEMP->addLookupField(QStringLiteral("bPUESTO"), QStringLiteral("PUESTO"), QPTS,
                         QStringLiteral("CODPUESTO"), QStringLiteral("NOMBREPUESTO"), 100);
    QEMP->addLookupField(QStringLiteral("bUNIDAD"), QStringLiteral("UNIDADOP"), QUNI,
                         QStringLiteral("CODUNIDAD"), QStringLiteral("NOMBREUNIDAD"), 100);

    // The :empleado parameter is set in openCard and ImprimirTodas; an employee may have several
    // cards, ordered by CODTARJETA, and the header shows the current one.
    QTAR = Dataset::make(db, "QTAR",
                         QStringLiteral("select * from TRESP where EMPLEADO = :empleado order by CODTARJETA"),
                         this, QStringLiteral("TRESP"));
    QTAR->addLookupField(QStringLiteral("bEMPLEADO"), QStringLiteral("EMPLEADO"), QEMP,
                         QStringLiteral("CODEMPLEADO"), QStringLiteral("NOMBRE"), 100);
    QTAR->addLookupField(QStringLiteral("bDIREMPLEADO"), QStringLiteral("EMPLEADO"), QEMP,
                         QStringLiteral("CODEMPLEADO"), QStringLiteral("DIRECCION"), 200);
    // The employee's present position and unit, not those kept on the card.
    QTAR->addLookupField(QStringLiteral("ePUESTO"), QStringLiteral("EMPLEADO"), QEMP,
                         QStringLiteral("CODEMPLEADO"), QStringLiteral("PUESTO"));
    QTAR->addLookupField(QStringLiteral("eUNIDAD"), QStringLiteral("EMPLEADO"), QEMP,
                         QStringLiteral("CODEMPLEADO"), QStringLiteral("UNIDADOP"));
    // Chained lookups: these read ePUESTO and eUNIDAD, themselves lookups through QEMP, so those
    // two must be added first.
    QTAR->addLookupField(QStringLiteral("bPUESTO"), QStringLiteral("ePUESTO"), QPTS,
                         QStringLiteral("CODPUESTO"), QStringLiteral("NOMBREPUESTO"), 100);
    QTAR->addLookupField(QStringLiteral("bUNIDAD"), QStringLiteral("eUNIDAD"), QUNI,
                         QStringLiteral("CODUNIDAD"), QStringLiteral("NOMBREUNIDAD"), 100);
    // Throwing RuleError here stops QTAR from entering edit mode when the session lacks right 10,
    // so the editable header fields cannot change.
    QTAR->beforeEdit = [](Dataset&) {
        if (!session().may(10))
            throw RuleError(QStringLiteral("No tiene permiso para modificar..."));
    };

    // Only lines with CAMBIO = 0 and RETIRADO = 0 are listed; any other line is absent from the
    // grid and locateLine cannot select it.
    DTAR = Dataset::make(
        db, "DTAR",
        QStringLiteral("select * from DTRESP where CODTARJETA = :CODTARJETA and CAMBIO = 0 and RETIRADO = 0 "
                       "order by CODDETALLE"),
        this, QStringLiteral("DTRESP"));
    // DTAR is reread for the CODTARJETA of QTAR's current row, so the grid always shows the lines
    // of the card in the header.
    DTAR->setMaster(QTAR, QStringLiteral("CODTARJETA"), QStringLiteral("CODTARJETA"),
                    QStringLiteral("CODTARJETA"));
    DTAR->setPageSize(ui::kGridPageRows);
    DTAR->addLookupField(QStringLiteral("bCLASIFICACION"), QStringLiteral("CODCLASI"), DM1->CLAS,
                         QStringLiteral("CODIGO"), QStringLiteral("CLASIFICACION"), 75);
    // cIMPORTE is computed per row from CANTIDAD and COSTO by cardrules::lineAmount and returned
    // in its units() as a qlonglong; it is not stored, so sortByColumn will not sort by it.
    DTAR->addCalculatedField(QStringLiteral("cIMPORTE"), FieldType::Money, [](const Dataset& ds, int row) {
        const QVariant qty = ds.valueAt(row, QStringLiteral("CANTIDAD"));
        const QVariant cost = ds.valueAt(row, QStringLiteral("COSTO"));
        return QVariant::fromValue<qlonglong>(cardrules::lineAmount(qty, cost).units());
    });
    DTAR->setFieldFormat(QStringLiteral("PORDEPREC"), QStringLiteral("##0.00 %"));

    // Newest ledger entries first; the ledger follows DTAR's current CODDETALLE, so moving in the
    // line grid changes what G2 shows.
    KarDeprec = Dataset::makeReadOnly(
        db, "KarDeprec",
        QStringLiteral("select * from DeprecAcum where Codigo = :CodDetalle order by Fecha desc"), this,
        QStringLiteral("DeprecAcum"));
    KarDeprec->setMaster(DTAR, QStringLiteral("CODDETALLE"), QStringLiteral("CodDetalle"));
    KarDeprec->setFieldFormat(QStringLiteral("ImporteNeto"), QStringLiteral("###,##0.0000"));
}

void TFTarjeta::buildForm()
{
    auto readOnlyEdit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    auto caption = [this](const QString& text, QWidget* buddy) { return buddyLabel(this, text, buddy); };

    // In the header only edFECHA and mmOBSERVACIONES can be edited; typing in them puts QTAR in
    // edit state, which beforeEdit may refuse.
    edCODTARJETA = readOnlyEdit("edCODTARJETA");
    edFECHA = new QLineEdit(this);
    edFECHA->setObjectName(QStringLiteral("edFECHA"));
    edEMPLEADO = readOnlyEdit("edEMPLEADO");
    edbEMPLEADO = readOnlyEdit("edbEMPLEADO");
    edbPUESTO = readOnlyEdit("edbPUESTO");
    edbUNIDAD = readOnlyEdit("edbUNIDAD");
    mmbDIREMPLEADO = new QPlainTextEdit(this);
    mmbDIREMPLEADO->setObjectName(QStringLiteral("mmbDIREMPLEADO"));
    mmbDIREMPLEADO->setReadOnly(true);
    mmOBSERVACIONES = new QPlainTextEdit(this);
    mmOBSERVACIONES->setObjectName(QStringLiteral("mmOBSERVACIONES"));
    mmOBSERVACIONES->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next widget instead of inserting a tab into the notes.
    mmOBSERVACIONES->setTabChangesFocus(true);
    for (QPlainTextEdit* m : {mmbDIREMPLEADO, mmOBSERVACIONES})
        m->setFixedHeight(52);
    edCODTARJETA->setMaximumWidth(110);
    edFECHA->setMaximumWidth(110);
    edEMPLEADO->setMaximumWidth(80);

    btnGuardar = new QPushButton(QStringLiteral("&Guardar"), this);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Escape drops the pending changes of both the lines and the header through Cancelar.
    onEscape(this, [this] { Cancelar(); });

    const auto [header, hg] = makeHeaderPanel(this);
    hg->addWidget(caption(QStringLiteral("Código tarjeta"), edCODTARJETA), 0, 0);
    hg->addWidget(edCODTARJETA, 0, 1);
    hg->addWidget(caption(QStringLiteral("Fecha"), edFECHA), 0, 2);
    hg->addWidget(edFECHA, 0, 3, Qt::AlignLeft);
    hg->addWidget(caption(QStringLiteral("Empleado asignado"), edEMPLEADO), 1, 0);
    auto* who = new QHBoxLayout;
    who->addWidget(edEMPLEADO);
    who->addWidget(edbEMPLEADO, 1);
    hg->addLayout(who, 1, 1, 1, 3);
    hg->addWidget(caption(QStringLiteral("Puesto empleado"), edbPUESTO), 2, 0);
    hg->addWidget(edbPUESTO, 2, 1);
    hg->addWidget(caption(QStringLiteral("Unidad operativa"), edbUNIDAD), 2, 2);
    hg->addWidget(edbUNIDAD, 2, 3);
    hg->addWidget(caption(QStringLiteral("Dirección empleado"), mmbDIREMPLEADO), 3, 0, Qt::AlignTop);
    hg->addWidget(mmbDIREMPLEADO, 3, 1);
    hg->addWidget(caption(QStringLiteral("Observaciones"), mmOBSERVACIONES), 3, 2, Qt::AlignTop);
    hg->addWidget(mmOBSERVACIONES, 3, 3);
    hg->setColumnStretch(1, 1);
    hg->setColumnStretch(3, 1);
    auto* headerButtons = new QVBoxLayout;
    headerButtons->addWidget(btnGuardar);
    headerButtons->addWidget(btnCancelar);
    headerButtons->addStretch(1);
    // The Guardar/Cancelar column sits in grid column 4, spanning the four header rows.
    hg->addLayout(headerButtons, 0, 4, 4, 1);

    G1 = new QTableView(this);
    G1->setObjectName(QStringLiteral("G1"));
    // G1 is read-only: lines change only through the TFEdAc dialog opened by EditCurrentLine.
    setupReadOnlyGrid(G1);
    G1Model = new ui::DatasetModel(
        DTAR,
        {gridColumn("bCLASIFICACION", QStringLiteral("Clasificación"), {}, 160),
         gridColumn("CODIGO", QStringLiteral("Código artículo"), {}, 120),
         gridColumn("DESCRIPCION", QStringLiteral("Descripción"), {}, 220),
         gridColumn("LOCALIZACION", QStringLiteral("Localización"), {}, 140),
         gridColumn("CANTIDAD", QStringLiteral("Cantidad")), gridColumn("COSTO", QStringLiteral("Costo")),
         gridColumn("cIMPORTE", QStringLiteral("Importe")),
         gridColumn("VALORRESCATE", QStringLiteral("Val. Rescate")),
         gridColumn("FUNGIBLE", QStringLiteral("¿Fungible?")),
         gridColumn("DEPRECIABLE", QStringLiteral("¿Depreciable?")),
         gridColumn("OPERADO", QStringLiteral("¿Operado?")),
         gridColumn("PORDEPREC", QStringLiteral("% depreciación"), QStringLiteral("##0.00 %")),
         gridColumn("FECHAINGRESO", QStringLiteral("Fecha de Ingreso")),
         gridColumn("DEPRECDESDE", QStringLiteral("Depreciación desde:"))},
        this);
    // Lines not yet operated are drawn in red, operated ones in black; the current row overrides
    // both with navy on light grey.
    G1Model->setColorHook([this](int row, int, bool current, ui::CellColors& c) {
        c.foreground =
            DTAR->valueAt(row, QStringLiteral("OPERADO")).toBool() ? QColor(Qt::black) : QColor(Qt::red);
        if (current) {
            c.background = QColor(0xF1, 0xF1, 0xF1);
            c.foreground = QColor(0x00, 0x00, 0x80);
        }
    });
    G1Model->attach(G1);
    // The filter lets eventFilter catch Enter on G1 before the view handles it.
    G1->installEventFilter(this);
    connect(G1, &QTableView::doubleClicked, this, ui::guard([this] { EditCurrentLine(); }));
    connect(G1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            ui::guard([this](int column) { sortByColumn(column); }));

    G2 = new QTableView(this);
    G2->setObjectName(QStringLiteral("G2"));
    setupReadOnlyGrid(G2);
    G2Model = new ui::DatasetModel(KarDeprec,
                                   {gridColumn("CodigoAdj", QStringLiteral("Código Deprec.")),
                                    gridColumn("ANIO", QStringLiteral("Año:")),
                                    gridColumn("Codigo", QStringLiteral("Cód. Artículo")),
                                    gridColumn("ImporteBruto", QStringLiteral("Importe Bruto")),
                                    gridColumn("DeprecAcum", QStringLiteral("Deprec. Aplicada")),
                                    gridColumn("Revaluaciones", QStringLiteral("Revaluaciones")),
                                    gridColumn("ImporteNeto", QStringLiteral("Importe Neto")),
                                    gridColumn("Descripcion", QStringLiteral("Descripción"), {}, 220),
                                    gridColumn("Empleado", QStringLiteral("Digitador")),
                                    gridColumn("Fecha", QStringLiteral("Fecha aplicación"), {}, 140)},
                                   this);
    G2Model->setColorHook([this](int row, int, bool current, ui::CellColors& c) {
        PaintStripedRow(*KarDeprec, row, current, c);
    });
    G2Model->attach(G2);
    // Fixed widths are applied only to columns given a width above 0; the cast holds because both
    // views were attached to a DatasetModel just above.
    for (QTableView* g : {G1, G2})
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            const int w = static_cast<ui::DatasetModel*>(g->model())->column(c).width;
            if (w > 0)
                g->setColumnWidth(c, w);
        }
    keepColumnsInView(G1, QStringLiteral("CANTIDAD"));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(G1);
    splitter->addWidget(G2);
    // The lines grid gets three parts of the height for each part the ledger gets.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnClasificaciones = button(QStringLiteral("Clasificaciones"), "btnClasificaciones");
    btnArticulos = button(QStringLiteral("&Artículos"), "btnArticulos");
    btnActualizar = button(QStringLiteral("Actualizar"), "btnActualizar");
    btnImprimirFicha = button(QStringLiteral("Imprimir ficha"), "btnImprimirFicha");
    btnOperar = button(QStringLiteral("&Operar"), "btnOperar");
    btnImprimirTodas = button(QStringLiteral("&Imprimir todas"), "btnImprimirTodas");
    auto* selec = new QGroupBox(QStringLiteral("Imprimir Art. Selec."), this);
    selec->setObjectName(QStringLiteral("gbImprimirSelec"));
    btnImprimirSelec = new QPushButton(QStringLiteral("Imprimir &Selec."), selec);
    btnImprimirSelec->setObjectName(QStringLiteral("btnImprimirSelec"));
    spCopias = new QSpinBox(selec);
    spCopias->setObjectName(QStringLiteral("spCopias"));
    // The copy count, 1 to 1000, is passed to printLabels by ImprimirSelec only.
    spCopias->setRange(1, 1000);
    spCopias->setValue(1);
    auto* sv = new QVBoxLayout(selec);
    sv->setSpacing(4);
    sv->addWidget(btnImprimirSelec);
    auto* copies = new QHBoxLayout;
    copies->addWidget(new QLabel(QStringLiteral("Copias"), selec));
    copies->addWidget(spCopias, 1);
    sv->addLayout(copies);

    // The frame is at least as wide as its caption, so the caption stays on it.
    selec->setMinimumWidth(selec->fontMetrics().horizontalAdvance(selec->title()) + 24);
    auto* side = new QVBoxLayout;
    side->setSpacing(6);
    for (QPushButton* b :
         {btnClasificaciones, btnArticulos, btnActualizar, btnImprimirFicha, btnOperar, btnImprimirTodas})
        side->addWidget(b);
    side->addWidget(selec);
    side->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(splitter, 1);
    middle->addLayout(side);

    lblEstado = new QLabel(QStringLiteral(" "), this);
    lblEstado->setObjectName(QStringLiteral("lblEstado"));
    lblEstado->setAutoFillBackground(true);
    lblEstado->setStyleSheet(QStringLiteral("QLabel { background: yellow; color: black; padding: 3px; }"));
    // Hidden until showEditState sees QTAR in edit state.
    lblEstado->hide();
    // A long name is shortened in its middle (whole in the tool tip) instead of widening the window.
    lblEmpleado = new ui::ElidedLabel(this);
    lblEmpleado->setObjectName(QStringLiteral("lblEmpleado"));
    lblEmpleado->setAlignment(Qt::AlignCenter);
    QFont big = lblEmpleado->font();
    big.setPointSize(18);
    big.setBold(true);
    lblEmpleado->setFont(big);
    lblEmpleado->setStyleSheet(QStringLiteral("QLabel { color: navy; }"));

    body()->addWidget(header);
    body()->addLayout(middle, 1);
    body()->addWidget(lblEstado);
    body()->addWidget(lblEmpleado);

    // Each header widget shows a field of QTAR's current row; the b-prefixed fields are the
    // lookups built in buildDatasets.
    ui::bindLabel(lblEmpleado, QTAR, QStringLiteral("bEMPLEADO"));
    ui::bindEdit(edCODTARJETA, QTAR, QStringLiteral("CODTARJETA"));
    ui::bindDate(edFECHA, QTAR, QStringLiteral("FECHA"));
    ui::bindEdit(edEMPLEADO, QTAR, QStringLiteral("EMPLEADO"));
    ui::bindEdit(edbEMPLEADO, QTAR, QStringLiteral("bEMPLEADO"));
    ui::bindEdit(edbPUESTO, QTAR, QStringLiteral("bPUESTO"));
    ui::bindEdit(edbUNIDAD, QTAR, QStringLiteral("bUNIDAD"));
    ui::bindMemo(mmbDIREMPLEADO, QTAR, QStringLiteral("bDIREMPLEADO"));
    ui::bindMemo(mmOBSERVACIONES, QTAR, QStringLiteral("OBSERVACIONES"));

    // Each change of QTAR's state shows or hides the pending-save notice.
    connect(QTAR, &Dataset::stateChanged, this, [this] { showEditState(); });

    // Each button runs its handler inside ui::guard, as the grid's double click and header click
    // do.
    connect(btnGuardar, &QPushButton::clicked, this, ui::guard([this] { Guardar(); }));
    connect(btnCancelar, &QPushButton::clicked, this, ui::guard([this] { Cancelar(); }));
    connect(btnClasificaciones, &QPushButton::clicked, this, ui::guard([this] { Clasificaciones(); }));
    connect(btnArticulos, &QPushButton::clicked, this, ui::guard([this] { EditCurrentLine(); }));
    connect(btnActualizar, &QPushButton::clicked, this, ui::guard([this] { Actualizar(); }));
    connect(btnImprimirFicha, &QPushButton::clicked, this, ui::guard([this] { ImprimirFicha(); }));
    connect(btnOperar, &QPushButton::clicked, this, ui::guard([this] { Operar(); }));
    connect(btnImprimirTodas, &QPushButton::clicked, this, ui::guard([this] { ImprimirTodas(); }));
    connect(btnImprimirSelec, &QPushButton::clicked, this, ui::guard([this] { ImprimirSelec(); }));
}

// Lookup tables open first so QTAR's lookups resolve, QTAR gets its employee before opening, and
// the details open last, once their masters have a row.
void TFTarjeta::openCard()
{
    QPTS->open();
    QUNI->open();
    QEMP->open();
    QTAR->setParam(QStringLiteral("empleado"), DM1->sEmp);
    QTAR->open();
    if (QTAR->isEmpty()) {
        // The employee's first card keeps the position and unit current now.
        QVariant position, unit;
        // The data module's employee row is used only when it is that same employee; then the unit
        // comes from DM1->UNI's current row. Otherwise QEMP is searched; if neither finds the
        // employee, null position and unit go to ensureCard.
        if (DM1->EMP->isOpen() && DM1->EMP->currentRow() >= 0 &&
            DM1->EMP->text(QStringLiteral("CODEMPLEADO")) == DM1->sEmp) {
            position = DM1->EMP->value(QStringLiteral("PUESTO"));
            unit = DM1->UNI->value(QStringLiteral("CODUNIDAD"));
        } else if (QEMP->locate(QStringLiteral("CODEMPLEADO"), DM1->sEmp)) {
            position = QEMP->value(QStringLiteral("PUESTO"));
            unit = QEMP->value(QStringLiteral("UNIDADOP"));
        }
        cardrules::ensureCard(QTAR->database(), DM1->sEmp, position, unit);
        // Reading QTAR again makes the new card its current row, so DTAR opens below with a master
        // row.
        QTAR->requery();
    }
    DTAR->open();
    KarDeprec->open();
    attachGridWheel(G1);
    attachGridWheel(G2);
}

QString TFTarjeta::employeeCode() const
{
    // With QTAR closed, employeeCode and employeeName give an empty string and codTarjeta gives 0.
    return QTAR->isOpen() ? QTAR->text(QStringLiteral("EMPLEADO")) : QString();
}

QString TFTarjeta::employeeName() const
{
    return QTAR->isOpen() ? QTAR->text(QStringLiteral("bEMPLEADO")) : QString();
}

int TFTarjeta::codTarjeta() const
{
    return QTAR->isOpen() ? QTAR->integer(QStringLiteral("CODTARJETA")) : 0;
}

bool TFTarjeta::locateLine(int codDetalle)
{
    // Returns false without touching DTAR when it is closed.
    return DTAR->isOpen() && DTAR->locate(QStringLiteral("CODDETALLE"), codDetalle);
}

void TFTarjeta::activated()
{
    // The caption is checked only when a card row exists; with none the current caption stays.
    if (QTAR && QTAR->isOpen() && QTAR->currentRow() >= 0) {
        const QString now = captionFor(employeeName());
        if (now != caption()) {
            // A renamed employee: the tab follows the new caption.
            if (TFMain* main = TFMain::instance())
                main->unregisterTab(caption());
            setCaption(now);
        }
    }
    Tamdi::activated();
}

void TFTarjeta::closing()
{
    // Details close before their masters: ledger, then lines, then header.
    KarDeprec->close();
    DTAR->close();
    QTAR->close();
}

bool TFTarjeta::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == G1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter on the line grid opens the editor and is consumed; every other key and widget goes
        // to Tamdi.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded([this] { EditCurrentLine(); });
            return true;
        }
    }
    return Tamdi::eventFilter(watched, event);
}

void TFTarjeta::showEditState()
{
    if (QTAR->isEditing()) {
        lblEstado->setText(kEditing);
        lblEstado->show();
    } else {
        lblEstado->setText(QStringLiteral(" "));
        lblEstado->hide();
    }
}

void TFTarjeta::Guardar()
{
    // Lines are posted before the header, and each only if it is being edited, so pressing Guardar
    // with nothing pending does nothing.
    if (DTAR->isEditing())
        DTAR->post();
    if (QTAR->isEditing())
        QTAR->post();
}

void TFTarjeta::Cancelar()
{
    // Cancels lines then header.
    DTAR->cancel();
    QTAR->cancel();
}

void TFTarjeta::Clasificaciones()
{
    if (!ui::permitted(8))
        return;
    ui::execDialog(TFClas::instance());
}

void TFTarjeta::EditCurrentLine()
{
    // Right 9 is needed to open the editor at all; an operated line also needs right 16.
    if (!ui::permitted(9))
        return;
    const bool hasLine = DTAR->isOpen() && DTAR->currentRow() >= 0;
    if (!session().may(16) && hasLine && DTAR->boolean(QStringLiteral("OPERADO"))) {
        ui::ShowAppMessage(QStringLiteral("No tiene permiso para modificar artículos ya operados ..."));
        return;
    }
    // With no current line, 0 reaches the editor, which then shows no line and can only add lines
    // to card codtarjeta.
    const int line = hasLine ? DTAR->integer(QStringLiteral("CODDETALLE")) : 0;
    TFEdAc* editor = TFEdAc::instance();
    editor->codigodetalle = line;
    editor->codtarjeta = codTarjeta();
    ui::execDialog(editor);
    // Requery picks up lines the editor saved or removed; the line seen before is then selected
    // again, if it is still listed.
    DTAR->requery();
    if (line != 0)
        locateLine(line);
}

void TFTarjeta::Actualizar()
{
    const int line = DTAR->currentRow() >= 0 ? DTAR->integer(QStringLiteral("CODDETALLE")) : 0;
    QPTS->refresh();
    QUNI->refresh();
    QEMP->refresh();
    QTAR->refresh();
    DTAR->refresh();
    if (line != 0)
        locateLine(line);
}

void TFTarjeta::ImprimirFicha()
{
    TFSFor* chooser = TFSFor::instance();
    if (ui::execDialog(chooser) != QDialog::Accepted)
        return;
    // A cancelled chooser, a format of -1 or no printCard function set leaves the call without
    // printing.
    const int format = chooser->chosenFormat();
    if (format < 0 || !CardPrinting::printCard)
        return;
    CardPrinting::printCard(format, codTarjeta());
}

void TFTarjeta::Operar()
{
    if (ui::ShowAppMessage(
            QStringLiteral("Confirme por favor que realmente desea operar la tarjeta seleccionada?..."),
            ui::Buttons::OkCancel, ui::Icon::Question) != ui::Answer::Ok)
        return;
    // The lines dataset is put in browse mode before the card is operated in the database.
    DTAR->checkBrowseMode();
    // Every line of the card, read into the grid or not.
    cardrules::operateCard(DM1->CNN, codTarjeta());
    // The refresh shows the lines' new operated state, and with it their colours in G1.
    DTAR->refresh();
}

void TFTarjeta::ImprimirTodas()
{
    if (!ui::permitted(7))
        return;
    // This window's own card, read again; pending header changes are kept.
    if (!QTAR->isEditing()) {
        const int line = DTAR->currentRow() >= 0 ? DTAR->integer(QStringLiteral("CODDETALLE")) : 0;
        // The parameter is reset from the card's own employee, so the reread shows this window's
        // employee even if DM1->sEmp now names another.
        QTAR->setParam(QStringLiteral("empleado"), employeeCode());
        QTAR->refresh();
        if (line != 0)
            locateLine(line);
    }
    if (!CardPrinting::printLabels)
        return;
    const int card = codTarjeta();
    DM1->Qeti->close();
    DM1->Qeti->setParam(QStringLiteral("CODTARJETA"), card);
    DM1->Qeti->open();
    CardPrinting::printLabels(card, 0, 1);
}

void TFTarjeta::ImprimirSelec()
{
    if (!ui::permitted(7))
        return;
    // Needs a current line; without one, or without a printLabels function, nothing is printed.
    if (!CardPrinting::printLabels || DTAR->currentRow() < 0)
        return;
    const int line = DTAR->integer(QStringLiteral("CODDETALLE"));
    // QETI1 is reopened with the chosen line before printLabels runs.
    DM1->QETI1->close();
    DM1->QETI1->setParam(QStringLiteral("CODDETALLE"), line);
    DM1->QETI1->open();
    CardPrinting::printLabels(codTarjeta(), line, spCopias->value());
}

void TFTarjeta::sortByColumn(int column)
{
    const QString field = G1Model->column(column).field;
    // Lookup and calculated columns such as bClasificacion and cIMPORTE are skipped; only stored
    // columns can be sorted.
    if (DTAR->field(field).kind != FieldKind::Data)
        return;
    try {
        // Always ascending: a second click on the same title sets the same order again instead of
        // reversing it.
        DTAR->setSort(field + QStringLiteral(" ASC"));
    } catch (const DbError&) {
        // A column the dataset cannot order by is left as it is.
    }
}

// ---------------------------------------------------------------------------------------------

TFTarjeta* openCardEditor(const QString& employeeName)
{
    TFMain* main = TFMain::instance();
    if (main)
        if (auto* open =
                qobject_cast<TFTarjeta*>(main->findChildWindow(TFTarjeta::captionFor(employeeName)))) {
            open->bringToFront();
            return open;
        }
    // A new window loads the card of DM1->sEmp, not of the name passed, so the caller must set
    // sEmp to match.
    auto* card = new TFTarjeta;
    card->bringToFront();
    return card;
}

TFTarjeta* openCardOfLine(const QString& employeeCode, const QString& employeeName, int codDetalle)
{
    // sEmp is set first so that, if no window with this caption is open, the new one loads this
    // employee's card.
    DM1->sEmp = employeeCode;
    TFTarjeta* card = nullptr;
    if (TFMain* main = TFMain::instance())
        card = qobject_cast<TFTarjeta*>(main->findChildWindow(TFTarjeta::captionFor(employeeName)));
    if (!card)
        card = new TFTarjeta;
    // The result is ignored: a line the card does not list leaves the current line unchanged, and
    // the window still comes to the front.
    card->locateLine(codDetalle);
    card->bringToFront();
    return card;
}

} // namespace velmora
