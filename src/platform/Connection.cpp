#include "platform/Connection.h"

#include "platform/DbError.h"
#include "platform/PgConnection.h"
#include "platform/Query.h"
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

// An open server connection and what has been learnt through it.
struct ServerHandle {
    std::shared_ptr<PgConnection> connection;
    QString uri;
    QList<RequiredTable> checkedSchema;
    bool keep = true;                   // not opened for reading only
    QHash<QString, TableInfo> tables;   // by lower-case name
    quint64 tablesGeneration = 0;       // the connection's, when `tables` was read
    QHash<QString, QString> statements; // the data layer's texts, renumbered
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

std::vector<std::unique_ptr<ServerHandle>>& keptServers()
{
    static auto* kept = new std::vector<std::unique_ptr<ServerHandle>>;
    return *kept;
}

// A kept connection to the server at `uri`, its schema checked for `required`. Whether the
// server still holds it is left to its first statement (see PgConnection::setUnverified()):
// a server restarted meanwhile costs a fresh connection then, not a failed action.
std::unique_ptr<ServerHandle> takeKeptServer(const QString& uri,
                                             const QList<RequiredTable>& required)
{
    std::unique_ptr<ServerHandle> handle;
    {
        const std::lock_guard<std::mutex> locked(keptHandlesLock());
        auto& kept = keptServers();
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if ((*it)->uri == uri) {
                handle = std::move(*it);
                kept.erase(it);
                break;
            }
        }
    }
    if (!handle || !handle->connection->isOpen())
        return nullptr;
    // Another set of required tables is checked afresh.
    bool checked = handle->checkedSchema.size() == required.size();
    for (qsizetype i = 0; checked && i < required.size(); ++i)
        checked = handle->checkedSchema[i].name == required[i].name &&
                  handle->checkedSchema[i].fields == required[i].fields;
    if (!checked)
        return nullptr;
    handle->connection->setUnverified();
    return handle;
}

