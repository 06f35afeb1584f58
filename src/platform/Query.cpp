/*
 * Routes each statement call to the engine picked when the query is built: a server query object
 * when the connection is on a server, otherwise a SQLite statement held in place. Apart from
 * finish(), each method checks m_server first. On the data-file side, calls that need a live
 * statement throw DbError through noStatement() when none is held. finish() drops both, after
 * which operator bool is false.
 */
#include "platform/Query.h"

#include "platform/Connection.h"
#include "platform/PgConnection.h"

#include <sqlite3.h>

namespace sk {

Query::Query(Connection& connection, const QString& sql)
{
    // The engine is chosen once here; later calls never switch between m_server and m_file.
    if (connection.onServer())
        m_server = connection.serverQuery(sql);
    else
        m_file = connection.prepare(sql);
}

Query::Query() = default;
Query::~Query() = default;
Query::Query(Query&& other) noexcept = default;
Query& Query::operator=(Query&& other) noexcept = default;

namespace {
[[noreturn]] void noStatement()
{
    throw DbError(kObjectClosed, QStringLiteral("The statement is closed."));
}
} // namespace

void Query::bind(int number, const QString& text)
{
    if (m_server)
        m_server->bind(number, text);
    else
        m_file.bind(number, text);
}

void Query::bind(int number, qint64 value)
{
    if (m_server)
        m_server->bind(number, value);
    else
        m_file.bind(number, value);
}

void Query::bindUtf8(int number, QByteArrayView text)
{
    if (m_server) {
        m_server->bindUtf8(number, text);
        return;
    }
    sqlite3_stmt* statement = m_file.get();
    if (!statement)
        noStatement();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view's data need not outlive this call.
    const int rc =
        sqlite3_bind_text(statement, number, text.data(), int(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        sqlite::raise(sqlite3_db_handle(statement), rc);
}

bool Query::next()
{
    if (m_server)
        return m_server->next();
    if (!m_file)
        noStatement();
    return m_file.step();
}

void Query::run()
{
    if (m_server) {
        m_server->run();
        return;
    }
    if (!m_file)
        noStatement();
    // Steps and discards every row until step() reports none left, so a statement that returns
    // rows still runs to completion.
    while (m_file.step()) {
    }
}

void Query::reset()
{
    if (m_server)
        m_server->reset();
    else
        m_file.reset();
}

void Query::finish()
{
    m_server.reset();
    m_file.finalize();
}

qint64 Query::changes() const
{
    if (m_server)
        return m_server->changes();
    if (!m_file)
        noStatement();
    // sqlite3_changes64 counts the connection's most recent INSERT, UPDATE or DELETE, so it must
    // be read before another write on the same connection.
    return sqlite3_changes64(sqlite3_db_handle(m_file.get()));
}

qint64 Query::lastInsertKey() const
{
    if (m_server) {
        // The key comes only from what the statement returned; an INSERT that returns none throws
        // kInvalidArgument.
        if (const std::optional<qint64> key = m_server->returnedKey())
            return *key;
        throw DbError(kInvalidArgument,
                      QStringLiteral("The statement returned no key of an inserted row."));
    }
    if (!m_file)
        noStatement();
    return sqlite3_last_insert_rowid(sqlite3_db_handle(m_file.get()));
}

int Query::columns() const
{
    if (m_server)
        return m_server->columns();
    return sqlite3_column_count(m_file.get());
}

QString Query::text(int column) const
{
    if (m_server)
        return m_server->text(column);
    return m_file.text(column);
}

QByteArrayView Query::utf8(int column) const
{
    if (m_server)
        return m_server->utf8(column);
    sqlite3_stmt* statement = m_file.get();
    // The view points into SQLite's own buffer, so it is valid only until the next step or reset.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QByteArrayView(data, sqlite3_column_bytes(statement, column));
}

qint64 Query::int64(int column) const
{
    if (m_server)
        return m_server->int64(column);
    return m_file.int64(column);
}

bool Query::isNull(int column) const
{
    if (m_server)
        return m_server->isNull(column);
    return m_file.isNull(column);
}

} // namespace sk
