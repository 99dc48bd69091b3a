#pragma once

#include "reports/ReportForm.h"

#include <QDateTime>

namespace velmora {

// "Inventario Categorizado": the committed, unretired non-fungible lines entered up to a date,
// summed by classification with their accumulated depreciation and net amount.
class Trinvcat1 : public ReportForm
{
    Q_OBJECT
public:
    explicit Trinvcat1(QObject* parent = nullptr);

    // The date the report is made at; lines entered after it are left out.
    QDateTime pv_dfecha;

    static QString statementText();
    printing::ReportDefinition definition(const CompanyData& company) const override;

protected:
    QString statement() const override { return statementText(); }
    QString queryName() const override { return QStringLiteral("q1"); }
    void openQuery(Dataset& query) override;
};

// The report form, made on first use and kept for the rest of the run.
Trinvcat1& categorizedInventory();

} // namespace velmora
