#pragma once

#include "cli/Command.h"

namespace sk::cli {

// A command on the data file: SK.mdb beside the tool, unless --data names another. The
// data layer works on that file for the rest of the run.
class DataFileCommand : public Command {
public:
    DataFileCommand(QString name, QString description);

protected:
    // Whether the command needs the data file to exist already.
    virtual bool needsDataFile() const { return true; }
    virtual int executeOn(const QCommandLineParser& parser, const QString& dataPath) = 0;

private:
    int execute(const QCommandLineParser& parser) final;

    QCommandLineOption m_data;
};

} // namespace sk::cli
