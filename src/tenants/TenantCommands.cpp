#include "app/Commands.h"

namespace sk::commands {

void showTenantSearch() {}
void showTenantAdd() {}
void showTenantRecords() {}

} // namespace sk::commands
