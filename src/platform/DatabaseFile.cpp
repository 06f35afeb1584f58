#include "platform/DatabaseFile.h"

#include "platform/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace sk::dbfile {

namespace {

using namespace std::chrono_literals;

// How long a copy waits, in all, for a writer's lock before it gives up.
constexpr auto kLockedLimit = 30s;

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool isCancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load();
}

// The clock the file system stamps files with: never ahead of it, so a write stamped
// after a snapshot began never looks older than the snapshot.
qint64 coarseNowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void syncFolderOf(const QString& path)
{
    const int fd = ::open(encoded(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

int renameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without it: a hard link refuses an existing name just the same.
    if (::link(from, to) != 0)
        return -1;
    ::unlink(from);
    return 0;
}

// A file of ours under "<target>.partial-XXXXXX", locked while we write it and removed
// unless it took the target's name.
class PartialFile {
public:
    explicit PartialFile(const QString& target)
    {
        QByteArray pattern = encoded(target + QStringLiteral(".partial-XXXXXX"));
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0) {
            m_error = QStringLiteral("cannot create a file in %1: %2")
                          .arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath()),
                               errnoText(errno));
            return;
        }
        ::flock(m_fd, LOCK_EX | LOCK_NB); // new, so nobody else holds it
        m_path = QFile::decodeName(pattern);
    }
    ~PartialFile()
    {
        // Our descriptor goes last: closing it drops every lock this process holds on the
        // file, SQLite's included.
        if (!m_committed && !m_path.isEmpty())
            ::unlink(encoded(m_path).constData());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    QString path() const { return m_path; }
    QString error() const { return m_error; }

    // Returns the failure, empty on success.
    QString commit(const QString& target, bool replace)
    {
        const QByteArray from = encoded(m_path);
        const QByteArray to = encoded(target);
        if ((replace ? ::rename(from.constData(), to.constData())
                     : renameNoReplace(from.constData(), to.constData())) != 0) {
            const int err = errno;
            if (err == EEXIST)
                return QStringLiteral("%1 already exists").arg(QDir::toNativeSeparators(target));
            return QStringLiteral("the copy could not take the name %1: %2")
                .arg(QDir::toNativeSeparators(target), errnoText(err));
        }
        m_committed = true;
        syncFolderOf(target);
        return {};
    }

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
    bool m_committed = false;
};

// Interrupts a long statement when the cancel flag is set.
int progress(void* flag)
{
    return isCancelled(static_cast<const std::atomic<bool>*>(flag)) ? 1 : 0;
}

struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close(db); }
    QString message() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

