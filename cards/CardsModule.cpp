/*
 * Defines storage for the two CardPrinting hooks, which stay empty until printing modules assign
 * them. registerCards gives the main window its card-editor opener and a handler for the Buscar
 * command, which shows the asset search window through showSingle.
 */
#include "cards/CardsModule.h"

#include "app/TFMain.h"
#include "cards/CardPrinting.h"
#include "cards/TFTarjeta.h"
#include "cards/TfBusq.h"

#include <QPointer>

namespace velmora {

std::function<void(int, int)> CardPrinting::printCard;
std::function<void(int, int, int)> CardPrinting::printLabels;

void registerCards(TFMain& main)
{
    main.openCardEditor = [](const QString& employeeName) { openCardEditor(employeeName); };
    main.setCommandHandler(MenuCommand::Buscar, [](TFMain& m) {
        // The static QPointer outlives each command call and becomes null when the window is
        // destroyed, so showSingle always receives the same tracker.
        static QPointer<TfBusq> search;
        m.showSingle<TfBusq>(search, [] { return new TfBusq; });
    });
}

} // namespace velmora
