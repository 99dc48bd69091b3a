#include "movements/PeriodListing.h"

#include "data/DM1.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "printing/CompanyBlock.h"

#include <QDateEdit>

namespace velmora {

using namespace velmora::printing;

namespace period {

QDateEdit* makeDatePicker(QWidget* parent, const QString& objectName, const QDate& initial)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(objectName);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    picker->setDate(initial);
    return picker;
}

QDate defaultFrom()
{
    return QDate::currentDate().addDays(-1);
}

QDate defaultTo()
{
    return QDate::currentDate();
}

QString shortText(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QDate fromShortText(const QString& text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? d : dates::parseShort(text);
}

void bindPeriod(Dataset& ds, const QDate& from, const QDate& to)
{
    ds.setParam(QStringLiteral("PFE"), dates::toStored(from));
    ds.setParam(QStringLiteral("DIASIGUIENTE"), dates::toStored(to.addDays(1)));
}

QString condition(const QString& column)
{
    return QStringLiteral("%1 >= :PFE and %1 < :DIASIGUIENTE").arg(column);
}

} // namespace period

CompanyData CompanyData::fromDM1()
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

double addCompanyHeader(Band& band, const CompanyData& company, double rightEdge, const QString& extraLine)
{
    constexpr double line = 4.2;
    constexpr double left = 56; // right of the logo
    if (!company.logo.isEmpty())
        band.add(picture(company.logo, QRectF(2.1, 2.1, 50, 24), PictureFit::KeepRatio))
            .named(QStringLiteral("LOGO"));
    double y = printing::addCompanyBlock(band, QRectF(left, 2.1, rightEdge - left, 12.7),
                                         {company.razonSocial, company.direccion, company.telefonos});
    y = std::max(y, 2.1);
    if (!extraLine.isEmpty()) {
        band.add(label(extraLine, QRectF(left, y, rightEdge - left, line)).right().bold())
            .named(QStringLiteral("PERIODO"));
        y += line;
    }
    band.add(systemData(SystemKind::PrintDateTime, QRectF(left, y, rightEdge - left, line)).right())
        .named(QStringLiteral("IMPRESO"));
    y += line;
    return std::max(y + 1, 27.0);
}

} // namespace velmora

#include "printing/TPrevisualizar.h"

namespace velmora {

printing::TPrevisualizar* previewKeepingData(std::shared_ptr<const printing::ReportDocument> document,
                                             Dataset* data)
{
    printing::TPrevisualizar* window = printing::TPrevisualizar::preview(std::move(document));
    QPointer<Dataset> ds = data;
    QObject::connect(window, &printing::TPrevisualizar::previewClosed, window, [ds] {
        if (ds)
            ds->close();
    });
    return window;
}

Dataset* reportQuery(QObject* owner, Dataset*& current, const char* name, const QString& sql)
{
    if (current && &current->database() != &DM1->CNN) {
        delete current;
        current = nullptr;
    }
    if (!current) {
        current = new Dataset(DM1->CNN, QString::fromLatin1(name), owner);
        current->setSql(sql);
        current->setReadOnly(true);
    }
    current->close();
    return current;
}

} // namespace velmora
