#pragma once

#include <QString>

namespace velmora {

class Database;

// User passwords are kept as a deterministic Argon2id hash of the case-folded text, with one random
// salt per database file, so the login can still find its user with one equality on Contrasenia
// while the typed text is never stored.
namespace passwords {

constexpr int MaxLength = 10;

struct Cost
{
    unsigned long long opsLimit;
    size_t memLimit;
};
Cost interactiveCost();
Cost minimalCost(); // for throw-away test files

// Creates this file's salt and records the cost; once per database.
void initialize(Database& db, Cost cost);
// The stored form of a typed password; a null QString (not the empty one) for a text that can never
// have been set (longer than MaxLength).
QString hash(Database& db, const QString& typed);

} // namespace passwords
} // namespace velmora
