#include "cli/DataFileCommand.h"

#include "data/Database.h"

#include <QDir>
#include <QFileInfo>

namespace sk::cli {

DataFileCommand::DataFileCommand(QString name, QString description)
    : Command(std::move(name), std::move(description)),
      m_data(QStringLiteral("data"),
             QStringLiteral("The data file to work on (default: SK.mdb beside this program)."),
             QStringLiteral("PATH"))
{
    addOption(m_data);
}

int DataFileCommand::execute(const QCommandLineParser& parser)
{
    if (parser.isSet(m_data)) {
        if (parser.value(m_data).isEmpty())
            return usageError(QStringLiteral("--data names no file"));
        db::setDatabasePath(QFileInfo(parser.value(m_data)).absoluteFilePath());
    }
    const QString path = db::databasePath();
    if (needsDataFile() && !QFileInfo(path).isFile())
        return failure(QStringLiteral("%1 does not exist").arg(QDir::toNativeSeparators(path)));
    return executeOn(parser, path);
}

} // namespace sk::cli
