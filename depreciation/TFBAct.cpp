/*
 * A three-tab window over the asset lines. The first tab has a searchable, editable grid of the
 * lines found (QBAct), with the depreciation ledger of the current line (QDep) below it; saving or
 * deleting a ledger row recomputes that line through the ledger rules. Its batch commands act on
 * the selected rows, or on the current row when none are selected. Clasificar sets CODCLASI from a
 * picker, and CambiarValor writes one typed value to any writable data column through
 * batchvalues::setOnLines, then re-reads the lines. The second and third tabs hold a read-only
 * per-line report (QFecha) and a per-classification summary (QRes); each is re-read with its
 * date's stored form and year. Closing cancels pending edits and closes all four datasets.
 */
#include "depreciation/TFBAct.h"

#include "app/FormControls.h"
#include "cards/TFEdAc.h"
#include "data/DM1.h"
#include "data/Dates.h"
#include "depreciation/BatchValues.h"
#include "depreciation/CopiarGrid.h"
#include "depreciation/LedgerRules.h"
#include "depreciation/Tfselclasif.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"
#include "ui/DateBox.h"
#include "ui/Modal.h"
#include "ui/Progress.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

const QString kMoney = QStringLiteral("###,##0.00;(###,##0.00);  -  ");
const QColor kReadOnly(241, 241, 241);

// Columns the batch value command never touches: codes, the card, the classification and
// calculated or joined columns.
const QStringList kExcluded{
    QStringLiteral("CNO"),      QStringLiteral("CODIGO"),         QStringLiteral("CODTARJETA"),
    QStringLiteral("CODCLASI"), QStringLiteral("BCLASIFICACION"), QStringLiteral("CIMPORTE"),
    QStringLiteral("SNAME")};

// Money sums are read back as whole ten-thousandths on either engine (sqlexpr::sumMoney).
QString fechaSql(const Database& db)
{
    // Counts the lines entered by :p_fecha that are not fungible, are operated and are not
    // retired. sdepac sums the ledger rows whose ANIO is at most :anio, so the whole year counts:
    // for 30 June 2023 every 2023 row is included. sneto is IMPORTE minus sdepac, and 0 when
    // IMPORTE is null.
    return QStringLiteral(
               "select x.*, coalesce(x.IMPORTE - x.sdepac, 0) as sneto "
               "from (select DTRESP.CODDETALLE, DTRESP.CODIGO, DTRESP.DESCRIPCION, DTRESP.LOCALIZACION, "
               "DTRESP.FECHAINGRESO, "
               "        DTRESP.IMPORTE, DTRESP.PORDEPREC, "
               "        coalesce((select %1 from DeprecAcum a "
               "                  where a.Codigo = DTRESP.CODDETALLE and a.ANIO <= :anio), 0) as sdepac "
               "      from DTRESP "
               "      where DTRESP.FECHAINGRESO <= :p_fecha and DTRESP.FUNGIBLE = 0 and DTRESP.OPERADO = 1 "
               "        and DTRESP.RETIRADO = 0) x "
               "order by x.DESCRIPCION")
        .arg(sqlexpr::sumMoney(db, QStringLiteral("a.DeprecAcum")));
}

QString resumenSql(const Database& db)
{
    // The first branch has one row per classification (orden 1). The second has a single totals
    // row (orden 2), which sorting by orden puts last. Each class's sdepac sums the ledger rows up
    // to :ANIO of every line of that classification, joined by CODCLASI alone. Without a group by,
    // the totals branch would return one row even when no line qualifies; the having clause drops
    // it then.
    return QStringLiteral(
               "select * from ("
               " select DTRESP.CODCLASI as scod, CLASIFICACIONES.CLASIFICACION as sclasi, %1 as simp, "
               "   1 as orden, "
               "   (select %2 from DeprecAcum a inner join DTRESP d on d.CODDETALLE = a.Codigo "
               "    where d.CODCLASI = DTRESP.CODCLASI and a.ANIO <= :ANIO) as sdepac, "
               "   %1 - (select %2 from DeprecAcum a inner join DTRESP d "
               "    on d.CODDETALLE = a.Codigo where d.CODCLASI = DTRESP.CODCLASI and a.ANIO <= :ANIO) as "
               "sneto "
               " from DTRESP inner join CLASIFICACIONES on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI "
               " where DTRESP.OPERADO = 1 and DTRESP.RETIRADO = 0 and DTRESP.FUNGIBLE = 0 "
               "   and DTRESP.FECHAINGRESO <= :pf_fecha "
               " group by DTRESP.CODCLASI, CLASIFICACIONES.CLASIFICACION "
               " union all "
               " select '  ', 'Sumatorias ===>', %1, 2, "
               "   (select %2 from DeprecAcum a inner join DTRESP d on d.CODDETALLE = a.Codigo "
               "    where a.ANIO <= :ANIO), "
               "   %1 - (select %2 from DeprecAcum a inner join DTRESP d "
               "    on d.CODDETALLE = a.Codigo where a.ANIO <= :ANIO) "
               " from DTRESP inner join CLASIFICACIONES on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI "
               " where DTRESP.OPERADO = 1 and DTRESP.RETIRADO = 0 and DTRESP.FUNGIBLE = 0 "
               "   and DTRESP.FECHAINGRESO <= :pf_fecha "
               " having count(*) > 0"
               ") r order by r.orden, r.sclasi")
        .arg(sqlexpr::sumMoney(db, QStringLiteral("DTRESP.IMPORTE")),
             sqlexpr::sumMoney(db, QStringLiteral("a.DeprecAcum")));
}

