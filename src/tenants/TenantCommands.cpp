#include "app/Commands.h"

#include "platform/ModalRunner.h"
#include "tenants/frmTenant.h"
#include "tenants/frmTenantRecord.h"
#include "tenants/frmTenantSearch.h"

// Each showing is a fresh load of the form.
namespace sk::commands {

void showTenantSearch()
{
    frmTenantSearch form(tenants::mainWindow());
    execModal(&form);
}

void showTenantAdd()
{
    // Not owned by the main window: the Add Tenant screen has its own place in the task
    // bar and centres on the screen.
    frmTenant form;
    execModal(&form);
}

void showTenantRecords()
{
    frmTenantRecord form(tenants::mainWindow());
    if (form.load())
        execModal(&form);
}

} // namespace sk::commands
