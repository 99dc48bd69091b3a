#pragma once

#include "data/Dataset.h"
#include "printing/ReportSource.h"

namespace velmora::printing {

// A report over a Dataset's rows, read in place (no copy), in the dataset's present order.
// Over a dataset read forward in windows (Dataset::setWindow) it moves to the next window when the
// report passes the last row of one: the report then holds a window of rows however long it is, and
// the row count is not known before the end.
class DatasetSource final : public ReportSource
{
public:
    explicit DatasetSource(const Dataset& dataset) : m_ds(dataset) {}
    explicit DatasetSource(Dataset& dataset)
        : m_ds(dataset), m_windows(dataset.window() > 0 ? &dataset : nullptr)
    {
    }

    // Read forward, the rows already passed are gone: first() is the first row not passed yet.
    void first() override { m_row = 0; }
    void next() override
    {
        if (++m_row >= m_ds.rowCount() && m_windows && m_windows->nextWindow())
            m_row = 0;
    }
    bool atEnd() const override { return m_row >= m_ds.rowCount(); }
    QVariant value(const QString& field) const override
    {
        if (atEnd() || !m_ds.hasField(field))
            return {};
        return m_ds.valueAt(m_row, field);
    }
    int rowCount() const override { return m_windows ? -1 : m_ds.rowCount(); }
    int fieldIndex(const QString& field) const override { return m_ds.fieldIndex(field); }
    QVariant valueAt(int index) const override
    {
        return atEnd() ? QVariant() : m_ds.valueAtIndex(m_row, index);
    }
    QStringList fieldNames() const override { return m_ds.fieldNames(); }

private:
    const Dataset& m_ds;
    Dataset* m_windows = nullptr; // the dataset to move on, when it is read forward
    int m_row = 0;
};

} // namespace velmora::printing
