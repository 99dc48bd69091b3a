/*
 * Shows the one transfer document in process and lets the user move asset lines from a delivering
 * responsibility card to a receiving one, then operate the document. QCAMBIOS holds the header and
 * lists only documents with ENPROCESO = 1. The two card boxes set the parameter of QT and QR,
 * which are the masters of the line lists QDT and QDR shown in GT and GR. Each move button first
 * saves the header, then calls TransferDocument and requeries both lists. The constructor builds
 * the datasets before the form, because the form binds its widgets to them, and opens the datasets
 * last.
 */
#include "movements/TFCambios.h"

#include "app/FormControls.h"
#include "app/FormParts.h"
#include "cards/GridSetup.h"
#include "cards/TFDia1.h"
#include "data/DM1.h"
#include "movements/MovementControls.h"
#include "movements/TransferDocument.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"
#include "ui/FieldBinding.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString kSameCards = QStringLiteral("Tienen que ser 2 tarjetas diferentes.  Verifique por favor");
const QString kChangeCards = QStringLiteral(
    "Cambie el código de la tarjeta que recibe por favor, o el código de la tarjeta que entrega...");
// The Operar message is the Guardar message with "Es el mismo" appended.
const QString kChangeCardsOperar = kChangeCards + QStringLiteral("  Es el mismo");

// The width and format default to 0 and empty. The grid builder below applies a width only when it
// is above 0, so a 0 width leaves the view's default.
ui::GridColumn gridColumn(const char* field, const QString& title, int width = 0, const QString& format = {})
{
    ui::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = title;
    c.width = width;
    c.format = format;
    return c;
}

// Both line grids share these columns and differ only in the order of quantity and classification.
// With false the order is CODIGO, DESCRIPCION, LOCALIZACION, CODCLASI, CANTIDAD, then COSTO and
// the rest. With true, CANTIDAD comes before CODCLASI.
QVector<ui::GridColumn> lineColumns(bool quantityFirst)
{
    const ui::GridColumn clasi = gridColumn("CODCLASI", QStringLiteral("Cód. Clasificación"), 118);
    const ui::GridColumn qty = gridColumn("CANTIDAD", QStringLiteral("Cantidad"), 60);
    QVector<ui::GridColumn> cols{gridColumn("CODIGO", QStringLiteral("Código Artículo"), 130),
                                 gridColumn("DESCRIPCION", QStringLiteral("Descripción artículo"), 220),
                                 gridColumn("LOCALIZACION", QStringLiteral("Localización"), 140)};
    if (quantityFirst)
        cols << qty << clasi;
    else
        cols << clasi << qty;
    cols << gridColumn("COSTO", QStringLiteral("Costo"), 90)
         << gridColumn("IMPORTE", QStringLiteral("Importe"), 90)
         << gridColumn("FUNGIBLE", QStringLiteral("¿Fungible?"))
         << gridColumn("DEPRECIABLE", QStringLiteral("¿Depreciable?"))
         << gridColumn("PORDEPREC", QStringLiteral("% Deprec."), 0, QStringLiteral("##0.00 %"))
         << gridColumn("VALORRESCATE", QStringLiteral("Val. rescate"), 90)
         << gridColumn("FECHAINGRESO", QStringLiteral("Fecha ingreso"), 90)
         << gridColumn("DEPRECDESDE", QStringLiteral("Deprec. desde:"), 90);
    return cols;
}

// "125" gives 125. An empty box, or any text that is not a whole number, gives a null value of the
// same LongLong type.
QVariant cardParam(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // A box that holds no number finds no card.
    return ok ? QVariant(n) : QVariant(QMetaType(QMetaType::LongLong));
}

} // namespace

TFCambios::TFCambios(QWidget* parent) : Tamdi(QStringLiteral("Cambios de activos"), parent)
{
    setObjectName(QStringLiteral("TFCambios"));
    buildDatasets();
    buildForm();
    ui::guarded([this] { openDatasets(); });
    PrepareFormControls(this);
    activated();
}

TFCambios::~TFCambios() = default;

