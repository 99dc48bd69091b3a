#pragma once

#include <QString>
#include <QVector>

namespace velmora {

class Database;

// Realistic demonstration data for a blank inventory file: an agricultural cooperative with its
// units, positions, employees, classifications, one card per employee who holds assets, asset
// lines spread over the cards, and a few users. The same seed gives the same file.
namespace demo {

struct DemoUser
{
    QString code;
    QString name;
    QString password; // as typed at login; stored only as its hash
    bool active;
    QString role; // what the permissions allow, in a few words, for the printed summary
};

// The users fill() creates besides the maintenance account.
const QVector<DemoUser>& users();

// Fills a file made from the template (it must hold no units, employees or cards yet), in one
// transaction. Throws DbError when the file is not blank or a statement fails; then nothing is
// written.
void fill(Database& db, int assetLines, quint32 seed = 1);

} // namespace demo
} // namespace velmora
