/*
 * Stores each row as one run of tagged cells and decodes cells back into QVariants only when they
 * are read. encodeCell turns a QVariant into a tag byte plus its payload, and RowWriter appends
 * the same tagged forms straight from raw values, so rows built either way decode alike. Reading
 * always starts at the beginning of a row: row() decodes every cell, while cell() and isNull()
 * step over earlier cells by reading only their tags and lengths. Integers are zigzag varints, so
 * small values of either sign take few bytes.
 */
#include "data/RowStore.h"

#include <QDataStream>
#include <QIODevice>

#include <cstring>

namespace velmora {

namespace {

// One tag byte per cell, then its bytes.
enum Tag : quint8
{
    Null = 0,  // + the type id (varint)
    Int32 = 1, // + zigzag varint
    Int64 = 2, // + zigzag varint
    Real = 3,  // + 8 bytes
    Text = 4,  // + length (varint) + UTF-8
    Bytes = 5, // + length (varint) + bytes
    False = 6,
    True = 7,
    Other = 8 // + length (varint) + the value through QDataStream
};

// Base-128, low seven bits first, with the high bit set on every byte but the last. For example,
// 300 is written as 0xAC (0x2C with the high bit) and then 0x02.
void putVarint(QByteArray& out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char(quint8(v) | 0x80));
        v >>= 7;
    }
    out.append(char(quint8(v)));
}

