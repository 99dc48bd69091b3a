#include "app/Windows.h"

#include "app/TFMain.h"

namespace velmora {

void registerWindows(TFMain& main)
{
    Q_UNUSED(main);
}

} // namespace velmora
