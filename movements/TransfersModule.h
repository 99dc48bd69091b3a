#pragma once

namespace velmora {

class TFMain;

// Tells the main window how to open the transfer window and the transfer listing.
void registerTransfers(TFMain& main);

} // namespace velmora
