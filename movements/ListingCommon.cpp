/*
 * Builds the period pickers and report-header pieces that listing windows share. PeriodPicker
 * holds two date edits and sends periodChanged when either one changes. bindPeriod writes a
 * whole-day period into a dataset's parameters, and shortDate gives the listings' date text.
 * companyData reads the company's texts and logo from DM1's DAT, and addCompanyHeader lays them
 * into a report band.
 */
#include "movements/ListingCommon.h"

#include "data/DM1.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "printing/CompanyBlock.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

namespace velmora {

using namespace velmora::printing;

PeriodPicker::PeriodPicker(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PeriodPicker"));
    // Each edit gets its object name, a calendar popup and the dd/MM/yyyy format.
    auto picker = [this](const char* name) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return d;
    };
    Del = picker("Del");
    Al = picker("Al");
    const QDate today = QDate::currentDate();
    // The initial dates are set before the connections below, so opening the picker emits no
    // periodChanged.
    Del->setDate(today.addDays(-1));
    Al->setDate(today);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* del = new QLabel(QStringLiteral("Del"), this);
    del->setBuddy(Del);
    auto* al = new QLabel(QStringLiteral("Al"), this);
    al->setBuddy(Al);
    row->addWidget(del);
    row->addWidget(Del);
    row->addSpacing(8);
    row->addWidget(al);
    row->addWidget(Al);
    connect(Del, &QDateEdit::dateChanged, this, &PeriodPicker::periodChanged);
    connect(Al, &QDateEdit::dateChanged, this, &PeriodPicker::periodChanged);
}

QDate PeriodPicker::from() const
{
    return Del->date();
}

QDate PeriodPicker::to() const
{
    return Al->date();
}

void PeriodPicker::setPeriod(const QDate& from, const QDate& to)
{
    {
        // The blockers live only in this inner scope: both dates change silently, and the blockers
        // are released before the one emit below.
        const QSignalBlocker blockFrom(Del);
        const QSignalBlocker blockTo(Al);
        Del->setDate(from);
        Al->setDate(to);
    }
    Q_EMIT periodChanged();
}

void bindPeriod(Dataset& ds, const QString& fromParam, const QString& toParam, const QDate& from,
                const QDate& to)
{
    ds.setParam(fromParam, dates::toStored(from));
    // With `to` on 31/03 the parameter holds 01/04, so `column < :toParam` still takes a value
    // stored at 31/03 18:00.
    ds.setParam(toParam, dates::toStored(to.addDays(1)));
}

QString shortDate(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

CompanyData companyData()
{
    CompanyData c;
    Dataset* dat = DM1 ? DM1->DAT : nullptr;
    // Without DM1, with DAT closed or with DAT empty, the default CompanyData is returned: blank
    // texts and no logo.
    if (!dat || !dat->isOpen() || dat->isEmpty())
        return c;
    c.razonSocial = dat->text(QStringLiteral("RAZONSOCIAL"));
    c.direccion = dat->text(QStringLiteral("DIRECCION"));
    c.telefonos = dat->text(QStringLiteral("TELEFONOS"));
    c.logo = dat->value(QStringLiteral("LOGO")).toByteArray();
    return c;
}

void addCompanyHeader(Band& band, const CompanyData& company, double rightEdge, double logoHeight)
{
    if (!company.logo.isEmpty())
        band.add(picture(company.logo, QRectF(2.1, 2.1, 61.6, logoHeight), PictureFit::KeepRatio)
                     .named(QStringLiteral("LOGO")));
    // Company texts run from 70 mm to `rightEdge`; the block fills 2.1 to 14.8 mm, and the print
    // date line sits straight under it at 14.8.
    const double left = 70;
    addCompanyBlock(band, QRectF(left, 2.1, rightEdge - left, 12.7),
                    {company.razonSocial, company.direccion, company.telefonos});
    band.add(systemData(SystemKind::PrintDateTime, QRectF(left, 14.8, rightEdge - left, 4.2))
                 .right()
                 .named(QStringLiteral("IMPRESO")));
}

} // namespace velmora
