/*
 * Shows and prints the outcome of an import or copy held in an ImportSummary. The dialog lays out
 * a heading naming source and target, a coloured verdict, a grid with a row per money column of
 * each table, and a grid of rows that could not be saved; fillTables and fillRejected fill these
 * once from the stored summary. The print button builds a report from the same summary, where one
 * memory source carries both parts, told apart by SECCION. Band hooks switch captions and visible
 * fields between the parts, and equalText and differentText are the markers shared by screen and
 * paper.
 */
#include "app/ImportSummaryDialog.h"

#include "printing/ReportEngine.h"
#include "printing/ReportSource.h"
#include "printing/TPrevisualizar.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QColor kEqualBack(0xdf, 0xf2, 0xdf);
const QColor kDifferentBack(0xf8, 0xd0, 0xd0);
const QColor kDifferentText(0xa0, 0x00, 0x00);

// A copy's paths are shown as given; an import's paths are made absolute, with the platform's
// separators.
QString place(const ImportSummary& s, const QString& path)
{
    // A copy may name a server's database in words; an import always names files.
    if (s.operation == ImportSummary::Operation::Copy)
        return path;
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString heading(const ImportSummary& s)
{
    return QStringLiteral("%1 %2\nen %3")
        .arg(s.operation == ImportSummary::Operation::Copy ? QStringLiteral("Copia de")
                                                           : QStringLiteral("Importación de"),
             place(s, s.source), place(s, s.target));
}

// Equal when the read and written row counts match and so do the sums of every money column; a
// table with no money columns is judged by its counts alone.
bool tableEqual(const TableSummary& t)
{
    if (t.read != t.written)
        return false;
    for (const MoneyTotal& m : t.money)
        if (m.before != m.after)
            return false;
    return true;
}

// Read-only cells: enabled and selectable, but without the editable flag.
QTableWidgetItem* cell(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(align);
    return item;
}

QTableWidgetItem* number(qint64 n)
{
    return cell(QString::number(n), Qt::AlignRight | Qt::AlignVCenter);
}

// Used for differing counts, differing sums and a DIFERENTE result alike.
void markDifferent(QTableWidgetItem* item)
{
    item->setBackground(kDifferentBack);
    item->setForeground(kDifferentText);
    QFont f = item->font();
    f.setBold(true);
    item->setFont(f);
}

} // namespace

