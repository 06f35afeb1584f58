#pragma once

#include "platform/SqliteSupport.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace sk {

class Connection;
class PgQuery;

// A statement on an open connection, on either engine: the data layer's own SQL, and every
// statement a recordset runs. Parameters are written ?1, ?2, ... (the server's $1, $2, ...
// are taken too) and bound by number, from 1; every failure throws sk::DbError. On a data
// file the statement is kept by the connection for the next Query of the same text.
//
// On a server the statement runs at the first next() or run() and holds all its rows then;
// values read stay valid until the query is reset or destroyed.
class Query {
public:
    Query(Connection& connection, const QString& sql);
    // No statement: for members given one later.
    Query();
    ~Query();
    Query(Query&& other) noexcept;
    Query& operator=(Query&& other) noexcept;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    explicit operator bool() const { return m_file || m_server; }

    void bind(int number, const QString& text);
    void bind(int number, qint64 value);
    void bindUtf8(int number, QByteArrayView text);
    // The next row: false when there is none left.
    bool next();
    // Runs the statement to its end, ignoring any rows.
    void run();
    // Back to before the first row, the values unbound, to be run again.
    void reset();
    // Gives the statement back (to the connection's kept statements, on a data file).
    void finish();

    // The rows the last run inserted, updated or deleted.
    qint64 changes() const;
    // The key of the row the last run inserted. On a server the INSERT must return it
    // (SqlDialect::returningKey()).
    qint64 lastInsertKey() const;

    // The columns of its rows (on a server, once it has run).
    int columns() const;
    QString text(int column) const;
    // A column's text as stored, valid until the next row: for reading many rows cheaply.
    QByteArrayView utf8(int column) const;
    qint64 int64(int column) const;
    bool isNull(int column) const;

private:
    // Exactly one is set for an open statement. The data file's is held in place: reading a
    // row costs no more than SQLite's own calls.
    sqlite::Statement m_file;
    std::unique_ptr<PgQuery> m_server;
};

} // namespace sk
