/*
 * Opens the screen for the vehicle picked in Find Vehicle, chosen by whether it is a tenant's,
 * with its plate; cancelling opens nothing.
 */
#include "app/FindVehicleCommand.h"

#include "tenants/TenantCommands.h"
#include "visitors/VisitorCommands.h"
#include "visitors/frmFindVehicle.h"

namespace sk::commands {

void showFindVehicle(QWidget* owner)
{
    const std::optional<ChosenVehicle> chosen = chooseVehicle(owner);
    if (!chosen)
        return;
    if (chosen->tenant)
        showTenantWithPlate(owner, chosen->plate);
    else
        showVisitorSearchFor(owner, chosen->plate);
}

} // namespace sk::commands