void TFCambios::buildDatasets()
{
    // QBTAR lists every card with its unit code, unit name and holder name. It is the source of
    // the six lookup fields below and is never edited.
    Database& db = DM1->CNN;
    QBTAR = Dataset::makeReadOnly(
        db, "QBTAR",
        QStringLiteral("select TRESP.CODTARJETA, UNIDADOP.NOMBREUNIDAD, TRESP.UNIDADOPERATIVA, "
                       "  EMPLEADOS.NOMBRE as NOMBREEMPLEADO "
                       "from TRESP "
                       "  inner join UNIDADOP on TRESP.UNIDADOPERATIVA = UNIDADOP.CODUNIDAD "
                       "  inner join EMPLEADOS on TRESP.EMPLEADO = EMPLEADOS.CODEMPLEADO "
                       "order by TRESP.CODTARJETA"),
        this);

    // Newest first, so after a requery the current row is the most recent document in process.
    QCAMBIOS = Dataset::make(db, "QCAMBIOS",
                             QStringLiteral("select * from CAMBIOS where ENPROCESO = 1 "
                                            "order by FECHA desc, CODIGO desc"),
                             this, QStringLiteral("CAMBIOS"));
    // Each entry adds one display-only field to QCAMBIOS. It takes the card number in the key
    // column, finds the QBTAR row with that CODTARJETA, and shows that row's result column. The
    // delivering and receiving cards each get a unit code, a unit name and an employee name.
    struct Lookup
    {
        const char* name;
        const char* key;
        const char* result;
        int size;
    };
    const Lookup lookups[] = {{"bCODUNIENTREGA", "TARJETAENTREGA", "UNIDADOPERATIVA", 0},
                              {"bUNIENTREGA", "TARJETAENTREGA", "NOMBREUNIDAD", 100},
                              {"bEMPENTREGA", "TARJETAENTREGA", "NOMBREEMPLEADO", 100},
                              {"bCODUNIRECIBE", "TARJETARECIBE", "UNIDADOPERATIVA", 0},
                              {"bUNIRECIBE", "TARJETARECIBE", "NOMBREUNIDAD", 100},
                              {"bEMPRECIBE", "TARJETARECIBE", "NOMBREEMPLEADO", 100}};
    for (const Lookup& l : lookups)
        QCAMBIOS->addLookupField(QString::fromLatin1(l.name), QString::fromLatin1(l.key), QBTAR,
                                 QStringLiteral("CODTARJETA"), QString::fromLatin1(l.result), l.size);

    // QT and QR run the same query, one for each card box, so each side can be empty or found on
    // its own.
    QT = Dataset::makeReadOnly(db, "QT", QStringLiteral("select * from TRESP where CODTARJETA = :codtarjeta"),
                               this, QStringLiteral("TRESP"));
    QR = Dataset::makeReadOnly(db, "QR", QStringLiteral("select * from TRESP where CODTARJETA = :codtarjeta"),
                               this, QStringLiteral("TRESP"));
    // A null parameter makes a first open return no card until a number is typed.
    for (Dataset* card : {QT, QR})
        card->setParam(QStringLiteral("codtarjeta"), cardParam(QString()));

    // The lines are changed by the transfer rules, never typed in the grids.
    QDT = Dataset::makeReadOnly(
        db, "QDT",
        QStringLiteral("select * from DTRESP where CODTARJETA = :CODTARJETA and OPERADO = 1 "
                       "and RETIRADO = 0 order by CODDETALLE"),
        this, QStringLiteral("DTRESP"));
    // QDT follows the card loaded in QT. It lists only operated lines that have not been
    // withdrawn.
    QDT->setMaster(QT, QStringLiteral("CODTARJETA"), QStringLiteral("CODTARJETA"));
    // QDR is narrower than QDT: besides being operated and not withdrawn, a line must carry CAMBIO
    // = 1 to appear in the receiving grid.
    QDR = Dataset::makeReadOnly(
        db, "QDR",
        QStringLiteral("select * from DTRESP where CODTARJETA = :CODTARJETA and OPERADO = 1 "
                       "and RETIRADO = 0 and CAMBIO = 1 order by CODDETALLE"),
        this, QStringLiteral("DTRESP"));
    QDR->setMaster(QR, QStringLiteral("CODTARJETA"), QStringLiteral("CODTARJETA"));
    for (Dataset* lines : {QDT, QDR}) {
        lines->setPageSize(ui::kGridPageRows);
        lines->setFieldFormat(QStringLiteral("PORDEPREC"), QStringLiteral("##0.00 %"));
    }
}

