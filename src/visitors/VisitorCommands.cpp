#include "app/Commands.h"

namespace sk::commands {

void showVisitorSearch() {}
void showVisitorAdd() {}
void showTenantReport(QWidget*) {}

} // namespace sk::commands
