/*
 * A search window for asset lines by part of their code across every card. Q1 is a read-only query
 * over DTRESP joined to its card, employee, position and classification, read in pages ordered by
 * CODDETALLE. Buscar binds the typed text as a LIKE pattern and opens or requeries Q1. The grid
 * shows the results through a DatasetModel, with retired lines greyed, while the notes box follows
 * the current row. Double-click or Enter opens the card holding the current line, a header click
 * re-sorts, and the count label refreshes whenever Q1 resets or moves.
 */
#include "cards/TfBusq.h"

#include "app/FormControls.h"
#include "cards/GridSetup.h"
#include "cards/TFTarjeta.h"
#include "data/DM1.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"
#include "ui/FieldBinding.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The inner joins leave out lines whose card, employee, position or classification row is missing.
// DEPRECDESDE is read twice, the second time as Expr1017, which is typed as a date below.
const char* kQ1Sql =
    "select DTRESP.CODTARJETA, EMPLEADOS.NOMBRE, PUESTOS.NOMBREPUESTO, CLASIFICACIONES.CLASIFICACION, "
    "  DTRESP.CODIGO, DTRESP.DESCRIPCION, DTRESP.LOCALIZACION, DTRESP.LOCALIZACIONANT, DTRESP.CANTIDAD, "
    "  DTRESP.COSTO, DTRESP.IMPORTE, DTRESP.FUNGIBLE, DTRESP.DEPRECIABLE, DTRESP.OPERADO, DTRESP.PORDEPREC, "
    "  DTRESP.VALORRESCATE, DTRESP.FECHAINGRESO, DTRESP.DEPRECDESDE, DTRESP.DEPRECDESDE as Expr1017, "
    "  DTRESP.CAMBIO, DTRESP.RETIRADO, DTRESP.CODIGORETIRO, DTRESP.SELECCIONADO, DTRESP.FECHARETIRO, "
    "  DTRESP.NOTAS, DTRESP.DeprecAcum, DTRESP.RevalAcum, DTRESP.ImporteNeto, DTRESP.DeprecTemp, "
    "  EMPLEADOS.CODEMPLEADO, DTRESP.CODDETALLE "
    "from DTRESP "
    "  inner join TRESP on TRESP.CODTARJETA = DTRESP.CODTARJETA "
    "  inner join EMPLEADOS on EMPLEADOS.CODEMPLEADO = TRESP.EMPLEADO "
    "  inner join PUESTOS on PUESTOS.CODPUESTO = EMPLEADOS.PUESTO "
    "  inner join CLASIFICACIONES on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI "
    "where DTRESP.CODIGO like :COD "
    // The line's key makes the order unique, so pages read one after another meet exactly.
    "order by DTRESP.CODDETALLE";


// Display pattern applied below to the six money columns.
const QString kMoney = QStringLiteral("###,##0.00");

} // namespace

QString TfBusq::searchSql()
{
    return QString::fromLatin1(kQ1Sql);
}

