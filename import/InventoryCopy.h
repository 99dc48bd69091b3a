#pragma once

#include "import/JetImport.h"

#include <QString>

namespace velmora {

// Moves a whole inventory from one engine to another (an SQLite file to a PostgreSQL database and
// back): every table of the schema with its keys, types and orphan rows as they are, the numbering
// of each autonumber going on from where the original stopped, the users' password hashes together
// with the salt they were made with. The target is written in one transaction (a file under a
// temporary name, renamed only when whole), so a refusal, a cancel or a crash leaves it as it was.
namespace inventorycopy {

// The target already holds something: an existing file, or a server database with tables. Nothing
// was written.
class TargetInUse : public DbError
{
public:
    using DbError::DbError;
};

// The copy's rows or money sums differ from the original's; nothing was kept. The summary says where.
class Mismatch : public DbError
{
public:
    explicit Mismatch(const ImportSummary& summary);
    ImportSummary summary;
};

// `source` and `target` are each an inventory file (.edx), a connection file naming a server's
// database, or a libpq connection string ("host=… dbname=… user=…"). A server target must be an
// empty database; a file target must not exist. Throws DbError (Spanish text) when a side cannot be
// opened or a row cannot be stored, TargetInUse as above, ImportCancelled when `progress` returned
// false, and Mismatch when rows or money sums of the copy differ from the original; in every such
// case nothing is left in the target.
ImportSummary run(const QString& source, const QString& target, const ImportProgressFn& progress = {});

// The message of a cancelled copy.
QString cancelledMessage();

} // namespace inventorycopy
} // namespace velmora
