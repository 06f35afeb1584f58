#pragma once

namespace sk {
class Connection;
}

namespace sk::db {

// Brings a data file made by an earlier build up to what this build needs. Every step the
// file lacks runs, all in one transaction; a file that has them all is not written, so
// running this at every opening costs one read of the schema. A file that cannot be changed
// now (read-only, in a read-only folder, locked by another program) is left as it was: it
// still opens, and the next opening tries again. Each step uses SQLite's own functions
// only, so the sqlite3 tool keeps reading and writing the file.
void upgradeSchema(Connection& connection);

} // namespace sk::db
