#include "platform/Query.h"

#include "platform/Connection.h"
#include "platform/SqliteSupport.h"

#include <sqlite3.h>

namespace sk {

Query::Query(Connection& connection, const QString& sql)
    : m_statement(std::make_unique<sqlite::Statement>(connection.prepare(sql)))
{
}

Query::~Query() = default;

void Query::bind(int number, const QString& text)
{
    m_statement->bind(number, text);
}

void Query::bind(int number, qint64 value)
{
    m_statement->bind(number, value);
}

void Query::bindUtf8(int number, QByteArrayView text)
{
    sqlite3_stmt* statement = m_statement->get();
    const int rc =
        sqlite3_bind_text(statement, number, text.data(), int(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        sqlite::raise(sqlite3_db_handle(statement), rc);
}

bool Query::next()
{
    return m_statement->step();
}

void Query::run()
{
    while (m_statement->step()) {
    }
}

void Query::reset()
{
    m_statement->reset();
}

QString Query::text(int column) const
{
    return m_statement->text(column);
}

QByteArrayView Query::utf8(int column) const
{
    sqlite3_stmt* statement = m_statement->get();
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QByteArrayView(data, sqlite3_column_bytes(statement, column));
}

qint64 Query::int64(int column) const
{
    return m_statement->int64(column);
}

bool Query::isNull(int column) const
{
    return m_statement->isNull(column);
}

} // namespace sk
