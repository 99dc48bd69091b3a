#pragma once

#include "data/Database.h"
#include "tests/cards/CardFixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

// Two cards in two units, the company data and a way to see whether the file changed.
namespace velmora::test {

struct TwoCards
{
    qlonglong giver = 0; // ANA PÉREZ, unit 1
    qlonglong taker = 0; // ANA PÉREZ (the namesake), unit 2
};

inline TwoCards seedTwoCards(TestDb& db)
{
    seedCatalogues(db);
    TwoCards c;
    c.giver = addCard(db, QStringLiteral("00001"), 1, 1);
    c.taker = addCard(db, QStringLiteral("00002"), 2, 2);
    return c;
}

inline qlonglong addDocument(TestDb& db, const QString& date, qlonglong giver, qlonglong taker, bool operated,
                             const QString& remarks = {})
{
    return db.insert(QStringLiteral("CAMBIOS"), {{"FECHA", date},
                                                 {"OBSERVACIONES", remarks},
                                                 {"OPERADO", operated ? 1 : 0},
                                                 {"ENPROCESO", operated ? 0 : 1},
                                                 {"TARJETAENTREGA", giver},
                                                 {"TARJETARECIBE", taker}});
}

// Every row of the tables a transfer touches, as text: equal dumps mean an unchanged file.
inline QString dumpMovements(Database& db)
{
    QString out;
    for (const char* table : {"CAMBIOS", "DCAMBIOS", "DTRESP"}) {
        QSqlQuery q = db.exec(QStringLiteral("select * from %1 order by 1").arg(QLatin1String(table)));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out += QLatin1String(table) + u':' + cells.join(u'|') + u'\n';
        }
    }
    return out;
}

inline qlonglong count(Database& db, const QString& sql, const QVariantMap& params = {})
{
    return db.scalar(sql, params).toLongLong();
}

} // namespace velmora::test
