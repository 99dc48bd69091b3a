/*
 * Imports a Jet 4 inventory file into a new database at a path that must not exist yet. run first
 * lets plan match each schema table and column to the Jet file by case-insensitive name, and plan
 * refuses the whole file with one message that lists every missing table, missing column and wrong
 * type. It then builds the new database under a temporary name beside the target and copies every
 * row inside one transaction. convert turns each value into its stored form or gives the reason it
 * cannot be stored, and refused rows are kept in the ImportSummary with their key and reason,
 * together with read and written counts and money sums. Only after the commit and a WAL checkpoint
 * is the temporary file renamed to the target, and on any exception TempFiles deletes it.
 */
#include "import/JetImport.h"

#include "data/Dates.h"
#include "data/Money.h"
#include "data/Schema.h"
#include "import/JetFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cmath>
#include <optional>

namespace velmora {

namespace {

// The program's own settings table has no counterpart in the old files.
const QString SettingsTable = QStringLiteral("VELMORA_AJUSTES");

// Absolute path with the platform's separators, used in every message that names a file to the
// user.
QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString moneyText(qint64 units)
{
    return Money::fromUnits(units).toString();
}

// Decides which Jet column types may fill a schema field type. Double also accepts Integer, and
// Text and Memo accept either text kind, so a Jet memo may fill a schema text column; the length
// check in convert then applies.
bool compatible(FieldType target, jet::ColumnType source)
{
    using J = jet::ColumnType;
    switch (target) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return source == J::Integer;
    case FieldType::Text:
    case FieldType::Memo:
        return source == J::Text || source == J::Memo;
    case FieldType::Money:
        return source == J::Money;
    case FieldType::Double:
        return source == J::Double || source == J::Integer;
    case FieldType::Date:
        return source == J::Date;
    case FieldType::Bool:
        return source == J::Bool;
    case FieldType::Blob:
        return source == J::Binary;
    }
    return false;
}

// Spanish type name used in the wrong-type list of plan's refusal; Other and any unlisted value
// read as "desconocido".
QString typeName(jet::ColumnType t)
{
    switch (t) {
    case jet::ColumnType::Bool:
        return QStringLiteral("sí/no");
    case jet::ColumnType::Integer:
        return QStringLiteral("entero");
    case jet::ColumnType::Money:
        return QStringLiteral("moneda");
    case jet::ColumnType::Double:
        return QStringLiteral("número");
    case jet::ColumnType::Date:
        return QStringLiteral("fecha");
    case jet::ColumnType::Text:
        return QStringLiteral("texto");
    case jet::ColumnType::Memo:
        return QStringLiteral("memo");
    case jet::ColumnType::Binary:
        return QStringLiteral("binario");
    case jet::ColumnType::Other:
        break;
    }
    return QStringLiteral("desconocido");
}

// Joins with commas and " y " before the last item: {A, B, C} gives "A, B y C", {A} gives "A" and
// an empty list gives an empty string.
QString listText(const QStringList& items)
{
    if (items.size() <= 1)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" y ") + items.last();
}

// One schema table and where each of its columns sits in the Jet table.
struct TablePlan
{
    const TableDef* def;
    QString jetName;
    // In the plans that plan returns, every entry is a valid index, because a missing column (-1)
    // makes plan throw before returning.
    QVector<int> source; // per schema column, its index among the Jet columns
};