void TFCambios::buildForm()
{
    // A read-only box gets click focus only, so Tab skips it and stops only on the boxes the user
    // can type in.
    auto edit = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        if (readOnly)
            e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    auto caption = [this](const QString& text, QWidget* buddy) { return buddyLabel(this, text, buddy); };

    edCODIGO = edit("edCODIGO", true);
    edFECHA = edit("edFECHA", false);
    mmOBSERVACIONES = new QPlainTextEdit(this);
    mmOBSERVACIONES->setObjectName(QStringLiteral("mmOBSERVACIONES"));
    mmOBSERVACIONES->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmOBSERVACIONES->setTabChangesFocus(true);
    mmOBSERVACIONES->setFixedHeight(48);
    chkOPERADO = new QCheckBox(QStringLiteral("¿Operado?"), this);
    chkOPERADO->setObjectName(QStringLiteral("chkOPERADO"));
    chkOPERADO->setEnabled(false);
    edTARJETAENTREGA = edit("edTARJETAENTREGA", false);
    edTARJETARECIBE = edit("edTARJETARECIBE", false);
    // Card numbers are whole numbers that fit the column.
    for (QLineEdit* box : {edTARJETAENTREGA, edTARJETARECIBE}) {
        // The pattern also accepts an empty box, which cardParam turns into a null parameter, and
        // it accepts up to nine digits.
        box->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), box));
        box->setMaximumWidth(110);
    }
    edbCODUNIENTREGA = edit("edbCODUNIENTREGA", true);
    edbUNIENTREGA = edit("edbUNIENTREGA", true);
    edbCODUNIRECIBE = edit("edbCODUNIRECIBE", true);
    edbUNIRECIBE = edit("edbUNIRECIBE", true);
    edbEMPENTREGA = edit("edbEMPENTREGA", true);
    edbEMPRECIBE = edit("edbEMPRECIBE", true);
    // The two unit-code boxes get a narrower cap of 60 later, from unitRow, which runs after this
    // loop and overrides this 110.
    for (QLineEdit* e : {edCODIGO, edFECHA, edbCODUNIENTREGA, edbCODUNIRECIBE})
        e->setMaximumWidth(110);

    lblAyuda =
        new QLabel(QStringLiteral("Ingrese el código de las tarjetas y presione ENTER para que el sistema "
                                  "las ubique"),
                   this);
    lblAyuda->setObjectName(QStringLiteral("lblAyuda"));
    lblAyuda->setStyleSheet(QStringLiteral("QLabel { color: navy; }"));
    lblAviso = new QLabel(this);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    styleWarning(lblAviso);

    // The header buttons come from a shared helper. Escape on the window itself also cancels, like
    // the event filter does for the header boxes.
    const DocumentButtons headerButtons = documentButtons(this);
    btnAgregar = headerButtons.add;
    btnGuardar = headerButtons.save;
    btnCancelar = headerButtons.cancel;
    btnOperar = headerButtons.operate;
    onEscape(this, [this] { Cancelar(); });

    // The header is a grid of four columns: caption and box, twice per row. The button column sits
    // in column 4 and spans all seven rows.
    const auto [header, hg] = makeHeaderPanel(this);
    hg->addWidget(caption(QStringLiteral("Código"), edCODIGO), 0, 0);
    hg->addWidget(edCODIGO, 0, 1);
    hg->addWidget(caption(QStringLiteral("Fecha del cambio"), edFECHA), 0, 2);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(edFECHA);
    dateRow->addSpacing(12);
    dateRow->addWidget(chkOPERADO);
    dateRow->addStretch(1);
    hg->addLayout(dateRow, 0, 3);
    hg->addWidget(caption(QStringLiteral("Observaciones"), mmOBSERVACIONES), 1, 0, Qt::AlignTop);
    hg->addWidget(mmOBSERVACIONES, 1, 1, 1, 3);
    hg->addWidget(lblAyuda, 2, 0, 1, 4);
    hg->addWidget(caption(QStringLiteral("Tarjeta que entrega"), edTARJETAENTREGA), 3, 0);
    hg->addWidget(edTARJETAENTREGA, 3, 1);
    hg->addWidget(caption(QStringLiteral("Tarjeta que recibe"), edTARJETARECIBE), 3, 2);
    hg->addWidget(edTARJETARECIBE, 3, 3);
    // Puts a unit code box capped at 60 beside its name box, which takes the remaining width.
    auto unitRow = [](QLineEdit* code, QLineEdit* name) {
        auto* row = new QHBoxLayout;
        code->setMaximumWidth(60);
        row->addWidget(code);
        row->addWidget(name, 1);
        return row;
    };
    hg->addWidget(caption(QStringLiteral("Unidad que entrega"), edbUNIENTREGA), 4, 0);
    hg->addLayout(unitRow(edbCODUNIENTREGA, edbUNIENTREGA), 4, 1);
    hg->addWidget(caption(QStringLiteral("Unidad que recibe"), edbUNIRECIBE), 4, 2);
    hg->addLayout(unitRow(edbCODUNIRECIBE, edbUNIRECIBE), 4, 3);
    hg->addWidget(caption(QStringLiteral("Empleado que entrega"), edbEMPENTREGA), 5, 0);
    hg->addWidget(edbEMPENTREGA, 5, 1);
    hg->addWidget(caption(QStringLiteral("Empleado que recibe"), edbEMPRECIBE), 5, 2);
    hg->addWidget(edbEMPRECIBE, 5, 3);
    hg->addWidget(lblAviso, 6, 0, 1, 4);
    hg->setColumnStretch(1, 1);
    hg->setColumnStretch(3, 1);
    hg->addLayout(headerButtons.column, 0, 4, 7, 1);

    // Builds one read-only line grid. The model reads the dataset through the shared columns, and
    // each row is painted by PaintStripedRow from its row number and whether it is current. Only
    // the positive widths from lineColumns are applied. keepColumnsInView is given CANTIDAD.
    auto grid = [this](const char* name, Dataset* ds, bool quantityFirst, ui::DatasetModel*& model) {
        auto* g = new QTableView(this);
        g->setObjectName(QString::fromLatin1(name));
        setupReadOnlyGrid(g);
        model = new ui::DatasetModel(ds, lineColumns(quantityFirst), this);
        model->setColorHook(
            [ds](int row, int, bool current, ui::CellColors& c) { PaintStripedRow(*ds, row, current, c); });
        model->attach(g);
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->column(c).width > 0)
                g->setColumnWidth(c, model->column(c).width);
        keepColumnsInView(g, QStringLiteral("CANTIDAD"));
        return g;
    };
    // The delivering grid shows CODCLASI before CANTIDAD; the receiving grid shows CANTIDAD first.
    GT = grid("GT", QDT, false, GTModel);
    GR = grid("GR", QDR, true, GRModel);

    const MoveButtons moves = moveButtons(this);
    btnEnviar = moves.send;
    btnEnviarTodos = moves.sendAll;
    btnRetornar = moves.giveBack;
    btnRetornarTodos = moves.giveBackAll;

    auto titled = [this](const QString& title, QTableView* g) {
        auto* panel = new QWidget(this);
        auto* v = new QVBoxLayout(panel);
        v->setContentsMargins(0, 0, 0, 0);
        auto* t = new QLabel(title, panel);
        t->setAlignment(Qt::AlignCenter);
        t->setStyleSheet(QStringLiteral("QLabel { background: #d8dce6; font-weight: bold; padding: 3px; }"));
        v->addWidget(t);
        v->addWidget(g, 1);
        return panel;
    };
    // The splitter's left pane is the delivering grid. The right pane holds the move buttons and
    // the receiving grid, and both panes get equal stretch.
    QWidget* left = titled(QStringLiteral("Tarjeta que entrega"), GT);
    auto* rest = new QWidget(this);
    auto* rh = new QHBoxLayout(rest);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->addLayout(moveButtonColumn({btnEnviar, btnEnviarTodos, btnRetornar, btnRetornarTodos}));
    rh->addWidget(titled(QStringLiteral("Tarjeta que recibe"), GR), 1);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(left);
    Splitter1->addWidget(rest);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 1);

    // The status labels start hidden but keep their space. Showing or hiding one therefore does
    // not shift the other labels in the bottom row.
    auto status = [this](const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setStyleSheet(QStringLiteral("QLabel { color: maroon; font-weight: bold; }"));
        QSizePolicy p = l->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        l->setSizePolicy(p);
        l->hide();
        return l;
    };
    lblEntregaNoEncontrada =
        status(QStringLiteral("Tarjeta que entrega no encontrada"), "lblEntregaNoEncontrada");
    lblRecibeNoEncontrada =
        status(QStringLiteral("Tarjeta que recibe no encontrada"), "lblRecibeNoEncontrada");
    lblEdicion = status(QStringLiteral("Registro en edición, pendiente de guardar"), "lblEdicion");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblEntregaNoEncontrada);
    bottom->addSpacing(24);
    bottom->addWidget(lblRecibeNoEncontrada);
    bottom->addStretch(1);
    bottom->addWidget(lblEdicion);

    body()->addWidget(header);
    body()->addWidget(Splitter1, 1);
    body()->addLayout(bottom);

    // The plain bindings edit QCAMBIOS columns. The six lookup bindings are kept so lookupCard can
    // refresh them after QBTAR or a card changes.
    ui::bindEdit(edCODIGO, QCAMBIOS, QStringLiteral("CODIGO"));
    ui::bindDate(edFECHA, QCAMBIOS, QStringLiteral("FECHA"));
    ui::bindMemo(mmOBSERVACIONES, QCAMBIOS, QStringLiteral("OBSERVACIONES"));
    ui::bindCheck(chkOPERADO, QCAMBIOS, QStringLiteral("OPERADO"));
    ui::bindEdit(edTARJETAENTREGA, QCAMBIOS, QStringLiteral("TARJETAENTREGA"));
    ui::bindEdit(edTARJETARECIBE, QCAMBIOS, QStringLiteral("TARJETARECIBE"));
    m_lookupBindings = {ui::bindEdit(edbCODUNIENTREGA, QCAMBIOS, QStringLiteral("bCODUNIENTREGA")),
                        ui::bindEdit(edbUNIENTREGA, QCAMBIOS, QStringLiteral("bUNIENTREGA")),
                        ui::bindEdit(edbEMPENTREGA, QCAMBIOS, QStringLiteral("bEMPENTREGA")),
                        ui::bindEdit(edbCODUNIRECIBE, QCAMBIOS, QStringLiteral("bCODUNIRECIBE")),
                        ui::bindEdit(edbUNIRECIBE, QCAMBIOS, QStringLiteral("bUNIRECIBE")),
                        ui::bindEdit(edbEMPRECIBE, QCAMBIOS, QStringLiteral("bEMPRECIBE"))};

    // Every change of a card box, each keystroke included, reruns that side's card query.
    connect(edTARJETAENTREGA, &QLineEdit::textChanged, this, ui::guard([this] { lookupDelivering(); }));
    connect(edTARJETARECIBE, &QLineEdit::textChanged, this, ui::guard([this] { lookupReceiving(); }));
    connect(QCAMBIOS, &Dataset::stateChanged, this, [this] { showEditState(); });
    // These boxes get the Enter-saves and Escape-cancels handling of eventFilter.
    for (QWidget* e : std::initializer_list<QWidget*>{edCODIGO, edFECHA, edTARJETAENTREGA, edTARJETARECIBE,
                                                      mmOBSERVACIONES})
        e->installEventFilter(this);

    connect(btnAgregar, &QPushButton::clicked, this, ui::guard([this] { Agregar(); }));
    connect(btnGuardar, &QPushButton::clicked, this, ui::guard([this] { Guardar(); }));
    connect(btnCancelar, &QPushButton::clicked, this, ui::guard([this] { Cancelar(); }));
    connect(btnOperar, &QPushButton::clicked, this, ui::guard([this] { Operar(); }));
    connect(btnEnviar, &QPushButton::clicked, this, ui::guard([this] { SendOneAsset(); }));
    connect(btnEnviarTodos, &QPushButton::clicked, this, ui::guard([this] { SendAll(); }));
    connect(btnRetornar, &QPushButton::clicked, this, ui::guard([this] { ReturnOneAsset(); }));
    connect(btnRetornarTodos, &QPushButton::clicked, this, ui::guard([this] { ReturnAll(); }));
    // Sets the editing label and the save and cancel buttons for the state the dataset starts in.
    showEditState();
}

