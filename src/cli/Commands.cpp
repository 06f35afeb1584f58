/*
 * Dispatches the tool. allCommands makes a new object for every command on each call, and toolHelp
 * lays their names and descriptions out as a table. runTool looks at the first argument to answer
 * help or version, or to pick the command whose name matches. The chosen command gets the whole
 * argument list, its own name first, and its exit status becomes the tool's.
 */
#include "cli/Commands.h"

#include "cli/TextStreams.h"

#include <QCoreApplication>

namespace sk::cli {

std::vector<std::unique_ptr<Command>> allCommands()
{
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(makeCheckCommand());
    commands.push_back(makeBackupCommand());
    commands.push_back(makeRestoreCommand());
    commands.push_back(makeExportCommand());
    commands.push_back(makeImportCommand());
    commands.push_back(makeMigrateCommand());
    return commands;
}

QString toolHelp()
{
    QString text;
    QTextStream help(&text);
    help << "Usage: " << programName() << " COMMAND [OPTIONS] [ARGUMENTS]\n"
         << "Works on Stallkeeper's data from scripts and scheduled jobs: SK.mdb beside this "
            "program, the file --data PATH names, or the PostgreSQL server STALLKEEPER_SERVER "
            "names.\n\n"
         << "Commands:\n";
    const auto commands = allCommands();
    qsizetype width = 0;
    for (const auto& command : commands)
        width = std::max(width, command->name().size());
    // Names are padded to the longest plus two so the descriptions line up: with a longest name of
    // 7 characters, each name fills 9.
    for (const auto& command : commands)
        help << "  " << command->name().leftJustified(width + 2) << command->description() << '\n';
    help << "\nOptions:\n"
         << "  -h, --help     Displays this help.\n"
         << "  -v, --version  Displays the version.\n\n"
         << programName() << " COMMAND --help tells more about one command.\n"
         << "Exit status: 0 success, 1 failure (the reason on standard error), 2 usage error.\n";
    return text;
}

int runTool(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        err() << programName() << ": no command given" << Qt::endl
              << "Try '" << programName() << " --help'." << Qt::endl;
        return UsageError;
    }
    const QString first = arguments.first();
    // Only "help" with exactly one word after it goes to that command's help; "help" alone or with
    // more words prints the tool's help.
    if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
        first == QLatin1String("help")) {
        // "help COMMAND" is the command's own help.
        if (first == QLatin1String("help") && arguments.size() == 2)
            return runTool({arguments[1], QStringLiteral("--help")});
        out() << toolHelp();
        out().flush();
        return Success;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        out() << programName() << ' ' << QCoreApplication::applicationVersion() << Qt::endl;
        return Success;
    }
    for (const auto& command : allCommands()) {
        if (command->name() == first)
            return command->run(arguments);
    }
    // No command matched, so this is a usage error rather than a failure.
    err() << programName() << ": unknown command '" << first << '\'' << Qt::endl
          << "Try '" << programName() << " --help'." << Qt::endl;
    return UsageError;
}

} // namespace sk::cli
