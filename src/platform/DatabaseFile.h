#pragma once

#include "platform/Connection.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Whole database files: checking one, copying one while others use it, and putting one in
// another's place. Nothing here runs on a shared handle, so all of it may run on any thread.
namespace sk::dbfile {

// What a check of a database file found.
struct FileCheck {
    QString reason;          // why the file is not usable; empty when it is
    QList<qint64> rowCounts; // of the required tables, in their order
    bool passed() const { return reason.isEmpty(); }
};

enum class CheckDepth {
    Schema,    // a whole SQLite file holding the required tables and fields
    Integrity, // and every page and index sound (reads the whole file)
};

// Opens the file for reading only, checks it and counts the rows of the required tables.
// Never writes and never throws; a set cancel flag ends it with a reason.
FileCheck checkFile(const QString& path, const QList<RequiredTable>& schema, CheckDepth depth,
                    const std::atomic<bool>* cancel = nullptr);

// When the file was last written, in nanoseconds since the epoch; -1 when it cannot be read.
qint64 modifiedNs(const QString& path);

struct CopyOptions {
    QList<RequiredTable> schema; // the copy must pass the integrity check against it
    const std::atomic<bool>* cancel = nullptr;
    // Pages read at a time: a writer waits at most for one such step.
    int pagesPerStep = 256;
    // Writers restart the copy; after this many restarts in a row (writes coming faster
    // than a pass, for seconds) the last pass keeps them out until it is done.
    int restartsBeforeOneGo = 10;
    // Opened for reading only: a write cut short in it is then a failure, not rolled back.
    bool sourceReadOnly = false;
    // Test seam: runs on the finished copy before it is checked.
    std::function<void(const QString& partialPath)> beforeCheck;
};

// A copy of a database under a temporary name beside its target ("<target>.partial-XXXXXX"),
// synced to disk and checked, waiting to take the target's name. Locked while it lives, so
// that a cleanup never takes it for one a killed process left; removed unless committed.
class StagedCopy {
public:
    StagedCopy();
    ~StagedCopy();
    StagedCopy(StagedCopy&&) noexcept;
    StagedCopy& operator=(StagedCopy&&) noexcept;

    bool ok() const;
    QString failure() const;
    const FileCheck& check() const;
    // The copy holds every write made to the source before this instant (ns since the epoch).
    qint64 snapshotNs() const;
    QString partialPath() const;

    // Takes the target's name atomically and durably. Without `replace` an existing target
    // is left alone and the commit fails.
    bool commit(bool replace);

private:
    friend StagedCopy stageCopy(const QString&, const QString&, const CopyOptions&);
    struct Private;
    std::unique_ptr<Private> d;
};

// A new database file under a temporary name beside its target ("<target>.partial-XXXXXX"),
// made by the statements of a script, to be filled and then given the target's name. Locked
// while it lives, so that a cleanup never takes it for one a killed process left; removed
// unless committed.
class NewDatabase {
public:
    NewDatabase(const QString& target, const QByteArray& script);
    ~NewDatabase();
    NewDatabase(const NewDatabase&) = delete;
    NewDatabase& operator=(const NewDatabase&) = delete;

    bool ok() const { return m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    QString path() const;

    // Synced, then takes the target's name atomically and durably. Without `replace` an
    // existing target is left alone and the commit fails. Returns the failure, empty on success.
    QString commit(bool replace);

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString m_target;
    QString m_failure;
};

// Copies the source database by SQLite's online backup, while other connections go on
// reading and writing it, then syncs and checks the copy.
StagedCopy stageCopy(const QString& source, const QString& target, const CopyOptions& options);

// stageCopy() and commit() in one, the copy's modification time set to its snapshot time.
// Returns the failure, empty on success; on failure nothing is left under the target's name
// that was not there before.
QString copyDatabase(const QString& source, const QString& target, const CopyOptions& options,
                     bool replace, FileCheck* check = nullptr);

// A plain copy of any file, synced, under a name that did not exist. Returns the failure.
QString copyFileDurably(const QString& source, const QString& target);

// Puts a checked copy of `replacement` in place of the database at `dataPath` by one atomic
// rename, after keeping the current file (with any journal of an unfinished write) as
// `safetyPath`. Killed at any instant, `dataPath` is the whole old file or the whole new one.
// Returns the failure, empty on success.
QString replaceDatabase(const QString& replacement, const QString& dataPath,
                        const QString& safetyPath, const CopyOptions& options);

// Removes the temporary copies in `folder` whose final name `named` accepts and that no
// living process is writing. Returns their names.
QStringList removeAbandonedPartials(const QString& folder,
                                    const std::function<bool(const QString&)>& named);

} // namespace sk::dbfile