namespace importsummary {

// Units are ten-thousandths. Tracing -12345678: the magnitude is 12345678, the whole part 1234
// prints as 1,234 and the rest is 5678, giving -1,234.5678; 50 gives 0.0050.
QString exactAmount(qint64 units)
{
    const bool negative = units < 0;
    // Negating in unsigned arithmetic keeps the most negative qint64 representable.
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    QString whole = QString::number(magnitude / 10000);
    // A comma goes every three digits from the right: 1234567 becomes 1234,567 and then 1,234,567;
    // three digits or fewer get none.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + u'.' +
           QString::number(magnitude % 10000).rightJustified(4, u'0');
}

QString verdictText(const ImportSummary& summary)
{
    if (summary.complete())
        return QStringLiteral("Se guardaron todas las filas y las sumas de dinero son iguales.");
    QStringList parts;
    if (!summary.rejected.isEmpty())
        parts << QStringLiteral("%1 fila(s) no se pudieron guardar (se listan abajo)")
                     .arg(summary.rejected.size());
    // Counts tables whose counts or sums differ, by the same rule as the grid's result column.
    int differing = 0;
    for (const TableSummary& t : summary.tables)
        differing += tableEqual(t) ? 0 : 1;
    if (differing > 0)
        parts << QStringLiteral("%1 tabla(s) con diferencias (en rojo)").arg(differing);
    return QStringLiteral("Atención: ") + parts.join(QStringLiteral("; ")) + u'.';
}

std::shared_ptr<printing::ReportDocument> report(const ImportSummary& summary)
{
    using namespace printing;
    // One source for both parts: SECCION 1 holds a table's money column, 2 a row not stored.
    MemorySource rows({QStringLiteral("SECCION"), QStringLiteral("TABLA"), QStringLiteral("LEIDAS"),
                       QStringLiteral("ESCRITAS"), QStringLiteral("COLUMNA"), QStringLiteral("ANTES"),
                       QStringLiteral("DESPUES"), QStringLiteral("RESULTADO"), QStringLiteral("CLAVE"),
                       QStringLiteral("MOTIVO")});
    // A table without money columns gives one row with empty money fields. One with money columns
    // gives a row per column, naming the table and its counts only on the first row, so they print
    // once.
    for (const TableSummary& t : summary.tables) {
        const QString result =
            tableEqual(t) ? ImportSummaryDialog::equalText() : ImportSummaryDialog::differentText();
        if (t.money.isEmpty())
            rows.addRow({1, t.table, t.read, t.written, QString(), QString(), QString(), result, QString(),
                         QString()});
        for (qsizetype i = 0; i < t.money.size(); ++i) {
            const MoneyTotal& m = t.money[i];
            const bool first = i == 0;
            // The result of a money row is equal only when both the counts and that column's sums
            // match, as in fillTables.
            rows.addRow({1, first ? t.table : QString(), first ? QVariant(t.read) : QVariant(),
                         first ? QVariant(t.written) : QVariant(), m.column, exactAmount(m.before),
                         exactAmount(m.after),
                         t.read == t.written && m.before == m.after ? ImportSummaryDialog::equalText()
                                                                    : ImportSummaryDialog::differentText(),
                         QString(), QString()});
        }
    }
    // Rejected rows come after every table row, so the second part follows the first.
    for (const RejectedRow& r : summary.rejected)
        rows.addRow({2, r.table, QVariant(), QVariant(), QString(), QString(), QString(), QString(), r.key,
                     r.reason});

    ReportDefinition def;
    def.title = QStringLiteral("Resumen de la importación");
    def.page.paper = PaperSize::Letter;
    def.page.margins = QMarginsF(10, 10, 10, 10);
    // The printable width after margins; the positions below are laid out against it.
    const double width = def.page.contentRect().width();
    constexpr double line = 4;

    Band& ph = def.pageHeader;
    ph.height = 24;
    ph.add(
        label(QStringLiteral("RESUMEN DE LA IMPORTACIÓN"), QRectF(0, 0, width, 6)).size(12).bold().center());
    ph.add(label(heading(summary), QRectF(0, 8, width, 2 * line)).wrap());
    ph.add(
        systemData(SystemKind::PrintDateTime, QRectF(width - 60, 17, 60, line), QStringLiteral("Impreso: %1"))
            .right());
    ph.add(hline(0, 22, width, 0.2));

    // Columns of the first part; the second reuses the left ones.
    struct Col
    {
        const char* field;
        double x, w;
        bool right;
    };
    const Col tableCols[] = {{"TABLA", 0, 28, false},
                             {"LEIDAS", 30, 22, true},
                             {"ESCRITAS", 54, 22, true},
                             {"COLUMNA", 79, 28, false},
                             {"ANTES", 107, 32, true},
                             {"DESPUES", 141, 32, true},
                             {"RESULTADO", 177, width - 177, false}};
    const QStringList captions = ImportSummaryDialog::tableColumns();

    // Grouping on SECCION gives each part its own header band.
    Group& section = def.addGroup(QStringLiteral("SECCION"));
    section.printWhenEmpty = false;
    section.header.height = 14;
    section.header.add(
        label(QString(), QRectF(0, 2, width, 5)).size(10).bold().named(QStringLiteral("TITULO")));
    // The seven captions are named H0 to H6 so that the header hook can find them.
    for (int i = 0; i < 7; ++i) {
        Item h = label(captions[i], QRectF(tableCols[i].x, 8, tableCols[i].w, line)).bold();
        if (tableCols[i].right)
            h.right();
        section.header.add(h.named(QStringLiteral("H%1").arg(i)));
    }
    section.header.add(hline(0, 13, width, 0.2));
    // The lambda keeps its own copy of the summary, so it does not depend on the caller's object
    // once report returns.
    section.header.onBeforePrint = [summary](BeforePrint& bp) {
        const bool rejectedPart = bp.source.value(QStringLiteral("SECCION")).toInt() == 2;
        bp.band.item(QStringLiteral("TITULO"))->text =
            rejectedPart
                ? QStringLiteral("Filas que no se pudieron guardar (%1)").arg(summary.rejected.size())
                : QStringLiteral("Filas y sumas de dinero por tabla");
        const QStringList rejectedCaptions = {QStringLiteral("Tabla"), QStringLiteral("Clave"),
                                              QStringLiteral("Motivo")};
        const QStringList tableCaptions = ImportSummaryDialog::tableColumns();
        for (int i = 0; i < 7; ++i) {
            Item* h = bp.band.item(QStringLiteral("H%1").arg(i));
            if (rejectedPart) {
                // In the rejected part only the first three captions show, retitled and moved over
                // the TABLA, CLAVE and MOTIVO fields of the detail band.
                h->visible = i < 3;
                if (i < 3) {
                    h->text = rejectedCaptions[i];
                    h->alignment = Qt::AlignLeft | Qt::AlignTop;
                    h->rect = i == 0   ? QRectF(0, 8, 28, line)
                              : i == 1 ? QRectF(30, 8, 45, line)
                                       : QRectF(77, 8, 100, line);
                }
            } else {
                // The hook runs for each group header, so a table part gets all seven captions
                // back.
                h->visible = true;
                h->text = tableCaptions[i];
            }
        }
    };

    Band& d = def.detail;
    d.height = 5;
    for (const Col& c : tableCols) {
        Item f = field(QString::fromLatin1(c.field), QRectF(c.x, 0.5, c.w, line));
        if (c.right)
            f.right();
        d.add(f.named(QString::fromLatin1(c.field)));
    }
    // CLAVE and MOTIVO share space with the money fields; the detail hook shows only one set per
    // row.
    d.add(field(QStringLiteral("CLAVE"), QRectF(30, 0.5, 45, line)).named(QStringLiteral("CLAVE")));
    d.add(field(QStringLiteral("MOTIVO"), QRectF(77, 0.5, width - 77, line))
              .wrap()
              .named(QStringLiteral("MOTIVO")));
    d.onBeforePrint = [](BeforePrint& bp) {
        const bool rejectedPart = bp.source.value(QStringLiteral("SECCION")).toInt() == 2;
        for (Item& item : bp.band.items) {
            const bool ofRejected =
                item.name == QLatin1String("CLAVE") || item.name == QLatin1String("MOTIVO");
            // TABLA shows in both parts; CLAVE and MOTIVO show only in the rejected part, and
            // every other field only in the table part.
            item.visible = item.name == QLatin1String("TABLA") || ofRejected == rejectedPart;
        }
        // A difference stands out on paper as on the screen.
        if (Item* result = bp.band.item(QStringLiteral("RESULTADO")))
            result->font.bold = bp.source.value(QStringLiteral("RESULTADO")).toString() ==
                                ImportSummaryDialog::differentText();
    };

    Band& sum = def.summary;
    sum.height = 12;
    sum.add(hline(0, 1, width, 0.2));
    // The same verdict sentence as on screen, bold and wrapped at the bottom of the report.
    sum.add(label(verdictText(summary), QRectF(0, 3, width, line)).bold().wrap());

    Band& pf = def.pageFooter;
    pf.height = 7;
    pf.add(systemData(SystemKind::PageOfPages, QRectF(width / 2 - 30, 2, 60, line)).center());

    return generateReport(def, rows);
}

} // namespace importsummary