// QBTAR opens before QCAMBIOS so the lookup fields have their source. Once QCAMBIOS is open, a
// change of a card box's text reaches lookupCard, which may open QT or QR; hence the isOpen
// checks. The two explicit lookups then load the cards of the header shown.
void TFCambios::openDatasets()
{
    QBTAR->open();
    QCAMBIOS->open();
    if (!QT->isOpen())
        QT->open();
    if (!QR->isOpen())
        QR->open();
    QDT->open();
    QDR->open();
    lookupDelivering();
    lookupReceiving();
    attachGridWheel(GT);
    attachGridWheel(GR);
}

// The line lists close before their master cards, and the cards before the header and its lookup
// source.
void TFCambios::closing()
{
    for (Dataset* ds : {QDR, QDT, QR, QT, QCAMBIOS, QBTAR})
        ds->close();
}

// Enter is taken only in line edits, so the memo keeps Enter for new lines. Escape is taken in
// every watched widget. Returning true stops the key from reaching the widget.
bool TFCambios::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a header box saves and Escape discards, as the header's default and cancel buttons do.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QLineEdit*>(watched)) {
            ui::guarded([this] { Guardar(); });
            return true;
        }
        if (key == Qt::Key_Escape) {
            ui::guarded([this] { Cancelar(); });
            return true;
        }
    }
    return Tamdi::eventFilter(watched, event);
}

