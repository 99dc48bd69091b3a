#include "depreciation/DepreciationBooking.h"

#include "data/Database.h"
#include "data/Dates.h"

namespace velmora {

namespace {

// The lines a run looks at up to :F. Lines with a null in an operand of the rule are left out.
const QString kBase = QStringLiteral(
    "DTRESP.IMPORTE <> 0 and DTRESP.DEPRECIABLE = 1 and DTRESP.PORDEPREC <> 0 and DTRESP.DEPRECDESDE < :F "
    "and DTRESP.RETIRADO = 0 and DTRESP.VALORRESCATE is not null");

QString days(const Database& db)
{
    return sqlexpr::daysBetween(db, QStringLiteral("DTRESP.DEPRECDESDE"), QStringLiteral(":F"));
}

// What a 365-day year at the line's rate gives for the span, in ten-thousandths (real).
QString straight(const Database& db)
{
    return QStringLiteral("(%1 * (DTRESP.PORDEPREC / 100.0) / 365.0 * %2)")
        .arg(sqlexpr::real(db, QStringLiteral("DTRESP.IMPORTE - DTRESP.VALORRESCATE")), days(db));
}

// The preview's lines with the straight amount computed once (ten-thousandths).
QString previewBase(const Database& db)
{
    return QStringLiteral(
               "select DTRESP.CODDETALLE, DTRESP.CODIGO, DTRESP.CODTARJETA, DTRESP.IMPORTE, "
               "DTRESP.DEPRECIABLE, "
               "  DTRESP.PORDEPREC, DTRESP.VALORRESCATE, DTRESP.DEPRECDESDE, DTRESP.RETIRADO, %1 as Dias, "
               "  %2 as st, TRESP.EMPLEADO, EMPLEADOS.NOMBRE, DTRESP.DeprecAcum, DTRESP.ImporteNeto, "
               "  DTRESP.DeprecTemp "
               "from DTRESP "
               "  inner join TRESP on TRESP.CODTARJETA = DTRESP.CODTARJETA "
               "  inner join EMPLEADOS on EMPLEADOS.CODEMPLEADO = TRESP.EMPLEADO "
               "where %3")
        .arg(days(db), straight(db), kBase);
}

// valddeprec over a row of previewBase() with its straight amount st (ten-thousandths).
QString val(const Database& db)
{
    return QStringLiteral("CASE WHEN b.IMPORTE - b.DeprecAcum - b.st < 0 THEN %1 "
                          "ELSE b.IMPORTE - b.DeprecAcum - b.st END")
        .arg(sqlexpr::real(db, QStringLiteral("b.IMPORTE")));
}

} // namespace

QTime DepreciationBooking::endTime()
{
    return QTime(15, 36, 18);
}

QDateTime DepreciationBooking::endOf(const QDate& day)
{
    return QDateTime(day, endTime());
}

QString DepreciationBooking::previewSql(const Database& db)
{
    return QStringLiteral(
               "select v.CODDETALLE, v.CODIGO, v.CODTARJETA, v.IMPORTE, v.DEPRECIABLE, v.PORDEPREC, "
               "v.VALORRESCATE, "
               "  v.DEPRECDESDE, v.RETIRADO, v.Dias, v.st / 10000.0 as Expr1, v.EMPLEADO, v.NOMBRE, "
               "v.DeprecAcum, "
               "  v.vd / 10000.0 as valddeprec, "
               "  CASE WHEN v.ImporteNeto - v.vd < 0 THEN 0 ELSE (v.ImporteNeto - v.vd) / 10000.0 END "
               "    as deprec_aplicable, "
               "  v.DeprecTemp "
               "from (select b.*, %1 as vd from (%2) b) v "
               "order by v.vd desc, v.CODDETALLE")
        .arg(val(db), previewBase(db));
}

QString DepreciationBooking::totalSql(const Database& db)
{
    return QStringLiteral(
               "select sum(CASE WHEN v.ImporteNeto - v.vd < 0 THEN 0 ELSE (v.ImporteNeto - v.vd) / "
               "10000.0 END) as QTot "
               "from (select b.ImporteNeto, %1 as vd from (%2) b) v")
        .arg(val(db), previewBase(db));
}

QVariantMap DepreciationBooking::params(const QDateTime& f)
{
    return {{QStringLiteral("F"), dates::toStored(f)}};
}

QVector<QPair<QString, QVariantMap>> DepreciationBooking::statements(const Database& db, const QDateTime& f,
                                                                     int codAdj, const QString& descripcion,
                                                                     const QString& empleado)
{
    const QVariantMap pf = params(f);
    QVector<QPair<QString, QVariantMap>> s;
    // Nulls of the money columns become 0, so the period rule and the net amounts can use them.
    s.append({QStringLiteral(
                  "update DTRESP set RevalAcum = CASE WHEN RevalAcum is null THEN 0 ELSE RevalAcum END, "
                  "ImporteNeto = CASE WHEN ImporteNeto is null THEN 0 ELSE ImporteNeto END, "
                  "DeprecAcum = CASE WHEN DeprecAcum is null THEN 0 ELSE DeprecAcum END "
                  "where RevalAcum is null or ImporteNeto is null or DeprecAcum is null"),
              {}});
    // The scratch column of this run starts at 0 on every line.
    s.append({QStringLiteral("update DTRESP set DeprecTemp = 0 where DeprecTemp is distinct from 0"), {}});
    // The period: the straight amount, or what remains when that is less, rounded to cents; only
    // while more than 0.01 would remain after it.
    const QString remaining = QStringLiteral("DTRESP.IMPORTE - DTRESP.VALORRESCATE - DTRESP.DeprecAcum");
    s.append({QStringLiteral("update DTRESP set DeprecTemp = p.amount, DeprecAcum = p.amount "
                             "from (select i.cd, i.remaining, %1 as amount "
                             "      from (select s.cd, s.remaining, "
                             "              CASE WHEN s.remaining - s.st < 0 THEN CASE WHEN s.remaining < 0 "
                             "THEN 0 ELSE s.remaining END "
                             "              ELSE s.st END as inn "
                             "            from (select DTRESP.CODDETALLE as cd, %2 as remaining, %3 as st "
                             "from DTRESP where %4) s"
                             "           ) i"
                             "     ) p "
                             "where DTRESP.CODDETALLE = p.cd and p.remaining - p.amount > 100")
                  .arg(sqlexpr::roundMoney(db, QStringLiteral("CASE WHEN i.inn < 0 THEN 0 ELSE i.inn END")),
                       remaining, straight(db), kBase),
              pf});
    // One ledger row per booked line.
    s.append({QStringLiteral(
                  "insert into DeprecAcum (CodigoAdj, ANIO, Codigo, ImporteBruto, DeprecAcum, "
                  "  Revaluaciones, ImporteNeto, Descripcion, Empleado, Fecha) "
                  "select CAST(:adj AS INTEGER), CAST(:anio AS INTEGER), CODDETALLE, IMPORTE, DP1, 0, 0, "
                  "  CAST(:descripcion AS VARCHAR), CAST(:empleado AS VARCHAR), "
                  "  CAST(:fecha AS VARCHAR) "
                  "from ParaDeprecb"),
              {{QStringLiteral("adj"), codAdj},
               {QStringLiteral("anio"), f.date().year()},
               {QStringLiteral("descripcion"), descripcion},
               {QStringLiteral("empleado"), empleado},
               {QStringLiteral("fecha"), dates::engineText(f)}}});
    const QString lineNet = sqlexpr::roundMoney(db, QStringLiteral("IMPORTE - DeprecAcum + RevalAcum"));
    s.append({QStringLiteral("update DTRESP set ImporteNeto = %1 where ImporteNeto is distinct from %1")
                  .arg(lineNet),
              {}});
    // The period up to F is consumed by every line entered before it, booked or not.
    s.append({QStringLiteral("update DTRESP set DEPRECDESDE = :F where FECHAINGRESO < :F "
                             "and DEPRECDESDE is distinct from :F"),
              pf});
    const QString ledgerNet =
        sqlexpr::roundMoney(db, QStringLiteral("ImporteBruto + Revaluaciones - DeprecAcum"));
    s.append({QStringLiteral("update DeprecAcum set ImporteNeto = %1 where ImporteNeto is distinct from %1")
                  .arg(ledgerNet),
              {}});
    // The ledger is the source of truth: committed depreciable lines, and every line booked now
    // (committed or not), take the sum of their ledger rows.
    const QString ledgerSum = QStringLiteral(
        "coalesce((select sum(a.DeprecAcum) from DeprecAcum a where a.Codigo = DTRESP.CODDETALLE), 0)");
    s.append({QStringLiteral("update DTRESP set DeprecAcum = %1, ImporteNeto = IMPORTE - %1 "
                             "where (OPERADO = 1 and DEPRECIABLE = 1 and RETIRADO = 0) or DeprecTemp <> 0")
                  .arg(ledgerSum),
              {}});
    return s;
}

DepreciationBooking::Result DepreciationBooking::book(const QDateTime& f, int codAdj,
                                                      const QString& descripcion, const QString& empleado,
                                                      const std::function<void(int)>& step)
{
    const auto statementsOfRun = statements(m_db, f, codAdj, descripcion, empleado);
    Result result;
    try {
        // The write lock is taken before anything is read, so two workstations
        // booking at once run one after the other, the second seeing the periods the first consumed.
        Transaction tx(m_db);
        int n = 0;
        for (const auto& [sql, p] : statementsOfRun) {
            if (step)
                step(++n);
            m_db.exec(sql, p);
        }
        QSqlQuery q = m_db.exec(QStringLiteral("select count(*), coalesce(sum(DP1), 0) from ParaDeprecb"));
        if (q.next()) {
            result.bookedLines = q.value(0).toInt();
            result.booked = Money::fromUnits(q.value(1).toLongLong());
        }
        tx.commit();
    } catch (const RuleError&) {
        throw;
    } catch (const DbError& e) {
        if (isLockedError(e))
            throw RuleError(
                QStringLiteral("Otra estación de trabajo está guardando cambios en la base de datos. "
                               "No se aplicó nada; intente de nuevo en unos momentos."));
        throw;
    }
    return result;
}

} // namespace velmora