// Keeps its own copy of the summary; the table grid gets three times the stretch of the rejected
// grid.
ImportSummaryDialog::ImportSummaryDialog(ImportSummary summary, QWidget* parent)
    : QDialog(parent), m_summary(std::move(summary))
{
    setObjectName(QStringLiteral("ImportSummaryDialog"));
    setWindowTitle(m_summary.operation == ImportSummary::Operation::Copy
                       ? QStringLiteral("Resumen de la copia")
                       : QStringLiteral("Resumen de la importación"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* head = new QLabel(heading(m_summary), this);
    head->setObjectName(QStringLiteral("lblArchivos"));
    head->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(head);

    verdict = new QLabel(importsummary::verdictText(m_summary), this);
    verdict->setObjectName(QStringLiteral("lblResultado"));
    verdict->setWordWrap(true);
    QFont bold = verdict->font();
    bold.setBold(true);
    verdict->setFont(bold);
    // Green for a complete import, red otherwise.
    verdict->setStyleSheet(m_summary.complete() ? QStringLiteral("color: #1b6e1b;")
                                                : QStringLiteral("color: #a00000;"));
    layout->addWidget(verdict);

    tables = new QTableWidget(this);
    tables->setObjectName(QStringLiteral("gridTablas"));
    layout->addWidget(tables, 3);
    fillTables();

    auto* rejectedCaption = new QLabel(
        QStringLiteral("Filas que no se pudieron guardar (%1):").arg(m_summary.rejected.size()), this);
    rejectedCaption->setObjectName(QStringLiteral("lblRechazadas"));
    rejectedCaption->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    layout->addWidget(rejectedCaption);
    rejected = new QTableWidget(this);
    rejected->setObjectName(QStringLiteral("gridRechazadas"));
    layout->addWidget(rejected, 1);
    fillRejected();
    // The rejected caption and grid are hidden when every row was saved.
    rejectedCaption->setVisible(!m_summary.rejected.isEmpty());
    rejected->setVisible(!m_summary.rejected.isEmpty());

    auto* buttons = new QDialogButtonBox(this);
    printButton = buttons->addButton(QStringLiteral("&Imprimir…"), QDialogButtonBox::ActionRole);
    printButton->setObjectName(QStringLiteral("btnImprimir"));
    okButton = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("btnAceptar"));
    okButton->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(printButton, &QPushButton::clicked, this, [this] { printSummary(); });
    // Tall enough for the usual tables without scrolling, never beyond the screen.
    const QSize wanted(860, 680);
    const QRect room = screen() ? screen()->availableGeometry() : QRect(QPoint(), wanted);
    // The wanted 860×680 is clamped to the available screen less a border, so 1280×720 available
    // gives 860×660. With no screen, the room equals the wanted size, and the border trims it to
    // 820×620.
    resize(std::min(wanted.width(), room.width() - 40), std::min(wanted.height(), room.height() - 60));
}

// Captions shared by the grid and the printed report; their order must match the report's seven
// columns.
QStringList ImportSummaryDialog::tableColumns()
{
    return {QStringLiteral("Tabla"),          QStringLiteral("Filas leídas"),
            QStringLiteral("Filas escritas"), QStringLiteral("Columna de dinero"),
            QStringLiteral("Suma leída"),     QStringLiteral("Suma escrita"),
            QStringLiteral("Resultado")};
}

QString ImportSummaryDialog::equalText()
{
    return QStringLiteral("Igual");
}

QString ImportSummaryDialog::differentText()
{
    return QStringLiteral("DIFERENTE");
}

void ImportSummaryDialog::fillTables()
{
    const QStringList captions = tableColumns();
    tables->setColumnCount(int(captions.size()));
    tables->setHorizontalHeaderLabels(captions);
    tables->verticalHeader()->hide();
    // Row height is the font height plus six pixels.
    tables->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    tables->setSelectionBehavior(QAbstractItemView::SelectRows);
    tables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int rowCount = 0;
    // A table takes as many rows as it has money columns, and at least one.
    for (const TableSummary& t : m_summary.tables)
        rowCount += std::max(1, int(t.money.size()));
    tables->setRowCount(rowCount);
    int row = 0;
    for (const TableSummary& t : m_summary.tables) {
        const int span = std::max(1, int(t.money.size()));
        const bool countsEqual = t.read == t.written;
        tables->setItem(row, 0, cell(t.table));
        tables->setItem(row, 1, number(t.read));
        tables->setItem(row, 2, number(t.written));
        if (!countsEqual) {
            markDifferent(tables->item(row, 1));
            markDifferent(tables->item(row, 2));
        }
        // Name and counts span the table's rows, so they show once beside all its money columns.
        if (span > 1)
            for (int c = 0; c < 3; ++c)
                tables->setSpan(row, c, span, 1);
        for (int i = 0; i < span; ++i) {
            const int r = row + i;
            // Each row's result combines the table's counts with that row's sums, so a count
            // mismatch marks every row of the table DIFERENTE.
            bool equal = countsEqual;
            if (i < t.money.size()) {
                const MoneyTotal& m = t.money[i];
                equal = equal && m.before == m.after;
                tables->setItem(r, 3, cell(m.column));
                tables->setItem(
                    r, 4, cell(importsummary::exactAmount(m.before), Qt::AlignRight | Qt::AlignVCenter));
                tables->setItem(r, 5,
                                cell(importsummary::exactAmount(m.after), Qt::AlignRight | Qt::AlignVCenter));
                if (m.before != m.after) {
                    markDifferent(tables->item(r, 4));
                    markDifferent(tables->item(r, 5));
                }
            } else {
                // A table without money columns gets empty cells here, so columns 3 to 5 always
                // hold items.
                for (int c = 3; c < 6; ++c)
                    tables->setItem(r, c, cell(QString()));
            }
            QTableWidgetItem* result = cell(equal ? equalText() : differentText(), Qt::AlignCenter);
            if (equal)
                result->setBackground(kEqualBack);
            else
                markDifferent(result);
            tables->setItem(r, 6, result);
        }
        row += span;
    }
    // Columns are sized to their contents first; the last column then takes what width remains.
    tables->resizeColumnsToContents();
    tables->horizontalHeader()->setStretchLastSection(true);
}

void ImportSummaryDialog::fillRejected()
{
    rejected->setColumnCount(3);
    rejected->setHorizontalHeaderLabels(
        {QStringLiteral("Tabla"), QStringLiteral("Clave"), QStringLiteral("Motivo")});
    rejected->verticalHeader()->hide();
    rejected->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    rejected->setSelectionBehavior(QAbstractItemView::SelectRows);
    rejected->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rejected->setRowCount(int(m_summary.rejected.size()));
    for (int r = 0; r < m_summary.rejected.size(); ++r) {
        const RejectedRow& row = m_summary.rejected[r];
        rejected->setItem(r, 0, cell(row.table));
        rejected->setItem(r, 1, cell(row.key));
        QTableWidgetItem* reason = cell(row.reason);
        reason->setForeground(kDifferentText);
        // The tooltip shows the whole reason when the column is too narrow for it.
        reason->setToolTip(row.reason);
        rejected->setItem(r, 2, reason);
    }
    rejected->resizeColumnsToContents();
    rejected->horizontalHeader()->setStretchLastSection(true);
}

QWidget* ImportSummaryDialog::printSummary()
{
    // A child of this dialog, so the preview takes input while the dialog waits for "Aceptar".
    return printing::TPrevisualizar::preview(importsummary::report(m_summary), this);
}

} // namespace velmora
