#include "data/Database.h"

#include "data/DataSource.h"
#include "data/Fields.h"
#include "data/SchemaUpgrade.h"
#include "platform/AppPaths.h"

#include <QDir>

#include <optional>

namespace sk::db {

std::shared_ptr<Connection> dbConnection;
std::shared_ptr<Recordset> rsTenant;
std::shared_ptr<Recordset> rsVisitor;

namespace {
void openRecordset(std::shared_ptr<Recordset>& target, const QString& source,
                   Recordset::CommandType type)
{
    // The new object replaces the old one before it is opened, so a failed open leaves
    // it in place, closed, for the next opener to replace.
    target = std::make_shared<Recordset>();
    target->open(source, dbConnection, type);
}
} // namespace

QList<RequiredTable> requiredSchema()
{
    return {{fields::TenantTable, fields::tenantFields()},
            {fields::VisitorParking, fields::visitorFields()}};
}

namespace {
QString& namedDatabasePath()
{
    static QString path;
    return path;
}

QString& namedServer()
{
    static QString uri;
    return uri;
}
} // namespace

QString databasePath()
{
    if (!namedDatabasePath().isEmpty())
        return namedDatabasePath();
    return QDir(applicationFolder()).filePath(QStringLiteral("SK.mdb"));
}

void setDatabasePath(const QString& path)
{
    namedDatabasePath() = path;
}

void setServerAddress(const QString& uri)
{
    namedServer() = uri;
}

bool onServer()
{
    // A file named for this run (the command-line tool's --data) is that file, wherever the
    // desk's data is otherwise.
    if (!namedDatabasePath().isEmpty())
        return false;
    return !namedServer().isEmpty() || chosenDataSource().onServer;
}

QString connectionString()
{
    if (namedDatabasePath().isEmpty()) {
        if (!namedServer().isEmpty())
            return namedServer();
        // An address that is no URI at all fails to open as "not located", never falling
        // back to a file of this desk's own while the others share the server.
        if (const DataSource source = chosenDataSource(); source.onServer)
            return source.serverUri;
    }
    return QStringLiteral("Provider=SQLite3;Data Source=") + databasePath();
}

namespace {
std::shared_ptr<Connection> newConnection()
{
    auto connection = std::make_shared<Connection>();
    connection->setConnectionString(connectionString());
    connection->setRequiredSchema(requiredSchema());
    connection->setSchemaUpgrade(upgradeSchema);
    return connection;
}
} // namespace

void openConnection()
{
    dbConnection = newConnection();
    dbConnection->open();
}

std::shared_ptr<Connection> openDataFile()
{
    std::shared_ptr<Connection> connection = newConnection();
    connection->open();
    return connection;
}

void openTenantRecordset(const QString& source, Recordset::CommandType type)
{
    openRecordset(rsTenant, source, type);
}

void openVisitorRecordset(const QString& source, Recordset::CommandType type)
{
    openRecordset(rsVisitor, source, type);
}

void CloseDatabase()
{
    // Closing never throws; an empty object is simply skipped.
    if (rsTenant)
        rsTenant->close();
    if (rsVisitor)
        rsVisitor->close();
    if (dbConnection)
        dbConnection->close();
    rsTenant.reset();
    rsVisitor.reset();
    dbConnection.reset();
}

QString genericErrorMessage(const DbError& error)
{
    return QStringLiteral("Error Code: %1\r\nDescription: %2\r\nSource: %3")
        .arg(error.number)
        .arg(error.description, error.source);
}

ErrorMessage errorMessage(const DbError& error, ErrorCases cases)
{
    using Icon = MessageBox::Icon;
    switch (error.number) {
    case kDuplicateKey:
        return {QStringLiteral("Suite number already exists in the tenant database"), Icon::None};
    case kCannotOpen:
        if (cases == ErrorCases::AddingToServer)
            return {QStringLiteral("The connection to the database was lost while the visitor "
                                   "was being added, so it may have been stored. Search the "
                                   "visitor log for it before adding it again."),
                    Icon::Exclamation};
        return {QStringLiteral("Could not locate the database"), Icon::Critical};
    case kChangedElsewhere:
        return {QStringLiteral("This tenant was changed at another desk since you opened it. "
                               "Nothing was saved; close the record and open it again."),
                Icon::Exclamation};
    case kNoCurrentRecord:
        if (cases != ErrorCases::WithoutEmptyTable)
            return {QStringLiteral("The database appears to be empty"), Icon::Information};
        break;
    default:
        break;
    }
    return {genericErrorMessage(error), Icon::Critical};
}

bool IsPlateRegistered(const QString& plate)
{
    // Every step is attempted whatever the previous one did. A plate counts as registered
    // only when a find succeeded and left a current row: a failed find leaves the position
    // where it was, on a row that did not match.
    auto attempt = [](auto&& step) {
        try {
            step();
            return true;
        } catch (const DbError&) {
            return false;
        }
    };
    auto foundBy = [&](const QString& field) {
        if (!attempt([&] { rsTenant->find(criterion(field, plate)); }))
            return false;
        bool current = false;
        attempt([&] { current = !rsTenant->bof() && !rsTenant->eof(); });
        return current;
    };

    attempt([] { openConnection(); });
    // The finds read the file once between them.
    std::optional<ReadTransaction> reading;
    attempt([&] { reading.emplace(dbConnection); });
    attempt([] { openTenantRecordset(fields::AllTenantsBySuite, Recordset::CommandType::Text); });
    if (foundBy(fields::TenantPrimaryParkVehPlateNo))
        return true;
    attempt([] { rsTenant->requery(); });
    return foundBy(fields::TenantAltParkVehPlateNo);
}

} // namespace sk::db
