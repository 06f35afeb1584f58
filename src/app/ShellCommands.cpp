#include "app/Commands.h"

namespace sk::commands {

void showQuickStartAtLoad(QWidget*) {}
void getStarted(QWidget*) {}
void showAbout(QWidget*) {}
void showHelpFile(int) {}
void backupDatabase(QWidget*) {}

} // namespace sk::commands
