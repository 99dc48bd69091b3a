/*
 * Edits the one open disposal document, a BAJAS row not yet operated, and moves the asset lines of
 * one responsibility card into it before they are retired. Qbajas is the document, and QTar is the
 * card typed in the card box. Dtar lists that card's operated, unretired lines not yet chosen, and
 * QDBajas lists the lines chosen for the document; each of the two is a detail of its master.
 * Lines move between the two grids only through DisposalDocument, which marks them in the
 * database, and both lists are then read again. A new header is saved before any line is chosen
 * for it, and Operar saves the header and operates the document in one transaction.
 */
#include "movements/TFBajas.h"

#include "app/FormControls.h"
#include "app/FormParts.h"
#include "data/DM1.h"
#include "movements/DisposalDocument.h"
#include "movements/MovementControls.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"
#include "ui/FieldBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The window's messages; kNoDelete is also thrown by both line datasets and both grids to refuse a
// deletion.
const QString kNoCard = QStringLiteral("No existe la tarjeta seleccionada");
const QString kSaveFirst = QStringLiteral("Guarde primero sus datos por favor...");
const QString kNoCardToSave =
    QStringLiteral("Aún no ha agregado el código de la tarjeta de la cual va a dar de baja los activos...");
const QString kNoDelete = QStringLiteral("No es posible eliminar ningún registro...");
const QString kConfirm =
    QStringLiteral("Confirme que desea retirar definitivamente los activos seleccionados...");

// A column is read-only unless editable is true; a width of 0 leaves the width to the grid, since
// makeGrid applies only widths above 0.
ui::GridColumn column(const char* field, const QString& title, bool editable = false, int width = 0)
{
    ui::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = title;
    c.readOnly = !editable;
    c.width = width;
    return c;
}

// Only the selection column, and the code when withCode is true, can be edited; the left grid
// passes true and the right grid passes false.
QVector<ui::GridColumn> lineColumns(bool withCode)
{
    QVector<ui::GridColumn> cols{column("SELECCIONADO", QStringLiteral("Seleccionar"), true, 85)};
    if (withCode)
        cols << column("CODIGO", QStringLiteral("CODIGO"), true, 110);
    cols << column("CODCLASI", QStringLiteral("Cód. Clasificación"), false, 120)
         << column("DESCRIPCION", QStringLiteral("Descripción"), false, 200)
         << column("LOCALIZACION", QStringLiteral("Localización"), false, 130)
         << column("CANTIDAD", QStringLiteral("Cantidad")) << column("COSTO", QStringLiteral("Costo"))
         << column("IMPORTE", QStringLiteral("Importe")) << column("FUNGIBLE", QStringLiteral("Fungible"))
         << column("DEPRECIABLE", QStringLiteral("Depreciable"))
         << column("PORDEPREC", QStringLiteral("% Deprec."))
         << column("VALORRESCATE", QStringLiteral("Valor rescate"))
         << column("FECHAINGRESO", QStringLiteral("Fecha Ingreso"))
         << column("DEPRECDESDE", QStringLiteral("Deprec. desde"));
    return cols;
}

QString countText(const Dataset* ds)
{
    // Every line of the list, read or not.
    return QString::number(ds->isOpen() ? ds->totalRowCount() : 0) + QStringLiteral(" Registros ...");
}

// The current line's CODDETALLE as a one-element list, or an empty list when the list is closed or
// has no current row.
QList<qlonglong> currentLine(const Dataset* ds)
{
    if (!ds->isOpen() || ds->currentRow() < 0)
        return {};
    return {ds->value(QStringLiteral("CODDETALLE")).toLongLong()};
}

} // namespace

TFBajas::TFBajas(QWidget* parent) : Tamdi(QStringLiteral("Bajas de activos fijos"), parent)
{
    setObjectName(QStringLiteral("TFBajas"));
    // The datasets come first, because buildForm binds controls and grid models to them; counts
    // and button states are shown only after the datasets are opened.
    buildDatasets();
    buildForm();
    ui::guarded([this] { openDatasets(); });
    PrepareFormControls(this);
    showEditState();
    showCounts();
    activated();
}

TFBajas::~TFBajas() = default;

