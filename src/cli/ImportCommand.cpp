/*
 * Implements the import command: it reads a CSV of tenants whole, from a file or standard input.
 * It hands the bytes, an opened data connection and the dry-run and update choices to
 * transfer::importTenants. The file is read before the data is opened, so a read failure returns
 * before any connection is made. Problems in the outcome are each written to standard error and
 * make the command fail. Otherwise it prints the added and updated counts, worded for a dry run or
 * for a stored import.
 */
#include "cli/Commands.h"
#include "cli/DataFileCommand.h"
#include "cli/TextStreams.h"

#include "data/DataSource.h"
#include "data/Database.h"
#include "data/TenantImport.h"
#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace sk::cli {

namespace {

class ImportCommand : public DataFileCommand {
public:
    ImportCommand()
        : DataFileCommand(QStringLiteral("import"),
                          QStringLiteral("Adds the tenants of a CSV file, all or none."),
                          Sources::FileOrServer),
          m_dryRun(QStringLiteral("dry-run"),
                   QStringLiteral("Check the file and tell what would be done; store nothing.")),
          m_update(QStringLiteral("update"),
                   QStringLiteral("Replace the fields of a tenant whose suite is already "
                                  "stored, instead of refusing the file."))
    {
        addOption(m_dryRun);
        addOption(m_update);
        addArgument(QStringLiteral("KIND"), QStringLiteral("tenants: the one kind imported."));
        addArgument(QStringLiteral("FILE"),
                    QStringLiteral("The CSV file to read; - reads standard input."));
    }

private:
    int executeOn(const QCommandLineParser& parser, const QString&) override
    {
        const QString kind = parser.positionalArguments().at(0);
        if (kind != QLatin1String("tenants"))
            return usageError(QStringLiteral("cannot import '%1': only tenants").arg(kind));

        const QString source = parser.positionalArguments().at(1);
        QFile file;
        bool opened = false;
        // "-" wraps standard input; any other name is opened as a file, resolved against the
        // working directory.
        if (source == QLatin1String("-"))
            opened = file.open(stdin, QIODevice::ReadOnly);
        else {
            file.setFileName(QFileInfo(source).absoluteFilePath());
            opened = file.open(QIODevice::ReadOnly);
        }
        // Messages name the source as given, so standard input shows as "-".
        if (!opened)
            return failure(QStringLiteral("%1 cannot be read: %2")
                               .arg(QDir::toNativeSeparators(source), file.errorString()));
        const QByteArray bytes = file.readAll();
        // readAll gives no sign of failure by itself, so the device's error is checked after it.
        if (file.error() != QFileDevice::NoError)
            return failure(QStringLiteral("%1 cannot be read: %2")
                               .arg(QDir::toNativeSeparators(source), file.errorString()));

        transfer::ImportOptions options;
        options.dryRun = parser.isSet(m_dryRun);
        options.update = parser.isSet(m_update);
        // Assigned only when importTenants returns; a DbError leaves the function before outcome
        // is read.
        transfer::ImportOutcome outcome;
        try {
            outcome = transfer::importTenants(bytes, db::openDataFile(), options);
        } catch (const DbError& error) {
            return failure(
                QStringLiteral("nothing was imported: %1").arg(db::serverFailureText(error)));
        }
        if (!outcome.problems.isEmpty()) {
            // Each problem goes on its own line, and the failure message gives only their count.
            for (const QString& problem : std::as_const(outcome.problems))
                err() << problem << '\n';
            return failure(QStringLiteral("nothing was imported: %1")
                               .arg(counted(outcome.problems.size(), QStringLiteral("problem"))));
        }
        // The updated count is printed as a bare number, without counted().
        if (options.dryRun)
            out() << "Would add " << counted(outcome.added, QStringLiteral("tenant"))
                  << " and update " << outcome.updated << "; nothing was stored." << Qt::endl;
        else
            out() << "Added " << counted(outcome.added, QStringLiteral("tenant")) << " and updated "
                  << outcome.updated << '.' << Qt::endl;
        return Success;
    }

    QCommandLineOption m_dryRun;
    QCommandLineOption m_update;
};

} // namespace

std::unique_ptr<Command> makeImportCommand()
{
    return std::make_unique<ImportCommand>();
}

} // namespace sk::cli
