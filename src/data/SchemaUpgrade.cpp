#include "data/SchemaUpgrade.h"

#include "data/VisitorHours.h"
#include "data/VisitorPlates.h"
#include "platform/DbError.h"
#include "platform/Query.h"

#include <QStringList>

namespace sk::db {

namespace {

// What one step adds: the schema object by its type and name, and the statement making it.
struct Step {
    const char* type;
    const char* name;
    const char* sql;
};

// Later steps go at the end; a step never changes once released, since files carry it.
constexpr Step kSteps[] = {
    // Searches ignore letter case, so two suites differing only in case could not both be
    // found. The table's UNIQUE compares exactly, and a case-insensitive unique index would
    // fail on a file that already holds both spellings: these refuse new ones instead, for
    // every writer of the file. A row keeping its suite may be saved as it is. NOCASE stops
    // comparing at a NUL character; lower(), folding the same letters, sees the whole text.
    {"trigger", "TenantSuiteNoUniqueOnInsert",
     "CREATE TRIGGER TenantSuiteNoUniqueOnInsert BEFORE INSERT ON TenantTable\n"
     "WHEN EXISTS (SELECT 1 FROM TenantTable\n"
     "             WHERE TenantSuiteNo = NEW.TenantSuiteNo COLLATE NOCASE\n"
     "                   AND lower(TenantSuiteNo) = lower(NEW.TenantSuiteNo))\n"
     "BEGIN\n"
     "    SELECT RAISE(ABORT, 'UNIQUE constraint failed: TenantTable.TenantSuiteNo');\n"
     "END"},
    {"trigger", "TenantSuiteNoUniqueOnUpdate",
     "CREATE TRIGGER TenantSuiteNoUniqueOnUpdate BEFORE UPDATE OF TenantSuiteNo ON TenantTable\n"
     "WHEN NEW.TenantSuiteNo IS NOT OLD.TenantSuiteNo\n"
     "     AND EXISTS (SELECT 1 FROM TenantTable\n"
     "                 WHERE TenantSuiteNo = NEW.TenantSuiteNo COLLATE NOCASE\n"
     "                       AND lower(TenantSuiteNo) = lower(NEW.TenantSuiteNo)\n"
     "                       AND rowid <> OLD.rowid)\n"
     "BEGIN\n"
     "    SELECT RAISE(ABORT, 'UNIQUE constraint failed: TenantTable.TenantSuiteNo');\n"
     "END"},
    // The building's settings, named texts: how many backups are kept, for a start.
    {"table", "BuildingSettings",
     "CREATE TABLE BuildingSettings (\n"
     "    Name  TEXT NOT NULL PRIMARY KEY,\n"
     "    Value TEXT NOT NULL\n"
     ")"},
    // The statistics read the suites and plates of a period's visits: this index holds them
    // in date order, so the period is read from it alone, not visit by visit.
    {"index", "VisitByDateSuitePlate",
     "CREATE INDEX VisitByDateSuitePlate ON VisitorParking (VisitorParkingDate COLLATE NOCASE,\n"
     "                                                      TenantSuiteNo, "
     "VisitorParkingVehPlateNo)"},
};

// A server database is made whole by the move of a data file onto it and checked whole at
// every opening (ServerSchema.h): there is nothing to look up or to add.
bool madeWhole(Connection& connection)
{
    return connection.dialect().engine() == SqlDialect::Engine::PostgreSql;
}

// The steps whose object the file lacks.
QList<const Step*> missingSteps(Connection& connection)
{
    QList<const Step*> missing;
    if (madeWhole(connection))
        return missing;
    Query present(connection,
                  QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2"));
    for (const Step& step : kSteps) {
        present.reset();
        present.bind(1, QString::fromLatin1(step.type));
        present.bind(2, QString::fromLatin1(step.name));
        if (!present.next())
            missing.append(&step);
    }
    return missing;
}

} // namespace

bool hasSchemaObjects(Connection& connection, const QString& namePrefix, const QStringList& objects)
{
    if (madeWhole(connection))
        return true;
    qsizetype present = 0;
    Query query(connection, QStringLiteral("SELECT type || ' ' || name FROM sqlite_master "
                                           "WHERE name LIKE ?1 || '%'"));
    query.bind(1, namePrefix);
    while (query.next())
        present += objects.contains(query.text(0), Qt::CaseInsensitive) ? 1 : 0;
    return present == objects.size();
}

QStringList missingUpgrades(Connection& connection)
{
    QStringList missing;
    for (const Step* step : missingSteps(connection))
        missing.append(QString::fromLatin1(step->name));
    if (!hasVisitorPlates(connection))
        missing.append(VisitorPlateTable);
    if (!hasVisitorHours(connection))
        missing.append(VisitorHourTable);
    return missing;
}

bool isUpToDate(Connection& connection)
{
    try {
        return missingUpgrades(connection).isEmpty();
    } catch (const DbError&) {
        return false;
    }
}

Connection::UpgradeResult upgradeSchema(Connection& connection)
{
    using Result = Connection::UpgradeResult;
    try {
        if (missingUpgrades(connection).isEmpty())
            return Result::UpToDate;
        if (connection.isReadOnly())
            return Result::NotNow;
        // Also a part of a transaction already under way, whose end then commits the steps.
        WriteTransaction transaction(connection);
        // Asked again under the write lock: another program may have made them meanwhile.
        for (const Step* step : missingSteps(connection))
            Query(connection, QString::fromLatin1(step->sql)).run();
        if (!hasVisitorPlates(connection))
            addVisitorPlates(connection);
        if (!hasVisitorHours(connection))
            addVisitorHours(connection);
        transaction.commit();
        return Result::Upgraded;
    } catch (const DbError&) {
        return Result::NotNow; // undone, if begun
    }
}

} // namespace sk::db
