/*
 * Registers the working windows of every module with the main window by calling each module's
 * registration function in turn.
 */
#include "app/Windows.h"

#include "app/TFMain.h"
#include "app/TFUsu.h"
#include "cards/CardLabels.h"
#include "cards/CardsModule.h"
#include "cards/TFUnOp.h"
#include "cards/TRtarjetaResp.h"
#include "catalogues/CatalogueWindows.h"
#include "movements/TransfersModule.h"
#include "movements/DisposalsModule.h"
#include "depreciation/DepreciationModule.h"
#include "reports/ReportsModule.h"
#include "stocktake/StocktakeModule.h"

namespace velmora {

void registerWindows(TFMain& main)
{
    registerCatalogueWindows(main);
    registerCardBrowser(main);
    registerCards(main);
    // The card printouts and the card labels take no main window argument, unlike every other call
    // here.
    registerCardPrintouts();
    registerTransfers(main);
    registerDisposals(main);
    registerDepreciation(main);
    registerReports(main);
    registerStocktake(main);
    registerUserWindow(main);
    registerCardLabels();
}

} // namespace velmora
