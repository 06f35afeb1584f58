#pragma once

#include "platform/SqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace sk {

class Recordset;
class Query;
class PgConnection;
class PgQuery;
class PgReadTransaction;
class PgWriteTransaction;
struct NativeHandle;
struct ServerHandle;
namespace sqlite {
class Statement;
}

// A table and the fields of it that the program reads or writes. A data file lacking any
// of them is not the program's database.
struct RequiredTable {
    QString name;
    QStringList fields;
};

// A table as the data file declares it.
struct TableInfo {
    struct Field {
        QString name;
        QString type; // the declared type in upper case
        bool rowKey = false;
        bool notNull = false;
    };
    QString name; // as declared
    QList<Field> fields;
};

// A connection to one SQLite database file, or to one database on a PostgreSQL server.
// Create it through std::make_shared: every recordset opened on it holds a share, so it
// lives as long as its last user.
//
// On a server (a postgresql:// or postgres:// connection string) it holds a PgConnection:
// the same statements through Query, the same transactions, and the same failures (an
// unreachable server, a missing database or table: kCannotOpen). The schema upgrade never
// runs there: a server's schema is made whole by moving a data file onto it, and a database
// the operator only pointed the program at is never changed. Closing keeps the server
// connection for the next opening, as a data file's handle is kept.
//
// Opening never creates anything: a missing file, a file that is not an SQLite database,
// or one that lacks a required table or field fails with kCannotOpen and leaves the file
// as it was. A file another program keeps locked past the wait fails as a statement on it
// would, with SQLite's busy code. Every failure throws sk::DbError.
//
// The screens open a new connection for every action. Closing one therefore keeps its
// SQLite handle, with its prepared statements and the tables' descriptions, for the next
// connection to the same file, as a provider's connection pool would. A kept handle is used
// again only for the very same file (device and inode) with the same permissions, and its
// schema is checked again at its first statement, so that the check shares that
// statement's read of the file. A file that fails it fails that statement with kCannotOpen
// and closes the connection, as a fresh open would have failed.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // "Provider=...;Data Source=<path>": the path is everything after "Data Source=". Or a
    // server's connection URI (postgresql://... or postgres://...), as a whole.
    void setConnectionString(const QString& connectionString);
    // The data file's path; empty on a server, which has none.
    QString dataSource() const;
    // Whether the connection string names a server rather than a data file.
    static bool namesServer(const QString& connectionString);
    bool onServer() const { return namesServer(m_connectionString); }

    // Checked right after every open.
    void setRequiredSchema(QList<RequiredTable> tables) { m_required = std::move(tables); }
    // Opens for reading only, on a handle of its own that is never kept for reuse: such a
    // connection may be used on any thread (one at a time).
    void setReadOnly(bool readOnly) { m_readOnlyMode = readOnly; }
    // Runs whenever the file's schema is read afresh (a new handle, or a kept one whose
    // schema changed meanwhile) and holds the required tables: the place to bring a file of
    // an earlier build up to date. A kept handle's unchanged schema is not read again, so it
    // costs nothing then. It may run inside a transaction of the caller's: a kept handle's
    // schema is read by its first statement. What it changes counts as checked; a file it
    // could not change now has its schema read again at the next opening.
    enum class UpgradeResult { UpToDate, Upgraded, NotNow };
    using SchemaUpgrade = std::function<UpgradeResult(Connection&)>;
    void setSchemaUpgrade(SchemaUpgrade upgrade) { m_upgrade = std::move(upgrade); }

    void open();
    // Closes the recordsets still open on this connection, then the file. Never throws.
    void close();
    bool isOpen() const { return m_db != nullptr || m_server != nullptr; }
    // Open for reading only: asked to, or the file may not be written.
    bool isReadOnly() const;
    // On a server inside a read transaction: a number telling that transaction from any
    // other, as every answer read in it holds while it lasts; 0 otherwise, always on a file.
    quint64 readSnapshot() const;
    // How statements on this connection spell what differs between engines. Parameters are
    // written ?1, ?2, ... for either engine.
    SqlDialect dialect() const
    {
        return SqlDialect(onServer() ? SqlDialect::Engine::PostgreSql : SqlDialect::Engine::Sqlite);
    }

    // Runs one statement with its parameters bound as texts (?1, ?2, ...); throws DbError.
    void execute(const QString& sql, const QStringList& parameters = {});
    // The rows of a query, every value as text.
    QList<QStringList> select(const QString& sql, const QStringList& parameters = {});

    // Every handle kept for reuse is closed: after the data file was replaced on purpose,
    // nothing may go on referring to the old one. Kept server connections go too.
    static void closeKeptHandles();

    // The open data file's handle, or a kObjectClosed error (also on a server).
    sqlite3* handle() const;
    // Whether the open file is still the one at the connection's path. A write or a new
    // search on a file that was deleted or replaced meanwhile would go to a file nobody
    // will ever open again: kCannotOpen when the path is empty now, kConnectionInvalid
    // when another file is there. A server has no file to move: nothing to check.
    void ensureFileInPlace() const;
    // A statement on the open data file's handle, kept for reuse when it is done.
    sqlite::Statement prepare(const QString& sql);
    // For the recordset: the table of that name (letter case ignored), read once for as
    // long as the file's schema stays the same (on a server: once per server connection);
    // nothing when there is no such table.
    std::optional<TableInfo> table(const QString& name);

