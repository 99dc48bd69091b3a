/*
 * Tests the velmora::dates helpers with Qt Test's data-driven slots. Each _data slot fills a table
 * of named rows, and its paired slot runs once per row, fetching the values and comparing the
 * helper's result with them. The rows pin down several behaviours: stored text and its round trip,
 * refusal of non-dates, fractional day differences, the day-number scale anchored at 30 December
 * 1899, mask and long formatting with Spanish month names, engine text, and short-date parsing
 * with a two-digit-year pivot. The real module is called directly, so every row fixes live
 * behaviour.
 */
#include "data/Dates.h"

#include <QTest>

namespace dates = velmora::dates;

// Qt Test runs every private slot as a test; a slot named X_data supplies the rows that slot X
// then reads through QFETCH.
class TstDates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storedRoundTrip_data();
    void storedRoundTrip();
    void storedRefusesNonDates_data();
    void storedRefusesNonDates();
    void daysBetween_data();
    void daysBetween();
    void dayNumbers_data();
    void dayNumbers();
    void formatMask_data();
    void formatMask();
    void formatLongIsSpanish();
    void zeroDate();
    void parseShort_data();
    void parseShort();
};

void TstDates::storedRoundTrip_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("stored");
    // Midnight is stored as the bare date: one text per day, whichever type held it.
    QTest::newRow("bare date") << QDateTime(QDate(2014, 3, 5), QTime(0, 0)) << "2014-03-05";
    // One second past midnight keeps its time part, so the bare-date form is used only when the
    // time is exactly midnight.
    QTest::newRow("one second past midnight")
        << QDateTime(QDate(2014, 3, 5), QTime(0, 0, 1)) << "2014-03-05T00:00:01";
    QTest::newRow("with time") << QDateTime(QDate(2014, 3, 5), QTime(13, 45, 10)) << "2014-03-05T13:45:10";
    QTest::newRow("leap day") << QDateTime(QDate(2016, 2, 29), QTime(0, 0)) << "2016-02-29";
    // The zero date is stored as an ordinary date text, not as an empty value.
    QTest::newRow("zero date") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << "1899-12-30";
}

void TstDates::storedRoundTrip()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, stored);
    const QString text = dates::toStored(value);
    QCOMPARE(text, stored);
    // The date-only overload must give the first ten characters, for example "2014-03-05", whether
    // or not the full value carried a time.
    QCOMPARE(dates::toStored(value.date()), stored.left(10));
    QCOMPARE(dates::fromStored(text), value);
    QCOMPARE(dates::dateFromStored(text), value.date());
    // What the engine hands back for the same column reads the same way.
    QCOMPARE(dates::fromStored(QVariant(value)), value);
}

void TstDates::storedRefusesNonDates_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("null") << QVariant();
    // Null, empty and whitespace-only values must all read as no date, and formatShort must turn
    // them into an empty string rather than a placeholder.
    QTest::newRow("empty") << QVariant(QString());
    QTest::newRow("blank") << QVariant(QStringLiteral("   "));
    // A day that does not exist is refused rather than rolled over into March.
    QTest::newRow("no such day") << QVariant(QStringLiteral("2014-02-30"));
    QTest::newRow("words") << QVariant(QStringLiteral("ayer"));
}

void TstDates::storedRefusesNonDates()
{
    QFETCH(QVariant, stored);
    QVERIFY(!dates::fromStored(stored).isValid());
    QCOMPARE(dates::formatShort(stored), QString());
}

void TstDates::daysBetween_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<double>("days");
    const QDateTime march5(QDate(2014, 3, 5), QTime(0, 0));
    QTest::newRow("same day") << march5 << march5 << 0.0;
    // Midnight of 5 March to noon of 6 March is 36 hours, and 36 / 24 = 1.5; swapping the
    // arguments in the next row gives -1.5.
    QTest::newRow("day and a half") << march5 << QDateTime(QDate(2014, 3, 6), QTime(12, 0)) << 1.5;
    QTest::newRow("backwards") << QDateTime(QDate(2014, 3, 6), QTime(12, 0)) << march5 << -1.5;
    QTest::newRow("six hours") << march5 << QDateTime(QDate(2014, 3, 5), QTime(6, 0)) << 0.25;
    QTest::newRow("over a leap day") << QDateTime(QDate(2016, 2, 28), QTime(0, 0))
                                     << QDateTime(QDate(2016, 3, 1), QTime(0, 0)) << 2.0;
    QTest::newRow("whole year") << QDateTime(QDate(2013, 1, 1), QTime(0, 0))
                                << QDateTime(QDate(2014, 1, 1), QTime(0, 0)) << 365.0;
    // An invalid QDateTime is taken as day 0, 30 December 1899, so the span to 1 January 1900 is
    // two days.
    QTest::newRow("empty date counts as the zero date")
        << QDateTime() << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
}

void TstDates::daysBetween()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(double, days);
    QCOMPARE(dates::daysBetween(from, to), days);
}

