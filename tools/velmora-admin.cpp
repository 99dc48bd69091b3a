// velmora-admin: the administrator's tools for inventory files, for scripts and the command line.
#include "data/Database.h"
#include "data/Schema.h"
#include "import/InventoryCopy.h"
#include "import/JetImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include <unistd.h>

using namespace velmora;

namespace {

// Exit codes, as the help text lists them.
enum Exit
{
    Ok = 0,
    Problems = 1, // check found faults; import-jet left rows out; a copy did not match
    Usage = 2,
    Failed = 3,   // the file could not be read or written; nothing was changed
    InUse = 4,    // copy: the target already holds an inventory or exists; nothing was written
    Cancelled = 5 // import-jet or copy: stopped with Ctrl+C; nothing was written
};

const char* const HelpText = R"(Uso: velmora-admin ORDEN [ARGUMENTOS]

Herramientas del administrador para los archivos de inventario de Velmora (.edx).

Órdenes:
  check ARCHIVO            Revisa el archivo: integridad del motor (con la intercalación del
                           programa), versión del esquema, filas por tabla, que la depreciación
                           acumulada de cada
                           bien sea la suma de su libro de depreciaciones y que cada importe sea
                           cantidad × costo; cuenta las filas huérfanas (sin su tabla relacionada).
  backup ARCHIVO DESTINO   Copia de respaldo consistente mientras otras estaciones siguen
                           trabajando. Nunca escribe sobre un DESTINO existente.
  import-jet VIEJO NUEVO   Importa un inventario de Access (Jet 4, .edx o .mdb) al archivo
                           NUEVO de Velmora e imprime el resumen por tabla. VIEJO solo se lee;
                           NUEVO no debe existir y solo aparece si la importación termina;
                           Ctrl+C la cancela sin dejar nada.
  copy ORIGEN DESTINO      Copia un inventario entero de un motor a otro: de un archivo .edx a
                           una base de datos de PostgreSQL o al revés. ORIGEN y DESTINO son un
                           archivo de inventario, un archivo de conexión (.edx que nombra la base
                           de datos del servidor) o una cadena de conexión de libpq, por ejemplo
                           "host=SERVIDOR dbname=BASE user=USUARIO". El DESTINO se escribe en una
                           sola transacción: un archivo que no exista, o una base de datos vacía;
                           nunca sobre un inventario. Imprime el resumen por tabla (filas leídas y
                           escritas, sumas de dinero antes y después). Las contraseñas de los
                           usuarios siguen valiendo en la copia. Ctrl+C la cancela sin dejar nada.
  --help, -h               Muestra esta ayuda.

Códigos de salida:
  0  correcto
  1  check encontró fallas, import-jet no pudo guardar algunas filas (se listan), o la copia no
     coincidió con el original (no se guardó nada)
  2  uso incorrecto (orden o argumentos)
  3  no se pudo leer o escribir un archivo o la base de datos; no se cambió nada
  4  copy: el DESTINO ya existe o ya tiene datos; no se escribió nada
  5  import-jet o copy: cancelada con Ctrl+C; no se escribió nada
)";

