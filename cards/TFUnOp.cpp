/*
 * Shows a dialog where the user picks a unit and an employee in the embedded TFBase panel, and
 * accepts only when both the unit and employee tables hold records. registerCardBrowser ties the
 * Tarjetas menu command to running this dialog; on acceptance it hands the current employee's name
 * to the main window's card editor. instance() keeps one dialog, parented to the main window and
 * rebuilt if deleted, so its state carries from one run to the next.
 */
#include "cards/TFUnOp.h"

#include "app/FormControls.h"
#include "app/TFMain.h"
#include "cards/TFBase.h"
#include "data/DM1.h"
#include "ui/AppMessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

TFUnOp::TFUnOp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFUnOp"));
    setWindowTitle(QStringLiteral("Unidades operativas"));

    lblTitulo = new QLabel(QStringLiteral("Seleccione una unidad y un empleado por favor"), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setAlignment(Qt::AlignCenter);
    QFont big = lblTitulo->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    lblTitulo->setFont(big);
    lblTitulo->setMinimumHeight(34);

    FBase = new TFBase(this);

    btnContinuar = new QPushButton(QStringLiteral("Continuar"), this);
    btnContinuar->setObjectName(QStringLiteral("btnContinuar"));
    btnContinuar->setDefault(true);
    btnCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    btnCerrar->setObjectName(QStringLiteral("btnCerrar"));
    // Continuar is the default button, so Enter in the dialog presses it. Without this line,
    // focusing Cerrar would make Cerrar the default instead.
    btnCerrar->setAutoDefault(false);
    for (QPushButton* b : {btnContinuar, btnCerrar})
        b->setMinimumWidth(110);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnContinuar);
    buttons->addWidget(btnCerrar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitulo);
    // Stretch factor 1 gives the TFBase panel all the extra height when the dialog grows; the
    // title and buttons keep their size.
    layout->addWidget(FBase, 1);
    layout->addLayout(buttons);
    resize(760, 560);

    connect(btnContinuar, &QPushButton::clicked, this, ui::guard([this] { ContinuarClick(); }));
    connect(btnCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

TFUnOp* TFUnOp::instance()
{
    // QPointer turns null when the dialog is deleted, so the next call builds a fresh one instead
    // of returning a dangling pointer.
    static QPointer<TFUnOp> dialog;
    if (!dialog)
        dialog = new TFUnOp(TFMain::instance());
    return dialog;
}

void TFUnOp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // These run on every show, not just the first, since the same dialog is shown again each time
    // the command runs.
    attachGridWheel(FBase->gridUnidades);
    attachGridWheel(FBase->gridEmpleados);
    PrepareFormControls(this);
    // Focus follows the open tab: tab 0 focuses the unit grid, tab 1 the name box, and any other
    // tab the card box.
    switch (FBase->PageControl1->currentIndex()) {
    case 0:
        FBase->gridUnidades->setFocus();
        break;
    case 1:
        FBase->edNombre->setFocus();
        break;
    default:
        FBase->edTarjeta->setFocus();
        break;
    }
}

void TFUnOp::ContinuarClick()
{
    // Only checks that the table has rows, not that a row is chosen; with no units the dialog
    // stays open after the message.
    if (DM1->UNI->isEmpty()) {
        ui::ShowAppMessage(QStringLiteral("No hay unidades operativas creadas, primero debe crear una y los "
                                          "empleados que la componene..."),
                           ui::Buttons::Ok, ui::Icon::None);
        return;
    }
    if (DM1->EMP->isEmpty()) {
        ui::ShowAppMessage(
            QStringLiteral("No hay empleados creados para esta sección, primero debe crear uno "
                           "para agregarle una tarjeta de responsabilidad..."),
            ui::Buttons::Ok, ui::Icon::None);
        return;
    }
    accept();
}

void registerCardBrowser(TFMain& main)
{
    main.setCommandHandler(MenuCommand::Tarjetas, [](TFMain& m) {
        // Cerrar, Esc or the window's close button give Rejected, and nothing further happens.
        if (ui::execDialog(TFUnOp::instance()) != QDialog::Accepted)
            return;
        // The callback may be unset, and then no card opens. The name comes from EMP's current
        // row, the employee chosen in the panel.
        if (m.openCardEditor)
            m.openCardEditor(DM1->EMP->text(QStringLiteral("NOMBRE")));
    });
}

} // namespace velmora