// Titles carry accented letters and are read as UTF-8; field names are plain Latin-1. A width of 0
// keeps the view's default width, because setWidths skips it.
ui::GridColumn col(const char* field, const char* title, bool readOnly, int width = 0)
{
    ui::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.readOnly = readOnly;
    c.width = width;
    return c;
}

void setWidths(QTableView* grid, const QVector<ui::GridColumn>& columns)
{
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0)
            grid->setColumnWidth(c, columns[c].width);
}

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

ui::DateBox* makeDate(const char* name, QWidget* parent)
{
    auto* d = new ui::DateBox(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDate(QDate::currentDate());
    return d;
}

// Rows are the font's height plus 6 pixels tall. Grids that are not editable take no edit triggers
// at all.
void setupGrid(QTableView* grid, bool editable)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setWordWrap(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setHighlightSections(false);
    if (!editable)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The classification drop-down of the lines grid: choosing a name stores its code.
class ClassificationDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The combo lists DM1->CLAS as it stands when editing begins: names as text, codes as item
    // data. It is empty when CLAS is closed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        Dataset* clas = DM1->CLAS;
        if (clas->isOpen())
            for (int r = 0; r < clas->rowCount(); ++r)
                combo->addItem(clas->valueAt(r, QStringLiteral("CLASIFICACION")).toString(),
                               clas->valueAt(r, QStringLiteral("CODIGO")));
        return combo;
    }
    // The shown name is looked up by text. When nothing matches, the index is -1 and no item is
    // chosen.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        combo->setCurrentIndex(combo->findText(index.data(Qt::DisplayRole).toString()));
    }
    // The code is written to CODCLASI of the dataset's current row, not to the column the editor
    // sits in. With no item chosen nothing is written.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex&) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        auto* dm = qobject_cast<ui::DatasetModel*>(model);
        if (!dm || combo->currentIndex() < 0)
            return;
        const QVariant code = combo->currentData();
        ui::guarded([&] { dm->dataset()->setValue(QStringLiteral("CODCLASI"), code); });
    }
};

// The totals row of the summary in bold.
class SummaryDelegate : public QStyledItemDelegate
{
    Q_OBJECT // a delegate of its own, which the shared grid set-up leaves in place
        public : SummaryDelegate(Dataset* ds, QObject* parent)
        : QStyledItemDelegate(parent), m_ds(ds)
    {
    }

protected:
    // Bold marks the row whose orden is 2, the totals. A cell that has its own background drops
    // the selected state, so that background is shown rather than the selection colour.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_ds->isOpen() && m_ds->valueAt(index.row(), QStringLiteral("orden")).toInt() == 2)
            option->font.setBold(true);
        if (index.data(Qt::BackgroundRole).isValid())
            option->state &= ~QStyle::State_Selected;
    }

private:
    Dataset* m_ds;
};

// The typed text as the field's value; a text the field cannot take is refused. Numbers follow the
// rule of every box ("12,5" and a fifth decimal are refused, never misread or rounded).
QVariant convertFor(const Field& f, const QString& text)
{
    // Every refused text raises the same DbError, which names the text and the field.
    const auto refuse = [&] {
        return DbError(QStringLiteral("\"%1\" no es un valor válido para %2.").arg(text, f.name));
    };
    // Numeric types are parsed first, inside the try; their ValueError becomes the refusal.
    try {
        switch (f.type) {
        case FieldType::Money:
            return QVariant::fromValue(Money::parseTyped(text));
        case FieldType::Integer:
        case FieldType::AutoInc:
            return numbers::parseInteger(text);
        case FieldType::Double:
            return numbers::parseReal(text);
        default:
            break;
        }
    } catch (const ValueError&) {
        throw refuse();
    }
    switch (f.type) {
    // The short typed form is tried first, then the stored form. For example, "31/02/2024" fails
    // both and is refused.
    case FieldType::Date: {
        QDate d = dates::parseShort(text.trimmed());
        if (!d.isValid())
            d = dates::dateFromStored(text.trimmed());
        if (!d.isValid())
            throw refuse();
        return d;
    }
    // Case and surrounding spaces are ignored. "-1" also counts as true; any word not in these two
    // lists is refused.
    case FieldType::Bool: {
        const QString t = text.trimmed().toUpper();
        if (t == QLatin1String("SI") || t == QLatin1String("1") || t == QLatin1String("TRUE") ||
            t == QLatin1String("VERDADERO") || t == QLatin1String("-1"))
            return true;
        if (t == QLatin1String("NO") || t == QLatin1String("0") || t == QLatin1String("FALSE") ||
            t == QLatin1String("FALSO"))
            return false;
        throw refuse();
    }
    // Text and any other type take the typed text unchanged.
    default:
        return text;
    }
}

} // namespace

