#pragma once

class QString;
class QWidget;

// The tenant commands of the main window. Each showing is a fresh load of the form, owned
// by `owner`, centred on it and modal over it.
namespace sk::commands {

void showTenantSearch(QWidget* owner);
// Add Tenant is a window of its own with its own place in the task bar, so it belongs to
// no window: it is centred on the screen that shows `owner`.
void showTenantAdd(QWidget* owner);
void showTenantRecords(QWidget* owner);
// Tenants in from a CSV file, checked and counted before the operator confirms.
void importTenants(QWidget* owner);
// Every tenant out to a CSV file the operator names.
void exportTenants(QWidget* owner);
// The tenant browser at the tenant the tenant search finds by this plate: the first in
// last-name order with it as primary plate, else as alternate plate.
void showTenantWithPlate(QWidget* owner, const QString& plate);

} // namespace sk::commands
