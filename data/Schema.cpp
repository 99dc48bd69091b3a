#include "data/Schema.h"

#include "data/Database.h"
#include "data/SqlEngine.h"

#include <QHash>

namespace velmora::schema {

namespace {

ColumnDef col(const char* name, FieldType t, int size = 0)
{
    return ColumnDef{QString::fromLatin1(name), t, size};
}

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
    for (int i = 2; i <= 40; ++i)
        users.columns.append(ColumnDef{QStringLiteral("PERMISO%1").arg(i), F::Bool, 0});
    t.append(users);

    t.append({QStringLiteral("CONFIG"),
              {col("CODCONFIG", F::AutoInc), col("IMPRESORA", F::Text, 100), col("TAMANO", F::Text, 50)},
              {QStringLiteral("CODCONFIG")},
              {}});

    t.append({QStringLiteral("TRESP"),
              {col("CODTARJETA", F::AutoInc), col("FECHA", F::Date), col("EMPLEADO", F::Text, 5),
               col("PUESTO", F::Integer), col("UNIDADOPERATIVA", F::Integer), col("OBSERVACIONES", F::Memo)},
              {QStringLiteral("CODTARJETA")},
              {}});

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

    // Settings of this file: the password salt and hashing cost. Not one of the inventory tables.
    t.append({QStringLiteral("VELMORA_AJUSTES"),
              {col("CLAVE", F::Text, 50), col("VALOR", F::Memo)},
              {QStringLiteral("CLAVE")},
              {}});
    return t;
}

} // namespace

const QVector<TableDef>& tables()
{
    static const QVector<TableDef> all = build();
    return all;
}

const TableDef* table(const QString& name)
{
    for (const TableDef& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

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
        for (auto it = conflict.cbegin(); it != conflict.cend(); ++it)
            h.remove(it.key());
        return h;
    }();
    return index.value(columnName.toUpper(), nullptr);
}

void createTemplate(Database& db)
{
    const SqlEngine& engine = db.engine();
    Transaction tx(db);
    for (const QString& sql : engine.schemaPrelude())
        db.exec(sql);
    for (const TableDef& t : tables()) {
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
    // Lookups of the windows and reports.
    const char* indexes[] = {
        "CREATE INDEX EMPLEADOS_UNIDADOP ON EMPLEADOS (UNIDADOP)",
        "CREATE INDEX EMPLEADOS_NOMBRE ON EMPLEADOS (NOMBRE)",
        "CREATE INDEX TRESP_EMPLEADO ON TRESP (EMPLEADO)",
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
    // The rows a depreciation run books: every line the period update gave an amount.
    db.exec(QStringLiteral("CREATE VIEW ParaDeprecb AS "
                           "SELECT CODDETALLE, IMPORTE, DeprecTemp AS DP1 FROM DTRESP "
                           "WHERE DeprecTemp IS NOT NULL AND DeprecTemp <> 0"));
    db.setSchemaVersion(Version);
    tx.commit();
}

} // namespace velmora::schema
