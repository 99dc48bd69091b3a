#pragma once

#include "printing/ReportDefinition.h"

#include <QObject>
#include <QPointer>

namespace velmora {

class Dataset;
namespace printing {
class ReportDocument;
class TPrevisualizar;
} // namespace printing

// The printed responsibility card: the operated lines of one card as a document the employee signs.
// Format 1 is a boxed table; format 2 ("con más detalles") adds each line's notes.
class TRtarjetaResp : public QObject
{
    Q_OBJECT
public:
    enum Format { Formato1 = 0, Formato2 = 1 };

    explicit TRtarjetaResp(Format format, QObject* parent = nullptr);
    ~TRtarjetaResp() override;

    // The card to print.
    int CODTARJETA = 0;

    Format format() const { return m_format; }
    // Opens the card's lines, lays the report out and closes them again.
    std::shared_ptr<const printing::ReportDocument> generate();
    // Generates and shows the report in a new preview window.
    printing::TPrevisualizar* preview();

    // The report's layout, with the company's data in its page header.
    static printing::ReportDefinition definition(Format format, const QString& razonSocial, const QString& direccion,
                                                 const QString& telefonos, const QByteArray& logo);

private:
    Format m_format;
    Dataset* QRES1 = nullptr;
};

// The two printouts, made on first use and kept for the rest of the run.
TRtarjetaResp& cardPrintout(TRtarjetaResp::Format format);
// Lets the card editor's "Imprimir ficha" preview them.
void registerCardPrintouts();

} // namespace velmora