// Opening a file for writing rolls back a write that was cut short, as any later open would;
// then its journal is gone and cannot be applied to a file put in its place.
void settleJournal(const QString& path)
{
    Handle h;
    if (sqlite3_open_v2(encoded(path).constData(), &h.db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK)
        sqlite3_exec(h.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

} // namespace

qint64 modifiedNs(const QString& path)
{
    struct stat st {};
    if (::stat(encoded(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

FileCheck checkFile(const QString& path, const QList<RequiredTable>& schema, CheckDepth depth,
                    const std::atomic<bool>* cancel)
{
    FileCheck result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.reason = QStringLiteral("it does not exist");
        return result;
    }
    if (!info.isFile()) {
        result.reason = QStringLiteral("it is not a file");
        return result;
    }
    auto connection = std::make_shared<Connection>();
    try {
        connection->setConnectionString(QStringLiteral("Data Source=") + path);
        connection->setReadOnly(true);
        connection->setRequiredSchema(schema);
        connection->open();
    } catch (const DbError& error) {
        result.reason = error.description;
        return result;
    }
    // Opened, it is an SQLite file of the right shape; what fails now is its content.
    try {
        sqlite3_progress_handler(connection->handle(), 1000, progress,
                                 const_cast<std::atomic<bool>*>(cancel));
        if (depth == CheckDepth::Integrity) {
            const QList<QStringList> found =
                connection->select(QStringLiteral("PRAGMA integrity_check(10)"));
            if (found.size() != 1 || found[0].value(0) != QLatin1String("ok")) {
                QStringList problems;
                for (const QStringList& row : found) {
                    if (!row.value(0).startsWith(QLatin1String("*** ")))
                        problems.append(row.value(0));
                }
                result.reason = QStringLiteral("it is damaged (%1)").arg(problems.join(u"; "));
                return result;
            }
        }
        for (const RequiredTable& table : schema) {
            const QList<QStringList> count =
                connection->select(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table.name));
            result.rowCounts.append(count.value(0).value(0).toLongLong());
        }
    } catch (const DbError& error) {
        result.rowCounts.clear();
        result.reason = isCancelled(cancel)
                            ? QStringLiteral("cancelled")
                            : QStringLiteral("it is damaged (%1)").arg(error.description);
    }
    return result;
}

struct StagedCopy::Private {
    std::unique_ptr<PartialFile> partial;
    QString target;
    QString failure;
    FileCheck check;
    qint64 snapshotNs = -1;
};

StagedCopy::StagedCopy() : d(std::make_unique<Private>()) {}
StagedCopy::~StagedCopy() = default;
StagedCopy::StagedCopy(StagedCopy&&) noexcept = default;
StagedCopy& StagedCopy::operator=(StagedCopy&&) noexcept = default;

bool StagedCopy::ok() const
{
    return d->failure.isEmpty() && d->partial;
}

QString StagedCopy::failure() const
{
    return d->failure;
}

const FileCheck& StagedCopy::check() const
{
    return d->check;
}

qint64 StagedCopy::snapshotNs() const
{
    return d->snapshotNs;
}

QString StagedCopy::partialPath() const
{
    return d->partial ? d->partial->path() : QString();
}

bool StagedCopy::commit(bool replace)
{
    if (!ok())
        return false;
    d->failure = d->partial->commit(d->target, replace);
    if (!d->failure.isEmpty())
        d->partial.reset();
    return d->failure.isEmpty();
}

StagedCopy stageCopy(const QString& source, const QString& target, const CopyOptions& options)
{
    StagedCopy copy;
    StagedCopy::Private& d = *copy.d;
    d.target = target;
    auto failed = [&](const QString& why) {
        d.failure = why;
        d.partial.reset();
        return std::move(copy);
    };
    const QString sourceName = QDir::toNativeSeparators(source);

    struct stat sourceFile {};
    if (::stat(encoded(source).constData(), &sourceFile) != 0)
        return failed(QStringLiteral("%1 does not exist").arg(sourceName));
    if (isCancelled(options.cancel))
        return failed(QStringLiteral("cancelled"));

    Handle src;
    // No SQLITE_OPEN_CREATE: a file that vanished must not come back empty.
    if (sqlite3_open_v2(encoded(source).constData(), &src.db,
                        options.sourceReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
        return failed(QStringLiteral("%1 cannot be opened: %2").arg(sourceName, src.message()));

    d.partial = std::make_unique<PartialFile>(target);
    if (!d.partial->isOpen())
        return failed(d.partial->error());
    Handle dst;
    if (sqlite3_open_v2(encoded(d.partial->path()).constData(), &dst.db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
        return failed(QStringLiteral("the copy cannot be written: %1").arg(dst.message()));
    // The copy is synced as a whole at the end; until then it is nobody's data.
    sqlite3_exec(dst.db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr,
                 nullptr);

    sqlite3_backup* backup = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!backup)
        return failed(QStringLiteral("copying %1 failed: %2").arg(sourceName, dst.message()));
    // A write by another connection makes SQLite start the copy again at its next step. The
    // pass that completes holds every write made before it began.
    qint64 passStart = -1;
    int restarts = 0;
    auto lockedFor = std::chrono::steady_clock::duration::zero();
    int rc = SQLITE_OK;
    while (rc != SQLITE_DONE) {
        if (isCancelled(options.cancel)) {
            sqlite3_backup_finish(backup);
            return failed(QStringLiteral("cancelled"));
        }
        const int pages =
            restarts >= options.restartsBeforeOneGo ? -1 : std::max(1, options.pagesPerStep);
        const qint64 before = coarseNowNs();
        const auto began = std::chrono::steady_clock::now();
        rc = sqlite3_backup_step(backup, pages);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            std::this_thread::sleep_for(5ms);
            lockedFor += std::chrono::steady_clock::now() - began;
            if (lockedFor > kLockedLimit) {
                sqlite3_backup_finish(backup);
                return failed(
                    QStringLiteral("%1 stayed locked by another program").arg(sourceName));
            }
            rc = SQLITE_OK;
            continue;
        }
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            break;
        const int done = sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup);
        if (pages < 0 || done <= pages) { // this step began a pass at the first page
            if (passStart >= 0)
                ++restarts;
            passStart = before;
        }
        if (rc != SQLITE_DONE)
            std::this_thread::sleep_for(1ms); // a waiting writer's turn
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK)
        return failed(QStringLiteral("copying %1 failed: %2").arg(sourceName, dst.message()));
    if (sqlite3_close(dst.db) != SQLITE_OK)
        return failed(QStringLiteral("the copy cannot be closed: %1").arg(dst.message()));
    dst.db = nullptr;
    sqlite3_close(src.db);
    src.db = nullptr;

    ::fchmod(d.partial->fd(), sourceFile.st_mode & 07777);
    if (::fsync(d.partial->fd()) != 0)
        return failed(
            QStringLiteral("the copy could not be written to disk: %1").arg(errnoText(errno)));
    if (options.beforeCheck)
        options.beforeCheck(d.partial->path());
    d.check = checkFile(d.partial->path(), options.schema, CheckDepth::Integrity, options.cancel);
    if (!d.check.passed())
        return failed(QStringLiteral("the copy failed its check: %1").arg(d.check.reason));
    d.snapshotNs = passStart;
    return copy;
}

QString copyDatabase(const QString& source, const QString& target, const CopyOptions& options,
                     bool replace, FileCheck* check)
{
    StagedCopy staged = stageCopy(source, target, options);
    if (!staged.ok())
        return staged.failure();
    // The copy's time stamp tells when its snapshot was taken, so a later look at the
    // source's own stamp shows whether anything was written since.
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {time_t(staged.snapshotNs() / 1000000000), long(staged.snapshotNs() % 1000000000)}};
    ::utimensat(AT_FDCWD, encoded(staged.partialPath()).constData(), times, 0);
    if (check)
        *check = staged.check();
    if (!staged.commit(replace))
        return staged.failure();
    return {};
}

QString copyFileDurably(const QString& source, const QString& target)
{
    const int in = ::open(encoded(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return QStringLiteral("%1 cannot be read: %2")
            .arg(QDir::toNativeSeparators(source), errnoText(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    PartialFile partial(target);
    if (!partial.isOpen())
        return partial.error();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return QStringLiteral("%1 cannot be read: %2")
                .arg(QDir::toNativeSeparators(source), errnoText(errno));
        if (got == 0)
            break;
        for (ssize_t written = 0; written < got;) {
            const ssize_t n =
                ::write(partial.fd(), buffer.constData() + written, size_t(got - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return QStringLiteral("the copy cannot be written: %1").arg(errnoText(errno));
            written += n;
        }
    }
    struct stat st {};
    if (::fstat(in, &st) == 0)
        ::fchmod(partial.fd(), st.st_mode & 07777);
    if (::fsync(partial.fd()) != 0)
        return QStringLiteral("the copy could not be written to disk: %1").arg(errnoText(errno));
    return partial.commit(target, false);
}

QString replaceDatabase(const QString& replacement, const QString& dataPath,
                        const QString& safetyPath, const CopyOptions& options)
{
    CopyOptions readOnly = options;
    readOnly.sourceReadOnly = true; // the backup chosen stays exactly as it is
    StagedCopy staged = stageCopy(replacement, dataPath, readOnly);
    if (!staged.ok())
        return staged.failure();

    struct stat current {};
    if (::stat(encoded(dataPath).constData(), &current) == 0) {
        settleJournal(dataPath);
        const QString kept = copyFileDurably(dataPath, safetyPath);
        if (!kept.isEmpty())
            return QStringLiteral("the current data could not be kept: %1").arg(kept);
        // A journal SQLite could not settle would be applied to the new file: it goes with
        // the old one.
        for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")}) {
            const QByteArray from = encoded(dataPath + suffix);
            if (::access(from.constData(), F_OK) == 0 &&
                ::rename(from.constData(), encoded(safetyPath + suffix).constData()) != 0)
                return QStringLiteral("%1 cannot be moved: %2")
                    .arg(QDir::toNativeSeparators(dataPath + suffix), errnoText(errno));
        }
        // The program's other users must still be able to write it.
        const int fd = ::open(encoded(staged.partialPath()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            if (::fchown(fd, current.st_uid, current.st_gid) != 0) {
                // Only root may give a file away; anyone else's copy is already theirs.
            }
            ::fchmod(fd, current.st_mode & 07777);
            ::close(fd);
        }
    }
    if (!staged.commit(true))
        return staged.failure();
    return {};
}

struct NewDatabase::Private {
    std::optional<PartialFile> partial;
};

NewDatabase::NewDatabase(const QString& target, const QByteArray& script)
    : d(std::make_unique<Private>()), m_target(target)
{
    d->partial.emplace(target);
    if (!d->partial->isOpen()) {
        m_failure = d->partial->error();
        return;
    }
    // Made private, as every partial file is; a new database is any new file, readable as
    // the creator's umask says (the build's empty file is copied by other users).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(d->partial->fd(), 0666 & ~mask) != 0) {
        m_failure = QStringLiteral("the new file %1 could not be made: %2")
                        .arg(QDir::toNativeSeparators(d->partial->path()), errnoText(errno));
        return;
    }
    // The partial file is there and empty, which SQLite takes for an empty database.
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(encoded(d->partial->path()).constData(), &db, SQLITE_OPEN_READWRITE,
                             nullptr);
    char* message = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, script.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        m_failure = QStringLiteral("the new file %1 could not be made: %2")
                        .arg(QDir::toNativeSeparators(d->partial->path()),
                             QString::fromUtf8(message ? message
                                               : db    ? sqlite3_errmsg(db)
                                                       : sqlite3_errstr(rc)));
    sqlite3_free(message);
    if (sqlite3_close(db) != SQLITE_OK && m_failure.isEmpty())
        m_failure = QStringLiteral("the new file %1 could not be closed")
                        .arg(QDir::toNativeSeparators(d->partial->path()));
}

NewDatabase::~NewDatabase() = default;

QString NewDatabase::path() const
{
    return d->partial && d->partial->isOpen() ? d->partial->path() : QString();
}

QString NewDatabase::commit(bool replace)
{
    if (!ok())
        return m_failure;
    if (::fsync(d->partial->fd()) != 0)
        return QStringLiteral("%1 could not be written to disk: %2")
            .arg(QDir::toNativeSeparators(d->partial->path()), errnoText(errno));
    return d->partial->commit(m_target, replace);
}

QStringList removeAbandonedPartials(const QString& folder,
                                    const std::function<bool(const QString&)>& named)
{
    static const QString marker = QStringLiteral(".partial-");
    QStringList removed;
    const QStringList entries =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : entries) {
        const qsizetype at = name.lastIndexOf(marker);
        if (at < 0 || name.size() - at - marker.size() != 6 || !named(name.left(at)))
            continue;
        const QByteArray path = encoded(QDir(folder).filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st {};
        // Whoever still writes it holds its lock.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(path.constData()) == 0)
            removed.append(name);
        ::close(fd);
    }
    return removed;
}

} // namespace sk::dbfile
