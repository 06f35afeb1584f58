#pragma once

#include "data/Database.h"

class QLineEdit;

namespace sk::forms {

// Shows the operator the message for a database failure. After a duplicate suite number
// the focus goes into the screen's suite box, when it names one, with the whole text
// selected for retyping.
void ReportDatabaseError(const DbError& error, QLineEdit* duplicateSuiteBox = nullptr,
                         db::ErrorCases cases = db::ErrorCases::All);

} // namespace sk::forms
