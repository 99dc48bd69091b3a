#pragma once

#include "data/Passwords.h"

#include <QString>

namespace velmora {

class Database;

// A new, blank inventory file: the schema, the password salt and one maintenance account
// (PROGRAMADOR, every permission) whose password the caller gives.
struct TemplateOptions
{
    QString adminCode = QStringLiteral("ADMIN");
    QString adminName = QStringLiteral("ADMINISTRADOR");
    QString adminPassword;
    passwords::Cost cost = passwords::interactiveCost();
};

void createTemplateFile(const QString& path, const TemplateOptions& options);
// The same, on an already created and opened empty file.
void layTemplate(Database& db, const TemplateOptions& options);

} // namespace velmora