// Collects every problem before throwing, so the user sees all of them in one message and nothing
// is created on disk. jet.columns may also throw for a table whose definition cannot be read.
QVector<TablePlan> plan(jet::JetFile& jet, const QString& jetPath)
{
    QStringList missingTables, missingColumns, wrongTypes;
    QVector<TablePlan> plans;
    for (const TableDef& t : schema::tables()) {
        // The settings and the tables added by later versions of this program have no Jet counterpart.
        if (t.name.compare(SettingsTable, Qt::CaseInsensitive) == 0 || t.since > 1)
            continue;
        QString jetName;
        // If several Jet tables match ignoring case, the last one listed wins; columns are matched
        // the same way.
        for (const QString& name : jet.tables())
            if (name.compare(t.name, Qt::CaseInsensitive) == 0)
                jetName = name;
        if (jetName.isEmpty()) {
            missingTables << t.name;
            continue;
        }
        const QVector<jet::Column> cols = jet.columns(jetName);
        TablePlan p{&t, jetName, {}};
        for (const ColumnDef& c : t.columns) {
            int found = -1;
            for (int i = 0; i < cols.size(); ++i)
                if (cols[i].name.compare(c.name, Qt::CaseInsensitive) == 0)
                    found = i;
            if (found < 0)
                missingColumns << t.name + u'.' + c.name;
            else if (!compatible(c.type, cols[found].type))
                wrongTypes << QStringLiteral("%1.%2 (%3)").arg(t.name, c.name, typeName(cols[found].type));
            // Appended even when the column is missing, so that source stays parallel to
            // t.columns; the missing column then makes plan throw below.
            p.source.append(found);
        }
        plans.append(p);
    }
    if (!missingTables.isEmpty() || !missingColumns.isEmpty() || !wrongTypes.isEmpty()) {
        QStringList parts;
        if (!missingTables.isEmpty())
            parts << (missingTables.size() == 1 ? QStringLiteral("le falta la tabla %1")
                                                : QStringLiteral("le faltan las tablas %1"))
                         .arg(listText(missingTables));
        if (!missingColumns.isEmpty())
            parts << (missingColumns.size() == 1 ? QStringLiteral("le falta la columna %1")
                                                 : QStringLiteral("le faltan las columnas %1"))
                         .arg(listText(missingColumns));
        if (!wrongTypes.isEmpty())
            parts << QStringLiteral("tienen otro tipo de datos las columnas %1").arg(listText(wrongTypes));
        throw DbError(QStringLiteral("El archivo %1 no es un inventario de Velmora: %2. No se importó nada.")
                          .arg(nativePath(jetPath), parts.join(QStringLiteral("; "))));
    }
    return plans;
}

// The value as the new file stores it, or the reason it cannot be stored as it stands.
struct Converted
{
    QVariant value;
    // Empty when value can be bound as it stands; otherwise the row is not inserted and this text
    // becomes its reason.
    QString refusal;
};

