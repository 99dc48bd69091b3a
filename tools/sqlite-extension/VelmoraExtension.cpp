// A loadable extension for the sqlite3 shell and other SQLite tools: `.load .../velmora` registers
// the collation and functions the inventory files are made with, so queries and integrity checks
// run on them outside the program.
#include "data/SqlFunctions.h"

#include <sqlite3.h>

// The module calls the engine through the shared library it is linked with, the same one the
// sqlite3 shell and Qt's driver load, so it needs no table of the engine's entry points.
extern "C" __attribute__((visibility("default"))) int sqlite3_velmora_init(sqlite3* db, char** error,
                                                                           const sqlite3_api_routines*)
{
    const int rc = velmora::registerSqlFunctions(db);
    if (rc != SQLITE_OK && error)
        *error = sqlite3_mprintf("velmora: %s", sqlite3_errstr(rc));
    return rc;
}
