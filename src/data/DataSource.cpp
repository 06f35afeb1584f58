#include "data/DataSource.h"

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

PgAddress storedServerAddress()
{
    return {getSetting(kSection, kHost, {}), getSetting(kSection, kPort, {}),
            getSetting(kSection, kDatabase, {}), getSetting(kSection, kUser, {})};
}

void saveDataSourceChoice(bool onServer, const PgAddress& address)
{
    saveSetting(kSection, kHost, address.host);
    saveSetting(kSection, kPort, address.port);
    saveSetting(kSection, kDatabase, address.database);
    saveSetting(kSection, kUser, address.user);
    saveSetting(kSection, kSource, onServer ? kServer : kFile);
}

DataSource chosenDataSource()
{
    const QString named = qEnvironmentVariable(kServerVariable);
    if (!named.isEmpty())
        return {true, named, true};
    if (getSetting(kSection, kSource, kFile) != kServer)
        return {};
    // Built from the parts alone, so that no other key of the section (a password written
    // in by hand) ever reaches the connection.
    return {true, pgUri(storedServerAddress()), false};
}

} // namespace sk::db
