#include "depreciation/BatchValues.h"

#include "data/Database.h"
#include "data/Schema.h"

#include <QSqlQuery>

#include <algorithm>

namespace velmora::batchvalues {

namespace {

const QStringList kZeroWhenEmpty{QStringLiteral("CANTIDAD"), QStringLiteral("COSTO"), QStringLiteral("IMPORTE"),
                                 QStringLiteral("PORDEPREC"), QStringLiteral("VALORRESCATE")};

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isZeroWhenEmpty(const QString& column)
{
    for (const QString& c : kZeroWhenEmpty)
        if (same(c, column))
            return true;
    return false;
}

// The SET list: the column and what the line's save rule derives from it, the derived values
// computed by the engine from the stored ones, so that the new value takes part where it is read.
QStringList assignments(const Database& db, const QString& column, const QVariant& value, QVariantMap& params)
{
    QStringList sets;
    const auto name = [&](const char* c) { return db.name(QString::fromLatin1(c)); };
    const bool isNet = same(column, QStringLiteral("ImporteNeto"));
    const bool isFungible = same(column, QStringLiteral("FUNGIBLE"));
    if (!isNet && !isFungible) {
        sets << QStringLiteral("%1 = :v").arg(db.name(column));
        params.insert(QStringLiteral("v"), value);
    }
    // Empty amounts and rates become zero.
    for (const QString& c : kZeroWhenEmpty)
        if (!same(c, column))
            sets << QStringLiteral("%1 = coalesce(%1, 0)").arg(db.name(c));
    // The net amount: the amount less the accumulated depreciation, either empty read as zero.
    const auto term = [&](const char* c, const char* param) {
        if (!same(column, QString::fromLatin1(c)))
            return QStringLiteral("coalesce(%1, 0)").arg(name(c));
        params.insert(QString::fromLatin1(param), value.isNull() ? QVariant(0) : value);
        return QStringLiteral(":%1").arg(QString::fromLatin1(param));
    };
    const QString importe = term("IMPORTE", "ni");
    const QString deprec = term("DeprecAcum", "nd");
    sets << QStringLiteral("%1 = %2 - %3").arg(name("ImporteNeto"), importe, deprec);
    // A depreciable line is never fungible.
    if (same(column, QStringLiteral("DEPRECIABLE"))) {
        if (value.toInt() == 1)
            sets << QStringLiteral("%1 = 0").arg(name("FUNGIBLE"));
    } else if (isFungible) {
        sets << QStringLiteral("%1 = CASE WHEN %2 = 1 THEN 0 ELSE :v END").arg(name("FUNGIBLE"), name("DEPRECIABLE"));
        params.insert(QStringLiteral("v"), value);
    } else {
        sets << QStringLiteral("%1 = CASE WHEN %2 = 1 THEN 0 ELSE %1 END").arg(name("FUNGIBLE"), name("DEPRECIABLE"));
    }
    return sets;
}

} // namespace

QString conflictMessage()
{
    return QStringLiteral("No se puede guardar: otro usuario modificó o eliminó uno de los registros "
                          "seleccionados. No se guardó ningún cambio; actualice los datos e intente de nuevo.");
}

void setOnLines(Database& db, const QString& column, const QVariant& value, const QVector<Line>& lines,
                const std::function<void(int done, int total)>& progress)
{
    const ColumnDef* def = schema::column(QStringLiteral("DTRESP"), column);
    if (!def || def->type == FieldType::AutoInc)
        throw DbError(QStringLiteral("La columna %1 no se puede cambiar en lote.").arg(column));
    QVariant stored = value;
    if (stored.isNull() && isZeroWhenEmpty(def->name))
        stored = 0;
    const QString key = db.name(QStringLiteral("CODDETALLE"));
    const QString target = db.name(def->name);
    const int total = int(lines.size());
    Transaction tx(db);
    for (int from = 0; from < total; from += LinesPerStatement) {
        if (progress)
            progress(from, total);
        const int to = std::min(total, from + LinesPerStatement);
        QVariantMap params;
        const QStringList sets = assignments(db, def->name, stored, params);
        // Each line is written only if it still holds the value the window read (compared exactly,
        // letter case included); a line missed is a conflict and the whole command is undone.
        QStringList keys, checks;
        for (int i = from; i < to; ++i) {
            const QString k = QStringLiteral("k%1").arg(i - from);
            const QString c = QStringLiteral("c%1").arg(i - from);
            const QString o = QStringLiteral("o%1").arg(i - from);
            keys << u':' + k;
            checks << QStringLiteral("WHEN :%1 THEN %2").arg(c, sqlexpr::unchanged(db, target, def->type, u':' + o));
            params.insert(k, lines[i].codDetalle);
            params.insert(c, lines[i].codDetalle);
            params.insert(o, lines[i].original);
        }
        QSqlQuery q = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 IN (%4) AND CASE %3 %5 ELSE 1 = 0 END")
                                  .arg(db.name(QStringLiteral("DTRESP")), sets.join(QStringLiteral(", ")), key,
                                       keys.join(u','), checks.join(u' ')),
                              params);
        if (q.numRowsAffected() != to - from)
            throw DbError(conflictMessage());
    }
    if (progress)
        progress(total, total);
    tx.commit();
}

} // namespace velmora::batchvalues
