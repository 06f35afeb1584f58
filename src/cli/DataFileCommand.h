#pragma once

#include "cli/Command.h"

namespace sk {
struct DbError;
}

namespace sk::cli {

// A command on the data file: SK.mdb beside the tool, unless --data names another. The
// data layer works on that file for the rest of the run.
//
// A command that also works on a PostgreSQL server takes --server URI as well; without
// either option it works where STALLKEEPER_SERVER points, when that is set.
class DataFileCommand : public Command {
public:
    enum class Sources { File, FileOrServer };
    DataFileCommand(QString name, QString description, Sources sources = Sources::File);

protected:
    // Whether the command needs the data file to exist already.
    virtual bool needsDataFile() const { return true; }
    virtual int executeOn(const QCommandLineParser& parser, const QString& dataPath) = 0;
    // The same on the server database at `uri`; only for Sources::FileOrServer. Unless
    // overridden, executeOn() with the data layer working on that server.
    virtual int executeOnServer(const QCommandLineParser& parser, const QString& uri);

    // Tells the failure of a server, as the program tells it; returns Failure.
    int serverFailure(const DbError& error) const;

private:
    int execute(const QCommandLineParser& parser) final;

    QCommandLineOption m_data;
    QCommandLineOption m_server;
    Sources m_sources;
};

} // namespace sk::cli
