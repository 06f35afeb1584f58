/*
 * Keeps the choice between the local data file and a PostgreSQL server in the per-user settings
 * section "Data Source", as the source flag plus host, port, database and user. chosenDataSource
 * lets a non-empty STALLKEEPER_SERVER win over the stored choice, and otherwise builds the URI
 * from the stored parts only. probeServer and serverFailureText turn a connection attempt or a
 * DbError into text for the operator.
 */
#include "data/DataSource.h"

#include "data/ServerSchema.h"
#include "platform/DbError.h"
#include "platform/Settings.h"

namespace sk::db {

namespace {
const QString kSection = QStringLiteral("Data Source");
const QString kSource = QStringLiteral("Source");
const QString kFile = QStringLiteral("File");
const QString kServer = QStringLiteral("Server");
const QString kHost = QStringLiteral("Host");
const QString kPort = QStringLiteral("Port");
const QString kDatabase = QStringLiteral("Database");
const QString kUser = QStringLiteral("User");
} // namespace

bool serverStored()
{
    // The default is the file, so a missing or unknown Source value means the data file.
    return getSetting(kSection, kSource, kFile) == kServer;
}

PgAddress storedServerAddress()
{
    // A missing part comes back empty.
    return {getSetting(kSection, kHost, {}), getSetting(kSection, kPort, {}),
            getSetting(kSection, kDatabase, {}), getSetting(kSection, kUser, {})};
}

void saveDataSourceChoice(bool onServer, const PgAddress& address)
{
    saveSetting(kSection, kHost, address.host);
    saveSetting(kSection, kPort, address.port);
    saveSetting(kSection, kDatabase, address.database);
    saveSetting(kSection, kUser, address.user);
    // The address is saved even when the file is chosen, so storedServerAddress can give it back
    // later.
    saveSetting(kSection, kSource, onServer ? kServer : kFile);
}

DataSource chosenDataSource()
{
    const QString named = qEnvironmentVariable(kServerVariable);
    // Any non-empty value is used as the URI without checking it.
    if (!named.isEmpty())
        return {true, named, true};
    if (!serverStored())
        return {};
    // Built from the parts alone, so that no other key of the section (a password written
    // in by hand) ever reaches the connection.
    return {true, pgUri(storedServerAddress()), false};
}

ServerProbe probeServer(const QString& uri)
{
    try {
        const std::shared_ptr<PgConnection> server = openServerDatabase(uri);
        // Success gives the server's own description of where it connected; a DbError gives its
        // description.
        return {true, server->where()};
    } catch (const DbError& error) {
        return {false, error.description};
    }
}

QString serverFailureText(const DbError& error)
{
    // Only the cannot-open error gets the "Could not locate the database" wording; any other keeps
    // its bare description.
    if (error.number == kCannotOpen)
        return QStringLiteral("Could not locate the database (%1)").arg(error.description);
    return error.description;
}

QString restoreOnServerRefused()
{
    return QStringLiteral("Restore Data works on the data file of this computer, and Stallkeeper "
                          "is working on a PostgreSQL server. To put a backup onto the server, "
                          "copy it into a new, empty database with stallkeeper-cli migrate --to "
                          "URI --data BACKUP.");
}

} // namespace sk::db
