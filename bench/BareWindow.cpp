// The start-up baseline: the least a Qt Widgets program can show as a main window (a menu
// bar, a toolbar and a status bar, nothing else), timed exactly as the program's start.
// It links nothing but Qt Widgets.

#include "FirstPaint.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    bench::FirstPaint watcher;
    watcher.watch("QMainWindow", [](QWidget* window) {
        QTimer::singleShot(0, window, [window] { window->close(); });
    });
    app.installEventFilter(&watcher);

    QMainWindow window;
    // One entry each, so that neither bar is an empty strip the style may skip.
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    QObject::connect(exit, &QAction::triggered, &window, &QWidget::close);
    window.addToolBar(QStringLiteral("Main"))->addAction(exit);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    // About the program's main window, so that both paint as many pixels.
    window.resize(634, 452);
    window.show();
    const int rc = app.exec();
    std::printf("SHOWN 0 0 %lld\n", watcher.at("QMainWindow"));
    return rc;
}
