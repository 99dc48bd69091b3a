#include "app/Windows.h"

#include "app/TFMain.h"
#include "cards/CardLabels.h"
#include "cards/CardsModule.h"
#include "cards/TFUnOp.h"
#include "cards/TRtarjetaResp.h"
#include "catalogues/CatalogueWindows.h"

namespace velmora {

void registerWindows(TFMain& main)
{
    registerCatalogueWindows(main);
    registerCardBrowser(main);
    registerCards(main);
    registerCardPrintouts();
    registerCardLabels();
}

} // namespace velmora
