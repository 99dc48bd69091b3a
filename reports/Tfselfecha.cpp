/*
 * Provides the program's single date-picking dialog: a calendar with accept and cancel buttons,
 * created on first use under the main window and reused afterwards. ask() resets the calendar to
 * today, runs the dialog modally through the ui helper and returns the selected day only when the
 * dialog was accepted. showEvent sets today again, fits the dialog to its fixed-size layout and
 * centres it on the primary screen before it appears.
 */
#include "reports/Tfselfecha.h"

#include "app/FormParts.h"
#include "app/TFMain.h"
#include "ui/Modal.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace velmora {

Tfselfecha::Tfselfecha(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfselfecha"));
    setWindowTitle(QStringLiteral("Seleccionar fecha"));
    setModal(true);

    cal1 = new QCalendarWidget(this);
    cal1->setObjectName(QStringLiteral("cal1"));
    cal1->setGridVisible(true);
    cal1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const DialogButtons buttons =
        dialogButtons(this, QStringLiteral("Aceptar"), "btnAceptar", QStringLiteral("Cancelar"));
    btnAceptar = buttons.accept;
    btnCancelar = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cal1);
    layout->addLayout(buttons.row);
    // The fixed-size constraint keeps the dialog at the calendar's and button row's natural size,
    // so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A double-click on a day chooses it, as a calendar user expects.
    connect(cal1, &QCalendarWidget::activated, this, &QDialog::accept);
}

Tfselfecha* Tfselfecha::instance()
{
    // A QPointer turns null if the dialog is destroyed, for example together with its parent, so
    // the next call builds a fresh one instead of returning a dangling pointer.
    static QPointer<Tfselfecha> one;
    if (!one)
        one = new Tfselfecha(TFMain::instance());
    return one;
}

std::optional<QDate> Tfselfecha::ask()
{
    Tfselfecha* dialog = instance();
    // Today on every showing, also when a test script answers without a real show.
    dialog->cal1->setSelectedDate(QDate::currentDate());
    if (ui::execDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog->date();
}

QDate Tfselfecha::date() const
{
    return cal1->selectedDate();
}

void Tfselfecha::showEvent(QShowEvent* event)
{
    cal1->setSelectedDate(QDate::currentDate());
    // The size is settled first so that rect() below already gives the final size and the centring
    // is exact.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace velmora
