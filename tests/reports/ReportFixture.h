/*
 * Seeds a test database with a small inventory whose totals are worked out by hand, and reads
 * generated reports back as plain band texts. seedInventory writes the company row, units,
 * positions, employees, classifications and cards, then adds each asset line through addAsset, and
 * returns the ids of the lines a test checks one by one. money converts amounts into the integers
 * the amount columns store. printedBands flattens a ReportDocument page by page into kind, level
 * and trimmed texts. openPreviews finds the visible preview windows and waits for their layout;
 * closePreviews closes them, so each test counts only the previews it opened itself.
 */
#pragma once

#include "data/Database.h"
#include "printing/PageModel.h"
#include "printing/TPrevisualizar.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QStringList>

// A small inventory whose totals are worked out by hand:
//
//  unit 1 CONTABILIDAD: ANA PÉREZ (card 1, stored on the card under unit 2), LUIS GÓMEZ (card 2)
//  unit 2 BODEGA:       MARIO RUIZ (card 3)
//  orphans: card 4 of an employee without a position row, card 5 of a missing employee, a line of a
//           missing classification; a retired line and an uncommitted one.
//
//  line  card class fung qty  cost      IMPORTE  RevalAcum DeprecAcum ImporteNeto entered
//  A1    1    0101  no   2    100.00     200.00    10.00     50.00     160.00    2014-03-15
//  A2    1    07    no   1    1500.00   1500.00     0.00    300.00    1200.00    2014-03-15
//  A3    2    0101  no   3    40.00      120.00     0.00    (empty)    120.00    2014-03-15
//  F1    1    0101  yes  10   2.50        25.00
//  F2    3    07    yes  4    5.00        20.00
//  B1    3    07    no   1    800.00     800.00     5.00    100.00     705.00    2020-06-30
namespace velmora::test {

// Turns an amount into the integer the amount columns store, with four decimals as whole units:
// money(2.5) is 25000 and money(1500) is 15,000,000. qRound64 absorbs the floating-point error of
// the multiplication.
inline qlonglong money(double amount)
{
    return qRound64(amount * 10000);
}

// Ids of seeded lines that actualizarRecomputesEveryLine checks singly. Each is what
// TestDb::insert returned for the line, and that test looks it up as CODDETALLE.
struct Inventory
{
    qlonglong retired = 0;
    qlonglong uncommitted = 0;
    qlonglong noQuantity = 0;
    qlonglong noCost = 0;
};

// Inserts one DTRESP line as committed (OPERADO 1) and entered 2014-03-15, with IMPORTE set to
// money(qty * cost). For example, A1 at 2 × 100 gets money(200). Returns the insert's id.
inline qlonglong addAsset(TestDb& db, qlonglong card, const QString& code, const QString& clasi,
                          bool fungible, int qty, double cost, const QVariantMap& extra = {})
{
    QVariantMap v{{"CODTARJETA", card},
                  {"CODCLASI", clasi},
                  {"CODIGO", code},
                  {"DESCRIPCION", QStringLiteral("ACTIVO ") + code},
                  {"LOCALIZACION", QStringLiteral("OFICINA")},
                  {"CANTIDAD", qty},
                  {"COSTO", money(cost)},
                  {"IMPORTE", money(qty * cost)},
                  {"FUNGIBLE", fungible ? 1 : 0},
                  {"OPERADO", 1},
                  {"FECHAINGRESO", QStringLiteral("2014-03-15")}};
    // QVariantMap::insert overwrites an existing key, so any default above can be replaced. A null
    // QVariant in extra replaces it with a null value, as the lines without quantity or cost do.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v.insert(it.key(), it.value());
    return db.insert(QStringLiteral("DTRESP"), v);
}

inline Inventory seedInventory(TestDb& db)
{
    // The company row whose name, address and telephone every page header is expected to print.
    db.insert(QStringLiteral("DATOS"),
              {{"RAZONSOCIAL", QStringLiteral("COOPERATIVA AGRÍCOLA SAN MIGUEL, S.A.")},
               {"DIRECCION", QStringLiteral("KM 5 CARRETERA NORTE")},
               {"TELEFONOS", QStringLiteral("2222-0000")}});
    db.insert(QStringLiteral("UNIDADOP"),
              {{"CODUNIDAD", 1}, {"NOMBREUNIDAD", QStringLiteral("CONTABILIDAD")}});
    db.insert(QStringLiteral("UNIDADOP"), {{"CODUNIDAD", 2}, {"NOMBREUNIDAD", QStringLiteral("BODEGA")}});
    db.insert(QStringLiteral("PUESTOS"), {{"CODPUESTO", 1}, {"NOMBREPUESTO", QStringLiteral("CONTADOR")}});
    db.insert(QStringLiteral("PUESTOS"), {{"CODPUESTO", 2}, {"NOMBREPUESTO", QStringLiteral("AUXILIAR")}});
    // Employee 00004 points at position 99, which PUESTOS lacks, so the line on that employee's
    // card has no position row to join.
    const struct
    {
        const char* code;
        int unit;
        const char* name;
        int position;
    } employees[] = {{"00001", 1, "ANA PÉREZ", 1},
                     {"00002", 1, "LUIS GÓMEZ", 2},
                     {"00003", 2, "MARIO RUIZ", 2},
                     {"00004", 2, "SIN PUESTO", 99}};
    for (const auto& e : employees)
        db.insert(QStringLiteral("EMPLEADOS"), {{"CODEMPLEADO", QString::fromLatin1(e.code)},
                                                {"UNIDADOP", e.unit},
                                                {"NOMBRE", QString::fromUtf8(e.name)},
                                                {"PUESTO", e.position}});
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{"CODIGO", QStringLiteral("0101")}, {"CLASIFICACION", QStringLiteral("MUEBLES")}});
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{"CODIGO", QStringLiteral("07")}, {"CLASIFICACION", QStringLiteral("EQUIPO DE CÓMPUTO")}});
    // Every card records position 1 and the unit passed in. The report headers take the position
    // and unit from the employee row instead: Luis, on card 2, shows AUXILIAR.
    auto card = [&](const char* employee, int unit) {
        return db.insert(
            QStringLiteral("TRESP"),
            {{"EMPLEADO", QString::fromLatin1(employee)}, {"PUESTO", 1}, {"UNIDADOPERATIVA", unit}});
    };
    // Ana's card stores unit 2 although her employee row says unit 1. Card 5 names employee 00099,
    // who has no row.
    const qlonglong c1 = card("00001", 2), c2 = card("00002", 1), c3 = card("00003", 2),
                    c4 = card("00004", 2), c5 = card("00099", 1);
    // In the by-classification reports 0101 comes before 07, an order that only text comparison
    // gives.
    const QString muebles = QStringLiteral("0101"), equipo = QStringLiteral("07");
    // A1 is 2 × 100: IMPORTE 200, less depreciation 50, plus revaluation 10, gives the stored net
    // 160.
    addAsset(db, c1, QStringLiteral("A1"), muebles, false, 2, 100,
             {{"RevalAcum", money(10)}, {"DeprecAcum", money(50)}, {"ImporteNeto", money(160)}});
    addAsset(db, c1, QStringLiteral("A2"), equipo, false, 1, 1500,
             {{"RevalAcum", 0}, {"DeprecAcum", money(300)}, {"ImporteNeto", money(1200)}});
    // A3 leaves DeprecAcum unset. The detail band prints it blank, and the categorized summary
    // adds nothing to its net for this line.
    addAsset(db, c2, QStringLiteral("A3"), muebles, false, 3, 40,
             {{"RevalAcum", 0}, {"ImporteNeto", money(120)}});
    // The fungible lines set none of the accumulated amounts. F1 is 10 × 2.50 = 25.00 and F2 is 4
    // × 5.00 = 20.00.
    addAsset(db, c1, QStringLiteral("F1"), muebles, true, 10, 2.5);
    addAsset(db, c3, QStringLiteral("F2"), equipo, true, 4, 5);
    // B1 is the only line entered after 2014, which lets the categorized summary test split on 30
    // June 2020.
    addAsset(db, c3, QStringLiteral("B1"), equipo, false, 1, 800,
             {{"RevalAcum", money(5)},
              {"DeprecAcum", money(100)},
              {"ImporteNeto", money(705)},
              {"FECHAINGRESO", QStringLiteral("2020-06-30")}});
    Inventory inv;
    // The X- lines cost 999 each, so any of them leaking into a total shows at once. This retired
    // line is still committed.
    inv.retired = addAsset(db, c1, QStringLiteral("X-RETIRADO"), muebles, false, 1, 999, {{"RETIRADO", 1}});
    // OPERADO 0 with quantity 2, so a recomputation must give 2 × 999 = 1,998.
    inv.uncommitted =
        addAsset(db, c2, QStringLiteral("X-SIN-OPERAR"), muebles, false, 2, 999, {{"OPERADO", 0}});
    // X-SIN-PUESTO sits on card 4, whose employee has no position row. X-SIN-EMPLEADO sits on card
    // 5, whose employee is missing.
    addAsset(db, c4, QStringLiteral("X-SIN-PUESTO"), muebles, false, 1, 999);
    addAsset(db, c5, QStringLiteral("X-SIN-EMPLEADO"), muebles, false, 1, 999);
    // Class 99 has no CLASIFICACIONES row.
    addAsset(db, c2, QStringLiteral("X-SIN-CLASE"), QStringLiteral("99"), false, 1, 999);
    // Both of these are uncommitted as well. They hold a null CANTIDAD or COSTO while IMPORTE
    // still holds money(999) from addAsset.
    inv.noQuantity = addAsset(db, c2, QStringLiteral("X-SIN-CANTIDAD"), muebles, false, 1, 999,
                              {{"OPERADO", 0}, {"CANTIDAD", QVariant()}});
    inv.noCost = addAsset(db, c2, QStringLiteral("X-SIN-COSTO"), muebles, false, 1, 999,
                          {{"OPERADO", 0}, {"COSTO", QVariant()}});
    return inv;
}