void out(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void err(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int usage(const QString& problem)
{
    err(problem);
    err(QStringLiteral("Escriba «velmora-admin --help» para ver las órdenes."));
    return Usage;
}

// Checks that count rows breaking a rule the program keeps; each row found is a fault.
struct Rule
{
    const char* title;
    const char* sql;
};

const Rule Rules[] = {
    {"Bienes operados cuya depreciación acumulada no es la suma de su libro",
     "select count(*) from DTRESP d join (select Codigo, sum(DeprecAcum) as total from DeprecAcum "
     "group by Codigo) l on l.Codigo = d.CODDETALLE "
     "where d.OPERADO = 1 and coalesce(d.DeprecAcum, 0) <> coalesce(l.total, 0)"},
    {"Bienes operados cuyo importe no es cantidad × costo",
     "select count(*) from DTRESP where OPERADO = 1 and "
     "coalesce(IMPORTE, 0) <> coalesce(CANTIDAD, 0) * coalesce(COSTO, 0)"},
};

// Rows whose partner is missing; the old files have them and the program lives with them, so they
// are counted, not faults. Each is looked for only in files of a schema version that has its tables.
struct Orphan
{
    int since; // the schema version that added the tables it reads
    const char* title;
    const char* sql;
};

const Orphan Orphans[] = {
    {1, "EMPLEADOS sin su unidad (UNIDADOP)",
     "select count(*) from EMPLEADOS e where not exists (select 1 from UNIDADOP u where u.CODUNIDAD = "
     "e.UNIDADOP)"},
    {1, "EMPLEADOS sin su puesto (PUESTOS)",
     "select count(*) from EMPLEADOS e where not exists (select 1 from PUESTOS p where p.CODPUESTO = "
     "e.PUESTO)"},
    {1, "TRESP sin su empleado (EMPLEADOS)",
     "select count(*) from TRESP t where not exists (select 1 from EMPLEADOS e where e.CODEMPLEADO = "
     "t.EMPLEADO)"},
    {1, "DTRESP sin su tarjeta (TRESP)",
     "select count(*) from DTRESP d where not exists (select 1 from TRESP t where t.CODTARJETA = "
     "d.CODTARJETA)"},
    {1, "DTRESP sin su clasificación (CLASIFICACIONES)",
     "select count(*) from DTRESP d where not exists (select 1 from CLASIFICACIONES c where c.CODIGO = "
     "d.CODCLASI)"},
    {1, "DTRESP con una baja que no existe (BAJAS)",
     "select count(*) from DTRESP d where coalesce(d.CODIGORETIRO, 0) <> 0 and not exists (select 1 from "
     "BAJAS b where b.CODIGOBAJAS = d.CODIGORETIRO)"},
    {1, "DCAMBIOS sin su cambio (CAMBIOS)",
     "select count(*) from DCAMBIOS d where not exists (select 1 from CAMBIOS c where c.CODIGO = "
     "d.CODIGOCAMBIOS)"},
    {1, "DeprecAcum sin su bien (DTRESP)",
     "select count(*) from DeprecAcum a where not exists (select 1 from DTRESP d where d.CODDETALLE = "
     "a.Codigo)"},
    {1, "DeprecAcum sin su corrida (DeprecAdj)",
     "select count(*) from DeprecAcum a where not exists (select 1 from DeprecAdj j where j.codigo = "
     "a.CodigoAdj)"},
    {3, "TOMAFISICALEC sin su toma (TOMAFISICA)",
     "select count(*) from TOMAFISICALEC l where not exists (select 1 from TOMAFISICA t where t.CODTOMA = "
     "l.CODTOMA)"},
    // A scan of a code that names no line has no line by design; only a line that went away counts.
    {3, "TOMAFISICALEC con un bien que no existe (DTRESP)",
     "select count(*) from TOMAFISICALEC l where l.CODDETALLE is not null and not exists (select 1 from "
     "DTRESP d where d.CODDETALLE = l.CODDETALLE)"},
};

int check(const QString& path)
{
    Database db;
    try {
        db.open(path);
    } catch (const DbError& e) {
        err(e.message());
        return Failed;
    }
    try {
        int faults = 0;
        out(QStringLiteral("Archivo: %1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
        const int version = db.schemaVersion();
        out(QStringLiteral("Versión del esquema: %1 (este programa: %2)").arg(version).arg(schema::Version));
        // An older file is no fault: the program offers the remaining steps when it opens the file.
        if (version < schema::Version)
            out(QStringLiteral("  Falta actualizarlo: al abrirlo en Velmora se ofrece la actualización "
                               "(tablas de la toma física)."));
        QStringList integrity;
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA integrity_check"));
        while (q.next())
            integrity << q.value(0).toString();
        if (integrity == QStringList{QStringLiteral("ok")}) {
            out(QStringLiteral("Integridad del motor: correcta"));
        } else {
            faults += int(integrity.size());
            out(QStringLiteral("Integridad del motor: %1 falla(s)").arg(integrity.size()));
            for (const QString& line : integrity)
                out(QStringLiteral("  ") + line);
        }
        out(QStringLiteral("Filas por tabla:"));
        for (const TableDef* t : schema::tablesOf(version))
            out(QStringLiteral("  %1 %2")
                    .arg(t->name, -16)
                    .arg(db.scalar(QStringLiteral("select count(*) from %1").arg(db.name(t->name)))
                             .toLongLong(),
                         9));
        for (const Rule& r : Rules) {
            const qlonglong n = db.scalar(QString::fromUtf8(r.sql)).toLongLong();
            faults += int(n);
            out(QStringLiteral("%1: %2").arg(QString::fromUtf8(r.title)).arg(n));
        }
        out(QStringLiteral("Filas huérfanas (se conservan; los reportes las omiten):"));
        for (const Orphan& o : Orphans)
            if (o.since <= version)
                out(QStringLiteral("  %1: %2")
                        .arg(QString::fromUtf8(o.title))
                        .arg(db.scalar(QString::fromUtf8(o.sql)).toLongLong()));
        out(faults == 0 ? QStringLiteral("Resultado: correcto") : QStringLiteral("Resultado: con fallas"));
        return faults == 0 ? Ok : Problems;
    } catch (const DbError& e) {
        err(e.message());
        return Failed;
    }
}

int backup(const QString& source, const QString& dest)
{
    if (!QFileInfo(source).isFile()) {
        err(QStringLiteral("No se encuentra el archivo %1").arg(source));
        return Failed;
    }
    if (QFileInfo::exists(dest)) {
        err(QStringLiteral("Ya existe %1: la copia nunca escribe sobre un archivo existente.").arg(dest));
        return Failed;
    }
    // Written under a temporary name and renamed when whole, so a stopped copy leaves nothing that
    // looks like a backup.
    QString temp;
    {
        QTemporaryFile reserve(QFileInfo(dest).absoluteDir().filePath(
            QStringLiteral(".%1.copiando-XXXXXX").arg(QFileInfo(dest).fileName())));
        if (!reserve.open()) {
            err(QStringLiteral("No se puede escribir en la carpeta de %1: %2")
                    .arg(dest, reserve.errorString()));
            return Failed;
        }
        temp = reserve.fileName();
    }
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &to,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString failure;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(from, 5000);
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
        if (!b) {
            failure = QString::fromUtf8(sqlite3_errmsg(to));
        } else {
            // One step holds one read snapshot for the whole copy: in WAL mode the workstations
            // keep writing meanwhile, and the copy is the file as it was at that moment.
            int tries = 0;
            do {
                rc = sqlite3_backup_step(b, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    sqlite3_sleep(100);
            } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++tries < 300);
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE)
                failure = QString::fromUtf8(sqlite3_errstr(rc));
        }
    } else {
        failure = QString::fromUtf8(sqlite3_errstr(rc));
    }
    if (failure.isEmpty() &&
        sqlite3_exec(to, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) != SQLITE_OK)
        failure = QString::fromUtf8(sqlite3_errmsg(to));
    sqlite3_close(from);
    sqlite3_close(to);
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(temp + QLatin1String(suffix));
    if (failure.isEmpty() && !QFile::rename(temp, dest))
        failure = QStringLiteral("no se pudo dar el nombre final a la copia");
    if (!failure.isEmpty()) {
        QFile::remove(temp);
        err(QStringLiteral("No se pudo copiar %1: %2. No se creó la copia.").arg(source, failure));
        return Failed;
    }
    out(QStringLiteral("Copia de respaldo creada: %1")
            .arg(QDir::toNativeSeparators(QFileInfo(dest).absoluteFilePath())));
    return Ok;
}

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
}

// The table being read, for a person watching a long import or copy: one line on stderr rewritten
// in place, and only when stderr is a terminal, so a script reading stderr gets only the messages.
// Ctrl+C stops the work between rows, so the target is rolled back instead of left half-made.
class TerminalProgress
{
public:
    TerminalProgress() : m_terminal(isatty(fileno(stderr)) != 0)
    {
        std::signal(SIGINT, onInterrupt);
        std::signal(SIGTERM, onInterrupt);
        m_clock.start();
    }
    ~TerminalProgress() { end(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    bool operator()(const ImportProgress& p)
    {
        // A new table shows at once; the rows of one table a few times a second, since a terminal
        // written on every row slows the work down.
        if (m_terminal && (p.table != m_table || m_clock.elapsed() >= 200)) {
            m_table = p.table;
            m_clock.restart();
            std::fprintf(stderr, "\r%s\033[K", p.label().toUtf8().constData());
            std::fflush(stderr);
            m_shown = true;
        }
        return interrupted == 0;
    }
    // Ends the progress line before a message or the summary follows.
    void end()
    {
        if (m_shown)
            std::fputc('\n', stderr);
        m_shown = false;
    }

private:
    bool m_terminal;
    bool m_shown = false;
    QString m_table;
    QElapsedTimer m_clock;
};

int importJet(const QString& source, const QString& target)
{
    TerminalProgress progress;
    try {
        const ImportSummary summary = jetimport::run(source, target, std::ref(progress));
        progress.end();
        out(summary.text());
        return summary.complete() ? Ok : Problems;
    } catch (const ImportCancelled& e) {
        progress.end();
        err(e.message());
        return Cancelled;
    } catch (const DbError& e) {
        progress.end();
        err(e.message());
        return Failed;
    }
}

int copy(const QString& source, const QString& target)
{
    TerminalProgress progress;
    const auto endLine = [&] { progress.end(); };
    try {
        const ImportSummary summary = inventorycopy::run(source, target, std::ref(progress));
        endLine();
        out(summary.text());
        return Ok;
    } catch (const ImportCancelled& e) {
        endLine();
        err(e.message());
        return Cancelled;
    } catch (const inventorycopy::TargetInUse& e) {
        endLine();
        err(e.message());
        return InUse;
    } catch (const PasswordRequired& e) {
        // No prompt here: a script must not hang waiting for one.
        endLine();
        err(e.message() + QStringLiteral(" Escríbala en el archivo .pgpass del usuario (o en su archivo de "
                                         "servicios de PostgreSQL) e intente de nuevo."));
        return Failed;
    } catch (const inventorycopy::Mismatch& e) {
        endLine();
        err(e.message());
        return Problems;
    } catch (const DbError& e) {
        endLine();
        err(e.message());
        return Failed;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(QStringLiteral("Falta la orden."));
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("ayuda")) {
        std::fputs(HelpText, stdout);
        return Ok;
    }
    if (command == QLatin1String("check")) {
        if (args.size() != 1)
            return usage(QStringLiteral("Uso: velmora-admin check ARCHIVO"));
        return check(args[0]);
    }
    if (command == QLatin1String("backup")) {
        if (args.size() != 2)
            return usage(QStringLiteral("Uso: velmora-admin backup ARCHIVO DESTINO"));
        return backup(args[0], args[1]);
    }
    if (command == QLatin1String("import-jet")) {
        if (args.size() != 2)
            return usage(QStringLiteral("Uso: velmora-admin import-jet VIEJO NUEVO"));
        return importJet(args[0], args[1]);
    }
    if (command == QLatin1String("copy")) {
        if (args.size() != 2)
            return usage(QStringLiteral("Uso: velmora-admin copy ORIGEN DESTINO"));
        return copy(args[0], args[1]);
    }
    return usage(QStringLiteral("Orden desconocida: %1").arg(command));
}
