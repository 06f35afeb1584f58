#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace sk {
class PgConnection;
}

// The program's tables on a PostgreSQL server: the data file's tables and fields, spelt the
// server's way. Every text column compares and orders by its bytes (collation "C"), as the
// data file's do, so that lower() folds the same letters as the file's NOCASE and a server
// database sorts as the file does, whatever the server's locale. The indexes the file keeps
// with NOCASE are indexes on lower(); the suite is unique ignoring letter case by a unique
// index; the visitor plate summary and the visits by date and hour are kept by the server's
// own triggers.
//
// The program never makes these in a database it was only pointed at: only the move of a
// data file onto the server does, into an empty database.
namespace sk::db {

// Makes every table, index, function and trigger in one transaction. Refused (nothing made)
// when the database already holds any of the program's tables, or does not store UTF-8.
void createServerSchema(PgConnection& connection);

// After rows were stored with keys of their own (a data file moved onto the server), makes
// the server's next key for `table` follow both its greatest key and `lastUsed`, the
// greatest key the data file ever gave (keys of deleted rows are never given again).
void continueRowKeys(PgConnection& connection, const QString& table, qint64 lastUsed);

// What the open database lacks of the program's schema, by name; empty when it has it all.
// A disabled trigger and a suite index that does not refuse duplicates count as missing.
QStringList missingServerObjects(PgConnection& connection);

// The server database at `uri`, opened and checked: anything missing of the program's
// schema fails with kCannotOpen, as a data file without the program's tables does.
std::shared_ptr<PgConnection> openServerDatabase(const QString& uri);

} // namespace sk::db
