/*
 * Copies name, address, phones and logo from DM1's DAT record into a CompanyData; a missing data
 * module, or a closed or empty dataset, leaves every field empty.
 */
#include "printing/CompanyData.h"

#include "data/DM1.h"
#include "data/Dataset.h"

namespace velmora {

CompanyData CompanyData::current()
{
    CompanyData c;
    Dataset* dat = DM1 ? DM1->DAT : nullptr;
    if (!dat || !dat->isOpen() || dat->isEmpty())
        return c;
    c.razonSocial = dat->text(QStringLiteral("RAZONSOCIAL"));
    c.direccion = dat->text(QStringLiteral("DIRECCION"));
    c.telefonos = dat->text(QStringLiteral("TELEFONOS"));
    c.logo = dat->value(QStringLiteral("LOGO")).toByteArray();
    return c;
}

} // namespace velmora
