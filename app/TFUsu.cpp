/*
 * The employees' user window: a form bound to the shared users dataset, with data boxes,
 * permission check boxes spread over notebook pages, save/cancel/navigation buttons and a status
 * label that blinks while a record is being edited. Typing goes through the field bindings into
 * the dataset, and the dataset's state and current-record signals drive the status text, the blink
 * timer and the clearing of the password box. The password box is not bound: its text is held in
 * m_password and only stored, hashed, in beforePost or in closing. The beforePost hook is
 * installed on the dataset in the constructor and removed in closing.
 */
#include "app/TFUsu.h"

#include "app/TFMain.h"
#include "data/DM1.h"
#include "data/Passwords.h"
#include "ui/AppMessage.h"
#include "ui/FieldBinding.h"
#include "ui/PasswordBox.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Field names in the users record; the code is also what beforePost checks for duplicates.
const QString kCode = QStringLiteral("CODEMPLEADO");
const QString kPassword = QStringLiteral("Contrasenia");

// Shown in the empty password box of a user who has one: the stored hash is never shown.
const QString kStoredPassword = QStringLiteral("********");

// Changes only the Base role (the text background), so an edit box can be tinted grey when it
// loses focus and given back the normal base when it gains it.
void setBase(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
}

} // namespace

QColor TFUsu::leftBoxColor()
{
    return QColor(0xE1, 0xE0, 0xE1);
}

// Flags 2 to 18 have fixed captions; 24 and 35 give an empty caption; any other flag from 19 to 40
// reads "SIN ASIGNAR"; flag 1 and anything outside 1..40 give an empty string. Example: flag 20
// gives "SIN ASIGNAR", flag 35 gives "".
QString TFUsu::permissionCaption(int flag)
{
    switch (flag) {
    case 2:
        return QStringLiteral("Modificar datos generales de la empresa");
    case 3:
        return QStringLiteral("Acceder a la ventana de unidades, empleados y tarjetas");
    case 4:
        return QStringLiteral("Modificar / crear unidades operativas");
    case 5:
        return QStringLiteral("Modificar / crear empleados");
    case 6:
        return QStringLiteral("Imprimir los reporte de inventarios");
    case 7:
        return QStringLiteral("Imprimir las etiquetas en código de barras");
    case 8:
        return QStringLiteral("Modificar / crear categorías de artículos");
    case 9:
        return QStringLiteral("Modificar / crear artículos de las tarjetas de responsabilidad");
    case 10:
        return QStringLiteral("Modificar tarjetas de responsabilidad");
    case 11:
        return QStringLiteral("Acceder a la ventana de cambios de activos de tarjetas");
    case 12:
        return QStringLiteral("Acceder a la ventana de bajas de activos fijos");
    case 13:
        return QStringLiteral("Impresión de cambios de responsabilidad de activos");
    case 14:
        return QStringLiteral("Impresión de bajas de activos fijos");
    case 15:
        return QStringLiteral("Acceder a esta ventana a modificar permisos");
    case 16:
        return QStringLiteral("Modificar artículos luego de operados en tarjetas de Resp.");
    case 17:
        return QStringLiteral("Modificación en lote de activos");
    case 18:
        return QStringLiteral("Toma física de inventario");
    case 24:
    case 35:
        return QString();
    default:
        return flag >= 18 && flag <= 40 ? QStringLiteral("SIN ASIGNAR") : QString();
    }
}

// Flags 1 to 40 except 24 and 35, which get no check box: 10 + 9 + 8 + 9 + 2 = 38 boxes. The order
// within a page is the order on screen, so page 3 shows 31 to 33 before 25.
QList<QList<int>> TFUsu::pages()
{
    return {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
            {11, 12, 13, 14, 15, 16, 17, 18, 19},
            {20, 21, 22, 23, 31, 32, 33, 25},
            {26, 27, 28, 29, 30, 34, 36, 37, 38},
            {39, 40}};
}

