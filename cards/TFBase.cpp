/*
 * A three-tab window for finding employees and cards: by unit with its employees, by part of a
 * name, and by card number. The first tab's grids show DM1's UNI and EMP datasets. The other two
 * tabs show this window's own read-only queries, Q1 and q2xcodtar, which rerun as their search
 * boxes change. Whenever either query moves to a row, followResult moves UNI and EMP to that row's
 * unit and employee, so the first tab follows the latest result. An event filter opens the editors
 * on double-click and moves focus between each search box and its grid with the arrow keys.
 */
#include "cards/TFBase.h"

#include "app/FormControls.h"
#include "catalogues/TFEdUnOp.h"
#include "catalogues/TFEmp.h"
#include "data/DM1.h"
#include "data/Session.h"
#include "reports/TRInventarioOrd.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The title is left empty unless one is given.
ui::GridColumn column(const QString& field, const QString& title = {})
{
    ui::GridColumn c;
    c.field = field;
    c.title = title;
    return c;
}

// The model is parented to the grid, so it is destroyed together with the grid.
QTableView* makeGrid(QWidget* parent, const QString& name, Dataset* ds, QVector<ui::GridColumn> columns)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    auto* model = new ui::DatasetModel(ds, std::move(columns), grid);
    model->attach(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The record numbers at the left mark the current row in bold: its own colours are those of the
    // other rows.
    grid->verticalHeader()->setDefaultSectionSize(22);
    return grid;
}

} // namespace