TfBusq::TfBusq(QWidget* parent) : Tamdi(QStringLiteral("Búsqueda de activos"), parent)
{
    setObjectName(QStringLiteral("TfBusq"));

    // Built here but not opened; the first Buscar opens it.
    Q1 = Dataset::makeReadOnly(DM1->CNN, "Q1", searchSql(), this);
    // Lines read at a time: a screen's worth many times over, and the rest as the user scrolls.
    Q1->setPageSize(PageRows);
    // Matches the statement's order by, so paging and order agree on the same unique key.
    Q1->setOrderKey({QStringLiteral("CODDETALLE")});
    // Columns named alike in several tables take their type from the line's own table.
    for (const char* f : {"CODTARJETA", "CODIGO",       "DESCRIPCION",  "LOCALIZACION", "CANTIDAD",
                          "COSTO",      "IMPORTE",      "FUNGIBLE",     "DEPRECIABLE",  "OPERADO",
                          "PORDEPREC",  "VALORRESCATE", "FECHAINGRESO", "DEPRECDESDE",  "CAMBIO",
                          "RETIRADO",   "CODIGORETIRO", "SELECCIONADO", "FECHARETIRO",  "NOTAS",
                          "DeprecAcum", "RevalAcum",    "ImporteNeto",  "DeprecTemp",   "CODDETALLE"}) {
        const QString name = QString::fromLatin1(f);
        // Each listed column takes its type from DTRESP's schema entry for that name.
        Q1->setFieldType(name, schema::column(QStringLiteral("DTRESP"), name)->type);
    }
    Q1->setFieldType(QStringLiteral("Expr1017"), FieldType::Date);
    Q1->setFieldType(QStringLiteral("NOMBRE"), FieldType::Text);
    // CODEMPLEADO is read as text, as openCurrentCard passes it on.
    Q1->setFieldType(QStringLiteral("CODEMPLEADO"), FieldType::Text);
    for (const char* f : {"COSTO", "IMPORTE", "VALORRESCATE", "DeprecAcum", "RevalAcum", "ImporteNeto"})
        Q1->setFieldFormat(QString::fromLatin1(f), kMoney);
    Q1->setFieldFormat(QStringLiteral("PORDEPREC"), QStringLiteral("#0.00 %"));

    Label1 = new QLabel(QStringLiteral("Ingrese el código del bien:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(25);
    Label1->setBuddy(Edit1);
    btnBuscar = new QPushButton(QStringLiteral("Buscar"), this);
    btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Edit1, 1);
    top->addWidget(btnBuscar);

    G1 = new QTableView(this);
    G1->setObjectName(QStringLiteral("G1"));
    setupReadOnlyGrid(G1);
    QVector<ui::GridColumn> columns;
    // Titles and widths below are set by position in this list: 1 is NOMBRE, 2 NOMBREPUESTO, 3
    // CLASIFICACION, 4 CODIGO, 5 DESCRIPCION. Reordering the list moves them. CODEMPLEADO,
    // CODDETALLE, NOTAS, SELECCIONADO and Expr1017 are read but get no column.
    for (const char* f :
         {"CODTARJETA",   "NOMBRE",       "NOMBREPUESTO",    "CLASIFICACION", "CODIGO",
          "DESCRIPCION",  "LOCALIZACION", "LOCALIZACIONANT", "CANTIDAD",      "COSTO",
          "IMPORTE",      "FUNGIBLE",     "DEPRECIABLE",     "OPERADO",       "PORDEPREC",
          "VALORRESCATE", "FECHAINGRESO", "DEPRECDESDE",     "CAMBIO",        "RETIRADO",
          "CODIGORETIRO", "FECHARETIRO",  "DeprecAcum",      "RevalAcum",     "ImporteNeto"}) {
        ui::GridColumn c;
        c.field = QString::fromLatin1(f);
        columns << c;
    }
    columns[1].title = QStringLiteral("EMPLEADO");
    columns[2].title = QStringLiteral("PUESTO EMPLEADO");
    columns[1].width = 200;
    columns[2].width = 150;
    columns[3].width = 150;
    columns[4].width = 120;
    columns[5].width = 220;
    G1Model = new ui::DatasetModel(Q1, columns, this);
    // Retired lines get light grey text. The current row then takes blue on light grey, so a
    // retired current row shows blue, not grey.
    G1Model->setColorHook([this](int row, int, bool current, ui::CellColors& c) {
        if (Q1->valueAt(row, QStringLiteral("RETIRADO")).toBool())
            c.foreground = QColor(0xC0, 0xC0, 0xC0);
        if (current) {
            c.background = QColor(0xF1, 0xF1, 0xF1);
            c.foreground = QColor(Qt::blue);
        }
    });
    G1Model->attach(G1);
    // Only columns given a positive width above are resized; the others keep the grid's default
    // width.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0)
            G1->setColumnWidth(c, columns[c].width);
    // The filter catches Enter on the grid; see eventFilter.
    G1->installEventFilter(this);
    G1->setProperty(OwnTitleClickProperty, true);
    G1->setProperty(OwnKeyDownProperty, true);

    mmNOTAS = new QPlainTextEdit(this);
    mmNOTAS->setObjectName(QStringLiteral("mmNOTAS"));
    mmNOTAS->setReadOnly(true);
    mmNOTAS->setMaximumHeight(70);
    lblRegistros = new QLabel(this);
    lblRegistros->setObjectName(QStringLiteral("lblRegistros"));

    body()->addLayout(top);
    body()->addWidget(G1, 1);
    body()->addWidget(mmNOTAS);
    body()->addWidget(lblRegistros);

    // The memo shows NOTAS of Q1's current row, the one column kept out of the grid.
    ui::bindMemo(mmNOTAS, Q1, QStringLiteral("NOTAS"));

    connect(btnBuscar, &QPushButton::clicked, this, ui::guard([this] { Buscar(); }));
    connect(Edit1, &QLineEdit::returnPressed, this, ui::guard([this] { Buscar(); }));
    connect(G1, &QTableView::doubleClicked, this, ui::guard([this] { openCurrentCard(); }));
    connect(G1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            ui::guard([this](int column) { sortByColumn(column); }));
    // Both signals refresh the label, so it clears when Q1 closes and updates after each search.
    connect(Q1, &Dataset::dataReset, this, [this] { showCount(); });
    connect(Q1, &Dataset::currentChanged, this, [this] { showCount(); });

    // The window is shown once, as it is created.
    PrepareFormControls(this);
    attachGridWheel(G1);
    Edit1->setFocus();
    activated();
}

TfBusq::~TfBusq() = default;

void TfBusq::closing()
{
    // Releases the results; the next Buscar finds Q1 closed and opens it again.
    Q1->close();
}

bool TfBusq::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == G1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter on the grid open the card and are consumed, so the grid does not handle
        // them too. Every other key goes on to Tamdi.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded([this] { openCurrentCard(); });
            return true;
        }
    }
    return Tamdi::eventFilter(watched, event);
}

