#pragma once

class QWidget;

// The visitor and report commands of the main window. Each showing is a fresh load of the
// form, owned by `owner`, centred on it and modal over it.
namespace sk::commands {

void showVisitorSearch(QWidget* owner);
void showVisitorAdd(QWidget* owner);
// The report opens in a preview window of its own, which belongs to no window.
void showTenantReport(QWidget* owner);
// The whole visitor log out to a CSV file the operator names.
void exportVisitorLog(QWidget* owner);

} // namespace sk::commands
