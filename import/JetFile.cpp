/*
 * Reads Access (Jet 4) database files through mdbtools. probe classifies a file from its header
 * and size before mdbtools opens it, and refusalMessage turns each refused kind into a Spanish
 * message. JetFile's constructor probes the file, opens it, reads the catalogue and keeps the
 * names of user tables. columns and readRows each open a table definition through Impl::openTable
 * and free it again. readRows cracks each fetched row itself to get null flags and field
 * positions, decodes fixed-size values straight from the page buffer, and passes each row's values
 * and the names of unreadable columns to the callback.
 */
#include "import/JetFile.h"

#include "data/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace velmora::jet {

namespace {

constexpr int Jet3PageSize = 2048;
constexpr int Jet4PageSize = 4096;
// Long texts and pictures are read through buffers of this size; a memo longer than this is
// reported as damaged rather than cut.
constexpr size_t BindSize = 1 << 20;
// A long value claiming more than this is taken for damage, not for a company logo or a note.
constexpr quint32 MaxLongValue = 64u << 20;
// The offset of a row inside its page; the two top bits are the row's flags.
constexpr int RowOffsetMask = 0x1fff;

// Reads four bytes as an unsigned little-endian number.
quint32 le32(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Maps mdbtools column types; readRows never reports an Other column as damaged when its value is
// missing.
ColumnType columnType(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
        return ColumnType::Bool;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return ColumnType::Integer;
    case MDB_MONEY:
        return ColumnType::Money;
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return ColumnType::Double;
    case MDB_DATETIME:
        return ColumnType::Date;
    case MDB_TEXT:
        return ColumnType::Text;
    case MDB_MEMO:
        return ColumnType::Memo;
    case MDB_BINARY:
    case MDB_OLE:
        return ColumnType::Binary;
    default:
        return ColumnType::Other;
    }
}

QString damagedMessage(const QString& path)
{
    return QStringLiteral("El archivo %1 está dañado o incompleto: no se puede leer como base de datos de "
                          "Access. No se importó nada.")
        .arg(nativePath(path));
}

} // namespace

// Checks the leading four bytes, the 16-byte signature and the number at 0x14. Version 0 is Jet 3
// with 2048-byte pages, 1 is Jet 4 with 4096-byte pages, 2 to 255 are newer formats, and larger
// values count as damage. A file that cannot be read, or whose head is shorter than 0x80 bytes, is
// NotJet.
Kind probe(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Kind::NotJet;
    const QByteArray head = f.read(Jet4PageSize);
    if (head.size() < 0x80 || !head.startsWith(QByteArray("\x00\x01\x00\x00", 4)))
        return Kind::NotJet;
    const QByteArray signature = head.mid(4, 16);
    if (signature == QByteArray("Standard ACE DB\0", 16))
        return Kind::Newer;
    if (signature != QByteArray("Standard Jet DB\0", 16))
        return Kind::NotJet;
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.constData());
    const quint32 version = le32(bytes + 0x14);
    if (version >= 2 && version <= 0xff)
        return Kind::Newer;
    if (version > 1)
        return Kind::Truncated;
    const qint64 pageSize = version == 0 ? Jet3PageSize : Jet4PageSize;
    // A whole file is whole pages, and even an empty database has its catalogue past page 2.
    if (f.size() % pageSize != 0 || f.size() < 3 * pageSize)
        return Kind::Truncated;
    if (version == 0)
        return Kind::Jet3;
    // The header from 0x18 on is masked with a fixed key stream; under the mask the encoding key of
    // a plain file is zero, so the stored bytes equal the mask.
    static const unsigned char plainKey[4] = {0xfb, 0x8a, 0xbc, 0x4e};
    if (std::memcmp(bytes + 0x3e, plainKey, 4) != 0)
        return Kind::Encoded;
    return Kind::Jet4;
}

// Empty only for Jet4, the one kind the constructor accepts.
QString refusalMessage(Kind kind, const QString& path)
{
    const QString file = nativePath(path);
    switch (kind) {
    case Kind::Jet4:
        return {};
    case Kind::NotJet:
        return QStringLiteral("El archivo %1 no es una base de datos de Access (Jet). No se importó nada.")
            .arg(file);
    case Kind::Truncated:
        return damagedMessage(path);
    case Kind::Jet3:
        return QStringLiteral(
                   "El archivo %1 tiene el formato de Access 97 o anterior (Jet 3). Solo se importan "
                   "bases de datos de Access 2000 (Jet 4): ábralo en Access, conviértalo a ese "
                   "formato e intente de nuevo. No se importó nada.")
            .arg(file);
    case Kind::Newer:
        return QStringLiteral(
                   "El archivo %1 tiene un formato de Access más nuevo (2007 o posterior, .accdb). "
                   "Solo se importan bases de datos de Access 2000 (Jet 4): guárdelo en ese formato "
                   "desde Access e intente de nuevo. No se importó nada.")
            .arg(file);
    case Kind::Encoded:
        return QStringLiteral(
                   "El archivo %1 está cifrado. Descífrelo en Access (Herramientas de base de datos) "
                   "e intente de nuevo. No se importó nada.")
            .arg(file);
    }
    // Reached only by a value outside the named kinds.
    return damagedMessage(path);
}

