/*
 * Builds the Qt application, prepares it, then runs it, returning its exit code.
 */
#include "app/Application.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    sk::prepareApplication(app);
    return sk::runApplication(app);
}
