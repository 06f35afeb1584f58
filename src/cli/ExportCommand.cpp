/*
 * Implements the export command, which writes tenants or visits as CSV to a file or to standard
 * output. By the time executeOn runs, DataFileCommand has pointed the data layer at the chosen
 * file or server. executeOn checks KIND, fills a transfer::VisitFilter from the visit-only options
 * and checks the target. It then opens the data and hands the connection to the transfer export
 * functions. Database and write errors are caught as DbError and transfer::WriteError and become
 * Failure messages.
 */
#include "cli/Commands.h"
#include "cli/DataFileCommand.h"
#include "cli/TextStreams.h"

#include "data/DataSource.h"
#include "data/Database.h"
#include "data/Transfer.h"
#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace sk::cli {

namespace {

class ExportCommand : public DataFileCommand {
public:
    ExportCommand()
        : DataFileCommand(QStringLiteral("export"),
                          QStringLiteral("Writes the tenants or the visits to a CSV file for "
                                         "spreadsheets."),
                          Sources::FileOrServer),
          m_from(QStringLiteral("from"), QStringLiteral("Visits only: the first day, included."),
                 QStringLiteral("YYYY-MM-DD")),
          m_to(QStringLiteral("to"), QStringLiteral("Visits only: the last day, included."),
               QStringLiteral("YYYY-MM-DD")),
          m_plate(QStringLiteral("plate"),
                  QStringLiteral("Visits only: the visits of this plate, in any letter case."),
                  QStringLiteral("PLATE")),
          m_force(QStringLiteral("force"), QStringLiteral("Replace FILE if it exists."))
    {
        addOption(m_from);
        addOption(m_to);
        addOption(m_plate);
        addOption(m_force);
        addArgument(QStringLiteral("KIND"),
                    QStringLiteral("tenants (in last-name order) or visits (in date and time "
                                   "order)."));
        addArgument(QStringLiteral("FILE"),
                    QStringLiteral("The CSV file to write; - writes it to standard output."));
    }

private:
    int executeOn(const QCommandLineParser& parser, const QString&) override
    {
        // run has already required exactly KIND and FILE, so indexes 0 and 1 exist.
        const QString kind = parser.positionalArguments().at(0);
        const bool visits = kind == QLatin1String("visits");
        if (!visits && kind != QLatin1String("tenants"))
            return usageError(QStringLiteral("cannot export '%1': tenants or visits").arg(kind));
        transfer::VisitFilter filter;
        // Any filter option given with tenants is refused, named by its first name, as in "--plate
        // is for visits only".
        for (const QCommandLineOption* option : {&m_from, &m_to, &m_plate}) {
            if (parser.isSet(*option) && !visits)
                return usageError(
                    QStringLiteral("--%1 is for visits only").arg(option->names().constFirst()));
        }
        // Each option is paired with the filter date it fills, and an option not given leaves that
        // QDate default-constructed and invalid. A value in another format, or a day that does not
        // exist, fails isValid below.
        for (auto [option, date] : {std::pair{&m_from, &filter.from}, {&m_to, &filter.to}}) {
            if (!parser.isSet(*option))
                continue;
            *date = QDate::fromString(parser.value(*option), QStringLiteral("yyyy-MM-dd"));
            if (!date->isValid())
                return usageError(QStringLiteral("--%1 takes a day as YYYY-MM-DD, not '%2'")
                                      .arg(option->names().constFirst(), parser.value(*option)));
        }
        // Only compared when both are given; the same day for both is allowed.
        if (filter.from.isValid() && filter.to.isValid() && filter.from > filter.to)
            return usageError(QStringLiteral("--from is after --to"));
        if (parser.isSet(m_plate)) {
            filter.plate = parser.value(m_plate);
            // A value of "--plate=" is set but empty, and is refused.
            if (filter.plate.isEmpty())
                return usageError(QStringLiteral("--plate names no plate"));
        }

        const QString target = parser.positionalArguments().at(1);
        const bool toStandardOutput = target == QLatin1String("-");
        const QString path = toStandardOutput ? QString() : QFileInfo(target).absoluteFilePath();
        // Standard output is never refused; an existing file is replaced only with --force.
        if (!toStandardOutput && QFileInfo::exists(path) && !parser.isSet(m_force))
            return failure(QStringLiteral("%1 already exists (--force replaces it)")
                               .arg(QDir::toNativeSeparators(path)));
        try {
            // openDataFile works on whatever source execute chose, the file or the server, since
            // executeOn ignores its path.
            const std::shared_ptr<Connection> connection = db::openDataFile();
            auto write = [&](QIODevice& out) {
                return visits ? transfer::exportVisits(*connection, out, filter)
                              : transfer::exportTenants(*connection, out);
            };
            if (toStandardOutput) {
                QFile output;
                if (!output.open(stdout, QIODevice::WriteOnly))
                    return failure(QStringLiteral("standard output cannot be written"));
                // The row count is dropped here: standard output carries the CSV, so no summary
                // line is added to it.
                write(output);
                // A failed flush is thrown as WriteError so it reaches the same message as a
                // failed file commit.
                if (!output.flush())
                    throw transfer::WriteError(output.errorString());
                return Success;
            }
            // Written whole or not at all: a failure leaves no half file behind, nor harms
            // one that was there.
            QSaveFile output(path);
            if (!output.open(QIODevice::WriteOnly))
                return failure(QStringLiteral("%1 cannot be written: %2")
                                   .arg(QDir::toNativeSeparators(path), output.errorString()));
            const qint64 rows = write(output);
            // QSaveFile writes to a temporary file and moves it over path only here; if commit
            // fails, path is left as it was.
            if (!output.commit())
                throw transfer::WriteError(output.errorString());
            out() << "Exported "
                  << counted(rows, visits ? QStringLiteral("visit") : QStringLiteral("tenant"))
                  << " to " << QDir::toNativeSeparators(path) << '.' << Qt::endl;
            return Success;
        } catch (const DbError& error) {
            return failure(
                QStringLiteral("nothing was exported: %1").arg(db::serverFailureText(error)));
        } catch (const transfer::WriteError& error) {
            return failure(QStringLiteral("the export could not be written: %1").arg(error.reason));
        }
    }

    QCommandLineOption m_from;
    QCommandLineOption m_to;
    QCommandLineOption m_plate;
    QCommandLineOption m_force;
};

} // namespace

std::unique_ptr<Command> makeExportCommand()
{
    return std::make_unique<ExportCommand>();
}

} // namespace sk::cli
