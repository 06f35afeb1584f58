/*
 * Registers the "backup" command line command, which writes a backup of either the data file or
 * the server's data. Which executeOn function runs depends on the source the DataFileCommand base
 * resolves. Both refuse an existing target unless --force is given, and both report the tenant and
 * visit counts afterwards. The target "-" sends the backup to standard output instead, through a
 * temporary copy, so that only the backup's bytes reach the pipe.
 */
#include "cli/Commands.h"
#include "cli/DataFileCommand.h"
#include "cli/TextStreams.h"

#include "data/Backups.h"
#include "data/DataSource.h"
#include "data/Migration.h"
#include "platform/DbError.h"
#include "platform/PgConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace sk::cli {

namespace {

class BackupCommand : public DataFileCommand {
public:
    // Sources::FileOrServer lets the base pass either a data file path or a server URI.
    BackupCommand()
        : DataFileCommand(QStringLiteral("backup"),
                          QStringLiteral("Makes a verified backup of the data file while it is "
                                         "in use."),
                          Sources::FileOrServer),
          m_force(QStringLiteral("force"), QStringLiteral("Replace FILE if it exists."))
    {
        addOption(m_force);
        addArgument(QStringLiteral("FILE"),
                    QStringLiteral("The backup to write; - writes it to standard output."));
    }

private:
    int executeOn(const QCommandLineParser& parser, const QString& dataPath) override
    {
        const QString target = parser.positionalArguments().constFirst();
        // --force is not consulted for "-": the temporary file is always new.
        if (target == QLatin1String("-"))
            return toStandardOutput([&](const QString& path) {
                // The final false means no replacing, which suits a freshly made temporary folder.
                return dbfile::copyDatabase(dataPath, path, backups::copyOptions(), false);
            });
        const QString path = QFileInfo(target).absoluteFilePath();
        // The existence test runs before copying, so without --force an existing file is never
        // touched.
        if (QFileInfo::exists(path) && !parser.isSet(m_force))
            return refuseExisting(path);
        dbfile::FileCheck check;
        const QString failed = dbfile::copyDatabase(dataPath, path, backups::copyOptions(),
                                                    parser.isSet(m_force), &check);
        if (!failed.isEmpty())
            return failure(QStringLiteral("no backup was made: %1").arg(failed));
        // The counts are taken by position, tenants first and then visits; value() gives 0 when
        // the check returned fewer counts.
        return tell(QDir::toNativeSeparators(dataPath), path, check.rowCounts.value(0),
                    check.rowCounts.value(1));
    }

    // The server's data written as a data file, which opens on any desk, with a server or
    // without one.
    int executeOnServer(const QCommandLineParser& parser, const QString& uri) override
    {
        const QString target = parser.positionalArguments().constFirst();
        QList<db::TableCount> counts;
        // The lambda turns a DbError into failure text, so both paths treat it like copyDatabase's
        // result; counts is filled only on success.
        auto write = [&](const QString& path) {
            try {
                counts = db::backupServerToFile(uri, path);
            } catch (const DbError& error) {
                return db::serverFailureText(error);
            }
            return QString();
        };
        if (target == QLatin1String("-"))
            return toStandardOutput(write);
        const QString path = QFileInfo(target).absoluteFilePath();
        if (QFileInfo::exists(path) && !parser.isSet(m_force))
            return refuseExisting(path);
        const QString failed = write(path);
        if (!failed.isEmpty())
            return failure(QStringLiteral("no backup was made: %1").arg(failed));
        PgConnection named;
        named.setUri(uri);
        // The server is named by where(), so its URI is not printed.
        return tell(named.where(), path, counts.value(0).rows, counts.value(1).rows);
    }

    int refuseExisting(const QString& path) const
    {
        return failure(QStringLiteral("%1 already exists (--force replaces it)")
                           .arg(QDir::toNativeSeparators(path)));
    }

    // Used only when writing to a named file: in "-" mode the text would be mixed into the
    // backup's bytes.
    static int tell(const QString& source, const QString& path, qint64 tenants, qint64 visits)
    {
        out() << "Backed up " << source << " to " << QDir::toNativeSeparators(path) << ": "
              << tenants << " tenants, " << visits << " visits." << Qt::endl;
        return Success;
    }

    // Made and verified in a temporary folder first: what reaches the pipe is a whole,
    // checked backup or nothing. `make` writes it and returns the failure.
    int toStandardOutput(const std::function<QString(const QString&)>& make)
    {
        // The temporary folder and the backup in it are removed when folder goes out of scope, on
        // every return.
        QTemporaryDir folder;
        if (!folder.isValid())
            return failure(QStringLiteral("no backup was made: no temporary folder"));
        const QString path = folder.filePath(QStringLiteral("SK.bak"));
        const QString failed = make(path);
        if (!failed.isEmpty())
            return failure(QStringLiteral("no backup was made: %1").arg(failed));
        QFile backup(path);
        QFile output;
        if (!backup.open(QIODevice::ReadOnly) ||
            !output.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
            return failure(QStringLiteral("the backup cannot be written to standard output"));
        while (!backup.atEnd()) {
            // Reads 1 << 20, that is 1,048,576 bytes, at a time, so the whole backup never sits in
            // memory.
            const QByteArray chunk = backup.read(1 << 20);
            // An empty chunk before the end counts as a read failure, and a short write as a
            // broken pipe; either one ends with a failure, after part of the backup may already
            // have gone out.
            if (chunk.isEmpty() || output.write(chunk) != chunk.size())
                return failure(QStringLiteral("the backup could not be written whole to "
                                              "standard output"));
        }
        return Success;
    }

    QCommandLineOption m_force;
};

} // namespace

std::unique_ptr<Command> makeBackupCommand()
{
    // Each call returns a new command with its own --force option.
    return std::make_unique<BackupCommand>();
}

} // namespace sk::cli
