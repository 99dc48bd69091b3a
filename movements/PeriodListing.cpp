/*
 * Gathers what the period listing windows share: a PeriodPicker of two ui::DateBox laid out in a
 * row or a column, period helpers, the listing grid and side panel, the company header of a report
 * page, and the report query plumbing. bindPeriod writes :PFE and :DIASIGUIENTE, the two
 * parameters that condition() puts into a statement. A period report runs through
 * generatePeriodReport: reportQuery hands back a closed dataset on DM1->CNN, bindPeriod sets its
 * days, open() reads it and generateReport lays it out. previewKeepingData then closes that
 * dataset when its preview window closes.
 */
#include "movements/PeriodListing.h"

#include "app/FormControls.h"
#include "cards/GridSetup.h"
#include "data/DM1.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "printing/CompanyBlock.h"
#include "printing/DatasetSource.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"
#include "ui/DateBox.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace velmora {

using namespace velmora::printing;

namespace {

const QString kShortFormat = QStringLiteral("dd/MM/yyyy");

} // namespace

PeriodPicker::PeriodPicker(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PeriodPicker"));
    // The initial date is set before the connections made at the end, so building the picker emits
    // no periodChanged.
    auto picker = [this](const char* name, const QDate& initial) {
        auto* d = new ui::DateBox(this);
        d->setObjectName(QString::fromLatin1(name));
        d->setDate(initial);
        return d;
    };
    Del = picker("Del", period::defaultFrom());
    Al = picker("Al", period::defaultTo());
    auto* del = new QLabel(QStringLiteral("Del"), this);
    del->setBuddy(Del);
    auto* al = new QLabel(QStringLiteral("Al"), this);
    al->setBuddy(Al);
    // The cast gives both branches of the conditional the common type QBoxLayout*.
    QBoxLayout* box = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                                    : new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(del);
    box->addWidget(Del);
    if (orientation == Qt::Horizontal)
        box->addSpacing(8);
    box->addWidget(al);
    box->addWidget(Al);
    connect(Del, &ui::DateBox::dateChanged, this, &PeriodPicker::periodChanged);
    connect(Al, &ui::DateBox::dateChanged, this, &PeriodPicker::periodChanged);
}

QDate PeriodPicker::from() const
{
    return Del->date();
}

QDate PeriodPicker::to() const
{
    return Al->date();
}

void PeriodPicker::setPeriod(const QDate& from, const QDate& to)
{
    {
        // Both dates change with signals blocked; periodChanged is then emitted once, after the
        // blockers are released.
        const QSignalBlocker blockFrom(Del);
        const QSignalBlocker blockTo(Al);
        Del->setDate(from);
        Al->setDate(to);
    }
    Q_EMIT periodChanged();
}

namespace period {

QDate defaultFrom()
{
    return QDate::currentDate().addDays(-1);
}

QDate defaultTo()
{
    return QDate::currentDate();
}

QString shortText(const QDate& d)
{
    return d.toString(kShortFormat);
}

QDate fromShortText(const QString& text)
{
    const QDate d = QDate::fromString(text, kShortFormat);
    // The exact dd/MM/yyyy form is tried first, then dates::parseShort for other forms; the result
    // can still be invalid.
    return d.isValid() ? d : dates::parseShort(text);
}

void bindPeriod(Dataset& ds, const QDate& from, const QDate& to)
{
    ds.setParam(QStringLiteral("PFE"), dates::toStored(from));
    // With `to` on 31/03, DIASIGUIENTE holds 01/04, so any time of day on 31/03 falls inside the
    // period.
    ds.setParam(QStringLiteral("DIASIGUIENTE"), dates::toStored(to.addDays(1)));
}

QString condition(const QString& column)
{
    // %1 is replaced at both places: condition("FECHA") gives "FECHA >= :PFE and FECHA <
    // :DIASIGUIENTE".
    return QStringLiteral("%1 >= :PFE and %1 < :DIASIGUIENTE").arg(column);
}

void requery(Dataset& ds, const PeriodPicker& picker)
{
    // The dates are bound before the read, so it uses the dates the picker shows now.
    bindPeriod(ds, picker.from(), picker.to());
    ds.requery();
}

} // namespace period

ui::GridColumn listingColumn(const char* field, const QString& title, int width)
{
    ui::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = title;
    c.width = width;
    return c;
}

