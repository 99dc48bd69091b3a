#pragma once

#include "printing/CompanyData.h"
#include "printing/PageModel.h"
#include "printing/ReportDefinition.h"
#include "stocktake/Stocktake.h"

#include <memory>

namespace velmora {

class Database;

// The discrepancy report of a stocktake: the lines found, missing and found on another card, and the
// codes that name no line, each part per card with its totals of units and value.
namespace stocktakereport {

// One statement for the four parts; parameters: the stocktake and its scope.
QString statement();
QVariantMap parameters(const StocktakeInfo& info);
printing::ReportDefinition definition(const CompanyData& company, const StocktakeInfo& info);
// Reads the stocktake's result from `db` and lays the report out.
std::shared_ptr<const printing::ReportDocument> generate(Database& db, const StocktakeInfo& info,
                                                         const CompanyData& company);

} // namespace stocktakereport
} // namespace velmora