// Returns either the value ready to bind or a refusal. Bool is handled before the null check, so a
// null Jet bool is stored as 0. Money is kept in ten-thousandths and refused outside
// ±MaxStoredUnits. Doubles must be finite, dates must pass dates::isStorable, and only Text (not
// Memo) is limited to c.size characters. The USUARIOS password is replaced by its hash, and the
// DATOS logo has its OLE wrapper removed.
Converted convert(Database& db, const TableDef& t, const ColumnDef& c, const QVariant& v)
{
    if (c.type == FieldType::Bool)
        return {v.toBool() ? 1 : 0, {}};
    if (v.isNull() || !v.isValid())
        return {QVariant(), {}};
    switch (c.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        // Integers are read through toInt, so the value is taken as 32 bits before it is widened
        // for binding.
        return {qlonglong(v.toInt()), {}};
    case FieldType::Money: {
        const qint64 units = v.toLongLong();
        if (units > Money::MaxStoredUnits || units < -Money::MaxStoredUnits)
            return {
                {},
                QStringLiteral("%1 = %2 pasa del importe máximo que admite el programa (999,999,999.9999)")
                    .arg(c.name, moneyText(units))};
        return {qlonglong(units), {}};
    }
    case FieldType::Double: {
        const double x = v.toDouble();
        if (!std::isfinite(x))
            return {{}, QStringLiteral("%1 no es un número").arg(c.name)};
        return {x, {}};
    }
    case FieldType::Date: {
        const QDateTime dt = v.toDateTime();
        if (!dates::isStorable(dt.date()))
            return {{}, QStringLiteral("%1 no es una fecha entre los años 100 y 9999").arg(c.name)};
        return {dates::toStored(dt), {}};
    }
    case FieldType::Text:
    case FieldType::Memo: {
        const QString s = v.toString();
        if (t.name == QLatin1String("USUARIOS") && c.name == QLatin1String("Contrasenia")) {
            // The login finds users by the hash of the typed text, never by the text itself.
            if (s.size() > passwords::MaxLength)
                return {{},
                        QStringLiteral("la contraseña tiene más de %1 caracteres").arg(passwords::MaxLength)};
            return {passwords::hash(db, s), {}};
        }
        // Length is counted in QString units; for example, a 12-character name in a Text column of
        // size 10 is refused as "tiene 12 caracteres y la columna admite 10".
        if (c.type == FieldType::Text && s.size() > c.size)
            return {{},
                    QStringLiteral("%1 tiene %2 caracteres y la columna admite %3")
                        .arg(c.name)
                        .arg(s.size())
                        .arg(c.size)};
        return {s, {}};
    }
    case FieldType::Blob: {
        const QByteArray bytes = v.toByteArray();
        if (t.name == QLatin1String("DATOS") && c.name == QLatin1String("LOGO"))
            return {jetimport::stripOleWrapper(bytes), {}};
        return {bytes, {}};
    }
    // Bool already returned above; the case is only here so the switch names every field type.
    case FieldType::Bool:
        break;
    }
    return {v, {}};
}

// Builds "name=value" for each key column in key order from the raw Jet values, with nulls shown
// as "(vacío)"; for example, a key Codigo with value 12 gives "Codigo=12".
QString keyText(const TablePlan& p, const QVector<QVariant>& values)
{
    QStringList parts;
    for (const QString& k : p.def->key) {
        for (int i = 0; i < p.def->columns.size(); ++i) {
            if (p.def->columns[i].name != k)
                continue;
            const QVariant v = values.value(p.source[i]);
            parts << QStringLiteral("%1=%2").arg(k, v.isNull() ? QStringLiteral("(vacío)") : v.toString());
        }
    }
    return parts.join(QStringLiteral(", "));
}

// Why the engine refused a row, in the user's words where the cause is one a file can have.
QString engineRefusal(const QSqlError& e)
{
    // The native code is compared with SQLite's extended constraint codes; any other error falls
    // back to the engine's own text.
    const int code = e.nativeErrorCode().toInt();
    if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE)
        return QStringLiteral(
            "ya hay otra fila con la misma clave (las mayúsculas y minúsculas no se distinguen)");
    if (code == SQLITE_CONSTRAINT_CHECK)
        return QStringLiteral("un texto es más largo de lo que admite su columna");
    return e.databaseText();
}

// Removes the temporary file and the engine's files beside it unless the import was completed.
struct TempFiles
{
    // Stays empty until a name is reserved, so the destructor does nothing when the reservation
    // itself fails.
    QString path;
    bool keep = false;
    ~TempFiles()
    {
        if (keep || path.isEmpty())
            return;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
    }
};

// Little-endian 32-bit read at offset at; callers must make sure at + 4 does not pass the end of
// b. For example, bytes 10 00 00 00 give 16.
quint32 le32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

} // namespace

ImportCancelled::ImportCancelled()
    : DbError(QStringLiteral("Importación cancelada: no se creó ningún inventario."))
{
}

ImportCancelled::ImportCancelled(const QString& message) : DbError(message) {}

// tableIndex counts from zero, so the first of five tables shows "(1 de 5)".
QString ImportProgress::label() const
{
    return QStringLiteral("Leyendo la tabla %1 (%2 de %3): %4 filas")
        .arg(table)
        .arg(tableIndex + 1)
        .arg(tableCount)
        .arg(rowsRead);
}

