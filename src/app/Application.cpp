#include "app/Application.h"

#include "app/AppIcons.h"
#include "app/DataFileHold.h"
#include "app/frmMain.h"
#include "app/frmMutex.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace sk {

namespace {

// Runs a piece of work once the window has been painted for the first time, so that the
// start does not wait for it.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> work)
        : QObject(window), m_window(window), m_work(std::move(work))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, m_window, m_work);
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_work;
};

} // namespace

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
    // Held from the start: a restore by another program must wait until this one ends.
    mainWindow.dataFile().hold();
    // Once the window is up: the backup runs behind it, and the start waits for nothing.
    new AfterFirstPaint(&mainWindow,
                        [&mainWindow] { mainWindow.dataFile().startAutomaticBackup(); });
    mainWindow.load();
    mainWindow.show();
    return app.exec();
}

} // namespace sk
