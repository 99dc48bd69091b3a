/*
 * Holds the fixed list of table definitions and lays them into a database. build() lists every
 * table once, tables() caches that list, and the lookups search it by name without regard to case.
 * createTemplate writes the whole current schema to an empty file in one transaction. upgrade()
 * instead walks versioned steps, each in its own transaction, and re-reads the stored version
 * under the lock before applying a step. A step refuses by returning a non-empty text, which
 * leaves its transaction uncommitted and ends the walk. anyColumn builds, once, an index of column
 * names across all tables and leaves out the names whose types disagree.
 */
#include "data/Schema.h"

#include "data/Database.h"
#include "data/SqlEngine.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace velmora::schema {

namespace {

// size stays 0 for every type but Text.
ColumnDef col(const char* name, FieldType t, int size = 0)
{
    return ColumnDef{QString::fromLatin1(name), t, size};
}

// The order of this list is the order in which createTemplate and stocktakeTables create tables
// and tablesOf returns them. A table without a fifth field keeps since = 1.
QVector<TableDef> build()
{
    using F = FieldType;
    QVector<TableDef> t;

    t.append({QStringLiteral("UNIDADOP"),
              {col("CODUNIDAD", F::Integer), col("NOMBREUNIDAD", F::Text, 75), col("NIVEL", F::Integer)},
              {QStringLiteral("CODUNIDAD")},
              {}});

    t.append({QStringLiteral("EMPLEADOS"),
              {col("CODEMPLEADO", F::Text, 5), col("UNIDADOP", F::Integer), col("NOMBRE", F::Text, 100),
               col("DIRECCION", F::Memo), col("TELEFONOS", F::Text, 25), col("PUESTO", F::Integer)},
              {QStringLiteral("CODEMPLEADO")},
              {}});

    t.append({QStringLiteral("PUESTOS"),
              {col("CODPUESTO", F::AutoInc), col("NOMBREPUESTO", F::Text, 50)},
              {QStringLiteral("CODPUESTO")},
              {}});

    t.append({QStringLiteral("CLASIFICACIONES"),
              {col("CODIGO", F::Text, 10), col("CLASIFICACION", F::Text, 75)},
              {QStringLiteral("CODIGO")},
              {}});

    t.append({QStringLiteral("DATOS"),
              {col("CODDATOS", F::AutoInc), col("RAZONSOCIAL", F::Text, 100), col("DIRECCION", F::Text, 100),
               col("NIT", F::Text, 25), col("TELEFONOS", F::Text, 25), col("LOGO", F::Blob)},
              {QStringLiteral("CODDATOS")},
              {}});

    TableDef users{QStringLiteral("USUARIOS"),
                   {col("CODEMPLEADO", F::Text, 5), col("Nombres", F::Text, 50), col("Direccion", F::Memo),
                    col("Telefonos", F::Text, 50), col("Comision", F::Double), col("Modificable", F::Bool),
                    // Holds the password's hash, never the typed text (see Passwords).
                    col("Contrasenia", F::Text, 64), col("PROGRAMADOR", F::Bool), col("ACTIVO", F::Bool)},
                   {QStringLiteral("CODEMPLEADO")},
                   {}};
    // Adds PERMISO2 through PERMISO40, 39 Bool columns, after the named columns of USUARIOS.
    for (int i = 2; i <= 40; ++i)
        users.columns.append(ColumnDef{QStringLiteral("PERMISO%1").arg(i), F::Bool, 0});
    t.append(users);

    t.append({QStringLiteral("CONFIG"),
              {col("CODCONFIG", F::AutoInc), col("IMPRESORA", F::Text, 100), col("TAMANO", F::Text, 50)},
              {QStringLiteral("CODCONFIG")},
              {}});

    // The unique index on EMPLEADO is created here for new files as TRESP_EMPLEADO. Older files
    // get the same index from oneCardPerEmployee.
    t.append({QStringLiteral("TRESP"),
              {col("CODTARJETA", F::AutoInc), col("FECHA", F::Date), col("EMPLEADO", F::Text, 5),
               col("PUESTO", F::Integer), col("UNIDADOPERATIVA", F::Integer), col("OBSERVACIONES", F::Memo)},
              {QStringLiteral("CODTARJETA")},
              // An employee holds one card.
              {QStringLiteral("EMPLEADO")}});

    t.append({QStringLiteral("DTRESP"),
              {col("CODDETALLE", F::AutoInc),
               col("CODTARJETA", F::Integer),
               col("CODCLASI", F::Text, 10),
               col("CODIGO", F::Text, 25),
               col("DESCRIPCION", F::Text, 100),
               col("LOCALIZACION", F::Text, 100),
               col("LOCALIZACIONANT", F::Text, 100),
               col("CANTIDAD", F::Integer),
               col("COSTO", F::Money),
               col("IMPORTE", F::Money),
               col("FUNGIBLE", F::Bool),
               col("DEPRECIABLE", F::Bool),
               col("OPERADO", F::Bool),
               col("PORDEPREC", F::Double),
               col("VALORRESCATE", F::Money),
               col("FECHAINGRESO", F::Date),
               col("DEPRECDESDE", F::Date),
               col("CAMBIO", F::Bool),
               col("RETIRADO", F::Bool),
               col("CODIGORETIRO", F::Integer),
               col("SELECCIONADO", F::Bool),
               col("FECHARETIRO", F::Date),
               col("NOTAS", F::Memo),
               col("DeprecAcum", F::Money),
               col("RevalAcum", F::Money),
               col("ImporteNeto", F::Money),
               col("DeprecTemp", F::Money),
               col("DeprecAnterior", F::Money)},
              {QStringLiteral("CODDETALLE")},
              {}});

    t.append({QStringLiteral("CAMBIOS"),
              {col("CODIGO", F::AutoInc), col("FECHA", F::Date), col("OBSERVACIONES", F::Memo),
               col("OPERADO", F::Bool), col("TARJETAENTREGA", F::Integer), col("TARJETARECIBE", F::Integer),
               col("ENPROCESO", F::Bool)},
              {QStringLiteral("CODIGO")},
              {}});

    t.append(
        {QStringLiteral("DCAMBIOS"),
         {col("CODIGO", F::AutoInc), col("CODIGOCAMBIOS", F::Integer), col("CANTIDAD", F::Integer),
          col("CODBIENENTREGADO", F::Text, 25), col("CODEMPANT", F::Text, 5), col("CODEMPACT", F::Text, 5),
          col("LOCALIZACIONANT", F::Text, 100), col("LOCALIZACIONACT", F::Text, 100)},
         {QStringLiteral("CODIGO")},
         {}});

    t.append({QStringLiteral("BAJAS"),
              {col("CODIGOBAJAS", F::AutoInc), col("FECHA", F::Date), col("UNIDADOPERATIVA", F::Integer),
               col("EMPLEADO", F::Text, 5), col("JUSTIFICACION", F::Memo), col("OPERADO", F::Bool),
               col("CODTARJETA", F::Integer)},
              {QStringLiteral("CODIGOBAJAS")},
              {}});

    t.append({QStringLiteral("DeprecAdj"),
              {col("codigo", F::AutoInc), col("Fecha", F::Date), col("Descripcion", F::Memo),
               col("Anio", F::Integer)},
              {QStringLiteral("codigo")},
              {}});

    t.append({QStringLiteral("DeprecAcum"),
              {col("AutoNum", F::AutoInc), col("CodigoAdj", F::Integer), col("ANIO", F::Integer),
               col("Codigo", F::Integer), col("ImporteBruto", F::Money), col("DeprecAcum", F::Money),
               col("Revaluaciones", F::Money), col("ImporteNeto", F::Money), col("Descripcion", F::Text, 200),
               col("Empleado", F::Text, 10), col("Fecha", F::Text, 50), col("DeprecActual", F::Money)},
              {QStringLiteral("AutoNum")},
              {}});

    // A physical stocktake: its scope (a card, an operating unit or the whole inventory), who
    // started and finished it and when. ALCANCE: 1 card, 2 unit, 3 whole inventory; CLAVEALCANCE is the
    // card number or the unit code (0 for the whole inventory).
    t.append({QStringLiteral("TOMAFISICA"),
              {col("CODTOMA", F::AutoInc), col("ALCANCE", F::Integer), col("CLAVEALCANCE", F::Integer),
               col("FINALIZADA", F::Bool), col("FECHAINICIO", F::Date), col("USUARIOINICIO", F::Text, 5),
               col("FECHAFIN", F::Date), col("USUARIOFIN", F::Text, 5)},
              {QStringLiteral("CODTOMA")},
              {},
              3});
    // One row per scan, stored when it is made. CODDETALLE is null for a code that names no line;
    // CODTARJETA is the card the line was on when scanned. RESULTADO: see StocktakeOutcome.
    t.append({QStringLiteral("TOMAFISICALEC"),
              {col("CODLECTURA", F::AutoInc), col("CODTOMA", F::Integer), col("CODIGOLEIDO", F::Text, 100),
               col("CODIGO", F::Text, 100), col("CODDETALLE", F::Integer), col("CODTARJETA", F::Integer),
               col("RESULTADO", F::Integer), col("CANTIDAD", F::Integer), col("ESTACION", F::Text, 100),
               col("USUARIO", F::Text, 5), col("FECHAHORA", F::Date)},
              {QStringLiteral("CODLECTURA")},
              {},
              3});

    // Settings of this file: the password salt and hashing cost. Not one of the inventory tables.
    t.append({QStringLiteral("VELMORA_AJUSTES"),
              {col("CLAVE", F::Text, 50), col("VALOR", F::Memo)},
              {QStringLiteral("CLAVE")},
              {}});
    return t;
}

// For example, TRESP and EMPLEADO give TRESP_EMPLEADO, the name oneCardPerEmployee drops before it
// creates the index, so both paths end with one index of one name.
QString uniqueIndexName(const QString& table, const QString& column)
{
    return table + u'_' + column;
}

// The column types come from the engine. When a table has an AutoInc column, no PRIMARY KEY clause
// is added here, so its key comes only from that column's engine type and from afterTable.
// UNIDADOP has no AutoInc column and gets PRIMARY KEY (CODUNIDAD). The statements from afterTable
// run only after CREATE TABLE.
void createTable(Database& db, const TableDef& t)
{
    const SqlEngine& engine = db.engine();
    QStringList cols;
    bool autoKey = false;
    for (const ColumnDef& c : t.columns) {
        cols << QStringLiteral("%1 %2").arg(db.name(c.name), engine.columnType(c));
        autoKey = autoKey || c.type == FieldType::AutoInc;
    }
    if (!autoKey && !t.key.isEmpty()) {
        QStringList key;
        for (const QString& k : t.key)
            key << db.name(k);
        cols << QStringLiteral("PRIMARY KEY (%1)").arg(key.join(QStringLiteral(", ")));
    }
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(db.name(t.name), cols.join(QStringLiteral(", "))));
    for (const QString& sql : engine.afterTable(t))
        db.exec(sql);
}

