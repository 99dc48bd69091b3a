// Bringing old Jet inventories over: the reader on real Jet files of other programs, the import of
// a Velmora-shaped file checked against the generator's record, the refusals, cancel and fuzzing.
#include "data/Database.h"
#include "data/Dates.h"
#include "data/Passwords.h"
#include "data/Schema.h"
#include "import/JetFile.h"
#include "import/JetImport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

// VELMORA_JET_FIXTURES must expand to a string literal, because it is joined to "/" at compile
// time.
QString fixture(const QString& name)
{
    return QStringLiteral(VELMORA_JET_FIXTURES "/") + name;
}

// Returns the SHA-256 of the whole file, or an empty array when the file cannot be opened.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// QVERIFY returns from the function it is in, so on a failed open it leaves only this helper,
// which therefore has to stay void.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Default import options with the cost lowered to passwords::minimalCost(). Every import in these
// tests goes through it.
ImportOptions cheap()
{
    ImportOptions o;
    o.cost = passwords::minimalCost();
    return o;
}

// Money as the generator writes it, "1234.5678", in ten-thousandths.
qint64 units(const QString& text)
{
    // Traced: "1234.5678" has its dot at 4, the size is 9 and 9 - 5 = 4, so the result is
    // 12345678. "12.5" has its dot at 2 against 4 - 5 = -1, so it gives qint64's minimum, which
    // makes any compare against a real sum fail.
    const int dot = int(text.indexOf(u'.'));
    bool ok = false;
    const qint64 v = QString(text).remove(u'.').toLongLong(&ok);
    return ok && dot == text.size() - 5 ? v : std::numeric_limits<qint64>::min();
}

} // namespace

// Each private slot is a test function. A slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
class TstJetImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOtherProgramsFiles_data();
    void readsOtherProgramsFiles();
    void importMatchesGeneratorRecord();
    void rowsThatCannotBeStoredAreListed();
    void refusedFilesWriteNothing_data();
    void refusedFilesWriteNothing();
    void existingTargetIsNeverOverwritten();
    void cancelLeavesNoInventory();
    void proposedTargetNeverExists();
    void stripOleWrapper_data();
    void stripOleWrapper();
    void jetDates_data();
    void jetDates();
    void fuzzedCopiesNeverCrash();
};

// Each row gives a fixture file, a table, the expected number of rows in it, which row and column
// to look at, and the value expected there. A null QVariant means the value must be null.
void TstJetImport::readsOtherProgramsFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("expected");

    const QString v2000 = QStringLiteral("testV2000.mdb");
    QTest::newRow("text") << v2000 << "Table1" << 2 << 0 << "A" << QVariant(QStringLiteral("abcdefg"));
    QTest::newRow("byte") << v2000 << "Table1" << 2 << 0 << "C" << QVariant(2);
    QTest::newRow("int16") << v2000 << "Table1" << 2 << 0 << "D" << QVariant(222);
    QTest::newRow("long") << v2000 << "Table1" << 2 << 0 << "E" << QVariant(333333333);
    QTest::newRow("double") << v2000 << "Table1" << 2 << 0 << "F" << QVariant(444.555);
    QTest::newRow("date") << v2000 << "Table1" << 2 << 0 << "G"
                          << QVariant(QDateTime(QDate(1974, 9, 21), QTime(0, 0)));
    // Currency is expected as qint64. The test also checks the stored type, so the same number
    // read back as a double would fail.
    QTest::newRow("currency") << v2000 << "Table1" << 2 << 0 << "H" << QVariant(qint64(35000));
    QTest::newRow("yes") << v2000 << "Table1" << 2 << 0 << "I" << QVariant(true);
    QTest::newRow("no") << v2000 << "Table1" << 2 << 1 << "I" << QVariant(false);
    QTest::newRow("zero currency") << v2000 << "Table1" << 2 << 1 << "H" << QVariant(qint64(0));
    // The columns are found by name, so a removed column must not shift the values of the columns
    // after it.
    QTest::newRow("deleted column") << "delColTestV2000.mdb"
                                    << "Table1" << 2 << 1 << "data2" << QVariant(QStringLiteral("bar2"));
    QTest::newRow("after deleted column") << "delColTestV2000.mdb"
                                          << "Table1" << 2 << 1 << "id2" << QVariant(5);
    QTest::newRow("overflow row") << "overflowTestV2000.mdb"
                                  << "Table1" << 7 << 2 << "data1" << QVariant(QStringLiteral("row4col1"));
    QTest::newRow("overflow null") << "overflowTestV2000.mdb"
                                   << "Table1" << 7 << 0 << "data3" << QVariant();
    QTest::newRow("compressed unicode")
        << "testUnicodeCompV2003.mdb"
        << "Table" << 8 << 1 << "Unicode" << QVariant(QStringLiteral("ääkkösiä"));
    QTest::newRow("cyrillic") << "testUnicodeCompV2003.mdb"
                              << "Table" << 8 << 2 << "Unicode" << QVariant(QStringLiteral("Мир"));
}

