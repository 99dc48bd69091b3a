/*
 * Builds the depreciation window with two tabs: a preview of each asset line's depreciation up to
 * an end date, which can then be booked for good, and the list of runs already booked, with their
 * printed reports. Recalcular checks the date, counts the lines, opens one page of the preview and
 * sums the period total in a separate statement. AplicarDefinitivo needs an open, non-empty
 * preview, asks through TFDeprec2, books with progress, and then recalculates. m_counts and
 * m_total hold the figures that showCount and the total box display, and every failed path clears
 * them before rethrowing.
 */
#include "depreciation/TFDeprec.h"

#include "app/FormControls.h"
#include "cards/GridSetup.h"
#include "cards/TFTarjeta.h"
#include "data/DM1.h"
#include "data/Session.h"
#include "data/Dates.h"
#include "depreciation/CopiarGrid.h"
#include "depreciation/DepreciationBooking.h"
#include "depreciation/DepreciationModule.h"
#include "depreciation/TFDeprec2.h"
#include "depreciation/TRDAct.h"
#include "reports/Tfselfecha.h"
#include "ui/AppMessage.h"
#include "ui/DatasetModel.h"
#include "ui/DateBox.h"
#include "ui/FieldBinding.h"
#include "ui/Modal.h"
#include "ui/Progress.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// Three sections separated by semicolons: positive values plain, negative ones in parentheses, and
// zero shown as a dash.
const QString kAcum = QStringLiteral("###,##0.00;(###,##0.00);  -  ");
// Text colour for lines the booking will leave out; it is used only when the line is not the
// current row.
const QColor kSkipped(128, 128, 128);

