/*
 * Helpers for disposal tests, built on CardFixture's TestDb: committed detail lines, BAJAS
 * disposal documents whose default fields a caller may replace, and readers for one document
 * column and for a line's retirement state.
 */
#pragma once

#include "tests/cards/CardFixture.h"

#include <QDate>

// Cards of the small inventory of CardFixture with committed lines, and disposal documents.
namespace velmora::test {

// OPERADO = 1 is put in first, so extra can override it as well as add other columns.
inline qlonglong addCommittedLine(TestDb& db, qlonglong card, const QString& code,
                                  const QVariantMap& extra = {})
{
    QVariantMap v{{"OPERADO", 1}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v.insert(it.key(), it.value());
    return addLine(db, card, code, v);
}

// The defaults are employee 00001, unit 1 and the day as ISO text. Any key in extra replaces its
// default.
inline qlonglong addDisposal(TestDb& db, qlonglong card, bool operated, const QDate& day,
                             const QVariantMap& extra = {})
{
    QVariantMap v{{"CODTARJETA", card},
                  {"OPERADO", operated ? 1 : 0},
                  {"FECHA", day.toString(Qt::ISODate)},
                  {"EMPLEADO", QStringLiteral("00001")},
                  {"UNIDADOPERATIVA", 1}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v.insert(it.key(), it.value());
    return db.insert(QStringLiteral("BAJAS"), v);
}

// The column goes through db().name before it is placed in the SQL text. The document number is
// bound as a parameter.
inline QVariant disposalValue(TestDb& db, qlonglong doc, const QString& column)
{
    return db.db().scalar(
        QStringLiteral("select %1 from BAJAS where CODIGOBAJAS = :d").arg(db.db().name(column)),
        {{QStringLiteral("d"), doc}});
}

// RETIRADO/SELECCIONADO/CODIGORETIRO of a line, as "R/S/C".
inline QString lineState(TestDb& db, qlonglong line)
{
    return QStringLiteral("%1/%2/%3")
        .arg(lineValue(db, line, QStringLiteral("RETIRADO")).toInt())
        .arg(lineValue(db, line, QStringLiteral("SELECCIONADO")).toInt())
        .arg(lineValue(db, line, QStringLiteral("CODIGORETIRO")).toInt());
}

} // namespace velmora::test
