#pragma once

class QWidget;

namespace sk {
class DataFileHold;
}

// The shell's own commands: Getting Started, About, help, backup, restore and options.
namespace sk::commands {

// The Getting Started notice as the main window's load shows it, when the operator has not
// turned it off. The main window is not placed yet: the notice centres on the screen.
void showQuickStartAtLoad(QWidget* mainWindow);
void getStarted(QWidget* mainWindow);
void showAbout(QWidget* mainWindow);
// The help window belongs to no window. Every context opens the default topic.
void showHelpFile(int context);
void backupDatabase(QWidget* mainWindow);
// The Restore Data dialog over the backups folder; `dataFile` lets go of the file and takes
// the restored one.
void restoreData(QWidget* mainWindow, DataFileHold& dataFile);
void showOptions(QWidget* mainWindow);

} // namespace sk::commands