TFBase::TFBase(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFBase"));

    // Q1 stays closed until the first keystroke in edNombre, and :nombre receives the LIKE pattern
    // built in searchByName.
    Q1 = Dataset::makeReadOnly(
        DM1->CNN, "Q1", QStringLiteral("select * from EMPLEADOS where NOMBRE like :nombre order by NOMBRE"),
        this);
    // Each time Q1 moves, its UNIDADOP and CODEMPLEADO values become the keys located in UNI and
    // EMP.
    Q1->afterScroll = [this](Dataset& ds) { followResult(ds, QStringLiteral("UNIDADOP")); };

    // Inner joins mean a card whose employee or unit is missing is not found at all.
    q2xcodtar = Dataset::makeReadOnly(
        DM1->CNN, "q2xcodtar",
        QStringLiteral("select TRESP.CODTARJETA, TRESP.EMPLEADO, EMPLEADOS.NOMBRE, UNIDADOP.NOMBREUNIDAD, "
                       "UNIDADOP.CODUNIDAD, "
                       "EMPLEADOS.CODEMPLEADO "
                       "from (TRESP inner join EMPLEADOS on EMPLEADOS.CODEMPLEADO = TRESP.EMPLEADO) "
                       "inner join UNIDADOP on UNIDADOP.CODUNIDAD = TRESP.UNIDADOPERATIVA "
                       "where TRESP.CODTARJETA = :codtarjeta"),
        this);
    // Here the unit key comes from the joined UNIDADOP.CODUNIDAD column.
    q2xcodtar->afterScroll = [this](Dataset& ds) { followResult(ds, QStringLiteral("CODUNIDAD")); };

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // 1. Units and their employees.
    auto* tab1 = new QWidget;
    tab1->setObjectName(QStringLiteral("tabUnidades"));
    gridUnidades = makeGrid(tab1, QStringLiteral("gridUnidades"), DM1->UNI,
                            {column(QStringLiteral("CODUNIDAD"), QStringLiteral("Código")),
                             column(QStringLiteral("NOMBREUNIDAD"), QStringLiteral("Nombre unidad"))});
    gridEmpleados = makeGrid(tab1, QStringLiteral("gridEmpleados"), DM1->EMP,
                             {column(QStringLiteral("CODEMPLEADO"), QStringLiteral("Código")),
                              column(QStringLiteral("NOMBRE"), QStringLiteral("Nombre empleado"))});
    gridUnidades->setColumnWidth(0, 70);
    gridEmpleados->setColumnWidth(0, 70);
    auto* splitter = new QSplitter(Qt::Vertical, tab1);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(gridUnidades);
    splitter->addWidget(gridEmpleados);
    splitter->setChildrenCollapsible(false);
    btnUnidades = new QPushButton(QStringLiteral("Modificar / Crear unidades operativas"), tab1);
    btnUnidades->setObjectName(QStringLiteral("btnUnidades"));
    btnEmpleados = new QPushButton(QStringLiteral("Modificar / Crear empleados"), tab1);
    btnEmpleados->setObjectName(QStringLiteral("btnEmpleados"));
    // With auto-default off, pressing Enter inside the window does not click these buttons.
    for (QPushButton* b : {btnUnidades, btnEmpleados}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(44);
    }
    // The whole inventory, printed from here too.
    btnInventarioUn = new QPushButton(QStringLiteral("Inventario por unidades operativas"), tab1);
    btnInventarioUn->setObjectName(QStringLiteral("btnInventarioUn"));
    btnInventarioCla = new QPushButton(QStringLiteral("Inventario por clasificaciones"), tab1);
    btnInventarioCla->setObjectName(QStringLiteral("btnInventarioCla"));
    for (QPushButton* b : {btnInventarioUn, btnInventarioCla}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(44);
    }
    auto* side = new QVBoxLayout;
    side->addWidget(btnUnidades);
    side->addWidget(btnEmpleados);
    side->addStretch();
    side->addWidget(btnInventarioUn);
    side->addWidget(btnInventarioCla);
    auto* tab1Layout = new QHBoxLayout(tab1);
    tab1Layout->addWidget(splitter, 1);
    tab1Layout->addLayout(side);
    PageControl1->addTab(tab1, QStringLiteral("Buscar por unidades operativas"));

    // 2. By part of a person's name.
    auto* tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("tabNombre"));
    edNombre = new QLineEdit(tab2);
    edNombre->setObjectName(QStringLiteral("edNombre"));
    gridNombres = makeGrid(tab2, QStringLiteral("gridNombres"), Q1,
                           {column(QStringLiteral("UNIDADOP"), QStringLiteral("Unidad")),
                            column(QStringLiteral("NOMBRE"), QStringLiteral("Nombres completo"))});
    gridNombres->setColumnWidth(0, 70);
    auto* tab2Layout = new QVBoxLayout(tab2);
    tab2Layout->addWidget(
        new QLabel(QStringLiteral("Ingrese el nombre o parte del nombre de la persona"), tab2));
    tab2Layout->addWidget(edNombre);
    tab2Layout->addWidget(gridNombres, 1);
    PageControl1->addTab(tab2, QStringLiteral("Buscar por nombre de persona"));

    // 3. By card number.
    auto* tab3 = new QWidget;
    tab3->setObjectName(QStringLiteral("tabTarjeta"));
    edTarjeta = new QLineEdit(tab3);
    edTarjeta->setObjectName(QStringLiteral("edTarjeta"));
    gridTarjetas = makeGrid(tab3, QStringLiteral("gridTarjetas"), q2xcodtar,
                            {column(QStringLiteral("CODTARJETA")), column(QStringLiteral("EMPLEADO")),
                             column(QStringLiteral("NOMBRE")), column(QStringLiteral("NOMBREUNIDAD"))});
    gridTarjetas->setColumnWidth(0, 90);
    gridTarjetas->setColumnWidth(1, 80);
    gridTarjetas->setColumnWidth(2, 260);
    auto* tab3Layout = new QVBoxLayout(tab3);
    tab3Layout->addWidget(new QLabel(QStringLiteral("Ingrese el Código de la Tarjeta"), tab3));
    tab3Layout->addWidget(edTarjeta);
    tab3Layout->addWidget(gridTarjetas, 1);
    PageControl1->addTab(tab3, QStringLiteral("Ubicar Tarjeta x Código"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);

    // The buttons pass true, so a permission check comes first. The double-click paths in
    // eventFilter pass false and open the editors without it.
    connect(btnUnidades, &QPushButton::clicked, this, ui::guard([this] { UnitEditor(true); }));
    connect(btnEmpleados, &QPushButton::clicked, this, ui::guard([this] { EmployeeEditor(true); }));
    // The inventory reports are previewed without any filter taken from this window.
    connect(btnInventarioUn, &QPushButton::clicked, this,
            ui::guard([] { inventoryReport(InventoryMember::TRInventarioOrdUn).preview(); }));
    connect(btnInventarioCla, &QPushButton::clicked, this,
            ui::guard([] { inventoryReport(InventoryMember::TRInventarioOrdCla).preview(); }));
    // The searches rerun on every change of the text, not only when Enter is pressed.
    connect(edNombre, &QLineEdit::textChanged, this,
            ui::guard([this](const QString& t) { searchByName(t); }));
    connect(edTarjeta, &QLineEdit::textChanged, this,
            ui::guard([this](const QString& t) { searchByCard(t); }));

    // Double-clicks anywhere on the first tab's grids, empty ones included, open the editors.
    gridUnidades->viewport()->installEventFilter(this);
    gridEmpleados->viewport()->installEventFilter(this);
    // The arrow keys move between a search box and its result grid.
    for (QWidget* w : {static_cast<QWidget*>(edNombre), static_cast<QWidget*>(edTarjeta),
                       static_cast<QWidget*>(gridNombres), static_cast<QWidget*>(gridTarjetas)})
        w->installEventFilter(this);
    gridNombres->setProperty(OwnKeyDownProperty, true);
    gridTarjetas->setProperty(OwnKeyDownProperty, true);
}

