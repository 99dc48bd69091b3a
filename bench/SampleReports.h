#pragma once

#include "printing/ReportDefinition.h"
#include "printing/ReportSource.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <vector>

namespace velmora::bench {

// Asset lines made up from the row number as they are read: a source of any size that holds no
// rows, so what the benchmark measures is the engine's memory, not the data's.
class GeneratedAssets final : public printing::ReportSource
{
public:
    explicit GeneratedAssets(int rows, int linesPerCard = 25, int cardsPerUnit = 20);

    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool atEnd() const override { return m_row >= m_rows; }
    QVariant value(const QString& field) const override { return valueAt(fieldIndex(field)); }
    int rowCount() const override { return m_rows; }
    int fieldIndex(const QString& field) const override;
    QVariant valueAt(int index) const override;

private:
    int m_rows;
    int m_linesPerCard;
    int m_cardsPerUnit;
    int m_row = 0;
    QHash<QString, int> m_index;
    QStringList m_descriptions, m_places, m_people, m_positions, m_units;
};

// A company logo as PNG bytes, as it comes from the company record's BLOB.
QByteArray sampleLogo();

// The inventory by operating unit: Legal landscape, page header with logo and company block,
// groups by unit and card with subtotals, detail lines with amounts, totals.
printing::ReportDefinition inventoryByUnit(const QByteArray& logo);

// A responsibility card: Letter portrait, title band with the holder, boxed detail lines with a
// running number, summary with wrapped notes and a signature rule, page number in the footer.
printing::ReportDefinition responsibilityCard(const QByteArray& logo);
printing::MemorySource cardRows(int lines);

} // namespace velmora::bench
