/*
 * TDM1 owns the connection CNN and every dataset, publishes itself through the global DM1, and
 * wires the datasets' events. A new unit row gets the lowest free code and a new employee row gets
 * the lowest free five-digit code. Saving or deleting a unit re-reads QUNI, and sEmp follows the
 * current employee. QBAct is the asset-line search dataset, whose statement searchBatch rebuilds
 * for each pattern. login matches a hashed password against USUARIOS and copies the permission
 * flags into the session. openDatabase switches files but keeps the old connection, the open
 * datasets with their rows, the password parameter and the user, until keepDatabase drops them or
 * restoreDatabase puts them back.
 */
#include "data/DM1.h"

#include "data/Passwords.h"

#include <algorithm>

namespace velmora {

// The constructor sets this, and the destructor clears it only while it still points to that
// instance.
TDM1* DM1 = nullptr;

namespace {

// Every committed line still in service whose texts (description, location, holder, class, entry
// date) contain the pattern :CODIGO, without case.
// `typed`: the user searches for some text. The lines are then read whole and the few found are
// sorted, since walking the description's index would visit nearly every line to find a page of them.
QString qBActSql(const Database& db, bool typed)
{
    // Each text is wrapped in coalesce because in SQL a null operand of || makes the whole
    // concatenation null, which would hide the line from every search.
    const QString searched =
        QStringLiteral("coalesce(DTRESP.DESCRIPCION, '') || coalesce(DTRESP.LOCALIZACION, '') || "
                       "coalesce(EMPLEADOS.NOMBRE, '') "
                       "|| coalesce(CLASIFICACIONES.CLASIFICACION, '')");
    // %1 is the searched text, which is also returned as cpbusq. %2 is true when :CODIGO holds
    // only wildcards. %3 is the case-insensitive match over the texts, the entry date and the
    // holder's name. %4 is the sort column, taken without its index when something was typed.
    return QStringLiteral(
               "select EMPLEADOS.NOMBRE as sname, DTRESP.*, %1 as cpbusq "
               // Joins without parentheses: a parenthesised join is a subquery to SQLite, which renames the
               // second CODTARJETA of it to "CODTARJETA:1" and the line's card column is lost.
               "from DTRESP "
               "  inner join TRESP on TRESP.CODTARJETA = DTRESP.CODTARJETA "
               "  inner join EMPLEADOS on EMPLEADOS.CODEMPLEADO = TRESP.EMPLEADO "
               "  inner join CLASIFICACIONES on CLASIFICACIONES.CODIGO = DTRESP.CODCLASI "
               // Nothing typed is searched as '%%': every line, without building its texts.
               "where DTRESP.OPERADO = 1 and DTRESP.RETIRADO = 0 and (%2 or %3) "
               // The line's key makes the order unique, so pages read one after another meet exactly.
               "order by %4, DTRESP.CODDETALLE")
        .arg(searched, sqlexpr::onlyWildcards(db, QStringLiteral(":CODIGO")),
             sqlexpr::likeNoCase(
                           db,
                           QStringLiteral("%1 || coalesce(%2, '') || coalesce(EMPLEADOS.NOMBRE, '')")
                               .arg(searched, sqlexpr::dayText(db, QStringLiteral("DTRESP.FECHAINGRESO"))),
                           QStringLiteral(":CODIGO")),
             typed ? sqlexpr::withoutIndex(db, QStringLiteral("DTRESP.DESCRIPCION"))
                   : QStringLiteral("DTRESP.DESCRIPCION"));
}

} // namespace

TDM1::TDM1(QObject* parent) : QObject(parent)
{
    // The global is set before anything else, so code reached during construction already finds
    // the module.
    DM1 = this;
    session().setDatabase(&CNN);
    UNI = Dataset::make(CNN, "UNI", QStringLiteral("select * from UNIDADOP order by CODUNIDAD"), this,
                        QStringLiteral("UNIDADOP"));
    // Each new unit row starts with the lowest free unit code.
    UNI->afterInsert = [this](Dataset& ds) { ds.setValue(QStringLiteral("CODUNIDAD"), NextFreeUnitCode()); };
    // QUNI, the read-only list behind the employees' unit lookup, is re-read after every saved or
    // deleted unit so it sees the change.
    UNI->afterPost = [this](Dataset&) { reopenQUNI(); };
    UNI->afterDelete = [this](Dataset&) { reopenQUNI(); };

    QUNI = Dataset::makeReadOnly(CNN, "QUNI", QStringLiteral("select * from UNIDADOP"), this);

    PTOS = Dataset::make(CNN, "PTOS", QStringLiteral("select * from PUESTOS order by NOMBREPUESTO"), this,
                         QStringLiteral("PUESTOS"));

    EMP = Dataset::make(CNN, "EMP", QStringLiteral("select * from EMPLEADOS where UNIDADOP = :CODUNIDAD"),
                        this, QStringLiteral("EMPLEADOS"));
    // EMP holds only the employees of UNI's current unit, because setMaster ties its :CODUNIDAD
    // parameter to UNI's CODUNIDAD.
    EMP->setMaster(UNI, QStringLiteral("CODUNIDAD"), QStringLiteral("CODUNIDAD"), QStringLiteral("UNIDADOP"));
    EMP->addLookupField(QStringLiteral("bPUESTO"), QStringLiteral("PUESTO"), PTOS,
                        QStringLiteral("CODPUESTO"), QStringLiteral("NOMBREPUESTO"), 100);
    EMP->addLookupField(QStringLiteral("bUNIDAD"), QStringLiteral("UNIDADOP"), QUNI,
                        QStringLiteral("CODUNIDAD"), QStringLiteral("NOMBREUNIDAD"), 100);
    for (const char* f : {"CODEMPLEADO", "NOMBRE", "TELEFONOS"})
        EMP->setFieldUpperCase(QString::fromLatin1(f));
    EMP->afterInsert = [this](Dataset& ds) {
        const QString code = NextFreeEmployeeCode();
        // The code comes back empty when every code from 00001 to 09999 is taken, and CODEMPLEADO
        // is then left as insert made it.
        if (!code.isEmpty())
            ds.setValue(QStringLiteral("CODEMPLEADO"), code);
    };
    // sEmp tracks the code of whichever employee row is current after each move.
    EMP->afterScroll = [this](Dataset& ds) { sEmp = ds.text(QStringLiteral("CODEMPLEADO")); };

    CLAS = Dataset::make(CNN, "CLAS", QStringLiteral("select * from CLASIFICACIONES order by CLASIFICACION"),
                         this, QStringLiteral("CLASIFICACIONES"));
    CLAS->setFieldSize(QStringLiteral("CODIGO"), 4);

    DAT = Dataset::make(CNN, "DAT", QStringLiteral("select * from DATOS"), this, QStringLiteral("DATOS"));

    // Emp2 holds the users whose stored password equals the :CONTRASENIA parameter; login fills in
    // that parameter with a hash.
    Emp2 =
        Dataset::make(CNN, "Emp2", QStringLiteral("select * from USUARIOS\nwhere Contrasenia  =:CONTRASENIA"),
                      this, QStringLiteral("USUARIOS"));

    Emp1 = Dataset::make(CNN, "Emp1", QStringLiteral("select * from USUARIOS where PROGRAMADOR = 0"), this,
                         QStringLiteral("USUARIOS"));
    Emp1->setFieldUpperCase(QStringLiteral("Nombres"));

    Qeti = Dataset::makeReadOnly(
        CNN, "Qeti",
        QStringLiteral("select CODIGO, CODTARJETA, DESCRIPCION, LOCALIZACION from DTRESP "
                       "where CODTARJETA = :CODTARJETA and CAMBIO = 0 and RETIRADO = 0 "
                       "order by CODDETALLE"),
        this);
    Qeti->setParam(QStringLiteral("CODTARJETA"), 0);

    QETI1 = Dataset::makeReadOnly(
        CNN, "QETI1",
        QStringLiteral("select CODIGO, CODTARJETA, DESCRIPCION, LOCALIZACION from DTRESP "
                       "where CODDETALLE = :CODDETALLE"),
        this);

    // The statement is the open connection's (see openDatabase).
    QBAct = Dataset::make(CNN, "QBAct", QString(), this, QStringLiteral("DTRESP"));
    // CODDETALLE and cpbusq are read-only in QBAct: one is the line's key and the other is built
    // by the query.
    QBAct->setFieldReadOnly(QStringLiteral("CODDETALLE"));
    QBAct->setFieldReadOnly(QStringLiteral("cpbusq"));
    QBAct->setFieldType(QStringLiteral("sname"), FieldType::Text);
    QBAct->setFieldType(QStringLiteral("cpbusq"), FieldType::Text);
    for (const char* f : {"COSTO", "IMPORTE", "VALORRESCATE", "ImporteNeto"})
        QBAct->setFieldFormat(QString::fromLatin1(f), QStringLiteral("$ ###,##0.00;-$ ###,##0.00"));
    QBAct->setFieldFormat(QStringLiteral("PORDEPREC"), QStringLiteral("###,##0.00 %"));
    QBAct->setFieldFormat(QStringLiteral("DeprecAcum"), QStringLiteral("###,##0.00;(###,##0.00);  -  "),
                          QStringLiteral("###0.00"));
    // The amount is quantity times cost, rounded to two decimals and stored as money units. For
    // example, quantity 3 and cost 12.50 give 37.50.
    QBAct->addCalculatedField(QStringLiteral("cImporte"), FieldType::Money, [](const Dataset& ds, int row) {
        const qint64 qty = ds.valueAt(row, QStringLiteral("CANTIDAD")).toLongLong();
        const Money cost = Money::fromVariant(ds.valueAt(row, QStringLiteral("COSTO")));
        return QVariant::fromValue<qlonglong>((cost * qty).round2().units());
    });
    // The running number counts from 1 on the dataset's first row.
    QBAct->addCalculatedField(QStringLiteral("cno"), FieldType::Integer,
                              [](const Dataset&, int row) { return QVariant(row + 1); });
    QBAct->addLookupField(QStringLiteral("bclasificacion"), QStringLiteral("CODCLASI"), CLAS,
                          QStringLiteral("CODIGO"), QStringLiteral("CLASIFICACION"), 125);
    // Inserts are refused without a message, and deletes are refused with one, so QBAct only edits
    // lines that already exist.
    QBAct->beforeInsert = [](Dataset&) { throw SilentAbort(); };
    QBAct->beforeDelete = [](Dataset&) {
        throw RuleError(QStringLiteral("No es posible eliminar ningún registro ..."));
    };
    QBAct->beforePost = [](Dataset& ds) {
        // The net amount is taken before the nulls are replaced.
        const Money net = ds.money(QStringLiteral("IMPORTE")) - ds.money(QStringLiteral("DeprecAcum"));
        // For example, IMPORTE 1000 and DeprecAcum 250 store an ImporteNeto of 750.
        ds.setMoney(QStringLiteral("ImporteNeto"), net);
        for (const char* f : {"CANTIDAD", "COSTO", "IMPORTE", "PORDEPREC", "VALORRESCATE"})
            if (ds.isNull(QString::fromLatin1(f)))
                ds.setValue(QString::fromLatin1(f), 0);
        // A depreciable asset is always saved as not fungible.
        if (ds.boolean(QStringLiteral("DEPRECIABLE")))
            ds.setValue(QStringLiteral("FUNGIBLE"), false);
    };
}

TDM1::~TDM1()
{
    if (DM1 == this)
        DM1 = nullptr;
    // The session is detached and logged out only while it still uses this module's connection.
    if (session().database() == &CNN) {
        session().setDatabase(nullptr);
        session().logOut();
    }
}

void TDM1::closeDatasets()
{
    // findChildren searches recursively, so this closes every dataset the module owns at any
    // depth.
    for (Dataset* ds : findChildren<Dataset*>())
        ds->close();
}

void TDM1::searchBatch(const QString& pattern)
{
    // The pattern counts as typed when it has any character other than '%': "%%" is not typed,
    // while "%mesa%" is.
    const bool typed = std::any_of(pattern.begin(), pattern.end(), [](QChar c) { return c != u'%'; });
    QBAct->setSql(qBActSql(CNN, typed));
    QBAct->setParam(QStringLiteral("CODIGO"), pattern);
}

void TDM1::closeDatabase()
{
    // Any connection kept from a previous switch is dropped first, so a later restoreDatabase
    // cannot bring it back.
    keepDatabase();
    // The module's datasets close with the connection.
    closeDatasets();
    CNN.close();
    session().logOut();
}

void TDM1::openDatabase(const QString& path)
{
    // Only one switch can be undone: a previous connection still kept from an earlier one is
    // released here.
    keepDatabase();
    // The new file is opened beside the current one, which stays untouched until it has passed.
    auto next = std::make_unique<Database>();
    // If this open throws, nothing has changed yet: next is destroyed and CNN stays as it was.
    next->open(path);
    Previous previous;
    // Each open dataset is recorded with its current row before the datasets are closed.
    for (Dataset* ds : findChildren<Dataset*>())
        if (ds->isOpen())
            previous.openDatasets.append({ds, ds->currentRow()});
    previous.password = Emp2->param(QStringLiteral("CONTRASENIA"));
    previous.user = session().user();
    closeDatasets();
    // After the swap, CNN is the new file and next holds the old connection. Moving next into
    // m_previous keeps the old connection alive for restoreDatabase.
    CNN.swap(*next);
    previous.connection = std::move(next);
    m_previous = std::move(previous);
    // Nobody is logged in on the new file until login succeeds against it.
    session().logOut();
    QBAct->setSql(qBActSql(CNN, false));
    try {
        // Opening DAT is the test the new file must pass. On failure the old state is restored and
        // the exception is rethrown, so the caller still sees why the file failed.
        DAT->open();
    } catch (...) {
        restoreDatabase();
        throw;
    }
}

void TDM1::keepDatabase()
{
    m_previous.reset();
}

void TDM1::restoreDatabase()
{
    if (!m_previous)
        return;
    // The saved state is moved out and reset first, so a second call returns at once.
    Previous previous = std::move(*m_previous);
    m_previous.reset();
    closeDatasets();
    CNN.swap(*previous.connection);
    // After the swap, previous.connection holds the file that failed, and it is closed here.
    previous.connection->close();
    QBAct->setSql(qBActSql(CNN, false));
    Emp2->setParam(QStringLiteral("CONTRASENIA"), previous.password);
    if (previous.user.loggedIn)
        session().logIn(previous.user);
    else
        session().logOut();
    for (const auto& [ds, row] : std::as_const(previous.openDatasets)) {
        if (!ds)
            continue;
        // The reason the new file failed is what the user is told; a dataset that will not reopen
        // stays closed, as after a failed open of its own.
        try {
            ds->open();
            // The old row is restored only if it still exists. For example, row 7 of a dataset
            // that now has 5 rows leaves the dataset wherever open put it.
            if (row >= 0 && row < ds->rowCount())
                ds->setCurrentRow(row);
        } catch (const DbError&) {
        }
    }
}

TDM1::LoginResult TDM1::login(const QString& password)
{
    // The session is logged out first, so a failed attempt leaves nobody logged in.
    session().logOut();
    Emp2->setParam(QStringLiteral("CONTRASENIA"), passwords::hash(CNN, password));
    // When Emp2 is already open it is re-queried so that the new parameter takes effect.
    if (Emp2->isOpen())
        Emp2->requery();
    else
        Emp2->open();
    if (Emp2->isEmpty())
        return LoginResult::Invalid;
    Emp2->first();
    // Only the first matching row counts. A programmer may log in even when not marked active.
    if (Emp2->boolean(QStringLiteral("PROGRAMADOR")) || Emp2->boolean(QStringLiteral("ACTIVO"))) {
        Session::User user;
        user.code = Emp2->text(QStringLiteral("CODEMPLEADO"));
        user.name = Emp2->text(QStringLiteral("Nombres"));
        // Flags 2 to MaxFlag are copied from the columns PERMISO2 onward; for example, flag 8
        // comes from PERMISO8. Flags below 2 are left as the new user has them.
        for (int flag = 2; flag <= Session::MaxFlag; ++flag)
            user.flags.set(std::size_t(flag), Emp2->boolean(QStringLiteral("PERMISO%1").arg(flag)));
        session().logIn(user);
        return LoginResult::Ok;
    }
    return LoginResult::NotActive;
}

void TDM1::openSharedDatasets()
{
    CLAS->open();
    PTOS->open();
    EMP->open();
    UNI->open();
    DAT->open();
}

void TDM1::reopenQUNI()
{
    // Closing and then opening forces QUNI to read the unit table again.
    QUNI->close();
    QUNI->open();
}

int TDM1::NextFreeUnitCode()
{
    // The query returns 1 when 1 is free, otherwise the smallest u+1 that is missing for a used u
    // from 1 to 9999. For example, codes 1, 2 and 4 give the candidates 3 and 5, so the result is
    // 3. The query is null only when every code from 1 to 10000 is in use.
    const QVariant first = CNN.scalar(QStringLiteral(
        "select min(n) from ("
        "  select 1 as n where not exists (select 1 from UNIDADOP where CODUNIDAD = 1)"
        "  union all"
        "  select u.CODUNIDAD + 1 from UNIDADOP u"
        "  where u.CODUNIDAD between 1 and 9999"
        "    and not exists (select 1 from UNIDADOP v where v.CODUNIDAD = u.CODUNIDAD + 1)) f"));
    if (!first.isNull())
        return first.toInt();
    // When every code up to 10000 is taken, the next code is one above the largest.
    return CNN.scalar(QStringLiteral("select coalesce(max(CODUNIDAD), 0) + 1 from UNIDADOP")).toInt();
}

QString TDM1::NextFreeEmployeeCode()
{
    // Only five-digit codes are counted in used, and other codes are ignored. For example, 00001,
    // 00002 and 00005 give the candidates 3 and 6, so the result is 3.
    const QVariant first =
        // The CASE keeps the cast away from codes that are not five digits, whatever order the
        // engine tests the conditions in.
        CNN.scalar(QStringLiteral("with used(n) as (select CASE WHEN %1 THEN "
                                  "                   cast(cast(CODEMPLEADO as varchar(5)) as integer) END "
                                  "                 from EMPLEADOS where %1) "
                                  "select min(c) from ("
                                  "  select 1 as c where not exists (select 1 from used where n = 1)"
                                  "  union all"
                                  "  select u.n + 1 from used u where u.n between 1 and 9998"
                                  "    and not exists (select 1 from used w where w.n = u.n + 1)) f")
                       .arg(sqlexpr::allDigits(CNN, QStringLiteral("CODEMPLEADO"), 5)));
    if (first.isNull())
        return QString();
    // The number is left-padded with zeros to five digits: 3 becomes "00003".
    return QStringLiteral("%1").arg(first.toInt(), 5, 10, QLatin1Char('0'));
}

} // namespace velmora