TFUsu::TFUsu(QWidget* parent) : Tamdi(QStringLiteral("Empleados"), parent)
{
    setObjectName(QStringLiteral("TFUsu"));
    // The dataset is shared, not created here; every connection and the beforePost hook below
    // attach to it.
    m_ds = DM1->Emp1;

    // The user's data.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(6);
    // Caption in column 0 and box in column 1, which is the column given the spare width below.
    auto addRow = [&](const QString& caption, QWidget* box, int row) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(box);
        fields->addWidget(l, row, 0, Qt::AlignLeft | Qt::AlignTop);
        fields->addWidget(box, row, 1);
    };
    edCodigo = new QLineEdit(this);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->setToolTip(QStringLiteral("Código del empleado, deberían ser sus iniciales."));
    edCodigo->setMaximumWidth(120);
    edNombres = new QLineEdit(this);
    edNombres->setObjectName(QStringLiteral("edNombres"));
    mmDireccion = new QPlainTextEdit(this);
    mmDireccion->setObjectName(QStringLiteral("mmDireccion"));
    mmDireccion->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmDireccion->setFixedHeight(64);
    mmDireccion->setTabChangesFocus(true);
    edTelefonos = new QLineEdit(this);
    edTelefonos->setObjectName(QStringLiteral("edTelefonos"));
    edContrasenia = new QLineEdit(this);
    edContrasenia->setObjectName(QStringLiteral("edContrasenia"));
    ui::showPasswordAs(edContrasenia, u'*');
    edContrasenia->setToolTip(QStringLiteral("Contraseña del empleado seleccionado"));
    edContrasenia->setMaximumWidth(200);
    addRow(QStringLiteral("Código"), edCodigo, 0);
    addRow(QStringLiteral("Nombres"), edNombres, 1);
    addRow(QStringLiteral("Direccion"), mmDireccion, 2);
    addRow(QStringLiteral("Telefonos"), edTelefonos, 3);
    addRow(QStringLiteral("Contraseña"), edContrasenia, 4);
    fields->setColumnStretch(1, 1);
    // The password box gets no binding: its text stays in m_password until it is hashed on saving.
    ui::bindEdit(edCodigo, m_ds, kCode);
    ui::bindEdit(edNombres, m_ds, QStringLiteral("Nombres"));
    ui::bindMemo(mmDireccion, m_ds, QStringLiteral("Direccion"));
    ui::bindEdit(edTelefonos, m_ds, QStringLiteral("Telefonos"));

    // The permissions, page by page.
    auto* heading = new QLabel(QStringLiteral("Configuraciones de Seguridad del Empleado"), this);
    heading->setObjectName(QStringLiteral("lblSeguridad"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const QList<QList<int>> flagPages = pages();
    for (int p = 0; p < flagPages.size(); ++p) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet%1").arg(p + 1));
        auto* column = new QVBoxLayout(page);
        column->setSpacing(4);
        for (int flag : flagPages[p]) {
            QCheckBox* box = nullptr;
            // Flag 1 binds the ACTIVO field; every other flag binds PERMISO<flag>, e.g. flag 7
            // gives chkPERMISO7 on field PERMISO7.
            if (flag == 1) {
                box = new QCheckBox(QStringLiteral("Empleado Activo"), page);
                box->setObjectName(QStringLiteral("chkACTIVO"));
                box->setToolTip(QStringLiteral("Casilla muy importante que si está desmarcada no permite el "
                                               "ingreso al empleado porque el "
                                               "sistema considera que ya no labora en la empresa"));
                ui::bindCheck(box, m_ds, QStringLiteral("ACTIVO"));
                chkActivo = box;
            } else {
                box = new QCheckBox(permissionCaption(flag), page);
                box->setObjectName(QStringLiteral("chkPERMISO%1").arg(flag));
                ui::bindCheck(box, m_ds, QStringLiteral("PERMISO%1").arg(flag));
                chkPermiso.insert(flag, box);
            }
            // Filtered so that Enter on a check box saves and Escape cancels (see eventFilter).
            box->installEventFilter(this);
            column->addWidget(box);
        }
        column->addStretch(1);
        PageControl1->addTab(page, QStringLiteral("Página %1").arg(p + 1));
    }

    // Buttons.
    auto makeButton = [this](const QString& text, const char* name, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
        return b;
    };
    btnGuardar = makeButton(QStringLiteral("&Guardar"), "btnGuardar",
                            QStringLiteral("Guardar los cambios realizados  (ENTER)"));
    // Guardar is the only default button; the others have autoDefault off, so they do not become
    // the default when they take focus.
    btnGuardar->setDefault(true);
    btnAnterior = makeButton(QStringLiteral("&Anterior"), "btnAnterior", QStringLiteral("Empleado anterior"));
    btnCancelar = makeButton(QStringLiteral("&Cancelar"), "btnCancelar",
                             QStringLiteral("Cancelar la edición de datos (ESCAPE)"));
    btnSiguiente =
        makeButton(QStringLiteral("&Siguiente"), "btnSiguiente", QStringLiteral("Siguiente empleado"));
    btnAdicionar =
        makeButton(QStringLiteral("Adicio&nar"), "btnAdicionar", QStringLiteral("Adicionar nuevo empleado"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnGuardar, btnAnterior, btnCancelar, btnSiguiente, btnAdicionar})
        buttons->addWidget(b);
    buttons->addStretch(1);

    lblEstado = new QLabel(this);
    lblEstado->setObjectName(QStringLiteral("lblEstado"));
    lblEstado->setAutoFillBackground(true);
    lblEstado->setFrameShape(QFrame::StyledPanel);
    lblEstado->setFrameShadow(QFrame::Sunken);
    lblEstado->setMinimumHeight(24);
    lblEstado->setFont(bold);

    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("panelDatos"));
    form->setMaximumWidth(760);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(12, 8, 12, 8);
    formLayout->addLayout(fields);
    formLayout->addSpacing(10);
    formLayout->addWidget(heading);
    formLayout->addWidget(PageControl1);
    formLayout->addSpacing(6);
    formLayout->addLayout(buttons);
    formLayout->addStretch(1);
    auto* centre = new QHBoxLayout;
    centre->addWidget(form, 1);
    centre->addStretch(0);
    body()->addLayout(centre, 1);
    body()->addWidget(lblEstado);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each timeout flips the label's background, so one yellow-and-back cycle takes a second.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { blink(); });

    connect(btnGuardar, &QPushButton::clicked, this, ui::guard([this] { GuardarClick(); }));
    connect(btnAnterior, &QPushButton::clicked, this, ui::guard([this] { AnteriorClick(); }));
    connect(btnCancelar, &QPushButton::clicked, this, ui::guard([this] { CancelarClick(); }));
    connect(btnSiguiente, &QPushButton::clicked, this, ui::guard([this] { SiguienteClick(); }));
    connect(btnAdicionar, &QPushButton::clicked, this, ui::guard([this] { AdicionarClick(); }));
    // Return in any single-line box saves; the address memo is left out.
    for (QLineEdit* e : {edCodigo, edNombres, edTelefonos, edContrasenia})
        connect(e, &QLineEdit::returnPressed, this, ui::guard([this] { GuardarClick(); }));
    // textEdited comes only from typing, not from clear(), so clearing the box never starts an
    // edit.
    connect(edContrasenia, &QLineEdit::textEdited, this,
            ui::guard([this](const QString& t) { passwordEdited(t); }));

    for (QWidget* w :
         std::initializer_list<QWidget*>{edCodigo, edNombres, mmDireccion, edTelefonos, edContrasenia}) {
        w->installEventFilter(this);
        setBase(w, leftBoxColor());
    }

    // When an edit starts with nothing changed yet, the record's code and stored password are kept
    // for beforePost (to tell a code change, and to put the password back if the typed one is
    // erased). A new record has no stored password. When editing ends, the typed password is
    // dropped.
    connect(m_ds, &Dataset::stateChanged, this, [this] {
        if (m_ds->state() == Dataset::State::Edit && !m_ds->isModified()) {
            m_editedCode = m_ds->text(kCode);
            m_storedPassword = m_ds->value(kPassword);
        } else if (m_ds->state() == Dataset::State::Insert) {
            m_storedPassword = QVariant();
        }
        updateStatus();
        if (!m_ds->isEditing())
            clearPassword();
    });
    // Moving to another user while browsing drops any typed password and refreshes the placeholder
    // for that user.
    connect(m_ds, &Dataset::currentChanged, this, [this] {
        if (!m_ds->isEditing())
            clearPassword();
    });
    connect(m_ds, &Dataset::dataReset, this, [this] { clearPassword(); });
    // The hook sits on a dataset that can outlive this window; through the QPointer it does
    // nothing once the window is destroyed.
    QPointer<TFUsu> self = this;
    m_ds->beforePost = [self](Dataset& ds) {
        if (self)
            self->beforePost(ds);
    };
    // The remaining focusable widgets (buttons, tab bar) get the filter too, so Escape cancels
    // wherever the focus is; edit boxes and check boxes already have it.
    for (QWidget* w : findChildren<QWidget*>())
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w) &&
            !qobject_cast<QCheckBox*>(w) && w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
    openUsers();
    updateStatus();
    // Once the new window is laid out and active, the cursor goes into "Código".
    QTimer::singleShot(0, edCodigo, [this] { edCodigo->setFocus(); });
}

