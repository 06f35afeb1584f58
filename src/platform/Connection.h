#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;

namespace sk {

class Recordset;

// A table and the fields of it that the program reads or writes. A data file lacking any
// of them is not the program's database.
struct RequiredTable {
    QString name;
    QStringList fields;
};

// A connection to one SQLite database file. Create it through std::make_shared: every
// recordset opened on it holds a share, so it lives as long as its last user.
//
// Opening never creates anything: a missing file, a file that is not an SQLite database,
// or one that lacks a required table or field fails with kCannotOpen and leaves the file
// as it was. Every failure throws sk::DbError.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // "Provider=...;Data Source=<path>": the path is everything after "Data Source=".
    void setConnectionString(const QString& connectionString);
    QString connectionString() const { return m_connectionString; }
    QString dataSource() const;

    // Checked right after every open.
    void setRequiredSchema(QList<RequiredTable> tables) { m_required = std::move(tables); }

    // User name and password are accepted for the callers' sake; the file has none.
    void open(const QString& user = QString(), const QString& password = QString());
    // Closes the recordsets still open on this connection, then the file. Never throws.
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // For the recordset: the open handle, or a kObjectClosed error.
    sqlite3* handle() const;
    // Whether the open file is still the one at the connection's path. A write or a new
    // search on a file that was deleted or replaced meanwhile would go to a file nobody
    // will ever open again: kCannotOpen when the path is empty now, kConnectionInvalid
    // when another file is there.
    void ensureFileInPlace() const;

private:
    friend class Recordset;
    void attach(Recordset* recordset);
    void detach(Recordset* recordset);
    void checkSchema();
    void checkLength();

    QString m_connectionString;
    QList<RequiredTable> m_required;
    sqlite3* m_db = nullptr;
    QList<Recordset*> m_recordsets;
};

} // namespace sk
