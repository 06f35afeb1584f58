#pragma once

#include "data/VisitorRules.h"
#include "platform/Report.h"

#include <functional>
#include <vector>

namespace sk {
class Recordset;
namespace report {
class PreviewWindow;
}
} // namespace sk

namespace sk::visitors {

// drTenant, the Tenant Report: every tenant on one line, by last name.
namespace drTenant {
sk::report::Definition definition();
// Binds the report to the recordset and shows it modeless. Closing the window closes the
// database. Throws sk::DbError when the rows cannot be read; nothing is shown then.
sk::report::PreviewWindow* show(Recordset& source);
} // namespace drTenant

// drVisitor, the Visitor Parking Report: the visits of one plate.
namespace drVisitor {
sk::report::Definition definition();
// Binds and shows as above; closing the window runs onClosing.
sk::report::PreviewWindow* show(Recordset& source, std::function<void()> onClosing);
} // namespace drVisitor

// The Visitor Parking Over-Limit Report: the plates over the building's limits as of a day.
namespace drOverLimit {
sk::report::Definition definition(const db::VisitorRules& rules, const QDate& asOf);
// The report's rows: plate, days in the window, days in 365, tickets and the suites, of
// which the three most visited are named and the others counted.
std::unique_ptr<sk::report::RowSource> rows(const std::vector<db::OverLimitPlate>& plates);
// Shows it modeless, in a window of its own.
sk::report::PreviewWindow* show(const std::vector<db::OverLimitPlate>& plates,
                                const db::VisitorRules& rules, const QDate& asOf);
} // namespace drOverLimit

} // namespace sk::visitors