void TFBajas::buildDatasets()
{
    Database& db = DM1->CNN;
    // Lookup sources for employee and unit names.
    QEmp = Dataset::makeReadOnly(db, "QEmp", QStringLiteral("select * from EMPLEADOS order by CODEMPLEADO"),
                                 this, QStringLiteral("EMPLEADOS"));
    QUni = Dataset::makeReadOnly(db, "QUni", QStringLiteral("select * from UNIDADOP order by CODUNIDAD"),
                                 this, QStringLiteral("UNIDADOP"));

    // Only documents not yet operated are loaded; Agregar refuses a new one while one is present.
    Qbajas = Dataset::make(db, "Qbajas",
                           QStringLiteral("select * from BAJAS where OPERADO = 0 order by CODIGOBAJAS"), this,
                           QStringLiteral("BAJAS"));
    // bEMPLEADO shows the employee's NOMBRE and bUNIDADOPERATIVA the unit's NOMBREUNIDAD, matched
    // on the stored codes.
    Qbajas->addLookupField(QStringLiteral("bEMPLEADO"), QStringLiteral("EMPLEADO"), QEmp,
                           QStringLiteral("CODEMPLEADO"), QStringLiteral("NOMBRE"), 100);
    Qbajas->addLookupField(QStringLiteral("bUNIDADOPERATIVA"), QStringLiteral("UNIDADOPERATIVA"), QUni,
                           QStringLiteral("CODUNIDAD"), QStringLiteral("NOMBREUNIDAD"), 75);
    // A new document starts dated today, not operated, with unit 0 and card 0, so a card must be
    // typed before Guardar saves it.
    Qbajas->afterInsert = [](Dataset& ds) {
        ds.setValue(QStringLiteral("FECHA"), QDate::currentDate());
        ds.setValue(QStringLiteral("UNIDADOPERATIVA"), 0);
        ds.setValue(QStringLiteral("OPERADO"), false);
        ds.setValue(QStringLiteral("CODTARJETA"), 0);
    };
    Qbajas->beforePost = [](Dataset& ds) {
        DisposalDocument rules(ds.database());
        // Only a new document is checked against other open ones; saving changes to an existing
        // one skips the check.
        if (ds.state() == Dataset::State::Insert)
            rules.checkNoOtherOpen();
        // The document belongs to the card's employee and to the unit that employee is in today.
        const DisposalDocument::Holder h =
            rules.holderOfCard(ds.value(QStringLiteral("CODTARJETA")).toLongLong());
        // Employee and unit are overwritten on every save, so a change of card also changes them.
        ds.setValue(QStringLiteral("EMPLEADO"), h.employee);
        ds.setValue(QStringLiteral("UNIDADOPERATIVA"), h.unit);
    };

    // The card typed in the box; LocateCard sets :CODIGO and reads it again.
    QTar = Dataset::makeReadOnly(db, "QTar", QStringLiteral("select * from TRESP where CODTARJETA = :CODIGO"),
                                 this, QStringLiteral("TRESP"));
    QTar->addLookupField(QStringLiteral("bCODPUESTO"), QStringLiteral("EMPLEADO"), QEmp,
                         QStringLiteral("CODEMPLEADO"), QStringLiteral("PUESTO"));
    QTar->addLookupField(QStringLiteral("bCODUNIDAD"), QStringLiteral("EMPLEADO"), QEmp,
                         QStringLiteral("CODEMPLEADO"), QStringLiteral("UNIDADOP"));

    // %1 takes each list's own condition; both keep only operated, unretired lines ordered by
    // CODDETALLE.
    const QString lineSql = QStringLiteral("select * from DTRESP where %1 and OPERADO = 1 and RETIRADO = 0 "
                                           "order by CODDETALLE");
    // The left list: the card's lines not yet chosen, read again whenever QTar's CODTARJETA
    // changes.
    Dtar = Dataset::make(db, "Dtar",
                         lineSql.arg(QStringLiteral("CODTARJETA = :CODTARJETA and SELECCIONADO = 0")), this,
                         QStringLiteral("DTRESP"));
    Dtar->setMaster(QTar, QStringLiteral("CODTARJETA"), QStringLiteral("CODTARJETA"));
    // The right list: the chosen lines whose CODIGORETIRO is the document's code.
    QDBajas = Dataset::make(db, "QDBajas",
                            lineSql.arg(QStringLiteral("CODIGORETIRO = :CODIGOBAJAS and SELECCIONADO = 1")),
                            this, QStringLiteral("DTRESP"));
    QDBajas->setMaster(Qbajas, QStringLiteral("CODIGOBAJAS"), QStringLiteral("CODIGOBAJAS"));
    for (Dataset* lines : {Dtar, QDBajas}) {
        lines->setPageSize(ui::kGridPageRows);
        lines->setFieldFormat(QStringLiteral("PORDEPREC"), QStringLiteral("##0.00 %"));
        // Neither line list takes new rows: an insert is dropped without a message, and a deletion
        // is refused with kNoDelete.
        lines->beforeInsert = [](Dataset&) { throw SilentAbort(); };
        lines->beforeDelete = [](Dataset&) { throw RuleError(kNoDelete); };
    }
    // A line saved from the left grid belongs to the document shown, which is saved first if new.
    Dtar->beforePost = [this](Dataset& ds) {
        // Saving a new header first gives it the code the line then takes; with no document at all
        // the line gets 0.
        if (Qbajas->isEditing())
            saveHeader();
        ds.setValue(QStringLiteral("CODIGORETIRO"), documentNumber());
    };
}