// If the name appears more than once, the loop keeps the last match. Damaged cells only raise a
// warning, so they fail the test only through the comparison at the end.
void TstJetImport::readsOtherProgramsFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(int, rows);
    QFETCH(int, row);
    QFETCH(QString, column);
    QFETCH(QVariant, expected);

    jet::JetFile jet(fixture(file));
    QVERIFY(jet.hasTable(table));
    const QVector<jet::Column> cols = jet.columns(table);
    int index = -1;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].name == column)
            index = i;
    QVERIFY(index >= 0);
    QVector<QVector<QVariant>> read;
    jet.readRows(table, [&](const QVector<QVariant>& values, const QStringList& damaged) {
        if (!damaged.isEmpty())
            qWarning() << "damaged" << damaged;
        read.append(values);
        return true;
    });
    QCOMPARE(read.size(), rows);
    const QVariant got = read[row][index];
    QCOMPARE(got.isNull(), expected.isNull());
    if (!expected.isNull()) {
        // QVariant equality accepts an int against a qint64. This line makes the value come back
        // as LongLong exactly when the expected one is.
        QCOMPARE(got.typeId() == QMetaType::LongLong, expected.typeId() == QMetaType::LongLong);
        QCOMPARE(got, expected);
    }
}

// The import must finish complete, leave the source byte for byte the same by its hash, and leave
// nothing in the folder but the target, hidden files included. Each table in the generator's JSON
// record is then compared with the stored rows cell by cell.
void TstJetImport::importMatchesGeneratorRecord()
{
    QTemporaryDir dir;
    const QString source = fixture(QStringLiteral("inventario-jet4.edx"));
    const QByteArray before = fileHash(source);
    const QString target = dir.filePath(QStringLiteral("nuevo.edx"));
    QStringList tablesSeen;
    const ImportSummary summary = jetimport::run(
        source, target,
        [&](const ImportProgress& p) {
            // A table is recorded when the reported name changes. A table reported again after
            // another one would be counted twice, so the count of 14 also checks that the reports
            // for one table come together.
            if (tablesSeen.isEmpty() || tablesSeen.last() != p.table)
                tablesSeen << p.table;
            return true;
        },
        cheap());
    QVERIFY2(summary.complete(), qPrintable(summary.text()));
    QCOMPARE(fileHash(source), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("nuevo.edx")});

    const QJsonObject record =
        QJsonDocument::fromJson(readFile(fixture(QStringLiteral("inventario-jet4.json")))).object();
    QCOMPARE(record.size(), 14);
    QCOMPARE(tablesSeen.size(), 14);

    Database db;
    db.open(target);
    QCOMPARE(db.schemaVersion(), schema::Version);
    for (auto it = record.begin(); it != record.end(); ++it) {
        const TableDef* t = schema::table(it.key());
        QVERIFY2(t, qPrintable(it.key()));
        const QJsonArray rows = it.value().toArray();
        // Rows are matched on the text of the table's first key column. Duplicate values would
        // collapse in the hash, and the size check below would then fail.
        const QString key = t->key.first();

        // The summary's counts and sums are the generator's.
        const auto ts = std::find_if(summary.tables.begin(), summary.tables.end(),
                                     [&](const TableSummary& s) { return s.table == t->name; });
        QVERIFY(ts != summary.tables.end());
        QCOMPARE(ts->read, qint64(rows.size()));
        // Each money column's total, in ten-thousandths, is the sum of the record's non-null
        // values. Both the before and after totals must equal it.
        for (const MoneyTotal& m : ts->money) {
            qint64 sum = 0;
            for (const QJsonValue& r : rows)
                if (!r.toObject().value(m.column).isNull())
                    sum += units(r.toObject().value(m.column).toString());
            QCOMPARE(m.before, sum);
            QCOMPARE(m.after, sum);
        }

        QHash<QString, QSqlRecord> stored;
        QSqlQuery q = db.exec(QStringLiteral("select * from \"%1\"").arg(t->name));
        while (q.next())
            stored.insert(q.record().value(key).toString(), q.record());
        // An equal count, together with every record key being found, shows that stored rows and
        // record rows match one to one.
        QCOMPARE(stored.size(), rows.size());
        for (const QJsonValue& r : rows) {
            const QJsonObject o = r.toObject();
            const QString k = o.value(key).toVariant().toString();
            QVERIFY2(stored.contains(k), qPrintable(t->name + u' ' + k));
            const QSqlRecord& s = stored[k];
            for (const ColumnDef& c : t->columns) {
                const QJsonValue want = o.value(c.name);
                const QVariant got = s.value(c.name);
                const QString where = QStringLiteral("%1 %2 %3").arg(t->name, k, c.name);
                // A null Bool is not taken here. It falls to the Bool case, where toBool() of null
                // is false, so the stored value must be 0.
                if (want.isNull() && c.type != FieldType::Bool) {
                    QVERIFY2(got.isNull(),
                             qPrintable(where + QStringLiteral(" not null: ") + got.toString()));
                    continue;
                }
                switch (c.type) {
                case FieldType::Money:
                    QVERIFY2(got.toLongLong() == units(want.toString()), qPrintable(where));
                    break;
                case FieldType::Date:
                    QCOMPARE(got.toString(),
                             dates::toStored(QDateTime::fromString(want.toString(), Qt::ISODate)));
                    break;
                case FieldType::Bool:
                    QVERIFY2(got.toInt() == (want.toBool() ? 1 : 0), qPrintable(where));
                    break;
                case FieldType::AutoInc:
                case FieldType::Integer:
                    QVERIFY2(got.toLongLong() == want.toInteger(), qPrintable(where));
                    break;
                case FieldType::Double:
                    QVERIFY2(got.toDouble() == want.toDouble(), qPrintable(where));
                    break;
                case FieldType::Blob:
                    QCOMPARE(got.toByteArray(), QByteArray::fromBase64(want.toString().toLatin1()));
                    break;
                case FieldType::Text:
                case FieldType::Memo:
                    // Passwords are stored hashed, and this check relies on passwords::hash with
                    // this database reproducing the stored value exactly.
                    if (t->name == QLatin1String("USUARIOS") && c.name == QLatin1String("Contrasenia"))
                        QCOMPARE(got.toString(), passwords::hash(db, want.toString()));
                    else
                        QVERIFY2(got.toString() == want.toString(), qPrintable(where));
                    break;
                }
            }
        }
    }
    // The next autonumber follows the highest kept, gaps included.
    QCOMPARE(db.scalar(QStringLiteral("select seq from sqlite_sequence where name = 'DTRESP'")).toInt(),
             3000);
    QCOMPARE(
        db.scalar(QStringLiteral("select count(*) from DTRESP where CODDETALLE in (5, 6, 1500)")).toInt(), 0);
    // The saved query is there, and orphans are kept: a line whose classification is missing.
    QVERIFY(db.scalar(QStringLiteral("select count(*) from ParaDeprecb")).isValid());
    QVERIFY(db.scalar(QStringLiteral("select count(*) from DTRESP where CODCLASI = 'ZZZ'")).toInt() > 0);
    // Text compares without case, as in the old engine.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from EMPLEADOS where NOMBRE like :p"),
                       {{QStringLiteral("p"), QStringLiteral("núñez pérez%")}})
                 .toInt(),
             5);
}

