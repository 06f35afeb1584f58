/*
 * Reaches SQLite files directly through its C API. Each call opens its own handle and closes it
 * before returning, so nothing stays open against the file the program uses. damageRootPage finds
 * a page through querySql, then writes one byte with plain file I/O.
 */
#include "TestSql.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace sk::test {

QString execSql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    QString error;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the message is read from
        // it; the close below accepts that handle or null.
        error = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        char* message = nullptr;
        // sqlite3_exec runs the statements of the script in turn and stops at the first error,
        // allocating its text into message.
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
            error = QString::fromUtf8(message ? message : "failed");
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

QStringList querySql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    QStringList rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        rows = {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db))};
    } else {
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList columns;
            // A NULL column gives a null pointer, which reads as an empty text, so NULL and ''
            // look alike in these rows.
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                columns.append(QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, i))));
            rows.append(columns.join(u'|'));
        }
        // A step that ends in anything but DONE adds the error after the rows that were already
        // read.
        if (rc != SQLITE_DONE)
            rows.append(QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    }
    // Both calls accept null, so they are also right after a failed open or prepare.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

bool damageRootPage(const QString& path, const QString& name)
{
    const int page =
        querySql(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'")
            .value(0)
            .toInt();
    const int pageSize = querySql(path, QStringLiteral("PRAGMA page_size")).value(0).toInt();
    QFile file(path);
    // Pages count from 1, so page 3 with 4096-byte pages starts at byte 8192. A missing name or an
    // error row reads as 0 and is refused, and so is page 1.
    return page > 1 && pageSize > 0 && file.open(QIODevice::ReadWrite) &&
           file.seek(qint64(page - 1) * pageSize) && file.write("\x7f", 1) == 1;
}

bool setModifiedNs(const QString& path, qint64 ns)
{
    // The first entry is the access time, kept by UTIME_OMIT; 1500000000123456789 ns splits into
    // 1500000000 s and 123456789 ns.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace sk::test
