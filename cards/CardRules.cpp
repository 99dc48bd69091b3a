/*
 * Computes a card line's asset code and money amounts, and makes three writes on card lines.
 * ensureCard finds or creates an employee's card inside one transaction. operateLines sets OPERADO
 * on the listed lines inside one transaction. operateCard does the same for a whole card in a
 * single update.
 */
#include "cards/CardRules.h"

#include "data/Database.h"
#include "data/Dates.h"

namespace velmora::cardrules {

QString assetCode(const QString& codClasi, const QVariant& codDetalle, const QVariant& fechaIngreso)
{
    // An invalid or empty stored date is replaced by the zero date. Only the last two digits of
    // the year are kept, so 2014 gives "14".
    QDate entry = dates::dateFromStored(fechaIngreso);
    if (!entry.isValid())
        entry = dates::zeroDate();
    const QString year = QString::number(entry.year()).right(2);
    // A null line counts as 0. Padding only widens: 123 becomes "000123", while 1234567 stays at
    // seven digits and makes the whole code one character longer.
    const qlonglong line = codDetalle.isNull() ? 0 : codDetalle.toLongLong();
    return codClasi + QString::number(line).rightJustified(6, u'0') + year;
}

Money lineAmount(const QVariant& cantidad, const QVariant& costo)
{
    // If either value is null, the result is a default Money rather than a product.
    if (cantidad.isNull() || costo.isNull())
        return Money();
    return Money::fromVariant(costo) * cantidad.toLongLong();
}

Money lineTotal(Money amount, const QVariant& revalAcum, const QVariant& deprecAcum,
                const QVariant& deprecAnterior)
{
    // With amount 1000, revaluations 200, accumulated depreciation 300 and earlier depreciation
    // 100, the total is 1000 + 200 − 300 − 100 = 800.
    return amount + Money::fromVariant(revalAcum) - Money::fromVariant(deprecAcum) -
           Money::fromVariant(deprecAnterior);
}

qlonglong ensureCard(Database& db, const QString& employee, const QVariant& position, const QVariant& unit)
{
    // The transaction takes the write lock before the check: a second workstation waits here and
    // then finds the card the first one made.
    Transaction t(db);
    // min() makes the lowest card number win if an employee already has several cards. It returns
    // null only when the employee has none.
    const QVariant existing =
        db.scalar(QStringLiteral("select min(CODTARJETA) from TRESP where EMPLEADO = :e"),
                  {{QStringLiteral("e"), employee}});
    if (!existing.isNull()) {
        // The transaction is committed on the found path too, which ends it without any write.
        t.commit();
        return existing.toLongLong();
    }
    const qlonglong card =
        db.insertReturningKey(
              QStringLiteral("insert into TRESP (EMPLEADO, PUESTO, UNIDADOPERATIVA) values (:e, :p, :u)"),
              {{QStringLiteral("e"), employee}, {QStringLiteral("p"), position}, {QStringLiteral("u"), unit}},
              QStringLiteral("CODTARJETA"))
            .toLongLong();
    t.commit();
    return card;
}

// Each line gets its own update, and the OPERADO = 0 condition means lines already operated or
// unknown add 0. A repeated id counts once: [5, 5, 9] with 9 already operated returns 1.
int operateLines(Database& db, const QList<qlonglong>& codDetalles)
{
    int changed = 0;
    Transaction t(db);
    for (const qlonglong line : codDetalles) {
        QSqlQuery q =
            db.exec(QStringLiteral("update DTRESP set OPERADO = 1 where CODDETALLE = :line and OPERADO = 0"),
                    {{QStringLiteral("line"), line}});
        changed += q.numRowsAffected();
    }
    t.commit();
    return changed;
}

// This is a single statement with no explicit transaction; the CAMBIO and RETIRADO filters
// restrict it to the lines the card grid shows.
int operateCard(Database& db, qlonglong codTarjeta)
{
    return db
        .exec(QStringLiteral("update DTRESP set OPERADO = 1 where CODTARJETA = :card and CAMBIO = 0 "
                             "and RETIRADO = 0 and OPERADO = 0"),
              {{QStringLiteral("card"), codTarjeta}})
        .numRowsAffected();
}

} // namespace velmora::cardrules
