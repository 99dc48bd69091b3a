#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace velmora::jet {

// What the first page of a file says it is, read before any library looks at it.
enum class Kind
{
    NotJet,    // no Jet or ACE signature
    Truncated, // a Jet signature, but shorter than its own page size says
    Jet3,      // Access 97 and older
    Jet4,      // Access 2000-2003: the one we read
    Newer,     // ACE (.accdb, Access 2007 and later)
    Encoded    // a Jet 4 file with its pages encoded
};

Kind probe(const QString& path);
// The refusal the user reads for a kind other than Jet4; empty for Jet4.
QString refusalMessage(Kind kind, const QString& path);

enum class ColumnType
{
    Bool,
    Integer, // byte, 16- and 32-bit integers
    Money,   // qint64 ten-thousandths
    Double,  // single and double
    Date,    // QDateTime (local, no zone)
    Text,
    Memo,
    Binary, // OLE objects and short binaries: QByteArray
    Other   // read as null
};

struct Column
{
    QString name;
    ColumnType type;
    int size = 0; // characters for text
};

// One Jet 4 file opened read-only through libmdb. Every refusal is a DbError with the user's text.
// Values of a row come as QVariant: null for a null column, qint64 ten-thousandths for money
// (exactly as stored), double, QDateTime, bool, qint32, QString, QByteArray.
class JetFile
{
public:
    explicit JetFile(const QString& path);
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    QStringList tables() const; // user tables, as stored
    bool hasTable(const QString& name) const;
    // Throws when the table is missing or its definition cannot be read.
    QVector<Column> columns(const QString& table);
    // Reads every row of `table` in file order; `row` returns false to stop. A value the file
    // cannot give (a broken long value) is null and its column's name goes to `damaged`.
    using RowFn = std::function<bool(const QVector<QVariant>& values, const QStringList& damaged)>;
    void readRows(const QString& table, const RowFn& row);

    // Jet stores a date-time as days since 30 December 1899 with the time as the fraction of the
    // day, counting the fraction away from that day for dates before it.
    static QDateTime dateFromJet(double days);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace velmora::jet
