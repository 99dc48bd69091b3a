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

// Parses a typed date "dd/mm/yy" or "dd/mm/yyyy": digits only, one or two for the day and the
// month, two or four for the year, and a real calendar date (29/02 only in leap years); invalid
// otherwise. Two-digit years: 00-49 are 2000-2049 and 50-99 are 1950-1999, whatever today is.
QDate parseShort(const QString& text);

// Dates a file can hold, as the old engine's: 1 January 100 to 31 December 9999.
bool isStorable(const QDate& d);
// The message of a refused date.
QString invalidDateMessage();

QString monthName(int month);

} // namespace velmora::dates