// The import runs without a progress callback. The two rejected rows are listed in order, each
// with its table, key and a reason in Spanish.
void TstJetImport::rowsThatCannotBeStoredAreListed()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("nuevo.edx"));
    const ImportSummary summary =
        jetimport::run(fixture(QStringLiteral("rechazos-jet4.edx")), target, {}, cheap());
    QVERIFY(!summary.complete());
    QCOMPARE(summary.rejected.size(), 2);
    // The rejected key is "mob", while "MOB" stays stored below, so keys that differ only in case
    // are treated as the same key.
    QCOMPARE(summary.rejected[0].table, QStringLiteral("CLASIFICACIONES"));
    QCOMPARE(summary.rejected[0].key, QStringLiteral("CODIGO=mob"));
    QVERIFY(summary.rejected[0].reason.contains(QStringLiteral("misma clave")));
    QCOMPARE(summary.rejected[1].table, QStringLiteral("DTRESP"));
    QCOMPARE(summary.rejected[1].key, QStringLiteral("CODDETALLE=2"));
    QVERIFY(summary.rejected[1].reason.contains(QStringLiteral("1234567890.1234")));
    const QString text = summary.text();
    QVERIFY(text.contains(QStringLiteral("Filas que no se pudieron guardar (2)")));
    // 1234568652.6234 - 762.5000 = 1234567890.1234, the rejected COSTO. The before total still
    // includes the rejected row, while the after total holds only the rows kept.
    QVERIFY2(text.contains(QStringLiteral("DTRESP.COSTO: 1234568652.6234 / 762.5000  DIFERENTES")),
             qPrintable(text));
    // The rows that could be stored are, unchanged.
    Database db;
    db.open(target);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from DTRESP")).toInt(), 2);
    QCOMPARE(
        db.scalar(QStringLiteral("select CODIGO from CLASIFICACIONES where CLASIFICACION = 'Mobiliario'"))
            .toString(),
        QStringLiteral("MOB"));
}

