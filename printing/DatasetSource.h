#pragma once

#include "data/Dataset.h"
#include "printing/ReportSource.h"

namespace velmora::printing {

// A report over a Dataset's rows, read in place (no copy), in the dataset's present order.
class DatasetSource final : public ReportSource
{
public:
    explicit DatasetSource(const Dataset& dataset) : m_ds(dataset) {}

    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool atEnd() const override { return m_row >= m_ds.rowCount(); }
    QVariant value(const QString& field) const override
    {
        if (atEnd() || !m_ds.hasField(field))
            return {};
        return m_ds.valueAt(m_row, field);
    }
    int rowCount() const override { return m_ds.rowCount(); }
    int fieldIndex(const QString& field) const override { return m_ds.fieldIndex(field); }
    QVariant valueAt(int index) const override
    {
        return atEnd() ? QVariant() : m_ds.valueAtIndex(m_row, index);
    }
    QStringList fieldNames() const override { return m_ds.fieldNames(); }

private:
    const Dataset& m_ds;
    int m_row = 0;
};

} // namespace velmora::printing
