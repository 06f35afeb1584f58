#include "cli/Commands.h"
#include "cli/DataFileCommand.h"
#include "cli/TextStreams.h"

#include "data/Backups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace sk::cli {

namespace {

class BackupCommand : public DataFileCommand {
public:
    BackupCommand()
        : DataFileCommand(QStringLiteral("backup"),
                          QStringLiteral("Makes a verified backup of the data file while it is "
                                         "in use.")),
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
        if (target == QLatin1String("-"))
            return toStandardOutput(dataPath);
        const QString path = QFileInfo(target).absoluteFilePath();
        if (QFileInfo::exists(path) && !parser.isSet(m_force))
            return failure(QStringLiteral("%1 already exists (--force replaces it)")
                               .arg(QDir::toNativeSeparators(path)));
        dbfile::FileCheck check;
        const QString failed = dbfile::copyDatabase(dataPath, path, backups::copyOptions(),
                                                    parser.isSet(m_force), &check);
        if (!failed.isEmpty())
            return failure(QStringLiteral("no backup was made: %1").arg(failed));
        out() << "Backed up " << QDir::toNativeSeparators(dataPath) << " to "
              << QDir::toNativeSeparators(path) << ": " << check.rowCounts.value(0) << " tenants, "
              << check.rowCounts.value(1) << " visits." << Qt::endl;
        return Success;
    }

    // Made and verified in a temporary folder first: what reaches the pipe is a whole,
    // checked backup or nothing.
    int toStandardOutput(const QString& dataPath)
    {
        QTemporaryDir folder;
        if (!folder.isValid())
            return failure(QStringLiteral("no backup was made: no temporary folder"));
        const QString path = folder.filePath(QStringLiteral("SK.bak"));
        const QString failed = dbfile::copyDatabase(dataPath, path, backups::copyOptions(), false);
        if (!failed.isEmpty())
            return failure(QStringLiteral("no backup was made: %1").arg(failed));
        QFile backup(path);
        QFile output;
        if (!backup.open(QIODevice::ReadOnly) ||
            !output.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
            return failure(QStringLiteral("the backup cannot be written to standard output"));
        while (!backup.atEnd()) {
            const QByteArray chunk = backup.read(1 << 20);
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
    return std::make_unique<BackupCommand>();
}

} // namespace sk::cli
