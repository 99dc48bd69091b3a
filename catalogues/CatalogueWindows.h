#pragma once

namespace velmora {

class TFMain;

// Tells the main window how to open the company data window ("1.  Datos generales de la empresa").
void registerCatalogueWindows(TFMain& main);

} // namespace velmora