// Reverses putVarint and leaves p just past the bytes it read: 0xAC, 0x02 gives 0x2C | (2 << 7) =
// 300. It stops at the first byte whose high bit is clear.
quint64 getVarint(const char*& p)
{
    quint64 v = 0;
    int shift = 0;
    for (;;) {
        const quint8 b = quint8(*p++);
        v |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}

quint64 zigzag(qint64 v)
{
    // Maps signed values to unsigned ones so that small magnitudes stay small: 0→0, -1→1, 1→2,
    // -2→3. v >> 63 is all ones for a negative v, so the XOR flips the doubled value.
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

qint64 unzigzag(quint64 v)
{
    // For example, 3 gives 3 >> 1 = 1, and because the low bit is set, 1 is XORed with all ones,
    // which yields -2.
    return qint64(v >> 1) ^ -qint64(v & 1);
}

// Text, Bytes and Other share this layout: the tag, the length as a varint, then the raw bytes.
void putBytes(QByteArray& out, Tag tag, const QByteArray& bytes)
{
    out.append(char(tag));
    putVarint(out, quint64(bytes.size()));
    out.append(bytes);
}

// Moves past one cell.
void skip(const char*& p)
{
    // False and True carry no payload, so the default case returns once their tag has been read.
    switch (quint8(*p++)) {
    case Null:
    case Int32:
    case Int64:
        getVarint(p);
        return;
    case Real:
        p += 8;
        return;
    case Text:
    case Bytes:
    case Other: {
        const quint64 n = getVarint(p);
        p += n;
        return;
    }
    default:
        return;
    }
}

QVariant decode(const char*& p)
{
    switch (quint8(*p++)) {
    case Null:
        // The stored type id rebuilds a typed null, so a null integer column still reports its
        // type after the round trip.
        return QVariant(QMetaType(int(getVarint(p))));
    case Int32:
        return QVariant(int(unzigzag(getVarint(p))));
    case Int64:
        return QVariant(qlonglong(unzigzag(getVarint(p))));
    case Real: {
        double d;
        // memcpy is used because p need not be aligned for a double. The 8 bytes are in host
        // order, as real() and encodeCell wrote them.
        std::memcpy(&d, p, sizeof d);
        p += 8;
        return QVariant(d);
    }
    case Text: {
        const qsizetype n = qsizetype(getVarint(p));
        const QString s = QString::fromUtf8(p, n);
        p += n;
        return QVariant(s);
    }
    case Bytes: {
        const qsizetype n = qsizetype(getVarint(p));
        QByteArray b(p, n);
        p += n;
        return QVariant(b);
    }
    case False:
        return QVariant(false);
    case True:
        return QVariant(true);
    case Other: {
        const qsizetype n = qsizetype(getVarint(p));
        // fromRawData avoids a copy. The stream only reads while this call runs, and the row's
        // bytes outlive it.
        QByteArray b = QByteArray::fromRawData(p, n);
        p += n;
        QDataStream in(b);
        QVariant v;
        in >> v;
        return v;
    }
    default:
        return {};
    }
}

// One cell of encode().
void encodeCell(QByteArray& out, const QVariant& v)
{
    // A null of any type, a null QString included, is kept as a Null tag plus its type id. A
    // negative id is written as 0.
    if (v.isNull()) {
        out.append(char(Null));
        putVarint(out, quint64(v.typeId() < 0 ? 0 : v.typeId()));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
        out.append(char(Int32));
        putVarint(out, zigzag(v.toInt()));
        return;
    case QMetaType::LongLong:
        out.append(char(Int64));
        putVarint(out, zigzag(v.toLongLong()));
        return;
    case QMetaType::Double: {
        out.append(char(Real));
        const double d = v.toDouble();
        out.append(reinterpret_cast<const char*>(&d), sizeof d);
        return;
    }
    case QMetaType::QString: {
        const QString s = v.toString();
        // Text that UTF-8 cannot carry back unchanged (a lone surrogate) is kept as it is.
        const QByteArray utf8 = s.toUtf8();
        // A string that changes on a UTF-8 round trip falls through to Other, where QDataStream
        // keeps its UTF-16 exactly.
        if (QString::fromUtf8(utf8) == s) {
            putBytes(out, Text, utf8);
            return;
        }
        break;
    }
    case QMetaType::QByteArray:
        putBytes(out, Bytes, v.toByteArray());
        return;
    case QMetaType::Bool:
        out.append(char(v.toBool() ? True : False));
        return;
    default:
        break;
    }
    // Every type without a tag of its own, as well as text that failed the round trip, is written
    // with QDataStream and a length prefix.
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s << v;
    putBytes(out, Other, b);
}

} // namespace

QByteArray RowStore::encode(const QVector<QVariant>& row)
{
    QByteArray out;
    // The reserve assumes about four bytes per cell. squeeze() then drops the spare capacity,
    // since rows are kept for a long time.
    out.reserve(row.size() * 4);
    for (const QVariant& v : row)
        encodeCell(out, v);
    out.squeeze();
    return out;
}

void RowWriter::null(int typeId)
{
    m_bytes.append(char(Null));
    putVarint(m_bytes, quint64(typeId < 0 ? 0 : typeId));
}

void RowWriter::int32(int v)
{
    m_bytes.append(char(Int32));
    putVarint(m_bytes, zigzag(v));
}

void RowWriter::int64(qint64 v)
{
    m_bytes.append(char(Int64));
    putVarint(m_bytes, zigzag(v));
}

void RowWriter::real(double v)
{
    m_bytes.append(char(Real));
    m_bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void RowWriter::text(const char* utf8, qsizetype size)
{
    m_bytes.append(char(Text));
    putVarint(m_bytes, quint64(size));
    m_bytes.append(utf8, size);
}

void RowWriter::bytes(const char* data, qsizetype size)
{
    m_bytes.append(char(Bytes));
    putVarint(m_bytes, quint64(size));
    m_bytes.append(data, size);
}

void RowWriter::boolean(bool v)
{
    m_bytes.append(char(v ? True : False));
}

void RowWriter::value(const QVariant& v)
{
    encodeCell(m_bytes, v);
}

// Moves each row buffer rather than copying its bytes, and leaves other empty.
void RowStore::append(RowStore&& other)
{
    m_rows.reserve(m_rows.size() + other.m_rows.size());
    for (QByteArray& r : other.m_rows)
        m_rows.append(std::move(r));
    other.m_rows.clear();
}

QVector<QVariant> RowStore::row(int r) const
{
    QVector<QVariant> out;
    const QByteArray& bytes = m_rows[r];
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p < end)
        out.append(decode(p));
    return out;
}

QVariant RowStore::cell(int r, int column) const
{
    const QByteArray& bytes = m_rows[r];
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    // The cost grows with the column number, because each earlier cell is skipped. A column past
    // the row's end gives an invalid QVariant.
    for (int c = 0; c < column && p < end; ++c)
        skip(p);
    if (p >= end)
        return {};
    return decode(p);
}

bool RowStore::isNull(int r, int column) const
{
    const QByteArray& bytes = m_rows[r];
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    for (int c = 0; c < column && p < end; ++c)
        skip(p);
    // Reads only the tag and decodes nothing. A column past the row's end also counts as null.
    return p >= end || quint8(*p) == Null;
}

} // namespace velmora