private:
    friend class Recordset;
    friend class Query;
    friend class ReadTransaction;
    friend class WriteTransaction;
    void attach(Recordset* recordset);
    void detach(Recordset* recordset);
    void openServer();
    std::optional<TableInfo> serverTable(const QString& name);
    // A statement of the data layer on the server connection, its parameters renumbered.
    std::unique_ptr<PgQuery> serverQuery(const QString& sql);
    // The open server connection, or a kObjectClosed error.
    const std::shared_ptr<PgConnection>& server() const;
    void checkSchema();
    void checkLength(qint64 pageSize, qint64 pageCount, const QString& journalMode);
    void verify();
    int runControl(const QString& sql) noexcept;
    void endRead();

    QString m_connectionString;
    QList<RequiredTable> m_required;
    SchemaUpgrade m_upgrade;
    sqlite3* m_db = nullptr;
    std::unique_ptr<NativeHandle> m_native; // owns m_db
    std::unique_ptr<ServerHandle> m_server; // on a server, while open
    QList<Recordset*> m_recordsets;
    bool m_readOnlyMode = false;
    bool m_reading = false;    // a ReadTransaction is open
    bool m_unverified = false; // a kept handle, its schema checked at the first statement
};

// The reads made on a connection while this lives share one read transaction: the file is
// locked for reading once instead of once per statement, and they all see it as it was at
// the first of them. Nothing may be written meanwhile. It ends when destroyed or when the
// connection closes, whichever comes first; it never throws on ending.
class ReadTransaction {
public:
    explicit ReadTransaction(std::shared_ptr<Connection> connection);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    std::shared_ptr<Connection> m_connection;
    bool m_began = false; // not the case inside another one
    // On a server; the connection is shared so that it outlives the transaction.
    std::shared_ptr<PgConnection> m_server;
    std::unique_ptr<PgReadTransaction> m_serverReading;
};

// Writes made on a connection while this lives are one transaction: all of them are saved
// by commit(), none of them when it is destroyed first. The file is reserved for writing
// from the start, so that a reader's view cannot go stale half-way. Inside a transaction the
// connection already has (a reading, a schema upgrade run by a kept handle's first
// statement), it is a part of that one, kept or undone on its own, saved when that one ends.
class WriteTransaction {
public:
    explicit WriteTransaction(std::shared_ptr<Connection> connection);
    // For the connection's own work, on a connection its caller keeps open.
    explicit WriteTransaction(Connection& connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit();

private:
    void begin();

    std::shared_ptr<Connection> m_keep; // may be empty
    Connection* m_connection = nullptr;
    bool m_nested = false;
    bool m_open = false;
    // On a server; the connection is shared so that it outlives the transaction.
    std::shared_ptr<PgConnection> m_server;
    std::unique_ptr<PgWriteTransaction> m_serverWriting;
};

} // namespace sk
