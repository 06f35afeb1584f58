#include "data/SchemaUpgrade.h"

#include <iterator>

namespace sk::db {

namespace {

struct Step {
    int version;
    const char* sql;
};

// As in schema.sql, where new files get the same at once.
constexpr Step kSteps[] = {
    {2, "CREATE TABLE IF NOT EXISTS BuildingSettings ("
        "Name TEXT NOT NULL PRIMARY KEY, Value TEXT NOT NULL)"},
};

} // namespace

int currentSchemaVersion()
{
    return std::end(kSteps)[-1].version;
}

void upgradeSchema(const std::shared_ptr<Connection>& connection)
{
    if (!connection || connection->isReadOnly() ||
        connection->userVersion() >= currentSchemaVersion())
        return;
    {
        WriteTransaction transaction(connection);
        // Read again inside the transaction: another program may have upgraded it meanwhile.
        const int version =
            connection->select(QStringLiteral("PRAGMA user_version")).value(0).value(0).toInt();
        if (version >= currentSchemaVersion())
            return;
        for (const Step& step : kSteps) {
            if (step.version > version)
                connection->execute(QString::fromLatin1(step.sql));
        }
        connection->execute(QStringLiteral("PRAGMA user_version = %1").arg(currentSchemaVersion()));
        transaction.commit();
    }
    connection->recheckSchema();
}

} // namespace sk::db
