#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace velmora {

class Database;

enum class FieldType
{
    AutoInc,
    Integer,
    Text,
    Memo,
    Money,
    Double,
    Date,
    Bool,
    Blob
};

struct ColumnDef
{
    QString name;
    FieldType type;
    int size = 0; // characters, for Text
};

struct TableDef
{
    QString name;
    QVector<ColumnDef> columns;
    QStringList key;           // identifying columns
    QStringList uniqueIndexes; // single-column unique indexes besides the key
    int since = 1;             // the schema version that added the table
};

// The one table of definitions: the template, the migrations and the write-back of Dataset read it.
namespace schema {

// 2: one card per employee (a unique index on TRESP.EMPLEADO).
// 3: physical stocktakes (TOMAFISICA and its scans TOMAFISICALEC).
// 4: the asset lines indexed in the order of the batch value window (description, line).
constexpr int Version = 4;
// Opening a file brings it up to this version by itself; later steps add tables or rewrite large
// indexes, so they wait for the user's consent and a backup copy (see upgradeWithBackup in Database).
constexpr int SilentVersion = 2;

const QVector<TableDef>& tables();
// The tables a file of schema `version` holds.
QVector<const TableDef*> tablesOf(int version);
const TableDef* table(const QString& name); // case-insensitive
const ColumnDef* column(const QString& table, const QString& column);
// The type a column name has wherever it is stored; used for computed or joined columns when the
// dataset has no base table. Returns nullptr when unknown or when tables disagree.
const ColumnDef* anyColumn(const QString& column);

// Lays the whole schema (tables, indexes, the ParaDeprecb view, the settings row) in an empty file.
void createTemplate(Database& db);

// Brings a file of an older schema version up to Version, one step at a time, each step in one
// write transaction. A step whose data does not allow it (employees with more than one card) is not
// applied: the file stays at the version before it, and the returned text says why, in the user's
// words. Returns an empty text when the file is current. Writes nothing to a current file.
// Steps past `upTo` are left for a later call.
QString upgrade(Database& db, int upTo = Version);

// The user's message for a refused duplicate in a unique index besides the key; empty when none.
QString duplicateMessage(const QString& table, const QString& column);

} // namespace schema
} // namespace velmora
