#include "data/Database.h"
#include "data/Money.h"
#include "data/SqlEngine.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

QString textArg(sqlite3_value* v)
{
    const auto* data = static_cast<const char16_t*>(sqlite3_value_text16(v));
    const int bytes = sqlite3_value_bytes16(v);
    return data ? QString::fromUtf16(data, bytes / 2) : QString();
}

int collateNoCase(void*, int lenA, const void* a, int lenB, const void* b)
{
    const QStringView sa(static_cast<const char16_t*>(a), lenA / 2);
    const QStringView sb(static_cast<const char16_t*>(b), lenB / 2);
    return sa.compare(sb, Qt::CaseInsensitive);
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // like(pattern, text [, escape]); the escape form is not used by the program. The folded
    // pattern is kept with the statement, so a search over many rows folds it once.
    auto* pattern = static_cast<QString*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        pattern = new QString(sqltext::fold(textArg(argv[0])));
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<QString*>(p); });
        pattern = static_cast<QString*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            sqlite3_result_int(ctx, sqltext::like(textArg(argv[0]), textArg(argv[1])) ? 1 : 0);
            return;
        }
    }
    if (*pattern == QLatin1String("%")) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    sqlite3_result_int(ctx, sqltext::likeFoldedPattern(*pattern, textArg(argv[1])) ? 1 : 0);
}

double roundHalfEven(double x, int digits)
{
    // Beyond 2^52 a double has no fraction left to round; NaN and infinity stay what they are.
    constexpr double noFraction = 4503599627370496.0;
    if (!std::isfinite(x) || digits > 15 || std::fabs(x) >= noFraction)
        return x;
    const double scale = std::pow(10.0, digits);
    const double v = x * scale;
    if (!std::isfinite(v) || std::fabs(v) >= noFraction)
        return x;
    double whole = std::floor(v);
    const double frac = v - whole;
    // Only binary noise counts as a half: a tolerance proportional to |v| at 1e-9 took amounts of a
    // million with 0.41 of a cent for halves.
    const double tolerance = std::max(1e-9, std::fabs(v) * 1e-12);
    if (std::fabs(frac - 0.5) < tolerance)
        whole += std::fmod(whole, 2.0) != 0.0 ? 1.0 : 0.0;
    else if (frac > 0.5)
        whole += 1.0;
    return whole / scale;
}

void roundFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int digits = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    sqlite3_result_double(ctx, roundHalfEven(sqlite3_value_double(argv[0]), digits));
}

// ROUNDM(units): an amount in ten-thousandths rounded to whole cents, halves to even. An amount
// beyond the 64-bit count is an error of the statement, never a wrapped or zero result.
void roundMoneyFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
            sqlite3_result_int64(ctx, Money::fromUnits(sqlite3_value_int64(argv[0])).round2().units());
            return;
        }
        // A double of ten-thousandths: rounded once, at the cent.
        const double cents = roundHalfEven(sqlite3_value_double(argv[0]) / 100.0, 0);
        constexpr double limit = 92233720368547758.0; // cents whose units fit 64 bits
        if (!(cents > -limit && cents < limit))
            throw ValueError(numbers::outOfRangeMessage());
        sqlite3_result_int64(ctx, (Money::fromUnits(sqlite3_int64(cents)) * 100).units());
    } catch (const DbError&) {
        sqlite3_result_error(ctx, "integer overflow", -1);
    }
}

QString sqlError(const QSqlError& e)
{
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.text();
    return text;
}

class SqliteEngine final : public SqlEngine
{
public:
    QString driver() const override { return QStringLiteral("QSQLITE"); }

    void configure(Database& db) override
    {
        const QVariant handle = db.connection().driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw DbError(QStringLiteral("El controlador de base de datos no es SQLite."));
        sqlite3* h = *static_cast<sqlite3* const*>(handle.data());
        if (!h)
            throw DbError(QStringLiteral("La conexión no está abierta."));
        // Extended codes tell a duplicate key from other refusals (see userMessage).
        sqlite3_extended_result_codes(h, 1);
        sqlite3_create_collation(h, "UNOCASE", SQLITE_UTF16_ALIGNED, nullptr, collateNoCase);
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function(h, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
        sqlite3_create_function(h, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
        sqlite3_create_function(h, "round", 1, flags, nullptr, roundFunction, nullptr, nullptr);
        sqlite3_create_function(h, "round", 2, flags, nullptr, roundFunction, nullptr, nullptr);
        sqlite3_create_function(h, "roundm", 1, flags, nullptr, roundMoneyFunction, nullptr, nullptr);
        // None of these touches the file; the journal mode is set by open() and create().
        db.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
        db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }

    QString name(const QString& identifier) const override { return u'"' + identifier + u'"'; }

    QString columnType(const ColumnDef& c) const override
    {
        switch (c.type) {
        case FieldType::AutoInc:
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case FieldType::Integer:
            return QStringLiteral("INTEGER");
        case FieldType::Text:
            return QStringLiteral("TEXT COLLATE UNOCASE CHECK (length(\"%1\") <= %2)")
                .arg(c.name)
                .arg(c.size);
        case FieldType::Memo:
            return QStringLiteral("TEXT COLLATE UNOCASE");
        case FieldType::Money:
            return QStringLiteral("INTEGER");
        case FieldType::Double:
            return QStringLiteral("REAL");
        case FieldType::Date:
            return QStringLiteral("TEXT");
        case FieldType::Bool:
            return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
        case FieldType::Blob:
            return QStringLiteral("BLOB");
        }
        return QStringLiteral("TEXT");
    }

    QStringList schemaPrelude() const override { return {}; }
    QStringList afterTable(const TableDef&) const override { return {}; }

    bool hasTable(Database& db, const QString& table) override
    {
        return db.scalar(QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                                        "name = :t COLLATE NOCASE"),
                         {{QStringLiteral("t"), table}})
                   .toInt() == 1;
    }

    int schemaVersion(Database& db) override
    {
        return db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    }

    void setSchemaVersion(Database& db, int v) override
    {
        // PRAGMA takes no bound parameter; v is an integer of our own.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(int(v)));
    }

    void begin(Database& db) override { db.exec(QStringLiteral("BEGIN IMMEDIATE")); }

    void setBusyTimeout(Database& db, int milliseconds) override
    {
        // PRAGMA takes no bound parameter; the value is an integer of our own.
        db.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(std::max(0, milliseconds)));
    }

