#pragma once

#include "printing/CompanyData.h"
#include "printing/ReportDefinition.h"

#include <QDate>
#include <QObject>

#include <memory>

namespace velmora {

class Dataset;
namespace printing {
class ReportDocument;
class TPrevisualizar;
} // namespace printing

// The period list of operated transfers, oldest first, with the cards' units and holders.
class TRCambios : public QObject
{
    Q_OBJECT
public:
    explicit TRCambios(QObject* parent = nullptr);
    ~TRCambios() override;

    // First and last day of the period, both included.
    QDate pfe;
    QDate ufe;

    // Opens the documents of the period, lays the report out and closes them again.
    std::shared_ptr<const printing::ReportDocument> generate();
    // Generates and shows the report in a new preview window; its rows close with the preview.
    printing::TPrevisualizar* preview();

    static printing::ReportDefinition definition(const CompanyData& company, const QDate& pfe,
                                                 const QDate& ufe);

private:
    Dataset* QRes1 = nullptr;
};

// The one period list of the program, made at start.
TRCambios& transferPeriodReport();

} // namespace velmora
