#pragma once

#include "platform/Report.h"

namespace sk::visitors {

// The Tenant Report: every tenant on one line, by last name.
sk::report::Definition drTenantDefinition();
// The Visitor Parking Report: the visits of one plate.
sk::report::Definition drVisitorDefinition();

} // namespace sk::visitors
