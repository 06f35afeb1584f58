#pragma once

#include <QString>
#include <QStringList>

namespace sk::test {

// Straight to SQLite, past the program's own layers: what a test sets up or reads back.
// Creates the file when there is none. Returns SQLite's error message, empty on success.
QString execSql(const QString& path, const QString& sql);
// Every row of a query, its columns joined by '|'; an error as the single row "error: ...".
QStringList querySql(const QString& path, const QString& sql);
// Overwrites the first byte (the page type) of the page an index or table starts on, so that
// reading it fails. False when there is no such object or the file cannot be written.
bool damageRootPage(const QString& path, const QString& name);
// Stamps the file as last written at `ns` nanoseconds since the epoch.
bool setModifiedNs(const QString& path, qint64 ns);

} // namespace sk::test
