/*
 * The stocktake window starts a stocktake of a card, an operating unit or the whole inventory, or
 * reopens one from the list. It then feeds each code typed or read by a scanner into
 * Stocktake::scan and shows the answer, the running counts and the scan log. The window holds at
 * most one Stocktake in m_stocktake; showStocktake enables the controls by whether it exists and
 * is finished, and each action checks it first. From an open stocktake the user can print the
 * discrepancy report or start transfer and disposal documents from lines ticked in a dialog. The
 * window then hands over to those windows through the openTransfers and openDisposals callbacks.
 */
#include "stocktake/TFTomaFisica.h"

#include "data/DM1.h"
#include "data/Database.h"
#include "data/Session.h"
#include "printing/TPrevisualizar.h"
#include "stocktake/TRTomaFisica.h"
#include "ui/AppMessage.h"
#include "ui/Modal.h"

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSysInfo>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Three sections separated by semicolons, in the usual positive;negative;zero order of such masks,
// so negative values show in parentheses.
const QString kMask = QStringLiteral("###,##0.00;(###,##0.00);0.00");

// The colour of each outcome, used both as the answer banner's background and as the text colour
// of the outcome cell in the scan log. The grey fallback covers any value outside the five listed,
// and Leer uses the same grey for a RuleError message.
QString colourOf(ScanOutcome o)
{
    switch (o) {
    case ScanOutcome::Found:
        return QStringLiteral("#2e7d32");
    case ScanOutcome::Elsewhere:
        return QStringLiteral("#e65100");
    case ScanOutcome::Retired:
        return QStringLiteral("#6a1b9a");
    case ScanOutcome::Unknown:
        return QStringLiteral("#c62828");
    case ScanOutcome::Repeated:
        return QStringLiteral("#1565c0");
    }
    return QStringLiteral("#444444");
}