TFUsu::~TFUsu() = default;

// Opening moves to the first user, so the password placeholder is recomputed for it.
void TFUsu::openUsers()
{
    if (!m_ds->isOpen()) {
        ui::guarded([this] { m_ds->open(); });
        clearPassword();
    }
}

// Activation and showing both reopen the dataset if it is closed, whichever of the two happens
// first.
void TFUsu::activated()
{
    Tamdi::activated();
    openUsers();
}

void TFUsu::showEvent(QShowEvent* event)
{
    Tamdi::showEvent(event);
    openUsers();
}

// The timer stops first, so no blink touches the label while the window is closing.
void TFUsu::closing()
{
    Timer1->stop();
    // A password typed but not yet saved stays pending in its stored form, never as typed.
    if (m_ds->isEditing() && !m_password.isNull()) {
        // A valid typed password is stored hashed; an empty or too long one puts back the password
        // that was kept, over the mark passwordEdited wrote.
        if (!m_password.isEmpty() && m_password.size() <= passwords::MaxLength)
            ui::guarded([this] { m_ds->setValue(kPassword, passwords::hash(m_ds->database(), m_password)); });
        else
            ui::guarded([this] { m_ds->setValue(kPassword, m_storedPassword); });
    }
    m_password = QString();
    // Later posts on the shared dataset no longer call into this window.
    m_ds->beforePost = nullptr;
}

