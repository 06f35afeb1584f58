/*
 * Implements the migrate command, which copies the data file into a PostgreSQL database, or a
 * server's data into a data file. It takes only file sources and reports needsDataFile as false.
 * DataFileCommand therefore resolves the --data path or its default and calls executeOn even when
 * no file is there. Each direction reports its per-table row counts through tell, and a DbError
 * becomes a failure whose wording depends on its number.
 */
#include "cli/Commands.h"
#include "cli/DataFileCommand.h"
#include "cli/TextStreams.h"

#include "data/Migration.h"
#include "platform/DbError.h"

#include <QDir>
#include <QFileInfo>

namespace sk::cli {

namespace {

// Both directions name the data file with --data, as every other command does: it is the
// file copied with --to and the new file written with --from.
class MigrateCommand : public DataFileCommand {
public:
    MigrateCommand()
        : DataFileCommand(QStringLiteral("migrate"),
                          QStringLiteral("Copies the data file into an empty PostgreSQL "
                                         "database (--to), or a server's data into a new data "
                                         "file (--from).")),
          m_to(QStringLiteral("to"),
               QStringLiteral("Copy the data file, read-only, into the empty database at URI, "
                              "creating the program's tables there."),
               QStringLiteral("URI")),
          m_from(QStringLiteral("from"),
                 QStringLiteral("Write the database at URI into a new data file (--data, "
                                "which must not hold data yet)."),
                 QStringLiteral("URI"))
    {
        addOption(m_to);
        addOption(m_from);
    }

private:
    bool needsDataFile() const override { return false; }

    int executeOn(const QCommandLineParser& parser, const QString& dataPath) override
    {
        // Equal means both are set or neither is, and either case is a usage error.
        if (parser.isSet(m_to) == parser.isSet(m_from))
            return usageError(QStringLiteral("name exactly one of --to URI and --from URI"));
        const QCommandLineOption& given = parser.isSet(m_to) ? m_to : m_from;
        const QString uri = parser.value(given);
        if (uri.isEmpty())
            return usageError(QStringLiteral("--%1 names no database").arg(given.names().first()));
        const QString file = QDir::toNativeSeparators(dataPath);
        try {
            if (parser.isSet(m_to)) {
                // Only this direction reads the file, so only here must it exist; --from writes to
                // dataPath.
                if (!QFileInfo(dataPath).isFile())
                    return failure(QStringLiteral("%1 does not exist").arg(file));
                tell(QStringLiteral("Copied %1 to the server:").arg(file),
                     db::copyFileToServer(dataPath, uri));
            } else {
                tell(QStringLiteral("Wrote the server's data to %1:").arg(file),
                     db::copyServerToFile(uri, dataPath));
            }
        } catch (const DbError& error) {
            // kCannotOpen and kDuplicateKey get wording that adds that nothing was copied; any
            // other DbError is reported by its description alone.
            if (error.number == kCannotOpen)
                return failure(QStringLiteral("Could not locate the database (%1); nothing was "
                                              "copied.")
                                   .arg(error.description));
            if (error.number == kDuplicateKey)
                return failure(QStringLiteral("%1; nothing was copied.").arg(error.description));
            return failure(error.description);
        }
        return Success;
    }

    // Prints the heading, then one indented line per table, such as "  NAME: 12 rows". The lines
    // end in a plain newline rather than Qt::endl, so the flush at the end is what sends them out.
    static void tell(const QString& done, const QList<db::TableCount>& counts)
    {
        out() << done << '\n';
        for (const db::TableCount& count : counts)
            out() << "  " << count.table << ": " << count.rows << " rows\n";
        out().flush();
    }

    QCommandLineOption m_to;
    QCommandLineOption m_from;
};

} // namespace

std::unique_ptr<Command> makeMigrateCommand()
{
    return std::make_unique<MigrateCommand>();
}

} // namespace sk::cli
