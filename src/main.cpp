#include "app/Application.h"
#include "app/HelpWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Fixed when the program is built (src/CMakeLists.txt).
    sk::setHelpFilePath(QString::fromUtf8(SK_HELP_FILE));
    sk::prepareApplication(app);
    return sk::runApplication(app);
}