// True when a header row is current. It is false when no document is in process or the dataset is
// closed.
bool TFCambios::hasDocument() const
{
    return QCAMBIOS->isOpen() && QCAMBIOS->currentRow() >= 0;
}

// An empty or non-numeric box gives 0.
qlonglong TFCambios::deliveringCard() const
{
    return edTARJETAENTREGA->text().toLongLong();
}

qlonglong TFCambios::receivingCard() const
{
    return edTARJETARECIBE->text().toLongLong();
}

void TFCambios::lookupDelivering()
{
    lookupCard(edTARJETAENTREGA, QT, lblEntregaNoEncontrada);
}

void TFCambios::lookupReceiving()
{
    lookupCard(edTARJETARECIBE, QR, lblRecibeNoEncontrada);
}

// This does nothing until QCAMBIOS is open, since that is what gives the card boxes their text. A
// card that is not in QBTAR, such as one added elsewhere after the window opened, makes QBTAR
// refresh. The lookup bindings are refreshed every time, so the unit and employee boxes follow the
// card just found. An empty result shows the side's "not found" label.
void TFCambios::lookupCard(QLineEdit* box, Dataset* card, QLabel* notFound)
{
    if (!QCAMBIOS->isOpen())
        return;
    card->setParam(QStringLiteral("codtarjeta"), cardParam(box->text()));
    if (card->isOpen())
        card->requery();
    else
        card->open();
    // A card made since the window opened gets its unit and holder shown too.
    if (!card->isEmpty() &&
        QBTAR->findIndexed(QStringLiteral("CODTARJETA"), card->value(QStringLiteral("CODTARJETA"))) < 0)
        QBTAR->refresh();
    for (ui::FieldBinding* b : m_lookupBindings)
        b->refresh();
    showCardWarning();
    notFound->setVisible(card->isEmpty());
}

