#pragma once

namespace velmora {

class TFMain;

// Tells the main window how to open the disposals, their prints and the additions listing.
void registerDisposals(TFMain& main);

} // namespace velmora
