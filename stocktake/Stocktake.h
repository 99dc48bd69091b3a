#pragma once

#include "data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QVector>

namespace velmora {

class Database;

enum class StocktakeScope
{
    Card = 1, // one responsibility card (key: the card number)
    Unit = 2, // the cards of an operating unit's employees (key: the unit code)
    All = 3,  // the whole inventory (key: 0)
};

// What a scanned code turned out to be; stored in TOMAFISICALEC.RESULTADO.
enum class ScanOutcome
{
    Found = 1,     // a line of the scope, counted
    Elsewhere = 2, // a line on a card outside the scope, or in a transfer in process
    Retired = 3,   // a line disposed of
    Unknown = 4,   // no line has the code
    Repeated = 5,  // the line (or the unknown code) was counted already in this stocktake
};

struct ScanAnswer
{
    ScanOutcome outcome = ScanOutcome::Unknown;
    QString code; // as stored: trimmed, upper case
    qlonglong line = 0;
    qlonglong card = 0;
    QString employee;     // the card holder's code
    QString employeeName; // and name
    QString description;
    bool inTransit = false;
    QString retiredOn;    // dd/mm/yyyy
    int quantity = 0;     // units this scan counted
    int counted = 0;      // units of the line counted in this stocktake, this scan included
    int lineQuantity = 0; // units the line holds
    Money unitCost;

    // The answer in words, as the window shows it.
    QString text() const;
};

struct StocktakeFigure
{
    qlonglong lines = 0;
    qlonglong units = 0;
    Money value;
};

struct StocktakeCounts
{
    StocktakeFigure expected;  // the scope's lines neither retired nor in transit
    StocktakeFigure found;     // units counted of expected lines
    StocktakeFigure missing;   // expected units not counted (lines: those not counted in full)
    StocktakeFigure elsewhere; // units counted of lines outside the scope
    qlonglong unknown = 0;     // distinct codes that name no line
    qlonglong retired = 0;     // distinct retired lines scanned
    qlonglong scans = 0;       // every scan stored, repeated ones included
};

struct StocktakeInfo
{
    qlonglong id = 0;
    StocktakeScope scope = StocktakeScope::Card;
    qlonglong key = 0;
    QString scopeText;
    bool finished = false;
    QDateTime started;
    QString startedBy;
    QDateTime finishedAt;
    QString finishedBy;
};

// One line of the result, for the discrepancy report and the documents started from it.
struct StocktakeResultLine
{
    qlonglong line = 0; // 0 for an unknown code
    qlonglong card = 0;
    QString employeeName;
    QString code;
    QString description;
    int units = 0; // found, missing or found elsewhere, as the list says; scans of an unknown code
    Money value;
};

// A physical stocktake: the scope's expected lines against the codes scanned from their labels.
// Every scan is stored in its own transaction when it is made, so a stocktake survives a crash, is
// resumed from any workstation, and two workstations may count two stocktakes at once. A finished
// stocktake is kept, read-only. It never moves or retires anything itself: the transfer and disposal
// documents it starts are operated in their own windows.
class Stocktake
{
public:
    static const QString kFinished;
    static const QString kEmptyCode;
    static const QString kBadQuantity;
    static const QString kOpenAlready;
    static const QString kNoScope;

    // Starts a stocktake of the scope; refuses (RuleError) a second open one of the same scope.
    static qlonglong start(Database& db, StocktakeScope scope, qlonglong key, const QString& user);
    // Every stocktake, newest first.
    static QVector<StocktakeInfo> list(Database& db);

    // Opens a stocktake by its number (to resume or read it); throws RuleError when there is none.
    Stocktake(Database& db, qlonglong id);

    const StocktakeInfo& info() const { return m_info; }
    bool finished() const { return m_info.finished; }

    // A scan of `typed` counting `quantity` units, stored at once with the station and the user.
    ScanAnswer scan(const QString& typed, int quantity, const QString& user, const QString& station);
    // The counts so far, kept up to date by scan(); refresh() reads them again from the file (scans
    // of another workstation, lines changed meanwhile).
    const StocktakeCounts& counts() const { return m_counts; }
    void refresh();
    // Closes it for good with the date and the user.
    void finish(const QString& user);

    // The scans, newest first: time, typed code, outcome, line, station, user.
    struct Scan
    {
        QDateTime at;
        QString typed;
        ScanOutcome outcome;
        qlonglong line = 0;
        int quantity = 0;
        QString station;
        QString user;
    };
    QVector<Scan> scans();

    QVector<StocktakeResultLine> foundLines();
    QVector<StocktakeResultLine> missingLines();
    QVector<StocktakeResultLine> elsewhereLines();
    QVector<StocktakeResultLine> unknownCodes();

    // Starts a transfer document in process from the card that holds the chosen lines found
    // elsewhere to this stocktake's card, with those lines in transit for the units counted; the
    // user operates it in the transfer window. Only for a stocktake of one card. Returns its number.
    qlonglong startTransfer(const QList<qlonglong>& lines, const QDate& today);
    // Starts a disposal document of the card that holds the chosen missing lines (nothing of them
    // counted) with those lines chosen; the user operates it in the disposal window. Returns its number.
    int startDisposal(const QList<qlonglong>& lines, const QDate& today);

    static QString outcomeText(ScanOutcome outcome);

private:
    void load();
    QString scopeCondition() const; // over DTRESP d (and e, the card holder's employee row)
    QString scopeJoin() const;
    QVariantMap scopeParams(QVariantMap params = {}) const; // with :key when the scope has one
    void requireOpen();

    Database& m_db;
    StocktakeInfo m_info;
    StocktakeCounts m_counts;
    qlonglong m_fullyCounted = 0;
};

} // namespace velmora
