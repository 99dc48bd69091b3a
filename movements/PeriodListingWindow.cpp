/*
 * Builds the parts that every period listing window shares and keeps the dataset they all read. A
 * subclass must call buildGrid first, because buildMemo binds to the list it stores and Actualizar
 * and closing use it. It then calls buildPeriod, which creates the picker and the "Actualizar"
 * button, and only after that layOut, which places G1, the picker and that button. Changing either
 * date or pressing "Actualizar" reads the list again for the picker's dates, and closing the
 * window closes the list.
 */
#include "movements/PeriodListingWindow.h"

#include "data/Dataset.h"
#include "movements/MovementControls.h"
#include "movements/PeriodListing.h"
#include "ui/AppMessage.h"
#include "ui/FieldBinding.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

PeriodListingWindow::PeriodListingWindow(const QString& caption, QWidget* parent) : Tamdi(caption, parent) {}

PeriodListingWindow::~PeriodListingWindow() = default;

void PeriodListingWindow::buildGrid(Dataset* list, QVector<ui::GridColumn> columns)
{
    // Stored first, since buildMemo, Actualizar and closing all reach the list only through
    // m_list.
    m_list = list;
    G1 = new QTableView(this);
    G1->setObjectName(QStringLiteral("G1"));
    G1Model = setupListingGrid(G1, list, std::move(columns));
}

QPlainTextEdit* PeriodListingWindow::buildMemo(const char* name, const QString& field)
{
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    memo->setFixedHeight(80);
    ui::bindMemo(memo, m_list, field);
    return memo;
}

void PeriodListingWindow::buildPeriod(Qt::Orientation pickers)
{
    periodo = new PeriodPicker(pickers, this);
    btnActualizar = namedButton(this, QStringLiteral("Actualizar"), "btnActualizar");
    // A change of period and a press of the button lead to the same requery.
    connect(periodo, &PeriodPicker::periodChanged, this, ui::guard([this] { Actualizar(); }));
    connect(btnActualizar, &QPushButton::clicked, this, ui::guard([this] { Actualizar(); }));
}

void PeriodListingWindow::layOut(const QList<QWidget*>& underGrid, const QList<QPushButton*>& printButtons,
                                 bool padSidePanel)
{
    auto* row = new QHBoxLayout;
    // With nothing under the grid, G1 goes straight into the row; otherwise it heads a column with
    // the extra widgets below it, and that column takes the row's stretch.
    if (underGrid.isEmpty()) {
        row->addWidget(G1, 1);
    } else {
        auto* left = new QVBoxLayout;
        left->addWidget(G1, 1);
        for (QWidget* w : underGrid)
            left->addWidget(w);
        row->addLayout(left, 1);
    }
    // "Actualizar" always comes before the window's own print buttons.
    QVBoxLayout* side = listingSidePanel(periodo, QList<QPushButton*>{btnActualizar} + printButtons);
    if (padSidePanel)
        side->setContentsMargins(6, 0, 2, 0);
    row->addLayout(side);
    body()->addLayout(row, 1);
}

void PeriodListingWindow::Actualizar()
{
    // The dates are read from the picker at the moment of the call.
    period::requery(*m_list, *periodo);
}

void PeriodListingWindow::closing()
{
    m_list->close();
}

} // namespace velmora