void TfBusq::Buscar()
{
    // The text is wrapped in % on both sides. For example, "PC" becomes "%PC%" and matches any
    // code containing PC; an empty box gives "%%", which matches every non-null code.
    Q1->setParam(QStringLiteral("COD"), QStringLiteral("%") + Edit1->text() + QStringLiteral("%"));
    // An open Q1 is requeried in place, keeping the same dataset the grid and the memo are bound
    // to.
    if (Q1->isOpen())
        Q1->requery();
    else
        Q1->open();
}

void TfBusq::openCurrentCard()
{
    // Nothing happens before the first search or when the results have no current row.
    if (!Q1->isOpen() || Q1->currentRow() < 0)
        return;
    openCardOfLine(Q1->text(QStringLiteral("CODEMPLEADO")), Q1->text(QStringLiteral("NOMBRE")),
                   Q1->integer(QStringLiteral("CODDETALLE")));
}

void TfBusq::sortByColumn(int column)
{
    const QString field = G1Model->column(column).field;
    // The grid column is mapped to its field through the model. Only plain data fields sort; a
    // click on any other column is ignored.
    if (Q1->field(field).kind != FieldKind::Data)
        return;
    try {
        // A DbError from the sort is caught below and the results keep their order.
        Q1->setSort(field + QStringLiteral(" ASC"));
    } catch (const DbError&) {
        // Left in its order.
    }
}

void TfBusq::showCount()
{
    // The label shows the dataset's total row count and is empty while Q1 is closed.
    lblRegistros->setText(Q1->isOpen()
                              ? QString::number(Q1->totalRowCount()) +
                                    QStringLiteral(" registros encontrados...")
                              : QString());
}

} // namespace velmora
