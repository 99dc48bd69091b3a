#include "depreciation/DepreciationBooking.h"

#include "data/Database.h"
#include "data/Dates.h"

#include <algorithm>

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

// The lines the preview lists: the base filter joined to their card and employee.
QString previewFrom()
{
    return QStringLiteral("from DTRESP "
                          "  inner join TRESP on TRESP.CODTARJETA = DTRESP.CODTARJETA "
                          "  inner join EMPLEADOS on EMPLEADOS.CODEMPLEADO = TRESP.EMPLEADO "
                          "where %1")
        .arg(kBase);
}

// The preview's lines with the straight amount st and what remains to depreciate rem computed once
// (ten-thousandths); rem counts a null accumulated depreciation as 0, as the booking makes it first.
QString previewBase(const Database& db)
{
    return QStringLiteral(
               "select DTRESP.CODDETALLE, DTRESP.CODIGO, DTRESP.CODTARJETA, DTRESP.IMPORTE, "
               "DTRESP.DEPRECIABLE, "
               "  DTRESP.PORDEPREC, DTRESP.VALORRESCATE, DTRESP.DEPRECDESDE, DTRESP.RETIRADO, %1 as Dias, "
               "  %2 as st, TRESP.EMPLEADO, EMPLEADOS.NOMBRE, DTRESP.DeprecAcum, DTRESP.ImporteNeto, "
               "  DTRESP.DeprecTemp, "
               "  DTRESP.IMPORTE - DTRESP.VALORRESCATE - coalesce(DTRESP.DeprecAcum, 0) as rem "
               "%3")
        .arg(days(db), straight(db), previewFrom());
}

// The period's amount before rounding: the straight amount, or what remains when that is less.
QString periodInner(const QString& remaining, const QString& st)
{
    return QStringLiteral("CASE WHEN %1 - %2 < 0 THEN CASE WHEN %1 < 0 THEN 0 ELSE %1 END ELSE %2 END")
        .arg(remaining, st);
}

// The amount booked for the period, rounded to cents (ten-thousandths).
QString periodAmount(const Database& db, const QString& inner)
{
    return sqlexpr::roundMoney(db, QStringLiteral("CASE WHEN %1 < 0 THEN 0 ELSE %1 END").arg(inner));
}

// A line is booked only while more than 0.01 (100 ten-thousandths) would remain after the period.
QString keepsMoreThanACent(const QString& remaining, const QString& amount)
{
    return QStringLiteral("%1 - %2 > 100").arg(remaining, amount);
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
    return previewRows(db) + QStringLiteral(" order by v.vd desc, v.CODDETALLE");
}

QString DepreciationBooking::previewRows(const Database& db)
{
    return QStringLiteral(
               "select v.CODDETALLE, v.CODIGO, v.CODTARJETA, v.IMPORTE, v.DEPRECIABLE, v.PORDEPREC, "
               "v.VALORRESCATE, "
               "  v.DEPRECDESDE, v.RETIRADO, v.Dias, v.st / 10000.0 as Expr1, v.EMPLEADO, v.NOMBRE, "
               "v.DeprecAcum, "
               "  v.vd / 10000.0 as valddeprec, "
               "  CASE WHEN v.ImporteNeto - v.vd < 0 THEN 0 ELSE (v.ImporteNeto - v.vd) / 10000.0 END "
               "    as deprec_aplicable, "
               "  v.DeprecTemp, "
               "  CASE WHEN NOT (%1) THEN %2 WHEN v.amount = 0 THEN %3 ELSE %4 END as NoAplica "
               "from (select w.*, %5 as amount "
               "      from (select b.*, %6 as vd, %7 as inn from (%8) b) w) v")
        .arg(keepsMoreThanACent(QStringLiteral("v.rem"), QStringLiteral("v.amount")))
        .arg(int(NothingWouldRemain))
        .arg(int(ZeroAmount))
        .arg(int(Booked))
        .arg(periodAmount(db, QStringLiteral("w.inn")), val(db),
             periodInner(QStringLiteral("b.rem"), QStringLiteral("b.st")), previewBase(db));
}

