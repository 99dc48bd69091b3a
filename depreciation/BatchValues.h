#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace velmora {

class Database;

// One value given to one column of many asset lines at once, as the batch window's commands do it:
// a few statements whatever the number of lines (never one per line), all in one transaction. A line
// whose value another workstation changed since it was read refuses the whole command, and what the
// line's own save rule derives (net amount, zero for empty amounts, a depreciable line is not
// fungible) is written with it.
namespace batchvalues {

struct Line
{
    qlonglong codDetalle = 0;
    QVariant original; // the column's value as the window read it
};

// Lines written by one statement: few statements, each with a bounded number of parameters.
constexpr int LinesPerStatement = 250;

// Sets `column` (of DTRESP, not its key) to `value` (in its stored form) on `lines`. `progress` is
// called before each statement with the lines done and the total; it may throw to stop, and then
// nothing is kept. Throws DbError with the conflict message when a line changed meanwhile.
void setOnLines(Database& db, const QString& column, const QVariant& value, const QVector<Line>& lines,
                const std::function<void(int done, int total)>& progress = {});

// The refusal when a line changed or disappeared since the window read it.
QString conflictMessage();

} // namespace batchvalues
} // namespace velmora