void TFBajas::buildForm()
{
    auto caption = [this](const QString& text, QWidget* buddy) { return buddyLabel(this, text, buddy); };
    auto edit = [this](const char* name, bool enabled) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(!enabled);
        return e;
    };

    edCODIGOBAJAS = edit("edCODIGOBAJAS", false);
    // The document code is never typed: it is disabled as well as read-only.
    edCODIGOBAJAS->setEnabled(false);
    edFECHA = edit("edFECHA", true);
    chkOPERADO = new QCheckBox(QStringLiteral("OPERADO"), this);
    chkOPERADO->setObjectName(QStringLiteral("chkOPERADO"));
    // OPERADO changes only when the document is operated, so the box only shows it.
    chkOPERADO->setEnabled(false);
    // Employee and unit are filled in beforePost from the card's holder, so these boxes are
    // read-only and their lookups disabled.
    edEMPLEADO = edit("edEMPLEADO", false);
    cbEMPLEADO = new QComboBox(this);
    cbEMPLEADO->setObjectName(QStringLiteral("cbEMPLEADO"));
    cbEMPLEADO->setEnabled(false);
    edUNIDADOPERATIVA = edit("edUNIDADOPERATIVA", false);
    cbUNIDADOPERATIVA = new QComboBox(this);
    cbUNIDADOPERATIVA->setObjectName(QStringLiteral("cbUNIDADOPERATIVA"));
    cbUNIDADOPERATIVA->setEnabled(false);
    mmJUSTIFICACION = new QPlainTextEdit(this);
    mmJUSTIFICACION->setObjectName(QStringLiteral("mmJUSTIFICACION"));
    mmJUSTIFICACION->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmJUSTIFICACION->setTabChangesFocus(true);
    mmJUSTIFICACION->setFixedHeight(56);
    edCODTARJETA = edit("edCODTARJETA", true);
    lblTarjeta = new QLabel(this);
    lblTarjeta->setObjectName(QStringLiteral("lblTarjeta"));
    styleWarning(lblTarjeta);
    for (QLineEdit* e : {edCODIGOBAJAS, edFECHA, edEMPLEADO, edUNIDADOPERATIVA, edCODTARJETA})
        e->setMaximumWidth(100);

    const DocumentButtons headerButtons = documentButtons(this);
    btnAgregar = headerButtons.add;
    btnGuardar = headerButtons.save;
    btnCancelar = headerButtons.cancel;
    btnOperar = headerButtons.operate;
    // Escape discards an unsaved header, as Cancel does.
    onEscape(this, [this] { Cancelar(); });

    const auto [header, hg] = makeHeaderPanel(this);
    hg->addWidget(caption(QStringLiteral("CODIGO"), edCODIGOBAJAS), 0, 0);
    auto* first = new QHBoxLayout;
    first->addWidget(edCODIGOBAJAS);
    first->addSpacing(12);
    first->addWidget(caption(QStringLiteral("FECHA"), edFECHA));
    first->addWidget(edFECHA);
    first->addSpacing(12);
    first->addWidget(chkOPERADO);
    first->addStretch(1);
    hg->addLayout(first, 0, 1);
    hg->addWidget(caption(QStringLiteral("EMPLEADO"), edEMPLEADO), 1, 0);
    auto* who = new QHBoxLayout;
    who->addWidget(edEMPLEADO);
    who->addWidget(cbEMPLEADO, 1);
    hg->addLayout(who, 1, 1);
    hg->addWidget(caption(QStringLiteral("UNIDAD OPERATIVA"), edUNIDADOPERATIVA), 2, 0);
    auto* unit = new QHBoxLayout;
    unit->addWidget(edUNIDADOPERATIVA);
    unit->addWidget(cbUNIDADOPERATIVA, 1);
    hg->addLayout(unit, 2, 1);
    hg->addWidget(caption(QStringLiteral("JUSTIFICACION"), mmJUSTIFICACION), 3, 0, Qt::AlignTop);
    hg->addWidget(mmJUSTIFICACION, 3, 1);
    hg->addWidget(caption(QStringLiteral("Tarjeta que retira"), edCODTARJETA), 4, 0);
    auto* card = new QHBoxLayout;
    card->addWidget(edCODTARJETA);
    card->addWidget(lblTarjeta, 1);
    hg->addLayout(card, 4, 1);
    hg->setColumnStretch(1, 1);
    // The document buttons take a column spanning all five header rows.
    hg->addLayout(headerButtons.column, 0, 2, 5, 1);

    // Builds one line grid over ds with single-row selection, the widths of lineColumns above 0,
    // and editing with deletion refused; G1Model and G2Model are set through model.
    auto makeGrid = [this](const char* name, Dataset* ds, bool withCode, ui::DatasetModel*& model) {
        auto* g = new QTableView(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->verticalHeader()->setVisible(false);
        g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
        // Titles in bold whenever a row is chosen would not fit the widths they were given.
        g->horizontalHeader()->setHighlightSections(false);
        model = new ui::DatasetModel(ds, lineColumns(withCode), this);
        model->attach(g);
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->column(c).width > 0)
                g->setColumnWidth(c, model->column(c).width);
        keepColumnsInView(g, QStringLiteral("CANTIDAD"));
        GridEditOptions options;
        options.beforeDelete = [](Dataset&) { throw RuleError(kNoDelete); };
        attachGridEditing(g, options);
        return g;
    };
    G1 = makeGrid("G1", Dtar, true, G1Model);
    G2 = makeGrid("G2", QDBajas, false, G2Model);
    lblRegistros1 = new QLabel(this);
    lblRegistros1->setObjectName(QStringLiteral("lblRegistros1"));
    lblRegistros2 = new QLabel(this);
    lblRegistros2->setObjectName(QStringLiteral("lblRegistros2"));

    btnActualizar = namedButton(this, QStringLiteral("<=>"), "btnActualizar");
    btnActualizar->setToolTip(QStringLiteral("Actualizar"));
    const MoveButtons moves = moveButtons(this);
    btnEnviar = moves.send;
    btnEnviarTodos = moves.sendAll;
    btnRetornar = moves.giveBack;
    btnRetornarTodos = moves.giveBackAll;
    for (QPushButton* b : {btnAgregar, btnGuardar, btnCancelar, btnOperar, btnActualizar, btnEnviar,
                           btnEnviarTodos, btnRetornar, btnRetornarTodos})
        b->setAutoDefault(false);

    auto* left = new QWidget(this);
    auto* lh = new QHBoxLayout(left);
    lh->setContentsMargins(0, 0, 0, 0);
    auto* lv = new QVBoxLayout;
    lv->addWidget(G1, 1);
    lv->addWidget(lblRegistros1);
    lh->addLayout(lv, 1);
    // The move buttons stand between the two grids, beside the left one.
    lh->addLayout(
        moveButtonColumn({btnActualizar, btnEnviar, btnEnviarTodos, btnRetornar, btnRetornarTodos}));
    auto* right = new QWidget(this);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(G2, 1);
    rv->addWidget(lblRegistros2);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    body()->addWidget(header);
    body()->addWidget(splitter, 1);

    // Each header control is bound to its field in Qbajas, the lookup boxes to the lookup fields
    // built in buildDatasets.
    ui::bindEdit(edCODIGOBAJAS, Qbajas, QStringLiteral("CODIGOBAJAS"));
    ui::bindDate(edFECHA, Qbajas, QStringLiteral("FECHA"));
    ui::bindCheck(chkOPERADO, Qbajas, QStringLiteral("OPERADO"));
    ui::bindEdit(edEMPLEADO, Qbajas, QStringLiteral("EMPLEADO"));
    ui::bindLookup(cbEMPLEADO, Qbajas, QStringLiteral("bEMPLEADO"));
    ui::bindEdit(edUNIDADOPERATIVA, Qbajas, QStringLiteral("UNIDADOPERATIVA"));
    ui::bindLookup(cbUNIDADOPERATIVA, Qbajas, QStringLiteral("bUNIDADOPERATIVA"));
    ui::bindMemo(mmJUSTIFICACION, Qbajas, QStringLiteral("JUSTIFICACION"));
    ui::bindEdit(edCODTARJETA, Qbajas, QStringLiteral("CODTARJETA"));

    // Every change of the card box looks the card up; LocateCard skips a repeat of the text
    // already looked up.
    connect(edCODTARJETA, &QLineEdit::textChanged, this,
            ui::guard([this](const QString& text) { LocateCard(text); }));
    // Save and Cancel follow the header's editing state.
    connect(Qbajas, &Dataset::stateChanged, this, [this] { showEditState(); });
    for (Dataset* ds : {Dtar, QDBajas}) {
        // The counts follow every reset, insert or removal in either line list.
        connect(ds, &Dataset::dataReset, this, [this] { showCounts(); });
        connect(ds, &Dataset::rowInserted, this, [this] { showCounts(); });
        connect(ds, &Dataset::rowRemoved, this, [this] { showCounts(); });
    }

    connect(btnAgregar, &QPushButton::clicked, this, ui::guard([this] { Agregar(); }));
    connect(btnGuardar, &QPushButton::clicked, this, ui::guard([this] { Guardar(); }));
    connect(btnCancelar, &QPushButton::clicked, this, ui::guard([this] { Cancelar(); }));
    connect(btnOperar, &QPushButton::clicked, this, ui::guard([this] { Operar(); }));
    connect(btnActualizar, &QPushButton::clicked, this, ui::guard([this] { RefreshDisposalLists(); }));
    connect(btnEnviar, &QPushButton::clicked, this, ui::guard([this] { Enviar(); }));
    connect(btnEnviarTodos, &QPushButton::clicked, this, ui::guard([this] { EnviarTodos(); }));
    connect(btnRetornar, &QPushButton::clicked, this, ui::guard([this] { Retornar(); }));
    connect(btnRetornarTodos, &QPushButton::clicked, this, ui::guard([this] { RetornarTodos(); }));
}

