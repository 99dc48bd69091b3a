#pragma once

namespace velmora {

class TFMain;

// Tells the main window how to open the card editor and the asset search.
void registerCards(TFMain& main);

} // namespace velmora
