/*
 * Shows a database failure's message. On a duplicate key, when a suite box is given, it also puts
 * the focus in that box with its text selected.
 */
#include "forms/ErrorReport.h"

#include "forms/WidgetHelpers.h"

#include <QLineEdit>

namespace sk::forms {

void ReportDatabaseError(const DbError& error, QLineEdit* duplicateSuiteBox, db::ErrorCases cases)
{
    const db::ErrorMessage message = db::errorMessage(error, cases);
    MessageBox::show(message.text, message.icon);
    if (error.number == kDuplicateKey && duplicateSuiteBox) {
        duplicateSuiteBox->setFocus();
        SelectAllText(duplicateSuiteBox);
    }
}

} // namespace sk::forms
