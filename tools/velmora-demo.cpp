// velmora-demo: makes a new inventory file filled with demonstration data, and prints what it made
// and the passwords to log in with.

#include "data/Database.h"
#include "data/DemoData.h"
#include "data/Money.h"
#include "data/ServerConnection.h"
#include "data/Template.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>

using namespace velmora;

namespace {

// A small logo for the report headers: a green disc with a golden ear of grain. Shapes only, so
// no font or display is needed.
QByteArray logoPng()
{
    // The image is transparent ARGB, so everything outside the disc stays see-through in the saved
    // PNG.
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it ends, and painting is finished, before the
        // image is encoded below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 10));
        p.setBrush(QColor(0x2e, 0x7d, 0x32));
        p.drawEllipse(QRectF(8, 8, 240, 240));
        p.setPen(QPen(QColor(0xf9, 0xa8, 0x25), 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(128, 214), QPointF(128, 60));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xfb, 0xc0, 0x2d));
        // Five pairs of grains climb the stem 26 pixels apart, at y = 70, 96, 122, 148 and 174.
        // Each pair has one grain on each side, 18 pixels off the stem and tilted by ±35 degrees.
        for (int i = 0; i < 5; ++i) {
            const double y = 70 + i * 26;
            for (int side : {-1, 1}) {
                // save/restore undoes each grain's translate and rotate, so the next grain is
                // placed from the unrotated origin.
                p.save();
                p.translate(128 + side * 18, y);
                p.rotate(side * 35);
                p.drawEllipse(QRectF(-11, -20, 22, 40));
                p.restore();
            }
        }
        // One upright grain caps the stem, centred on x = 128 (117 + 22/2).
        p.drawEllipse(QRectF(117, 34, 22, 40));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded into memory because the bytes are stored in the database, not written to
    // a file.
    image.save(&buffer, "PNG");
    return bytes;
}

