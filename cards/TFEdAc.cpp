/*
 * Edits the asset lines of one detail code through the dataset `DTAR`, with form widgets bound to
 * its fields and buttons that save, add, delete, pick dates and generate codes. The caller sets
 * `codigodetalle`, and `codtarjeta` for new rows, before showing the dialog. `showEvent` then
 * reopens `DTAR` with `codigodetalle` as its parameter, and `hideEvent` closes it. Every save goes
 * through `codeAndSave`, which rebuilds `CODIGO` before posting. The calculated fields `cIMPORTE`
 * and `cImporteTotal` come from `cardrules`, and `beforePost` copies `cIMPORTE` into the stored
 * `IMPORTE`.
 */
#include "cards/TFEdAc.h"

#include "app/TFMain.h"
#include "cards/CardRules.h"
#include "catalogues/TFClas.h"
#include "data/DM1.h"
#include "data/Session.h"
#include "data/Dates.h"
#include "ui/AppMessage.h"
#include "ui/FieldBinding.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Four- and two-decimal display formats, passed to `setFieldFormat` for the money fields.
const QString kMoney4 = QStringLiteral("###,##0.0000");
const QString kMoney2 = QStringLiteral("###,##0.00");

// Limits what is typed into a box without cutting what the box shows (the boxes show formatted
// amounts longer than what may be typed).
class TypedLengthLimit : public QObject
{
public:
    // The filter is created as a child of the edit, so it is deleted with the edit and callers
    // need not keep the pointer.
    TypedLengthLimit(QLineEdit* edit, int limit) : QObject(edit), m_edit(edit), m_limit(limit)
    {
        edit->installEventFilter(this);
    }

protected:
    // Only printable keys without Ctrl or Alt can be swallowed, so navigation, Backspace and
    // shortcuts always pass. A key is blocked when nothing is selected and the box already holds
    // `m_limit` characters. With a limit of 8, a ninth digit after "12345678" is dropped, but
    // typing over a selection still replaces it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        const QString t = ke->text();
        if (t.isEmpty() || !t.at(0).isPrint() || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        return !m_edit->hasSelectedText() && m_edit->text().size() >= m_limit;
    }

private:
    QLineEdit* m_edit;
    int m_limit;
};

// Puts the caption above the control. With `extra`, the control and `extra` share a row and only
// the control stretches. The label's buddy is the control, so clicking or a mnemonic in the
// caption reaches it.
QWidget* labelled(const QString& caption, QWidget* control, QWidget* extra = nullptr)
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* label = new QLabel(caption, box);
    label->setBuddy(control);
    v->addWidget(label);
    if (extra) {
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(control, 1);
        h->addWidget(extra);
        v->addLayout(h);
    } else {
        v->addWidget(control);
    }
    return box;
}

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TFEdAc::TFEdAc(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEdAc"));
    setWindowTitle(QStringLiteral("Edición de activos"));
    setModal(true);
    buildDataset();
    buildForm();
}

TFEdAc::~TFEdAc() = default;

TFEdAc* TFEdAc::instance()
{
    static QPointer<TFEdAc> one;
    if (!one)
        one = new TFEdAc(TFMain::instance());
    return one;
}

