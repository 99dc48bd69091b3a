#pragma once

#include "printing/CompanyData.h"
#include "printing/ReportDefinition.h"

#include <QObject>

#include <memory>

namespace velmora {

class Dataset;
namespace printing {
class ReportDocument;
class TPrevisualizar;
} // namespace printing

// The transfer form: one operated document with its moved assets, signed by both holders.
class TRtarjetaCam : public QObject
{
    Q_OBJECT
public:
    explicit TRtarjetaCam(QObject* parent = nullptr);
    ~TRtarjetaCam() override;

    // The document to print.
    int CODCAMBIO = 0;

    std::shared_ptr<const printing::ReportDocument> generate();
    printing::TPrevisualizar* preview();

    static printing::ReportDefinition definition(const CompanyData& company);

private:
    void makeDatasets();
    Dataset* QRES1 = nullptr;
    Dataset* QEMP = nullptr;
};

// The one transfer form of the program, made on first use.
TRtarjetaCam& transferForm();

} // namespace velmora
