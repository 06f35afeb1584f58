/*
 * Maps SQLite failures onto DbError values and wraps prepared statements. error() turns a handle's
 * extended code into the program's duplicate-key, cannot-open or file-specific read-only errors,
 * and otherwise keeps SQLite's code and message; raise() throws that error. A Statement takes its
 * prepared statement from a StatementCache when constructed and gives it back when finalized or
 * destroyed. The cache must therefore outlive every Statement made from it, and it must be cleared
 * before the handle closes.
 */
#include "platform/SqliteSupport.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <utility>

namespace sk::sqlite {

namespace {
// Returns the path of the handle's main database, or an empty text when the handle is null or
// SQLite reports no name for it.
QString fileOf(sqlite3* db)
{
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}
} // namespace

DbError movedFileError(const QString& path)
{
    // A path that no longer exists means the file was deleted. Otherwise another file now sits at
    // that path, and this is reported as an invalid connection.
    if (!QFileInfo::exists(path))
        return DbError(kCannotOpen,
                       QStringLiteral("The data file %1 was deleted while it was open.").arg(path),
                       kSqliteSource);
    return DbError(kConnectionInvalid,
                   QStringLiteral("The data file %1 was replaced by another file while it was "
                                  "open, so nothing was saved. Close this window and open it "
                                  "again.")
                       .arg(path),
                   kSqliteSource);
}

DbError readOnlyError(const QString& path, int code)
{
    return DbError(code,
                   QStringLiteral("The data file %1 is read-only, so nothing was saved.").arg(path),
                   kSqliteSource);
}

DbError error(sqlite3* db, int rc)
{
    // With a handle, the extended code replaces rc, so read-only subcodes can be told apart.
    // Without a handle, only rc and its generic text are available.
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
        return DbError(kDuplicateKey, message, kSqliteSource);
    // A trigger that keeps a value unique beyond what UNIQUE compares says so as SQLite does.
    if (code == SQLITE_CONSTRAINT_TRIGGER &&
        message.startsWith(QLatin1String("UNIQUE constraint failed:")))
        return DbError(kDuplicateKey, message, kSqliteSource);
    // SQLite's "attempt to write a readonly database" does not say which file, nor why.
    if (code == SQLITE_READONLY_DBMOVED)
        return movedFileError(fileOf(db));
    if (code == SQLITE_READONLY_DIRECTORY)
        return DbError(code,
                       QStringLiteral("The folder of the data file %1 is read-only, so nothing "
                                      "was saved.")
                           .arg(fileOf(db)),
                       kSqliteSource);
    if (code == SQLITE_READONLY_ROLLBACK)
        return DbError(code,
                       QStringLiteral("The data file %1 holds a write that was cut short, which "
                                      "only opening it for writing can undo.")
                           .arg(fileOf(db)),
                       kSqliteSource);
    // The specific read-only subcodes are handled above, and every other one falls here. For
    // example, SQLITE_READONLY_CANTLOCK is 520, and 520 & 0xff is 8 (SQLITE_READONLY), so it keeps
    // its own code but gets the file-naming message.
    if ((code & 0xff) == SQLITE_READONLY)
        return readOnlyError(fileOf(db), code);
    // Any subcode of CANTOPEN or NOTADB, such as SQLITE_CANTOPEN_ISDIR, collapses to kCannotOpen
    // here.
    const int primary = code & 0xff;
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_NOTADB)
        return DbError(kCannotOpen, message, kSqliteSource);
    return DbError(code, message, kSqliteSource);
}

void raise(sqlite3* db, int rc)
{
    throw error(db, rc);
}

namespace {
// This caps the idle statements across all texts together; m_count holds that total.
constexpr int kKeptStatements = 64;
} // namespace

StatementCache::~StatementCache()
{
    clear();
}

sqlite3_stmt* StatementCache::take(sqlite3* db, const QString& sql)
{
    const auto it = m_idle.find(sql);
    // A list emptied by earlier takes still sits in the hash, so it is treated as a miss. On a
    // hit, the statement given back most recently is reused first.
    if (it != m_idle.end() && !it->isEmpty()) {
        --m_count;
        return it->takeLast();
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept for reuse. A failure
    // throws through raise(), so nothing is returned.
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK)
        raise(db, rc);
    return statement;
}

void StatementCache::give(const QString& sql, sqlite3_stmt* statement)
{
    // Reset and unbinding happen even when the statement is about to be finalized. This means a
    // kept statement carries no bound values or pending step into its next taker.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // With 64 statements already kept, the 65th one given back is finalized at once, whatever its
    // text.
    if (m_count >= kKeptStatements) {
        sqlite3_finalize(statement);
        return;
    }
    m_idle[sql].append(statement);
    ++m_count;
}

void StatementCache::clear()
{
    for (const QList<sqlite3_stmt*>& statements : std::as_const(m_idle)) {
        for (sqlite3_stmt* statement : statements)
            sqlite3_finalize(statement);
    }
    m_idle.clear();
    m_count = 0;
}

// The cache is dereferenced here, so it must not be null. If take() throws, no Statement comes
// into being.
Statement::Statement(sqlite3* db, const QString& sql, StatementCache* cache)
    : m_db(db), m_stmt(cache->take(db, sql)), m_cache(cache), m_sql(sql)
{
}

Statement::~Statement()
{
    finalize();
}

// The moved-from object is left holding no statement or cache, so its destructor does nothing.
Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_cache(std::exchange(other.m_cache, nullptr)), m_sql(std::move(other.m_sql))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // The statement held before the assignment goes back to its cache before the other's is
        // taken.
        finalize();
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_cache = std::exchange(other.m_cache, nullptr);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

void Statement::finalize()
{
    if (m_stmt) {
        if (m_cache)
            m_cache->give(m_sql, m_stmt);
        else
            sqlite3_finalize(m_stmt);
    }
    // Both pointers are cleared, so a second finalize() or the destructor does nothing.
    m_stmt = nullptr;
    m_cache = nullptr;
}

void Statement::bind(int index, const QString& text)
{
    // Bound with its length, so any character (a NUL too) reaches SQLite unchanged.
    const QByteArray utf8 = text.toUtf8();
    const int rc =
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        raise(m_db, rc);
}

void Statement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        raise(m_db, rc);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error is captured before the reset, so its code and message are the failed step's. The
    // reset then readies the statement to be stepped again or given back.
    const DbError failure = error(m_db, rc);
    sqlite3_reset(m_stmt);
    throw failure;
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString Statement::text(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // The length comes from sqlite3_column_bytes, read after the text, so embedded NULs are kept.
    // A NULL column gives an empty text.
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace sk::sqlite
