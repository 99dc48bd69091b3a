/*
 * Reads, writes and parses the description of a PostgreSQL server connection, given either as a
 * text file that starts with a marker line or as a string of key=value words. read() and parse()
 * both pass each pair through set(), which accepts English and Spanish key names, and both end
 * with check(). Every password key is refused, so a description never holds a password. Passwords
 * typed while the program runs live only in a map shared by the process, guarded by a mutex and
 * keyed on the five connection fields.
 */
#include "data/ServerConnection.h"

#include "data/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTextStream>

namespace velmora {

QString ServerConnection::describe() const
{
    // A service name takes the place of the host and database. An empty host is described as this
    // machine.
    if (!service.isEmpty())
        return QStringLiteral("el servicio «%1»").arg(service);
    const QString server = host.isEmpty() ? QStringLiteral("este equipo") : host;
    return QStringLiteral("«%1» en %2").arg(dbname, server);
}

bool ServerConnection::sameTarget(const ServerConnection& o) const
{
    // Compares the five target fields. A remembered password is not part of the comparison.
    return service == o.service && host == o.host && port == o.port && dbname == o.dbname && user == o.user;
}

namespace connections {

namespace {

QString key(const ServerConnection& c)
{
    // The fields are joined with a NUL character, so "a"+"bc" and "ab"+"c" give different keys.
    return QStringList{c.service, c.host, c.port, c.dbname, c.user}.join(QChar(0));
}

QHash<QString, QString>& passwords()
{
    // Lives for the whole process. Nothing in this file writes it to disk.
    static QHash<QString, QString> typed;
    return typed;
}

QMutex& passwordsLock()
{
    static QMutex m;
    return m;
}

void set(ServerConnection& c, const QString& k, const QString& v, const QString& where)
{
    // Callers pass the key already lower-cased. An unknown key throws rather than being ignored,
    // so a misspelled key is reported.
    if (k == QLatin1String("service"))
        c.service = v;
    else if (k == QLatin1String("host") || k == QLatin1String("servidor"))
        c.host = v;
    else if (k == QLatin1String("port") || k == QLatin1String("puerto"))
        c.port = v;
    else if (k == QLatin1String("dbname") || k == QLatin1String("base"))
        c.dbname = v;
    else if (k == QLatin1String("user") || k == QLatin1String("usuario"))
        c.user = v;
    else if (k == QLatin1String("password") || k == QLatin1String("contrasena") ||
             k == QLatin1String("contraseña") || k == QLatin1String("passfile"))
        throw DbError(QStringLiteral("%1 no puede guardar contraseñas. Quite la línea «%2»: la contraseña "
                                     "se toma del archivo .pgpass del usuario o se pide al abrir.")
                          .arg(where, k));
    else
        throw DbError(QStringLiteral("%1 tiene un dato desconocido: «%2».").arg(where, k));
}

void check(const ServerConnection& c, const QString& where)
{
    // A service alone is enough. The port is optional, but when it is given it must be a whole
    // number from 1 to 65535, so "0", "abc" and "70000" are refused.
    if (c.service.isEmpty() && c.dbname.isEmpty())
        throw DbError(
            QStringLiteral("%1 no dice qué base de datos abrir: falta «service» o «dbname».").arg(where));
    if (!c.port.isEmpty()) {
        bool ok = false;
        const int p = c.port.toInt(&ok);
        if (!ok || p < 1 || p > 65535)
            throw DbError(QStringLiteral("%1: el puerto «%2» no es válido.").arg(where, c.port));
    }
}

} // namespace

QString marker()
{
    return QStringLiteral("velmora-conexion postgresql");
}

bool isConnectionFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives false instead of an error.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Only a bounded first line is read, so a large file of another kind is not loaded whole. The
    // comparison ignores case and surrounding spaces.
    const QByteArray first = f.readLine(256).trimmed();
    return QString::fromUtf8(first).compare(marker(), Qt::CaseInsensitive) == 0;
}

ServerConnection read(const QString& path)
{
    const QString where = QStringLiteral("El archivo de conexión %1").arg(QFileInfo(path).fileName());
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DbError(QStringLiteral("No se puede leer el archivo %1: %2").arg(path, f.errorString()));
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    ServerConnection c;
    bool first = true;
    // The first line must be the marker, even when it is blank. After it, blank lines and lines
    // starting with # are skipped.
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (first) {
            first = false;
            if (line.compare(marker(), Qt::CaseInsensitive) != 0)
                throw DbError(QStringLiteral("%1 no es un archivo de conexión de Velmora.").arg(where));
            continue;
        }
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Refuses lines with no '=' and lines such as "=x" that have an empty key. The value is
        // everything after the first '=', including any later '='.
        if (eq <= 0)
            throw DbError(QStringLiteral("%1 tiene una línea que no se entiende: «%2».").arg(where, line));
        set(c, line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed(), where);
    }
    check(c, where);
    return c;
}

void write(const QString& path, const ServerConnection& c)
{
    // An existing file is never overwritten.
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("El archivo ya existe: %1").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        throw DbError(QStringLiteral("No se puede crear el archivo %1: %2").arg(path, f.errorString()));
    QTextStream out(&f);
    out.setEncoding(QStringConverter::Utf8);
    out << marker() << '\n';
    out << "# Inventario de Velmora en un servidor PostgreSQL. La contraseña no va aquí.\n";
    const std::pair<const char*, QString> lines[] = {
        {"service", c.service}, {"host", c.host}, {"port", c.port}, {"dbname", c.dbname}, {"user", c.user}};
    // Empty fields are left out. The keys are written in English, and set() accepts them when the
    // file is read back.
    for (const auto& [k, v] : lines)
        if (!v.isEmpty())
            out << k << " = " << v << '\n';
    out.flush();
    // The error is checked after flush, because text held in the stream may only fail when it is
    // written out.
    if (f.error() != QFileDevice::NoError)
        throw DbError(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(path, f.errorString()));
}

ServerConnection parse(const QString& conninfo)
{
    const QString where = QStringLiteral("La conexión «%1»").arg(conninfo);
    ServerConnection c;
    // Words are split on spaces with no quoting, so a value cannot contain a space. For example,
    // "host=srv dbname=inv" sets host and dbname.
    const QStringList words = conninfo.split(u' ', Qt::SkipEmptyParts);
    for (const QString& w : words) {
        const qsizetype eq = w.indexOf(u'=');
        if (eq <= 0)
            throw DbError(QStringLiteral("%1 no se entiende: escriba palabras como service=NOMBRE o "
                                         "host=SERVIDOR dbname=BASE user=USUARIO.")
                              .arg(where));
        set(c, w.left(eq).trimmed().toLower(), w.mid(eq + 1).trimmed(), where);
    }
    check(c, where);
    return c;
}

QString rememberedPassword(const ServerConnection& c)
{
    QMutexLocker lock(&passwordsLock());
    return passwords().value(key(c));
}

void rememberPassword(const ServerConnection& c, const QString& password)
{
    QMutexLocker lock(&passwordsLock());
    // An empty password forgets whatever was remembered for that target.
    if (password.isEmpty())
        passwords().remove(key(c));
    else
        passwords().insert(key(c), password);
}

} // namespace connections
} // namespace velmora
