/*
 * Keeps the single session's open inventory and logged-in user; logIn stores a copy of the user
 * and marks it logged in, whatever the caller passed.
 */
#include "data/Session.h"

#include "data/Database.h"

namespace velmora {

bool Session::isOpen() const
{
    return m_db && m_db->isOpen();
}

bool Session::may(int flag) const
{
    // Flags outside 0..MaxFlag are refused here, because bitset::test would throw
    // std::out_of_range for them.
    return m_user.loggedIn && flag >= 0 && flag <= MaxFlag && m_user.flags.test(std::size_t(flag));
}

QString Session::refusal()
{
    return QStringLiteral("No tiene permiso para acceder...");
}

void Session::logIn(const User& user)
{
    m_user = user;
    m_user.loggedIn = true;
}

Session& session()
{
    static Session s;
    return s;
}

} // namespace velmora