// False as soon as any row was refused, any table wrote fewer rows than it read, or any money
// column's sum differs between file and database.
bool ImportSummary::complete() const
{
    if (!rejected.isEmpty())
        return false;
    for (const TableSummary& t : tables) {
        if (t.read != t.written)
            return false;
        for (const MoneyTotal& m : t.money)
            if (m.before != m.after)
                return false;
    }
    return true;
}

// Copy operations print the stored paths while imports print native paths. The negative width
// left-aligns the table name in 16 characters and the counts are right-aligned in 9; each
// differing money sum is flagged "DIFERENTES".
QString ImportSummary::text() const
{
    QStringList lines;
    if (operation == Operation::Copy) {
        lines << QStringLiteral("Copia de %1").arg(source);
        lines << QStringLiteral("en %1").arg(target);
    } else {
        lines << QStringLiteral("Importación de %1").arg(nativePath(source));
        lines << QStringLiteral("en %1").arg(nativePath(target));
    }
    lines << QString();
    lines << QStringLiteral("%1 %2 %3")
                 .arg(QStringLiteral("Tabla"), -16)
                 .arg(QStringLiteral("Leídas"), 9)
                 .arg(QStringLiteral("Escritas"), 9);
    for (const TableSummary& t : tables)
        lines << QStringLiteral("%1 %2 %3").arg(t.table, -16).arg(t.read, 9).arg(t.written, 9);
    lines << QString();
    lines << QStringLiteral("Sumas de dinero (leídas / escritas):");
    for (const TableSummary& t : tables)
        for (const MoneyTotal& m : t.money)
            lines << QStringLiteral("%1.%2: %3 / %4%5")
                         .arg(t.table, m.column, moneyText(m.before), moneyText(m.after),
                              m.before == m.after ? QString() : QStringLiteral("  DIFERENTES"));
    lines << QString();
    if (rejected.isEmpty()) {
        lines << QStringLiteral("Se guardaron todas las filas.");
    } else {
        lines << QStringLiteral("Filas que no se pudieron guardar (%1):").arg(rejected.size());
        for (const RejectedRow& r : rejected)
            lines << QStringLiteral("%1 %2: %3").arg(r.table, r.key, r.reason);
    }
    return lines.join(u'\n');
}

namespace jetimport {

bool isJetFile(const QString& path)
{
    // True for every Jet or ACE signature, including Truncated, Jet3, Newer and Encoded, so a true
    // result does not mean the file can be read; the JetFile constructor refuses those kinds.
    return jet::probe(path) != jet::Kind::NotJet;
}

// Returns the first name that does not exist yet: "stock.mdb" gives "stock (importado).edx", then
// "stock (importado 2).edx", and so on.
QString proposedTarget(const QString& jetPath)
{
    const QFileInfo info(jetPath);
    const QDir dir = info.absoluteDir();
    const QString base = info.completeBaseName();
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("%1 (importado).edx").arg(base)
                                    : QStringLiteral("%1 (importado %2).edx").arg(base).arg(n);
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path))
            return path;
    }
}

