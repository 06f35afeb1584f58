/*
 * Builds a new data file from the schema statements, then opens it and runs every upgrade step so
 * it matches older files brought up to date. The file is returned under its temporary name.
 */
#include "data/NewDataFile.h"

#include "data/Database.h"
#include "data/SchemaUpgrade.h"
#include "platform/Connection.h"
#include "platform/DbError.h"

namespace sk::db {

std::unique_ptr<dbfile::NewDatabase> makeDataFile(const QString& target, const QByteArray& schema)
{
    auto file = std::make_unique<dbfile::NewDatabase>(target, schema);
    if (!file->ok())
        throw DbError(kInvalidArgument, file->failure());
    Connection connection;
    connection.setConnectionString(QStringLiteral("Data Source=") + file->path());
    connection.setRequiredSchema(requiredSchema());
    connection.open();
    upgradeSchema(connection);
    // upgradeSchema() returns NotNow instead of throwing when it fails, so only this check catches
    // a step it did not make.
    const QStringList missing = missingUpgrades(connection);
    connection.close();
    if (!missing.isEmpty())
        throw DbError(kInvalidArgument, QStringLiteral("the new file could not get %1")
                                            .arg(missing.join(QStringLiteral(", "))));
    return file;
}

} // namespace sk::db
