#include "platform/Connection.h"

#include "platform/DbError.h"
#include "platform/Recordset.h"
#include "platform/SqliteSupport.h"

#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <sys/stat.h>

#include <mutex>
#include <vector>

namespace sk {

// An open SQLite handle and what has been learnt through it.
struct NativeHandle {
    sqlite3* db = nullptr;
    QByteArray path; // as it was opened
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    int schemaVersion = -1; // at which `tables` was read
    int userVersion = -1;
    QList<RequiredTable> checkedSchema; // found in the file at that schema version
    sqlite::StatementCache statements;
    QHash<QString, TableInfo> tables; // by lower-case name

    NativeHandle() = default;
    NativeHandle(const NativeHandle&) = delete;
    NativeHandle& operator=(const NativeHandle&) = delete;
    ~NativeHandle()
    {
        statements.clear(); // a handle with statements left cannot close
        if (db)
            sqlite3_close(db);
    }
};

namespace {
const QString kDataSourceKey = QStringLiteral("Data Source=");
// How long a write waits for a lock another program holds on the file before it fails.
constexpr int kBusyTimeoutMs = 2000;
// Handles kept for reuse: the visitor search holds two connections at once.
constexpr size_t kKeptHandles = 2;

// Connections may be opened and closed on a thread of their own (a reading in the
// background): the kept handles are handed over under this lock.
std::mutex& keptHandlesLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<std::unique_ptr<NativeHandle>>& keptHandles()
{
    // Never destroyed: connections held in static variables close after the statics of
    // this file are gone, and still hand their handles in.
    static auto* kept = new std::vector<std::unique_ptr<NativeHandle>>;
    return *kept;
}

// A kept handle on this very file, fit for reuse; any other kept handle for the same path
// is stale and closed.
std::unique_ptr<NativeHandle> takeKeptHandle(const QByteArray& path, const struct stat& file)
{
    const std::lock_guard<std::mutex> locked(keptHandlesLock());
    auto& kept = keptHandles();
    for (auto it = kept.begin(); it != kept.end();) {
        if ((*it)->path != path) {
            ++it;
            continue;
        }
        std::unique_ptr<NativeHandle> handle = std::move(*it);
        it = kept.erase(it);
        // Only writable handles are kept; with the same permissions the file is still
        // writable for this process, and a fresh handle would be read-write too.
        if (handle->device == file.st_dev && handle->inode == file.st_ino &&
            handle->mode == file.st_mode && handle->owner == file.st_uid &&
            handle->group == file.st_gid)
            return handle;
    }
    return nullptr;
}

void keepHandle(std::unique_ptr<NativeHandle> handle)
{
    sqlite3* db = handle->db;
    // Only a handle at rest: no transaction, no statement running, nothing read-only.
    if (!sqlite3_get_autocommit(db) || sqlite3_db_readonly(db, "main") != 0)
        return;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
        if (sqlite3_stmt_busy(s))
            return;
    }
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    const std::lock_guard<std::mutex> locked(keptHandlesLock());
    auto& kept = keptHandles();
    kept.push_back(std::move(handle));
    while (kept.size() > kKeptHandles)
        kept.erase(kept.begin());
}
} // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

void Connection::setConnectionString(const QString& connectionString)
{
    m_connectionString = connectionString;
}

