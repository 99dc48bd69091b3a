/*
 * A modal dialog edits the current row of DM1->EMP through RecordDialog. Its fields are the name,
 * the address memo, the phones and the code, plus two combos bound to the lookup fields bPUESTO
 * and bUNIDAD that DM1 defines over PTOS and QUNI. The "--->" button opens the positions dialog
 * modally on top of this one. showEvent opens QUNI when it is still closed. execute shows the
 * single instance, then posts a pending change on OK or cancels it otherwise.
 */
#include "catalogues/TFEmp.h"

#include "app/TFMain.h"
#include "catalogues/TFPtos.h"
#include "data/DM1.h"
#include "ui/AppMessage.h"
#include "ui/FieldBinding.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace velmora {

namespace {
const QString kSaveFailed =
    QStringLiteral("No puede guardar, quizá le falta rellenar algunos datos importantes, verifique");
}

TFEmp::TFEmp(QWidget* parent) : RecordDialog(kSaveFailed, parent)
{
    setObjectName(QStringLiteral("TFEmp"));
    setWindowTitle(QStringLiteral("Edición de emleados"));
    Dataset* emp = DM1->EMP;

    auto label = [this](const QString& text) { return new QLabel(text, this); };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);

    // The name, the address and their labels span all three columns, so they are as wide as the
    // position combo and its button together.
    grid->addWidget(label(QStringLiteral("Nombre empleado")), 0, 0, 1, 3);
    edNombre = new QLineEdit(this);
    edNombre->setObjectName(QStringLiteral("edNombre"));
    grid->addWidget(edNombre, 1, 0, 1, 3);

    grid->addWidget(label(QStringLiteral("Dirección")), 2, 0, 1, 3);
    mmDireccion = new QPlainTextEdit(this);
    mmDireccion->setObjectName(QStringLiteral("mmDireccion"));
    mmDireccion->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmDireccion->setTabChangesFocus(true);
    mmDireccion->setFixedHeight(64);
    grid->addWidget(mmDireccion, 3, 0, 1, 3);

    grid->addWidget(label(QStringLiteral("Teléfonos")), 4, 0);
    grid->addWidget(label(QStringLiteral("Puesto")), 4, 1, 1, 2);
    edTelefonos = new QLineEdit(this);
    edTelefonos->setObjectName(QStringLiteral("edTelefonos"));
    grid->addWidget(edTelefonos, 5, 0);
    cbPuesto = new QComboBox(this);
    cbPuesto->setObjectName(QStringLiteral("cbPuesto"));
    cbPuesto->setMinimumWidth(220);
    grid->addWidget(cbPuesto, 5, 1);
    btnPuestos = new QPushButton(QStringLiteral("--->"), this);
    btnPuestos->setObjectName(QStringLiteral("btnPuestos"));
    btnPuestos->setFixedWidth(44);
    // The button never becomes the dialog's default when it has focus, so Enter still goes to the
    // base's OK button and does not open the positions dialog.
    btnPuestos->setAutoDefault(false);
    grid->addWidget(btnPuestos, 5, 2);

    grid->addWidget(label(QStringLiteral("Código")), 6, 0);
    grid->addWidget(label(QStringLiteral("Unidad operativa")), 6, 1, 1, 2);
    edCodigo = new QLineEdit(this);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->setMaximumWidth(90);
    grid->addWidget(edCodigo, 7, 0, Qt::AlignLeft);
    cbUnidad = new QComboBox(this);
    cbUnidad->setObjectName(QStringLiteral("cbUnidad"));
    // Greyed and out of the tab order: the unit is normally the one selected, yet it can be changed.
    cbUnidad->setFocusPolicy(Qt::ClickFocus);
    QPalette grey = cbUnidad->palette();
    grey.setColor(QPalette::Button, QColor(0xD4, 0xD0, 0xC8));
    grey.setColor(QPalette::Base, QColor(0xD4, 0xD0, 0xC8));
    cbUnidad->setPalette(grey);
    cbUnidad->setAutoFillBackground(true);
    grid->addWidget(cbUnidad, 7, 1, 1, 2);

    ui::bindEdit(edNombre, emp, QStringLiteral("NOMBRE"));
    ui::bindMemo(mmDireccion, emp, QStringLiteral("DIRECCION"));
    ui::bindEdit(edTelefonos, emp, QStringLiteral("TELEFONOS"));
    // Both combos are bound to lookup fields rather than to the code columns. DM1 links bPUESTO to
    // PUESTO through PTOS, and bUNIDAD to UNIDADOP through QUNI.
    ui::bindLookup(cbPuesto, emp, QStringLiteral("bPUESTO"));
    ui::bindEdit(edCodigo, emp, QStringLiteral("CODEMPLEADO"));
    ui::bindLookup(cbUnidad, emp, QStringLiteral("bUNIDAD"));

    finishLayout(grid);

    // The tab chain leaves out cbUnidad, which takes focus only by click, and ends on the base's
    // OK button.
    setTabOrder(edNombre, mmDireccion);
    setTabOrder(mmDireccion, edTelefonos);
    setTabOrder(edTelefonos, cbPuesto);
    setTabOrder(cbPuesto, btnPuestos);
    setTabOrder(btnPuestos, edCodigo);
    setTabOrder(edCodigo, btnOk);

    connect(btnPuestos, &QPushButton::clicked, this, ui::guard([this] { PuestosClick(); }));
}

TFEmp* TFEmp::instance()
{
    static QPointer<TFEmp> dialog;
    if (!dialog)
        dialog = new TFEmp(TFMain::instance());
    return dialog;
}

bool TFEmp::execute()
{
    Dataset* emp = DM1->EMP;
    if (ui::execDialog(instance()) == QDialog::Accepted) {
        // A record with no pending change is left as it is.
        if (emp->isEditing())
            emp->post();
        return true;
    }
    emp->cancel();
    return false;
}

void TFEmp::showEvent(QShowEvent* event)
{
    // The base handler runs first. QUNI is only opened here when it is closed, so a list that is
    // already open is not read again on each show.
    QDialog::showEvent(event);
    // The unit list behind "Unidad operativa" is otherwise read only after a unit is saved.
    if (!DM1->QUNI->isOpen())
        DM1->QUNI->open();
}

Dataset* TFEmp::records() const
{
    return DM1->EMP;
}

bool TFEmp::isComplete(const Dataset& employee) const
{
    // Without a code, a unit or a position the employee (and the assets of their card) would drop out
    // of the lists and reports that join those tables.
    return !employee.text(QStringLiteral("CODEMPLEADO")).trimmed().isEmpty() &&
           !employee.isNull(QStringLiteral("UNIDADOP")) && !employee.isNull(QStringLiteral("PUESTO"));
}

void TFEmp::PuestosClick()
{
    // PTOS, the dataset that the position combo looks up, is the one the positions dialog edits.
    ui::execDialog(TFPtos::instance());
}

} // namespace velmora