// The printed bands in order, each as its kind, group level and texts.
struct PrintedBand
{
    printing::BandKind kind;
    // The group level: the tests pass 0 for the outer group and 1 for the inner one.
    int level;
    // The band's texts in its own order, each flattened to one line and trimmed.
    QStringList texts;
};

// Walks every page in order and each band on it, turning each band's texts into flattened, trimmed
// strings. Tests then filter the result by kind and level.
inline std::vector<PrintedBand> printedBands(const printing::ReportDocument& doc)
{
    std::vector<PrintedBand> out;
    // The previews keep their pages packed: each is read as the outputs read it.
    for (int i = 0; i < doc.pageCount(); ++i) {
        const printing::PageView page = doc.pageAt(i);
        for (const printing::BandRecord& band : page->bands) {
            // count is the band's number of primitives, so a band with no primitives and no height
            // printed nothing.
            if (band.count == 0 && band.height <= 0)
                continue; // a band the report does not have
            QStringList texts;
            for (const QString& t : doc.bandTexts(*page, band))
                texts << printing::flattenText(t).trimmed();
            out.push_back({band.kind, band.level, texts});
        }
    }
    return out;
}

// Collects the visible top-level preview windows; hidden ones are skipped. It then pumps events in
// slices of up to 50 ms until each reports its layout complete.
inline QList<printing::TPrevisualizar*> openPreviews()
{
    QList<printing::TPrevisualizar*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pv = qobject_cast<printing::TPrevisualizar*>(w); pv && pv->isVisible())
            out << pv;
    // A preview lays its pages out behind the window: the checks read the whole report.
    QDeadlineTimer deadline(60000);
    // One deadline covers all the previews together. Once it expires, the remaining previews are
    // returned as they stand.
    for (printing::TPrevisualizar* pv : out)
        while (!pv->layoutComplete() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    return out;
}

// Closes the previews only after openPreviews has waited for their layout. The trailing
// processEvents lets the closing be handled before the next test looks for windows.
inline void closePreviews()
{
    for (printing::TPrevisualizar* pv : openPreviews())
        pv->close();
    QApplication::processEvents();
}

} // namespace velmora::test
