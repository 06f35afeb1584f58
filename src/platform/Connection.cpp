#include "platform/Connection.h"

#include "platform/DbError.h"
#include "platform/Recordset.h"
#include "platform/SqliteSupport.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace sk {

namespace {
const QString kDataSourceKey = QStringLiteral("Data Source=");
// How long a write waits for a lock another program holds on the file before it fails.
constexpr int kBusyTimeoutMs = 2000;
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

void Connection::open(const QString&, const QString&)
{
    close();
    const QString path = dataSource();
    if (path.isEmpty())
        throw DbError(kCannotOpen, QStringLiteral("The connection string names no data file."));

    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing file must fail, not appear empty. No URI parsing
    // either, so any character in the folder's name is taken literally.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DbError(kCannotOpen, QStringLiteral("%1: %2").arg(message, path), kSqliteSource);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    m_db = db;
    try {
        checkSchema();
    } catch (...) {
        close();
        throw;
    }
}

void Connection::checkSchema()
{
    // SQLite opens random bytes, an empty file or a foreign database without complaint;
    // the first read tells. Reading never writes, so a rejected file stays as it was.
    for (const RequiredTable& table : m_required) {
        QStringList present;
        try {
            sqlite::Statement columns(m_db,
                                      QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
            columns.bind(1, table.name);
            while (columns.step())
                present.append(columns.text(0));
        } catch (const DbError& e) {
            throw DbError(kCannotOpen, QStringLiteral("%1: %2").arg(e.description, dataSource()),
                          e.source);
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
    checkLength();
}

void Connection::checkLength()
{
    // A copy cut short inside its last page still opens: SQLite reads the missing bytes as
    // zeros and would go on writing into it. With a rollback journal the file always holds
    // whole pages, as many as its header says (the first read above has rolled back any
    // interrupted write), so any other length means a damaged file.
    qint64 pageSize = 0;
    qint64 pageCount = 0;
    QString journalMode;
    try {
        sqlite::Statement size(m_db, QStringLiteral("PRAGMA page_size"));
        if (size.step())
            pageSize = size.int64(0);
        sqlite::Statement count(m_db, QStringLiteral("PRAGMA page_count"));
        if (count.step())
            pageCount = count.int64(0);
        sqlite::Statement mode(m_db, QStringLiteral("PRAGMA journal_mode"));
        if (mode.step())
            journalMode = mode.text(0);
    } catch (const DbError& e) {
        throw DbError(kCannotOpen, QStringLiteral("%1: %2").arg(e.description, dataSource()),
                      e.source);
    }
    if (journalMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        return; // pages may still wait in the write-ahead log
    const qint64 length = QFileInfo(dataSource()).size();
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
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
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