// This compares the text as typed, so two empty boxes, or both showing 0 on a new document, also
// raise the warning.
void TFCambios::showCardWarning()
{
    lblAviso->setText(edTARJETAENTREGA->text() == edTARJETARECIBE->text() ? kSameCards : QString());
}

// The editing label and the save and cancel buttons follow whether QCAMBIOS is in insert or edit.
void TFCambios::showEditState()
{
    const bool editing = QCAMBIOS->isEditing();
    lblEdicion->setVisible(editing);
    showSavePending(editing, {btnGuardar, btnCancelar});
}

// For a new header, the check that no other document is in process and the post run inside one
// transaction. If the check throws, commit is never reached. An edit of an existing header is
// posted with no check.
void TFCambios::saveHeader()
{
    if (!QCAMBIOS->isEditing())
        return;
    if (QCAMBIOS->state() == Dataset::State::Insert) {
        Transaction t(DM1->CNN);
        TransferDocument(DM1->CNN).checkNoneInProcess();
        QCAMBIOS->post();
        t.commit();
    } else {
        QCAMBIOS->post();
    }
}

// Both cards must be found before any line moves, or the user is told one is missing.
bool TFCambios::cardsExist()
{
    if (QT->isEmpty() || QR->isEmpty()) {
        ui::ShowAppMessage(TransferDocument::kCardMissing);
        return false;
    }
    return true;
}

