// Tries the single-instance marker from a separate process and prints what it found:
// "Created", "AlreadyExists" or "Failed". With "hold" it keeps the marker until killed.
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString name = args.value(1, QStringLiteral("MutexTest.frmMutex"));
    sk::SingleInstanceMarker marker(name);
    const auto result = marker.create();
    QTextStream out(stdout);
    switch (result) {
    case sk::SingleInstanceMarker::Result::Created:
        out << "Created" << Qt::endl;
        break;
    case sk::SingleInstanceMarker::Result::AlreadyExists:
        out << "AlreadyExists" << Qt::endl;
        break;
    case sk::SingleInstanceMarker::Result::Failed:
        out << "Failed" << Qt::endl;
        break;
    }
    if (args.value(2) == QLatin1String("hold")) {
        for (;;)
            pause();
    }
    return 0;
}
