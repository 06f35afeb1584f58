#pragma once

#include "data/VehicleFinder.h"

#include <memory>
#include <vector>

namespace sk {
class Connection;
}

namespace sk::vehicles {

// Every tenant's vehicle that has a plate, the primary one before the alternate one, the
// tenants in the tenant browser's order (last name ignoring letter case, then as stored).
std::vector<TenantVehicle> tenantVehicles(Connection& connection);

// The finder over every plate of the data file, read as of one moment. Throws sk::DbError.
VehicleFinder loadVehicles(const std::shared_ptr<Connection>& connection);

} // namespace sk::vehicles
