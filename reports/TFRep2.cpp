/*
 * Builds the report catalogue window and wires its buttons to the inventory reports. Three bold
 * group boxes hold one button per inventory member plus the categorized inventory, and an update
 * button sits under them in a left-aligned column. A member button previews the TRInventarioOrd
 * that inventoryReport keeps for that member. The categorized button asks for a date, sets it on
 * the report, then previews. The update button recomputes IMPORTE on the program's connection;
 * each later print opens its query anew, so it reads the new amounts.
 */
#include "reports/TFRep2.h"

#include "data/DM1.h"
#include "reports/Tfselfecha.h"
#include "reports/Trinvcat1.h"
#include "ui/AppMessage.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

void recomputeImportes(Database& db)
{
    Transaction t(db);
    // One set-based statement with no where clause, so every DTRESP line is recomputed, retired or
    // not operated ones included.
    db.exec(QStringLiteral("update DTRESP set IMPORTE = CANTIDAD * COSTO"));
    t.commit();
}

TFRep2::TFRep2(QWidget* parent) : Tamdi(QStringLiteral("Reportes del sistema"), parent)
{
    setObjectName(QStringLiteral("TFRep2"));

    // Auto-default is off, so a focused button does not become the default button that Enter
    // presses; text is left-aligned with a 10 px indent.
    auto makeButton = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(30);
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 10px; }"));
        return b;
    };
    // The empty name given to makeButton is replaced by "btn" plus the member name. The button is
    // stored at the member's integer value, which button() reads back, so with eight slots every
    // member's value must lie in 0..7.
    auto memberButton = [&](InventoryMember m) {
        QPushButton* b = makeButton(TRInventarioOrd::caption(m), "");
        b->setObjectName(QStringLiteral("btn") + TRInventarioOrd::memberName(m));
        m_buttons[int(m)] = b;
        connect(b, &QPushButton::clicked, this, ui::guard([this, m] { printMember(m); }));
        return b;
    };
    // The box's own font is bolded for its title; the QVBoxLayout created on the box is the one
    // add later reaches through box->layout().
    auto group = [this](const QString& title, const char* name) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(QString::fromLatin1(name));
        QFont f = box->font();
        f.setBold(true);
        box->setFont(f);
        auto* layout = new QVBoxLayout(box);
        layout->setSpacing(6);
        return box;
    };
    // Buttons keep the normal weight inside the bold group titles.
    auto add = [](QGroupBox* box, QPushButton* b) {
        QFont f = b->font();
        f.setBold(false);
        b->setFont(f);
        box->layout()->addWidget(b);
    };

    // The box order here is the order on screen, since each box is added to the column in this
    // order below.
    gbNoFungibles = group(QStringLiteral("No Fungibles"), "gbNoFungibles");
    add(gbNoFungibles, memberButton(InventoryMember::TRInventarioOrdUn));
    add(gbNoFungibles, memberButton(InventoryMember::TRInventarioOrdCla));
    add(gbNoFungibles, memberButton(InventoryMember::TRInventarioOrdClaM));
    add(gbNoFungibles, memberButton(InventoryMember::TRInventarioOrdClaMB));
    // The categorized inventory is not an InventoryMember, so it gets its own button and handler
    // and no slot in m_buttons.
    btnCategorizado = makeButton(QStringLiteral("Inventario Categorizado"), "btnTrinvcat1");
    connect(btnCategorizado, &QPushButton::clicked, this,
            ui::guard([this] { InventarioCategorizadoClick(); }));
    add(gbNoFungibles, btnCategorizado);

    gbFungibles = group(QStringLiteral("Fungibles"), "gbFungibles");
    add(gbFungibles, memberButton(InventoryMember::TRInventarioOrdUnFun2));
    add(gbFungibles, memberButton(InventoryMember::TRInventarioOrdUnFun));
    add(gbFungibles, memberButton(InventoryMember::TRInventarioOrdClaFun));

    gbIndistinto = group(QStringLiteral("Indistinto"), "gbIndistinto");
    add(gbIndistinto, memberButton(InventoryMember::TRInventarioOrdUnAll));

    btnActualizar = makeButton(QStringLiteral("Actualizar antes de imprimir"), "btnActualizar");
    connect(btnActualizar, &QPushButton::clicked, this, ui::guard([this] { ActualizarClick(); }));

    // The column sits in a row with 20 px of space on its left and a stretch on its right, so the
    // groups stay at the left edge instead of widening with the window.
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    column->addWidget(gbNoFungibles);
    column->addWidget(gbFungibles);
    column->addWidget(gbIndistinto);
    column->addWidget(btnActualizar);
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    row->addLayout(column);
    row->addStretch(1);
    auto* page = new QWidget(this);
    page->setLayout(row);
    // Each box is at least 560 px wide, so the long captions fit on one line.
    for (QGroupBox* box : {gbNoFungibles, gbFungibles, gbIndistinto})
        box->setMinimumWidth(560);
    body()->addSpacing(12);
    body()->addWidget(page, 1);
}

QPushButton* TFRep2::button(InventoryMember member) const
{
    return m_buttons[int(member)];
}

// inventoryReport hands back the same report object for a given member on every click, so repeated
// previews share its query and connection.
void TFRep2::printMember(InventoryMember member)
{
    inventoryReport(member).preview();
}

// A cancelled date dialog returns an empty optional and nothing is shown.
void TFRep2::InventarioCategorizadoClick()
{
    const std::optional<QDate> date = Tfselfecha::ask();
    if (!date)
        return;
    Trinvcat1& report = categorizedInventory();
    // The chosen day is passed as a date-time at midnight.
    report.pv_dfecha = QDateTime(*date, QTime(0, 0));
    report.preview();
}

void TFRep2::ActualizarClick()
{
    // Runs on the program's connection DM1->CNN, not on a report's reader. The message appears
    // only after the transaction has committed.
    recomputeImportes(DM1->CNN);
    ui::ShowAppMessage(QStringLiteral("Listo ..."), ui::Buttons::Ok, ui::Icon::None);
}

} // namespace velmora
