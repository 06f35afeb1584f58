/*
 * Each command builds its form on the stack and runs it through execModal, so the form is gone
 * once the modal run returns. The browser commands show the form only when its load succeeds.
 * Export opens its own data-file connection inside the writer that exportCsv calls.
 */
#include "tenants/TenantCommands.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "data/Transfer.h"
#include "forms/CsvFiles.h"
#include "platform/ModalRunner.h"
#include "tenants/frmImportTenants.h"
#include "tenants/frmTenant.h"
#include "tenants/frmTenantRecord.h"
#include "tenants/frmTenantSearch.h"

namespace sk::commands {

void showTenantSearch(QWidget* owner)
{
    frmTenantSearch form(owner);
    execModal(&form);
}

void showTenantAdd(QWidget* owner)
{
    // No parent is given; only the owner's screen is borrowed, and only when there is an owner.
    frmTenant form;
    if (owner)
        form.setScreen(owner->screen());
    execModal(&form);
}

void showTenantRecords(QWidget* owner)
{
    frmTenantRecord form(owner);
    if (form.load())
        execModal(&form);
}

void showTenantWithPlate(QWidget* owner, const QString& plate)
{
    frmTenantRecord form(owner);
    // Any LoadResult other than Shown leaves the form unshown.
    if (form.load({fields::TenantPrimaryParkVehPlateNo, fields::TenantAltParkVehPlateNo, plate}) ==
        tenants::LoadResult::Shown)
        execModal(&form);
}

void importTenants(QWidget* owner)
{
    frmImportTenants form(owner);
    sk::execModal(&form);
}

void exportTenants(QWidget* owner)
{
    forms::exportCsv(owner, QStringLiteral("Export Tenants"), QStringLiteral("Tenants.csv"),
                     QStringLiteral("tenant"), [](QIODevice& out) {
                         // The shared_ptr keeps this connection open until the export returns.
                         const std::shared_ptr<Connection> connection = db::openDataFile();
                         return transfer::exportTenants(*connection, out);
                     });
}

} // namespace sk::commands