// "20:03" overwrites the byte at decimal offset 20 with the hex byte 03. "13:414345" overwrites
// three bytes starting at offset 13. "cut:100000" keeps only the first 100000 bytes.
void TstJetImport::refusedFilesWriteNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("patch"); // "offset:hexbytes", or "cut:length"
    QTest::addColumn<QString>("message");

    QTest::newRow("another program's file")
        << "test2V2000.mdb" << QByteArray()
        << "no es un inventario de Velmora: le faltan las tablas UNIDADOP";
    QTest::newRow("jet 3") << "testV1997.mdb" << QByteArray() << "Access 97 o anterior (Jet 3)";
    QTest::newRow("newer access") << "delColTestV2000.mdb" << QByteArray("20:03")
                                  << "formato de Access más nuevo";
    QTest::newRow("ace signature") << "delColTestV2000.mdb" << QByteArray("13:414345")
                                   << "formato de Access más nuevo";
    QTest::newRow("encoded") << "delColTestV2000.mdb" << QByteArray("62:00") << "está cifrado";
    QTest::newRow("truncated") << "inventario-jet4.edx" << QByteArray("cut:100000") << "dañado o incompleto";
    QTest::newRow("not a database") << "SOURCES.md" << QByteArray() << "no es una base de datos de Access";
}

// The patched copy is written into a temporary folder, so the fixture itself is never changed. A
// patch replaces exactly as many bytes as it carries, so the file length stays the same.
void TstJetImport::refusedFilesWriteNothing()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, patch);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QByteArray bytes = readFile(fixture(file));
    if (patch.startsWith("cut:")) {
        bytes.truncate(patch.mid(4).toInt());
    } else if (!patch.isEmpty()) {
        const QList<QByteArray> parts = patch.split(':');
        const QByteArray with = QByteArray::fromHex(parts[1]);
        bytes.replace(parts[0].toInt(), with.size(), with);
    }
    const QString source = dir.filePath(QStringLiteral("viejo.edx"));
    writeFile(source, bytes);
    const QString target = dir.filePath(QStringLiteral("nuevo.edx"));
    // QFAIL returns rather than throws, so the catch below cannot hide an import that succeeded.
    try {
        jetimport::run(source, target, {}, cheap());
        QFAIL("the file was imported");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("No se importó nada.")), qPrintable(e.message()));
    }
    // Only the source may remain, unchanged, so a refused file leaves neither a target nor any
    // leftover file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("viejo.edx")});
    QCOMPARE(readFile(source), bytes);
}