// The lookup sources open before the documents that look them up, and each master before its
// detail.
void TFBajas::openDatasets()
{
    QEmp->open();
    QUni->open();
    Qbajas->open();
    QTar->open();
    Dtar->open();
    QDBajas->open();
}

void TFBajas::closing()
{
    // Discarding a new document empties the card box; that is no search for a card.
    disconnect(edCODTARJETA, nullptr, this, nullptr);
    // Details are cancelled and closed before their masters: QDBajas before Qbajas, Dtar before
    // QTar.
    for (Dataset* ds : {QDBajas, Dtar, QTar, Qbajas}) {
        ds->cancel();
        ds->close();
    }
    QUni->close();
    QEmp->close();
}

int TFBajas::documentNumber() const
{
    // 0 when there is no document, the same code a line gets when it is saved without one.
    return hasDocument() ? Qbajas->value(QStringLiteral("CODIGOBAJAS")).toInt() : 0;
}

bool TFBajas::hasDocument() const
{
    return Qbajas->isOpen() && Qbajas->currentRow() >= 0;
}

void TFBajas::showEditState()
{
    // Save and Cancel are shown as pending only while the header is being edited.
    showSavePending(Qbajas->isEditing(), {btnGuardar, btnCancelar});
}

void TFBajas::showCounts()
{
    lblRegistros1->setText(countText(Dtar));
    lblRegistros2->setText(countText(QDBajas));
}

