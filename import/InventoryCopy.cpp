/*
 * Copies a whole inventory between an SQLite file and a server database. run resolves both sides
 * with place, opens the source and checks its schema version, then creates the target: an empty
 * server database through openServerTarget, or a new file under a temporary name beside the
 * target. Inside a snapshot of the source and one transaction of the target, it builds the schema
 * and copies each table with copyTable. copyTable converts values with storable, inserts them in
 * multi-row batches and records row counts and money sums in the summary. A file target is
 * checkpointed, closed and renamed into place last, and TempFiles deletes the temporary files on
 * any earlier exit.
 */
#include "import/InventoryCopy.h"

#include "data/Dates.h"
#include "data/Money.h"
#include "data/Schema.h"
#include "data/ServerConnection.h"
#include "data/SqlEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace velmora::inventorycopy {

namespace {

// Absolute path with the platform's separators, so messages and summaries name files the way the
// user sees them.
QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Where one side of the copy is, as the command line names it.
struct Place
{
    QString file; // an inventory file; empty for a server
    std::optional<ServerConnection> server;
    QString words; // how the summary and the messages name it
};

// A file that connections::isConnectionFile accepts is read as a server connection. Otherwise,
// text with '=' that names no existing path is parsed as a connection string. Anything else is an
// inventory file path. Server sides get the password from connections::rememberedPassword and are
// worded by describe().
Place place(const QString& given)
{
    const QFileInfo info(given);
    if (info.isFile() && connections::isConnectionFile(given)) {
        ServerConnection c = connections::read(given);
        c.password = connections::rememberedPassword(c);
        return {{}, c, c.describe()};
    }
    // A connection string names no file; a file of that name would be taken as the file.
    if (!info.exists() && given.contains(u'=')) {
        ServerConnection c = connections::parse(given);
        c.password = connections::rememberedPassword(c);
        return {{}, c, c.describe()};
    }
    return {given, std::nullopt, nativePath(given)};
}

// Removes the temporary file and the engine's files beside it unless the copy was completed.
struct TempFiles
{
    QString path;
    // Set only after the final rename succeeds, so the destructor never deletes the finished copy.
    bool keep = false;
    ~TempFiles()
    {
        if (keep || path.isEmpty())
            return;
        // The empty suffix removes the database file itself; the others are the names SQLite gives
        // its write-ahead log, shared-memory index and rollback journal beside it.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
    }
};

// Holds one consistent view of the source while it is read; writes nothing.
struct Snapshot
{
    Database& db;
    explicit Snapshot(Database& d) : db(d) { db.beginSnapshot(); }
    // The snapshot only reads, so rolling back discards nothing and also ends it when an exception
    // leaves the scope.
    ~Snapshot() { db.rollback(); }
};

// Describes a row by its key columns for error messages; for example, key {id} with value 7 gives
// "id=7", and several keys are joined by ", ". Values are taken by position, so the query must
// select the columns in t.columns order, as copyTable does.
QString keyText(const TableDef& t, const QSqlQuery& row)
{
    QStringList parts;
    for (const QString& k : t.key)
        for (int i = 0; i < t.columns.size(); ++i)
            if (t.columns[i].name == k)
                parts << QStringLiteral("%1=%2").arg(k, row.value(i).toString());
    return parts.join(QStringLiteral(", "));
}

// A value read from the source as the target stores it; a refusal says why it cannot be.
QVariant storable(const ColumnDef& c, const QVariant& v, QString& refusal)
{
    // Bool is handled before the null test, so a null yes/no is stored as 0 and any nonzero value
    // as 1.
    if (c.type == FieldType::Bool)
        return v.toLongLong() != 0 ? 1 : 0;
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (c.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong x = v.toLongLong(&ok);
        // The value is still returned when refused; copyTable throws on any refusal, so it is
        // never written.
        if (!ok || x < std::numeric_limits<qint32>::min() || x > std::numeric_limits<qint32>::max())
            refusal = QStringLiteral("%1 = %2 no es un número entero de 32 bits").arg(c.name, v.toString());
        return x;
    }
    case FieldType::Money: {
        bool ok = false;
        qlonglong units = 0;
        // A double counts only when finite, whole and under about 9.2e18 in magnitude, so
        // converting it to a 64-bit count cannot overflow. For example, 12500.0 gives 12500, while
        // 12500.5 or infinity is refused.
        if (v.typeId() == QMetaType::Double) {
            const double d = v.toDouble();
            ok = std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.2e18;
            units = ok ? qlonglong(d) : 0;
        } else {
            units = v.toLongLong(&ok);
        }
        if (!ok)
            refusal = QStringLiteral("%1 = %2 no es un importe").arg(c.name, v.toString());
        return units;
    }
    case FieldType::Double: {
        bool ok = false;
        const double x = v.toDouble(&ok);
        if (!ok || !std::isfinite(x))
            refusal = QStringLiteral("%1 = %2 no es un número").arg(c.name, v.toString());
        return x;
    }
    case FieldType::Date: {
        const QDateTime dt = dates::fromStored(v);
        // An unreadable date, or one outside what dates::isStorable accepts, is refused and
        // becomes null.
        if (!dt.isValid() || !dates::isStorable(dt.date())) {
            refusal = QStringLiteral("%1 = %2 no es una fecha").arg(c.name, v.toString());
            return QVariant();
        }
        return dates::toStored(dt);
    }
    case FieldType::Text:
    case FieldType::Memo:
        return v.toString();
    case FieldType::Blob: {
        const QByteArray bytes = v.toByteArray();
        // An empty picture stays empty, not missing.
        return bytes.isNull() ? QByteArray("", 0) : bytes;
    }
    // Already answered before the switch; listed so that every type has a case.
    case FieldType::Bool:
        break;
    }
    return v;
}

