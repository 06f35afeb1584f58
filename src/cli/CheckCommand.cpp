#include "cli/Commands.h"
#include "cli/DataFileCommand.h"
#include "cli/TextStreams.h"

#include "data/Backups.h"

#include <QDir>

namespace sk::cli {

namespace {

class CheckCommand : public DataFileCommand {
public:
    CheckCommand()
        : DataFileCommand(QStringLiteral("check"),
                          QStringLiteral("Checks the data file, read-only, and counts its "
                                         "tenants and visits."))
    {
    }

private:
    int executeOn(const QCommandLineParser&, const QString& dataPath) override
    {
        const dbfile::FileCheck check = backups::verify(dataPath);
        if (!check.passed())
            return failure(QStringLiteral("%1 is not sound: %2")
                               .arg(QDir::toNativeSeparators(dataPath), check.reason));
        out() << "Tenants: " << check.rowCounts.value(0) << '\n'
              << "Visits: " << check.rowCounts.value(1) << Qt::endl;
        return Success;
    }
};

} // namespace

std::unique_ptr<Command> makeCheckCommand()
{
    return std::make_unique<CheckCommand>();
}

} // namespace sk::cli