// Right alignment is for the numeric columns; the table owns the item once setItem is called.
QTableWidgetItem* cell(const QString& text, bool right = false)
{
    auto* item = new QTableWidgetItem(text);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A display-only grid: no editing, no selection, no row-number header, and the last column
// stretches to fill the width.
QTableWidget* makeTable(QWidget* parent, const QStringList& titles)
{
    auto* t = new QTableWidget(parent);
    t->setColumnCount(int(titles.size()));
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    // The code box keeps the focus: a scanner's keystrokes never land in a grid.
    t->setFocusPolicy(Qt::NoFocus);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

} // namespace

// Builds the window from top to bottom: scope and key with Start, the stocktake list with Resume,
// the heading, the code box with the quantity, the answer banner, the counts grid, the scan log
// and the action buttons. Each slot is wrapped in ui::guard.
TFTomaFisica::TFTomaFisica(QWidget* parent) : Tamdi(QStringLiteral("Toma física de inventario"), parent)
{
    setObjectName(QStringLiteral("TFTomaFisica"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Alcance:"), this));
    cbAlcance = new QComboBox(this);
    cbAlcance->setObjectName(QStringLiteral("cbAlcance"));
    // The order matters: Iniciar maps indexes 0, 1 and 2 to StocktakeScope Card, Unit and All (1,
    // 2, 3) by adding one.
    cbAlcance->addItems({QStringLiteral("Una tarjeta"), QStringLiteral("Una unidad operativa"),
                         QStringLiteral("Todo el inventario")});
    top->addWidget(cbAlcance);
    top->addWidget(new QLabel(QStringLiteral("Número:"), this));
    edClave = new QLineEdit(this);
    edClave->setObjectName(QStringLiteral("edClave"));
    edClave->setToolTip(QStringLiteral("Número de la tarjeta o código de la unidad operativa"));
    edClave->setMaximumWidth(90);
    top->addWidget(edClave);
    btnIniciar = new QPushButton(QStringLiteral("&Iniciar"), this);
    btnIniciar->setObjectName(QStringLiteral("btnIniciar"));
    top->addWidget(btnIniciar);
    top->addSpacing(20);
    top->addWidget(new QLabel(QStringLiteral("Tomas:"), this));
    cbTomas = new QComboBox(this);
    cbTomas->setObjectName(QStringLiteral("cbTomas"));
    cbTomas->setMinimumWidth(300);
    top->addWidget(cbTomas, 1);
    btnReanudar = new QPushButton(QStringLiteral("&Reanudar"), this);
    btnReanudar->setObjectName(QStringLiteral("btnReanudar"));
    btnReanudar->setToolTip(
        QStringLiteral("Abrir la toma elegida: seguir contando o consultar una finalizada"));
    top->addWidget(btnReanudar);
    body()->addLayout(top);

    lblToma = new QLabel(QStringLiteral("Inicie una toma física o reanude una de la lista."), this);
    lblToma->setObjectName(QStringLiteral("lblToma"));
    QFont bold = lblToma->font();
    bold.setBold(true);
    lblToma->setFont(bold);
    body()->addWidget(lblToma);

    auto* scan = new QHBoxLayout;
    scan->addWidget(new QLabel(QStringLiteral("Código:"), this));
    edCodigo = new QLineEdit(this);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->setToolTip(QStringLiteral("Lea la etiqueta con el lector o escriba el código y pulse Enter"));
    QFont big = edCodigo->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    edCodigo->setFont(big);
    scan->addWidget(edCodigo, 1);
    scan->addWidget(new QLabel(QStringLiteral("Cantidad:"), this));
    spCantidad = new QSpinBox(this);
    spCantidad->setObjectName(QStringLiteral("spCantidad"));
    // The quantity starts at the minimum of 1, and Leer sets it back to 1 after each successful
    // scan, so a larger count applies to one scan only.
    spCantidad->setRange(1, 1000000);
    spCantidad->setToolTip(QStringLiteral("Unidades contadas de una línea de varias unidades"));
    scan->addWidget(spCantidad);
    body()->addLayout(scan);

    lblRespuesta = new QLabel(this);
    lblRespuesta->setObjectName(QStringLiteral("lblRespuesta"));
    lblRespuesta->setWordWrap(true);
    lblRespuesta->setMinimumHeight(48);
    lblRespuesta->setFont(big);
    body()->addWidget(lblRespuesta);

    tbCuentas = makeTable(this, {QStringLiteral("Cuenta"), QStringLiteral("Líneas"),
                                 QStringLiteral("Unidades"), QStringLiteral("Valor")});
    tbCuentas->setObjectName(QStringLiteral("tbCuentas"));
    // Six rows: the four figures with lines, units and value, then unknown codes and retired
    // lines, which showCounts fills with a count only.
    tbCuentas->setRowCount(6);
    const QStringList rows{QStringLiteral("Esperados"),    QStringLiteral("Encontrados"),
                           QStringLiteral("Faltantes"),    QStringLiteral("En otra tarjeta"),
                           QStringLiteral("Desconocidos"), QStringLiteral("Dados de baja")};
    for (int i = 0; i < rows.size(); ++i)
        tbCuentas->setItem(i, 0, cell(rows[i]));
    // Every count in sight, without a scroll bar.
    tbCuentas->setFixedHeight(tbCuentas->horizontalHeader()->sizeHint().height() +
                              int(rows.size()) * tbCuentas->verticalHeader()->defaultSectionSize() +
                              2 * tbCuentas->frameWidth() + 2);
    body()->addWidget(tbCuentas);

    tbLecturas =
        makeTable(this, {QStringLiteral("Hora"), QStringLiteral("Código leído"), QStringLiteral("Resultado"),
                         QStringLiteral("Línea"), QStringLiteral("Cantidad"), QStringLiteral("Estación"),
                         QStringLiteral("Usuario")});
    tbLecturas->setObjectName(QStringLiteral("tbLecturas"));
    body()->addWidget(tbLecturas, 1);

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const QString& text, const char* name, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        // The action buttons never take the focus, so clicking one leaves the code box ready for
        // the next label.
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
        return b;
    };
    btnCerrar = addButton(QStringLiteral("C&errar toma"), "btnCerrar",
                          QStringLiteral("Dejar la toma abierta para seguir luego, en esta u otra estación"));
    btnFinalizar = addButton(QStringLiteral("&Finalizar"), "btnFinalizar",
                             QStringLiteral("Cerrar la toma para siempre: queda solo para consultar"));
    btnReporte =
        addButton(QStringLiteral("Reporte de &diferencias"), "btnReporte",
                  QStringLiteral("Encontrados, faltantes, encontrados en otra tarjeta y desconocidos"));
    btnCambio =
        addButton(QStringLiteral("Iniciar &cambio"), "btnCambio",
                  QStringLiteral("Cambio de responsabilidad con las líneas encontradas en otra tarjeta"));
    btnBaja = addButton(QStringLiteral("Iniciar &baja"), "btnBaja",
                        QStringLiteral("Baja con las líneas faltantes"));
    buttons->addStretch(1);
    body()->addLayout(buttons);

    // Enter in the code box, typed or sent by a scanner, stores a scan.
    connect(btnIniciar, &QPushButton::clicked, this, ui::guard([this] { Iniciar(); }));
    connect(btnReanudar, &QPushButton::clicked, this, ui::guard([this] { Reanudar(); }));
    connect(edCodigo, &QLineEdit::returnPressed, this, ui::guard([this] { Leer(); }));
    connect(btnCerrar, &QPushButton::clicked, this, ui::guard([this] { CerrarToma(); }));
    connect(btnFinalizar, &QPushButton::clicked, this, ui::guard([this] { Finalizar(); }));
    connect(btnReporte, &QPushButton::clicked, this, ui::guard([this] { Reporte(); }));
    connect(btnCambio, &QPushButton::clicked, this, ui::guard([this] { IniciarCambio(); }));
    connect(btnBaja, &QPushButton::clicked, this, ui::guard([this] { IniciarBaja(); }));

    // No stocktake is open yet, so showStocktake disables the code box and the action buttons and
    // leaves the grids empty.
    fillList();
    showStocktake();
}

TFTomaFisica::~TFTomaFisica() = default;

// Rebuilds the list from the file in the order Stocktake::list gives, newest first. Each item
// carries the stocktake id as data for Reanudar and open. It is called again after a start, a
// finish and a close, so new stocktakes and changed states appear.
void TFTomaFisica::fillList()
{
    cbTomas->clear();
    for (const StocktakeInfo& i : Stocktake::list(DM1->CNN)) {
        const QString state = i.finished ? QStringLiteral("finalizada") : QStringLiteral("abierta");
        cbTomas->addItem(QStringLiteral("%1 - %2 (%3, %4)")
                             .arg(QString::number(i.id), i.scopeText,
                                  i.started.toString(QStringLiteral("dd/MM/yyyy")), state),
                         i.id);
    }
}

// The scope is the combo index plus one. A card or unit needs a positive key that fits a signed
// 32-bit int: for example "12a", "0" or "3000000000" is refused with a warning, and the focus goes
// back to the key box. The whole inventory uses key 0. When that scope already has an open
// stocktake, start throws RuleError and nothing below runs.
void TFTomaFisica::Iniciar()
{
    const StocktakeScope scope = StocktakeScope(cbAlcance->currentIndex() + 1);
    qlonglong key = 0;
    if (scope != StocktakeScope::All) {
        bool ok = false;
        key = edClave->text().trimmed().toLongLong(&ok);
        if (!ok || key <= 0 || key > 2147483647) {
            ui::ShowAppMessage(scope == StocktakeScope::Card
                                   ? QStringLiteral("Escriba el número de la tarjeta.")
                                   : QStringLiteral("Escriba el código de la unidad operativa."),
                               ui::Buttons::Ok, ui::Icon::Warning);
            edClave->setFocus();
            return;
        }
    }
    const qlonglong id = Stocktake::start(DM1->CNN, scope, key, session().userCode());
    // The list is refilled first so that open can select the new stocktake in it.
    fillList();
    open(id);
}

// An empty list gives index -1, so there is nothing to resume.
void TFTomaFisica::Reanudar()
{
    if (cbTomas->currentIndex() < 0) {
        ui::ShowAppMessage(QStringLiteral("No hay tomas físicas que reanudar."), ui::Buttons::Ok,
                           ui::Icon::Information);
        return;
    }
    open(cbTomas->currentData().toLongLong());
}

// The object is built before it replaces the one held. If the constructor throws RuleError for a
// missing id, the previous stocktake stays as it was. On success the new stocktake is selected in
// the list when it is there, the old answer and its colour are cleared, and the focus goes to the
// code box.
void TFTomaFisica::open(qlonglong id)
{
    m_stocktake = std::make_unique<Stocktake>(DM1->CNN, id);
    const int at = cbTomas->findData(id);
    if (at >= 0)
        cbTomas->setCurrentIndex(at);
    lblRespuesta->clear();
    lblRespuesta->setStyleSheet(QString());
    showStocktake();
    edCodigo->setFocus();
}

// A finished stocktake can still be read, reported on and used to start documents, but it takes no
// scans and cannot be finished again. With none open, only the start and resume controls work. The
// heading, counts and scan log are redrawn afterwards.
void TFTomaFisica::showStocktake()
{
    const bool open = m_stocktake != nullptr;
    const bool counting = open && !m_stocktake->finished();
    edCodigo->setEnabled(counting);
    spCantidad->setEnabled(counting);
    btnCerrar->setEnabled(open);
    btnFinalizar->setEnabled(counting);
    btnReporte->setEnabled(open);
    btnCambio->setEnabled(open);
    btnBaja->setEnabled(open);
    if (!open) {
        lblToma->setText(QStringLiteral("Inicie una toma física o reanude una de la lista."));
    } else {
        const StocktakeInfo& i = m_stocktake->info();
        QString text = QStringLiteral("Toma física %1 de %2, iniciada el %3 por %4")
                           .arg(QString::number(i.id), i.scopeText,
                                i.started.toString(QStringLiteral("dd/MM/yyyy HH:mm")), i.startedBy);
        if (i.finished)
            text += QStringLiteral(" - FINALIZADA el %1 por %2: solo consulta")
                        .arg(i.finishedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")), i.finishedBy);
        lblToma->setText(text);
    }
    showCounts();
    showScans();
}

void TFTomaFisica::showCounts()
{
    // With nothing open the grid shows zeros, taken from a default StocktakeCounts.
    const StocktakeCounts c = m_stocktake ? m_stocktake->counts() : StocktakeCounts{};
    auto put = [&](int row, const QString& lines, const QString& units, const QString& value) {
        tbCuentas->setItem(row, 1, cell(lines, true));
        tbCuentas->setItem(row, 2, cell(units, true));
        tbCuentas->setItem(row, 3, cell(value, true));
    };
    auto figure = [&](int row, const StocktakeFigure& f) {
        put(row, QString::number(f.lines), QString::number(f.units), formatMoney(f.value, kMask));
    };
    figure(0, c.expected);
    figure(1, c.found);
    figure(2, c.missing);
    figure(3, c.elsewhere);
    // Unknown codes and retired lines are plain counts of distinct codes and lines, so only the
    // lines column is filled and units and value stay blank.
    put(4, QString::number(c.unknown), QString(), QString());
    put(5, QString::number(c.retired), QString(), QString());
}

// Rebuilds the whole scan log on every call, newest first as Stocktake::scans returns it; with no
// stocktake open the log stays empty.
void TFTomaFisica::showScans()
{
    tbLecturas->setRowCount(0);
    if (!m_stocktake)
        return;
    const QVector<Stocktake::Scan> scans = m_stocktake->scans();
    tbLecturas->setRowCount(int(scans.size()));
    for (int r = 0; r < scans.size(); ++r) {
        const Stocktake::Scan& s = scans[r];
        tbLecturas->setItem(r, 0, cell(s.at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
        tbLecturas->setItem(r, 1, cell(s.typed));
        auto* outcome = cell(Stocktake::outcomeText(s.outcome));
        outcome->setForeground(QColor(colourOf(s.outcome)));
        tbLecturas->setItem(r, 2, outcome);
        // A line number of 0 means the scan matched no line and shows as a blank cell.
        tbLecturas->setItem(r, 3, cell(s.line == 0 ? QString() : QString::number(s.line), true));
        tbLecturas->setItem(r, 4, cell(QString::number(s.quantity), true));
        tbLecturas->setItem(r, 5, cell(s.station));
        tbLecturas->setItem(r, 6, cell(s.user));
    }
}

// The outcome colour becomes the banner's background behind white text; open and CerrarToma clear
// both the text and the style.
void TFTomaFisica::showAnswer(const QString& text, const QString& colour)
{
    lblRespuesta->setText(text);
    lblRespuesta->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; padding: 6px; border-radius: 4px; }")
            .arg(colour));
}

// The text goes to Stocktake::scan untrimmed, because scan stores the code trimmed and in upper
// case; a blank entry stores nothing. On success the answer is shown in its outcome colour and the
// quantity goes back to 1. A RuleError from scan shows its message in grey and keeps the quantity.
// If the stocktake then reports itself finished, showStocktake disables the scanning controls.
void TFTomaFisica::Leer()
{
    if (!m_stocktake)
        return;
    const QString typed = edCodigo->text();
    // The box is ready for the next label whatever this one answers.
    edCodigo->clear();
    edCodigo->setFocus();
    if (typed.trimmed().isEmpty())
        return;
    try {
        const ScanAnswer a =
            m_stocktake->scan(typed, spCantidad->value(), session().userCode(), QSysInfo::machineHostName());
        showAnswer(a.text(), colourOf(a.outcome));
        spCantidad->setValue(1);
    } catch (const RuleError& e) {
        showAnswer(e.message(), QStringLiteral("#444444"));
        if (m_stocktake->finished())
            showStocktake();
        return;
    }
    // scan keeps the counts current, so no refresh is needed; the log is rebuilt with the new scan
    // at the top.
    showCounts();
    showScans();
}

// Only releases the window's hold on the stocktake: it stays open in the file, to be resumed here
// or at another station. The list is refilled to show current states.
void TFTomaFisica::CerrarToma()
{
    m_stocktake.reset();
    lblRespuesta->clear();
    lblRespuesta->setStyleSheet(QString());
    fillList();
    showStocktake();
}

// Asks for a yes/no confirmation before finishing. finish stores the date and the user, and
// refresh reads the counts again. open then rebuilds the object from the file, so the heading
// shows who finished it and when, and the window becomes read-only.
void TFTomaFisica::Finalizar()
{
    if (!m_stocktake)
        return;
    if (ui::ShowAppMessage(
            QStringLiteral("¿Finalizar la toma física %1? Ya no admitirá más lecturas y quedará "
                           "solo para consulta.")
                .arg(m_stocktake->info().id),
            ui::Buttons::YesNo, ui::Icon::Question) != ui::Answer::Yes)
        return;
    m_stocktake->finish(session().userCode());
    m_stocktake->refresh();
    fillList();
    open(m_stocktake->info().id);
}

// Previews the discrepancy report built for this stocktake with the current company's data; it
// works for open and finished stocktakes alike.
void TFTomaFisica::Reporte()
{
    if (!m_stocktake)
        return;
    printing::TPrevisualizar::preview(
        stocktakereport::generate(DM1->CNN, m_stocktake->info(), CompanyData::current()));
}

// A modal checklist of the offered lines that returns the line numbers ticked, or an empty list on
// cancel. Lines of the first listed card start ticked and the rest unticked, because a document
// takes lines of one card. The user may change the ticks, and nothing here checks that the chosen
// lines share a card.
QList<qlonglong> TFTomaFisica::chooseLines(const QString& title, const QVector<StocktakeResultLine>& lines)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("TFTomaLineas"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(
        new QLabel(QStringLiteral("Marque las líneas del documento (todas de una misma tarjeta):"), &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstLineas"));
    const qlonglong firstCard = lines.isEmpty() ? 0 : lines.first().card;
    for (const StocktakeResultLine& l : lines) {
        auto* item = new QListWidgetItem(QStringLiteral("Tarjeta %1 (%2): %3 %4, %5 unidades")
                                             .arg(QString::number(l.card), l.employeeName, l.code,
                                                  l.description, QString::number(l.units)),
                                         list);
        // The item carries the line number, which is what the caller gets back.
        item->setData(Qt::UserRole, l.line);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(l.card == firstCard ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    dialog.resize(640, 360);
    QList<qlonglong> chosen;
    if (ui::execDialog(&dialog) != QDialog::Accepted)
        return chosen;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            chosen << list->item(i)->data(Qt::UserRole).toLongLong();
    return chosen;
}

// Starts a transfer from lines found on other cards; with none, it only says so. After the user
// picks lines, startTransfer creates the document in process, with them in transit toward this
// stocktake's card, whose number is the scope key. The counts are read again because the document
// changes the chosen lines. The transfer window opens when the main window supplied the callback.
void TFTomaFisica::IniciarCambio()
{
    if (!m_stocktake)
        return;
    const QVector<StocktakeResultLine> lines = m_stocktake->elsewhereLines();
    if (lines.isEmpty()) {
        ui::ShowAppMessage(QStringLiteral("Esta toma no encontró activos de otras tarjetas."),
                           ui::Buttons::Ok, ui::Icon::Information);
        return;
    }
    const QList<qlonglong> chosen = chooseLines(
        QStringLiteral("Cambio de responsabilidad con los activos encontrados en otra tarjeta"), lines);
    if (chosen.isEmpty())
        return;
    const qlonglong document = m_stocktake->startTransfer(chosen, QDate::currentDate());
    ui::ShowAppMessage(
        QStringLiteral("Se inició el cambio de responsabilidad número %1 con %2 líneas en tránsito "
                       "hacia la tarjeta %3. Revíselo y opérelo en la ventana de cambios.")
            .arg(QString::number(document), QString::number(chosen.size()),
                 QString::number(m_stocktake->info().key)),
        ui::Buttons::Ok, ui::Icon::Information);
    m_stocktake->refresh();
    showCounts();
    if (openTransfers)
        openTransfers();
}

// Starts a disposal from missing lines the user picks, and startDisposal returns the document
// number. The lines are retired only when the user operates the document, so the counts are left
// as they are. The disposal window opens through its callback when one is set.
void TFTomaFisica::IniciarBaja()
{
    if (!m_stocktake)
        return;
    const QVector<StocktakeResultLine> lines = m_stocktake->missingLines();
    if (lines.isEmpty()) {
        ui::ShowAppMessage(QStringLiteral("En esta toma no falta ningún activo."), ui::Buttons::Ok,
                           ui::Icon::Information);
        return;
    }
    const QList<qlonglong> chosen = chooseLines(QStringLiteral("Baja de los activos faltantes"), lines);
    if (chosen.isEmpty())
        return;
    const int document = m_stocktake->startDisposal(chosen, QDate::currentDate());
    ui::ShowAppMessage(
        QStringLiteral("Se inició la baja número %1 con %2 líneas elegidas. Revísela y opérela en la "
                       "ventana de bajas.")
            .arg(QString::number(document), QString::number(chosen.size())),
        ui::Buttons::Ok, ui::Icon::Information);
    if (openDisposals)
        openDisposals();
}

} // namespace velmora
