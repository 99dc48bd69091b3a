#include "movements/DisposalsModule.h"

#include "app/TFMain.h"
#include "movements/TFBIngresos.h"
#include "movements/TFBajas.h"
#include "movements/TFImpBajas.h"

#include <QPointer>

namespace velmora {

// Each handler's function-local static QPointer keeps its window between calls and reads null once
// that window is deleted; showSingle receives it together with a factory that makes a new one.
void registerDisposals(TFMain& main)
{
    main.setCommandHandler(MenuCommand::Bajas, [](TFMain& m) {
        static QPointer<TFBajas> window;
        m.showSingle<TFBajas>(window, [] { return new TFBajas; });
    });
    main.setCommandHandler(MenuCommand::ImpBajas, [](TFMain& m) {
        static QPointer<TFImpBajas> window;
        m.showSingle<TFImpBajas>(window, [] { return new TFImpBajas; });
    });
    main.setCommandHandler(MenuCommand::ImpIngresos, [](TFMain& m) {
        static QPointer<TFBIngresos> window;
        m.showSingle<TFBIngresos>(window, [] { return new TFBIngresos; });
    });
}

} // namespace velmora
