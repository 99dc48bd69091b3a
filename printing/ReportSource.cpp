/*
 * Holds rows in memory behind a cursor. first() rewinds it and next() stops at the end. Reads take
 * the row under the cursor, either by a case-folded name looked up in the index or by column. They
 * give an invalid value past the end or past the end of a short row.
 */
#include "printing/ReportSource.h"

namespace velmora::printing {

MemorySource::MemorySource(const QStringList& fields) : m_fields(fields)
{
    // A repeated name keeps its last column.
    for (int i = 0; i < fields.size(); ++i)
        m_index.insert(fields.at(i).toCaseFolded(), i);
}

void MemorySource::addRow(const QVariantList& values)
{
    m_rows.push_back(values);
}

void MemorySource::first()
{
    m_row = 0;
}

void MemorySource::next()
{
    if (m_row < qsizetype(m_rows.size()))
        ++m_row;
}

bool MemorySource::atEnd() const
{
    return m_row >= qsizetype(m_rows.size());
}

int MemorySource::fieldIndex(const QString& field) const
{
    return m_index.value(field.toCaseFolded(), -1);
}

QVariant MemorySource::valueAt(int index) const
{
    if (atEnd() || index < 0)
        return {};
    const QVariantList& row = m_rows[size_t(m_row)];
    return index < row.size() ? row.at(index) : QVariant();
}

QVariant MemorySource::value(const QString& field) const
{
    return valueAt(fieldIndex(field));
}

int MemorySource::rowCount() const
{
    return int(m_rows.size());
}

} // namespace velmora::printing