// Runs on either side, so the summary can set the source's sum beside the target's. coalesce makes
// an empty table sum to 0 rather than null.
qint64 sumOf(Database& db, const TableDef& t, const ColumnDef& c)
{
    // Names of our own schema table, never typed text.
    return db
        .scalar(QStringLiteral("select CAST(coalesce(sum(%1), 0) AS bigint) from %2")
                    .arg(db.name(c.name), db.name(t.name)))
        .toLongLong();
}

// Reads the source table in key order and inserts it into the target in batches. Progress is
// reported at the start, every 256 rows and at the end, and a false answer from progress throws
// ImportCancelled. After the rows, it moves autonumbers on, counts the target's rows and sums its
// money columns into ts.
void copyTable(Database& src, Database& dst, const TableDef& t, int index, int count,
               const ImportProgressFn& progress, TableSummary& ts)
{
    const auto report = [&](qint64 rows) {
        if (progress && !progress({t.name, index, count, rows}))
            throw ImportCancelled(cancelledMessage());
    };
    report(0);

    QStringList read, written, params;
    for (int i = 0; i < t.columns.size(); ++i) {
        read << src.name(t.columns[i].name);
        written << dst.name(t.columns[i].name);
        params << QStringLiteral("?");
    }
    QStringList order;
    for (const QString& k : t.key)
        order << src.name(k);
    QSqlQuery rows = src.exec(QStringLiteral("select %1 from %2 order by %3")
                                  .arg(read.join(u','), src.name(t.name), order.join(u',')));

    // Many rows per statement: a server answers each statement over the network, and its trigger
    // that keeps the numbering ahead runs once per statement. Well below both engines' limit of
    // parameters per statement.
    const int columns = int(t.columns.size());
    // Rows per statement keep rows × columns within 8000 parameters. For example, 12 columns gives
    // 666, clamped to 256 rows; 40 columns gives 200 rows of exactly 8000 parameters; more than
    // 8000 columns still gives 1.
    const int batch = std::clamp(8000 / columns, 1, 256);
    const QString tuple = u'(' + params.join(u',') + u')';
    // Builds an insert with n tuples of placeholders; a statement that fails to prepare throws
    // with the engine's own message.
    const auto prepared = [&](int n) {
        QStringList tuples;
        for (int i = 0; i < n; ++i)
            tuples << tuple;
        auto q = std::make_unique<QSqlQuery>(dst.connection());
        if (!q->prepare(QStringLiteral("insert into %1 (%2) values %3")
                            .arg(dst.name(t.name), written.join(u','), tuples.join(u','))))
            throw DbError(dst.engine().userMessage(q->lastError()));
        return q;
    };
    std::unique_ptr<QSqlQuery> full;
    QVariantList values;
    QString firstKey, lastKey;
    // The full-batch statement is prepared once and reused, while a shorter last batch gets a
    // statement prepared for exactly its rows. Values are bound by position in row-major order,
    // matching the tuples. A failure names the first and last keys of the failed batch.
    const auto flush = [&] {
        const int n = int(values.size()) / columns;
        if (n == 0)
            return;
        std::unique_ptr<QSqlQuery> partial;
        if (n == batch && !full)
            full = prepared(batch);
        QSqlQuery& insert = n == batch ? *full : *(partial = prepared(n));
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values[i]);
        if (!insert.exec())
            throw DbError(
                QStringLiteral("No se pueden copiar las filas %1 a %2 de %3: %4 No se escribió nada.")
                    .arg(firstKey, lastKey, t.name, dst.engine().userMessage(insert.lastError())));
        values.clear();
    };

    while (rows.next()) {
        ++ts.read;
        lastKey = keyText(t, rows);
        // The first key is taken at the first row of each batch, since values is emptied by every
        // flush.
        if (values.isEmpty())
            firstKey = lastKey;
        for (int i = 0; i < columns; ++i) {
            QString refusal;
            const QVariant v = storable(t.columns[i], rows.value(i), refusal);
            // One unstorable value stops the whole copy, and the transaction is left uncommitted.
            if (!refusal.isEmpty())
                throw DbError(QStringLiteral("No se puede copiar la fila %1 de %2: %3. No se escribió nada.")
                                  .arg(lastKey, t.name, refusal));
            values << dst.engine().bindable(v);
        }
        if (values.size() == qsizetype(batch) * columns)
            flush();
        if (ts.read % 256 == 0)
            report(ts.read);
    }
    // Writes the last, shorter batch, if any.
    flush();
    report(ts.read);

    // Numbering goes on from the source's last issued number, not from the highest value copied,
    // so numbers used by deleted rows are not given again.
    for (const ColumnDef& c : t.columns)
        if (c.type == FieldType::AutoInc)
            dst.moveAutoNumberPast(t.name, c.name, src.lastAutoNumber(t.name, c.name));
    // Counted in the target, not from rows inserted, and kept beside ts.read for the summary.
    ts.written = dst.scalar(QStringLiteral("select count(*) from %1").arg(dst.name(t.name))).toLongLong();
    for (const ColumnDef& c : t.columns)
        if (c.type == FieldType::Money)
            ts.money.append({c.name, sumOf(src, t, c), sumOf(dst, t, c)});
}

