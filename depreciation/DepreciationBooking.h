#pragma once

#include "data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace velmora {

class Database;

// Straight-line depreciation of the asset lines up to an end date: the statements of the preview
// and the booking of a run into the ledger, set-based, the booking in one transaction.
class DepreciationBooking
{
public:
    explicit DepreciationBooking(Database& db) : m_db(db) {}

    // The end of a run: the chosen day at the date picker's fixed time of day, 15:36:18.
    static QDateTime endOf(const QDate& day);
    static QTime endTime();

    // The preview: the lines a run would depreciate up to :F, joined to their card and employee,
    // largest value after depreciation first. Amount columns Expr1, valddeprec and
    // deprec_aplicable are real amounts (not ten-thousandths); Dias is a real day count.
    static QString previewSql(const Database& db);
    // The sum of deprec_aplicable over the preview's lines (:F), as a real amount.
    static QString totalSql(const Database& db);
    // The parameters of both statements for the end `f`.
    static QVariantMap params(const QDateTime& f);
    // One row over the preview's lines (:F): how many there are, how many a booking would write to
    // the ledger, how many it skips because 0.01 or less would remain to depreciate after the
    // period, and how many it skips because the period's amount rounds to 0.00.
    static QString countsSql(const Database& db);

    // Why the booking leaves a previewed line out of the ledger (the preview's column NoAplica).
    enum Skip
    {
        Booked = 0,
        NothingWouldRemain = 1, // straight reaches what remains, or 0.01 or less would be left
        ZeroAmount = 2          // the period's amount is 0.00 (a negative rate, a very short period)
    };

    // The years a run may belong to: from the year of the earliest entry date on file to the year
    // after `today`.
    struct YearRange
    {
        int first = 0;
        int last = 0;
        bool contains(int year) const { return year >= first && year <= last; }
    };
    static YearRange yearRange(Database& db, const QDate& today = QDate::currentDate());
    static QString runYearMessage(const YearRange& range);
    static QString endDateMessage(const YearRange& range);
    // Throws RuleError when the end date's year is outside yearRange().
    static void checkEndDate(Database& db, const QDateTime& f);

    struct Result
    {
        int bookedLines = 0;
        Money booked;   // sum of the ledger rows written
        int codAdj = 0; // the run's DeprecAdj record
    };

    // What the user typed for a run: its DeprecAdj record.
    struct Run
    {
        QDate fecha;
        QVariant anio; // an integer year; null when the box was left empty
        QString descripcion;
    };

    // Books the depreciation up to `f` under the run `codAdj`: nulls of the money columns to 0, the
    // period amount of every line that keeps more than 0.01 to depreciate, one ledger row per booked
    // line, net amounts, the next period's start, and every committed or booked line's accumulated
    // depreciation rebuilt from the ledger. Applies whole or not at all; throws DbError (RuleError
    // when another workstation holds the file's write lock past the wait).
    // `step` is called before each statement with its number (1..8), for a progress display.
    Result book(const QDateTime& f, int codAdj, const QString& descripcion, const QString& empleado,
                const std::function<void(int step)>& step = {});

    // Records the run and books it in one write transaction, the lock taken first: the years are
    // checked, and when another workstation has meanwhile consumed the period (the preview would be
    // empty now) the booking is refused with a RuleError and nothing of it is kept.
    Result book(const QDateTime& f, const Run& run, const QString& empleado,
                const std::function<void(int step)>& step = {});

    static constexpr int Steps = 8;

    // The statements of a booking in their order, with their parameters; book() runs exactly these.
    static QVector<QPair<QString, QVariantMap>> statements(const Database& db, const QDateTime& f, int codAdj,
                                                           const QString& descripcion,
                                                           const QString& empleado);

private:
    // The preview's rows in no order: what the counts read.
    static QString previewRows(const Database& db);

    Result bookInTransaction(const QDateTime& f, const std::function<int()>& record,
                             const QString& descripcion, const QString& empleado,
                             const std::function<void(int)>& step);

    Database& m_db;
};

} // namespace velmora
