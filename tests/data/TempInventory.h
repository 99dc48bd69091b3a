#pragma once

#include "data/Database.h"
#include "data/Template.h"
#include "tests/support/TestEngine.h"

#include <QTemporaryDir>
#include <QTest>

namespace velmora::test {

// A new inventory made from the template in its own temporary folder (a file, or a server database
// named by the connection file there; see TestEngine.h), left open.
// The cheapest hashing cost keeps the maintenance account quick to create.
class TempInventory
{
public:
    explicit TempInventory(const QString& adminPassword = QStringLiteral("secreto"))
    {
        if (!m_dir.isValid())
            throw DbError(QStringLiteral("no temporary folder"));
        m_path = m_dir.filePath(QStringLiteral("inventario.edx"));
        TemplateOptions options;
        options.adminPassword = adminPassword;
        options.cost = passwords::minimalCost();
        createInventory(m_path, options);
        m_db.open(m_path);
    }
    ~TempInventory()
    {
        m_db.close();
        dropInventory(m_path);
    }
    TempInventory(const TempInventory&) = delete;
    TempInventory& operator=(const TempInventory&) = delete;

    Database& db() { return m_db; }
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    Database m_db;
};

} // namespace velmora::test
