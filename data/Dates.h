#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace velmora::dates {

// Dates are stored as ISO 8601 text: "YYYY-MM-DD" for a bare date,
// "YYYY-MM-DDTHH:MM:SS" when the time of day matters.
QString toStored(const QDate& d);
QString toStored(const QDateTime& dt);
// A stored value (text, QDate or QDateTime) as a date-time; invalid when empty.
QDateTime fromStored(const QVariant& v);
QDate dateFromStored(const QVariant& v);

// The zero of the old date arithmetic: an empty date counts as this day.
QDate zeroDate();

// Days from a to b with the time of day as a fraction (b - a).
double daysBetween(const QDateTime& a, const QDateTime& b);

// Day counts since the zero date, with the time of day as fraction.
double toDayNumber(const QDateTime& dt);
QDateTime fromDayNumber(double days);

// "dd/MM/yyyy", the display of dates in grids and boxes.
QString formatShort(const QVariant& stored);
// "05 de marzo de 2014".
QString formatLong(const QDate& d);
// Display with a Delphi-style mask: "dd/mm/yyyy", "dd 'de' mmmm 'de' yyyy", "dd/mm/yy hh:nn:ss".
QString formatMask(const QDateTime& dt, const QString& mask);
// The text the engine writes for a date-time: day first, as the ledger stores it.
QString engineText(const QDateTime& dt);

// Parses "dd/mm/yy" (two-digit years pivot at 50) or "dd/mm/yyyy"; invalid when the text is not a date.
QDate parseShort(const QString& text);

QString monthName(int month);

} // namespace velmora::dates
