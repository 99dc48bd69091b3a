#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace velmora::printing {

// The rows a report walks through, in order. Values come as stored: money as ten-thousandths,
// dates as ISO text, yes/no as 0/1. The engine reads each row once and keeps no copy of it.
class ReportSource
{
public:
    virtual ~ReportSource() = default;

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool atEnd() const = 0;
    // Names compare without case, as the stored column names do. Unknown names give an invalid value.
    virtual QVariant value(const QString& field) const = 0;
    // Number of rows, or -1 when the source cannot tell without reading them.
    virtual int rowCount() const = 0;

    // Optional fast path: the engine resolves each name once and then reads by index per row.
    virtual int fieldIndex(const QString& field) const
    {
        Q_UNUSED(field);
        return -1;
    }
    virtual QVariant valueAt(int index) const
    {
        Q_UNUSED(index);
        return {};
    }
    // Names of every field of a row, when the source can tell them.
    virtual QStringList fieldNames() const { return {}; }
};

// Rows held in memory: small reports built by hand and tests.
class MemorySource final : public ReportSource
{
public:
    explicit MemorySource(const QStringList& fields = {});

    void addRow(const QVariantList& values);
    const QStringList& fields() const { return m_fields; }

    void first() override;
    void next() override;
    bool atEnd() const override;
    QVariant value(const QString& field) const override;
    int rowCount() const override;
    int fieldIndex(const QString& field) const override;
    QVariant valueAt(int index) const override;
    QStringList fieldNames() const override { return m_fields; }

private:
    QStringList m_fields;
    QHash<QString, int> m_index; // case-folded name -> column
    std::vector<QVariantList> m_rows;
    qsizetype m_row = 0;
};

} // namespace velmora::printing
