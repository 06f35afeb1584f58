#pragma once

#include "platform/Connection.h"

#include <memory>

namespace sk::db {

// The schema version (PRAGMA user_version) of a data file that has every step below; the
// delivered empty file has it from the start.
int currentSchemaVersion();

// Brings a writable data file made by an earlier build up to the current version: every
// step it lacks, in one transaction, so that it is upgraded wholly or not at all. A current
// or read-only file is left alone. Each step is harmless on a file that already has what it
// adds. Throws DbError.
void upgradeSchema(const std::shared_ptr<Connection>& connection);

} // namespace sk::db