QString Connection::dataSource() const
{
    // The data source is the last part and runs to the end, so a path holding ';' or '='
    // survives intact.
    const qsizetype at = m_connectionString.indexOf(kDataSourceKey, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    return m_connectionString.mid(at + kDataSourceKey.size());
}

void Connection::open()
{
    close();
    const QString path = dataSource();
    if (path.isEmpty())
        throw DbError(kCannotOpen, QStringLiteral("The connection string names no data file."));
    const QByteArray utf8 = path.toUtf8();

    struct stat file {};
    std::unique_ptr<NativeHandle> handle;
    if (::stat(utf8.constData(), &file) == 0 && !m_readOnlyMode)
        handle = takeKeptHandle(utf8, file);
    if (handle) {
        // Checked again by its first statement, so that the check and that statement
        // read the file once between them.
        m_db = handle->db;
        m_native = std::move(handle);
        m_unverified = true;
        return;
    }

    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing file must fail, not appear empty. No URI parsing
    // either, so any character in the folder's name is taken literally. A handle serves one
    // thread at a time, so it goes without the lock SQLite would take at every call (reading
    // a column included).
    const int flags = m_readOnlyMode ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(utf8.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DbError(kCannotOpen, QStringLiteral("%1: %2").arg(message, path), kSqliteSource);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    handle = std::make_unique<NativeHandle>();
    handle->db = db;
    handle->path = utf8;
    handle->device = file.st_dev;
    handle->inode = file.st_ino;
    handle->mode = file.st_mode;
    handle->owner = file.st_uid;
    handle->group = file.st_gid;
    m_db = handle->db;
    m_native = std::move(handle);
    try {
        checkSchema();
    } catch (...) {
        // A rejected file's handle is not kept.
        m_native.reset();
        m_db = nullptr;
        throw;
    }
}

void Connection::checkSchema()
{
    // SQLite opens random bytes, an empty file or a foreign database without complaint;
    // the first read tells. Reading never writes, so a rejected file stays as it was.
    auto rejected = [this](const DbError& e) {
        return DbError(kCannotOpen, QStringLiteral("%1: %2").arg(e.description, dataSource()),
                       e.source);
    };
    int schemaVersion = -1;
    int userVersion = -1;
    qint64 pageSize = 0;
    qint64 pageCount = 0;
    QString journalMode;
    auto readVersions = [&] {
        // One kept statement, as this runs at every open, also on a kept handle. (A plain
        // "PRAGMA journal_mode" would be prepared anew at every run.)
        sqlite::Statement versions = prepare(QStringLiteral(
            "SELECT schema_version, user_version, page_size, page_count, journal_mode "
            "FROM pragma_schema_version, pragma_user_version, pragma_page_size, "
            "pragma_page_count, pragma_journal_mode"));
        if (versions.step()) {
            schemaVersion = int(versions.int64(0));
            userVersion = int(versions.int64(1));
            pageSize = versions.int64(2);
            pageCount = versions.int64(3);
            journalMode = versions.text(4);
        }
    };
    try {
        readVersions();
    } catch (const DbError& e) {
        throw rejected(e);
    }
    // Every time, also on a kept handle: a file cut short keeps its schema version.
    checkLength(pageSize, pageCount, journalMode);
    NativeHandle& native = *m_native;
    if (schemaVersion == native.schemaVersion && userVersion == native.userVersion) {
        // A kept handle on the same file whose schema has not changed since it was checked:
        // any change of a table or field would have changed the schema version.
        bool checked = native.checkedSchema.size() == m_required.size();
        for (qsizetype i = 0; checked && i < m_required.size(); ++i)
            checked = native.checkedSchema[i].name == m_required[i].name &&
                      native.checkedSchema[i].fields == m_required[i].fields;
        if (checked)
            return;
    }
    native.tables.clear();
    native.checkedSchema.clear();
    native.schemaVersion = schemaVersion;
    native.userVersion = userVersion;

    for (const RequiredTable& table : m_required) {
        QStringList present;
        try {
            sqlite::Statement columns =
                prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
            columns.bind(1, table.name);
            while (columns.step())
                present.append(columns.text(0));
        } catch (const DbError& e) {
            throw rejected(e);
        }
        if (present.isEmpty())
            throw DbError(kCannotOpen,
                          QStringLiteral("%1 has no table %2.").arg(dataSource(), table.name));
        for (const QString& field : table.fields) {
            if (!present.contains(field, Qt::CaseInsensitive))
                throw DbError(kCannotOpen, QStringLiteral("%1: table %2 has no field %3.")
                                               .arg(dataSource(), table.name, field));
        }
    }
    native.checkedSchema = m_required;
    if (!m_upgrade)
        return;
    switch (m_upgrade(*this)) {
    case UpgradeResult::UpToDate:
        return;
    case UpgradeResult::NotNow:
        native.schemaVersion = -1;
        return;
    case UpgradeResult::Upgraded:
        try {
            readVersions(); // its own change needs no second look
        } catch (const DbError& e) {
            throw rejected(e);
        }
        native.schemaVersion = schemaVersion;
        native.userVersion = userVersion;
        return;
    }
}

void Connection::checkLength(qint64 pageSize, qint64 pageCount, const QString& journalMode)
{
    // A copy cut short inside its last page still opens: SQLite reads the missing bytes as
    // zeros and would go on writing into it. With a rollback journal the file always holds
    // whole pages, as many as its header says (the read of these values has rolled back any
    // interrupted write), so any other length means a damaged file.
    if (journalMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        return; // pages may still wait in the write-ahead log
    // The length of the file SQLite has open, not of whatever the path names now.
    sqlite3_int64 length = -1;
    sqlite3_file* open = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &open) != SQLITE_OK ||
        !open || !open->pMethods || open->pMethods->xFileSize(open, &length) != SQLITE_OK)
        length = QFileInfo(dataSource()).size();
    if (length != pageSize * pageCount)
        throw DbError(kCannotOpen, QStringLiteral("%1 is damaged: it is %2 bytes long, but its "
                                                  "%3 pages take %4.")
                                       .arg(dataSource())
                                       .arg(length)
                                       .arg(pageCount)
                                       .arg(pageSize * pageCount));
}

void Connection::close()
{
    // Recordsets go first: their statements must be finalized before the handle closes.
    const QList<Recordset*> open = m_recordsets;
    for (Recordset* recordset : open)
        recordset->close();
    m_recordsets.clear();
    endRead();
    if (m_native)
        keepHandle(std::move(m_native));
    m_native.reset();
    m_db = nullptr;
}

bool Connection::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

namespace {
sqlite::Statement bound(sqlite::Statement statement, const QStringList& parameters)
{
    for (qsizetype i = 0; i < parameters.size(); ++i)
        statement.bind(int(i + 1), parameters[i]);
    return statement;
}
} // namespace

void Connection::execute(const QString& sql, const QStringList& parameters)
{
    sqlite::Statement statement = bound(prepare(sql), parameters);
    while (statement.step()) {
    }
}

QList<QStringList> Connection::select(const QString& sql, const QStringList& parameters)
{
    sqlite::Statement statement = bound(prepare(sql), parameters);
    const int columns = sqlite3_column_count(statement.get());
    QList<QStringList> rows;
    while (statement.step()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row.append(statement.text(i));
        rows.append(row);
    }
    return rows;
}

void Connection::closeKeptHandles()
{
    const std::lock_guard<std::mutex> locked(keptHandlesLock());
    keptHandles().clear();
}

sqlite3* Connection::handle() const
{
    if (!m_db)
        throw DbError(kObjectClosed, QStringLiteral("The connection is closed."));
    return m_db;
}

void Connection::ensureFileInPlace() const
{
    int moved = 0;
    if (sqlite3_file_control(handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK ||
        !moved)
        return;
    throw sqlite::movedFileError(dataSource());
}

void Connection::verify()
{
    if (!m_unverified)
        return;
    m_unverified = false;
    try {
        checkSchema();
    } catch (...) {
        // As if the open had failed: the handle goes, and nothing is open.
        m_reading = false;
        m_native.reset();
        m_db = nullptr;
        throw;
    }
}

sqlite::Statement Connection::prepare(const QString& sql)
{
    sqlite3* db = handle();
    verify();
    return sqlite::Statement(db, sql, &m_native->statements);
}

std::optional<TableInfo> Connection::table(const QString& name)
{
    handle(); // a closed connection fails here
    verify(); // a kept handle's descriptions hold only while its schema is unchanged
    const QString key = name.toLower();
    if (const auto known = m_native->tables.constFind(key); known != m_native->tables.cend())
        return *known;

    TableInfo info;
    {
        sqlite::Statement named = prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
        named.bind(1, name);
        if (name.isEmpty() || !named.step())
            return std::nullopt;
        info.name = named.text(0);
    }
    sqlite::Statement columns = prepare(
        QStringLiteral("SELECT name, upper(type), pk, \"notnull\" FROM pragma_table_info(?1)"));
    columns.bind(1, info.name);
    while (columns.step())
        info.fields.append(
            {columns.text(0), columns.text(1), columns.int64(2) == 1, columns.int64(3) != 0});
    m_native->tables.insert(key, info);
    return info;
}

int Connection::runControl(const QString& sql) noexcept
{
    // From the kept statements, and without the schema check that a kept handle's first
    // read makes: that read is to happen inside the transaction.
    sqlite3_stmt* statement = nullptr;
    try {
        statement = m_native->statements.take(m_db, sql);
    } catch (const DbError&) {
        return sqlite3_extended_errcode(m_db);
    }
    const int rc = sqlite3_step(statement);
    m_native->statements.give(sql, statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Connection::endRead()
{
    if (!m_reading || !m_db)
        return;
    m_reading = false;
    if (runControl(QStringLiteral("COMMIT")) != SQLITE_OK)
        runControl(QStringLiteral("ROLLBACK"));
}

ReadTransaction::ReadTransaction(std::shared_ptr<Connection> connection)
    : m_connection(std::move(connection))
{
    if (!m_connection)
        throw DbError(kObjectClosed, QStringLiteral("The connection is not open."));
    if (m_connection->m_reading)
        return;
    sqlite3* db = m_connection->handle();
    // Already inside a transaction of the caller's: its reads are consistent as they are.
    if (!sqlite3_get_autocommit(db))
        return;
    const int rc = m_connection->runControl(QStringLiteral("BEGIN"));
    if (rc != SQLITE_OK)
        sqlite::raise(db, rc);
    m_connection->m_reading = true;
    m_began = true;
}

ReadTransaction::~ReadTransaction()
{
    if (m_began)
        m_connection->endRead();
}

WriteTransaction::WriteTransaction(std::shared_ptr<Connection> connection)
    : m_keep(std::move(connection)), m_connection(m_keep.get())
{
    if (!m_connection)
        throw DbError(kObjectClosed, QStringLiteral("The connection is not open."));
    begin();
}

WriteTransaction::WriteTransaction(Connection& connection) : m_connection(&connection)
{
    begin();
}

void WriteTransaction::begin()
{
    sqlite3* db = m_connection->handle();
    m_connection->verify(); // a kept handle's check reads before the write lock is taken
    // SQLite would begin one on a read-only file and fail only at its first write.
    if (m_connection->isReadOnly())
        throw sqlite::readOnlyError(m_connection->dataSource(), SQLITE_READONLY);
    m_nested = !sqlite3_get_autocommit(db);
    const int rc = m_connection->runControl(m_nested ? QStringLiteral("SAVEPOINT sk_write")
                                                     : QStringLiteral("BEGIN IMMEDIATE"));
    if (rc != SQLITE_OK)
        sqlite::raise(db, rc);
    m_open = true;
}

WriteTransaction::~WriteTransaction()
{
    if (!m_open || !m_connection->isOpen())
        return;
    if (m_nested) {
        m_connection->runControl(QStringLiteral("ROLLBACK TO sk_write"));
        m_connection->runControl(QStringLiteral("RELEASE sk_write"));
    } else {
        m_connection->runControl(QStringLiteral("ROLLBACK"));
    }
}

void WriteTransaction::commit()
{
    sqlite3* db = m_connection->handle();
    const int rc = m_connection->runControl(m_nested ? QStringLiteral("RELEASE sk_write")
                                                     : QStringLiteral("COMMIT"));
    if (rc != SQLITE_OK)
        sqlite::raise(db, rc); // still open: destroying it undoes it
    m_open = false;
}

void Connection::attach(Recordset* recordset)
{
    if (!m_recordsets.contains(recordset))
        m_recordsets.append(recordset);
}

void Connection::detach(Recordset* recordset)
{
    m_recordsets.removeAll(recordset);
}

} // namespace sk
