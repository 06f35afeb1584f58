#pragma once

class QApplication;

namespace sk {

// Sets up the application object (name, icon) before any window exists.
void prepareApplication(QApplication& app);
// The whole program: the start-up guard, then the main window until it closes.
// Returns the process exit code.
int runApplication(QApplication& app);

} // namespace sk