// When asked to check, the method returns without opening anything if ui::permitted(8) is false.
void TFBase::UnitEditor(bool testPermission)
{
    if (testPermission && !ui::permitted(8))
        return;
    TFEdUnOp::execute();
}

void TFBase::EmployeeEditor(bool testPermission)
{
    if (testPermission && !ui::permitted(5))
        return;
    TFEmp::execute();
}

// The text is wrapped in % on both sides, so "ana" becomes "%ana%" and matches any name containing
// it. Empty text becomes "%%", and any % or _ the user types acts as a LIKE wildcard.
void TFBase::searchByName(const QString& text)
{
    Q1->setParam(QStringLiteral("nombre"), QString(u'%' + text + u'%'));
    // An open query is requeried, and only the first search opens it.
    if (Q1->isOpen())
        Q1->requery();
    else
        Q1->open();
}

// "12" binds 12. Text that is not a number, such as "12a" or "", binds a null int, and since =
// null matches no row the grid empties. The query is closed before the parameter changes and
// reopened after.
void TFBase::searchByCard(const QString& text)
{
    // Bound as the number it is; what is not a card number simply finds nothing (a null key).
    bool number = false;
    const int card = text.toInt(&number);
    q2xcodtar->close();
    q2xcodtar->setParam(QStringLiteral("codtarjeta"), number ? QVariant(card) : QVariant(QMetaType::fromType<int>()));
    q2xcodtar->open();
}

// Nothing happens while the result is closed or empty. Both keys are read before either locate,
// then the unit is located first and the employee second.
void TFBase::followResult(Dataset& result, const QString& unitField)
{
    if (!result.isOpen() || result.isEmpty())
        return;
    const QVariant unit = result.value(unitField);
    const QVariant employee = result.value(QStringLiteral("CODEMPLEADO"));
    ui::guarded([&] {
        DM1->UNI->locate(QStringLiteral("CODUNIDAD"), unit);
        DM1->EMP->locate(QStringLiteral("CODEMPLEADO"), employee);
    });
}

// Double-clicks on the first tab's viewports are consumed, even on empty space. Down in a box
// moves to its grid. Up in a grid goes back to its box once the query is closed or at its
// beginning. Up on row 0 first steps to the beginning.
bool TFBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == gridUnidades->viewport()) {
            ui::guarded([this] { UnitEditor(false); });
            return true;
        }
        if (watched == gridEmpleados->viewport()) {
            ui::guarded([this] { EmployeeEditor(false); });
            return true;
        }
        // Double-clicks on any other watched widget continue to that widget.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The Down key is consumed, so the line edit never sees it.
    if (key == Qt::Key_Down && (watched == edNombre || watched == edTarjeta)) {
        (watched == edNombre ? gridNombres : gridTarjetas)->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (key == Qt::Key_Up && (watched == gridNombres || watched == gridTarjetas)) {
        Dataset* ds = watched == gridNombres ? Q1 : q2xcodtar;
        // Before any search the query is closed, so Up from the grid returns to the box straight
        // away.
        if (!ds->isOpen() || ds->bof()) {
            (watched == gridNombres ? edNombre : edTarjeta)->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // An Up arrow on the first row reaches the beginning; the next one goes back to the box.
        if (ds->currentRow() == 0) {
            ds->prior();
            return true;
        }
    }
    // Up on rows below the first, and every other key, goes on to the grid's normal handling.
    return false;
}

} // namespace velmora
