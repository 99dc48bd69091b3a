/*
 * Collects the date, year and description of a depreciation run in a modal dialog, checks them,
 * and leaves them in run, Descripcion and CodAjunto for the caller once accepted. The ADJ dataset
 * holds the record underneath. Agregar appends a pending row. Guardar validates that row and
 * accepts without posting it. booked() drops the pending row and reopens ADJ on the codigo the
 * booking wrote. Cancelar discards any pending edit. Most of these call ensureDataset first so ADJ
 * uses the current connection, and showRecord repaints the three fields, editable only while a row
 * is being inserted.
 */
#include "depreciation/TFDeprec2.h"

#include "app/TFMain.h"
#include "data/DM1.h"
#include "data/Dates.h"
#include "ui/AppMessage.h"
#include "ui/DateBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {
// Guardar measures the description with QString::size; for example, 250 typed characters are
// refused and the message names both 200 and 250.
constexpr int kMaxDescripcion = 200; // the ledger's Descripcion column
}

TFDeprec2::TFDeprec2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFDeprec2"));
    setWindowTitle(QStringLiteral("Dialogo de configuración"));
    setModal(true);

    lblNota = new QLabel(
        QStringLiteral("Si va a aplicar este proceso, tome en cuenta que no podrá revertirlo"), this);
    lblNota->setObjectName(QStringLiteral("lblNota"));
    lblNota->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0); font-weight: bold;"));
    Fecha = new ui::DateBox(this);
    Fecha->setObjectName(QStringLiteral("Fecha"));
    Anio = new QLineEdit(this);
    Anio->setObjectName(QStringLiteral("Anio"));
    // The validator only keeps the box to digits in 0..9999; whether the year is acceptable is
    // decided in Guardar against the ledger's year range.
    Anio->setValidator(new QIntValidator(0, 9999, Anio));
    Anio->setMaximumWidth(80);
    mmDescripcion = new QPlainTextEdit(this);
    mmDescripcion->setObjectName(QStringLiteral("Descripcion"));
    mmDescripcion->setMinimumSize(380, 90);

    btnAgregar = new QPushButton(QStringLiteral("Agregar"), this);
    btnAgregar->setObjectName(QStringLiteral("btnAgregar"));
    btnAgregar->setAutoDefault(false);
    btnGuardar = new QPushButton(QStringLiteral("&Guardar"), this);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    // Guardar is the only default button, and auto-default is off on the other two, so Enter in
    // the fields saves instead of pressing whichever button last had focus.
    btnGuardar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fecha de aplicación de la depreciación:"), Fecha);
    form->addRow(QStringLiteral("Año al cual corresponde la depreciación:"), Anio);
    form->addRow(QStringLiteral("Descripción del proceso de depreciación:"), mmDescripcion);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAgregar);
    buttons->addStretch(1);
    buttons->addWidget(btnGuardar);
    buttons->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNota);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnAgregar, &QPushButton::clicked, this, ui::guard([this] { Agregar(); }));
    connect(btnGuardar, &QPushButton::clicked, this, ui::guard([this] { Guardar(); }));
    connect(btnCancelar, &QPushButton::clicked, this, ui::guard([this] { Cancelar(); }));
}

TFDeprec2::~TFDeprec2() = default;

TFDeprec2* TFDeprec2::instance()
{
    // The QPointer turns null if the dialog is ever deleted, for example with its main-window
    // parent, so the next call builds a new one instead of returning a dangling pointer.
    static QPointer<TFDeprec2> one;
    if (!one)
        one = new TFDeprec2(TFMain::instance());
    return one;
}

void TFDeprec2::ensureDataset()
{
    // A new data module (another file) brings a new connection.
    if (ADJ && &ADJ->database() == &DM1->CNN)
        return;
    // On the first call ADJ is null and the delete does nothing; later it discards the dataset
    // bound to the old connection.
    delete ADJ;
    // Empty at first; after a booking it holds that run's record.
    ADJ = Dataset::make(DM1->CNN, "ADJ", QStringLiteral("select * from DeprecAdj where codigo = :codigo"),
                        this, QStringLiteral("DeprecAdj"));
    ADJ->setParam(QStringLiteral("codigo"), 0);
    ADJ->setFieldFormat(QStringLiteral("Fecha"), QStringLiteral("dd/mm/yyyy"));
}

void TFDeprec2::showEvent(QShowEvent* event)
{
    // ADJ is opened before showRecord so that its has/editing tests read an open dataset; nothing
    // here cancels a row pending from Agregar, so a half-typed run survives hiding and reshowing.
    ensureDataset();
    if (!ADJ->isOpen())
        ADJ->open();
    showRecord();
    QDialog::showEvent(event);
}

void TFDeprec2::showRecord()
{
    // With no current row all three fields are cleared.
    const bool has = ADJ->isOpen() && ADJ->currentRow() >= 0;
    // Only Insert counts as editing, so a row in any other editing state is shown read-only.
    const bool editing = ADJ->isOpen() && ADJ->state() == Dataset::State::Insert;
    Fecha->setDate(has ? dates::dateFromStored(ADJ->value(QStringLiteral("Fecha"))) : QDate());
    // A null Anio shows an empty box rather than whatever text a null field would give.
    Anio->setText(has && !ADJ->isNull(QStringLiteral("Anio")) ? ADJ->text(QStringLiteral("Anio"))
                                                              : QString());
    mmDescripcion->setPlainText(has ? ADJ->text(QStringLiteral("Descripcion")) : QString());
    Fecha->setReadOnly(!editing);
    Anio->setReadOnly(!editing);
    mmDescripcion->setReadOnly(!editing);
}

