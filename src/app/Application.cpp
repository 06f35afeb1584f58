#include "app/Application.h"

#include "app/AppIcons.h"
#include "app/frmMain.h"
#include "app/frmMutex.h"

#include <QApplication>

namespace sk {

void prepareApplication(QApplication& app)
{
    // The name every message box carries, whatever the executable is called.
    app.setApplicationName(QStringLiteral("Stallkeeper"));
    app.setApplicationDisplayName(QString()); // window titles stand as they are
    app.setWindowIcon(applicationIcon());
    // Lets the desktop match the windows to the installed menu entry (and its icon).
    app.setDesktopFileName(QStringLiteral("stallkeeper"));
    // Closing the main window ends the program even while a help or report window is
    // still open: those belong to the program, not the other way round.
    app.setQuitOnLastWindowClosed(false);
}

int runApplication(QApplication& app)
{
    frmMutex guard;
    if (!guard.initialize())
        return 0;

    frmMain mainWindow;
    QObject::connect(&mainWindow, &frmMain::unloaded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mainWindow.load();
    mainWindow.show();
    return app.exec();
}

} // namespace sk