// Returns the input unchanged unless it starts with the wrapper header and an image signature is
// found. Otherwise it cuts out the image, taking its length from, in order, the 4-byte length
// before it, the BM header's size field, or the end of the PNG's IEND chunk, and failing those the
// rest of the bytes.
QByteArray stripOleWrapper(const QByteArray& bytes)
{
    // Access wraps an embedded file in an OLE object whose header starts with 0x1C15.
    if (bytes.size() < 4 || quint8(bytes[0]) != 0x15 || quint8(bytes[1]) != 0x1c)
        return bytes;
    const QByteArray signatures[] = {QByteArray("\x89PNG\r\n\x1a\n", 8),
                                     QByteArray("\xff\xd8\xff", 3),
                                     QByteArray("GIF87a"),
                                     QByteArray("GIF89a"),
                                     QByteArray("BM"),
                                     QByteArray("II*\0", 4),
                                     QByteArray("MM\0*", 4)};
    qsizetype start = -1;
    for (const QByteArray& s : signatures) {
        // The search starts after the 4-byte header, and the earliest signature found across all
        // kinds is taken as the image start.
        const qsizetype at = bytes.indexOf(s, 4);
        if (at >= 0 && (start < 0 || at < start))
            start = at;
    }
    if (start < 0)
        return bytes;
    const qsizetype rest = bytes.size() - start;
    // The embedded file is preceded by its length in both the package and the picture forms.
    if (start >= 4) {
        const quint32 declared = le32(bytes, start - 4);
        // Used only when it is nonzero and fits within the bytes left; otherwise the later rules
        // decide.
        if (declared > 0 && declared <= quint32(rest))
            return bytes.mid(start, declared);
    }
    if (bytes.mid(start, 2) == "BM" && rest >= 6) {
        // A BM image stores its own total size at offset 2 from its start.
        const quint32 size = le32(bytes, start + 2);
        if (size > 0 && size <= quint32(rest))
            return bytes.mid(start, size);
    }
    if (bytes.at(start) == '\x89') {
        const qsizetype end = bytes.indexOf("IEND", start);
        // The 4-byte chunk type is followed by a 4-byte CRC, so the image ends 8 bytes after the
        // start of "IEND".
        if (end >= 0 && end + 8 <= bytes.size())
            return bytes.mid(start, end + 8 - start);
    }
    return bytes.mid(start);
}

