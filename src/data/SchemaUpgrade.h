#pragma once

#include "platform/Connection.h"

#include <QStringList>

namespace sk::db {

// Brings a data file made by an earlier build up to what this build needs; the connection
// runs it whenever it reads a file's schema afresh (Connection::setSchemaUpgrade). Every
// step the file lacks runs, all at once, and a file that has them all is not written. A file
// that cannot be changed now (read-only, in a read-only folder, locked by another program)
// is left as it was: it still opens, and the next opening tries again. Each step uses
// SQLite's own functions only, so the sqlite3 tool keeps reading and writing the file.
// Besides the steps of one statement each, it makes the visitor plate summary
// (VisitorPlates.h) and the visits by hour (VisitorHours.h), each made anew, table, index
// and triggers, when any of its parts is missing.
Connection::UpgradeResult upgradeSchema(Connection& connection);
// Whether the open file has every step already.
bool isUpToDate(Connection& connection);

// What the file lacks of what upgradeSchema() adds, by name; empty when it has it all.
QStringList missingUpgrades(Connection& connection);

// Whether the open file holds every one of `objects` ("table NAME", "index NAME", "trigger
// NAME"), all of whose names begin with `namePrefix`: a summary made of several parts.
bool hasSchemaObjects(Connection& connection, const QString& namePrefix,
                      const QStringList& objects);

} // namespace sk::db
