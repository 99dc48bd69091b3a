/*
 * Builds a new inventory database. It checks the maintenance password length, creates the schema,
 * and then, inside one transaction, sets up the password salt, inserts the single maintenance user
 * with every permission, and inserts one empty printer configuration row. createTemplateFile opens
 * a new file at the path and lays the template on it.
 */
#include "data/Template.h"

#include "data/Database.h"
#include "data/Schema.h"

namespace velmora {

namespace {
// A password that can never be typed would lock everybody out of the new file.
void checkAdminPassword(const TemplateOptions& options)
{
    if (options.adminPassword.size() > passwords::MaxLength)
        throw DbError(QStringLiteral("La contraseña de mantenimiento admite a lo sumo %1 caracteres.")
                          .arg(passwords::MaxLength));
}
} // namespace

void layTemplate(Database& db, const TemplateOptions& options)
{
    // Checked here as well as in createTemplateFile, because callers with their own open database
    // reach this function directly.
    checkAdminPassword(options);
    schema::createTemplate(db);
    Transaction tx(db);
    // The salt must exist before passwords::hash runs below, or the stored hash would not match
    // later logins.
    passwords::initialize(db, options.cost);
    QStringList cols{QStringLiteral("CODEMPLEADO"), QStringLiteral("Nombres"), QStringLiteral("Contrasenia"),
                     QStringLiteral("PROGRAMADOR"), QStringLiteral("ACTIVO")};
    QStringList values{QStringLiteral(":cod"), QStringLiteral(":nom"), QStringLiteral(":pw"),
                       QStringLiteral("1"), QStringLiteral("1")};
    // Adds PERMISO2 through PERMISO40, 39 columns, each granted as 1.
    for (int i = 2; i <= 40; ++i) {
        cols << QStringLiteral("PERMISO%1").arg(i);
        values << QStringLiteral("1");
    }
    db.exec(QStringLiteral("insert into USUARIOS (%1) values (%2)").arg(cols.join(u','), values.join(u',')),
            {{QStringLiteral("cod"), options.adminCode},
             {QStringLiteral("nom"), options.adminName},
             {QStringLiteral("pw"), passwords::hash(db, options.adminPassword)}});
    db.exec(QStringLiteral("insert into CONFIG (IMPRESORA, TAMANO) values ('', '')"));
    tx.commit();
}

void createTemplateFile(const QString& path, const TemplateOptions& options)
{
    // Checked before db.create, so a password that is too long leaves no half-made file on disk.
    checkAdminPassword(options);
    Database db;
    db.create(path);
    layTemplate(db, options);
    db.close();
}

} // namespace velmora
