/*
 * Helpers shared by the depreciation tests. money() turns whole amounts into stored unit counts.
 * seedPeople() adds the unit, post, employee and classifications that cards and lines refer to.
 * deprecLine() adds a committed depreciable line whose defaults a column map can override.
 * lineAt(), lineMoney() and dump() read the file back, dump() as text rows for comparing whole
 * tables before and after a step.
 */
#pragma once

#include "data/Database.h"
#include "data/Money.h"
#include "tests/support/TestDb.h"

#include <QSqlRecord>
#include <QVariantMap>

// Helpers for the depreciation tests: lines with money in whole amounts, read back as Money.
namespace velmora::test {

// Money columns hold unit counts of ten-thousandths, so money(1000) is 1000 × 10000 = 10000000.
inline qlonglong money(double amount)
{
    return Money::fromDouble(amount).units();
}

// Adds classifications 0101 and 07, and employee 00001 in unit 1 with post 1.
inline void seedPeople(TestDb& db)
{
    db.insert(QStringLiteral("UNIDADOP"),
              {{"CODUNIDAD", 1}, {"NOMBREUNIDAD", QStringLiteral("CONTABILIDAD")}});
    db.insert(QStringLiteral("PUESTOS"), {{"CODPUESTO", 1}, {"NOMBREPUESTO", QStringLiteral("CONTADOR")}});
    db.insert(QStringLiteral("EMPLEADOS"), {{"CODEMPLEADO", QStringLiteral("00001")},
                                            {"UNIDADOP", 1},
                                            {"NOMBRE", QStringLiteral("ANA PÉREZ")},
                                            {"PUESTO", 1}});
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{"CODIGO", QStringLiteral("0101")}, {"CLASIFICACION", QStringLiteral("MUEBLES")}});
    db.insert(QStringLiteral("CLASIFICACIONES"),
              {{"CODIGO", QStringLiteral("07")}, {"CLASIFICACION", QStringLiteral("EQUIPO DE CÓMPUTO")}});
}

// A committed depreciable line of `card`; `extra` overrides (money columns in ten-thousandths).
inline qlonglong deprecLine(TestDb& db, qlonglong card, const QString& code, const QVariantMap& extra = {})
{
    // The defaults describe one item costing 1000, depreciating at 10 percent, with nothing
    // accumulated, so its net equals its gross.
    QVariantMap v{{"CODTARJETA", card},
                  {"CODCLASI", QStringLiteral("0101")},
                  {"CODIGO", code},
                  {"DESCRIPCION", QStringLiteral("BIEN ") + code},
                  {"CANTIDAD", 1},
                  {"COSTO", money(1000)},
                  {"IMPORTE", money(1000)},
                  {"VALORRESCATE", 0},
                  {"PORDEPREC", 10.0},
                  {"DEPRECIABLE", 1},
                  {"OPERADO", 1},
                  {"DeprecAcum", 0},
                  {"RevalAcum", 0},
                  {"ImporteNeto", money(1000)},
                  {"FECHAINGRESO", QStringLiteral("2014-03-15")},
                  {"DEPRECDESDE", QStringLiteral("2014-03-15T15:36:18")}};
    // An entry in extra replaces the default with the same key, and any other key adds a column.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v.insert(it.key(), it.value());
    // The value returned is the new line's key; the tests compare it with CODDETALLE.
    return db.insert(QStringLiteral("DTRESP"), v);
}

inline QVariant lineAt(TestDb& db, qlonglong line, const QString& column)
{
    // The column name passes through db.db().name() before it enters the statement, and the line
    // is bound as :d.
    return db.db().scalar(
        QStringLiteral("select %1 from DTRESP where CODDETALLE = :d").arg(db.db().name(column)),
        {{QStringLiteral("d"), line}});
}

inline Money lineMoney(TestDb& db, qlonglong line, const QString& column)
{
    return Money::fromUnits(lineAt(db, line, column).toLongLong());
}

// Every row of a table as text, to compare a file before and after.
inline QStringList dump(Database& db, const QString& table, const QString& key)
{
    // Rows are ordered by key so two dumps of equal content match; NULL prints as <null> so it
    // differs from an empty string.
    QStringList rows;
    QSqlQuery q = db.exec(QStringLiteral("select * from %1 order by %2").arg(db.name(table), db.name(key)));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace velmora::test
