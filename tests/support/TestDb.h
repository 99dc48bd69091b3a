#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

namespace velmora {
class Database;
class TDM1;
class TFMain;
} // namespace velmora

namespace velmora::test {

// A fresh inventory made from the template in a temporary folder (on the run's engine, see
// TestEngine.h: `path()` is the SQLite file or the connection file). The maintenance account
// (ADMIN, every permission) has the password "admin"; hashing is cheap so tests stay fast.
class TestDb
{
public:
    TestDb();
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;
    QString path() const { return m_path; }
    // Opens a separate connection to the same file to arrange or check rows.
    Database& db();
    // Inserts a row and returns its autonumber (0 for a table without one). Values are bound, never pasted.
    qlonglong insert(const QString& table, const QVariantMap& values);
    // A user with the given password and permission flags (others false).
    void addUser(const QString& code, const QString& name, const QString& password, bool active,
                 const QList<int>& permisos, bool programador = false);

private:
    QTemporaryDir m_dir;
    QString m_path;
    Database* m_db = nullptr;
};

// The program as started: main window and data module, logged in on `db` with `password`.
// Answers the file dialog and the password dialog through the given script.
class LoggedInApp
{
public:
    explicit LoggedInApp(TestDb& db, const QString& password = QStringLiteral("admin"));
    ~LoggedInApp();
    TFMain* main = nullptr;
    TDM1* dm = nullptr;
    bool loggedIn = false;
};

} // namespace velmora::test