void TFBajas::saveHeader()
{
    // The check for another open document and the insert go together.
    Transaction t(DM1->CNN);
    Qbajas->post();
    t.commit();
}

void TFBajas::LocateCard(const QString& text)
{
    // The same text is skipped only while QTar is open, so the first lookup after opening still
    // runs.
    if (text == m_lastCardText && QTar->isOpen())
        return;
    m_lastCardText = text;
    bool ok = false;
    // Spaces around the number are ignored; empty text or text that is not a whole number gives a
    // null parameter, which matches no card, so the warning shows.
    const qlonglong card = text.trimmed().toLongLong(&ok);
    QTar->setParam(QStringLiteral("CODIGO"), ok ? QVariant(card) : QVariant());
    QTar->requery();
    lblTarjeta->setText(QTar->isEmpty() ? kNoCard : QString());
    // A document holds the lines of one card only: another card starts the choice again.
    if (QDBajas->isOpen() && !QDBajas->isEmpty()) {
        DisposalDocument(DM1->CNN).unchooseAll();
        QDBajas->requery();
    }
}

void TFBajas::Agregar()
{
    // Unsaved changes to the header block a new document.
    if (Qbajas->isEditing()) {
        ui::ShowAppMessage(kSaveFirst);
        return;
    }
    // Only one open document is allowed: a present row is refused with DisposalDocument's own
    // message.
    if (hasDocument()) {
        ui::ShowAppMessage(DisposalDocument::kOnlyOneOpen);
        return;
    }
    Qbajas->append();
    // Focus goes to the card box, since the card decides employee and unit.
    edCODTARJETA->setFocus();
}

