#pragma once

namespace velmora {

class TFMain;

// Tells the main window how to open the stocktake window.
void registerStocktake(TFMain& main);

} // namespace velmora