// Lookups of a stocktake: its scans, and a line's scans within it.
void createStocktakeIndexes(Database& db)
{
    // Both indexes lead with CODTOMA, so every lookup confined to one stocktake can use them.
    db.exec(QStringLiteral("CREATE INDEX TOMAFISICALEC_TOMA ON TOMAFISICALEC (CODTOMA, CODDETALLE)"));
    db.exec(QStringLiteral("CREATE INDEX TOMAFISICALEC_CODIGO ON TOMAFISICALEC (CODTOMA, CODIGO)"));
}

// The batch value window lists the lines by description: walked in this order, its first page is
// read without sorting every line first. Also laid where an older file was given it already.
void createLineOrderIndex(Database& db)
{
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS DTRESP_DESCRIPCION ON DTRESP (DESCRIPCION, CODDETALLE)"));
}

// Version 3 to 4: the index of the batch value window's order.
QString lineOrderIndex(Database& db)
{
    // Never refuses: the index is created if absent and the step reports nothing.
    createLineOrderIndex(db);
    return {};
}

// Version 2 to 3: the tables of physical stocktakes.
QString stocktakeTables(Database& db)
{
    // Creates only the tables with since == 3, so a version 2 file gains TOMAFISICA and
    // TOMAFISICALEC and nothing else. The step runs inside upgrade's transaction.
    for (const TableDef& t : tables())
        if (t.since == 3)
            createTable(db, t);
    createStocktakeIndexes(db);
    return {};
}

