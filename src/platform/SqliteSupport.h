#pragma once

// Internal to src/platform: turning SQLite's results into sk::DbError.

#include "platform/DbError.h"

#include <QHash>
#include <QList>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace sk::sqlite {

// The error for a failed call on this handle: a repeated unique value and an unusable
// file get the program's numbers, anything else SQLite's extended code and message.
DbError error(sqlite3* db, int rc);
[[noreturn]] void raise(sqlite3* db, int rc);
// The error for a write or search on a data file that was deleted or replaced while it was
// open: the file at `path` is no longer the one the connection holds.
DbError movedFileError(const QString& path);
// The error for a write to a file that may only be read.
DbError readOnlyError(const QString& path, int code);

// Prepared statements of one handle kept for reuse, by their text: preparing costs more than
// most of the lookups the program runs. A statement taken out belongs to its taker until it
// is given back, so two users of the same text never share one.
class StatementCache {
public:
    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // A kept statement for the text, or a newly prepared one; throws like Statement.
    sqlite3_stmt* take(sqlite3* db, const QString& sql);
    // Reset, unbound and kept; beyond the limit it is finalized instead.
    void give(const QString& sql, sqlite3_stmt* statement);
    // Finalizes every kept statement; due before the handle closes.
    void clear();

private:
    QHash<QString, QList<sqlite3_stmt*>> m_idle;
    int m_count = 0;
};

// A prepared statement, finalized when it goes out of scope (or given back to the cache it
// came from).
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql, StatementCache* cache);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }
    void reset();
    void finalize();
    void bind(int index, const QString& text);
    void bind(int index, qint64 value);
    // True for a row, false when done; throws on failure.
    bool step();
    qint64 int64(int column) const;
    QString text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    StatementCache* m_cache = nullptr;
    QString m_sql; // the cache's key
};

} // namespace sk::sqlite