// A target that is already there makes run throw DbError. Its content stays the same and no second
// file appears beside it.
void TstJetImport::existingTargetIsNeverOverwritten()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("nuevo.edx"));
    writeFile(target, "ocupado");
    QVERIFY_THROWS_EXCEPTION(
        DbError, jetimport::run(fixture(QStringLiteral("inventario-jet4.edx")), target, {}, cheap()));
    QCOMPARE(readFile(target), QByteArray("ocupado"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The callback returns false once DTRESP has read 1000 rows. More than 10 calls shows the cancel
// came after the import had made progress, and the empty folder shows no partial target is left.
void TstJetImport::cancelLeavesNoInventory()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("nuevo.edx"));
    int calls = 0;
    try {
        jetimport::run(
            fixture(QStringLiteral("inventario-jet4.edx")), target,
            [&](const ImportProgress& p) {
                ++calls;
                return !(p.table == QLatin1String("DTRESP") && p.rowsRead >= 1000);
            },
            cheap());
        QFAIL("not cancelled");
    } catch (const ImportCancelled& e) {
        QVERIFY(e.message().contains(QStringLiteral("cancelada")));
    }
    QVERIFY(calls > 10);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The name gets " (importado)" before the extension. When that name is taken too, a counter is
// added, starting at 2.
void TstJetImport::proposedTargetNeverExists()
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("Inventario 2014.edx"));
    writeFile(old, "x");
    QCOMPARE(QFileInfo(jetimport::proposedTarget(old)).fileName(),
             QStringLiteral("Inventario 2014 (importado).edx"));
    writeFile(dir.filePath(QStringLiteral("Inventario 2014 (importado).edx")), "x");
    QCOMPARE(QFileInfo(jetimport::proposedTarget(old)).fileName(),
             QStringLiteral("Inventario 2014 (importado 2).edx"));
}

// png is 36 bytes: an 8-byte signature, 20 filler bytes, "IEND" and 4 more bytes. bmp is 16 bytes,
// and its little-endian size field is 0x10, which is 16, its whole length. The wrapper is a
// four-byte header, 40 zero bytes and a class name.
void TstJetImport::stripOleWrapper_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("picture");

    const QByteArray png =
        QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(20, 'p') + "IEND" + QByteArray(4, 'c');
    const QByteArray bmp = "BM" + QByteArray("\x10\x00\x00\x00", 4) + QByteArray(10, 'b');
    const QByteArray ole = QByteArray("\x15\x1c\x2f\x00", 4) + QByteArray(40, '\0') + "Paint.Picture";
    // Encodes n as four bytes, least significant byte first.
    auto le = [](quint32 n) {
        return QByteArray(1, char(n & 0xff)) + char((n >> 8) & 0xff) + char((n >> 16) & 0xff) + char(n >> 24);
    };
    QTest::newRow("bare picture") << png << png;
    QTest::newRow("not a picture") << QByteArray("hola") << QByteArray("hola");
    // le(36) comes just before the 36-byte png, so the picture is cut out by that length and the
    // trailer is dropped.
    QTest::newRow("length before the picture") << ole + le(quint32(png.size())) + png + "trailer" << png;
    QTest::newRow("bitmap by its own size") << ole + bmp + "trailer" << bmp;
    QTest::newRow("png to its end chunk") << ole + png + "trailer" << png;
    // With no picture found, the stored bytes come back whole, as the two bare rows above also do.
    QTest::newRow("wrapper without a picture") << ole + "nada" << ole + "nada";
}

