#include "cards/TFSFor.h"

#include "app/TFMain.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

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
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbFormatos);
    layout->addLayout(buttons);
    resize(360, 180);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbFormatos, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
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
    lbFormatos->setFocus();
}

} // namespace velmora
