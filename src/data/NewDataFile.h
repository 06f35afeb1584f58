#pragma once

#include "platform/DatabaseFile.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace sk::db {

// The statements that make a new data file (schema.sql, built into the program).
QByteArray dataFileSchema();

// A new data file under a temporary name beside `target`: the schema's statements, then every
// upgrade step (SchemaUpgrade.h), so that it holds what the program adds to older files.
// Throws DbError when it cannot be made; commit() gives it its name.
std::unique_ptr<dbfile::NewDatabase> makeDataFile(const QString& target,
                                                  const QByteArray& schema = dataFileSchema());

} // namespace sk::db
