#pragma once

#include <QString>

namespace velmora {

// Where an inventory on a PostgreSQL server is: a libpq service, or host, port, database and user.
// Read from a small connection file that an office keeps on its share; it never holds a password
// (libpq's .pgpass or service file gives it, or the user types it once per session).
struct ServerConnection
{
    QString service;
    QString host;
    QString port;
    QString dbname;
    QString user;
    // Typed by the user for this session; never written anywhere.
    QString password;

    // The words a message names the inventory by ("inventario en servidor").
    QString describe() const;
    // Same server, database and user.
    bool sameTarget(const ServerConnection& other) const;
};

namespace connections {

// The first line of a connection file.
QString marker();
// True when the file starts with the connection marker (an SQLite file never does).
bool isConnectionFile(const QString& path);
// Reads a connection file; throws DbError saying what is wrong with it.
ServerConnection read(const QString& path);
// Writes one (without the password), refusing to overwrite an existing file.
void write(const QString& path, const ServerConnection& c);
// A libpq connection string of key=value words ("service=x", "host=/tmp/s dbname=inv user=u").
ServerConnection parse(const QString& conninfo);

// The password typed for a server during this session, kept in memory only.
QString rememberedPassword(const ServerConnection& c);
void rememberPassword(const ServerConnection& c, const QString& password);

} // namespace connections
} // namespace velmora