// Labels wrap, so the long notices on both tabs break across lines instead of widening the window.
QLabel* makeLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// Depr is built here but stays closed until Recalcular runs, so the window opens showing zero
// lines and an empty total.
TFDeprec::TFDeprec(QWidget* parent) : Tamdi(QStringLiteral("Depreciaciones"), parent)
{
    setObjectName(QStringLiteral("TFDeprec"));

    Depr = Dataset::makeReadOnly(DM1->CNN, "Depr", DepreciationBooking::previewSql(DM1->CNN), this);
    // A page at a time: the engine still works out every line's figures to order them, but only
    // keeps the first page; the counts and the total come from statements of their own.
    Depr->setPageSize(ui::kGridPageRows);
    // These columns come from DTRESP, so they take that table's column types; the computed columns
    // below get explicit types because they have no table column to copy from.
    for (const char* f : {"CODDETALLE", "CODIGO", "CODTARJETA", "IMPORTE", "DEPRECIABLE", "PORDEPREC",
                          "VALORRESCATE", "DEPRECDESDE", "RETIRADO", "DeprecAcum", "DeprecTemp"}) {
        const QString name = QString::fromLatin1(f);
        Depr->setFieldType(name, schema::column(QStringLiteral("DTRESP"), name)->type);
    }
    for (const char* f : {"Dias", "Expr1", "valddeprec", "deprec_aplicable"})
        Depr->setFieldType(QString::fromLatin1(f), FieldType::Double);
    Depr->setFieldType(QStringLiteral("NoAplica"), FieldType::Integer);
    Depr->setFieldType(QStringLiteral("EMPLEADO"), FieldType::Text);
    Depr->setFieldType(QStringLiteral("NOMBRE"), FieldType::Text);
    Depr->setFieldFormat(QStringLiteral("PORDEPREC"), QStringLiteral("##0.00 %"));
    Depr->setFieldFormat(QStringLiteral("Dias"), QStringLiteral("###,##0"));
    Depr->setFieldFormat(QStringLiteral("Expr1"), QStringLiteral("###,##0.0000"));
    Depr->setFieldFormat(QStringLiteral("DeprecAcum"), kAcum);
    Depr->setFieldFormat(QStringLiteral("valddeprec"), kAcum);
    Depr->setFieldFormat(QStringLiteral("DEPRECDESDE"), QStringLiteral("dd/mm/yyyy"));

    // Each row is one booked run; its codigo is what the reports on the second tab print.
    QAdj = Dataset::makeReadOnly(DM1->CNN, "QAdj", QStringLiteral("select * from DeprecAdj order by codigo"),
                                 this);
    QAdj->setFieldType(QStringLiteral("Fecha"), FieldType::Date);
    QAdj->setFieldFormat(QStringLiteral("Fecha"), QStringLiteral("dd/mm/yyyy"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // --- "Cálculo de las depreciaciones" ---
    auto* tab1 = new QWidget(PageControl1);
    tab1->setObjectName(QStringLiteral("TabCalculo"));
    Label1 = makeLabel(
        QStringLiteral("Ventana dedicada a la gestión de las depreciaciones del activo de la empresa"),
        "Label1", tab1);
    // The heading is three points larger than the default font and bold.
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    Label1->setFont(big);
    Label2 = makeLabel(QStringLiteral("Tome en cuenta que una vez aplicada la depreciación no podrá volver a "
                                      "aplicarla para la misma fecha."),
                       "Label2", tab1);
    Label3 = makeLabel(
        QStringLiteral("Sólo aparecen los activos que tienen porcentaje de depreciación, un importe "
                       "mayor que 0 y la marca de depreciable."),
        "Label3", tab1);
    Label4 =
        makeLabel(QStringLiteral("Los activos cuyo valor después de la depreciación quedaría por debajo de 0 "
                                 "se deprecian en su totalidad."),
                  "Label4", tab1);
    Label4->setStyleSheet(QStringLiteral("color: rgb(220, 0, 0);"));

    btnRecalcular = makeButton(QStringLiteral("Recalcular"), "btnRecalcular", tab1);
    btnAplicar = makeButton(QStringLiteral("Aplicar definitivo"), "btnAplicar", tab1);
    btnCopiar = makeButton(QStringLiteral("Copiar"), "btnCopiar", tab1);
    dtFin = new ui::DateBox(tab1);
    dtFin->setObjectName(QStringLiteral("dtFin"));
    // The end date defaults to today; endDate() passes it through DepreciationBooking::endOf
    // before any query uses it.
    dtFin->setDate(QDate::currentDate());
    auto* lblFin = makeLabel(QStringLiteral("Fecha final:"), "lblFin", tab1);
    lblFin->setBuddy(dtFin);
    edTotal = new QLineEdit(tab1);
    edTotal->setObjectName(QStringLiteral("edTotal"));
    // Only Recalcular fills this box; it is cleared whenever the preview is refused or fails.
    edTotal->setReadOnly(true);
    edTotal->setAlignment(Qt::AlignRight);
    edTotal->setMaximumWidth(160);
    auto* lblTot = makeLabel(QStringLiteral("Total depreciación"), "lblTot", tab1);
    lblTot->setBuddy(edTotal);

    auto* commands = new QHBoxLayout;
    commands->addWidget(btnRecalcular);
    commands->addWidget(btnAplicar);
    commands->addWidget(btnCopiar);
    commands->addSpacing(16);
    commands->addWidget(lblFin);
    commands->addWidget(dtFin);
    commands->addStretch(1);
    commands->addWidget(lblTot);
    commands->addWidget(edTotal);

    G1 = new QTableView(tab1);
    G1->setObjectName(QStringLiteral("G1"));
    setupReadOnlyGrid(G1);
    auto col = [](const char* f, const char* title, int width = 0) {
        ui::GridColumn c;
        c.field = QString::fromLatin1(f);
        c.title = QString::fromUtf8(title);
        c.width = width;
        return c;
    };
    // The colour hook refers to columns by position (8 is Expr1, 10 is valddeprec) and column 7 is
    // centred below, so reordering this list means updating those indexes.
    QVector<ui::GridColumn> columns{col("CODDETALLE", "Código Numérico", 110),
                                    col("CODIGO", "Código AlfaNum.", 120),
                                    col("CODTARJETA", "Tarjeta", 60),
                                    col("IMPORTE", "Importe Bruto", 100),
                                    col("PORDEPREC", "% Deprec.", 75),
                                    col("VALORRESCATE", "Valor Rescate", 90),
                                    col("DEPRECDESDE", "Ultima Deprec.", 90),
                                    col("Dias", "Dias", 60),
                                    col("Expr1", "Depreciación", 125),
                                    col("DeprecAcum", "Deprec. Acum.", 105),
                                    col("valddeprec", "Val.depues de Depreciación", 175)};
    columns[7].alignment = Qt::AlignCenter;
    G1Model = new ui::DatasetModel(Depr, columns, this);
    // Stripes are painted first, then the two result columns get their backgrounds. For the text
    // colour, a negative value after depreciation wins (red); otherwise the current row keeps
    // black text in the two shaded columns, and otherwise a skipped line is grey. Italics mark
    // skipped lines even on the current row.
    G1Model->setColorHook([this](int row, int column, bool current, ui::CellColors& c) {
        PaintStripedRow(*Depr, row, current, c);
        if (column == 8)
            c.background = QColor(225, 225, 225);
        else if (column == 10)
            c.background = QColor(Qt::yellow);
        const QVariant v = Depr->valueAt(row, QStringLiteral("valddeprec"));
        // Lines the booking will leave out of the ledger are muted; a negative value stays red.
        const bool skipped =
            Depr->valueAt(row, QStringLiteral("NoAplica")).toInt() != DepreciationBooking::Booked;
        c.italic = skipped;
        if (!v.isNull() && v.toDouble() < 0)
            c.foreground = QColor(Qt::red);
        else if (current && (column == 8 || column == 10))
            c.foreground = QColor(Qt::black);
        else if (skipped && !current)
            c.foreground = kSkipped;
    });
    G1Model->attach(G1);
    // Widths come from the same column list, so a width of 0 from col's default argument reaches
    // setColumnWidth unchanged.
    for (int c = 0; c < columns.size(); ++c)
        G1->setColumnWidth(c, columns[c].width);
    G1->setProperty(OwnTitleClickProperty, true);

    lblTotal = makeLabel(QString(), "lblTotal", tab1);
    // lblAplicacion stays empty until showCount has a preview with at least one line.
    lblAplicacion = makeLabel(QString(), "lblAplicacion", tab1);
    auto* status = new QHBoxLayout;
    status->addWidget(lblTotal, 1);

    auto* l1 = new QVBoxLayout(tab1);
    l1->addWidget(Label1);
    l1->addWidget(Label2);
    l1->addWidget(Label3);
    l1->addWidget(Label4);
    l1->addLayout(commands);
    l1->addWidget(G1, 1);
    l1->addLayout(status);
    l1->addWidget(lblAplicacion);
    PageControl1->addTab(tab1, QStringLiteral("Cálculo de las depreciaciones"));

    // --- "Reportes de depreciaciones" ---
    auto* tab2 = new QWidget(PageControl1);
    tab2->setObjectName(QStringLiteral("TabReportes"));
    G2 = new QTableView(tab2);
    G2->setObjectName(QStringLiteral("G2"));
    setupReadOnlyGrid(G2);
    G2Model = new ui::DatasetModel(
        QAdj, {col("codigo", "Código", 70), col("Fecha", "Fecha", 100), col("Anio", "Año:", 70)}, this);
    G2Model->setColorHook(
        [this](int row, int, bool current, ui::CellColors& c) { PaintStripedRow(*QAdj, row, current, c); });
    G2Model->attach(G2);
    G2->setColumnWidth(0, 70);
    G2->setColumnWidth(1, 100);
    G2->setColumnWidth(2, 70);
    G2->setMaximumWidth(280);
    mmDescripcion = new QPlainTextEdit(tab2);
    mmDescripcion->setObjectName(QStringLiteral("mmDescripcion"));
    mmDescripcion->setReadOnly(true);
    // The memo follows QAdj's current row and shows that run's Descripcion.
    ui::bindMemo(mmDescripcion, QAdj, QStringLiteral("Descripcion"));
    Label5 =
        makeLabel(QStringLiteral(
                      "Favor de aplicar las depreciaciones para lapsos no más grandes de 1 año.  Por Favor."),
                  "Label5", tab2);
    Label6 =
        makeLabel(QStringLiteral("Todas las depreciaciones deben estar contenidas en un solo año, no debe de "
                                 "trascender otros peridos contables"),
                  "Label6", tab2);
    for (QLabel* l : {Label5, Label6})
        l->setStyleSheet(QStringLiteral("color: rgb(0, 0, 160); font-weight: bold;"));
    btnImprimir1 =
        makeButton(QStringLiteral("Imprimir reporte al código seleccionado I"), "btnImprimir1", tab2);
    btnImprimir2 =
        makeButton(QStringLiteral("Imprimir reporte al código seleccionado II"), "btnImprimir2", tab2);
    btnImprimirAnio =
        makeButton(QStringLiteral("Imprimir reporte agrupado para el año:"), "btnImprimirAnio", tab2);
    spAnio = new QSpinBox(tab2);
    spAnio->setObjectName(QStringLiteral("spAnio"));
    // The year report accepts only 2000 to 2100; the spinner starts at the current year.
    spAnio->setRange(2000, 2100);
    spAnio->setValue(QDate::currentDate().year());

    auto* right = new QVBoxLayout;
    right->addWidget(makeLabel(QStringLiteral("Descripción del proceso:"), "lblDescripcion", tab2));
    right->addWidget(mmDescripcion, 1);
    right->addWidget(Label5);
    right->addWidget(Label6);
    for (QPushButton* b : {btnImprimir1, btnImprimir2}) {
        auto* row = new QHBoxLayout;
        row->addWidget(b);
        row->addStretch(1);
        right->addLayout(row);
    }
    auto* year = new QHBoxLayout;
    year->addWidget(btnImprimirAnio);
    year->addWidget(spAnio);
    year->addStretch(1);
    right->addLayout(year);
    auto* l2 = new QHBoxLayout(tab2);
    l2->addWidget(G2);
    l2->addLayout(right, 1);
    PageControl1->addTab(tab2, QStringLiteral("Reportes de depreciaciones"));

    body()->addWidget(PageControl1, 1);

    // The handlers rethrow RuleError, DbError and Cancelled after resetting the screen, which is
    // why every click handler is wrapped in ui::guard.
    connect(btnRecalcular, &QPushButton::clicked, this, ui::guard([this] { Recalcular(); }));
    connect(btnAplicar, &QPushButton::clicked, this, ui::guard([this] { AplicarDefinitivo(); }));
    connect(btnCopiar, &QPushButton::clicked, this, ui::guard([this] { Copiar(); }));
    connect(G1, &QTableView::doubleClicked, this, ui::guard([this] { openCurrentCard(); }));
    connect(btnImprimir1, &QPushButton::clicked, this, ui::guard([this] { ImprimirCodigo1(); }));
    connect(btnImprimir2, &QPushButton::clicked, this, ui::guard([this] { ImprimirCodigo2(); }));
    connect(btnImprimirAnio, &QPushButton::clicked, this, ui::guard([this] { ImprimirAnio(); }));
    // Every reset of Depr refreshes the labels, so requery, open and close all keep the count text
    // in step.
    connect(Depr, &Dataset::dataReset, this, [this] { showCount(); });

    PrepareFormControls(this);
    attachGridWheel(G1);
    attachGridWheel(G2);
    // A failure opening the run list does not stop the window from being built.
    ui::guarded([this] { QAdj->open(); });
    showCount();
    activated();
}

TFDeprec::~TFDeprec() = default;

// Both datasets are closed when the window closes; Depr is reopened only by the next Recalcular.
void TFDeprec::closing()
{
    Depr->close();
    QAdj->close();
}

QDateTime TFDeprec::endDate() const
{
    return DepreciationBooking::endOf(dtFin->date());
}

// The order matters: the date is checked before anything is queried, F is bound before the page
// opens, and the total comes last from its own statement because the page holds only the first
// rows.
void TFDeprec::Recalcular()
{
    const QDateTime f = endDate();
    // Refreshed on every recalculation, so a run booked just before appears on the reports tab.
    QAdj->refresh();
    try {
        DepreciationBooking::checkEndDate(DM1->CNN, f);
    } catch (const RuleError&) {
        // No figures stay on screen for a date that was refused.
        Depr->close();
        m_total = 0;
        edTotal->clear();
        showCount();
        throw;
    }
    Depr->setParam(QStringLiteral("F"), dates::toStored(f));
    const QVariantMap params = DepreciationBooking::params(f);
    try {
        ui::Progress progress(this, QStringLiteral("Depreciaciones"), QStringLiteral("Calculando la vista previa…"));
        progress.step(QStringLiteral("Contando los activos a depreciar…"), 0, 0);
        // The single result row carries four integers, assigned in the order of m_counts' members;
        // if no row comes back, every count stays zero.
        QSqlQuery counts = DM1->CNN.exec(DepreciationBooking::countsSql(DM1->CNN), params);
        m_counts = {};
        if (counts.next())
            m_counts = {counts.value(0).toInt(), counts.value(1).toInt(), counts.value(2).toInt(),
                        counts.value(3).toInt()};
        const int lines = m_counts.lines;
        // For example, with 2500 lines the step reads "los primeros 1000 de 2500" when the page
        // size is 1000, and with 300 lines it reads "300 de 300".
        progress.step(QStringLiteral("Calculando la vista previa: los primeros %1 de %2 activos…")
                          .arg(std::min(lines, ui::kGridPageRows))
                          .arg(lines),
                      0, lines);
        // The same dataset is reused: requery when a previous preview is open, open the first time
        // or after a close.
        if (Depr->isOpen())
            Depr->requery();
        else
            Depr->open();
        progress.step(QStringLiteral("Sumando la depreciación del período…"), lines, lines);
        const QVariant tot = DM1->CNN.scalar(DepreciationBooking::totalSql(DM1->CNN), params);
        m_total = tot.toDouble();
        // A NULL sum leaves the box empty while m_total is 0; otherwise the sum is shown in the
        // kAcum format.
        edTotal->setText(tot.isNull() ? QString() : formatNumber(m_total, kAcum));
    } catch (const DbError&) {
        // A stopped or failed preview shows no figures.
        Depr->close();
        m_total = 0;
        m_counts = {};
        edTotal->clear();
        showCount();
        throw;
    }
    showCount();
}

// Booking is refused while no preview is shown or the preview found no lines.
void TFDeprec::AplicarDefinitivo()
{
    if (!Depr->isOpen() || Depr->isEmpty()) {
        ui::ShowAppMessage(QStringLiteral("No hay datos para depreciar ..."), ui::Buttons::Ok,
                           ui::Icon::Error);
        return;
    }
    const QDateTime f = endDate();
    // The date now in dtFin is checked again before the dialog, because it is the one passed to
    // book().
    DepreciationBooking::checkEndDate(DM1->CNN, f);
    TFDeprec2* dialog = TFDeprec2::instance();
    if (ui::execDialog(dialog) != QDialog::Accepted)
        return;
    DepreciationBooking::Result result;
    try {
        ui::Progress progress(this, QStringLiteral("Depreciaciones"), QStringLiteral("Aplicando la depreciación…"));
        DepreciationBooking booking(DM1->CNN);
        // Cancelling stops the booking between two of its statements; its transaction is rolled
        // back and the file keeps what it held.
        result = booking.book(f, dialog->run, session().userCode(), [&progress](int step) {
            progress.step(QStringLiteral("Aplicando la depreciación: paso %1 de %2…")
                              .arg(step)
                              .arg(DepreciationBooking::Steps),
                          step - 1, DepreciationBooking::Steps);
        });
    } catch (const ui::Cancelled&) {
        // Nothing was kept, so the preview still holds.
        throw;
    } catch (const DbError&) {
        // Refused or failed: nothing was kept; the preview shows what is there now.
        ui::guarded([this] { Recalcular(); });
        throw;
    }
    // The dialog receives the new run's code, and Recalcular then shows the new run in the list
    // and refreshes the preview.
    dialog->booked(result.codAdj);
    Recalcular();
    ui::ShowAppMessage(QStringLiteral("Hecho..."));
}

void TFDeprec::Copiar()
{
    CopiarGrid(G1);
}

// A double click does nothing when there is no preview or no current line; otherwise it opens the
// card from the line's employee, name and numeric code.
void TFDeprec::openCurrentCard()
{
    if (!Depr->isOpen() || Depr->currentRow() < 0)
        return;
    openCardOfLine(Depr->text(QStringLiteral("EMPLEADO")), Depr->text(QStringLiteral("NOMBRE")),
                   Depr->integer(QStringLiteral("CODDETALLE")));
}

void TFDeprec::ImprimirCodigo1()
{
    if (!QAdj->isOpen() || QAdj->currentRow() < 0)
        return;
    TRDAct& report = depreciationReportI();
    report.CodAdj = QAdj->integer(QStringLiteral("codigo"));
    report.preview();
}

void TFDeprec::ImprimirCodigo2()
{
    if (!QAdj->isOpen() || QAdj->currentRow() < 0)
        return;
    // Cancelling the date prompt prints nothing.
    const std::optional<QDate> day = Tfselfecha::ask();
    if (!day)
        return;
    TRDAct2& report = depreciationReportII();
    // The chosen day is passed as midnight of that day.
    report.pv_dfecha = QDateTime(*day, QTime(0, 0));
    report.CodAdj = QAdj->integer(QStringLiteral("codigo"));
    report.preview();
}

void TFDeprec::ImprimirAnio()
{
    // The grouped report depends only on the year in the spinner, not on the selected run.
    TRDActAnio& report = newYearReport();
    report.Anio = spAnio->value();
    report.preview();
}

// For example, with 120 lines of which 100 are booked, 15 with nothing left and 5 with zero
// amount, the text reads "a 100 de 120", then "No se aplicará a 20", followed by both reasons
// joined with "; ".
void TFDeprec::showCount()
{
    const bool open = Depr->isOpen();
    lblTotal->setText(QStringLiteral("Total activos depreciables:  ") +
                      QString::number(open ? m_counts.lines : 0));
    if (!open || m_counts.lines == 0) {
        lblAplicacion->clear();
        return;
    }
    QString text =
        QStringLiteral("Se aplicará la depreciación a %1 de %2.").arg(m_counts.booked).arg(m_counts.lines);
    QStringList why;
    if (m_counts.nothingWouldRemain > 0)
        why << QStringLiteral("%1 porque después de este período les quedaría 0.01 o menos por depreciar")
                   .arg(m_counts.nothingWouldRemain);
    if (m_counts.zeroAmount > 0)
        why << QStringLiteral("%1 porque su depreciación del período es 0.00").arg(m_counts.zeroAmount);
    // The number left out is lines minus booked, not the sum of the reasons; the sentence appears
    // only when at least one reason count is above zero.
    if (!why.isEmpty())
        text += QStringLiteral(" No se aplicará a %1 (en gris y cursiva): %2.")
                    .arg(m_counts.lines - m_counts.booked)
                    .arg(why.join(QStringLiteral("; ")));
    lblAplicacion->setText(text);
}

} // namespace velmora
