#pragma once

class QWidget;

// The commands the main window dispatches to. Each subsystem implements its own in its
// own folder; a command whose screen does not exist yet does nothing.
namespace sk::commands {

// Visitor parking (src/visitors)
void showVisitorSearch();
void showVisitorAdd();
void showTenantReport(QWidget* mainWindow);

// Tenant records (src/tenants)
void showTenantSearch();
void showTenantAdd();
void showTenantRecords();

// Shell services (src/app)
void showQuickStartAtLoad(QWidget* mainWindow);
void getStarted(QWidget* mainWindow);
void showAbout(QWidget* mainWindow);
void showHelpFile(int context);
void backupDatabase(QWidget* mainWindow);

} // namespace sk::commands