void removeFile(const QString& path)
{
    // The file is deleted together with any "-wal" and "-shm" files beside it, so a failed run
    // leaves none of them behind.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

// Every argument is checked before anything is created, so a bad argument exits with 2 and leaves
// nothing behind. A failure while creating or filling the database exits with 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-demo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Crea un archivo de inventario nuevo con datos de demostración."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("archivo"), QStringLiteral("el archivo .edx que se creará"));
    // When --lines is absent the parser supplies "5000", so the check below always has text to
    // read.
    const QCommandLineOption linesOption(QStringLiteral("lines"),
                                         QStringLiteral("número de líneas de activos (predeterminado 5000)"),
                                         QStringLiteral("N"), QStringLiteral("5000"));
    const QCommandLineOption passwordOption(
        QStringLiteral("password"),
        QStringLiteral("contraseña de la cuenta de mantenimiento ADMIN (predeterminada \"velmora\")"),
        QStringLiteral("TEXTO"), QStringLiteral("velmora"));
    const QCommandLineOption fastOption(
        QStringLiteral("fast-hash"),
        QStringLiteral("cifrado de contraseñas mínimo: rápido, solo para archivos de prueba"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("semilla de los datos (predeterminada 1)"),
                                        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption postgresOption(
        QStringLiteral("postgres"),
        QStringLiteral(
            "crea el inventario en la base de datos vacía de un servidor PostgreSQL, dada como "
            "\"service=NOMBRE\" o \"host=SERVIDOR dbname=BASE user=USUARIO\"; el archivo, si se da, "
            "es el archivo de conexión que se escribe para abrirla"),
        QStringLiteral("CONEXION"));
    parser.addOptions({linesOption, passwordOption, fastOption, seedOption, postgresOption});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const bool onServer = parser.isSet(postgresOption);
    // A local file needs exactly one name. With --postgres the name is optional, since it only
    // names the connection file. Two or more names are always refused.
    if (args.size() > 1 || (args.isEmpty() && !onServer)) {
        err << parser.helpText();
        return 2;
    }
    QString path = args.value(0);
    // A name without an extension gets ".edx": "demo" becomes "demo.edx", while "demo.db" is kept
    // as given.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".edx");
    ServerConnection server;
    if (onServer) {
        try {
            // A connection text that cannot be read counts as a usage error (exit 2) and is caught
            // before anything is created.
            server = connections::parse(parser.value(postgresOption));
        } catch (const DbError& e) {
            err << "velmora-demo: " << e.message() << '\n';
            return 2;
        }
    }
    bool ok = false;
    // toInt fails on text such as "abc" or a value beyond int range. Zero is accepted and makes an
    // inventory with no asset lines.
    const int lines = parser.value(linesOption).toInt(&ok);
    if (!ok || lines < 0) {
        err << "velmora-demo: --lines espera un número entero no negativo.\n";
        return 2;
    }
    // toUInt refuses a minus sign, so "-1" is rejected here instead of wrapping to a large seed.
    const quint32 seed = parser.value(seedOption).toUInt(&ok);
    if (!ok) {
        err << "velmora-demo: --seed espera un número entero no negativo.\n";
        return 2;
    }
    const QString password = parser.value(passwordOption);
    // The admin password is checked against the same MaxLength bound the password code uses, so it
    // cannot be created longer than that bound.
    if (password.isEmpty() || password.size() > passwords::MaxLength) {
        err << "velmora-demo: la contraseña debe tener de 1 a " << passwords::MaxLength << " caracteres.\n";
        return 2;
    }
    // The login finds its user by the password alone: two accounts must never share one.
    for (const demo::DemoUser& user : demo::users()) {
        // The comparison is case-folded, so "Velmora" and "VELMORA" count as the same password as
        // a demo user's.
        if (user.password.toCaseFolded() == password.toCaseFolded()) {
            err << "velmora-demo: la contraseña \"" << password << "\" ya es la del usuario de demostración "
                << user.code << "; elija otra.\n";
            return 2;
        }
    }
    // An existing file is never overwritten. This check comes after the argument checks, and its
    // exit code 1 separates it from usage errors.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        err << "velmora-demo: " << path << " ya existe; no se sobrescribe.\n";
        return 1;
    }

    TemplateOptions options;
    options.adminPassword = password;
    // --fast-hash picks the minimal hashing cost, which makes creation faster and the stored
    // passwords cheaper to hash.
    options.cost = parser.isSet(fastOption) ? passwords::minimalCost() : passwords::interactiveCost();
    Database db;
    try {
        if (onServer) {
            // On a server only the connection is made here, and the schema is laid inside the
            // transaction below. A local file is written whole from the template first and only
            // then opened.
            db.createOnServer(server);
        } else {
            createTemplateFile(path, options);
            db.open(path);
        }
    } catch (const DbError& e) {
        err << "velmora-demo: " << e.message() << '\n';
        return 1;
    }

    try {
        // On a server the schema and the data go in one transaction: a failure leaves the database empty.
        Transaction tx(db);
        // A local file already holds its schema from createTemplateFile, so only a server has it
        // laid here.
        if (onServer)
            layTemplate(db, options);
        demo::fill(db, lines, seed);
        // Every DATOS row gets the same logo, which is drawn anew on each run.
        db.exec(QStringLiteral("update DATOS set LOGO = :logo"), {{QStringLiteral("logo"), logoPng()}});
        // The commit comes before the connection file is written, so a connection file is only
        // written for a database that was filled.
        tx.commit();
        if (onServer && !path.isEmpty())
            connections::write(path, server);

        // count reads a query's single value as a 64-bit integer and is run after the commit.
        auto count = [&](const char* sql) { return db.scalar(QString::fromLatin1(sql)).toLongLong(); };
        const Money total =
            Money::fromUnits(count("select coalesce(sum(IMPORTE), 0) from DTRESP where RETIRADO = 0"));
        if (onServer)
            out << "Inventario creado en " << server.describe() << '\n';
        if (!path.isEmpty())
            out << (onServer ? "Archivo de conexión: " : "Archivo creado: ")
                << QFileInfo(path).absoluteFilePath() << '\n';
        out << "Empresa: " << db.scalar(QStringLiteral("select RAZONSOCIAL from DATOS")).toString() << '\n'
            << "  unidades operativas:  " << count("select count(*) from UNIDADOP") << '\n'
            << "  puestos:              " << count("select count(*) from PUESTOS") << '\n'
            << "  empleados:            " << count("select count(*) from EMPLEADOS") << '\n'
            << "  clasificaciones:      " << count("select count(*) from CLASIFICACIONES") << '\n'
            << "  tarjetas:             " << count("select count(*) from TRESP") << '\n'
            << "  líneas de activos:    " << count("select count(*) from DTRESP") << " ("
            << count("select count(*) from DTRESP where OPERADO = 0") << " sin operar)\n"
            << "  importe total:        " << formatMoney(total, QStringLiteral("###,##0.00")) << '\n'
            << '\n'
            << "Contraseñas para ingresar (el ingreso pide solo la contraseña):\n"
            << "  " << QStringLiteral("%1").arg(options.adminCode, -5) << "  "
            << QStringLiteral("%1").arg(password, -10) << "  cuenta de mantenimiento, todos los permisos\n";
        // Each demo user follows the admin account in padded columns: arg(text, -5) left-aligns in
        // five characters, so a code "A1" prints as "A1" followed by three spaces.
        for (const demo::DemoUser& user : demo::users())
            out << "  " << QStringLiteral("%1").arg(user.code, -5) << "  "
                << QStringLiteral("%1").arg(user.password, -10) << "  " << user.name << " (" << user.role
                << ")\n";
        out.flush();
    } catch (const DbError& e) {
        err << "velmora-demo: " << e.message() << '\n';
        // The database is closed before its files are deleted.
        db.close();
        // Only a local file is deleted. On a server, nothing is removed here.
        if (!onServer)
            removeFile(path);
        return 1;
    }
    return 0;
}
