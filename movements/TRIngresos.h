#pragma once

#include "movements/PeriodListing.h"

#include <QObject>

namespace velmora {

namespace printing {
class TPrevisualizar;
}

// The assets that entered the inventory in a period: committed, unretired lines by entry date.
class TRIngresos : public QObject
{
    Q_OBJECT
public:
    explicit TRIngresos(QObject* parent = nullptr);

    // First and last day of the period, as the pickers show them ("dd/MM/yyyy").
    QString pfe;
    QString ufe;

    // The statement of the report and of the additions listing; the period is bound by bindPeriod.
    static QString statement();

    std::shared_ptr<const printing::ReportDocument> generate();
    printing::TPrevisualizar* preview();

    static printing::ReportDefinition definition(const CompanyData& company, const QString& pfe,
                                                 const QString& ufe);

private:
    Dataset* QRes1 = nullptr;
};

// Made on first use and kept for the rest of the run.
TRIngresos& additionsReport();

} // namespace velmora