TFBAct::TFBAct(QWidget* parent) : Tamdi(QStringLiteral("Cambio de valores de activos en lote"), parent)
{
    setObjectName(QStringLiteral("TFBAct"));
    // QBAct belongs to DM1, not to this window. It is read in pages of PageRows rows, so it may
    // not hold every line found yet.
    QBAct = DM1->QBAct;
    QBAct->setPageSize(PageRows);

    // The ledger follows the current row of QBAct. Each saved ledger row recomputes that line.
    QDep = ledger::makeLedger(*QBAct, this);

    QFecha = Dataset::makeReadOnly(DM1->CNN, "QFecha", fechaSql(DM1->CNN), this);
    // These columns take the types of the DTRESP columns of the same name, so they format like the
    // table's values.
    for (const char* f :
         {"CODDETALLE", "CODIGO", "DESCRIPCION", "LOCALIZACION", "FECHAINGRESO", "IMPORTE", "PORDEPREC"}) {
        const QString name = QString::fromLatin1(f);
        QFecha->setFieldType(name, schema::column(QStringLiteral("DTRESP"), name)->type);
    }
    // The sums come back as whole ten-thousandths, so they are typed as Money and not as plain
    // numbers.
    QFecha->setFieldType(QStringLiteral("sdepac"), FieldType::Money);
    QFecha->setFieldType(QStringLiteral("sneto"), FieldType::Money);
    for (const char* f : {"IMPORTE", "sdepac", "sneto"})
        QFecha->setFieldFormat(QString::fromLatin1(f), kMoney);
    QFecha->setFieldFormat(QStringLiteral("PORDEPREC"), QStringLiteral("##0.00 %"));
    // This is the number of days from the entry date to the date box's day at midnight, truncated,
    // so 59.5 becomes 59. It reads dtFecha at calculation time, not the :p_fecha the query ran
    // with. dtFecha is only assigned further down, so nothing may calculate this field before
    // then. A missing entry date gives an empty cell.
    QFecha->addCalculatedField(
        QStringLiteral("cdias"), FieldType::Integer, [this](const Dataset& ds, int row) {
            const QDateTime from = dates::fromStored(ds.valueAt(row, QStringLiteral("FECHAINGRESO")));
            if (!from.isValid())
                return QVariant();
            return QVariant(
                int(std::trunc(dates::daysBetween(from, QDateTime(dtFecha->date(), QTime(0, 0))))));
        });

    QRes = Dataset::makeReadOnly(DM1->CNN, "QRes", resumenSql(DM1->CNN), this);
    QRes->setFieldType(QStringLiteral("scod"), FieldType::Text);
    QRes->setFieldType(QStringLiteral("sclasi"), FieldType::Text);
    QRes->setFieldType(QStringLiteral("orden"), FieldType::Integer);
    for (const char* f : {"simp", "sdepac", "sneto"}) {
        QRes->setFieldType(QString::fromLatin1(f), FieldType::Money);
        QRes->setFieldFormat(QString::fromLatin1(f), kMoney);
    }

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // --- "Edición general de registros" ---
    auto* tab1 = new QWidget(PageControl1);
    Label1 = new QLabel(QStringLiteral("Ingrese la descripción del activo"), tab1);
    Label1->setObjectName(QStringLiteral("Label1"));
    edBuscar = new QLineEdit(tab1);
    edBuscar->setObjectName(QStringLiteral("edBuscar"));
    Label1->setBuddy(edBuscar);
    btnBuscar = makeButton(QStringLiteral("Buscar"), "btnBuscar", tab1);
    btnBuscar->setDefault(true);
    btnCopiar = makeButton(QStringLiteral("Copiar"), "btnCopiar", tab1);
    btnClasificar = makeButton(QStringLiteral("C&Lasificar seleccionados"), "btnClasificar", tab1);
    btnCambiar = makeButton(QStringLiteral("Cambiar valor de seleccionados"), "btnCambiar", tab1);
    edCampo = new QLineEdit(tab1);
    edCampo->setObjectName(QStringLiteral("edCampo"));
    btnReconfigurar = makeButton(QStringLiteral("Reconfigurar deprec."), "btnReconfigurar", tab1);

    auto* search = new QHBoxLayout;
    search->addWidget(Label1);
    search->addWidget(edBuscar, 1);
    search->addWidget(btnBuscar);
    search->addSpacing(12);
    search->addWidget(btnCopiar);
    search->addWidget(btnClasificar);
    auto* change = new QVBoxLayout;
    change->setSpacing(2);
    change->addWidget(btnCambiar);
    change->addWidget(edCampo);
    search->addLayout(change);
    search->addWidget(btnReconfigurar);

    G1 = new QTableView(tab1);
    G1->setObjectName(QStringLiteral("G1"));
    setupGrid(G1, true);
    G1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    G1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The order of these columns sets the column numbers used below: column 6 is bclasificacion.
    // The read-only flags also decide which cells the colour hook greys.
    QVector<ui::GridColumn> lineColumns{col("cno", "No.", true, 40),
                                        col("CODIGO", "Código", true, 110),
                                        col("CODTARJETA", "Tarjeta", true, 55),
                                        col("DESCRIPCION", "Descripción", false, 220),
                                        col("LOCALIZACION", "Localización", false, 140),
                                        col("CODCLASI", "Cód. Clasific.", true, 80),
                                        col("bclasificacion", "CLASIFICACIÓN", false, 160),
                                        col("CANTIDAD", "Cantidad", false, 60),
                                        col("COSTO", "Costo", false, 90),
                                        col("IMPORTE", "Importe", true, 90),
                                        col("DeprecAcum", "Deprec. Acum.", false, 90),
                                        col("ImporteNeto", "Importe Neto", false, 90),
                                        col("DEPRECIABLE", "", false, 80),
                                        col("FUNGIBLE", "", false, 70),
                                        col("PORDEPREC", "% Deprec.", false, 70),
                                        col("VALORRESCATE", "Val. Rescate", false, 85),
                                        col("DEPRECDESDE", "Deprec. Desde?", false, 95),
                                        col("sname", "EMPLEADO ", true, 180),
                                        col("FECHAINGRESO", "", false, 95)};
    G1Model = new ui::DatasetModel(QBAct, lineColumns, this);
    // The hook paints in priority order: a selected row is painted blue, then the current cell
    // grey, then read-only columns light grey. A selected row's colours win over the rest.
    G1Model->setColorHook([this](int row, int column, bool current, ui::CellColors& c) {
        if (G1->selectionModel() && G1->selectionModel()->isRowSelected(row, QModelIndex())) {
            c.background = QColor(0x33, 0x66, 0xCC);
            c.foreground = Qt::white;
            return;
        }
        if (current) {
            c.background = QColor(0xA2, 0xA0, 0xA2);
            c.foreground = Qt::white;
            return;
        }
        if (G1Model->column(column).readOnly)
            c.background = kReadOnly;
    });
    G1Model->attach(G1);
    setWidths(G1, lineColumns);
    // Column 6 shows the classification name. Its drop-down stores the chosen code in CODCLASI.
    G1->setItemDelegateForColumn(6, new ClassificationDelegate(G1));
    G1->setProperty(OwnTitleClickProperty, true);
    G1->installEventFilter(this);

    G2 = new QTableView(tab1);
    G2->setObjectName(QStringLiteral("G2"));
    setupGrid(G2, true);
    G2->setSelectionMode(QAbstractItemView::SingleSelection);
    // ANIO is read-only here, as makeLedger also makes it. Only the amounts are typed in.
    QVector<ui::GridColumn> ledgerColumns{col("ANIO", "ANIO", true, 70),
                                          col("DeprecAcum", "DeprecAcum", false, 130),
                                          col("Revaluaciones", "Revaluaciones", false, 130)};
    G2Model = new ui::DatasetModel(QDep, ledgerColumns, this);
    // Rows are striped first; the year column is then greyed unless it holds the current cell.
    G2Model->setColorHook([this](int row, int column, bool current, ui::CellColors& c) {
        PaintStripedRow(*QDep, row, current, c);
        if (!current && column == 0)
            c.background = kReadOnly;
    });
    G2Model->attach(G2);
    setWidths(G2, ledgerColumns);
    // Ctrl+Delete and Escape on this grid are handled in eventFilter.
    G2->setProperty(OwnKeyDownProperty, true);
    G2->setProperty(OwnTitleClickProperty, true);
    G2->installEventFilter(this);
    G2->setMaximumHeight(150);
    G2->setMinimumWidth(360);

    lblRegistros = new QLabel(tab1);
    lblRegistros->setObjectName(QStringLiteral("lblRegistros"));

    auto* l1 = new QVBoxLayout(tab1);
    l1->addLayout(search);
    l1->addWidget(G1, 1);
    auto* ledgerRow = new QHBoxLayout;
    ledgerRow->addWidget(G2);
    ledgerRow->addStretch(1);
    l1->addLayout(ledgerRow);
    l1->addWidget(lblRegistros);
    PageControl1->addTab(tab1, QStringLiteral("Edición general de registros"));

    // --- "Reporte a una fecha específica" ---
    auto* tab2 = new QWidget(PageControl1);
    btnCopiarFecha = makeButton(QStringLiteral("Copiar"), "btnCopiarFecha", tab2);
    dtFecha = makeDate("dtFecha", tab2);
    btnActualizarFecha = makeButton(QStringLiteral("Actualizar"), "btnActualizarFecha", tab2);
    G3 = new QTableView(tab2);
    G3->setObjectName(QStringLiteral("G3"));
    setupGrid(G3, false);
    QVector<ui::GridColumn> dateColumns{col("CODIGO", "Código", true, 110),
                                        col("DESCRIPCION", "Nombre del bien", true, 240),
                                        col("LOCALIZACION", "Ubicación", true, 150),
                                        col("FECHAINGRESO", "Fecha de Ingreso", true, 100),
                                        col("IMPORTE", "Valor de Ingreso", true, 100),
                                        col("PORDEPREC", "% Depreciación", true, 90),
                                        col("cdias", "Días Deprec.", true, 80),
                                        col("sdepac", "Valor Depreciado", true, 110),
                                        col("sneto", "Valor en Libros", true, 110)};
    // Indexes 3 and 6 are FECHAINGRESO and cdias in dateColumns.
    dateColumns[3].alignment = Qt::AlignRight | Qt::AlignVCenter;
    dateColumns[6].alignment = Qt::AlignCenter;
    G3Model = new ui::DatasetModel(QFecha, dateColumns, this);
    G3Model->attach(G3);
    setWidths(G3, dateColumns);
    auto* top2 = new QHBoxLayout;
    top2->addWidget(btnCopiarFecha);
    top2->addSpacing(12);
    top2->addWidget(new QLabel(QStringLiteral("Fecha del reporte:"), tab2));
    top2->addWidget(dtFecha);
    top2->addWidget(btnActualizarFecha);
    top2->addStretch(1);
    auto* l2 = new QVBoxLayout(tab2);
    l2->addLayout(top2);
    l2->addWidget(G3, 1);
    PageControl1->addTab(tab2, QStringLiteral("Reporte a una fecha específica"));

    // --- "Resumen" ---
    auto* tab3 = new QWidget(PageControl1);
    btnCopiarResumen = makeButton(QStringLiteral("Copiar"), "btnCopiarResumen", tab3);
    dtResumen = makeDate("dtResumen", tab3);
    btnActualizarResumen = makeButton(QStringLiteral("Actualizar"), "btnActualizarResumen", tab3);
    G4 = new QTableView(tab3);
    G4->setObjectName(QStringLiteral("G4"));
    setupGrid(G4, false);
    QVector<ui::GridColumn> sumColumns{
        col("sclasi", "Clasificación", true, 260), col("simp", "Importe", true, 130),
        col("sdepac", "Depreciación", true, 130), col("sneto", "Valor en libros", true, 130)};
    G4Model = new ui::DatasetModel(QRes, sumColumns, this);
    G4Model->attach(G4);
    setWidths(G4, sumColumns);
    // The delegate reads orden from QRes by row, not from the grid, since orden is not one of the
    // grid's columns.
    G4->setItemDelegate(new SummaryDelegate(QRes, G4));
    auto* top3 = new QHBoxLayout;
    top3->addWidget(btnCopiarResumen);
    top3->addSpacing(12);
    top3->addWidget(new QLabel(QStringLiteral("Fecha del reporte:"), tab3));
    top3->addWidget(dtResumen);
    top3->addWidget(btnActualizarResumen);
    top3->addStretch(1);
    auto* l3 = new QVBoxLayout(tab3);
    l3->addLayout(top3);
    l3->addWidget(G4, 1);
    PageControl1->addTab(tab3, QStringLiteral("Resumen"));

    body()->addWidget(PageControl1, 1);

    connect(btnBuscar, &QPushButton::clicked, this, ui::guard([this] { Buscar(); }));
    connect(edBuscar, &QLineEdit::returnPressed, this, ui::guard([this] { Buscar(); }));
    // fetchAll reads the remaining pages first; without it, only the rows read so far would be
    // copied.
    connect(btnCopiar, &QPushButton::clicked, this, ui::guard([this] {
                // Every line found is copied, not only those read so far.
                if (QBAct->isOpen())
                    QBAct->fetchAll();
                CopiarGrid(G1);
            }));
    connect(btnClasificar, &QPushButton::clicked, this, ui::guard([this] { Clasificar(); }));
    connect(btnCambiar, &QPushButton::clicked, this, ui::guard([this] { CambiarValor(); }));
    connect(btnReconfigurar, &QPushButton::clicked, this, ui::guard([this] { Reconfigurar(); }));
    connect(btnCopiarFecha, &QPushButton::clicked, this, ui::guard([this] { CopiarGrid(G3); }));
    connect(btnActualizarFecha, &QPushButton::clicked, this, ui::guard([this] { ActualizarFecha(); }));
    connect(dtFecha, &ui::DateBox::editingFinished, this, ui::guard([this] { ActualizarFecha(); }));
    connect(btnCopiarResumen, &QPushButton::clicked, this, ui::guard([this] { CopiarGrid(G4); }));
    connect(btnActualizarResumen, &QPushButton::clicked, this, ui::guard([this] { ActualizarResumen(); }));
    connect(dtResumen, &ui::DateBox::editingFinished, this, ui::guard([this] { ActualizarResumen(); }));
    connect(G1, &QTableView::doubleClicked, this, ui::guard([this] { openAssetEditor(); }));
    connect(G1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            ui::guard([this](int column) { sortByColumn(column); }));
    // Entering a column puts its field name in edCampo, which names the column CambiarValor will
    // change.
    connect(G1->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    edCampo->setText(G1Model->column(current.column()).field);
            });
    // The selection colours come from the colour hook and not from the view. The viewport is
    // repainted on every change so they follow the selection.
    connect(G1->selectionModel(), &QItemSelectionModel::selectionChanged, G1->viewport(),
            [this] { G1->viewport()->update(); });
    // After a search, a re-read or a deletion, the count shown follows the dataset.
    connect(QBAct, &Dataset::dataReset, this, [this] { showCount(); });
    connect(QBAct, &Dataset::rowRemoved, this, [this] { showCount(); });

    PrepareFormControls(this);
    attachGridEditing(G1);
    attachGridWheel(G1);
    showCount();
    activated();
}