// Each of the three names passes through db.name, which is also applied to every other table,
// column and index name in this file.
void createUniqueIndex(Database& db, const QString& table, const QString& column)
{
    // Names of our own schema table, never typed text.
    db.exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                .arg(db.name(uniqueIndexName(table, column)), db.name(table), db.name(column)));
}

// Version 1 to 2: the one card of an employee becomes a rule of the file. Files where an employee
// already has several cards are reported, not changed: which card to keep is the user's decision.
QString oneCardPerEmployee(Database& db)
{
    QStringList found;
    // Lists every card of the employees who hold more than one, ordered so that each employee's
    // cards come together. The grouping is done by the database, with the column's own comparison.
    QSqlQuery q = db.exec(QStringLiteral(
        "select EMPLEADO, CODTARJETA from TRESP where EMPLEADO in "
        "(select EMPLEADO from TRESP where EMPLEADO is not null group by EMPLEADO having count(*) > 1) "
        "order by EMPLEADO, CODTARJETA"));
    QString employee;
    QStringList cards;
    // Adds a text such as "AB1 (tarjetas 3, 7)" for the group gathered so far, then empties the
    // group.
    auto flush = [&] {
        if (!cards.isEmpty())
            found << QStringLiteral("%1 (tarjetas %2)").arg(employee, cards.join(QStringLiteral(", ")));
        cards.clear();
    };
    while (q.next()) {
        // The column compares without case, so "ab1" and "AB1" are one employee.
        const QString e = q.value(0).toString();
        // For example, the rows (AB1, 3), (ab1, 7), (CD2, 2), (CD2, 5) give "AB1 (tarjetas 3, 7);
        // CD2 (tarjetas 2, 5)". The first spelling seen names the group.
        if (cards.isEmpty() || e.compare(employee, Qt::CaseInsensitive) != 0) {
            flush();
            employee = e;
        }
        cards << q.value(1).toString();
    }
    flush();
    // A returned text makes upgrade stop before it sets the version or commits, so neither the
    // index nor the new version is kept.
    if (!found.isEmpty())
        return QStringLiteral(
                   "Hay empleados con más de una tarjeta de responsabilidad: %1. La ventana de la tarjeta "
                   "muestra solo la de número menor de cada uno. Mientras no quede una sola tarjeta por "
                   "empleado, el archivo no se actualiza a la regla de una tarjeta por empleado.")
            .arg(found.join(QStringLiteral("; ")));
    // Dropping first means an existing index named TRESP_EMPLEADO, unique or not, cannot make
    // CREATE fail.
    db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(db.name(QStringLiteral("TRESP_EMPLEADO"))));
    createUniqueIndex(db, QStringLiteral("TRESP"), QStringLiteral("EMPLEADO"));
    return {};
}

} // namespace