// Either way the source is opened through Database, so a file and a server are read by the same
// copy code.
void openSource(Database& src, const Place& from)
{
    if (from.server)
        src.openServer(*from.server);
    else
        src.open(from.file);
    // An older file is brought up to date when opened; one that could not be is not copied half-way.
    if (src.schemaVersion() != schema::Version)
        throw DbError(
            QStringLiteral("El inventario %1 no está al día con este programa. %2 No se copió nada.")
                .arg(from.words, src.upgradeNotice()));
}

// When createOnServer refuses a non-empty database, a probe tells the two cases apart. If the
// database opens as an inventory, the message says so; otherwise the server's own message is kept.
// Both throw TargetInUse.
void openServerTarget(Database& dst, const Place& to)
{
    try {
        dst.createOnServer(*to.server);
    } catch (const NotEmptyError& e) {
        bool inventory = false;
        {
            // Scoped so the probe's connection is closed before throwing.
            Database probe;
            try {
                probe.openServer(*to.server);
                inventory = true;
            } catch (const DbError&) {
            }
        }
        if (inventory)
            throw TargetInUse(
                QStringLiteral("La base de datos %1 ya tiene un inventario de Velmora: la copia "
                               "nunca escribe sobre un inventario. Use una base de datos vacía. "
                               "No se escribió nada.")
                    .arg(to.words));
        throw TargetInUse(e.message() + QStringLiteral(" No se escribió nada."));
    }
}

} // namespace

