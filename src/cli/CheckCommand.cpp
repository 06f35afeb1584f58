/*
 * Implements the check command, which prints how many tenants and visits the data holds, either
 * from a data file or from a PostgreSQL server. DataFileCommand decides which source applies. It
 * calls executeOn with the file's path or executeOnServer with a URI. The file path goes through
 * backups::verify and reads the counts from its result, while the server path counts both tables
 * in one query. Both end in tell, which prints the two numbers and returns Success.
 */
#include "cli/Commands.h"
#include "cli/DataFileCommand.h"
#include "cli/TextStreams.h"

#include "data/Backups.h"
#include "data/Fields.h"
#include "data/ServerSchema.h"
#include "platform/DbError.h"
#include "platform/PgConnection.h"

#include <QDir>

namespace sk::cli {

namespace {

class CheckCommand : public DataFileCommand {
public:
    CheckCommand()
        : DataFileCommand(QStringLiteral("check"),
                          QStringLiteral("Checks the data file, read-only, and counts its "
                                         "tenants and visits."),
                          Sources::FileOrServer)
    {
    }

private:
    int executeOn(const QCommandLineParser&, const QString& dataPath) override
    {
        const dbfile::FileCheck check = backups::verify(dataPath);
        if (!check.passed())
            return failure(QStringLiteral("%1 is not sound: %2")
                               .arg(QDir::toNativeSeparators(dataPath), check.reason));
        // rowCounts holds the tenant count first and the visit count second; QList::value gives 0
        // for a missing index.
        return tell(check.rowCounts.value(0), check.rowCounts.value(1));
    }

    // The program's whole schema there, as every desk checks it when it opens the database.
    int executeOnServer(const QCommandLineParser&, const QString& uri) override
    {
        try {
            const std::shared_ptr<PgConnection> server = db::openServerDatabase(uri);
            PgReadTransaction reading(*server);
            const QList<QStringList> counts = server->select(
                QStringLiteral("SELECT (SELECT count(*) FROM \"%1\"), (SELECT count(*) FROM "
                               "\"%2\")")
                    .arg(fields::TenantTable, fields::VisitorParking));
            // A missing row or column yields an empty string, which toLongLong turns into 0.
            return tell(counts.value(0).value(0).toLongLong(),
                        counts.value(0).value(1).toLongLong());
        } catch (const DbError& error) {
            return serverFailure(error);
        }
    }

    static int tell(qint64 tenants, qint64 visits)
    {
        out() << "Tenants: " << tenants << '\n' << "Visits: " << visits << Qt::endl;
        return Success;
    }
};

} // namespace

std::unique_ptr<Command> makeCheckCommand()
{
    return std::make_unique<CheckCommand>();
}

} // namespace sk::cli
