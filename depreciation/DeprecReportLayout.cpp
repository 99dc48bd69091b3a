/*
 * Describes the grouped depreciation report as a ReportDefinition. The page header holds the print
 * date, title, optional subtitle and run details, plus column headings. There is one detail line
 * per dataset row and a summary band with money totals between rules. generateDeprecReport adds
 * the company logo and address block to that definition and renders it over a dataset.
 * previewDeprecReport shows the result and closes the dataset when the preview closes. readRun
 * formats a run's date and description for the header.
 */
#include "depreciation/DeprecReportLayout.h"

#include "data/DM1.h"
#include "data/Dates.h"
#include "printing/CompanyBlock.h"
#include "printing/CompanyData.h"
#include "printing/DatasetSource.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"

#include <QPointer>

namespace velmora {

using namespace velmora::printing;

namespace {
const QString kMask = QStringLiteral("###,##0.00");
} // namespace

ReportDefinition deprecReportDefinition(const DeprecReportSpec& form)
{
    ReportDefinition r;
    r.title = QStringLiteral("Reporte agrupado de depreciaciones");
    r.page.paper = PaperSize::Letter;
    r.page.orientation = form.orientation;
    r.page.margins = QMarginsF(10, 10, 10, 10);
    r.pageHeaderOnFirstPage = true;
    r.pageFooterOnLastPage = true;
    // Positions below are measured inside the margins. Letter portrait gives about 195.9 wide
    // after 10 on each side.
    const double width = r.page.contentRect().width();
    const bool landscape = form.orientation == Orientation::Landscape;

    // Columns: the classification, then the amounts, right-aligned, up to the right margin.
    const int amounts = int(form.fields.size()) - 1;
    const double amountWidth = landscape ? 36 : 30;
    const double gap = 1.5;
    QVector<double> xs;
    for (int i = 0; i < amounts; ++i)
        xs << width - (amounts - i) * (amountWidth + gap) + gap;
    // The name column stops 3 short of the first amount. With no amount columns it takes the whole
    // width.
    const double nameWidth = xs.isEmpty() ? width : xs.first() - 3;

    Band& ph = r.pageHeader;
    const double right = width;
    // The company block (top right) and the logo are added with the company's data.
    double y = 0;
    // Placed at 12.6, right where the company block added in generateDeprecReport ends.
    ph.add(systemData(SystemKind::PrintDateTime, QRectF(right - 80, 12.6, 80, 4.2)).right());
    y = 19;
    ph.add(label(form.title, QRectF(0, y, width, 6)).size(12).bold().center());
    y += 6.5;
    if (!form.subtitle.isEmpty()) {
        ph.add(label(form.subtitle, QRectF(0, y, width, 6))
                   .size(12)
                   .bold()
                   .center()
                   .named(QStringLiteral("year")));
        y += 7;
    }
    if (form.showRun) {
        ph.add(label(QStringLiteral("Fecha de la depreciación"), QRectF(0, y, 42, 4.5)).bold());
        ph.add(label(form.runFecha, QRectF(43, y, 80, 4.5)).named(QStringLiteral("runFecha")));
        y += 5.5;
        ph.add(label(QStringLiteral("Descripción"), QRectF(0, y, 42, 4.5)).bold());
        // The description box has a fixed height of 16, and y advances by 17.5 whether the text
        // fills it or not.
        ph.add(label(form.runDescripcion, QRectF(43, y, width - 43, 16))
                   .wrap()
                   .keepHeight()
                   .named(QStringLiteral("runDescripcion")));
        y += 17.5;
    }
    // Headings.
    for (int i = 0; i < form.headings.size(); ++i) {
        const QStringList parts = form.headings[i].split(u'\n');
        for (int k = 0; k < parts.size(); ++k) {
            // A single-line heading goes on the second line, so it lines up at the bottom with
            // two-line headings, whose parts sit at offsets 0 and 4.2.
            const double top = y + (parts.size() == 1 ? 4.2 : 4.2 * k);
            // Heading i belongs to field i: the first sits over the name column, and the rest sit
            // over xs[i - 1] and are right-aligned like their amounts.
            if (i == 0)
                ph.add(label(parts[k], QRectF(0, top, nameWidth, 4.2)).bold());
            else
                ph.add(label(parts[k], QRectF(xs[i - 1], top, amountWidth, 4.2)).bold().right());
        }
    }
    // Leaves room for two heading lines of 4.2 before the rule.
    y += 9;
    ph.add(hline(0, y, width, 0.3));
    ph.height = y + 1.5;

    Band& d = r.detail;
    d.height = 4.8;
    d.add(field(form.fields[0], QRectF(0, 0.4, nameWidth, 4)).wrap());
    for (int i = 1; i < form.fields.size(); ++i)
        d.add(field(form.fields[i], QRectF(xs[i - 1], 0.4, amountWidth, 4), ValueType::Money, kMask).right());

    // Totals between a rule and a double rule.
    Band& s = r.summary;
    s.height = 10;
    // The rules span only the amount columns, from the first one to the right margin. With no
    // amounts they span the whole width.
    const double from = xs.isEmpty() ? 0 : xs.first();
    s.add(hline(from, 0.6, width - from, 0.3));
    s.add(label(QStringLiteral("Sumatorias"), QRectF(0, 1.6, nameWidth, 4.2)).bold());
    for (int i = 1; i < form.fields.size(); ++i)
        s.add(sum(form.fields[i], QRectF(xs[i - 1], 1.6, amountWidth, 4.2), ValueType::Money, kMask)
                  .right()
                  .bold()
                  .named(QStringLiteral("sum_") + form.fields[i]));
    s.add(doubleRule(from, 6.6, width - from, 0.3));

    // The footer has no height, so no space is reserved for it at the bottom of pages.
    r.pageFooter.height = 0;
    return r;
}

std::shared_ptr<const ReportDocument> generateDeprecReport(DeprecReportSpec form, Dataset& main)
{
    // The logo and company block are added only here, so a definition taken straight from
    // deprecReportDefinition has neither.
    ReportDefinition def = deprecReportDefinition(form);
    const CompanyData company = CompanyData::current();
    const double width = def.page.contentRect().width();
    Band& ph = def.pageHeader;
    // The logo is drawn only when the company has one, fitted into 40 by 17 with its proportions
    // kept.
    if (!company.logo.isEmpty())
        ph.add(picture(company.logo, QRectF(0, 0, 40, 17), PictureFit::KeepRatio));
    // Above the title, which starts at 19 mm; the print date sits under the block.
    printing::addCompanyBlock(ph, QRectF(width - 120, 0, 120, 12.6),
                              {company.razonSocial, company.direccion, company.telefonos});
    DatasetSource source(main);
    return generateReport(def, source);
}

TPrevisualizar* previewDeprecReport(std::shared_ptr<const ReportDocument> doc, Dataset* main)
{
    TPrevisualizar* window = TPrevisualizar::preview(std::move(doc));
    // A QPointer, so a dataset destroyed before the preview closes is skipped instead of being
    // closed through a dangling pointer.
    QPointer<Dataset> ds = main;
    QObject::connect(window, &TPrevisualizar::previewClosed, window, [ds] {
        if (ds)
            ds->close();
    });
    return window;
}

void readRun(Dataset& run, QString& fecha, QString& descripcion)
{
    // An empty run clears both outputs, so the header prints blank date and description text
    // rather than keeping old values.
    if (run.isEmpty()) {
        fecha.clear();
        descripcion.clear();
        return;
    }
    fecha = dates::formatShort(run.value(QStringLiteral("Fecha")));
    descripcion = run.text(QStringLiteral("Descripcion"));
}

} // namespace velmora