    QVariant bindable(const QVariant& value) const override { return value; }

    // The engine's refusals a user can cause, said in the user's words with what to do; the engine's
    // own text goes to the log. Anything else keeps the engine's text (a fault of the program).
    QString userMessage(const QSqlError& e) const override
    {
        const int code = e.nativeErrorCode().toInt();
        const QString engine = sqlError(e);
        switch (code & 0xff) {
        case SQLITE_CONSTRAINT:
            if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
                return dberrors::duplicateKey();
            if (code == SQLITE_CONSTRAINT_CHECK)
                return dberrors::textTooLong();
            if (code == SQLITE_CONSTRAINT_NOTNULL)
                return dberrors::missingValue();
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return dberrors::busy();
        case SQLITE_READONLY:
            return QStringLiteral(
                "El archivo es de solo lectura: no se guardó nada. Ábralo desde una carpeta en la "
                "que tenga permiso de escritura.");
        case SQLITE_FULL:
            return QStringLiteral(
                "El disco está lleno: no se guardó nada. Libere espacio e intente de nuevo.");
        case SQLITE_NOTADB:
            return QStringLiteral("El archivo no es una base de datos de Velmora.");
        case SQLITE_CORRUPT:
            return QStringLiteral("El archivo está dañado. Restaure una copia de respaldo.");
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            return QStringLiteral("No se pudo leer o escribir el archivo. Revise el disco o la red e intente "
                                  "de nuevo.");
        case SQLITE_ERROR:
            // SUM() over amounts too large for the 64-bit count.
            if (engine.contains(QLatin1String("integer overflow")))
                return numbers::outOfRangeMessage();
            break;
        default:
            break;
        }
        return engine;
    }

    bool isLocked(const DbError& e) const override
    {
        const int primary = e.engineCode() & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    }

    QString returning(const QString&) const override { return QString(); }
    QVariant insertedKey(QSqlQuery& insert) const override { return insert.lastInsertId(); }
    qlonglong lastAutoNumber(Database& db, const QString& table, const QString& keyColumn) override
    {
        const qlonglong top =
            db.scalar(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(name(keyColumn), name(table)))
                .toLongLong();
        const qlonglong given = db.scalar(QStringLiteral("select coalesce(max(seq), 0) from sqlite_sequence "
                                                         "where name = :t COLLATE NOCASE"),
                                          {{QStringLiteral("t"), table}})
                                    .toLongLong();
        return std::max(top, given);
    }

    QString daysBetween(const QString& fromExpr, const QString& toExpr) const override
    {
        return QStringLiteral("(julianday(%2) - julianday(%1))").arg(fromExpr, toExpr);
    }
    QString roundMoney(const QString& unitsExpr) const override
    {
        return QStringLiteral("roundm(%1)").arg(unitsExpr);
    }
    QString dayText(const QString& dateExpr) const override
    {
        return QStringLiteral("strftime('%d/%m/%Y', %1)").arg(dateExpr);
    }
    QString real(const QString& expr) const override { return QStringLiteral("CAST(%1 AS REAL)").arg(expr); }
    QString likeNoCase(const QString& textExpr, const QString& patternExpr) const override
    {
        return QStringLiteral("%1 like %2").arg(textExpr, patternExpr);
    }
    QString allDigits(const QString& textExpr, int count) const override
    {
        return QStringLiteral("%1 glob '%2'").arg(textExpr, QStringLiteral("[0-9]").repeated(count));
    }
    QString unchanged(const QString& column, FieldType, const QString& param) const override
    {
        // Binary: a change of letter case by another workstation is a change too.
        return QStringLiteral("%1 IS %2 COLLATE BINARY").arg(column, param);
    }
};

} // namespace

std::unique_ptr<SqlEngine> makeSqliteEngine()
{
    return std::make_unique<SqliteEngine>();
}

} // namespace velmora
