#pragma once

#include "platform/Connection.h"
#include "platform/DbError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace sk {

// Where a server database is: what an operator chooses, never with a password. Empty parts
// are left to the client library's defaults (PGHOST, the local socket, the login name...).
struct PgAddress {
    QString host; // a name, an address, or the folder of a Unix socket
    QString port;
    QString database;
    QString user;
};

// The connection URI for `address`, every part percent-encoded, so that any character in it
// reaches the server as it was typed.
QString pgUri(const PgAddress& address);
// The parts a connection URI names, as the client library reads them; nothing when it is not
// a PostgreSQL connection URI or the library rejects it.
std::optional<PgAddress> pgAddress(const QString& uri);

// A connection to one database on a PostgreSQL server, named by a connection URI
// ("postgresql://host:port/database?user=..."). The password is never the program's: the
// client library finds it where it always looks (~/.pgpass, PGPASSWORD, a service file) or
// in the URI it was given.
//
// Opening never creates anything: a server that cannot be reached, a database that does not
// exist or one lacking a required table or field fails with kCannotOpen, as a missing data
// file does. A repeated unique value fails with kDuplicateKey. Every failure throws
// sk::DbError; the description never holds the password.
class PgConnection {
public:
    PgConnection();
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    void setUri(const QString& uri) { m_uri = uri; }
    QString uri() const { return m_uri; }
    // The database and the server, for messages: never the password.
    QString where() const;

    // Checked right after every open.
    void setRequiredSchema(QList<RequiredTable> tables) { m_required = std::move(tables); }

    void open();
    // Undoes any transaction still open and disconnects. Never throws.
    void close();
    bool isOpen() const { return m_conn != nullptr; }
    // Whether the server still answers on this connection (one round trip); one that does
    // not is closed.
    bool answers();
    // A connection kept at rest since its last use may have been ended by the server
    // meanwhile. Rather than a round trip to ask at every opening, its first statement tells:
    // a read or a BEGIN that finds it gone is sent again once on a fresh connection; anything
    // else (a write may have reached the server before the connection broke) is preceded by
    // the question instead, and never sent twice.
    void setUnverified() { m_unverified = true; }
    // Counts every connection made: whatever was learnt on an earlier one (table
    // descriptions, prepared statements) is for that one only.
    quint64 generation() const { return m_generation; }
    // The statements sent to any server by this process so far, each a round trip.
    static quint64 roundTrips();

    // Runs one statement with its parameters bound as texts ($1, $2, ...); throws DbError.
    void execute(const QString& sql, const QStringList& parameters = {});
    // The rows of a query, every value as text (NULL as the empty text).
    QList<QStringList> select(const QString& sql, const QStringList& parameters = {});

    // For PgQuery and the transactions: the open connection, or a kObjectClosed error.
    pg_conn* handle() const;
    // Whether a transaction is open on the server (begun, or failed and not yet ended).
    bool inTransaction() const;

    // The error for a failed call on this connection; `result` may be null.
    DbError error(const pg_result* result) const;

    // One statement with its parameters' values (null for NULL) as the server's result, for
    // the caller to free; null when there is none. A reading's BEGIN goes with it, and a
    // `preparable` one is named by the server at its first sending on this connection and
    // sent by name after that. The first statement on an unverified connection may be sent
    // again on a fresh one (see setUnverified()); `retrySafe` says whether it writes nothing.
    pg_result* roundTrip(const QByteArray& sql, const std::vector<const char*>& values,
                         bool retrySafe, bool preparable);

    // While a read transaction begun by PgReadTransaction is open, a number telling it from
    // every other one on this connection; 0 otherwise. Answers read in one snapshot hold
    // for the whole of it.
    quint64 readSnapshot() const;

private:
    friend class PgWriteTransaction;
    friend class PgReadTransaction;
    void checkSchema();
    static void countRoundTrip();
    pg_result* exchange(const QByteArray& sql, const std::vector<const char*>& values,
                        bool preparable);

    QString m_uri;
    QList<RequiredTable> m_required;
    pg_conn* m_conn = nullptr;
    int m_savepoints = 0; // nested write transactions open
    bool m_unverified = false;
    bool m_beginPending = false; // a reading begun, to be sent with its first statement
    QHash<QByteArray, QByteArray> m_prepared; // the statements named on this connection
    quint64 m_preparedNames = 0;
    quint64 m_generation = 0;
    quint64 m_snapshot = 0;     // the open read transaction's, or 0
    quint64 m_lastSnapshot = 0; // the last one given out
};

// One statement on an open server connection, as Query is on a data file: values bound by
// number from 1 ($1, $2, ... in the text), rows read one by one. It runs at the first next()
// or run() and holds all its rows then.
class PgQuery {
public:
    PgQuery(PgConnection& connection, const QString& sql);
    ~PgQuery();
    PgQuery(const PgQuery&) = delete;
    PgQuery& operator=(const PgQuery&) = delete;

    // A text holding a NUL character is refused (kInvalidArgument): the server stores none,
    // and the client library would cut the text short there without a word.
    void bind(int number, const QString& text);
    void bind(int number, qint64 value);
    void bindUtf8(int number, QByteArrayView text);
    void bindNull(int number);
    // The next row: false when there is none left.
    bool next();
    // Runs the statement, ignoring any rows.
    void run();
    // Back to before running, the values unbound, to be run again.
    void reset();

    // The rows the last run inserted, updated or deleted.
    qint64 changes() const;
    // The first value of the first row the last run returned, wherever it stands (an
    // INSERT's RETURNING key); nothing when it returned no row.
    std::optional<qint64> returnedKey() const;
    // The columns of its rows, once it has run.
    int columns() const;
    QString text(int column) const;
    // A column's text as the server sent it, valid until the query is reset or destroyed.
    QByteArrayView utf8(int column) const;
    // A truth value (EXISTS, a comparison) reads as 1 or 0, as SQLite gives it.
    qint64 int64(int column) const;
    bool isNull(int column) const;

private:
    void execute();
    void checkColumn(int column) const;

    PgConnection& m_connection;
    QByteArray m_sql;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
    pg_result* m_result = nullptr;
    int m_row = -1;
    int m_rows = 0;
};

// The reads made on a connection while this lives see the database as it was at the first
// of them, whatever other desks write meanwhile; nothing may be written through it. Inside
// a transaction already open it adds nothing. Its BEGIN is sent with the first statement,
// in the same round trip, so one that reads nothing costs nothing. It ends when destroyed;
// it never throws then.
class PgReadTransaction {
public:
    explicit PgReadTransaction(PgConnection& connection);
    ~PgReadTransaction();
    PgReadTransaction(const PgReadTransaction&) = delete;
    PgReadTransaction& operator=(const PgReadTransaction&) = delete;

    // Whether this one began the transaction, rather than joining one already open.
    bool began() const { return m_began; }

private:
    PgConnection& m_connection;
    bool m_began = false;
};

// Statements made on a connection while this lives are one transaction: all of them are
// saved by commit(), none of them when it is destroyed first. Inside another one it is a
// part of that one (a savepoint), kept or undone on its own, saved when that one ends.
// A commit the server turned into a rollback, because a statement in it had failed, throws.
class PgWriteTransaction {
public:
    explicit PgWriteTransaction(PgConnection& connection);
    ~PgWriteTransaction();
    PgWriteTransaction(const PgWriteTransaction&) = delete;
    PgWriteTransaction& operator=(const PgWriteTransaction&) = delete;

    void commit();

private:
    PgConnection& m_connection;
    QString m_savepoint; // empty for the outermost
    bool m_open = false;
};

} // namespace sk
