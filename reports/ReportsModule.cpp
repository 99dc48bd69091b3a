/*
 * Registers the Reportes menu handler, which passes showSingle a static QPointer kept across calls
 * and a factory making a TFRep2.
 */
#include "reports/ReportsModule.h"

#include "app/TFMain.h"
#include "reports/TFRep2.h"

#include <QPointer>

namespace velmora {

void registerReports(TFMain& main)
{
    main.setCommandHandler(MenuCommand::Reportes, [](TFMain& m) {
        static QPointer<TFRep2> catalogue;
        m.showSingle<TFRep2>(catalogue, [] { return new TFRep2; });
    });
}

} // namespace velmora
