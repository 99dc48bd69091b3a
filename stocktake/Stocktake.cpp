/*
 * Runs a physical stocktake: one TOMAFISICA record scoped to a card, an operating unit or the
 * whole inventory, plus one TOMAFISICALEC row for each reading, which classifies the scanned code
 * against the DTRESP lines. start opens a record inside a transaction after checking that the
 * scope exists and has no other open stocktake. A Stocktake object loads that record and computes
 * its counts from the database in refresh. scan then stores each reading and updates the cached
 * counts in place. The result lists derive found, missing, elsewhere and unknown lines from the
 * stored readings. startTransfer and startDisposal turn chosen lines into a transfer or disposal
 * document, and finish closes the record so that scan refuses further readings.
 */
#include "stocktake/Stocktake.h"

#include "data/Database.h"
#include "data/Dates.h"
#include "movements/DisposalDocument.h"
#include "movements/TransferDocument.h"

#include <QHash>
#include <QSqlQuery>

namespace velmora {

const QString Stocktake::kFinished =
    QStringLiteral("La toma física está finalizada: se puede consultar, pero no admite más lecturas.");
const QString Stocktake::kEmptyCode = QStringLiteral("Escriba o lea el código de un activo.");
const QString Stocktake::kBadQuantity =
    QStringLiteral("La cantidad contada debe ser un número entero mayor que cero.");
const QString Stocktake::kOpenAlready =
    QStringLiteral("Ya hay una toma física abierta de %1 (número %2): reanúdela en lugar de empezar otra.");
const QString Stocktake::kNoScope = QStringLiteral("No existe %1.");

namespace {

// A null value, such as the sum() of no rows, is read as 0, so an empty stocktake shows zero
// counts instead of failing.
qlonglong asLong(const QVariant& v)
{
    return v.isNull() ? 0 : v.toLongLong();
}

// Sums of money come back as integers on one engine and as decimals on the other; both are
// ten-thousandths here.
Money unitsOf(const QVariant& v)
{
    return Money::fromUnits(asLong(v));
}

// Returns an empty string when the card or unit row does not exist; start relies on that emptiness
// as its existence check. Because the card query uses a left join, a card without an employee
// still gets a text, with an empty name.
QString scopeDescription(Database& db, StocktakeScope scope, qlonglong key)
{
    switch (scope) {
    case StocktakeScope::Card: {
        QSqlQuery q = db.exec(QStringLiteral("select e.NOMBRE from TRESP t left join EMPLEADOS e on "
                                             "e.CODEMPLEADO = t.EMPLEADO where t.CODTARJETA = :k"),
                              {{QStringLiteral("k"), key}});
        if (!q.next())
            return {};
        return QStringLiteral("la tarjeta %1 de %2").arg(QString::number(key), q.value(0).toString());
    }
    case StocktakeScope::Unit: {
        QSqlQuery q = db.exec(QStringLiteral("select NOMBREUNIDAD from UNIDADOP where CODUNIDAD = :k"),
                              {{QStringLiteral("k"), key}});
        if (!q.next())
            return {};
        return QStringLiteral("la unidad operativa %1 %2").arg(QString::number(key), q.value(0).toString());
    }
    case StocktakeScope::All:
        return QStringLiteral("todo el inventario");
    }
    // Reached only when a stored ALCANCE value matches no enumerator.
    return {};
}

// Called only for Card and Unit scopes; start never checks existence for All.
QString missingScopeText(StocktakeScope scope, qlonglong key)
{
    return scope == StocktakeScope::Card ? QStringLiteral("la tarjeta %1").arg(key)
                                         : QStringLiteral("la unidad operativa %1").arg(key);
}

// Integer copies of the outcomes, used as query parameters because RESULTADO stores the
// enumerator's integer value.
constexpr int kFound = int(ScanOutcome::Found);
constexpr int kElsewhere = int(ScanOutcome::Elsewhere);
constexpr int kRetired = int(ScanOutcome::Retired);
constexpr int kUnknown = int(ScanOutcome::Unknown);

} // namespace

QString Stocktake::outcomeText(ScanOutcome outcome)
{
    switch (outcome) {
    case ScanOutcome::Found:
        return QStringLiteral("Encontrado");
    case ScanOutcome::Elsewhere:
        return QStringLiteral("En otra tarjeta");
    case ScanOutcome::Retired:
        return QStringLiteral("Dado de baja");
    case ScanOutcome::Unknown:
        return QStringLiteral("Código desconocido");
    case ScanOutcome::Repeated:
        return QStringLiteral("Ya leído");
    }
    return {};
}

QString ScanAnswer::text() const
{
    // Without a description the code stands alone; otherwise the result reads, for example, "AB12
    // (Silla)".
    const QString what = description.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(code, description);
    // The units sentence appears only for lines holding more than one unit; for example,
    // lineQuantity 3 and counted 2 give " Contadas 2 de 3 unidades.".
    const QString units = lineQuantity > 1
                              ? QStringLiteral(" Contadas %1 de %2 unidades.").arg(counted).arg(lineQuantity)
                              : QString();
    // One arg() call each: a code or description holding "%1" is never taken for a placeholder.
    const QString cardText = QString::number(card);
    switch (outcome) {
    case ScanOutcome::Found:
        return QStringLiteral("Encontrado: %1, en la tarjeta %2 de %3, como se esperaba.%4")
            .arg(what, cardText, employeeName, units);
    case ScanOutcome::Elsewhere:
        if (inTransit)
            return QStringLiteral(
                       "En otra tarjeta: %1 va en un cambio de responsabilidad en proceso hacia la "
                       "tarjeta %2 de %3 (%4).%5")
                .arg(what, cardText, employeeName, employee, units);
        return QStringLiteral("En otra tarjeta: %1 está en la tarjeta %2 de %3 (%4).%5")
            .arg(what, cardText, employeeName, employee, units);
    case ScanOutcome::Retired:
        return QStringLiteral("Dado de baja: %1 se retiró el %2.").arg(what, retiredOn);
    case ScanOutcome::Unknown:
        return QStringLiteral("Código desconocido: ningún activo tiene el código %1.").arg(code);
    case ScanOutcome::Repeated:
        // A line of 0 means the repeated code matched no asset line, as scan stores for unknown
        // codes.
        if (line == 0)
            return QStringLiteral("Ya leído: el código desconocido %1 ya se leyó en esta toma.").arg(code);
        return QStringLiteral("Ya leído: %1 ya se contó en esta toma.%2").arg(what, units);
    }
    return {};
}

qlonglong Stocktake::start(Database& db, StocktakeScope scope, qlonglong key, const QString& user)
{
    // The whole-inventory scope is always stored with key 0, so whatever key a caller passes,
    // there is a single open-stocktake slot for All.
    if (scope == StocktakeScope::All)
        key = 0;
    Transaction t(db);
    // The existence check runs inside the transaction, together with the open-stocktake check and
    // the insert.
    if (scope != StocktakeScope::All && scopeDescription(db, scope, key).isEmpty())
        throw RuleError(kNoScope.arg(missingScopeText(scope, key)));
    // Under the write lock: two workstations cannot both open the same scope.
    const qlonglong open =
        asLong(db.scalar(QStringLiteral("select min(CODTOMA) from TOMAFISICA where ALCANCE = :s and "
                                        "CLAVEALCANCE = :k and FINALIZADA = 0"),
                         {{QStringLiteral("s"), int(scope)}, {QStringLiteral("k"), key}}));
    // min() of no rows is null, which asLong reads as 0, meaning no open stocktake shares this
    // scope.
    if (open != 0)
        throw RuleError(kOpenAlready.arg(scopeDescription(db, scope, key), QString::number(open)));
    const QVariant id = db.insertReturningKey(
        QStringLiteral(
            "insert into TOMAFISICA (ALCANCE, CLAVEALCANCE, FINALIZADA, FECHAINICIO, USUARIOINICIO) "
            "values (:s, :k, 0, :at, :u)"),
        {{QStringLiteral("s"), int(scope)},
         {QStringLiteral("k"), key},
         {QStringLiteral("at"), dates::toStored(QDateTime::currentDateTime())},
         {QStringLiteral("u"), user}},
        QStringLiteral("CODTOMA"));
    t.commit();
    return id.toLongLong();
}

// Returns every stocktake, newest first. Scope texts are filled in a second pass, after the
// listing query has been read to the end, so the description lookups never run while it is still
// being stepped. A removed card or unit leaves its scopeText empty.
QVector<StocktakeInfo> Stocktake::list(Database& db)
{
    QVector<StocktakeInfo> out;
    QSqlQuery q =
        db.exec(QStringLiteral("select CODTOMA, ALCANCE, CLAVEALCANCE, FINALIZADA, FECHAINICIO, "
                               "USUARIOINICIO, FECHAFIN, USUARIOFIN from TOMAFISICA order by CODTOMA desc"));
    while (q.next()) {
        StocktakeInfo i;
        i.id = q.value(0).toLongLong();
        i.scope = StocktakeScope(q.value(1).toInt());
        i.key = q.value(2).toLongLong();
        i.finished = q.value(3).toInt() != 0;
        i.started = dates::fromStored(q.value(4));
        i.startedBy = q.value(5).toString();
        i.finishedAt = dates::fromStored(q.value(6));
        i.finishedBy = q.value(7).toString();
        out.append(i);
    }
    for (StocktakeInfo& i : out)
        i.scopeText = scopeDescription(db, i.scope, i.key);
    return out;
}

// load throws a RuleError when no stocktake has this id, so an object is never built for a missing
// record.
Stocktake::Stocktake(Database& db, qlonglong id) : m_db(db)
{
    m_info.id = id;
    load();
    refresh();
}

void Stocktake::load()
{
    QSqlQuery q =
        m_db.exec(QStringLiteral("select ALCANCE, CLAVEALCANCE, FINALIZADA, FECHAINICIO, USUARIOINICIO, "
                                 "FECHAFIN, USUARIOFIN from TOMAFISICA where CODTOMA = :t"),
                  {{QStringLiteral("t"), m_info.id}});
    if (!q.next())
        throw RuleError(QStringLiteral("No existe la toma física número %1.").arg(m_info.id));
    m_info.scope = StocktakeScope(q.value(0).toInt());
    m_info.key = q.value(1).toLongLong();
    m_info.finished = q.value(2).toInt() != 0;
    m_info.started = dates::fromStored(q.value(3));
    m_info.startedBy = q.value(4).toString();
    m_info.finishedAt = dates::fromStored(q.value(5));
    m_info.finishedBy = q.value(6).toString();
    // The query is released before scopeDescription runs queries of its own.
    q.finish();
    m_info.scopeText = scopeDescription(m_db, m_info.scope, m_info.key);
}

// The Unit scope needs the card and employee joins so that scopeCondition can filter on
// e.UNIDADOP. The other scopes return a single space, which keeps "DTRESP d" and "where" apart
// when the pieces are concatenated.
QString Stocktake::scopeJoin() const
{
    return m_info.scope == StocktakeScope::Unit
               ? QStringLiteral(" inner join TRESP t on t.CODTARJETA = d.CODTARJETA "
                                "inner join EMPLEADOS e on e.CODEMPLEADO = t.EMPLEADO ")
               : QStringLiteral(" ");
}

QString Stocktake::scopeCondition() const
{
    // Expected lines are those not retired and not part of a responsibility change in process.
    const QString expected = QStringLiteral("d.RETIRADO = 0 and d.CAMBIO = 0");
    switch (m_info.scope) {
    case StocktakeScope::Card:
        return expected + QStringLiteral(" and d.CODTARJETA = :key");
    case StocktakeScope::Unit:
        return expected + QStringLiteral(" and e.UNIDADOP = :key");
    case StocktakeScope::All:
        return expected;
    }
    return expected;
}

// :key is added only for scopes whose condition contains it, since All has no placeholder. The map
// is taken by value, so the caller's map stays unchanged.
QVariantMap Stocktake::scopeParams(QVariantMap params) const
{
    if (m_info.scope != StocktakeScope::All)
        params.insert(QStringLiteral("key"), m_info.key);
    return params;
}

// Recomputes every figure from the database: expected lines in scope from DTRESP, found and
// elsewhere figures from the readings summed per line, and the unknown, retired and scan tallies
// from TOMAFISICALEC. scan later keeps these figures current without calling this again.
void Stocktake::refresh()
{
    StocktakeCounts c;
    {
        QSqlQuery q =
            m_db.exec(QStringLiteral("select count(*), sum(d.CANTIDAD), sum(d.CANTIDAD * d.COSTO) from "
                                     "DTRESP d") +
                          scopeJoin() + QStringLiteral("where ") + scopeCondition(),
                      scopeParams());
        // An aggregate query without group by always returns exactly one row, so next() needs no
        // check.
        q.next();
        c.expected = {asLong(q.value(0)), asLong(q.value(1)), unitsOf(q.value(2))};
    }
    // Units counted per line, capped at what the line holds, for the lines found and found elsewhere.
    const QString counted =
        QStringLiteral("select count(*), sum(case when x.q > d.CANTIDAD then d.CANTIDAD else x.q end), "
                       "sum((case when x.q > d.CANTIDAD then d.CANTIDAD else x.q end) * d.COSTO), "
                       "sum(case when x.q >= d.CANTIDAD then 1 else 0 end) "
                       "from (select CODDETALLE, sum(CANTIDAD) as q from TOMAFISICALEC where CODTOMA = :t "
                       "and RESULTADO = :r "
                       "group by CODDETALLE) x inner join DTRESP d on d.CODDETALLE = x.CODDETALLE");
    {
        QSqlQuery q = m_db.exec(counted, {{QStringLiteral("t"), m_info.id}, {QStringLiteral("r"), kFound}});
        q.next();
        c.found = {asLong(q.value(0)), asLong(q.value(1)), unitsOf(q.value(2))};
        // The fourth column counts found lines whose readings reach their quantity; only those
        // lines stop being missing.
        m_fullyCounted = asLong(q.value(3));
    }
    {
        QSqlQuery q =
            m_db.exec(counted, {{QStringLiteral("t"), m_info.id}, {QStringLiteral("r"), kElsewhere}});
        q.next();
        c.elsewhere = {asLong(q.value(0)), asLong(q.value(1)), unitsOf(q.value(2))};
    }
    {
        QSqlQuery q =
            m_db.exec(QStringLiteral("select count(distinct case when RESULTADO = :u then CODIGO end), "
                                     "count(distinct case when RESULTADO = :r then CODDETALLE end), count(*) "
                                     "from TOMAFISICALEC where CODTOMA = :t"),
                      {{QStringLiteral("t"), m_info.id},
                       {QStringLiteral("u"), kUnknown},
                       {QStringLiteral("r"), kRetired}});
        q.next();
        // Unknown codes are counted as distinct codes and retired readings as distinct lines, so
        // repeated reads do not inflate either tally, while scans counts every stored reading.
        c.unknown = asLong(q.value(0));
        c.retired = asLong(q.value(1));
        c.scans = asLong(q.value(2));
    }
    // Missing lines are expected lines minus fully counted ones, and missing units and value are
    // expected minus found. For example, 10 units expected with 7 found leaves 3 missing. Lines
    // found elsewhere never reduce what is missing.
    c.missing = {c.expected.lines - m_fullyCounted, c.expected.units - c.found.units,
                 c.expected.value - c.found.value};
    m_counts = c;
}

// Reads the flag from the database rather than from m_info, so a stocktake finished from another
// workstation is noticed. It then reloads m_info, so this object reports itself finished from that
// point on.
void Stocktake::requireOpen()
{
    const QVariant f = m_db.scalar(QStringLiteral("select FINALIZADA from TOMAFISICA where CODTOMA = :t"),
                                   {{QStringLiteral("t"), m_info.id}});
    if (f.toInt() != 0) {
        load();
        throw RuleError(kFinished);
    }
}

ScanAnswer Stocktake::scan(const QString& typed, int quantity, const QString& user, const QString& station)
{
    // Refuses at once from the cached state, before any database work.
    if (m_info.finished)
        throw RuleError(kFinished);
    ScanAnswer a;
    // Codes are trimmed and upper-cased, so " ab12 " and "AB12" are the same reading.
    a.code = typed.trimmed().toUpper();
    if (a.code.isEmpty())
        throw RuleError(kEmptyCode);
    if (quantity < 1)
        throw RuleError(kBadQuantity);

    // The check and the stored scan go together: two workstations on one stocktake count in turn.
    Transaction t(m_db);
    requireOpen();

    struct Candidate
    {
        qlonglong line, card;
        QString description, employee, employeeName, retiredOn;
        int quantity;
        Money cost;
        bool retired, inTransit, inScope;
        int counted = 0;
    };
    QVector<Candidate> candidates;
    {
        // The code column ignores case and is indexed.
        QSqlQuery q = m_db.exec(
            QStringLiteral(
                "select d.CODDETALLE, d.CODTARJETA, d.DESCRIPCION, d.CANTIDAD, d.COSTO, d.RETIRADO, "
                "d.CAMBIO, d.FECHARETIRO, t.EMPLEADO, e.NOMBRE, e.UNIDADOP from DTRESP d "
                "left join TRESP t on t.CODTARJETA = d.CODTARJETA "
                "left join EMPLEADOS e on e.CODEMPLEADO = t.EMPLEADO "
                "where d.CODIGO = :code order by d.CODDETALLE"),
            {{QStringLiteral("code"), a.code}});
        while (q.next()) {
            // Values are taken in the struct's field order, not the query's: column 8 (employee)
            // and column 9 (name) come before the retirement date in column 7. counted starts at 0
            // and is filled in below.
            Candidate c{q.value(0).toLongLong(),
                        q.value(1).toLongLong(),
                        q.value(2).toString(),
                        q.value(8).toString(),
                        q.value(9).toString(),
                        dates::dateFromStored(q.value(7)).toString(QStringLiteral("dd/MM/yyyy")),
                        q.value(3).toInt(),
                        Money::fromVariant(q.value(4)),
                        q.value(5).toInt() != 0,
                        q.value(6).toInt() != 0,
                        false};
            switch (m_info.scope) {
            case StocktakeScope::Card:
                c.inScope = c.card == m_info.key;
                break;
            case StocktakeScope::Unit:
                // A card without an employee yields a null unit, so it is never in scope for a
                // Unit stocktake.
                c.inScope = !q.value(10).isNull() && q.value(10).toLongLong() == m_info.key;
                break;
            case StocktakeScope::All:
                c.inScope = true;
                break;
            }
            candidates.append(c);
        }
    }

    // A line or card of 0 is stored as a typed null, which is how unknownCodes later recognises
    // code-only readings. Texts are cut to 100 characters, and the user to 5.
    auto insert = [&](ScanOutcome outcome, qlonglong line, qlonglong card) {
        m_db.exec(
            QStringLiteral("insert into TOMAFISICALEC (CODTOMA, CODIGOLEIDO, CODIGO, CODDETALLE, CODTARJETA, "
                           "RESULTADO, CANTIDAD, ESTACION, USUARIO, FECHAHORA) values (:t, :typed, :code, "
                           ":line, :card, :r, :q, :station, :user, :at)"),
            {{QStringLiteral("t"), m_info.id},
             {QStringLiteral("typed"), typed.left(100)},
             {QStringLiteral("code"), a.code.left(100)},
             {QStringLiteral("line"), line == 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(line)},
             {QStringLiteral("card"), card == 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(card)},
             {QStringLiteral("r"), int(outcome)},
             {QStringLiteral("q"), quantity},
             {QStringLiteral("station"), station.left(100)},
             {QStringLiteral("user"), user.left(5)},
             {QStringLiteral("at"), dates::toStored(QDateTime::currentDateTime())}});
    };

    // When no line has this code, the first reading is Unknown and later ones are Repeated. Every
    // reading is stored, but only the first raises the unknown tally, which matches the distinct
    // count in refresh.
    if (candidates.isEmpty()) {
        const bool seen =
            asLong(m_db.scalar(QStringLiteral("select count(*) from TOMAFISICALEC where CODTOMA = :t "
                                              "and CODIGO = :code and RESULTADO = :u"),
                               {{QStringLiteral("t"), m_info.id},
                                {QStringLiteral("code"), a.code},
                                {QStringLiteral("u"), kUnknown}})) > 0;
        a.outcome = seen ? ScanOutcome::Repeated : ScanOutcome::Unknown;
        insert(a.outcome, 0, 0);
        t.commit();
        if (!seen)
            ++m_counts.unknown;
        ++m_counts.scans;
        return a;
    }

    // Found, elsewhere and retired readings all count toward a line, so after a retired line has
    // been read once, its next reading becomes Repeated.
    for (Candidate& c : candidates)
        c.counted =
            int(asLong(m_db.scalar(QStringLiteral("select sum(CANTIDAD) from TOMAFISICALEC where CODTOMA = "
                                                  ":t and CODDETALLE = :d and RESULTADO in (:f, :e, :r)"),
                                   {{QStringLiteral("t"), m_info.id},
                                    {QStringLiteral("d"), c.line},
                                    {QStringLiteral("f"), kFound},
                                    {QStringLiteral("e"), kElsewhere},
                                    {QStringLiteral("r"), kRetired}})));
    // Two lines may share a code (a label printed twice, a typed code): the scope's line still to be
    // counted answers first, then a line elsewhere still to be counted, then any, retired ones last.
    auto rank = [](const Candidate& c) {
        const bool expected = c.inScope && !c.retired && !c.inTransit;
        const bool open = c.counted < c.quantity;
        if (c.retired)
            return 5;
        if (expected && open)
            return 0;
        if (open)
            return 1;
        return expected ? 2 : 3;
    };
    const Candidate* best = &candidates.first();
    for (const Candidate& c : candidates)
        if (rank(c) < rank(*best))
            best = &c;
    const Candidate& c = *best;
    a.line = c.line;
    a.card = c.card;
    a.description = c.description;
    a.employee = c.employee;
    a.employeeName = c.employeeName;
    a.inTransit = c.inTransit;
    a.retiredOn = c.retiredOn;
    a.lineQuantity = c.quantity;
    a.unitCost = c.cost;
    a.counted = c.counted;

    // Retired answers clear the quantities, so their text carries no units sentence.
    if (c.retired) {
        a.outcome = c.counted > 0 ? ScanOutcome::Repeated : ScanOutcome::Retired;
        a.lineQuantity = 0;
        a.counted = 0;
        insert(a.outcome, c.line, c.card);
        t.commit();
        if (a.outcome == ScanOutcome::Retired)
            ++m_counts.retired;
        ++m_counts.scans;
        return a;
    }
    // A line already complete only stores a Repeated reading; no figure changes apart from the
    // scan tally.
    if (c.counted >= c.quantity) {
        a.outcome = ScanOutcome::Repeated;
        insert(a.outcome, c.line, c.card);
        t.commit();
        ++m_counts.scans;
        return a;
    }
    // Counting beyond what remains is refused before anything is stored, and the transaction is
    // left uncommitted. For example, with 5 units and 3 already counted, asking for 3 more fails.
    if (quantity > c.quantity - c.counted)
        throw RuleError(
            QStringLiteral("La línea %1 tiene %2 unidades y ya se contaron %3: no se pueden contar %4 "
                           "más.")
                .arg(c.line)
                .arg(c.quantity)
                .arg(c.counted)
                .arg(quantity));
    // Retired lines are already handled above, so only scope and transit decide between Found and
    // Elsewhere.
    const bool expected = c.inScope && !c.inTransit;
    a.outcome = expected ? ScanOutcome::Found : ScanOutcome::Elsewhere;
    a.quantity = quantity;
    a.counted = c.counted + quantity;
    insert(a.outcome, c.line, c.card);
    t.commit();

    // Updates the figures the same way refresh would: a line counts once, when its first units
    // arrive, and value grows by cost × quantity. Only found readings change the missing figures.
    StocktakeFigure& f = expected ? m_counts.found : m_counts.elsewhere;
    if (c.counted == 0)
        ++f.lines;
    f.units += quantity;
    f.value += c.cost * quantity;
    if (expected) {
        if (a.counted >= c.quantity)
            ++m_fullyCounted;
        m_counts.missing = {m_counts.expected.lines - m_fullyCounted,
                            m_counts.expected.units - m_counts.found.units,
                            m_counts.expected.value - m_counts.found.value};
    }
    ++m_counts.scans;
    return a;
}

// requireOpen inside the transaction throws if the stocktake was finished elsewhere. load after
// the commit sets m_info.finished, so scan refuses from then on.
void Stocktake::finish(const QString& user)
{
    Transaction t(m_db);
    requireOpen();
    m_db.exec(QStringLiteral(
                  "update TOMAFISICA set FINALIZADA = 1, FECHAFIN = :at, USUARIOFIN = :u where CODTOMA = :t"),
              {{QStringLiteral("t"), m_info.id},
               {QStringLiteral("at"), dates::toStored(QDateTime::currentDateTime())},
               {QStringLiteral("u"), user}});
    t.commit();
    load();
}

QVector<Stocktake::Scan> Stocktake::scans()
{
    QVector<Scan> out;
    QSqlQuery q =
        m_db.exec(QStringLiteral("select FECHAHORA, CODIGOLEIDO, RESULTADO, CODDETALLE, CANTIDAD, ESTACION, "
                                 "USUARIO from TOMAFISICALEC where CODTOMA = :t order by CODLECTURA desc"),
                  {{QStringLiteral("t"), m_info.id}});
    while (q.next())
        out.append({dates::fromStored(q.value(0)), q.value(1).toString(), ScanOutcome(q.value(2).toInt()),
                    asLong(q.value(3)), q.value(4).toInt(), q.value(5).toString(), q.value(6).toString()});
    return out;
}

namespace {

// Expects the columns in the order line, card, holder name, code, description, units and value.
QVector<StocktakeResultLine> readLines(QSqlQuery q)
{
    QVector<StocktakeResultLine> out;
    while (q.next())
        out.append({asLong(q.value(0)), asLong(q.value(1)), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString(), int(asLong(q.value(5))), unitsOf(q.value(6))});
    return out;
}

// The lines a stocktake counted with one outcome, each with the units counted (never more than the
// line holds) and their value.
QVector<StocktakeResultLine> linesCountedAs(Database& db, qlonglong stocktake, int outcome)
{
    return readLines(db.exec(
        QStringLiteral(
            "select d.CODDETALLE, d.CODTARJETA, h.NOMBRE, d.CODIGO, d.DESCRIPCION, "
            "case when x.q > d.CANTIDAD then d.CANTIDAD else x.q end, "
            "(case when x.q > d.CANTIDAD then d.CANTIDAD else x.q end) * d.COSTO "
            "from (select CODDETALLE, sum(CANTIDAD) as q from TOMAFISICALEC where CODTOMA = :t and "
            "RESULTADO = :r group by CODDETALLE) x inner join DTRESP d on d.CODDETALLE = x.CODDETALLE "
            "left join TRESP c on c.CODTARJETA = d.CODTARJETA left join EMPLEADOS h on h.CODEMPLEADO = "
            "c.EMPLEADO order by d.CODTARJETA, d.CODDETALLE"),
        {{QStringLiteral("t"), stocktake}, {QStringLiteral("r"), outcome}}));
}

} // namespace

QVector<StocktakeResultLine> Stocktake::foundLines()
{
    return linesCountedAs(m_db, m_info.id, kFound);
}

// Units missing per line are quantity minus found units only; readings elsewhere do not reduce
// them. Lines with nothing found count in full through coalesce. For example, 4 units with 1 found
// gives 3 missing, worth 3 × COSTO. The second TRESP join supplies the holder's name in every
// scope.
QVector<StocktakeResultLine> Stocktake::missingLines()
{
    return readLines(m_db.exec(
        QStringLiteral(
            "select d.CODDETALLE, d.CODTARJETA, h.NOMBRE, d.CODIGO, d.DESCRIPCION, "
            "d.CANTIDAD - coalesce(x.q, 0), (d.CANTIDAD - coalesce(x.q, 0)) * d.COSTO from DTRESP d") +
            scopeJoin() +
            QStringLiteral(
                "left join (select CODDETALLE, sum(CANTIDAD) as q from TOMAFISICALEC where CODTOMA = :t "
                "and RESULTADO = :f group by CODDETALLE) x on x.CODDETALLE = d.CODDETALLE "
                "left join TRESP c on c.CODTARJETA = d.CODTARJETA left join EMPLEADOS h on "
                "h.CODEMPLEADO = c.EMPLEADO where ") +
            scopeCondition() +
            QStringLiteral(" and coalesce(x.q, 0) < d.CANTIDAD order by d.CODTARJETA, d.CODDETALLE"),
        scopeParams({{QStringLiteral("t"), m_info.id}, {QStringLiteral("f"), kFound}})));
}

QVector<StocktakeResultLine> Stocktake::elsewhereLines()
{
    return linesCountedAs(m_db, m_info.id, kElsewhere);
}

// Code-only readings, both Unknown and Repeated, grouped by code. The units column holds the
// number of readings, and fixed zeros and empty texts fill the line columns to match readLines.
QVector<StocktakeResultLine> Stocktake::unknownCodes()
{
    return readLines(
        m_db.exec(QStringLiteral("select 0, 0, '', CODIGO, '', count(*), 0 from TOMAFISICALEC where "
                                 "CODTOMA = :t and RESULTADO in (:u, :r) and CODDETALLE is null "
                                 "group by CODIGO order by CODIGO"),
                  {{QStringLiteral("t"), m_info.id},
                   {QStringLiteral("u"), kUnknown},
                   {QStringLiteral("r"), int(ScanOutcome::Repeated)}}));
}

// Only a card stocktake can start a transfer, and its card receives the assets. Every chosen line
// must have been found elsewhere, must still be operated, must be neither retired nor in a change,
// and all lines must come from one delivering card. Each line is sent with the units counted for
// it, and the commit happens only after every send.
qlonglong Stocktake::startTransfer(const QList<qlonglong>& lines, const QDate& today)
{
    if (m_info.scope != StocktakeScope::Card)
        throw RuleError(
            QStringLiteral("Un cambio de responsabilidad se inicia desde la toma física de una sola "
                           "tarjeta: es la tarjeta que recibe los activos."));
    if (lines.isEmpty())
        throw RuleError(
            QStringLiteral("Elija las líneas encontradas en otra tarjeta que pasan a esta tarjeta."));
    // The elsewhere lines are gathered before the transaction opens and then serve as both the
    // allowed set and the units to send.
    QHash<qlonglong, StocktakeResultLine> elsewhere;
    for (const StocktakeResultLine& l : elsewhereLines())
        elsewhere.insert(l.line, l);
    Transaction t(m_db);
    TransferDocument doc(m_db);
    doc.checkNoneInProcess();
    qlonglong from = 0;
    for (qlonglong line : lines) {
        if (!elsewhere.contains(line))
            throw RuleError(
                QStringLiteral("La línea %1 no se encontró en otra tarjeta en esta toma física.").arg(line));
        QSqlQuery q =
            m_db.exec(QStringLiteral("select CODTARJETA, CAMBIO, RETIRADO, OPERADO from DTRESP where "
                                     "CODDETALLE = :d"),
                      {{QStringLiteral("d"), line}});
        // The line came from elsewhereLines, which joins DTRESP, so its row is expected to exist.
        q.next();
        const qlonglong card = q.value(0).toLongLong();
        if (q.value(1).toInt() != 0 || q.value(2).toInt() != 0 || q.value(3).toInt() == 0 ||
            card == m_info.key)
            throw RuleError(
                QStringLiteral("La línea %1 no se puede cambiar de tarjeta: está en un cambio en proceso, "
                               "dada de baja, sin operar o ya en esta tarjeta.")
                    .arg(line));
        if (from != 0 && card != from)
            throw RuleError(
                QStringLiteral("Un cambio de responsabilidad entrega los activos de una sola tarjeta: "
                               "elija líneas de la misma tarjeta."));
        from = card;
    }
    const qlonglong document =
        m_db.insertReturningKey(
                QStringLiteral("insert into CAMBIOS (FECHA, OBSERVACIONES, OPERADO, TARJETAENTREGA, "
                               "TARJETARECIBE, ENPROCESO) "
                               "values (:f, :o, 0, :from, :to, 1)"),
                {{QStringLiteral("f"), dates::toStored(today)},
                 {QStringLiteral("o"),
                  QStringLiteral("Activos encontrados en la toma física número %1.").arg(m_info.id)},
                 {QStringLiteral("from"), from},
                 {QStringLiteral("to"), m_info.key}},
                QStringLiteral("CODIGO"))
            .toLongLong();
    for (qlonglong line : lines)
        doc.send(line, m_info.key, elsewhere.value(line).units, today);
    t.commit();
    return document;
}

// Each chosen line must be missing whole, meaning its missing units equal the quantity it holds:
// with 3 held, 3 missing passes and 2 missing is refused. All lines must belong to one card, whose
// holder supplies the unit and employee. The commit follows only if chooseLines accepts every
// chosen line.
int Stocktake::startDisposal(const QList<qlonglong>& lines, const QDate& today)
{
    if (lines.isEmpty())
        throw RuleError(QStringLiteral("Elija las líneas faltantes que pasan a la baja."));
    QHash<qlonglong, StocktakeResultLine> missing;
    for (const StocktakeResultLine& l : missingLines())
        missing.insert(l.line, l);
    Transaction t(m_db);
    DisposalDocument rules(m_db);
    rules.checkNoOtherOpen();
    qlonglong card = 0;
    for (qlonglong line : lines) {
        const auto it = missing.constFind(line);
        if (it == missing.constEnd())
            throw RuleError(QStringLiteral("La línea %1 no falta en esta toma física.").arg(line));
        const int held = m_db.scalar(QStringLiteral("select CANTIDAD from DTRESP where CODDETALLE = :d"),
                                     {{QStringLiteral("d"), line}})
                             .toInt();
        // A disposal retires whole lines: a line of which some units were counted is not missing whole.
        if (it->units < held)
            throw RuleError(
                QStringLiteral("De la línea %1 se contaron unidades: una baja retira la línea entera.")
                    .arg(line));
        if (card != 0 && it->card != card)
            throw RuleError(
                QStringLiteral("Una baja es de una sola tarjeta: elija líneas de la misma tarjeta."));
        card = it->card;
    }
    const DisposalDocument::Holder h = rules.holderOfCard(card);
    const int document =
        m_db.insertReturningKey(
                QStringLiteral("insert into BAJAS (FECHA, UNIDADOPERATIVA, EMPLEADO, JUSTIFICACION, "
                               "OPERADO, CODTARJETA) values (:f, :u, :e, :j, 0, :c)"),
                {{QStringLiteral("f"), dates::toStored(today)},
                 {QStringLiteral("u"), h.unit},
                 {QStringLiteral("e"), h.employee},
                 {QStringLiteral("j"),
                  QStringLiteral("Activos no encontrados en la toma física número %1.").arg(m_info.id)},
                 {QStringLiteral("c"), card}},
                QStringLiteral("CODIGOBAJAS"))
            .toInt();
    const int chosen = rules.chooseLines(document, lines);
    if (chosen != lines.size())
        throw RuleError(
            QStringLiteral("Solo se pueden dar de baja líneas operadas que no estén elegidas en otra "
                           "baja: revise las líneas elegidas."));
    t.commit();
    return document;
}

} // namespace velmora
