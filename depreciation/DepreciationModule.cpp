/*
 * Keeps the two run reports as children of the main window, made on first use and made again after
 * they are destroyed, since the QPointers then read null. The year report is replaced on each
 * request. Registers the handlers that open the depreciation window and the batch value window,
 * each behind its own static QPointer.
 */
#include "depreciation/DepreciationModule.h"

#include "app/TFMain.h"
#include "depreciation/TFBAct.h"
#include "depreciation/TFDeprec.h"
#include "depreciation/TRDAct.h"

#include <QPointer>

namespace velmora {

namespace {
QPointer<TRDAct> g_reportI;
QPointer<TRDAct2> g_reportII;
QPointer<TRDActAnio> g_yearReport;
} // namespace

TRDAct& depreciationReportI()
{
    if (!g_reportI)
        g_reportI = new TRDAct(TFMain::instance());
    return *g_reportI;
}

TRDAct2& depreciationReportII()
{
    if (!g_reportII)
        g_reportII = new TRDAct2(TFMain::instance());
    return *g_reportII;
}

TRDActAnio& newYearReport()
{
    // Deleting through data() works when no report exists yet or one was already destroyed
    // elsewhere: the pointer is then null and the delete does nothing.
    delete g_yearReport.data();
    g_yearReport = new TRDActAnio(TFMain::instance());
    return *g_yearReport;
}

void registerDepreciation(TFMain& main)
{
    depreciationReportI();
    depreciationReportII();
    main.setCommandHandler(MenuCommand::Depreciaciones, [](TFMain& m) {
        static QPointer<TFDeprec> window;
        m.showSingle<TFDeprec>(window, [] { return new TFDeprec; });
    });
    main.setCommandHandler(MenuCommand::Lote, [](TFMain& m) {
        static QPointer<TFBAct> window;
        m.showSingle<TFBAct>(window, [] { return new TFBAct; });
    });
}

} // namespace velmora
