#pragma once

#include "cli/Command.h"

#include <memory>
#include <vector>

namespace sk::cli {

// Each command is made in a source file of its own.
std::unique_ptr<Command> makeCheckCommand();
std::unique_ptr<Command> makeBackupCommand();
std::unique_ptr<Command> makeRestoreCommand();
std::unique_ptr<Command> makeExportCommand();
std::unique_ptr<Command> makeImportCommand();
std::unique_ptr<Command> makeMigrateCommand();

// Every command of the tool, in the order its --help lists them: adding a command is adding
// it here.
std::vector<std::unique_ptr<Command>> allCommands();

// The whole tool: the arguments after the program's name. Returns the exit status.
int runTool(const QStringList& arguments);
QString toolHelp();

} // namespace sk::cli