void TFBajas::Guardar()
{
    if (!Qbajas->isEditing())
        return;
    // The header is saved only when the typed card was found; otherwise the user is asked to type
    // one.
    if (QTar->isOpen() && !QTar->isEmpty())
        saveHeader();
    else
        ui::ShowAppMessage(kNoCardToSave);
}

void TFBajas::Cancelar()
{
    // Does nothing unless the header is being edited.
    if (Qbajas->isEditing())
        Qbajas->cancel();
}

void TFBajas::Enviar()
{
    sendLines(true);
}

void TFBajas::EnviarTodos()
{
    sendLines(false);
}

void TFBajas::Retornar()
{
    returnLines(true);
}

void TFBajas::RetornarTodos()
{
    returnLines(false);
}

// currentOnly sends the highlighted line; otherwise chooseCard sends every line of the card shown
// in QTar.
void TFBajas::sendLines(bool currentOnly)
{
    // A cell still being edited is written into the dataset before anything is checked.
    commitGridEditor(G1);
    // Nothing happens with no lines on the left or no document; a header still being edited is
    // saved first so its lines have a code.
    if (!Dtar->isOpen() || Dtar->isEmpty() || !hasDocument())
        return;
    Dtar->checkBrowseMode();
    if (Qbajas->isEditing())
        saveHeader();
    DisposalDocument rules(DM1->CNN);
    // "All" is every line the list holds, read into the grid or not.
    if (currentOnly)
        rules.chooseLines(documentNumber(), currentLine(Dtar));
    else
        rules.chooseCard(documentNumber(), QTar->value(QStringLiteral("CODTARJETA")).toLongLong());
    RefreshDisposalLists();
}

// Lines on the right already belong to a saved document, so no header is saved here; "all" returns
// every line of the document's code.
void TFBajas::returnLines(bool currentOnly)
{
    // A cell still being edited is written into the dataset before anything is checked.
    commitGridEditor(G2);
    if (!QDBajas->isOpen() || QDBajas->isEmpty())
        return;
    QDBajas->checkBrowseMode();
    DisposalDocument rules(DM1->CNN);
    if (currentOnly)
        rules.unchooseLines(currentLine(QDBajas));
    else
        rules.unchooseDocument(Qbajas->value(QStringLiteral("CODIGOBAJAS")).toInt());
    RefreshDisposalLists();
}

// Edits left open in either grid are saved before both lists are read again.
void TFBajas::RefreshDisposalLists()
{
    commitGridEditor(G1);
    commitGridEditor(G2);
    if (Dtar->isEditing())
        Dtar->post();
    if (QDBajas->isEditing())
        QDBajas->post();
    Dtar->requery();
    QDBajas->requery();
}

// Does nothing without a document or unless the user confirms; edits left open in either grid are
// closed before the document is operated with today's date.
void TFBajas::Operar()
{
    if (!hasDocument())
        return;
    if (ui::ShowAppMessage(kConfirm, ui::Buttons::OkCancel, ui::Icon::Question) != ui::Answer::Ok)
        return;
    commitGridEditor(G1);
    commitGridEditor(G2);
    Dtar->checkBrowseMode();
    QDBajas->checkBrowseMode();
    Database& db = DM1->CNN;
    bool headerSaved = false;
    try {
        // The lines, the document and its header changes are saved together or not at all.
        Transaction t(db);
        if (Qbajas->isEditing()) {
            Qbajas->post();
            headerSaved = true;
        }
        DisposalDocument(db).operate(documentNumber(), QDate::currentDate());
        t.commit();
    } catch (...) {
        // If anything fails after the header was posted, the header is read again before the error
        // goes on, so the form shows what the database holds.
        if (headerSaved)
            ui::guarded([this] { Qbajas->requery(); });
        throw;
    }
    // After success the header and both line lists are read again to show what the operation left.
    Qbajas->requery();
    Dtar->requery();
    QDBajas->requery();
    ui::ShowAppMessage(QStringLiteral("Hecho"));
}

} // namespace velmora
