#pragma once

#include "tests/cards/CardFixture.h"

#include <QHash>

// Three cards in two units with lines of every kind a scan can meet. Costs are whole amounts so the
// figures can be worked out by hand:
//   card a (ANA PÉREZ, unit 1):   0101000001 1 × 100, 0101000002 5 × 20, 0101000003 1 × 300,
//                                 0101/1-/9/2024 (split off) 2 × 50, SILLA-01 1 × 10,
//                                 0101000004 retired
//   card b (LUIS GÓMEZ, unit 1):  0101000010 1 × 400, 0101000011 in transit
//   card c (ANA PÉREZ, unit 2):   0101000020 1 × 70
// Expected on card a: 5 lines, 10 units, 610.00.
namespace velmora::test {

struct StocktakeCards
{
    qlonglong a = 0, b = 0, c = 0;
    QHash<QString, qlonglong> line; // by code
};

inline StocktakeCards seedStocktake(TestDb& db)
{
    seedCatalogues(db);
    StocktakeCards s;
    s.a = addCard(db, QStringLiteral("00001"), 1, 1);
    s.b = addCard(db, QStringLiteral("00002"), 2, 1);
    s.c = addCard(db, QStringLiteral("00003"), 2, 2);
    auto add = [&](qlonglong card, const char* code, int quantity, int cost, const QVariantMap& extra = {}) {
        QVariantMap v{{"CANTIDAD", quantity},
                      {"COSTO", qlonglong(cost) * 10000},
                      {"IMPORTE", qlonglong(cost) * quantity * 10000},
                      {"OPERADO", 1}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            v.insert(it.key(), it.value());
        s.line.insert(QString::fromLatin1(code), addLine(db, card, QString::fromLatin1(code), v));
    };
    add(s.a, "0101000001", 1, 100);
    add(s.a, "0101000002", 5, 20);
    add(s.a, "0101000003", 1, 300);
    add(s.a, "0101/1-/9/2024", 2, 50);
    add(s.a, "SILLA-01", 1, 10);
    add(s.a, "0101000004", 1, 90,
        {{"RETIRADO", 1}, {"FECHARETIRO", QStringLiteral("2023-05-02")}, {"CODIGORETIRO", 1}});
    add(s.b, "0101000010", 1, 400);
    add(s.b, "0101000011", 1, 60, {{"CAMBIO", 1}});
    add(s.c, "0101000020", 1, 70);
    return s;
}

} // namespace velmora::test
