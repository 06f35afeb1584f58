#include "cli/DataFileCommand.h"

#include "data/DataSource.h"
#include "data/Database.h"
#include "platform/DbError.h"

#include <QDir>
#include <QFileInfo>

namespace sk::cli {

DataFileCommand::DataFileCommand(QString name, QString description, Sources sources)
    : Command(std::move(name), std::move(description)),
      m_data(QStringLiteral("data"),
             QStringLiteral("The data file to work on (default: SK.mdb beside this program)."),
             QStringLiteral("PATH")),
      m_server(QStringLiteral("server"),
               QStringLiteral("The PostgreSQL database to work on, as a connection URI "
                              "(default: STALLKEEPER_SERVER, when set)."),
               QStringLiteral("URI")),
      m_sources(sources)
{
    addOption(m_data);
    if (m_sources == Sources::FileOrServer)
        addOption(m_server);
}

int DataFileCommand::executeOnServer(const QCommandLineParser& parser, const QString& uri)
{
    // The data layer works on that server for the rest of the run, as on a file named.
    db::setServerAddress(uri);
    return executeOn(parser, {});
}

int DataFileCommand::serverFailure(const DbError& error) const
{
    return failure(db::serverFailureText(error));
}

int DataFileCommand::execute(const QCommandLineParser& parser)
{
    if (m_sources == Sources::FileOrServer) {
        // Named on the command line, either one wins over the environment.
        if (parser.isSet(m_data) && parser.isSet(m_server))
            return usageError(QStringLiteral("name either --data or --server, not both"));
        if (parser.isSet(m_server)) {
            if (parser.value(m_server).isEmpty())
                return usageError(QStringLiteral("--server names no database"));
            return executeOnServer(parser, parser.value(m_server));
        }
        if (!parser.isSet(m_data)) {
            const db::DataSource source = db::chosenDataSource();
            if (source.onServer)
                return executeOnServer(parser, source.serverUri);
        }
    }
    if (parser.isSet(m_data)) {
        if (parser.value(m_data).isEmpty())
            return usageError(QStringLiteral("--data names no file"));
        db::setDatabasePath(QFileInfo(parser.value(m_data)).absoluteFilePath());
    }
    const QString path = db::databasePath();
    // Without --data the data layer opens what the program would: a server chosen needs no
    // data file here.
    if (needsDataFile() && !db::onServer() && !QFileInfo(path).isFile())
        return failure(QStringLiteral("%1 does not exist").arg(QDir::toNativeSeparators(path)));
    return executeOn(parser, path);
}

} // namespace sk::cli