// The query selects the lines of one detail code. `:CODDETALLE` is set from `codigodetalle` in
// `showEvent`, not here.
void TFEdAc::buildDataset()
{
    DTAR =
        Dataset::make(DM1->CNN, "DTAR", QStringLiteral("select * from DTRESP where CODDETALLE = :CODDETALLE"),
                      this, QStringLiteral("DTRESP"));
    for (const char* f : {"CODCLASI", "DESCRIPCION", "LOCALIZACION"})
        DTAR->setFieldUpperCase(QString::fromLatin1(f));
    for (const char* f : {"COSTO", "IMPORTE", "DeprecAcum", "RevalAcum", "DeprecAnterior"})
        DTAR->setFieldFormat(QString::fromLatin1(f), kMoney4);
    DTAR->setFieldFormat(QStringLiteral("VALORRESCATE"), kMoney2);
    DTAR->setFieldFormat(QStringLiteral("ImporteNeto"), kMoney2);
    // `bCLASIFICACION` shows the `CLASIFICACION` of the `DM1->CLAS` row whose `CODIGO` equals this
    // row's `CODCLASI`, and the combo box is bound to it.
    DTAR->addLookupField(QStringLiteral("bCLASIFICACION"), QStringLiteral("CODCLASI"), DM1->CLAS,
                         QStringLiteral("CODIGO"), QStringLiteral("CLASIFICACION"), 75);
    // Recomputed from `CANTIDAD` and `COSTO` by `cardrules::lineAmount` and returned as the
    // `Money`'s integer units, so no rounding through floating point happens here.
    DTAR->addCalculatedField(QStringLiteral("cIMPORTE"), FieldType::Money, [](const Dataset& ds, int row) {
        const Money m = cardrules::lineAmount(ds.valueAt(row, QStringLiteral("CANTIDAD")),
                                              ds.valueAt(row, QStringLiteral("COSTO")));
        return QVariant::fromValue<qlonglong>(m.units());
    });
    // The line amount is combined with `RevalAcum`, `DeprecAcum` and `DeprecAnterior` by
    // `cardrules::lineTotal`. It is never stored and is only shown in the read-only
    // `edImporteTotal`.
    DTAR->addCalculatedField(
        QStringLiteral("cImporteTotal"), FieldType::Money, [](const Dataset& ds, int row) {
            const Money amount = cardrules::lineAmount(ds.valueAt(row, QStringLiteral("CANTIDAD")),
                                                       ds.valueAt(row, QStringLiteral("COSTO")));
            const Money total = cardrules::lineTotal(amount, ds.valueAt(row, QStringLiteral("RevalAcum")),
                                                     ds.valueAt(row, QStringLiteral("DeprecAcum")),
                                                     ds.valueAt(row, QStringLiteral("DeprecAnterior")));
            return QVariant::fromValue<qlonglong>(total.units());
        });
    DTAR->setFieldFormat(QStringLiteral("cIMPORTE"), kMoney4);
    DTAR->setFieldFormat(QStringLiteral("cImporteTotal"), kMoney4);

    // Defaults for a row added by `Agregar`. `CODTARJETA` is taken from the `codtarjeta` member at
    // the moment of insertion, so it must already hold the card being edited.
    DTAR->afterInsert = [this](Dataset& ds) {
        ds.setValue(QStringLiteral("CODTARJETA"), codtarjeta);
        ds.setValue(QStringLiteral("FUNGIBLE"), false);
        ds.setValue(QStringLiteral("DEPRECIABLE"), true);
        ds.setValue(QStringLiteral("OPERADO"), false);
        ds.setValue(QStringLiteral("CANTIDAD"), 1);
        for (const char* f :
             {"COSTO", "IMPORTE", "VALORRESCATE", "DeprecAcum", "RevalAcum", "ImporteNeto", "DeprecAnterior"})
            ds.setMoney(QString::fromLatin1(f), Money());
        ds.setValue(QStringLiteral("PORDEPREC"), 0.0);
        ds.setValue(QStringLiteral("CAMBIO"), false);
        ds.setValue(QStringLiteral("RETIRADO"), false);
        ds.setValue(QStringLiteral("CODIGORETIRO"), 0);
        ds.setValue(QStringLiteral("FECHAINGRESO"), QDate::currentDate());
    };
    // Copying the calculated amount keeps the stored `IMPORTE` in step with `CANTIDAD` and `COSTO`
    // as they stand at save time.
    DTAR->beforePost = [](Dataset& ds) {
        ds.setValue(QStringLiteral("IMPORTE"), ds.value(QStringLiteral("cIMPORTE")));
        // A fungible asset is never depreciable.
        if (ds.boolean(QStringLiteral("FUNGIBLE")))
            ds.setValue(QStringLiteral("DEPRECIABLE"), false);
    };
}

