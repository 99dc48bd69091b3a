#pragma once

#include "movements/PeriodListing.h"

#include <QObject>

namespace velmora {

namespace printing {
class TPrevisualizar;
}

// The disposal request form of one operated document: its retired lines as a ruled table, the
// justification and the places to sign.
class TRtarjetaBajas : public QObject
{
    Q_OBJECT
public:
    explicit TRtarjetaBajas(QObject* parent = nullptr);

    // The disposal document to print (its CODIGOBAJAS).
    int CODCAMBIO = 0;

    std::shared_ptr<const printing::ReportDocument> generate();
    printing::TPrevisualizar* preview();

    static printing::ReportDefinition definition(const CompanyData& company);

private:
    Dataset* QRES1 = nullptr;
};

// Made on first use and kept for the rest of the run.
TRtarjetaBajas& disposalFormReport();

} // namespace velmora
