#pragma once

#include "reports/ReportForm.h"

namespace velmora {

// The members of the inventory family: the committed, unretired asset lines grouped by operating unit
// or by classification, each with its own paper, columns and totals.
enum class InventoryMember
{
    TRInventarioOrdUn,     // by unit, non-fungible, with subtotals per employee and unit
    TRInventarioOrdCla,    // by classification, non-fungible, with values
    TRInventarioOrdClaM,   // by classification, non-fungible, compact (Letter)
    TRInventarioOrdClaMB,  // by classification, non-fungible, with depreciation data
    TRInventarioOrdClaFun, // by classification, fungible
    TRInventarioOrdUnFun,  // by unit, fungible
    TRInventarioOrdUnFun2, // by unit, fungible, compact with rules
    TRInventarioOrdUnAll,  // by unit, fungible and non-fungible, compact with rules
};

// One printed inventory report: the shared query with the member's filter and order, laid out by the
// member's row of the difference table.
class TRInventarioOrd : public ReportForm
{
    Q_OBJECT
public:
    explicit TRInventarioOrd(InventoryMember member, QObject* parent = nullptr);

    InventoryMember member() const { return m_member; }
    // The class name of the member ("TRInventarioOrdUn"), also the form's object name.
    static QString memberName(InventoryMember member);
    // The report's caption, as the catalogue button that prints it.
    static QString caption(InventoryMember member);
    // The statement of the member's query.
    static QString statementOf(InventoryMember member);

    printing::ReportDefinition definition(const CompanyData& company) const override;

protected:
    QString statement() const override { return statementOf(m_member); }
    QString queryName() const override { return QStringLiteral("QRES1"); }

private:
    InventoryMember m_member;
};

// The report form of a member, made on first use and kept for the rest of the run.
TRInventarioOrd& inventoryReport(InventoryMember member);

} // namespace velmora
