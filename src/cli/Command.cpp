/*
 * Base of every command: it keeps the name, description, positional arguments and options. setUp
 * builds a new QCommandLineParser from them each time help or run needs one, so parsing and --help
 * describe the same things. run parses, answers --help, checks the positionals against the
 * declared count, and only then calls the subclass's execute. usageError and failure write to
 * standard error, prefixed by the tool's and the command's names, and return the matching exit
 * status.
 */
#include "cli/Command.h"

#include "cli/TextStreams.h"

#include <QCoreApplication>

namespace sk::cli {

Command::Command(QString name, QString description)
    : m_name(std::move(name)), m_description(std::move(description))
{
}

Command::~Command() = default;

void Command::addArgument(const QString& name, const QString& description)
{
    m_arguments.append({name, description});
}

void Command::addOption(const QCommandLineOption& option)
{
    m_options.append(option);
}

void Command::setUp(QCommandLineParser& parser) const
{
    parser.setApplicationDescription(m_description);
    parser.addHelpOption();
    for (const QCommandLineOption& option : m_options)
        parser.addOption(option);
    for (const auto& [name, description] : m_arguments)
        parser.addPositionalArgument(name, description);
}

QString Command::help() const
{
    QCommandLineParser parser;
    setUp(parser);
    // The parser's usage line names the program as it was started, and not the command.
    QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: ") + QCoreApplication::arguments().value(0);
    if (text.startsWith(usage))
        text.replace(0, usage.size(), QStringLiteral("Usage: ") + programName() + u' ' + m_name);
    return text;
}

int Command::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    setUp(parser);
    // QCommandLineParser treats the first element as the program's name, which is why the list
    // starts with the command's name.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        out() << help();
        out().flush();
        return Success;
    }
    const QStringList given = parser.positionalArguments();
    // With KIND and FILE declared and only one positional given, this says "missing FILE".
    if (given.size() < m_arguments.size())
        return usageError(QStringLiteral("missing %1").arg(m_arguments.at(given.size()).first));
    if (given.size() > m_arguments.size())
        return usageError(
            QStringLiteral("unexpected argument '%1'").arg(given.at(m_arguments.size())));
    return execute(parser);
}

int Command::usageError(const QString& message) const
{
    err() << programName() << ' ' << m_name << ": " << message << Qt::endl
          << "Try '" << programName() << ' ' << m_name << " --help'." << Qt::endl;
    return UsageError;
}

int Command::failure(const QString& message) const
{
    err() << programName() << ' ' << m_name << ": " << message << Qt::endl;
    return Failure;
}

} // namespace sk::cli
