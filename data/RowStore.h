#pragma once

#include <QByteArray>
#include <QVariant>
#include <QVector>

namespace velmora {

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
