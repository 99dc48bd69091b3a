#pragma once

#include <QByteArray>
#include <QVariant>
#include <QVector>

namespace velmora {

// One row built cell by cell, in the bytes RowStore::encode() gives each cell's QVariant; read
// straight from an engine, a row needs no QVariant per cell. Kept and reused from row to row.
class RowWriter
{
public:
    void clear() { m_bytes.resize(0); }
    void null(int typeId);
    void int32(int v);
    void int64(qint64 v);
    void real(double v);
    // Text given as valid UTF-8.
    void text(const char* utf8, qsizetype size);
    void bytes(const char* data, qsizetype size);
    void boolean(bool v);
    // Any value, as encode() takes it.
    void value(const QVariant& v);
    const QByteArray& encoded() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The rows a Dataset has read, each kept as one compact run of bytes (integers in as few bytes as
// they need, texts as UTF-8) instead of one QVariant per cell: a large grid's rows take a fraction
// of the memory. A cell is decoded when it is read; nulls keep their type.
class RowStore
{
public:
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    void clear() { m_rows.clear(); }
    void reserve(int rows) { m_rows.reserve(rows); }
    void append(const QVector<QVariant>& row) { m_rows.append(encode(row)); }
    // The row as built, in a buffer of its own size.
    void append(const RowWriter& row)
    {
        m_rows.append(QByteArray(row.encoded().constData(), row.encoded().size()));
    }
    void append(RowStore&& other);
    void removeAt(int row) { m_rows.removeAt(row); }
    void setRow(int row, const QVector<QVariant>& values) { m_rows[row] = encode(values); }
    QVector<QVariant> row(int row) const;
    QVariant cell(int row, int column) const;
    bool isNull(int row, int column) const;
    void swap(RowStore& other) noexcept { m_rows.swap(other.m_rows); }

    static QByteArray encode(const QVector<QVariant>& row);

private:
    QVector<QByteArray> m_rows;
};

} // namespace velmora