void TstDates::dayNumbers_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QDateTime>("dateTime");
    QTest::newRow("zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("day two") << 2.0 << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    QTest::newRow("5 March 2014") << 41703.0 << QDateTime(QDate(2014, 3, 5), QTime(0, 0));
    QTest::newRow("noon") << 41703.5 << QDateTime(QDate(2014, 3, 5), QTime(12, 0));
    // Negative day numbers count back from the zero date.
    QTest::newRow("before the zero date") << -1.0 << QDateTime(QDate(1899, 12, 29), QTime(0, 0));
    // Sums of fractions land a hair below midnight; that is midnight of the next day, not the last.
    QTest::newRow("a hair below midnight") << (41703.0 - 1e-10) << QDateTime(QDate(2014, 3, 5), QTime(0, 0));
    QTest::newRow("a third plus two thirds")
        << (41702.0 + 1.0 / 3.0 + 2.0 / 3.0) << QDateTime(QDate(2014, 3, 5), QTime(0, 0));
}

void TstDates::dayNumbers()
{
    QFETCH(double, number);
    QFETCH(QDateTime, dateTime);
    QCOMPARE(dates::fromDayNumber(number), dateTime);
    // Both sides are compared in whole milliseconds (86,400,000 per day), so rounding noise
    // smaller than half a millisecond passes. This also checks toDayNumber in the reverse
    // direction; for example, noon at 41703.5 becomes 3,603,182,400,000 on both sides.
    QCOMPARE(qRound64(dates::toDayNumber(dateTime) * 86400000.0), qRound64(number * 86400000.0));
}

void TstDates::formatMask_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("shown");
    // Every field of this value is a single digit, so each row shows whether its mask pads or not.
    const QDateTime dt(QDate(2014, 3, 5), QTime(9, 7, 3));
    QTest::newRow("grid date") << dt << "dd/mm/yyyy"
                               << "05/03/2014";
    QTest::newRow("short year") << dt << "dd/mm/yy"
                                << "05/03/14";
    QTest::newRow("no padding") << dt << "d/m/yyyy"
                                << "5/3/2014";
    // In these masks "nn" stands for minutes and "ss" for seconds.
    QTest::newRow("date and time") << dt << "dd/mm/yyyy hh:nn:ss"
                                   << "05/03/2014 09:07:03";
    QTest::newRow("mm after hours is minutes") << dt << "hh:mm"
                                               << "09:07";
    // Quoted text is copied literally; "mmmm" gives the full Spanish month name and "mmm" the
    // short lower-case one.
    QTest::newRow("month name") << dt << "dd 'de' mmmm 'de' yyyy"
                                << "05 de marzo de 2014";
    QTest::newRow("short month name") << dt << "dd-mmm-yyyy"
                                      << "05-mar-2014";
    QTest::newRow("invalid shows nothing") << QDateTime() << "dd/mm/yyyy"
                                           << "";
}

void TstDates::formatMask()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, mask);
    QFETCH(QString, shown);
    QCOMPARE(dates::formatMask(value, mask), shown);
}

void TstDates::formatLongIsSpanish()
{
    QCOMPARE(dates::formatLong(QDate(2014, 3, 5)), QStringLiteral("05 de marzo de 2014"));
    QCOMPARE(dates::formatLong(QDate(2020, 9, 30)), QStringLiteral("30 de septiembre de 2020"));
    QCOMPARE(dates::formatLong(QDate(2021, 12, 1)), QStringLiteral("01 de diciembre de 2021"));
    // Engine text is day/month/year, and the time is added with seconds only when the value is not
    // exactly midnight.
    QCOMPARE(dates::engineText(QDateTime(QDate(2014, 3, 5), QTime(0, 0))), QStringLiteral("05/03/2014"));
    QCOMPARE(dates::engineText(QDateTime(QDate(2014, 3, 5), QTime(18, 30))),
             QStringLiteral("05/03/2014 18:30:00"));
}

void TstDates::zeroDate()
{
    QCOMPARE(dates::zeroDate(), QDate(1899, 12, 30));
    QCOMPARE(dates::toDayNumber(QDateTime()), 0.0);
    // An empty date shown with a two-digit year reads "99", as the old screens showed it.
    const QDateTime zero = dates::fromDayNumber(0);
    QCOMPARE(dates::formatMask(zero, QStringLiteral("dd/mm/yy")), QStringLiteral("30/12/99"));
    QCOMPARE(dates::formatMask(zero, QStringLiteral("dd/mm/yyyy")), QStringLiteral("30/12/1899"));
    // Typed back, that text is a date of 1999, not the zero date.
    QCOMPARE(dates::parseShort(QStringLiteral("30/12/99")), QDate(1999, 12, 30));
}

void TstDates::parseShort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("four-digit year") << "05/03/2014" << QDate(2014, 3, 5);
    QTest::newRow("two-digit year, this century") << "05/03/14" << QDate(2014, 3, 5);
    // The two-digit-year pivot lies between 49 and 50: 49 becomes 2049 and 50 becomes 1950.
    QTest::newRow("pivot last of 2000s") << "31/12/49" << QDate(2049, 12, 31);
    QTest::newRow("pivot first of 1900s") << "01/01/50" << QDate(1950, 1, 1);
    // Surrounding spaces are trimmed, and a day or month without a leading zero is accepted.
    QTest::newRow("spaces") << " 5/3/2014 " << QDate(2014, 3, 5);
    QTest::newRow("no such day") << "30/02/2014" << QDate();
    QTest::newRow("not a date") << "hoy" << QDate();
    // Without a year part the text yields an invalid QDate instead of assuming the current year.
    QTest::newRow("two parts") << "05/03" << QDate();
}

void TstDates::parseShort()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(dates::parseShort(text), date);
}

// Provides main() without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file, not in a header.
QTEST_GUILESS_MAIN(TstDates)
#include "tst_dates.moc"
