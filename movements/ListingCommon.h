#pragma once

#include "printing/ReportDefinition.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QWidget>

class QDateEdit;

namespace velmora {

class Dataset;

// The "Del" / "Al" pickers of a period listing: yesterday and today when the window opens.
class PeriodPicker : public QWidget
{
    Q_OBJECT
public:
    explicit PeriodPicker(QWidget* parent = nullptr);

    QDate from() const;
    QDate to() const;
    void setPeriod(const QDate& from, const QDate& to);

    QDateEdit* Del = nullptr;
    QDateEdit* Al = nullptr;

Q_SIGNALS:
    // Either date changed.
    void periodChanged();
};

// Binds the whole days from `from` to `to`, both included, as dates: the statement compares
// `column >= :<fromParam> and column < :<toParam>`, and `toParam` takes the day after `to`, so a
// stored time of day on the last day still counts.
void bindPeriod(Dataset& ds, const QString& fromParam, const QString& toParam, const QDate& from,
                const QDate& to);

// "dd/MM/yyyy", the short date of the listings and their period lines.
QString shortDate(const QDate& d);

// The company's data for a report's page header, read from the data module's DAT.
struct CompanyData
{
    QString razonSocial;
    QString direccion;
    QString telefonos;
    QByteArray logo;
};
CompanyData companyData();

// The company part of a page header whose title sits under it: the logo at the top left and, in the
// shared company block right-aligned in bold at the top right, the name, address and telephones,
// then the print date and time. Occupies the top 19 mm of the band and `logoHeight` mm on the left.
void addCompanyHeader(printing::Band& band, const CompanyData& company, double rightEdge,
                      double logoHeight = 29.9);

} // namespace velmora