TFBAct::~TFBAct() = default;

// The ledger is cancelled and closed before the lines.
void TFBAct::closing()
{
    // Pending changes go with the window, as the datasets close.
    if (QDep->isEditing())
        QDep->cancel();
    QDep->close();
    if (QBAct->isEditing())
        QBAct->cancel();
    QBAct->close();
    QFecha->close();
    QRes->close();
}

bool TFBAct::eventFilter(QObject* watched, QEvent* event)
{
    // Focus counts as leaving when it goes nowhere, or to a widget that is neither the grid nor
    // inside it. A cell editor is a child of the grid, so moving into one is not leaving.
    const auto leaving = [](QWidget* grid) {
        QWidget* to = QApplication::focusWidget();
        return !to || (to != grid && !grid->isAncestorOf(to));
    };
    // Select-all is handled here so that it reads every line found first; the key is consumed.
    if (watched == G1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
        ui::guarded([this] { selectAllLines(); });
        return true;
    }
    // Leaving the lines grid commits the open cell editor and saves the pending row.
    if (watched == G1 && event->type() == QEvent::FocusOut && leaving(G1)) {
        ui::guarded([this] {
            commitGridEditor(G1);
            if (QBAct->isOpen())
                QBAct->checkBrowseMode();
        });
    } else if (watched == G2) {
        // Entering the ledger saves a pending edit of the current line first.
        if (event->type() == QEvent::FocusIn) {
            ui::guarded([this] {
                if (QBAct->isOpen())
                    QBAct->checkBrowseMode();
            });
        } else if (event->type() == QEvent::FocusOut && leaving(G2)) {
            ui::guarded([this] {
                commitGridEditor(G2);
                if (QDep->isOpen())
                    QDep->checkBrowseMode();
            });
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Only Ctrl+Delete deletes a ledger row, and after the confirmation in
            // deleteLedgerRow.
            if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
                ui::guarded([this] { deleteLedgerRow(); });
                return true;
            }
            // Escape cancels a ledger edit here; with no edit pending, it goes on to the base
            // handler.
            if (key->key() == Qt::Key_Escape && QDep->isEditing()) {
                QDep->cancel();
                return true;
            }
        }
    }
    return Tamdi::eventFilter(watched, event);
}

