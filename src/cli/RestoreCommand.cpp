/*
 * Implements the restore command, which replaces the data file with a verified backup. It accepts
 * --server only to refuse it, and it does not require the current data file, so a restore also
 * works once that file is gone. executeOn holds an exclusive lock for its whole run and verifies
 * the backup. It then calls backups::restore with a safety name made from the current time; a
 * non-empty returned string is the reason it failed.
 */
#include "cli/Commands.h"
#include "cli/DataFileCommand.h"
#include "cli/TextStreams.h"

#include "data/Backups.h"
#include "data/DataSource.h"
#include "platform/FileLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace sk::cli {

namespace {

class RestoreCommand : public DataFileCommand {
public:
    RestoreCommand()
        : DataFileCommand(QStringLiteral("restore"),
                          QStringLiteral("Puts a verified backup in place of the data file, "
                                         "keeping the current data in Backups."),
                          Sources::FileOrServer)
    {
        addArgument(QStringLiteral("FILE"), QStringLiteral("The backup to restore."));
    }

private:
    // A lost data file is exactly when a restore is wanted.
    bool needsDataFile() const override { return false; }

    // What every desk shares is not replaced from one: moving a backup there is migrate's.
    int executeOnServer(const QCommandLineParser&, const QString&) override
    {
        return failure(db::restoreOnServerRefused());
    }

    int executeOn(const QCommandLineParser& parser, const QString& dataPath) override
    {
        const QString backup =
            QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
        const QString name = QFileInfo(backup).fileName();
        // Held for the whole restore, so that the program cannot start on the file half-way.
        FileLock lock(backups::lockPath());
        // A Busy result stops the restore before the backup is even checked.
        if (lock.tryLock(FileLock::Mode::Exclusive) == FileLock::Result::Busy)
            return failure(QStringLiteral("Close Stallkeeper first: it is using %1")
                               .arg(QDir::toNativeSeparators(dataPath)));
        // The backup is verified before anything is moved, so an unsound backup leaves the data
        // file untouched.
        const dbfile::FileCheck check = backups::verify(backup);
        if (!check.passed())
            return failure(QStringLiteral("%1 is not a usable Stallkeeper backup: %2")
                               .arg(name, check.reason));
        // Checked before the restore, since afterwards the path holds the restored data; it
        // decides whether the safety copy is mentioned.
        const bool hadData = QFileInfo::exists(dataPath);
        const QString safety = backups::safetyName(QDateTime::currentDateTime());
        const QString failed = backups::restore(backup, safety);
        if (!failed.isEmpty())
            return failure(
                QStringLiteral("The data could not be restored from %1: %2").arg(name, failed));
        out() << "The data was restored from " << name << '.';
        if (hadData)
            out() << " The previous data was kept as "
                  << QDir::toNativeSeparators(QDir(backups::folder()).filePath(safety)) << '.';
        out() << Qt::endl;
        return Success;
    }
};

} // namespace

std::unique_ptr<Command> makeRestoreCommand()
{
    return std::make_unique<RestoreCommand>();
}

} // namespace sk::cli
