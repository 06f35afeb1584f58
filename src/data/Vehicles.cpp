#include "data/Vehicles.h"

#include "data/VisitorPlates.h"
#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/Query.h"

namespace sk::vehicles {

std::vector<TenantVehicle> tenantVehicles(Connection& connection)
{
    std::vector<TenantVehicle> vehicles;
    // The browser's order: its text orders ignore letter case, and ties go by the row key.
    const SqlDialect d = connection.dialect();
    Query tenants(
        connection,
        d.names(QStringLiteral("SELECT \"TenantSuiteNo\", \"TenantLastName\", "
                               "\"TenantFirstName\", \"TenantPrimaryParkStallNo\", "
                               "\"TenantPrimaryParkVehPlateNo\", \"TenantAltParkStallNo\", "
                               "\"TenantAltParkVehPlateNo\" FROM \"TenantTable\" "
                               "ORDER BY %1, %2")
                    .arg(d.caseless(QStringLiteral("\"TenantLastName\"")), d.rowKey())));
    while (tenants.next()) {
        // Read once: a tenant's two vehicles share the texts.
        const QString suite = tenants.text(0);
        const QString last = tenants.text(1);
        const QString first = tenants.text(2);
        for (const bool primary : {true, false}) {
            QString plate = tenants.text(primary ? 4 : 6);
            if (!plate.isEmpty())
                vehicles.push_back(
                    {suite, last, first, tenants.text(primary ? 3 : 5), std::move(plate), primary});
        }
    }
    return vehicles;
}

VehicleFinder loadVehicles(const std::shared_ptr<Connection>& connection)
{
    try {
        // Before the reading: a write inside it could not wait for another program's.
        db::fillPlateKeys(*connection);
    } catch (const DbError&) {
        // The reading works out whatever keys are still missing.
    }
    std::vector<TenantVehicle> tenants;
    std::vector<db::VisitorPlate> plates;
    {
        // Both tables as of one moment.
        ReadTransaction reading(connection);
        tenants = tenantVehicles(*connection);
        plates = db::visitorPlates(*connection);
    }
    return VehicleFinder(std::move(tenants), std::move(plates));
}

} // namespace sk::vehicles