// Spaces become wildcards, so the words must appear in the same order with anything between them:
// "silla roja" searches "%silla%roja%".
void TFBAct::Buscar()
{
    QString pattern = edBuscar->text();
    pattern.replace(u' ', u'%');
    DM1->searchBatch(QStringLiteral("%") + pattern + QStringLiteral("%"));
    // The classifications are opened for the drop-down of the classification column.
    if (!DM1->CLAS->isOpen())
        DM1->CLAS->open();
    if (QBAct->isOpen())
        QBAct->requery();
    else
        QBAct->open();
    // The ledger is reopened for the first line found, or with 0 when nothing was found.
    QDep->close();
    QDep->setParam(QStringLiteral("CODDETALLE"),
                   QBAct->isEmpty() ? QVariant(0) : QBAct->value(QStringLiteral("CODDETALLE")));
    QDep->open();
    showCount();
}

// Pending edits are saved before reading on, and all pages are read behind a progress display, so
// the selection covers lines not yet shown.
void TFBAct::selectAllLines()
{
    if (!QBAct->isOpen())
        return;
    // Every line found, also those not read yet: the batch commands act on what is selected.
    QBAct->checkBrowseMode();
    ui::fetchAllWithProgress(this, *QBAct, QStringLiteral("Cambio de valores de activos en lote"));
    G1->selectAll();
}

