#pragma once

#include "data/Money.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace velmora {

class Database;

// Rules of a card's asset lines that do not depend on any window.
namespace cardrules {

// The asset code of a line: classification code, line number padded with zeros to six digits
// (a line not yet saved counts as 0) and the last two digits of the entry year (an empty date counts
// as the zero date, giving "99"). Classification 0101, line 123, entered in 2014: "010100012314".
QString assetCode(const QString& codClasi, const QVariant& codDetalle, const QVariant& fechaIngreso);

// Quantity × cost, exact.
Money lineAmount(const QVariant& cantidad, const QVariant& costo);

// The amount plus revaluations, less accumulated and earlier depreciation; nulls count as zero.
Money lineTotal(Money amount, const QVariant& revalAcum, const QVariant& deprecAcum,
                const QVariant& deprecAnterior);

// The card of an employee, created with the given position and unit when the employee has none.
// Check and insert run in one write transaction, so two workstations opening the same employee at
// once make one card between them. Returns the card's number.
qlonglong ensureCard(Database& db, const QString& employee, const QVariant& position, const QVariant& unit);

// Operates the given lines (those not operated yet) in one transaction; returns how many changed.
int operateLines(Database& db, const QList<qlonglong>& codDetalles);
// Operates every line of the card not operated yet (those the card's grid shows: neither in a
// transfer nor retired), in one statement; returns how many changed.
int operateCard(Database& db, qlonglong codTarjeta);

} // namespace cardrules
} // namespace velmora