void TstJetImport::stripOleWrapper()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, picture);
    QCOMPARE(jetimport::stripOleWrapper(stored), picture);
}

void TstJetImport::jetDates_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("noon") << 41000.5 << QDateTime(QDate(2012, 4, 1), QTime(12, 0));
    QTest::newRow("before the zero, time counts forward")
        << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    QTest::newRow("rounds to the second")
        << 2.0 + 1.0 / 86400.0 - 1e-9 << QDateTime(QDate(1900, 1, 1), QTime(0, 0, 1));
    QTest::newRow("almost midnight is the next day")
        << 1.9999999999 << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    QTest::newRow("nonsense") << 1e300 << QDateTime();
}

void TstJetImport::jetDates()
{
    QFETCH(double, days);
    QFETCH(QDateTime, expected);
    QCOMPARE(jet::JetFile::dateFromJet(days), expected);
}

// Damaged copies of every fixture, made from a fixed seed: each is read whole or refused with a
// message, never a crash or a hang. A few go through the whole import.
void TstJetImport::fuzzedCopiesNeverCrash()
{
    const QStringList files{QStringLiteral("inventario-jet4.edx"), QStringLiteral("testV2000.mdb"),
                            QStringLiteral("overflowTestV2000.mdb"), QStringLiteral("delColTestV2000.mdb"),
                            QStringLiteral("testUnicodeCompV2003.mdb")};
    QVector<QByteArray> originals;
    for (const QString& f : files)
        originals << readFile(fixture(f));
    QTemporaryDir dir;
    QRandomGenerator rng(20261213);
    int refused = 0, read = 0;
    for (int round = 0; round < 150; ++round) {
        const int which = int(rng.bounded(quint32(files.size())));
        QByteArray bytes = originals[which];
        if (rng.bounded(3) == 0) {
            // Cut anywhere, or at a page boundary (which passes the size check).
            const qsizetype at = qsizetype(rng.bounded(quint32(bytes.size())));
            // Half of the cuts are rounded down to a multiple of 4096, so an offset of 10000 cuts
            // at 8192.
            bytes.truncate(rng.bounded(2) ? at : at / 4096 * 4096);
        } else {
            const int flips = 1 + int(rng.bounded(24));
            for (int i = 0; i < flips; ++i) {
                // Most flips land in the first pages, where the catalogue and table definitions are.
                const quint32 span = rng.bounded(2) ? quint32(std::min<qsizetype>(bytes.size(), 64 * 1024))
                                                    : quint32(bytes.size());
                const qsizetype at = qsizetype(rng.bounded(span));
                // Flips one of the eight bits of the chosen byte.
                bytes[at] = char(bytes[at] ^ (1 << rng.bounded(8)));
            }
        }
        const QString path = dir.filePath(QStringLiteral("copia-%1.edx").arg(round));
        writeFile(path, bytes);
        try {
            jet::JetFile jet(path);
            for (const QString& table : jet.tables()) {
                qint64 rows = 0;
                jet.columns(table);
                // Returning false at the 200000th row caps how long a damaged table can be read.
                jet.readRows(table,
                             [&](const QVector<QVariant>&, const QStringList&) { return ++rows < 200000; });
            }
            ++read;
            // Only copies of the first fixture, and only on every fifth round, go through the
            // whole import. It must either leave a target or throw DbError with none left.
            if (which == 0 && round % 5 == 0) {
                const QString target = dir.filePath(QStringLiteral("nuevo-%1.edx").arg(round));
                try {
                    jetimport::run(path, target, {}, cheap());
                    QVERIFY(QFileInfo::exists(target));
                } catch (const DbError&) {
                    QVERIFY(!QFileInfo::exists(target));
                }
            }
        } catch (const DbError& e) {
            QVERIFY(!e.message().isEmpty());
            ++refused;
        }
        // Each copy is removed once checked. Import targets stay in the temporary folder until it
        // is removed.
        QFile::remove(path);
    }
    // The counts are only printed and never asserted.
    qInfo() << "read" << read << "refused" << refused;
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstJetImport)
#include "tst_jet_import.moc"