// This is the selected rows in selection order, or the current row when none is selected. It is
// empty when the dataset is closed or has no current row. Duplicates and range are handled by
// setOnRows.
QList<int> TFBAct::targetRows() const
{
    QList<int> rows;
    const QModelIndexList selected = G1->selectionModel()->selectedRows();
    for (const QModelIndex& i : selected)
        rows << i.row();
    if (rows.isEmpty() && QBAct->isOpen() && QBAct->currentRow() >= 0)
        rows << QBAct->currentRow();
    return rows;
}

void TFBAct::Clasificar()
{
    // Taken first: the picker re-reads the classifications, which redraws the grid without its selection.
    const QList<int> rows = targetRows();
    Tfselclasif* picker = Tfselclasif::instance();
    if (ui::execDialog(picker) != QDialog::Accepted)
        return;
    const QString code = picker->codigo();
    if (code.isEmpty() || !QBAct->isOpen())
        return;
    setOnRows(rows, QStringLiteral("CODCLASI"), code);
}

// Blank names, excluded columns and columns that are only shown are stopped before the value is
// asked for.
void TFBAct::CambiarValor()
{
    QString name = edCampo->text().trimmed();
    QString upper = name;
    // Only ASCII letters are upper-cased, because kExcluded is compared case-sensitively: "codigo"
    // matches "CODIGO". Other characters are left unchanged.
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    // An excluded column is ignored without a message. An empty name is not in the list, so it
    // reaches the error below.
    if (kExcluded.contains(upper) || !QBAct->isOpen())
        return;
    // Refused in the user's terms (the box and what was typed in it), before a value is asked for
    // that could not be stored anyway.
    if (name.isEmpty())
        throw RuleError(
            QStringLiteral("Escriba en \"Cambiar valor de seleccionados\" el nombre de la columna "
                           "que desea cambiar, o entre en esa columna de la lista."));
    if (!QBAct->hasField(name))
        throw RuleError(QStringLiteral("La lista de activos no tiene ninguna columna \"%1\". Escriba en "
                                       "\"Cambiar valor de seleccionados\" el nombre de una de sus columnas, "
                                       "o entre en la columna que desea cambiar.")
                            .arg(name));
    // A column the list only shows (the line's key, a joined or calculated value) is never written:
    // said before a value is asked for, rather than taking one and keeping nothing.
    if (const Field& f = QBAct->field(name); f.kind != FieldKind::Data || !f.writable || f.readOnly)
        throw RuleError(
            QStringLiteral("La columna \"%1\" de la lista de activos no se puede cambiar en lote: "
                           "solo se muestra.")
                .arg(name));
    // The rows are taken before the dialog opens, as in Clasificar.
    const QList<int> rows = targetRows();
    const std::optional<QString> answer =
        ui::inputText(this, QStringLiteral("Cambio de valor en lote"),
                      QStringLiteral("Ingrese el valor para todas las celdas seleccionadas..."), QString());
    // An empty answer is treated like Cancel, so this command never writes an empty value.
    if (!answer || answer->isEmpty() || !QBAct->isOpen())
        return;
    // The field is looked up again after the dialog, and the typed text is converted by its type;
    // a text it cannot take throws before anything is written.
    const Field& f = QBAct->field(name);
    setOnRows(rows, f.name, convertFor(f, *answer));
}

