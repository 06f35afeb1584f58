#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace sk {
class Connection;
}

// What this build adds to a data file made by an earlier one. Each step names the tables,
// indexes and triggers it makes; a file lacking any of them gets the whole step again (made
// anew, so that a half-removed step is not trusted). Every missing step runs in one
// transaction, the first time a writable file is opened (Connection::setSchemaUpgrade);
// a read-only file is left as it is, and its readers make do without.
namespace sk::db {

struct UpgradeStep {
    QString name;
    QStringList objects; // "table Name", "index Name", "trigger Name"
    void (*apply)(Connection&);
};

const std::vector<UpgradeStep>& upgradeSteps();

// The names of the steps whose objects the file lacks.
QStringList pendingUpgrades(Connection& connection);
bool isPending(Connection& connection, const QString& step);

// Runs the missing steps, all in one transaction. Does nothing, and writes nothing, when
// none is missing. Throws sk::DbError, the file unchanged, when a step fails.
void upgradeSchema(Connection& connection);

} // namespace sk::db
