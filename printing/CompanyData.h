#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// The organisation's data every report prints at the top of its pages.
struct CompanyData
{
    QString razonSocial;
    QString direccion;
    QString telefonos;
    QByteArray logo;

    // From the data module's company record (DAT); empty when there is none.
    static CompanyData current();
};

} // namespace velmora
