#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace sk::cli {

// The exit statuses, the one thing a script reads: every path returns one of them.
enum Exit { Success = 0, Failure = 1, UsageError = 2 };

// One command of the tool: its name, what it does in a line, its arguments and its options.
// It parses its own arguments, so that every command's --help comes from the same data.
class Command {
public:
    Command(QString name, QString description);
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    QString name() const { return m_name; }
    QString description() const { return m_description; }
    // The command's --help text.
    QString help() const;

    // Parses the arguments (the command's name first) and runs the command.
    int run(const QStringList& arguments);

protected:
    void addArgument(const QString& name, const QString& description);
    void addOption(const QCommandLineOption& option);
    // Tells a usage error and how to get help; returns UsageError.
    int usageError(const QString& message) const;
    // Tells a failure; returns Failure.
    int failure(const QString& message) const;

    // The command's work, its arguments parsed and all there.
    virtual int execute(const QCommandLineParser& parser) = 0;

private:
    void setUp(QCommandLineParser& parser) const;

    QString m_name;
    QString m_description;
    QList<QPair<QString, QString>> m_arguments;
    QList<QCommandLineOption> m_options;
};

} // namespace sk::cli
