// The raw side of the benchmarks: what the schema's statements need from SQLite, written plainly
// (not the program's own functions), so that the program is timed against an ordinary UTF-8 build.
#pragma once

struct sqlite3;

namespace bench {

// The text collation UNOCASE as a plain UTF-8 case fold, and LIKE with the same fold.
void registerPlainText(sqlite3* h);

} // namespace bench
