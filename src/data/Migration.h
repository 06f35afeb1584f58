#pragma once

#include <QList>
#include <QString>

#include <atomic>

// Moving a building's data between the data file and a server database, whole: every row
// with its key, the keys continued, and nothing kept unless every table counts the same on
// both sides afterwards.
namespace sk::db {

// A table and its rows, as counted in the target after the copy.
struct TableCount {
    QString table;
    qint64 rows = 0;
};

// Copies the data file at `dataPath`, opened for reading only, into the server database at
// `uri`, which must hold no table at all: the program's schema is made there, the rows
// copied with their keys, the visitor plate summary rebuilt from the visits and the server's
// keys continued after the greatest the file ever gave, all in one transaction, committed
// only when the counts agree. On any failure the database is left as it was. Throws DbError
// (kCannotOpen when the file or the server cannot be reached).
QList<TableCount> copyFileToServer(const QString& dataPath, const QString& uri);

// Writes the server database at `uri` (which must hold the program's schema) into a new data
// file at `target`, made from the program's schema under a temporary name beside it, checked
// (counts, integrity, schema) and then given the name. Refused when `target` is there and is
// anything but an empty file or a data file without a row. Throws DbError.
QList<TableCount> copyServerToFile(const QString& uri, const QString& target);

// A backup of the server database at `uri`: the same new data file, checked the same way,
// which then takes the place of the file `target` named when it began (one made there
// meanwhile is left alone, and the backup fails). Nothing is left behind when it fails, or
// when *cancel turns true. Throws DbError.
QList<TableCount> backupServerToFile(const QString& uri, const QString& target,
                                     const std::atomic<bool>* cancel = nullptr);

} // namespace sk::db
