/*
 * Registers the stocktake menu command with the main window. The handler refuses a file whose
 * schema version predates the stocktake tables. Otherwise it shows one shared stocktake window,
 * whose transfer and disposal callbacks run those menu commands.
 */
#include "stocktake/StocktakeModule.h"

#include "app/TFMain.h"
#include "data/DM1.h"
#include "data/Schema.h"
#include "stocktake/TFTomaFisica.h"
#include "ui/AppMessage.h"

#include <QPointer>

namespace velmora {

void registerStocktake(TFMain& main)
{
    main.setCommandHandler(MenuCommand::TomaFisica, [](TFMain& m) {
        // A file whose owner declined the upgrade has no stocktake tables; it stays as it is.
        if (DM1->CNN.schemaVersion() < schema::table(QStringLiteral("TOMAFISICA"))->since) {
            ui::ShowAppMessage(
                QStringLiteral("Este archivo es de una versión anterior de Velmora y no tiene la toma "
                               "física de inventario. Ábralo de nuevo y acepte actualizarlo."),
                ui::Buttons::Ok, ui::Icon::Warning);
            return;
        }
        // QPointer becomes null when the window is destroyed, and being static it outlives each
        // call of the handler.
        static QPointer<TFTomaFisica> window;
        m.showSingle<TFTomaFisica>(window, [&m] {
            auto* w = new TFTomaFisica;
            w->openTransfers = [&m] { m.runCommand(MenuCommand::Cambios); };
            w->openDisposals = [&m] { m.runCommand(MenuCommand::Bajas); };
            return w;
        });
    });
}

} // namespace velmora