// Jet dates count days from 1899-12-30. For example, -1.25 gives whole -1 and a fraction of 0.25,
// that is 21600 seconds, so 1899-12-29 06:00. Magnitudes over 3e6 days, NaN and infinities give an
// invalid date.
QDateTime JetFile::dateFromJet(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return {};
    // The whole part is the day, the fraction the time of that day whatever the sign; seconds are
    // the finest the old program wrote.
    double whole = std::trunc(days);
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    // Rounding can reach a whole day: for example, a fraction of 0.9999999 rounds to 86400 seconds
    // and becomes midnight of the next day, away from zero.
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += days < 0 ? -1 : 1;
    }
    const QDate day = QDate(1899, 12, 30).addDays(qint64(whole));
    return QDateTime(day, QTime(0, 0).addSecs(int(seconds)));
}

// Owns the mdbtools handle, closed when the JetFile is destroyed.
struct JetFile::Impl
{
    QString path;
    MdbHandle* mdb = nullptr;
    QStringList tables;

    ~Impl()
    {
        if (mdb)
            mdb_close(mdb);
    }

    // The caller must free the returned definition with mdb_free_tabledef. When its columns cannot
    // be read, or their count is 0 or above MDB_MAX_COLS, it is freed here before throwing.
    MdbTableDef* openTable(const QString& name)
    {
        QByteArray utf8 = name.toUtf8();
        MdbTableDef* t = mdb_read_table_by_name(mdb, utf8.data(), MDB_TABLE);
        if (!t)
            throw DbError(
                QStringLiteral("No se puede leer la tabla %1 del archivo %2.").arg(name, nativePath(path)));
        if (!mdb_read_columns(t) || t->num_cols == 0 || t->num_cols > MDB_MAX_COLS) {
            mdb_free_tabledef(t);
            throw DbError(QStringLiteral("No se pueden leer las columnas de la tabla %1 del archivo %2.")
                              .arg(name, nativePath(path)));
        }
        return t;
    }
};

// Probing first means mdbtools only ever opens files classified as Jet 4. The bind size is set
// before any table is read.
JetFile::JetFile(const QString& path) : d(std::make_unique<Impl>())
{
    d->path = path;
    const Kind kind = probe(path);
    if (kind != Kind::Jet4)
        throw DbError(refusalMessage(kind, path));
    d->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!d->mdb)
        throw DbError(damagedMessage(path));
    mdb_set_bind_size(d->mdb, BindSize);
    if (!mdb_read_catalog(d->mdb, MDB_TABLE))
        throw DbError(damagedMessage(path));
    // Keeps only user tables of the catalogue, in catalogue order.
    for (unsigned i = 0; i < d->mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(d->mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            d->tables << QString::fromUtf8(entry->object_name);
    }
}

JetFile::~JetFile() = default;

QStringList JetFile::tables() const
{
    return d->tables;
}

// Matches names regardless of case.
bool JetFile::hasTable(const QString& name) const
{
    return d->tables.contains(name, Qt::CaseInsensitive);
}

QVector<Column> JetFile::columns(const QString& table)
{
    MdbTableDef* t = d->openTable(table);
    QVector<Column> out;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        // Text size is halved, as Jet 4 stores two bytes per character; other types report 0.
        out.append({QString::fromUtf8(c->name), columnType(c->col_type),
                    c->col_type == MDB_TEXT ? c->col_size / 2 : 0});
    }
    mdb_free_tabledef(t);
    return out;
}

