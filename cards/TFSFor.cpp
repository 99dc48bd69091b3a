#include "cards/TFSFor.h"

#include "app/FormParts.h"
#include "app/TFMain.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

TFSFor::TFSFor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFSFor"));
    setWindowTitle(QStringLiteral("Selección de formato"));
    setModal(true);

    lbFormatos = new QListWidget(this);
    lbFormatos->setObjectName(QStringLiteral("lbFormatos"));
    lbFormatos->addItems({QStringLiteral("Tarjeta de responsabilidad formato 1"),
                          QStringLiteral("Tarjeta de responsabilidad con más detalles")});
    lbFormatos->setSelectionMode(QAbstractItemView::SingleSelection);
    const DialogButtons buttons =
        dialogButtons(this, QStringLiteral("OK"), "btnOK", QStringLiteral("Cancelar"));
    btnOK = buttons.accept;
    btnCancelar = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbFormatos);
    layout->addLayout(buttons.row);
    resize(360, 180);

    connect(lbFormatos, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // OK prints the chosen format: with none chosen it cannot be pressed, nor reached with Enter.
    connect(lbFormatos, &QListWidget::itemSelectionChanged, this,
            [this] { btnOK->setEnabled(chosenFormat() >= 0); });
    btnOK->setEnabled(false);
}

TFSFor* TFSFor::instance()
{
    static QPointer<TFSFor> one;
    if (!one)
        one = new TFSFor(TFMain::instance());
    return one;
}

int TFSFor::chosenFormat() const
{
    const QList<QListWidgetItem*> selected = lbFormatos->selectedItems();
    return selected.isEmpty() ? -1 : lbFormatos->row(selected.first());
}

void TFSFor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The list shows its current item highlighted as it takes the focus: that item is the chosen
    // one, so Enter prints what the user sees marked.
    if (chosenFormat() < 0 && lbFormatos->count() > 0)
        lbFormatos->setCurrentRow(std::max(lbFormatos->currentRow(), 0), QItemSelectionModel::ClearAndSelect);
    lbFormatos->setFocus();
}

} // namespace velmora