void keepServer(std::unique_ptr<ServerHandle> handle)
{
    const std::lock_guard<std::mutex> locked(keptHandlesLock());
    auto& kept = keptServers();
    kept.push_back(std::move(handle));
    while (kept.size() > kKeptHandles)
        kept.erase(kept.begin());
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

bool Connection::namesServer(const QString& connectionString)
{
    return connectionString.startsWith(QLatin1String("postgresql://")) ||
           connectionString.startsWith(QLatin1String("postgres://"));
}

QString Connection::dataSource() const
{
    if (onServer())
        return {};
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
    if (onServer()) {
        openServer();
        return;
    }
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

void Connection::openServer()
{
    // No schema upgrade here: see the class's description.
    std::unique_ptr<ServerHandle> handle;
    if (!m_readOnlyMode)
        handle = takeKeptServer(m_connectionString, m_required);
    if (!handle) {
        handle = std::make_unique<ServerHandle>();
        handle->uri = m_connectionString;
        handle->keep = !m_readOnlyMode;
        handle->connection = std::make_shared<PgConnection>();
        handle->connection->setUri(m_connectionString);
        handle->connection->setRequiredSchema(m_required);
        handle->connection->open(); // checks the required tables and fields
        handle->checkedSchema = m_required;
        if (m_readOnlyMode)
            handle->connection->execute(QStringLiteral("SET default_transaction_read_only = on"));
    }
    m_server = std::move(handle);
}

const std::shared_ptr<PgConnection>& Connection::server() const
{
    if (!m_server)
        throw DbError(kObjectClosed, QStringLiteral("The connection is closed."));
    return m_server->connection;
}

std::unique_ptr<PgQuery> Connection::serverQuery(const QString& sql)
{
    const std::shared_ptr<PgConnection>& connection = server();
    auto known = m_server->statements.constFind(sql);
    if (known == m_server->statements.cend()) {
        if (m_server->statements.size() > 256)
            m_server->statements.clear();
        known = m_server->statements.insert(sql, dialect().statement(sql));
    }
    return std::make_unique<PgQuery>(*connection, *known);
}

std::optional<TableInfo> Connection::serverTable(const QString& name)
{
    const QString key = name.toLower();
    if (m_server->tablesGeneration != m_server->connection->generation()) {
        m_server->tables.clear(); // read on a connection since replaced
        m_server->tablesGeneration = m_server->connection->generation();
    }
    if (const auto known = m_server->tables.constFind(key); known != m_server->tables.cend())
        return *known;
    // The tables the search path finds, as every statement finds them. The declared types
    // of the data file that the server spells as text (DATE, TIME) are the columns'
    // comments.
    Query columns(
        *this,
        QStringLiteral("SELECT c.relname, a.attname, upper(format_type(a.atttypid, a.atttypmod)),\n"
                       "    a.attidentity <> '' OR coalesce(i.indisprimary, false), a.attnotnull,\n"
                       "    upper(col_description(c.oid, a.attnum))\n"
                       "FROM pg_catalog.pg_class c\n"
                       "JOIN pg_catalog.pg_attribute a\n"
                       "    ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped\n"
                       "LEFT JOIN pg_catalog.pg_index i\n"
                       "    ON i.indrelid = c.oid AND i.indisprimary AND i.indnatts = 1\n"
                       "    AND i.indkey[0] = a.attnum\n"
                       "WHERE c.relkind IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid)\n"
                       "    AND lower(c.relname) = lower(?1)\n"
                       "ORDER BY c.relname = ?1 DESC, c.relname, a.attnum"));
    columns.bind(1, name);
    TableInfo info;
    while (columns.next()) {
        const QString table = columns.text(0);
        if (info.name.isEmpty())
            info.name = table;
        else if (table != info.name)
            break; // tables differing only in letter case: the exact name, else the first
        TableInfo::Field field{columns.text(1), columns.text(2), columns.int64(3) != 0,
                               columns.int64(4) != 0};
        const QString comment = columns.text(5);
        if (comment == QLatin1String("DATE") || comment == QLatin1String("TIME"))
            field.type = comment;
        // The server's key is its identity column, hidden as the file's integer key is.
        if (field.rowKey)
            field.type = QStringLiteral("INTEGER");
        info.fields.append(field);
    }
    if (info.name.isEmpty())
        return std::nullopt;
    m_server->tables.insert(key, info);
    return info;
}

void Connection::checkSchema()
{
    // SQLite opens random bytes, an empty file or a foreign database without complaint;
    // the first read tells. Reading never writes, so a rejected file stays as it was.
    auto rejected = [this](const DbError& e) {
        // A file another program kept locked past the wait is no foreign file: it fails as
        // any statement on it would.
        if (const long primary = e.number > 0 ? e.number & 0xff : 0;
            primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            return e;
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
    if (m_server) {
        PgConnection& connection = *m_server->connection;
        // Kept only at rest and held by nothing else: a transaction still alive would
        // otherwise end on another user's connection. One not kept is disconnected now,
        // whoever holds it (a transaction's end then finds it closed, and the server has
        // undone what was open).
        if (m_server->keep && m_server->connection.use_count() == 1 && connection.isOpen() &&
            !connection.inTransaction())
            keepServer(std::move(m_server));
        else
            connection.close();
        m_server.reset();
    }
}

quint64 Connection::readSnapshot() const
{
    return m_server ? m_server->connection->readSnapshot() : 0;
}

bool Connection::isReadOnly() const
{
    if (m_server)
        return m_readOnlyMode;
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

namespace {
Query bound(Connection& connection, const QString& sql, const QStringList& parameters)
{
    Query query(connection, sql);
    for (qsizetype i = 0; i < parameters.size(); ++i)
        query.bind(int(i + 1), parameters[i]);
    return query;
}
} // namespace

void Connection::execute(const QString& sql, const QStringList& parameters)
{
    bound(*this, sql, parameters).run();
}

QList<QStringList> Connection::select(const QString& sql, const QStringList& parameters)
{
    Query query = bound(*this, sql, parameters);
    QList<QStringList> rows;
    while (query.next()) {
        QStringList row;
        const int columns = query.columns();
        for (int i = 0; i < columns; ++i)
            row.append(query.text(i));
        rows.append(row);
    }
    return rows;
}

void Connection::closeKeptHandles()
{
    std::vector<std::unique_ptr<ServerHandle>> servers;
    {
        const std::lock_guard<std::mutex> locked(keptHandlesLock());
        keptHandles().clear();
        servers.swap(keptServers());
    }
    // Disconnected outside the lock: a server may take its time to answer.
}

sqlite3* Connection::handle() const
{
    if (!m_db)
        throw DbError(kObjectClosed, QStringLiteral("The connection is closed."));
    return m_db;
}

void Connection::ensureFileInPlace() const
{
    if (m_server)
        return;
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
    if (m_server)
        return serverTable(name);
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
    if (m_connection->m_server) {
        m_server = m_connection->server();
        m_serverReading = std::make_unique<PgReadTransaction>(*m_server);
        return;
    }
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
    if (m_serverReading && m_serverReading->began()) {
        // A recordset opened in it learns its rows' last key now, as of its opening.
        for (Recordset* recordset : m_connection->m_recordsets) {
            try {
                recordset->settle();
            } catch (const DbError&) {
                // Lost with the connection: it asks again at its next statement.
            }
        }
    }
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
    if (m_connection->m_server) {
        m_server = m_connection->server();
        if (m_connection->isReadOnly())
            throw DbError(kInvalidArgument,
                          QStringLiteral("The connection to %1 is for reading only, so nothing "
                                         "was saved.")
                              .arg(m_server->where()));
        m_serverWriting = std::make_unique<PgWriteTransaction>(*m_server);
        m_open = true;
        return;
    }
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
    if (m_serverWriting) {
        m_serverWriting.reset(); // undone unless committed; never throws
        return;
    }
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
    if (m_serverWriting) {
        m_serverWriting->commit();
        m_open = false;
        return;
    }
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
