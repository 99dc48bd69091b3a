#pragma once

#include "movements/PeriodListing.h"

#include <QObject>

namespace velmora {

namespace printing {
class TPrevisualizar;
}

// The list of the disposals operated in a period, one line per document with its justification.
class TRBajas : public QObject
{
    Q_OBJECT
public:
    explicit TRBajas(QObject* parent = nullptr);

    // First and last day of the period, as the pickers show them ("dd/MM/yyyy").
    QString pfe;
    QString ufe;

    std::shared_ptr<const printing::ReportDocument> generate();
    printing::TPrevisualizar* preview();

    static printing::ReportDefinition definition(const CompanyData& company, const QString& pfe,
                                                 const QString& ufe);

private:
    Dataset* QRes1 = nullptr;
};

// Made on first use and kept for the rest of the run.
TRBajas& disposalPeriodReport();

} // namespace velmora