void TFBAct::setOnRows(const QList<int>& rows, const QString& field, const QVariant& value)
{
    QBAct->checkBrowseMode();
    const Field& f = QBAct->field(field);
    // Read by the field's own rule first: a value the column cannot hold is refused before any write.
    const QVariant stored = QBAct->storedForm(f.name, value);
    // Joined, calculated and key columns are shown, never written.
    if (f.kind != FieldKind::Data || !f.writable || f.readOnly)
        return;
    // The columns are looked up once by index and then read row by row.
    const int keyIndex = QBAct->fieldIndex(QStringLiteral("CODDETALLE"));
    const int valueIndex = QBAct->fieldIndex(f.name);
    QVector<batchvalues::Line> lines;
    lines.reserve(rows.size());
    QSet<int> seen;
    for (int row : rows) {
        // Rows outside the dataset and rows listed twice are skipped, so each line is written at
        // most once.
        if (row < 0 || row >= QBAct->rowCount() || seen.contains(row))
            continue;
        seen.insert(row);
        // Each entry pairs the line's CODDETALLE with the value it shows now in the column.
        lines.append({QBAct->valueAtIndex(row, keyIndex).toLongLong(), QBAct->valueAtIndex(row, valueIndex)});
    }
    if (lines.isEmpty())
        return;
    // The selection is kept across the re-read: the rows stay where they were.
    const QList<int> selected = [this] {
        QList<int> r;
        for (const QModelIndex& i : G1->selectionModel()->selectedRows())
            r << i.row();
        return r;
    }();
    try {
        ui::Progress progress(this, QStringLiteral("Cambio de valores en lote"),
                              QStringLiteral("Guardando los cambios…"));
        // The progress display is updated after each line with the done and total counts, for
        // example "Guardando 3 de 40 registros…".
        batchvalues::setOnLines(DM1->CNN, f.name, stored, lines, [&](int done, int total) {
            progress.step(QStringLiteral("Guardando %1 de %2 registros…").arg(done).arg(total), done, total);
        });
    } catch (...) {
        // Nothing was kept: the rows show what the file holds now.
        QBAct->refresh();
        throw;
    }
    // A refresh re-reads what the write stored. The saved selection is then put back by row
    // number, leaving out rows beyond the new row count.
    QBAct->refresh();
    QItemSelection selection;
    for (int r : selected)
        if (r < G1Model->rowCount())
            selection.select(G1Model->index(r, 0), G1Model->index(r, G1Model->columnCount() - 1));
    G1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// With IMPORTE 1000, a line DeprecAcum of 1100 and a last ledger row of 300, the excess is 100 and
// that row becomes 200. The save recomputes the line to 1000. With no ledger rows, one row is
// added that holds IMPORTE minus the line's DeprecAcum.
void TFBAct::Reconfigurar()
{
    if (!QBAct->isOpen() || QBAct->currentRow() < 0)
        return;
    QBAct->checkBrowseMode();
    // Pending edits are saved first, so the excess uses stored values.
    const Money excess = QBAct->money(QStringLiteral("DeprecAcum")) - QBAct->money(QStringLiteral("IMPORTE"));
    if (!QDep->isOpen())
        QDep->open();
    if (QDep->isEmpty()) {
        QDep->append();
        QDep->setMoney(QStringLiteral("DeprecAcum"),
                       QBAct->money(QStringLiteral("IMPORTE")) - QBAct->money(QStringLiteral("DeprecAcum")));
        QDep->post();
    } else {
        // The last ledger row, the latest ANIO by the ledger's order, takes the whole correction.
        // Its save recomputes the line while QBAct still stands on it.
        QDep->last();
        QDep->edit();
        QDep->setMoney(QStringLiteral("DeprecAcum"), QDep->money(QStringLiteral("DeprecAcum")) - excess);
        QDep->post();
    }
    G1->setFocus();
    // After the correction, the lines grid moves back to its first row.
    QBAct->first();
}

// The current row of QBAct must be the line `codigo`; otherwise recomputeLine writes nothing.
void TFBAct::recomputeFromLedger(int codigo)
{
    ledger::recomputeLine(*QBAct, codigo);
}

void TFBAct::deleteLedgerRow()
{
    if (!QDep->isOpen() || QDep->isEmpty())
        return;
    // Nothing is deleted unless the user answers Ok.
    if (ui::ShowAppMessage(QStringLiteral("¿Eliminar el registro?"), ui::Buttons::OkCancel,
                           ui::Icon::Question) != ui::Answer::Ok)
        return;
    ledger::removeRow(*QDep, *QBAct);
}

void TFBAct::ActualizarFecha()
{
    const QDate d = dtFecha->date();
    // :p_fecha limits the lines by entry date; :anio limits the ledger rows by year.
    QFecha->setParam(QStringLiteral("p_fecha"), dates::toStored(d));
    QFecha->setParam(QStringLiteral("anio"), d.year());
    if (QFecha->isOpen())
        QFecha->requery();
    else
        QFecha->open();
}

// :pf_fecha limits the lines by entry date; :ANIO limits the ledger sums by year, in both branches
// of the summary.
void TFBAct::ActualizarResumen()
{
    const QDate d = dtResumen->date();
    QRes->setParam(QStringLiteral("pf_fecha"), dates::toStored(d));
    QRes->setParam(QStringLiteral("ANIO"), d.year());
    if (QRes->isOpen())
        QRes->requery();
    else
        QRes->open();
}

// The editor opens on the line's CODDETALLE and its card. The lines are re-read afterwards so
// changes made there are shown.
void TFBAct::openAssetEditor()
{
    if (!QBAct->isOpen() || QBAct->currentRow() < 0)
        return;
    QBAct->checkBrowseMode();
    TFEdAc* editor = TFEdAc::instance();
    editor->codigodetalle = QBAct->integer(QStringLiteral("CODDETALLE"));
    editor->codtarjeta = QBAct->integer(QStringLiteral("CODTARJETA"));
    ui::execDialog(editor);
    QBAct->refresh();
}

// Sorting applies only to data columns, not joined or calculated ones, and is always ascending, so
// a second click on the same title sorts the same way again. A pending edit is saved first.
void TFBAct::sortByColumn(int column)
{
    const QString field = G1Model->column(column).field;
    if (!QBAct->isOpen() || QBAct->field(field).kind != FieldKind::Data)
        return;
    QBAct->checkBrowseMode();
    QBAct->setSort(field + QStringLiteral(" ASC"));
}

void TFBAct::showCount()
{
    // Counted by the engine: the lines found, read yet or not.
    lblRegistros->setText(QString::number(QBAct->isOpen() ? QBAct->totalRowCount() : 0) +
                          QStringLiteral(" registros encontrados..."));
}

} // namespace velmora

#include "TFBAct.moc"
