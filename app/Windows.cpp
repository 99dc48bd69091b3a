#include "app/Windows.h"

#include "app/TFMain.h"
#include "cards/CardsModule.h"
#include "catalogues/CatalogueWindows.h"

namespace velmora {

void registerWindows(TFMain& main)
{
    registerCatalogueWindows(main);
    registerCards(main);
}

} // namespace velmora