// With rightFirst true, QDR is requeried before QDT; otherwise QDT goes first.
void TFCambios::rerunLists(bool rightFirst)
{
    if (rightFirst) {
        QDR->requery();
        QDT->requery();
    } else {
        QDT->requery();
        QDR->requery();
    }
}

// Only one document may be in process, counting both the one shown and any in the database. A new
// header starts with today's date, not operated, in process, and with 0 in both card fields.
void TFCambios::Agregar()
{
    if (hasDocument() || TransferDocument(DM1->CNN).documentInProcess() != 0) {
        ui::ShowAppMessage(TransferDocument::kOneInProcess, ui::Buttons::Ok, ui::Icon::Error);
        // Another workstation started one: show it, as this window always shows the one in process.
        if (!hasDocument())
            QCAMBIOS->requery();
        return;
    }
    QCAMBIOS->append();
    QCAMBIOS->setValue(QStringLiteral("FECHA"), QDate::currentDate());
    QCAMBIOS->setValue(QStringLiteral("OPERADO"), false);
    QCAMBIOS->setValue(QStringLiteral("TARJETAENTREGA"), 0);
    QCAMBIOS->setValue(QStringLiteral("TARJETARECIBE"), 0);
    QCAMBIOS->setValue(QStringLiteral("ENPROCESO"), true);
    edTARJETAENTREGA->setFocus();
}

// With the starting values, both boxes read "0", so a new header cannot be saved until one card is
// changed.
void TFCambios::Guardar()
{
    if (!hasDocument())
        return;
    if (edTARJETAENTREGA->text() == edTARJETARECIBE->text()) {
        ui::ShowAppMessage(kChangeCards);
        return;
    }
    saveHeader();
}

// Only a header in insert or edit can be cancelled. Otherwise the key or button does nothing.
void TFCambios::Cancelar()
{
    if (!hasDocument() || !QCAMBIOS->isEditing())
        return;
    QCAMBIOS->cancel();
}

