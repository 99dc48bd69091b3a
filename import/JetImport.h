#pragma once

#include "data/Database.h"
#include "data/Passwords.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace velmora {

// Brings an inventory kept in the old Jet 4 file over into a new Velmora file: every table of the
// schema, row by row, through the one schema definition. The Jet file is only read. The new file is
// written under a temporary name beside the target and renamed only when complete, so a cancel, a
// refusal or a crash never leaves a half-made inventory under the target's name.
struct ImportProgress
{
    QString table;  // the table being read
    int tableIndex; // 0-based
    int tableCount;
    qint64 rowsRead; // rows read so far from this table
    // "Leyendo la tabla DTRESP (9 de 14): 256 filas", as a progress dialog or a terminal shows it.
    QString label() const;
};
// Returns false to cancel; called between rows, often enough for a progress bar.
using ImportProgressFn = std::function<bool(const ImportProgress&)>;

struct MoneyTotal
{
    QString column;
    qint64 before = 0; // ten-thousandths, summed from the Jet file
    qint64 after = 0;  // summed by the engine in the new file
};

struct TableSummary
{
    QString table;
    qint64 read = 0;
    qint64 written = 0;
    QVector<MoneyTotal> money;
};

struct RejectedRow
{
    QString table;
    QString key; // "CODDETALLE=17"
    QString reason;
};

struct ImportSummary
{
    // Bringing a Jet file over, or copying an inventory from one engine to another.
    enum class Operation
    {
        Import,
        Copy
    };
    Operation operation = Operation::Import;
    QString source; // a file's path, or the words that name an inventory on a server
    QString target;
    QVector<TableSummary> tables;
    QVector<RejectedRow> rejected;
    // Every row written and every money sum equal before and after.
    bool complete() const;
    // The summary as the user reads it (program and command line).
    QString text() const;
};

// The user cancelled; nothing was written.
class ImportCancelled : public DbError
{
public:
    ImportCancelled();
    explicit ImportCancelled(const QString& message);
};

struct ImportOptions
{
    passwords::Cost cost = passwords::interactiveCost();
};

namespace jetimport {

// True when the file's first page says it is a Jet or ACE database (any version), so the program
// should offer to import it instead of opening it.
bool isJetFile(const QString& path);
// The new inventory's name beside `jetPath`: "NAME (importado).edx", then "(importado 2)" and so on,
// never a file that exists.
QString proposedTarget(const QString& jetPath);

// Runs the whole import. Throws DbError (Spanish text) when the source is refused or the target
// exists, ImportCancelled when `progress` returned false; in both cases nothing is left behind.
ImportSummary run(const QString& jetPath, const QString& targetPath, const ImportProgressFn& progress = {},
                  const ImportOptions& options = {});

// The picture inside an OLE object as Access stores it (a "Package" or "Paint.Picture" wrapper
// around the file), or the bytes unchanged when they are no such wrapper.
QByteArray stripOleWrapper(const QByteArray& bytes);

} // namespace jetimport
} // namespace velmora
