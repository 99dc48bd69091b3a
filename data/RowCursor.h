#pragma once

#include "data/RowStore.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

struct sqlite3;
struct pg_conn;

namespace velmora {

class Database;

// The rows of one query read through the engine's own interface, each row encoded straight into a
// RowStore: no QVariant per cell. Each cell holds what the engine's Qt driver would hand over (the
// same types, nulls typed alike), except that a column of the engine's date type holds the stored
// text of its date, as every reader of a date expects. Made by Database::query().
class RowCursor
{
public:
    virtual ~RowCursor() = default;

    virtual int columnCount() const = 0;
    // The column's name as the engine hands it back.
    virtual QString columnName(int column) const = 0;
    // Moves to the next row; false when there is none. Throws DbError as Database::exec does.
    virtual bool next() = 0;
    // Appends the current row to `store`.
    virtual void appendTo(RowStore& store) = 0;
};

// The cursors of the two engines, on the connection's own handle; the engine classes make them.
std::unique_ptr<RowCursor> makeSqliteCursor(Database& db, sqlite3* handle, const QString& sql,
                                            const QVariantMap& params);
// `forward`: the server sends the rows one at a time as they are read (libpq's single-row mode), so a
// long result is never held whole; the connection runs nothing else until the cursor is gone.
std::unique_ptr<RowCursor> makePostgresCursor(Database& db, pg_conn* conn, const QString& sql,
                                              const QVariantMap& params, bool forward = false);

namespace rowcursor {

// Whether a bound value goes as NULL: a null variant, and also a null text, byte array or date,
// as the Qt drivers bind them.
bool isNullValue(const QVariant& value);

} // namespace rowcursor

} // namespace velmora