void TFDeprec2::Agregar()
{
    ensureDataset();
    if (!ADJ->isOpen())
        ADJ->open();
    // Only one pending run at a time: while ADJ is editing, the user is told to finish it and
    // nothing changes.
    if (ADJ->isEditing()) {
        ui::ShowAppMessage(
            QStringLiteral("No puede agregar otro proceso hasta no definir que hacer con el que "
                           "actualmente tiene ingresado..."));
        return;
    }
    ADJ->append();
    ADJ->setValue(QStringLiteral("Fecha"), QDate::currentDate());
    ADJ->setValue(QStringLiteral("Anio"), QDate::currentDate().year());
    showRecord();
    // Date and year are already filled with today's values, so focus goes to the only empty field.
    mmDescripcion->setFocus();
}

void TFDeprec2::Guardar()
{
    ensureDataset();
    if (!ADJ->isOpen())
        ADJ->open();
    // Every booking goes under a run record of its own: without a new one, start it and ask for it.
    if (ADJ->state() != Dataset::State::Insert) {
        // A row being edited but not inserted is cancelled first; otherwise Agregar's isEditing
        // check would refuse the append and no new run would start.
        if (ADJ->isEditing())
            ADJ->cancel();
        // This click books nothing: it only opens a new run, and the user must press Guardar again
        // after filling it.
        Agregar();
        ui::ShowAppMessage(QStringLiteral("Ingrese la fecha, el año y la descripción del nuevo proceso de "
                                          "depreciación y presione Guardar..."));
        return;
    }
    // A date the box refused is said before anything is asked or written.
    if (Fecha->reportRefusal())
        return;
    const QDate fecha = Fecha->date();
    // An empty date box yields an invalid QDate, which lands here.
    if (!fecha.isValid()) {
        ui::ShowAppMessage(dates::invalidDateMessage(), ui::Buttons::Ok, ui::Icon::Warning);
        Fecha->setFocus();
        return;
    }
    const DepreciationBooking::YearRange years = DepreciationBooking::yearRange(DM1->CNN);
    bool isYear = false;
    // Surrounding spaces are trimmed, and empty or non-numeric text leaves isYear false.
    const int anio = Anio->text().trimmed().toInt(&isYear);
    // Both a non-number and a year outside the range recorded in the ledger get the same message,
    // which states the allowed range.
    if (!isYear || !years.contains(anio)) {
        ui::ShowAppMessage(DepreciationBooking::runYearMessage(years));
        Anio->setFocus();
        Anio->selectAll();
        return;
    }
    const QString descripcion = mmDescripcion->toPlainText();
    if (descripcion.size() > kMaxDescripcion) {
        ui::ShowAppMessage(QStringLiteral("La descripción no puede tener más de %1 caracteres (tiene %2).")
                               .arg(kMaxDescripcion)
                               .arg(descripcion.size()));
        mmDescripcion->setFocus();
        return;
    }
    // On Cancel the row stays pending with the typed values, so the next Guardar runs every check
    // again.
    if (ui::ShowAppMessage(
            QStringLiteral("Confirme que desea iniciar el proceso de depreciación por favor..."),
            ui::Buttons::OkCancel, ui::Icon::Question) != ui::Answer::Ok)
        return;
    // The record stays pending: the booking writes it in its own transaction, so a refused booking
    // keeps nothing of it and the user can try again with what was typed.
    ADJ->setValue(QStringLiteral("Fecha"), fecha);
    ADJ->setValue(QStringLiteral("Anio"), anio);
    ADJ->setValue(QStringLiteral("Descripcion"), descripcion);
    run = {fecha, anio, descripcion};
    // Cleared until booked() supplies the new record's codigo, so the caller cannot read the
    // codigo of an earlier run.
    CodAjunto = 0;
    Descripcion = descripcion;
    showRecord();
    // The dialog closes as Accepted while ADJ is still in Insert state; booked() or Cancelar ends
    // that state.
    accept();
}

void TFDeprec2::booked(int codAdj)
{
    ensureDataset();
    // The pending row is dropped because the booking already wrote the run in its own transaction;
    // the dataset is then requeried on that codigo so it shows the stored record.
    if (ADJ->isEditing())
        ADJ->cancel();
    ADJ->setParam(QStringLiteral("codigo"), codAdj);
    if (ADJ->isOpen())
        ADJ->requery();
    else
        ADJ->open();
    CodAjunto = codAdj;
    showRecord();
}

void TFDeprec2::Cancelar()
{
    // ADJ can still be null if the dialog is rejected before it was ever shown or used.
    if (ADJ && ADJ->isEditing())
        ADJ->cancel();
    showRecord();
    // This calls the base reject directly: calling this->reject() would come back into Cancelar.
    QDialog::reject();
}

void TFDeprec2::reject()
{
    // Escape and the window's close button call reject, so routing them here drops a pending row
    // exactly as the Cancelar button does.
    ui::guarded([this] { Cancelar(); });
}

} // namespace velmora
