#pragma once

namespace velmora {

class TFMain;

// Tells the main window how to open each working window of the modules.
void registerWindows(TFMain& main);

} // namespace velmora
