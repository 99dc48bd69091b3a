#include "movements/TransfersModule.h"

#include "app/TFMain.h"
#include "movements/TFBCambios.h"
#include "movements/TFCambios.h"
#include "movements/TRCambios.h"

#include <QPointer>

namespace velmora {

void registerTransfers(TFMain& main)
{
    // The period list lives from the start to the end of the run.
    transferPeriodReport();
    main.setCommandHandler(MenuCommand::Cambios, [](TFMain& m) {
        static QPointer<TFCambios> window;
        m.showSingle<TFCambios>(window, [] { return new TFCambios; });
    });
    main.setCommandHandler(MenuCommand::ImpCambios, [](TFMain& m) {
        static QPointer<TFBCambios> window;
        m.showSingle<TFBCambios>(window, [] { return new TFBCambios; });
    });
}

} // namespace velmora
