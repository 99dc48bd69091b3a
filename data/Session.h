#pragma once

#include <QString>

#include <bitset>

namespace velmora {

class Database;

// Who is working and on what: the open inventory and the logged-in user with the permission flags
// read at login. Windows ask it before a guarded command; the login fills it, and closing or
// swapping the inventory empties it.
class Session
{
public:
    // The highest permission flag the users table holds.
    static constexpr int MaxFlag = 40;

    // The user as read at login. A flag changed later in the users table counts from the next login.
    struct User
    {
        QString code;
        QString name;
        std::bitset<MaxFlag + 1> flags;
        bool loggedIn = false;
    };

    // The open inventory; nullptr before the data module exists.
    Database* database() const { return m_db; }
    void setDatabase(Database* db) { m_db = db; }
    bool isOpen() const;

    bool isLoggedIn() const { return m_user.loggedIn; }
    QString userCode() const { return m_user.code; }
    QString userName() const { return m_user.name; }
    // True when the logged-in user holds the flag; always false when nobody is logged in.
    bool may(int flag) const;
    // What the user is told when a command needs a flag they lack.
    static QString refusal();

    const User& user() const { return m_user; }
    void logIn(const User& user);
    void logOut() { m_user = User(); }

private:
    Database* m_db = nullptr;
    User m_user;
};

// The program's one session.
Session& session();

} // namespace velmora
