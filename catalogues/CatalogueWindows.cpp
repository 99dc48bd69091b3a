/*
 * Ties the Datos menu command to the main window's showSingle, which keeps one company data window
 * in FDat and builds it from the main window.
 */
#include "catalogues/CatalogueWindows.h"

#include "app/TFMain.h"
#include "app/Tamdi.h"
#include "catalogues/TFDat.h"

#include <QPointer>

namespace velmora {

namespace {
QPointer<TFDat> FDat;
}

void registerCatalogueWindows(TFMain& main)
{
    main.setCommandHandler(MenuCommand::Datos,
                           [](TFMain& m) { m.showSingle<TFDat>(FDat, [&m] { return new TFDat(m); }); });
}

} // namespace velmora