QString TFUsu::statusText() const
{
    switch (m_ds->state()) {
    case Dataset::State::Inactive:
        return QStringLiteral("Tabla Inactiva");
    case Dataset::State::Edit:
        return QStringLiteral("Registro En Edición Debe Guardar o Cancelar");
    case Dataset::State::Insert:
        return QStringLiteral("Registro Nuevo Debe Guardar o Cancelar");
    case Dataset::State::Browse:
        break;
    }
    // Browse, the normal state, shows an empty label.
    return QString();
}

void TFUsu::updateStatus()
{
    lblEstado->setText(statusText());
    if (m_ds->isEditing()) {
        // The timer is started only when not already running, so repeated state signals do not
        // reset the blink phase.
        if (!Timer1->isActive())
            Timer1->start();
    } else {
        Timer1->stop();
        m_blinkOn = false;
        // Leaving editing puts back the window's own colours, whichever phase the blink was in.
        lblEstado->setPalette(palette());
    }
}

void TFUsu::blink()
{
    // If editing ended without a state signal reaching updateStatus, the blink stops here.
    if (!m_ds->isEditing()) {
        updateStatus();
        return;
    }
    m_blinkOn = !m_blinkOn;
    QPalette pal = palette();
    if (m_blinkOn)
        pal.setColor(QPalette::Window, Qt::yellow);
    lblEstado->setPalette(pal);
}

// The box is emptied on every record change; asterisks appear as a placeholder only when the shown
// user has a non-empty stored password.
void TFUsu::clearPassword()
{
    m_password = QString();
    m_fillingPassword = true;
    edContrasenia->clear();
    const bool stored = m_ds->isOpen() && !m_ds->isEmpty() && !m_ds->text(kPassword).isEmpty();
    edContrasenia->setPlaceholderText(stored ? kStoredPassword : QString());
    m_fillingPassword = false;
}