QString DepreciationBooking::countsSql(const Database& db)
{
    return QStringLiteral("select count(*), "
                          "  coalesce(sum(CASE WHEN p.NoAplica = %1 THEN 1 ELSE 0 END), 0), "
                          "  coalesce(sum(CASE WHEN p.NoAplica = %2 THEN 1 ELSE 0 END), 0), "
                          "  coalesce(sum(CASE WHEN p.NoAplica = %3 THEN 1 ELSE 0 END), 0) "
                          "from (%4) p")
        .arg(int(Booked))
        .arg(int(NothingWouldRemain))
        .arg(int(ZeroAmount))
        .arg(previewRows(db));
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
    s.append(
        {QStringLiteral("update DTRESP set DeprecTemp = p.amount, DeprecAcum = p.amount "
                        "from (select i.cd, i.remaining, %1 as amount "
                        "      from (select s.cd, s.remaining, %2 as inn "
                        "            from (select DTRESP.CODDETALLE as cd, %3 as remaining, %4 as st "
                        "from DTRESP where %5) s"
                        "           ) i"
                        "     ) p "
                        "where DTRESP.CODDETALLE = p.cd and %6")
             .arg(periodAmount(db, QStringLiteral("i.inn")),
                  periodInner(QStringLiteral("s.remaining"), QStringLiteral("s.st")), remaining, straight(db),
                  kBase, keepsMoreThanACent(QStringLiteral("p.remaining"), QStringLiteral("p.amount"))),
         pf});
    // One ledger row per booked line.
    s.append(
        {QStringLiteral("insert into DeprecAcum (CodigoAdj, ANIO, Codigo, ImporteBruto, DeprecAcum, "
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
    // Summed once per line in a grouped join (a correlated sum in both columns ran twice per line),
    // and only lines whose values change are written.
    s.append({QStringLiteral("update DTRESP set DeprecAcum = t.total, ImporteNeto = DTRESP.IMPORTE - t.total "
                             "from (select d.CODDETALLE as cd, coalesce(sum(a.DeprecAcum), 0) as total "
                             "      from DTRESP d left join DeprecAcum a on a.Codigo = d.CODDETALLE "
                             "      where (d.OPERADO = 1 and d.DEPRECIABLE = 1 and d.RETIRADO = 0) "
                             "         or d.DeprecTemp <> 0 "
                             "      group by d.CODDETALLE) t "
                             "where DTRESP.CODDETALLE = t.cd and (DTRESP.DeprecAcum is distinct from t.total "
                             "   or DTRESP.ImporteNeto is distinct from DTRESP.IMPORTE - t.total)"),
              {}});
    return s;
}

DepreciationBooking::YearRange DepreciationBooking::yearRange(Database& db, const QDate& today)
{
    YearRange range;
    range.last = today.year() + 1;
    const QDate earliest = dates::dateFromStored(
        db.scalar(QStringLiteral("select min(FECHAINGRESO) from DTRESP where FECHAINGRESO is not null")));
    range.first = earliest.isValid() ? std::min(earliest.year(), range.last) : today.year();
    return range;
}

QString DepreciationBooking::runYearMessage(const YearRange& range)
{
    return QStringLiteral("El año de la depreciación debe estar entre %1 y %2: no puede ser anterior al "
                          "ingreso del activo más antiguo ni posterior al año siguiente al actual.")
        .arg(range.first)
        .arg(range.last);
}

QString DepreciationBooking::endDateMessage(const YearRange& range)
{
    return QStringLiteral("La fecha final de la depreciación debe caer entre los años %1 y %2: no puede ser "
                          "anterior al ingreso del activo más antiguo ni posterior al año siguiente al "
                          "actual.")
        .arg(range.first)
        .arg(range.last);
}

void DepreciationBooking::checkEndDate(Database& db, const QDateTime& f)
{
    const YearRange range = yearRange(db);
    if (!f.isValid() || !range.contains(f.date().year()))
        throw RuleError(endDateMessage(range));
}

DepreciationBooking::Result DepreciationBooking::book(const QDateTime& f, int codAdj,
                                                      const QString& descripcion, const QString& empleado,
                                                      const std::function<void(int)>& step)
{
    return bookInTransaction(
        f,
        [&] {
            checkEndDate(m_db, f);
            return codAdj;
        },
        descripcion, empleado, step);
}

DepreciationBooking::Result DepreciationBooking::book(const QDateTime& f, const Run& run,
                                                      const QString& empleado,
                                                      const std::function<void(int)>& step)
{
    return bookInTransaction(
        f,
        [&] {
            const YearRange range = yearRange(m_db);
            bool isYear = false;
            const int anio = run.anio.toInt(&isYear);
            if (run.anio.isNull() || !isYear || !range.contains(anio))
                throw RuleError(runYearMessage(range));
            checkEndDate(m_db, f);
            // Read under the write lock: a run booked meanwhile by another workstation has consumed
            // the period this user previewed.
            const int lines =
                m_db.scalar(QStringLiteral("select count(*) %1").arg(previewFrom()), params(f)).toInt();
            if (lines == 0)
                throw RuleError(
                    QStringLiteral("No hay datos para depreciar ...\nDesde que se calculó la vista previa, "
                                   "otra estación de trabajo aplicó la depreciación hasta esta fecha o se "
                                   "cambiaron los activos. No se guardó nada."));
            QSqlQuery q = m_db.exec(
                QStringLiteral(
                    "insert into DeprecAdj (Fecha, Descripcion, Anio) values (:fecha, :descripcion, "
                    ":anio)"),
                {{QStringLiteral("fecha"),
                  run.fecha.isValid() ? QVariant(dates::toStored(run.fecha)) : QVariant()},
                 {QStringLiteral("descripcion"), run.descripcion},
                 {QStringLiteral("anio"), anio}});
            return q.lastInsertId().toInt();
        },
        run.descripcion, empleado, step);
}

DepreciationBooking::Result DepreciationBooking::bookInTransaction(const QDateTime& f,
                                                                   const std::function<int()>& record,
                                                                   const QString& descripcion,
                                                                   const QString& empleado,
                                                                   const std::function<void(int)>& step)
{
    Result result;
    try {
        // BEGIN IMMEDIATE: the write lock is taken before anything is read, so two workstations
        // booking at once run one after the other, the second seeing the periods the first consumed.
        Transaction tx(m_db);
        result.codAdj = record();
        int n = 0;
        for (const auto& [sql, p] : statements(m_db, f, result.codAdj, descripcion, empleado)) {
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
