#include "reports/ReportForm.h"

#include "data/DM1.h"
#include "printing/CompanyBlock.h"
#include "printing/DatasetSource.h"
#include "printing/ReportEngine.h"
#include "printing/TPrevisualizar.h"

namespace velmora {

using namespace velmora::printing;

double addCompanyBlock(Band& band, const CompanyData& company, double right, double logoWidth,
                       double logoHeight)
{
    if (!company.logo.isEmpty())
        band.add(picture(company.logo, QRectF(0, 0, logoWidth, logoHeight), PictureFit::KeepRatio)
                     .named(QStringLiteral("LOGO")));
    // The block keeps above the titles, which run under it across the page.
    const double foot =
        printing::addCompanyBlock(band, QRectF(right - kCompanyWidth, 0, kCompanyWidth, 12.6),
                                  {company.razonSocial, company.direccion, company.telefonos});
    return std::max(foot, 12.6);
}

namespace {
// Rows of the report's query held at a time: a few pages' worth.
constexpr int ReadWindowRows = 1000;
} // namespace

ReportForm::~ReportForm()
{
    closeQuery();
}

Dataset& ReportForm::ensureQuery()
{
    // A connection opened anew for each print, beside the program's present one (a new data module, a
    // new start in tests, brings a new one): the rows read are those of the moment it starts reading.
    closeQuery();
    if (!m_reader)
        m_reader = std::make_unique<Database>();
    m_reader->openBeside(DM1->CNN);
    if (!m_query) {
        m_query = Dataset::makeReadOnly(*m_reader, queryName(), statement(), this);
        m_query->setWindow(ReadWindowRows);
    }
    return *m_query;
}

void ReportForm::openQuery(Dataset& query)
{
    if (query.isOpen())
        query.requery();
    else
        query.open();
}

std::shared_ptr<const ReportDocument> ReportForm::generate()
{
    Dataset& q = ensureQuery();
    openQuery(q);
    DatasetSource source(q);
    return generateReport(definition(CompanyData::current()), source);
}

TPrevisualizar* ReportForm::preview()
{
    // The query is read again for this preview: an earlier one still laying its pages out over it
    // finishes first.
    if (m_streaming)
        m_streaming->completeLayout();
    Dataset& q = ensureQuery();
    openQuery(q);
    // A long inventory shows its first page at once and goes on behind it, its pages kept packed.
    GenerateOptions options;
    options.packPages = true;
    auto generator = std::make_unique<ReportGenerator>(definition(CompanyData::current()),
                                                       std::make_unique<DatasetSource>(q), options);
    TPrevisualizar* window = TPrevisualizar::preview(std::move(generator));
    m_streaming = window;
    QPointer<ReportForm> self = this;
    QPointer<TPrevisualizar> shown = window;
    connect(window, &TPrevisualizar::previewClosed, this, [self, shown] {
        // A later preview of the same report reads the same query: it stays open for that one.
        if (self && (!self->m_streaming || self->m_streaming == shown))
            self->closeQuery();
    });
    return window;
}

void ReportForm::closeQuery()
{
    // The query goes first: its reader asks a server to stop sending the rows not read yet, on the
    // connection that is closed after it.
    if (m_query)
        m_query->close();
    if (m_reader)
        m_reader->close();
}

} // namespace velmora
