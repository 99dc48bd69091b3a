#pragma once

namespace velmora {

class TFMain;
class TRDAct;
class TRDAct2;
class TRDActAnio;

// Tells the main window how to open the depreciation window and the batch value window, and makes
// the run reports.
void registerDepreciation(TFMain& main);

// The run report and the run-beside-inventory report, made once and kept.
TRDAct& depreciationReportI();
TRDAct2& depreciationReportII();
// The year report, made afresh for each print (the previous one is destroyed).
TRDActAnio& newYearReport();

} // namespace velmora