ui::DatasetModel* setupListingGrid(QTableView* grid, Dataset* ds, QVector<ui::GridColumn> columns)
{
    setupReadOnlyGrid(grid);
    auto* model = new ui::DatasetModel(ds, std::move(columns), grid);
    // The hook holds a QPointer, so it paints no stripes once the dataset has been deleted; the
    // model is a child of the grid.
    QPointer<Dataset> data = ds;
    model->setColorHook([data](int row, int, bool current, ui::CellColors& c) {
        if (data)
            PaintStripedRow(*data, row, current, c);
    });
    model->attach(grid);
    // Only positive widths are applied; a column with width 0 keeps the grid's own sizing.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->column(c).width > 0)
            grid->setColumnWidth(c, model->column(c).width);
    return model;
}

QVBoxLayout* listingSidePanel(PeriodPicker* period, const QList<QPushButton*>& buttons)
{
    auto* side = new QVBoxLayout;
    side->addWidget(period);
    side->addSpacing(8);
    for (QPushButton* b : buttons)
        side->addWidget(b);
    side->addStretch(1);
    return side;
}

double addCompanyHeader(Band& band, const CompanyData& company, double rightEdge,
                        const CompanyHeaderLayout& layout)
{
    constexpr double line = 4.2;
    constexpr double top = 2.1;
    const double left = layout.textLeft;
    if (!company.logo.isEmpty())
        band.add(picture(company.logo, layout.logo, PictureFit::KeepRatio)).named(QStringLiteral("LOGO"));
    double y = printing::addCompanyBlock(band, QRectF(left, top, rightEdge - left, 12.7),
                                         {company.razonSocial, company.direccion, company.telefonos});
    // y is the next free height in the band. With no extra line, if addCompanyBlock returns 14.8,
    // IMPRESO goes at 14.8 and y becomes 19, and the function returns max(20, 27) = 27.
    y = std::max(y, top);
    if (!layout.extraLine.isEmpty()) {
        band.add(label(layout.extraLine, QRectF(left, y, rightEdge - left, line)).right().bold())
            .named(QStringLiteral("PERIODO"));
        y += line;
    }
    band.add(systemData(SystemKind::PrintDateTime, QRectF(left, y, rightEdge - left, line)).right())
        .named(QStringLiteral("IMPRESO"));
    y += line;
    return std::max(y + 1, layout.minHeight);
}

printing::TPrevisualizar* previewKeepingData(std::shared_ptr<const printing::ReportDocument> document,
                                             Dataset* data)
{
    printing::TPrevisualizar* window = printing::TPrevisualizar::preview(std::move(document));
    // A QPointer is used, so a dataset that was deleted before the preview closes is left alone;
    // the connection has `window` as its context.
    QPointer<Dataset> ds = data;
    QObject::connect(window, &printing::TPrevisualizar::previewClosed, window, [ds] {
        if (ds)
            ds->close();
    });
    return window;
}

Dataset* reportQuery(QObject* owner, Dataset*& current, const char* name, const QString& sql)
{
    // A dataset made on an earlier connection is deleted and made again on DM1->CNN; on the same
    // connection it is reused, and its pointer is kept in `current`.
    if (current && &current->database() != &DM1->CNN) {
        delete current;
        current = nullptr;
    }
    if (!current) {
        current = Dataset::makeReadOnly(DM1->CNN, QString::fromLatin1(name), sql, owner);
    }
    // The dataset is returned closed, so callers bind their parameters before open().
    current->close();
    return current;
}

std::shared_ptr<const ReportDocument> generatePeriodReport(QObject* owner, Dataset*& query,
                                                           const QString& sql, const QDate& from,
                                                           const QDate& to,
                                                           const ReportDefinition& definition)
{
    Dataset* q = reportQuery(owner, query, "QRes1", sql);
    period::bindPeriod(*q, from, to);
    q->open();
    DatasetSource source(*q);
    return generateReport(definition, source);
}

void addListEnd(ReportDefinition& r, double width)
{
    // A 3 mm summary band carrying a rule across the list's width.
    r.summary.height = 3;
    r.summary.add(hline(0, 1, width));

    r.pageFooter.height = 8;
    // The page number box is 20 mm wide, centred: on a list 190 mm wide it spans 85 to 105 mm.
    r.pageFooter.add(
        systemData(SystemKind::PageNumber, QRectF(width / 2 - 10, 1.5, 20, 5)).size(10).bold().center());
}

} // namespace velmora
