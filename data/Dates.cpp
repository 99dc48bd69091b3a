/*
 * Converts dates between four forms: the ISO text that is stored, QDate/QDateTime values,
 * fractional day numbers counted from zeroDate(), and the day-first text that is shown and typed.
 * toStored() and fromStored() are inverses. A midnight value is written as the bare date, and
 * fromStored() reads a 10-character text back as that date at midnight. formatMask() walks a
 * display mask token by token. parseShort() checks typed text piece by piece and then keeps only
 * dates that isStorable() accepts.
 */
#include "data/Dates.h"

#include <QStringList>

#include <cmath>

namespace velmora::dates {

QString toStored(const QDate& d)
{
    // An invalid date gives an empty string, which fromStored() reads back as an invalid
    // date-time.
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

QString toStored(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString();
    // Midnight is the bare date, as the old engine did not tell them apart: one text per day.
    if (dt.time() == QTime(0, 0))
        return toStored(dt.date());
    // Written to the second, so any milliseconds are dropped.
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QDateTime fromStored(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // Exactly 10 characters is taken as a bare "yyyy-MM-dd". A bad date of that length gives an
    // invalid result and does not fall through to the date-time formats.
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    // Only the first 19 characters are read, so a trailing fraction such as ".500" is ignored. The
    // "T" form is tried first, then the form with a space.
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt;
}

QDate dateFromStored(const QVariant& v)
{
    return fromStored(v).date();
}

QDate zeroDate()
{
    return QDate(1899, 12, 30);
}

double toDayNumber(const QDateTime& dt)
{
    // An invalid date-time counts as the zero date at 00:00, so its day number is 0.0.
    const QDate d = dt.isValid() ? dt.date() : zeroDate();
    const double days = double(zeroDate().daysTo(d));
    // The time of day becomes a fraction of a day: 06:00 gives 0.25.
    const double frac = dt.isValid() ? dt.time().msecsSinceStartOfDay() / 86400000.0 : 0.0;
    return days + frac;
}

QDateTime fromDayNumber(double days)
{
    // Round to the millisecond first: a fraction that rounds up to a whole day is the next day.
    constexpr qint64 msPerDay = 86400000;
    const qint64 ms = std::llround(days * double(msPerDay));
    qint64 whole = ms / msPerDay;
    qint64 rest = ms % msPerDay;
    // Integer division truncates toward zero, so negative values need this step. For -0.25, ms is
    // -21600000, whole is 0 and rest is -21600000. The correction makes rest 64800000 and whole
    // -1, which is the day before the zero date at 18:00.
    if (rest < 0) {
        rest += msPerDay;
        --whole;
    }
    return QDateTime(zeroDate().addDays(whole), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

double daysBetween(const QDateTime& a, const QDateTime& b)
{
    return toDayNumber(b) - toDayNumber(a);
}

QString monthName(int month)
{
    static const char* names[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                  "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
    // A month outside 1..12 gives an empty name.
    return (month >= 1 && month <= 12) ? QString::fromLatin1(names[month - 1]) : QString();
}

QString formatShort(const QVariant& stored)
{
    const QDateTime dt = fromStored(stored);
    return dt.isValid() ? dt.date().toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString formatLong(const QDate& d)
{
    return formatMask(QDateTime(d, QTime(0, 0)), QStringLiteral("dd 'de' mmmm 'de' yyyy"));
}

QString formatMask(const QDateTime& dt, const QString& mask)
{
    if (!dt.isValid())
        return QString();
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    int i = 0;
    bool lastWasHour = false;
    // Counts how many letters in a row, starting at i, equal c without regard to case; that count
    // selects the token's form.
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < mask.size() && mask.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    while (i < mask.size()) {
        const QChar c = mask.at(i);
        const QChar lc = c.toLower();
        // Text in single or double quotes is copied without its quotes. An unclosed quote copies
        // the rest of the mask.
        if (c == u'\'' || c == u'"') {
            const int end = mask.indexOf(c, i + 1);
            out += mask.mid(i + 1, (end < 0 ? mask.size() : end) - i - 1);
            i = end < 0 ? mask.size() : end + 1;
            continue;
        }
        if (lc == u'd') {
            const int n = run(u'd');
            out += n >= 2 ? QString::number(d.day()).rightJustified(2, u'0') : QString::number(d.day());
            i += n;
        } else if (lc == u'm') {
            const int n = run(u'm');
            // An "m" or "mm" right after an hour token, with only ':' between, means minutes.
            // Otherwise it means the month: "mmm" gives the first three letters of the month name
            // and "mmmm" the full name.
            if (lastWasHour && n <= 2) {
                out += QString::number(t.minute()).rightJustified(n, u'0');
            } else if (n >= 4) {
                out += monthName(d.month());
            } else if (n == 3) {
                out += monthName(d.month()).left(3);
            } else {
                out +=
                    n == 2 ? QString::number(d.month()).rightJustified(2, u'0') : QString::number(d.month());
            }
            i += n;
            lastWasHour = false;
            continue;
        } else if (lc == u'y') {
            const int n = run(u'y');
            // One or two y's give the year modulo 100, zero-padded: 2014 gives "14". Three or more
            // give the full year.
            out +=
                n <= 2 ? QString::number(d.year() % 100).rightJustified(2, u'0') : QString::number(d.year());
            i += n;
        } else if (lc == u'h') {
            const int n = run(u'h');
            out += n >= 2 ? QString::number(t.hour()).rightJustified(2, u'0') : QString::number(t.hour());
            i += n;
            lastWasHour = true;
            // Skips the reset at the end of the loop, so the hour context survives into the next
            // token.
            continue;
        } else if (lc == u'n') {
            const int n = run(u'n');
            out += n >= 2 ? QString::number(t.minute()).rightJustified(2, u'0') : QString::number(t.minute());
            i += n;
        } else if (lc == u's') {
            const int n = run(u's');
            out += n >= 2 ? QString::number(t.second()).rightJustified(2, u'0') : QString::number(t.second());
            i += n;
        } else {
            out += c;
            ++i;
            // Only ':' keeps the hour context. In "hh:mm" the mm is minutes, but in "hh mm" the
            // space clears the context and mm is the month.
            if (c == u':')
                continue; // keep the hour context across "hh:mm"
        }
        lastWasHour = false;
    }
    return out;
}

QString engineText(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString();
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QDate parseShort(const QString& text)
{
    // The text must have exactly two slashes. Each piece must be digits only, so signs and inner
    // spaces never reach toInt().
    const QStringList parts = text.trimmed().split(u'/');
    if (parts.size() != 3)
        return {};
    int values[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const QString p = parts[i].trimmed();
        const bool yearPart = i == 2;
        if (yearPart ? (p.size() != 2 && p.size() != 4) : (p.isEmpty() || p.size() > 2))
            return {};
        for (QChar c : p)
            if (c < u'0' || c > u'9')
                return {};
        values[i] = p.toInt();
    }
    int year = values[2];
    // The two-digit year rule (see the header): a fixed window, so a date reads the same any year.
    if (parts[2].trimmed().size() == 2)
        year += year < 50 ? 2000 : 1900;
    // The QDate constructor yields an invalid date for an impossible day: "29/02/23" becomes
    // 2023-02-29, which is invalid. "05/03/49" reads as 2049 and "05/03/50" as 1950.
    const QDate d(year, values[1], values[0]);
    return isStorable(d) ? d : QDate();
}

bool isStorable(const QDate& d)
{
    return d.isValid() && d >= QDate(100, 1, 1) && d <= QDate(9999, 12, 31);
}

QString invalidDateMessage()
{
    return QStringLiteral("La fecha no es válida.");
}

} // namespace velmora::dates
