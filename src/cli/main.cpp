// stallkeeper-cli: Stallkeeper's data file from scripts and scheduled jobs.
#include "cli/Commands.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The name the data layer's messages carry, whatever the tool's file is called.
    QCoreApplication::setApplicationName(QStringLiteral("Stallkeeper"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SK_VERSION));
    return sk::cli::runTool(app.arguments().mid(1));
}
