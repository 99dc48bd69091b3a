// velmora-admin: the administrator's tools for inventory files, for scripts and the command line.
#include "data/Database.h"
#include "data/Schema.h"
#include "import/InventoryCopy.h"
#include "import/JetImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>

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
    Cancelled = 5 // copy: stopped with Ctrl+C; nothing was written
};

const char* const HelpText = R"(Uso: velmora-admin ORDEN [ARGUMENTOS]

Herramientas del administrador para los archivos de inventario de Velmora (.edx).

Órdenes:
  check ARCHIVO            Revisa el archivo: integridad del motor (con la intercalación del
                           programa), versión del esquema, que la depreciación acumulada de cada
                           bien sea la suma de su libro de depreciaciones y que cada importe sea
                           cantidad × costo; cuenta las filas huérfanas (sin su tabla relacionada).
  backup ARCHIVO DESTINO   Copia de respaldo consistente mientras otras estaciones siguen
                           trabajando. Nunca escribe sobre un DESTINO existente.
  import-jet VIEJO NUEVO   Importa un inventario de Access (Jet 4, .edx o .mdb) al archivo
                           NUEVO de Velmora e imprime el resumen por tabla. VIEJO solo se lee;
                           NUEVO no debe existir y solo aparece si la importación termina.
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
  5  copy: cancelada con Ctrl+C; no se escribió nada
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
// are counted, not faults.
const Rule Orphans[] = {
    {"EMPLEADOS sin su unidad (UNIDADOP)",
     "select count(*) from EMPLEADOS e where not exists (select 1 from UNIDADOP u where u.CODUNIDAD = "
     "e.UNIDADOP)"},
    {"EMPLEADOS sin su puesto (PUESTOS)",
     "select count(*) from EMPLEADOS e where not exists (select 1 from PUESTOS p where p.CODPUESTO = "
     "e.PUESTO)"},
    {"TRESP sin su empleado (EMPLEADOS)",
     "select count(*) from TRESP t where not exists (select 1 from EMPLEADOS e where e.CODEMPLEADO = "
     "t.EMPLEADO)"},
    {"DTRESP sin su tarjeta (TRESP)",
     "select count(*) from DTRESP d where not exists (select 1 from TRESP t where t.CODTARJETA = "
     "d.CODTARJETA)"},
    {"DTRESP sin su clasificación (CLASIFICACIONES)",
     "select count(*) from DTRESP d where not exists (select 1 from CLASIFICACIONES c where c.CODIGO = "
     "d.CODCLASI)"},
    {"DTRESP con una baja que no existe (BAJAS)",
     "select count(*) from DTRESP d where coalesce(d.CODIGORETIRO, 0) <> 0 and not exists (select 1 from "
     "BAJAS b where b.CODIGOBAJAS = d.CODIGORETIRO)"},
    {"DCAMBIOS sin su cambio (CAMBIOS)",
     "select count(*) from DCAMBIOS d where not exists (select 1 from CAMBIOS c where c.CODIGO = "
     "d.CODIGOCAMBIOS)"},
    {"DeprecAcum sin su bien (DTRESP)",
     "select count(*) from DeprecAcum a where not exists (select 1 from DTRESP d where d.CODDETALLE = "
     "a.Codigo)"},
    {"DeprecAcum sin su corrida (DeprecAdj)",
     "select count(*) from DeprecAcum a where not exists (select 1 from DeprecAdj j where j.codigo = "
     "a.CodigoAdj)"},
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
    int faults = 0;
    out(QStringLiteral("Archivo: %1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    out(QStringLiteral("Versión del esquema: %1 (este programa: %2)")
            .arg(db.schemaVersion())
            .arg(schema::Version));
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
    for (const Rule& r : Rules) {
        const qlonglong n = db.scalar(QString::fromUtf8(r.sql)).toLongLong();
        faults += int(n);
        out(QStringLiteral("%1: %2").arg(QString::fromUtf8(r.title)).arg(n));
    }
    out(QStringLiteral("Filas huérfanas (se conservan; los reportes las omiten):"));
    for (const Rule& r : Orphans)
        out(QStringLiteral("  %1: %2")
                .arg(QString::fromUtf8(r.title))
                .arg(db.scalar(QString::fromUtf8(r.sql)).toLongLong()));
    out(faults == 0 ? QStringLiteral("Resultado: correcto") : QStringLiteral("Resultado: con fallas"));
    return faults == 0 ? Ok : Problems;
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

int importJet(const QString& source, const QString& target)
{
    try {
        QString current;
        const ImportSummary summary = jetimport::run(source, target, [&](const ImportProgress& p) {
            if (p.table != current) {
                current = p.table;
                err(QStringLiteral("Leyendo %1 (%2 de %3)…")
                        .arg(p.table)
                        .arg(p.tableIndex + 1)
                        .arg(p.tableCount));
            }
            return true;
        });
        out(summary.text());
        return summary.complete() ? Ok : Problems;
    } catch (const DbError& e) {
        err(e.message());
        return Failed;
    }
}

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
}

int copy(const QString& source, const QString& target)
{
    // Ctrl+C stops the copy between rows, so the target is rolled back instead of left half-made.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    // A progress line is for a person watching; a script reading stderr gets only the messages.
    const bool terminal = isatty(fileno(stderr)) != 0;
    bool shown = false;
    const auto endLine = [&] {
        if (shown)
            std::fputc('\n', stderr);
        shown = false;
    };
    try {
        const ImportSummary summary = inventorycopy::run(source, target, [&](const ImportProgress& p) {
            if (terminal) {
                std::fprintf(stderr, "\r%s\033[K", p.label().toUtf8().constData());
                std::fflush(stderr);
                shown = true;
            }
            return interrupted == 0;
        });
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