// Opens and checks the Jet file and checks the target before creating anything. It copies all
// tables in one transaction and renames the finished file to targetPath only at the end. Progress,
// cancellation, an overflowing money sum or any DbError leave no target file behind.
ImportSummary run(const QString& jetPath, const QString& targetPath, const ImportProgressFn& progress,
                  const ImportOptions& options)
{
    jet::JetFile jet(jetPath);
    if (QFileInfo::exists(targetPath))
        throw DbError(QStringLiteral("Ya existe el archivo %1: la importación nunca escribe sobre un archivo "
                                     "existente. Elija otro nombre.")
                          .arg(nativePath(targetPath)));
    // Planned before any temporary file exists, so a schema mismatch leaves nothing on disk.
    const QVector<TablePlan> plans = plan(jet, jetPath);

    ImportSummary summary;
    summary.source = QFileInfo(jetPath).absoluteFilePath();
    summary.target = QFileInfo(targetPath).absoluteFilePath();

    // A name of our own beside the target, so the final rename stays on one disk.
    TempFiles temp;
    {
        // QTemporaryFile only picks a unique name here; the file is removed again so that
        // db.create starts from nothing.
        QTemporaryFile reserve(
            QFileInfo(targetPath)
                .absoluteDir()
                .filePath(QStringLiteral(".%1.importando-XXXXXX").arg(QFileInfo(targetPath).fileName())));
        if (!reserve.open())
            throw DbError(QStringLiteral("No se puede escribir en la carpeta de %1: %2")
                              .arg(nativePath(targetPath), reserve.errorString()));
        temp.path = reserve.fileName();
    }
    QFile::remove(temp.path);

    {
        // Scoped so the connection is closed before the file is renamed.
        Database db;
        db.create(temp.path);
        schema::createTemplate(db);
        {
            // Committed in its own transaction before the copy transaction opens; convert later
            // hashes USUARIOS passwords through db.
            Transaction tx(db);
            passwords::initialize(db, options.cost);
            tx.commit();
        }

        // A single transaction for all tables; an exception from any table leaves it uncommitted,
        // and TempFiles then deletes the file.
        Transaction tx(db);
        for (int ti = 0; ti < plans.size(); ++ti) {
            const TablePlan& p = plans[ti];
            const TableDef& t = *p.def;
            TableSummary ts;
            ts.table = t.name;
            // Schema column indexes of the money columns, parallel to ts.money.
            QVector<int> moneyColumns;
            for (int i = 0; i < t.columns.size(); ++i)
                if (t.columns[i].type == FieldType::Money) {
                    moneyColumns << i;
                    ts.money.append({t.columns[i].name, 0, 0});
                }

            QStringList names, params;
            for (int i = 0; i < t.columns.size(); ++i) {
                names << QStringLiteral("\"%1\"").arg(t.columns[i].name);
                params << QStringLiteral(":p%1").arg(i);
            }
            QSqlQuery insert(db.connection());
            if (!insert.prepare(QStringLiteral("insert into \"%1\" (%2) values (%3)")
                                    .arg(t.name, names.join(u','), params.join(u','))))
                throw DbError(insert.lastError().databaseText());

            // A false return from progress throws ImportCancelled, which leaves readRows and the
            // whole import.
            const auto report = [&](qint64 rows) {
                if (progress && !progress({t.name, ti, int(plans.size()), rows}))
                    throw ImportCancelled();
            };
            report(0);
            jet.readRows(p.jetName, [&](const QVector<QVariant>& values, const QStringList& damaged) {
                ++ts.read;
                // Sums are taken from the raw Jet values before conversion, so a refused row still
                // counts in before and makes the table's sums differ. An overflowing sum stops the
                // whole import.
                for (int m = 0; m < moneyColumns.size(); ++m) {
                    const QVariant v = values.value(p.source[moneyColumns[m]]);
                    if (!v.isNull() &&
                        __builtin_add_overflow(ts.money[m].before, v.toLongLong(), &ts.money[m].before))
                        throw DbError(QStringLiteral("La suma de %1.%2 del archivo pasa del rango de los "
                                                     "importes. No se importó nada.")
                                          .arg(t.name, ts.money[m].column));
                }
                QString refusal;
                if (!damaged.isEmpty())
                    refusal =
                        QStringLiteral("no se pudo leer %1 del archivo (dañado)").arg(listText(damaged));
                // Stops at the first refusal; later columns are then not converted and the row is
                // not executed.
                for (int i = 0; i < t.columns.size() && refusal.isEmpty(); ++i) {
                    const Converted c = convert(db, t, t.columns[i], values.value(p.source[i]));
                    if (!c.refusal.isEmpty())
                        refusal = c.refusal;
                    else
                        insert.bindValue(QStringLiteral(":p%1").arg(i), c.value);
                }
                if (refusal.isEmpty()) {
                    if (insert.exec())
                        ++ts.written;
                    else
                        refusal = engineRefusal(insert.lastError());
                }
                if (!refusal.isEmpty())
                    summary.rejected.append({t.name, keyText(p, values), refusal});
                // Reports progress every 256 rows, and once more after the table with the final
                // count.
                if (ts.read % 256 == 0)
                    report(ts.read);
                return true;
            });
            report(ts.read);
            // The after sums are read back from the written table; coalesce turns an empty or
            // all-null column into 0, matching a before sum that skipped nulls.
            for (MoneyTotal& m : ts.money)
                m.after =
                    db.scalar(
                          QStringLiteral("select coalesce(sum(\"%1\"), 0) from \"%2\"").arg(m.column, t.name))
                        .toLongLong();
            summary.tables.append(ts);
        }
        tx.commit();
        // Truncating the WAL moves its content into the main file, so the -wal and -shm files can
        // be deleted before the rename.
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(temp.path + QLatin1String(suffix));
    // rename() never replaces an existing file: a target made meanwhile is kept.
    if (!QFile::rename(temp.path, targetPath))
        throw DbError(
            QStringLiteral("No se pudo dar el nombre %1 al inventario importado; no se guardó nada.")
                .arg(nativePath(targetPath)));
    // Only a successful rename keeps the file; every earlier exit deletes it.
    temp.keep = true;
    return summary;
}

} // namespace jetimport
} // namespace velmora