Mismatch::Mismatch(const ImportSummary& s)
    : DbError(QStringLiteral("La copia no coincide con el original; no se guardó nada.\n\n") + s.text()),
      summary(s)
{
}

QString cancelledMessage()
{
    return QStringLiteral("Copia cancelada: el destino quedó como estaba, no se escribió nada en él.");
}

ImportSummary run(const QString& source, const QString& target, const ImportProgressFn& progress)
{
    const Place from = place(source);
    const Place to = place(target);
    // Checked before anything is opened; the final rename would also refuse an existing file.
    if (!to.server && QFileInfo::exists(to.file))
        throw TargetInUse(QStringLiteral("Ya existe el archivo %1: la copia nunca escribe sobre un archivo "
                                         "existente. Elija otro nombre.")
                              .arg(to.words));

    Database src;
    openSource(src, from);

    ImportSummary summary;
    summary.operation = ImportSummary::Operation::Copy;
    summary.source = from.words;
    summary.target = to.words;

    TempFiles temp;
    Database dst;
    if (to.server) {
        openServerTarget(dst, to);
    } else {
        {
            // A name of our own beside the target, so the final rename stays on one disk.
            QTemporaryFile reserve(QFileInfo(to.file).absoluteDir().filePath(
                QStringLiteral(".%1.copiando-XXXXXX").arg(QFileInfo(to.file).fileName())));
            if (!reserve.open())
                throw DbError(QStringLiteral("No se puede escribir en la carpeta de %1: %2")
                                  .arg(to.words, reserve.errorString()));
            // The temporary file only reserves a unique name. The name is kept in temp.path, the
            // file is removed below, and the database is created fresh at that path.
            temp.path = reserve.fileName();
        }
        QFile::remove(temp.path);
        dst.create(temp.path);
    }

    {
        // Commit is reached only when every table was copied and the summary was complete. Leaving
        // earlier by an exception goes through the destructors of the transaction and the
        // snapshot.
        Snapshot still(src);
        Transaction tx(dst);
        schema::createTemplate(dst);
        const QVector<TableDef>& tables = schema::tables();
        for (int i = 0; i < tables.size(); ++i) {
            TableSummary ts;
            ts.table = tables[i].name;
            copyTable(src, dst, tables[i], i, int(tables.size()), progress, ts);
            summary.tables.append(ts);
        }
        // Checked before commit, so a difference in rows or sums leaves nothing committed.
        if (!summary.complete())
            throw Mismatch(summary);
        tx.commit();
    }
    src.close();
    // A server target has nothing to rename or clean.
    if (to.server)
        return summary;

    // Moves the write-ahead log into the main file, so the single renamed file holds every row;
    // the leftover -wal and -shm files are then removed.
    dst.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    dst.close();
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(temp.path + QLatin1String(suffix));
    // rename() never replaces an existing file: a target made meanwhile is kept.
    if (!QFile::rename(temp.path, to.file))
        throw DbError(
            QStringLiteral("No se pudo dar el nombre %1 a la copia; no se guardó nada.").arg(to.words));
    temp.keep = true;
    return summary;
}

} // namespace velmora::inventorycopy