// The header is saved first so a new document exists before any line moves. A line with quantity 1
// moves whole with no dialog. Otherwise the dialog starts at the full quantity. With 5 on the
// line, entering 3 sends 3 to the receiving card, entering 6 shows the too-many message, and
// entering 0 sends nothing. Every exit after the dialog requeries both lists.
void TFCambios::SendOneAsset()
{
    if (!hasDocument())
        return;
    saveHeader();
    if (!cardsExist() || QDT->isEmpty())
        return;
    const qlonglong line = QDT->value(QStringLiteral("CODDETALLE")).toLongLong();
    const int have = QDT->integer(QStringLiteral("CANTIDAD"));
    int take = have;
    if (have != 1) {
        TFDia1* dialog = TFDia1::instance();
        dialog->cantidad = have;
        if (ui::execDialog(dialog) != QDialog::Accepted) {
            rerunLists(false);
            return;
        }
        take = dialog->cantidad;
        if (take > have) {
            ui::ShowAppMessage(TransferDocument::kTooMany);
            rerunLists(false);
            return;
        }
    }
    if (take > 0)
        TransferDocument(DM1->CNN).send(line, receivingCard(), take, QDate::currentDate());
    rerunLists(false);
}

// Moves every listed line from the delivering card to the receiving one in a single call.
void TFCambios::SendAll()
{
    if (!hasDocument())
        return;
    saveHeader();
    if (QDT->isEmpty() || !cardsExist())
        return;
    TransferDocument(DM1->CNN).sendAll(deliveringCard(), receivingCard());
    rerunLists(false);
}

// Unlike sending, a quantity of 0 is refused with its own message. Cancelling the dialog or an
// error message leaves the lists as they are. After a move, the receiving list is requeried before
// the delivering one.
void TFCambios::ReturnOneAsset()
{
    if (!hasDocument())
        return;
    saveHeader();
    if (QDR->isEmpty() || !cardsExist())
        return;
    const qlonglong line = QDR->value(QStringLiteral("CODDETALLE")).toLongLong();
    const int have = QDR->integer(QStringLiteral("CANTIDAD"));
    int take = have;
    if (have != 1) {
        TFDia1* dialog = TFDia1::instance();
        dialog->cantidad = have;
        if (ui::execDialog(dialog) != QDialog::Accepted)
            return;
        take = dialog->cantidad;
        if (take <= 0) {
            ui::ShowAppMessage(TransferDocument::kZeroReturn);
            return;
        }
        if (take > have) {
            ui::ShowAppMessage(TransferDocument::kTooMany);
            return;
        }
    }
    TransferDocument(DM1->CNN).giveBack(line, deliveringCard(), take, QDate::currentDate());
    rerunLists(true);
}

// The card arguments come in the reverse order from SendAll, so the lines go from the receiving
// card back to the delivering one.
void TFCambios::ReturnAll()
{
    if (!hasDocument())
        return;
    saveHeader();
    if (QDR->isEmpty() || !cardsExist())
        return;
    TransferDocument(DM1->CNN).giveBackAll(receivingCard(), deliveringCard());
    rerunLists(false);
}

// Equal card boxes stop the operation with the longer message.
void TFCambios::Operar()
{
    if (!hasDocument())
        return;
    if (edTARJETAENTREGA->text() == edTARJETARECIBE->text()) {
        ui::ShowAppMessage(kChangeCardsOperar);
        return;
    }
    // This is read before any post, because posting leaves insert state and the catch needs to
    // know whether a new header was saved.
    const bool entering = QCAMBIOS->state() == Dataset::State::Insert;
    try {
        // The new header, the history, the cleared marks and the header edits: whole or not at all.
        Transaction t(DM1->CNN);
        TransferDocument doc(DM1->CNN);
        if (entering) {
            doc.checkNoneInProcess();
            QCAMBIOS->post();
        }
        doc.operate(QCAMBIOS->value(QStringLiteral("CODIGO")).toLongLong(), deliveringCard(),
                    receivingCard());
        // Edits to an existing header, or made after the first post, are saved in the same
        // transaction.
        if (QCAMBIOS->isEditing())
            QCAMBIOS->post();
        t.commit();
    } catch (...) {
        // A new header saved inside the undone transaction is not in the file: show what is.
        if (entering && !QCAMBIOS->isEditing())
            QCAMBIOS->requery();
        throw;
    }
    // Reloads the document list so the header shows what operate wrote, then refreshes both line
    // lists.
    QCAMBIOS->requery();
    rerunLists(false);
}

} // namespace velmora
