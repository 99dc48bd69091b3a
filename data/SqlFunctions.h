#pragma once

struct sqlite3;

namespace velmora {

// Registers on a connection what the inventory files rely on: the collation UNOCASE (text compared
// without case across Unicode, as the old engine did), LIKE with the same folding, ROUND with
// halves to even and ROUNDM for amounts in ten-thousandths. The program's connections and the
// loadable extension for the sqlite3 shell both call this. Returns SQLITE_OK or the engine's code.
int registerSqlFunctions(sqlite3* db);

} // namespace velmora
