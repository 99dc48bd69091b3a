#include "catalogues/TFEdUnOp.h"

#include "app/TFMain.h"
#include "data/DM1.h"
#include "ui/AppMessage.h"
#include "ui/FieldBinding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace velmora {

namespace {
const QString kSaveFailed =
    QStringLiteral("No es posible guardar, quizá le faltan algunos campos por rellenar, verifique...");
}

TFEdUnOp::TFEdUnOp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEdUnOp"));
    setWindowTitle(QStringLiteral("Modificar unidades operativas"));
    Dataset* uni = DM1->UNI;
    uni->setFieldUpperCase(QStringLiteral("NOMBREUNIDAD"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Código"), this), 0, 0);
    edCodigo = new QLineEdit(this);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edCodigo));
    edCodigo->setMaximumWidth(90);
    grid->addWidget(edCodigo, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Nombre unidad operativa"), this), 2, 0);
    edNombre = new QLineEdit(this);
    edNombre->setObjectName(QStringLiteral("edNombre"));
    edNombre->setMinimumWidth(420);
    grid->addWidget(edNombre, 3, 0);
    ui::bindEdit(edCodigo, uni, QStringLiteral("CODUNIDAD"));
    ui::bindEdit(edNombre, uni, QStringLiteral("NOMBREUNIDAD"));

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnAgregar = new QPushButton(QStringLiteral("&Agregar"), this);
    btnAgregar->setObjectName(QStringLiteral("btnAgregar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnAgregar);
    buttons->addWidget(btnCancelar);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOk, &QPushButton::clicked, this, ui::guard([this] { OKClick(); }));
    connect(btnAgregar, &QPushButton::clicked, this, ui::guard([this] { AgregarClick(); }));
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // A saved unit's code is what its employees and cards refer to: it is typed only for a new unit.
    connect(uni, &Dataset::stateChanged, this, [this] { updateCodeBox(); });
    connect(uni, &Dataset::dataReset, this, [this] { updateCodeBox(); });
    updateCodeBox();
}

TFEdUnOp* TFEdUnOp::instance()
{
    static QPointer<TFEdUnOp> dialog;
    if (!dialog)
        dialog = new TFEdUnOp(TFMain::instance());
    return dialog;
}

bool TFEdUnOp::execute()
{
    Dataset* uni = DM1->UNI;
    if (ui::execDialog(instance()) == QDialog::Accepted) {
        if (!uni->isEmpty()) {
            uni->edit();
            uni->post();
        }
        return true;
    }
    uni->cancel();
    return false;
}

void TFEdUnOp::updateCodeBox()
{
    edCodigo->setReadOnly(DM1->UNI->state() != Dataset::State::Insert);
}

bool TFEdUnOp::save()
{
    Dataset* uni = DM1->UNI;
    try {
        // The engine would number a unit saved without a code by itself.
        if (uni->isNull(QStringLiteral("CODUNIDAD")))
            throw RuleError(kSaveFailed);
        uni->post();
        return true;
    } catch (const DbError&) {
        ui::ShowAppMessage(kSaveFailed, ui::Buttons::Ok, ui::Icon::None);
        return false;
    }
}

void TFEdUnOp::OKClick()
{
    if (!DM1->UNI->isEditing() || save())
        accept();
}

void TFEdUnOp::AgregarClick()
{
    Dataset* uni = DM1->UNI;
    if (uni->isEditing() && uni->isModified() && !save())
        return;
    uni->append();
    edNombre->setFocus();
}

} // namespace velmora
