#include "app/Windows.h"

#include "app/TFMain.h"
#include "catalogues/CatalogueWindows.h"

namespace velmora {

void registerWindows(TFMain& main)
{
    registerCatalogueWindows(main);
}

} // namespace velmora