void TFEdAc::buildForm()
{
    edCODIGO = lineEdit(this, "edCODIGO");
    // With click focus only, Tab skips the code box. The code is normally filled by
    // `GenerateAssetCode`.
    edCODIGO->setFocusPolicy(Qt::ClickFocus);
    edDESCRIPCION = lineEdit(this, "edDESCRIPCION");
    edLOCALIZACION = lineEdit(this, "edLOCALIZACION");
    edCODCLASI = lineEdit(this, "edCODCLASI");
    // Like `edCODIGO`, the classification code box is left out of the Tab chain. The
    // classification is usually chosen in the combo box.
    edCODCLASI->setFocusPolicy(Qt::ClickFocus);
    cbCLASIFICACION = new QComboBox(this);
    cbCLASIFICACION->setObjectName(QStringLiteral("cbCLASIFICACION"));
    cbCLASIFICACION->setMinimumContentsLength(30);
    edCANTIDAD = lineEdit(this, "edCANTIDAD");
    edCOSTO = lineEdit(this, "edCOSTO");
    edIMPORTE = lineEdit(this, "edIMPORTE");
    edIMPORTE->setReadOnly(true);
    chkFUNGIBLE = new QCheckBox(QStringLiteral("FUNGIBLE"), this);
    chkFUNGIBLE->setObjectName(QStringLiteral("chkFUNGIBLE"));
    chkDEPRECIABLE = new QCheckBox(QStringLiteral("DEPRECIABLE"), this);
    chkDEPRECIABLE->setObjectName(QStringLiteral("chkDEPRECIABLE"));
    chkOPERADO = new QCheckBox(QStringLiteral("OPERADO"), this);
    chkOPERADO->setObjectName(QStringLiteral("chkOPERADO"));
    // `OPERADO` is display only: no focus and mouse clicks pass through, so the user cannot toggle
    // it. `Eliminar` reads it to refuse deleting such a line.
    chkOPERADO->setFocusPolicy(Qt::NoFocus);
    chkOPERADO->setAttribute(Qt::WA_TransparentForMouseEvents);
    edPORDEPREC = lineEdit(this, "edPORDEPREC");
    edVALORRESCATE = lineEdit(this, "edVALORRESCATE");
    edFECHAINGRESO = lineEdit(this, "edFECHAINGRESO");
    edDEPRECDESDE = lineEdit(this, "edDEPRECDESDE");
    auto calendarButton = [this](const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(Qt::DownArrow);
        b->setToolTip(QStringLiteral("Calendario"));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnCalFECHAINGRESO = calendarButton("btnCalFECHAINGRESO");
    btnCalDEPRECDESDE = calendarButton("btnCalDEPRECDESDE");
    mmNOTAS = new QPlainTextEdit(this);
    mmNOTAS->setObjectName(QStringLiteral("mmNOTAS"));
    // Tab moves to the next field instead of inserting a tab character, so the Tab chain continues
    // past the notes.
    mmNOTAS->setTabChangesFocus(true);
    mmNOTAS->setMaximumHeight(70);
    edDeprecAcum = lineEdit(this, "edDeprecAcum");
    edRevalAcum = lineEdit(this, "edRevalAcum");
    edImporteNeto = lineEdit(this, "edImporteNeto");
    edDeprecAnterior = lineEdit(this, "edDeprecAnterior");
    edImporteTotal = lineEdit(this, "edImporteTotal");
    edImporteTotal->setReadOnly(true);
    // The accumulated-value boxes can be reached by mouse but are skipped by Tab.
    for (QLineEdit* e : {edDeprecAcum, edRevalAcum, edImporteNeto, edDeprecAnterior, edImporteTotal})
        e->setFocusPolicy(Qt::ClickFocus);
    // Typing in these three boxes stops at 8 characters, while the formatted text they display may
    // be longer.
    for (QLineEdit* e : {edDeprecAcum, edRevalAcum, edImporteNeto})
        new TypedLengthLimit(e, 8);
    for (QLineEdit* e : {edCANTIDAD, edCOSTO, edIMPORTE, edPORDEPREC, edVALORRESCATE, edDeprecAcum,
                         edRevalAcum, edImporteNeto, edDeprecAnterior, edImporteTotal})
        e->setAlignment(Qt::AlignRight);

    lblNota = new QLabel(QStringLiteral("*** Un bien FUNGIBLE NO PUDE SER DEPRECIABLE. ***"), this);
    lblNota->setObjectName(QStringLiteral("lblNota"));
    lblNota->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnAceptar = button(QStringLiteral("Aceptar"), "btnAceptar");
    // As the default button, Enter in a line edit triggers `Aceptar`.
    btnAceptar->setDefault(true);
    btnAgregar = button(QStringLiteral("&Agregar"), "btnAgregar");
    btnCancelar = button(QStringLiteral("Cancelar"), "btnCancelar");
    btnEliminar = button(QStringLiteral("Eliminar"), "btnEliminar");
    btnGenerar = button(QStringLiteral("Generar Código"), "btnGenerar");
    btnGenerar->setToolTip(QStringLiteral("Genera el código automáticamente"));
    btnCrearModificar = button(QStringLiteral("Crear/Modificar"), "btnCrearModificar");

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->addWidget(labelled(QStringLiteral("CODIGO"), edCODIGO, btnGenerar), 0, 0, 1, 2);
    grid->addWidget(labelled(QStringLiteral("DESCRIPCION"), edDESCRIPCION), 1, 0, 1, 4);
    grid->addWidget(labelled(QStringLiteral("LOCALIZACION"), edLOCALIZACION), 2, 0, 1, 4);
    grid->addWidget(labelled(QStringLiteral("COD. CLASIF."), edCODCLASI), 3, 0);
    grid->addWidget(labelled(QStringLiteral("NOMBRE CLASIFICACIÓN"), cbCLASIFICACION, btnCrearModificar), 3,
                    1, 1, 3);
    grid->addWidget(labelled(QStringLiteral("CANTIDAD"), edCANTIDAD), 4, 0);
    grid->addWidget(labelled(QStringLiteral("COSTO"), edCOSTO), 4, 1);
    grid->addWidget(labelled(QStringLiteral("IMPORTE"), edIMPORTE), 4, 2);
    auto* flags = new QHBoxLayout;
    flags->addWidget(chkFUNGIBLE);
    flags->addWidget(chkDEPRECIABLE);
    flags->addWidget(chkOPERADO);
    flags->addStretch(1);
    grid->addLayout(flags, 5, 0, 1, 4);
    grid->addWidget(labelled(QStringLiteral("% DEPRECIACIÓN"), edPORDEPREC), 6, 0);
    grid->addWidget(labelled(QStringLiteral("VALOR DE RESCATE"), edVALORRESCATE), 6, 1);
    grid->addWidget(labelled(QStringLiteral("Fecha ingreso"), edFECHAINGRESO, btnCalFECHAINGRESO), 6, 2);
    grid->addWidget(labelled(QStringLiteral("¿Depreciación desde?"), edDEPRECDESDE, btnCalDEPRECDESDE), 6, 3);
    grid->addWidget(labelled(QStringLiteral("MAS DETALLES"), mmNOTAS), 7, 0, 1, 4);
    // Equal stretch keeps the four columns the same width as the dialog resizes.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);

    auto* values = new QGroupBox(this);
    values->setObjectName(QStringLiteral("gbValores"));
    auto* vg = new QGridLayout(values);
    vg->addWidget(labelled(QStringLiteral("Deprec. Acumulada"), edDeprecAcum), 0, 0);
    vg->addWidget(labelled(QStringLiteral("Revaluaciones"), edRevalAcum), 0, 1);
    vg->addWidget(labelled(QStringLiteral("Importe neto"), edImporteNeto), 0, 2);
    vg->addWidget(labelled(QStringLiteral("Monto de la depreciación anterior"), edDeprecAnterior), 1, 0, 1,
                  2);
    vg->addWidget(labelled(QStringLiteral("Importe total"), edImporteTotal), 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnEliminar);
    buttons->addStretch(1);
    buttons->addWidget(btnAceptar);
    buttons->addWidget(btnAgregar);
    buttons->addWidget(btnCancelar);

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addWidget(values);
    main->addWidget(lblNota, 0, Qt::AlignHCenter);
    main->addLayout(buttons);

    // The chain starts at the description, where `showEvent` puts focus. It leaves out the
    // click-focus boxes and the unfocusable `OPERADO` and calendar buttons, and ends at
    // `btnGenerar`.
    setTabOrder(edDESCRIPCION, edLOCALIZACION);
    setTabOrder(edLOCALIZACION, cbCLASIFICACION);
    setTabOrder(cbCLASIFICACION, btnCrearModificar);
    setTabOrder(btnCrearModificar, edCANTIDAD);
    setTabOrder(edCANTIDAD, edCOSTO);
    setTabOrder(edCOSTO, edIMPORTE);
    setTabOrder(edIMPORTE, chkFUNGIBLE);
    setTabOrder(chkFUNGIBLE, chkDEPRECIABLE);
    setTabOrder(chkDEPRECIABLE, edPORDEPREC);
    setTabOrder(edPORDEPREC, edVALORRESCATE);
    setTabOrder(edVALORRESCATE, edFECHAINGRESO);
    setTabOrder(edFECHAINGRESO, edDEPRECDESDE);
    setTabOrder(edDEPRECDESDE, mmNOTAS);
    setTabOrder(mmNOTAS, btnAceptar);
    setTabOrder(btnAceptar, btnAgregar);
    setTabOrder(btnAgregar, btnCancelar);
    setTabOrder(btnCancelar, btnEliminar);
    setTabOrder(btnEliminar, btnGenerar);

    // `edIMPORTE` and `edImporteTotal` are bound to calculated fields and were made read-only
    // above. `edCODCLASI` and `cbCLASIFICACION` both edit `CODCLASI`, one directly and one through
    // the lookup.
    ui::bindEdit(edCODIGO, DTAR, QStringLiteral("CODIGO"));
    ui::bindEdit(edDESCRIPCION, DTAR, QStringLiteral("DESCRIPCION"));
    ui::bindEdit(edLOCALIZACION, DTAR, QStringLiteral("LOCALIZACION"));
    ui::bindEdit(edCODCLASI, DTAR, QStringLiteral("CODCLASI"));
    ui::bindLookup(cbCLASIFICACION, DTAR, QStringLiteral("bCLASIFICACION"));
    ui::bindEdit(edCANTIDAD, DTAR, QStringLiteral("CANTIDAD"));
    ui::bindEdit(edCOSTO, DTAR, QStringLiteral("COSTO"));
    ui::bindEdit(edIMPORTE, DTAR, QStringLiteral("cIMPORTE"));
    ui::bindCheck(chkFUNGIBLE, DTAR, QStringLiteral("FUNGIBLE"));
    ui::bindCheck(chkDEPRECIABLE, DTAR, QStringLiteral("DEPRECIABLE"));
    ui::bindCheck(chkOPERADO, DTAR, QStringLiteral("OPERADO"));
    ui::bindEdit(edPORDEPREC, DTAR, QStringLiteral("PORDEPREC"));
    ui::bindEdit(edVALORRESCATE, DTAR, QStringLiteral("VALORRESCATE"));
    ui::bindDate(edFECHAINGRESO, DTAR, QStringLiteral("FECHAINGRESO"));
    ui::bindDate(edDEPRECDESDE, DTAR, QStringLiteral("DEPRECDESDE"));
    ui::bindMemo(mmNOTAS, DTAR, QStringLiteral("NOTAS"));
    ui::bindEdit(edDeprecAcum, DTAR, QStringLiteral("DeprecAcum"));
    ui::bindEdit(edRevalAcum, DTAR, QStringLiteral("RevalAcum"));
    ui::bindEdit(edImporteNeto, DTAR, QStringLiteral("ImporteNeto"));
    ui::bindEdit(edDeprecAnterior, DTAR, QStringLiteral("DeprecAnterior"));
    ui::bindEdit(edImporteTotal, DTAR, QStringLiteral("cImporteTotal"));

    connect(btnAceptar, &QPushButton::clicked, this, ui::guard([this] { Aceptar(); }));
    connect(btnAgregar, &QPushButton::clicked, this, ui::guard([this] { Agregar(); }));
    connect(btnCancelar, &QPushButton::clicked, this, ui::guard([this] { Cancelar(); }));
    connect(btnEliminar, &QPushButton::clicked, this, ui::guard([this] { Eliminar(); }));
    connect(btnGenerar, &QPushButton::clicked, this, ui::guard([this] { GenerateAssetCode(); }));
    connect(btnCrearModificar, &QPushButton::clicked, this, ui::guard([this] { CrearModificar(); }));
    connect(btnCalFECHAINGRESO, &QToolButton::clicked, this,
            ui::guard([this] { pickDate(btnCalFECHAINGRESO, QStringLiteral("FECHAINGRESO")); }));
    connect(btnCalDEPRECDESDE, &QToolButton::clicked, this,
            ui::guard([this] { pickDate(btnCalDEPRECDESDE, QStringLiteral("DEPRECDESDE")); }));
}

// Only non-spontaneous shows, the ones the program requests, are centred. A show coming from the
// window system keeps the position.
void TFEdAc::showEvent(QShowEvent* event)
{
    // Centred on the screen, wherever the main window stands.
    if (!event->spontaneous())
        if (QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    QDialog::showEvent(event);
    // Closing first lets a new `codigodetalle` take effect and discards any state left from the
    // previous opening.
    ui::guarded([this] {
        DTAR->close();
        DTAR->setParam(QStringLiteral("CODDETALLE"), codigodetalle);
        DTAR->open();
    });
    edDESCRIPCION->setFocus();
}

void TFEdAc::hideEvent(QHideEvent* event)
{
    // Whatever closed the dialog, what was not saved is dropped.
    DTAR->close();
    QDialog::hideEvent(event);
}

// Escape and `Cancelar` both end here. A pending edit is cancelled explicitly before the dialog
// closes.
void TFEdAc::reject()
{
    if (DTAR->isEditing())
        DTAR->cancel();
    QDialog::reject();
}

// Does nothing without an open dataset and a current row. The code is built from the
// classification code text, the detail code and the entry date, and the row is put into edit mode
// if needed.
void TFEdAc::GenerateAssetCode()
{
    if (!DTAR->isOpen() || DTAR->currentRow() < 0)
        return;
    const QString code = cardrules::assetCode(DTAR->text(QStringLiteral("CODCLASI")),
                                              DTAR->value(QStringLiteral("CODDETALLE")),
                                              DTAR->value(QStringLiteral("FECHAINGRESO")));
    if (!DTAR->isEditing())
        DTAR->edit();
    DTAR->setValue(QStringLiteral("CODIGO"), code);
}

// Each pass regenerates the code and posts, and `beforePost` runs on every post. Since
// `GenerateAssetCode` opens an edit whenever a row is current, the second pass always posts again,
// with the code rebuilt from the values as they stand after the first post.
void TFEdAc::codeAndSave()
{
    for (int pass = 0; pass < 2; ++pass) {
        GenerateAssetCode();
        if (DTAR->isEditing())
            DTAR->post();
    }
}

// With no open dataset or no current row, the dialog is accepted without saving.
void TFEdAc::Aceptar()
{
    // A refused save keeps the dialog open with the typed values, the error already shown.
    if (DTAR->isOpen() && DTAR->currentRow() >= 0 && !ui::guarded([this] { codeAndSave(); }))
        return;
    accept();
}

// The current row is saved first, and a failed save leaves it in place without adding a row.
// `append` then triggers the `afterInsert` defaults.
void TFEdAc::Agregar()
{
    if (!DTAR->isOpen())
        return;
    if (DTAR->currentRow() >= 0 && !ui::guarded([this] { codeAndSave(); }))
        return;
    DTAR->append();
    edDESCRIPCION->setFocus();
}

void TFEdAc::Cancelar()
{
    reject();
}

// A line marked `OPERADO` is only reported and never removed. Whether the line is refused,
// confirmed or the confirmation is cancelled, the dialog then closes through `accept()`.
void TFEdAc::Eliminar()
{
    if (DTAR->isOpen() && DTAR->currentRow() >= 0) {
        if (DTAR->boolean(QStringLiteral("OPERADO"))) {
            ui::ShowAppMessage(QStringLiteral("No se puede eliminar un artículo operado..."));
        } else if (ui::ShowAppMessage(
                       QStringLiteral("Confirme que desea eliminar el artículo seleccionado por favor..."),
                       ui::Buttons::OkCancel, ui::Icon::Question) == ui::Answer::Ok) {
            ui::guarded([this] { DTAR->remove(); });
        }
    }
    accept();
}

// Does nothing unless `ui::permitted(8)` holds.
void TFEdAc::CrearModificar()
{
    if (!ui::permitted(8))
        return;
    // The classification list edits the data module's CLAS, which the drop-down lists.
    ui::execDialog(TFClas::instance());
}

// Opens a popup calendar below the button, deleted when closed, with the field's stored date
// selected or today if that date is invalid. Its right edge lines up with the button's: for a
// button 20 wide and a calendar 250 wide, the offset is 20 − 250 = −230 from the button's left.
void TFEdAc::pickDate(QToolButton* button, const QString& field)
{
    if (!DTAR->isOpen() || DTAR->currentRow() < 0)
        return;
    auto* calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("calendario"));
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setLocale(QLocale(QLocale::Spanish));
    calendar->setGridVisible(true);
    const QDate current = dates::dateFromStored(DTAR->value(field));
    calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    // A click or Enter on a day writes that date into the field and closes the popup.
    auto choose = ui::guard([this, calendar, field](QDate date) {
        calendar->close();
        DTAR->setValue(field, date);
    });
    connect(calendar, &QCalendarWidget::clicked, this, choose);
    connect(calendar, &QCalendarWidget::activated, this, choose);
    calendar->adjustSize();
    calendar->move(button->mapToGlobal(QPoint(button->width() - calendar->width(), button->height())));
    calendar->show();
}

} // namespace velmora
