/*
 * A modal dialog edits DM1->UNI, the operating-unit table, through the shared RecordDialog base.
 * It binds a digits-only code box and a name box, and it tells the base which dataset it works on
 * and when a row is complete enough to save. execute shows the single instance, and on OK it posts
 * the current row again; otherwise it cancels any pending change.
 */
#include "catalogues/TFEdUnOp.h"

#include "app/TFMain.h"
#include "data/DM1.h"
#include "ui/AppMessage.h"
#include "ui/FieldBinding.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>

namespace velmora {

namespace {
const QString kSaveFailed =
    QStringLiteral("No es posible guardar, quizá le faltan algunos campos por rellenar, verifique...");
}

TFEdUnOp::TFEdUnOp(QWidget* parent) : RecordDialog(kSaveFailed, parent)
{
    setObjectName(QStringLiteral("TFEdUnOp"));
    setWindowTitle(QStringLiteral("Modificar unidades operativas"));
    Dataset* uni = DM1->UNI;
    // Upper case is set on the dataset, so it applies to every editor of UNI and not only to this
    // dialog.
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

    finishLayout(grid);
}

TFEdUnOp* TFEdUnOp::instance()
{
    // QPointer becomes null if the dialog is destroyed, so the next call builds a new one.
    static QPointer<TFEdUnOp> dialog;
    if (!dialog)
        dialog = new TFEdUnOp(TFMain::instance());
    return dialog;
}

bool TFEdUnOp::execute()
{
    Dataset* uni = DM1->UNI;
    if (ui::execDialog(instance()) == QDialog::Accepted) {
        // An empty set has no row to save. Otherwise edit followed by post stores the row again,
        // which fires UNI's afterPost.
        if (!uni->isEmpty()) {
            uni->edit();
            uni->post();
        }
        return true;
    }
    uni->cancel();
    return false;
}

Dataset* TFEdUnOp::records() const
{
    return DM1->UNI;
}

bool TFEdUnOp::isComplete(const Dataset& unit) const
{
    // The engine would number a unit saved without a code by itself.
    return !unit.isNull(QStringLiteral("CODUNIDAD"));
}

} // namespace velmora
