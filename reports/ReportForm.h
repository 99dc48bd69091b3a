#pragma once

#include "data/Database.h"
#include "data/Dataset.h"
#include "printing/CompanyData.h"
#include "printing/PageModel.h"
#include "printing/ReportDefinition.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace velmora {

class Database;
class Dataset;
namespace printing {
class TPrevisualizar;
}

// Width of the company block at the right of a page header, mm.
inline constexpr double kCompanyWidth = 120;

// The company block of a page header: the logo at the top left and, right-aligned and bold at the
// right edge `right`, the name, address and telephones one under the other (long ones shrink, wrap
// or are cut, never leaving the block). Returns the y below them, where the print date goes.
double addCompanyBlock(printing::Band& band, const CompanyData& company, double right, double logoWidth = 40,
                       double logoHeight = 20);

// What the report forms share: a query opened and re-read just before each print, kept open while
// the preview is shown and closed with it. The query runs on a connection of the report's own and is
// read forward a window of rows at a time as the pages are laid out, so that a long inventory shows
// its first page at once and holds few of its rows, while the user goes on working on the program's
// connection.
class ReportForm : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ReportForm() override;

    // Opens the query, lays the report out over it and returns the pages; the query stays open.
    std::shared_ptr<const printing::ReportDocument> generate();
    // Generates and shows the report in a new preview window; its query closes with the window.
    printing::TPrevisualizar* preview();
    // Closes the query (after printing, or when the preview closes).
    void closeQuery();
    // The query of the last print; null before the first one.
    Dataset* query() const { return m_query; }

    virtual printing::ReportDefinition definition(const CompanyData& company) const = 0;

protected:
    // The statement and the query's name; called when the query is (re)made.
    virtual QString statement() const = 0;
    virtual QString queryName() const = 0;
    // Sets the parameters and (re)opens the query so it shows current data.
    virtual void openQuery(Dataset& query);

private:
    Dataset& ensureQuery();
    std::unique_ptr<Database> m_reader;
    QPointer<Dataset> m_query;
    QPointer<printing::TPrevisualizar> m_streaming; // the last preview, maybe still laying out
};

} // namespace velmora