const QVector<TableDef>& tables()
{
    // Built on the first call and kept for the life of the program, so the pointers returned by
    // tablesOf, table, column and anyColumn stay valid.
    static const QVector<TableDef> all = build();
    return all;
}

// For example, version 2 returns every table except TOMAFISICA and TOMAFISICALEC, whose since is
// 3.
QVector<const TableDef*> tablesOf(int version)
{
    QVector<const TableDef*> out;
    for (const TableDef& t : tables())
        if (t.since <= version)
            out.append(&t);
    return out;
}

const TableDef* table(const QString& name)
{
    for (const TableDef& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Both the table name and the column name are compared without regard to case.
const ColumnDef* column(const QString& tableName, const QString& columnName)
{
    const TableDef* t = table(tableName);
    if (!t)
        return nullptr;
    for (const ColumnDef& c : t->columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const ColumnDef* anyColumn(const QString& columnName)
{
    // Keys are the upper-cased names, and the first table to declare a name provides its
    // ColumnDef. AutoInc counts as Integer, and Text and Memo count as one type. So CODTARJETA,
    // AutoInc in TRESP and Integer elsewhere, stays in the index. CODIGO, Text in CLASIFICACIONES
    // and AutoInc in CAMBIOS, conflicts and returns nullptr.
    static const QHash<QString, const ColumnDef*> index = [] {
        QHash<QString, const ColumnDef*> h;
        QHash<QString, bool> conflict;
        for (const TableDef& t : tables()) {
            for (const ColumnDef& c : t.columns) {
                const QString k = c.name.toUpper();
                auto it = h.find(k);
                if (it == h.end()) {
                    h.insert(k, &c);
                } else {
                    const FieldType a = (*it)->type == FieldType::AutoInc ? FieldType::Integer : (*it)->type;
                    const FieldType b = c.type == FieldType::AutoInc ? FieldType::Integer : c.type;
                    const bool textish = (a == FieldType::Text || a == FieldType::Memo) &&
                                         (b == FieldType::Text || b == FieldType::Memo);
                    if (a != b && !textish)
                        conflict.insert(k, true);
                }
            }
        }
        // Removal waits until every table has been seen, so a name counts as conflicting even when
        // the disagreement only shows up in a later table.
        for (auto it = conflict.cbegin(); it != conflict.cend(); ++it)
            h.remove(it.key());
        return h;
    }();
    // The name is upper-cased to match the keys, so any casing finds the column.
    return index.value(columnName.toUpper(), nullptr);
}

void createTemplate(Database& db)
{
    const SqlEngine& engine = db.engine();
    Transaction tx(db);
    // The engine's prelude statements run before any table is created.
    for (const QString& sql : engine.schemaPrelude())
        db.exec(sql);
    for (const TableDef& t : tables())
        createTable(db, t);
    // Lookups of the windows and reports.
    const char* indexes[] = {
        "CREATE INDEX EMPLEADOS_UNIDADOP ON EMPLEADOS (UNIDADOP)",
        "CREATE INDEX EMPLEADOS_NOMBRE ON EMPLEADOS (NOMBRE)",
        "CREATE INDEX DTRESP_CODTARJETA ON DTRESP (CODTARJETA)",
        "CREATE INDEX DTRESP_CODIGO ON DTRESP (CODIGO)",
        "CREATE INDEX DTRESP_CODCLASI ON DTRESP (CODCLASI)",
        "CREATE INDEX DTRESP_CODIGORETIRO ON DTRESP (CODIGORETIRO)",
        "CREATE INDEX DCAMBIOS_CODIGOCAMBIOS ON DCAMBIOS (CODIGOCAMBIOS)",
        "CREATE INDEX DeprecAcum_Codigo ON DeprecAcum (Codigo)",
        "CREATE INDEX DeprecAcum_CodigoAdj ON DeprecAcum (CodigoAdj)",
        "CREATE INDEX USUARIOS_Contrasenia ON USUARIOS (Contrasenia)",
    };
    for (const char* sql : indexes)
        db.exec(QString::fromLatin1(sql));
    createStocktakeIndexes(db);
    createLineOrderIndex(db);
    // Each entry of a table's uniqueIndexes becomes an index named by uniqueIndexName.
    for (const TableDef& t : tables())
        for (const QString& c : t.uniqueIndexes)
            createUniqueIndex(db, t.name, c);
    // The rows a depreciation run books: every line the period update gave an amount.
    db.exec(QStringLiteral("CREATE VIEW ParaDeprecb AS "
                           "SELECT CODDETALLE, IMPORTE, DeprecTemp AS DP1 FROM DTRESP "
                           "WHERE DeprecTemp IS NOT NULL AND DeprecTemp <> 0"));
    // The file is stamped with the latest version directly, so upgrade has nothing to do for a new
    // file. The commit follows the stamp, so it covers every statement above.
    db.setSchemaVersion(Version);
    tx.commit();
}

} // namespace velmora::schema

namespace velmora::schema {

// Returns without writing anything when the stored version already reaches min(upTo, Version). For
// example, a file at version 2 with the default upTo skips step 2, then applies 3 and 4. With upTo
// = 2 it returns at once. The steps must be listed in ascending order of `to`, because the loop
// stops at the first one past upTo.
QString upgrade(Database& db, int upTo)
{
    struct Step
    {
        int to;
        QString (*apply)(Database&);
    };
    static const Step steps[] = {{2, oneCardPerEmployee}, {3, stocktakeTables}, {4, lineOrderIndex}};
    if (db.schemaVersion() >= std::min(upTo, Version))
        return {};
    for (const Step& step : steps) {
        if (step.to > upTo)
            break;
        // Under the write lock, so two workstations opening the same old file upgrade it once.
        Transaction tx(db);
        // The version is read again under the transaction, because another workstation may have
        // applied this step since the check above. A step already applied is committed without
        // changes.
        if (db.schemaVersion() >= step.to) {
            tx.commit();
            continue;
        }
        const QString refused = step.apply(db);
        // Later steps are not attempted, so the file stays at the version before the refused step.
        if (!refused.isEmpty())
            return refused; // rolled back: nothing of this step is kept
        db.setSchemaVersion(step.to);
        tx.commit();
    }
    return {};
}

QString duplicateMessage(const QString& table, const QString& column)
{
    // Only the TRESP/EMPLEADO pair has a message. Both names are compared without regard to case.
    if (table.compare(QLatin1String("TRESP"), Qt::CaseInsensitive) == 0 &&
        column.compare(QLatin1String("EMPLEADO"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Este empleado ya tiene una tarjeta de responsabilidad: cada empleado tiene "
                              "una sola tarjeta.");
    return {};
}

} // namespace velmora::schema