// The first keystroke starts an edit, or an append when there are no users.
void TFUsu::passwordEdited(const QString& text)
{
    if (m_fillingPassword || !m_ds->isOpen())
        return;
    if (!m_ds->isEditing()) {
        if (m_ds->isEmpty())
            m_ds->append();
        else
            m_ds->edit();
    }
    m_password = text;
    // The change must count as one before the hash is known (it is made when saving); the mark put
    // meanwhile is no hash, so it can never open a session.
    if (!m_ds->isModified())
        m_ds->setValue(kPassword, m_ds->isNull(kPassword) ? QVariant(QStringLiteral("*")) : QVariant());
}

// Runs before every post of the users dataset, and a RuleError stops the post. The code may not be
// blank. The duplicate check runs only for a new user or when the code's key differs from the one
// kept when the edit began, so saving a user under its own code is allowed.
void TFUsu::beforePost(Dataset& ds)
{
    const QString code = ds.text(kCode).trimmed();
    if (code.isEmpty())
        throw RuleError(QStringLiteral("Debe escribir el código del empleado."));
    // The code is the user's key: a second user with it is refused here, in words the user reads.
    const bool codeChanged =
        ds.state() == Dataset::State::Insert || Dataset::keyOf(m_editedCode) != Dataset::keyOf(code);
    if (codeChanged && ds.database()
                               .scalar(QStringLiteral("select count(*) from USUARIOS where CODEMPLEADO = :c"),
                                       {{QStringLiteral("c"), code}})
                               .toInt() > 0)
        throw RuleError(QStringLiteral("Ya existe un empleado con el código %1.").arg(code));
    // Null means nothing was typed; whatever the field holds is saved as it is.
    if (m_password.isNull())
        return;
    if (m_password.isEmpty()) {
        // Typed and erased again: the stored password stays.
        ds.setValue(kPassword, m_storedPassword);
        return;
    }
    if (m_password.size() > passwords::MaxLength)
        throw RuleError(
            QStringLiteral("La contraseña no puede tener más de %1 caracteres.").arg(passwords::MaxLength));
    ds.setValue(kPassword, passwords::hash(ds.database(), m_password));
}

void TFUsu::GuardarClick()
{
    // Does nothing while browsing, so Enter with nothing changed saves nothing.
    if (m_ds->isEditing())
        m_ds->post();
}

void TFUsu::CancelarClick()
{
    if (m_ds->isEditing())
        m_ds->cancel();
    // The password is cleared even when nothing was being edited, dropping the placeholder state
    // too.
    clearPassword();
}

void TFUsu::AnteriorClick()
{
    m_ds->prior();
}

void TFUsu::SiguienteClick()
{
    m_ds->next();
}

void TFUsu::AdicionarClick()
{
    if (!m_ds->isOpen())
        m_ds->open();
    // The new record starts with no stored password (see the Insert branch of the state handler).
    m_ds->append();
    clearPassword();
    edCodigo->setFocus();
}

bool TFUsu::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Tints only edit boxes: normal base while focused, grey otherwise.
    if (w && (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))) {
        if (event->type() == QEvent::FocusIn)
            setBase(w, palette().color(QPalette::Base));
        else if (event->type() == QEvent::FocusOut)
            setBase(w, leftBoxColor());
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Escape is consumed here, so the window never receives it.
        if (key == Qt::Key_Escape) {
            ui::guarded([this] { CancelarClick(); });
            return true;
        }
        // Enter saves only from a check box; the edit boxes save through returnPressed.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QCheckBox*>(w)) {
            ui::guarded([this] { GuardarClick(); });
            return true;
        }
    }
    return Tamdi::eventFilter(watched, event);
}

void registerUserWindow(TFMain& main)
{
    main.setCommandHandler(MenuCommand::Usuarios, [](TFMain& m) {
        // The function-local QPointer keeps the window between menu calls and becomes null once
        // that window is destroyed.
        static QPointer<TFUsu> window;
        m.showSingle<TFUsu>(window, [] { return new TFUsu; });
    });
}

} // namespace velmora
