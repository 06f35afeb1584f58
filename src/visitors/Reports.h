#pragma once

#include "platform/Report.h"

#include <functional>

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

} // namespace sk::visitors
