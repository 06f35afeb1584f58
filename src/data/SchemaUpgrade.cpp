#include "data/SchemaUpgrade.h"

#include "data/VisitorPlates.h"
#include "platform/Query.h"

#include <QSet>

namespace sk::db {

namespace {
// "type name", the name as SQLite compares names: ignoring the case of A to Z.
QSet<QString> objectsPresent(Connection& connection)
{
    QSet<QString> names;
    Query query(connection, QStringLiteral("SELECT type || ' ' || lower(name) FROM sqlite_master"));
    while (query.next())
        names.insert(query.text(0));
    return names;
}

QStringList pending(const QSet<QString>& present)
{
    QStringList steps;
    for (const UpgradeStep& step : upgradeSteps()) {
        for (const QString& object : step.objects) {
            if (!present.contains(object.toLower())) {
                steps.append(step.name);
                break;
            }
        }
    }
    return steps;
}
} // namespace

const std::vector<UpgradeStep>& upgradeSteps()
{
    static const std::vector<UpgradeStep> steps = {
        {QStringLiteral("visitor plates"), visitorPlateObjects(), addVisitorPlates},
    };
    return steps;
}

QStringList pendingUpgrades(Connection& connection)
{
    return pending(objectsPresent(connection));
}

bool isPending(Connection& connection, const QString& step)
{
    return pendingUpgrades(connection).contains(step);
}

void upgradeSchema(Connection& connection)
{
    if (pendingUpgrades(connection).isEmpty())
        return;
    WriteTransaction transaction(connection);
    // Asked again under the write lock: another program may have done it meanwhile.
    const QStringList missing = pendingUpgrades(connection);
    for (const UpgradeStep& step : upgradeSteps()) {
        if (missing.contains(step.name))
            step.apply(connection);
    }
    transaction.commit();
}

} // namespace sk::db
