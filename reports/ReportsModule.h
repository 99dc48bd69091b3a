#pragma once

namespace velmora {

class TFMain;

// Tells the main window how to open the report catalogue ("8.  Reportes del sistema").
void registerReports(TFMain& main);

} // namespace velmora
