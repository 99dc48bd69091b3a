#pragma once

#include "data/Template.h"

#include <QString>

namespace velmora {
class Database;
}

namespace velmora::test {

// The engine the tests of this run use: SQLite files by default; a PostgreSQL cluster when
// VELMORA_TEST_ENGINE=postgres, reached through VELMORA_TEST_PG (a libpq connection string of a
// user who may create databases, as scripts/pg-cluster.sh exports it).
bool onServer();
// Leaves the program with the skip code when the run asks for the server and names none, so CTest
// reports the test as skipped instead of failing.
void requireServerIfAsked();

// A new inventory made from the template, reached through `path` as the program reaches it: an
// SQLite file there, or on the server a new database that the connection file at `path` names.
void createInventory(const QString& path, const TemplateOptions& options);
// Removes the server database `path` names (its connections are closed first); nothing for a file.
void dropInventory(const QString& path);

// A value read straight from a date column as its stored text: the text itself on SQLite; on a
// server, whose date type comes back as QDateTime, the stored text of that date. Null is empty.
QString storedText(const QVariant& v);

// Makes each row change of `event` ("BEFORE UPDATE OF CANTIDAD ON DTRESP") refused by the engine with
// "disco lleno" while `condition` holds (SQL over OLD/NEW and the tables; empty: always), to stop a
// command part way. `name` names the trigger.
void failOn(Database& db, const QString& name, const QString& event, const QString& condition = {});
// Removes what failOn(`name`) made on `table`, so the engine takes the change again.
void stopFailing(Database& db, const QString& name, const QString& table);

// A connection to the test cluster's maintenance database, for statements a test must run as the
// cluster's superuser (roles, databases). Its name is the returned string.
QString adminConnection();

} // namespace velmora::test