void JetFile::readRows(const QString& table, const RowFn& row)
{
    MdbTableDef* t = d->openTable(table);
    // Frees the table definition on every exit, including an exception thrown from the callback.
    struct Free
    {
        MdbTableDef* t;
        ~Free() { mdb_free_tabledef(t); }
    } freeTable{t};

    MdbHandle* mdb = d->mdb;
    const unsigned n = t->num_cols;
    std::vector<MdbColumn*> cols(n);
    std::vector<std::vector<char>> buffers(n);
    for (unsigned i = 0; i < n; ++i) {
        cols[i] = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        const int type = cols[i]->col_type;
        // Texts come converted from the file's compressed or plain Unicode; pictures through the
        // long-value reader, which copies into the bound buffer.
        if (type == MDB_TEXT || type == MDB_MEMO || type == MDB_OLE) {
            // Texts, memos and OLE values are bound; the 16 extra bytes are slack past BindSize
            // for the library's writes.
            buffers[i].assign(BindSize + 16, 0);
            mdb_bind_column(t, int(i) + 1, buffers[i].data(), nullptr);
        }
    }
    std::vector<MdbField> fields(n);
    const int pageSize = int(mdb->fmt->pg_size);
    // Field positions from cracking are offsets into this page buffer, which holds the page of the
    // row just fetched.
    const auto* page = mdb->pg_buf;

    mdb_rewind_table(t);
    QVector<QVariant> values;
    values.resize(qsizetype(n));
    while (mdb_fetch_row(t)) {
        QStringList damaged;
        // The null flags: a bound value cannot tell an empty text from a null one.
        int start = 0;
        size_t size = 0;
        std::vector<bool> isNull(n, true);
        std::vector<int> fieldStart(n, 0), fieldSize(n, 0);
        // cur_row has already moved past the fetched row, hence the -1. The row offset is masked
        // to drop its flag bits. If the row cannot be found, every column stays null.
        if (mdb_find_row(mdb, int(t->cur_row) - 1, &start, &size) == 0 && size > 0) {
            const int cracked = mdb_crack_row(t, start & RowOffsetMask, size, fields.data());
            for (int k = 0; k < cracked && k < int(n); ++k) {
                const int c = fields[k].colnum;
                // Column numbers outside the table are ignored rather than indexed.
                if (c < 0 || c >= int(n))
                    continue;
                isNull[c] = fields[k].is_null;
                fieldStart[c] = fields[k].start;
                fieldSize[c] = fields[k].siz;
            }
        }
        for (unsigned i = 0; i < n; ++i) {
            MdbColumn* c = cols[i];
            const QString name = QString::fromUtf8(c->name);
            QVariant v;
            if (c->col_type == MDB_BOOL) {
                // A yes/no value lives in the null bit: set means yes.
                v = !isNull[i];
                values[int(i)] = v;
                continue;
            }
            if (isNull[i]) {
                values[int(i)] = QVariant();
                continue;
            }
            const int at = fieldStart[i];
            const int len = fieldSize[i];
            // For example, a field at 4090 with 8 bytes on a 4096-byte page is out of bounds; its
            // value stays invalid and the column is reported damaged.
            const bool inPage = at >= 0 && len >= 0 && at + len <= pageSize;
            auto fixed = [&](int bytes) { return inPage && len >= bytes; };
            switch (c->col_type) {
            case MDB_BYTE:
                if (fixed(1))
                    v = qint32(page[at]);
                break;
            case MDB_INT:
                if (fixed(2))
                    v = qint32(qint16(quint16(page[at]) | quint16(page[at + 1]) << 8));
                break;
            case MDB_LONGINT:
                if (fixed(4))
                    v = qint32(le32(page + at));
                break;
            case MDB_MONEY:
                if (fixed(8)) {
                    // Currency is a 64-bit count of ten-thousandths: taken as it is.
                    const quint64 lo = le32(page + at), hi = le32(page + at + 4);
                    v = qint64(lo | hi << 32);
                }
                break;
            case MDB_FLOAT:
                if (fixed(4)) {
                    float f;
                    std::memcpy(&f, page + at, 4);
                    v = double(f);
                }
                break;
            case MDB_DOUBLE:
                if (fixed(8)) {
                    double x;
                    std::memcpy(&x, page + at, 8);
                    v = x;
                }
                break;
            case MDB_DATETIME:
                if (fixed(8)) {
                    double x;
                    std::memcpy(&x, page + at, 8);
                    const QDateTime dt = dateFromJet(x);
                    if (dt.isValid())
                        v = dt;
                }
                break;
            case MDB_TEXT:
            case MDB_MEMO: {
                const char* text = buffers[i].data();
                const size_t textLen = strnlen(text, BindSize);
                // A text that fills the buffer to BindSize - 1 or more is taken as cut, left
                // invalid and reported damaged.
                if (textLen < BindSize - 1)
                    v = QString::fromUtf8(text, qsizetype(textLen));
                break;
            }
            case MDB_BINARY:
                if (inPage)
                    v = QByteArray(reinterpret_cast<const char*>(page + at), len);
                break;
            case MDB_OLE: {
                unsigned char head[MDB_MEMO_OVERHEAD];
                std::memcpy(head, buffers[i].data(), sizeof head);
                // The top two bits of the declared length are flags; the rest is the value's
                // length in bytes, and a length above MaxLongValue is left unread.
                const quint32 declared = le32(head) & 0x3fffffffu;
                if (declared > MaxLongValue)
                    break;
                QByteArray bytes;
                size_t got = mdb_ole_read(mdb, c, head, BindSize);
                bytes.append(buffers[i].data(), qsizetype(std::min(got, BindSize)));
                // The chain of pages is followed only as far as the declared length: a damaged
                // chain that loops ends there.
                while (got > 0 && quint32(bytes.size()) < declared) {
                    got = mdb_ole_read_next(mdb, c, head);
                    bytes.append(buffers[i].data(), qsizetype(std::min(got, BindSize)));
                }
                // Only a value of exactly the declared length is kept; a short or overlong chain
                // leaves it invalid.
                if (quint32(bytes.size()) == declared)
                    v = bytes;
                break;
            }
            default:
                break;
            }
            // A typed column whose value could not be decoded is named among the damaged columns,
            // and its value is passed as invalid.
            if (!v.isValid() && columnType(c->col_type) != ColumnType::Other)
                damaged << name;
            values[int(i)] = v;
        }
        // The callback's false stops reading; the remaining rows are skipped.
        if (!row(values, damaged))
            return;
    }
}

} // namespace velmora::jet
