/*
 * Reports the running executable's folder, base name and full path from Qt unless a test has set
 * an override; each override is a function-local static string, and an empty one counts as unset.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace sk {

namespace {
QString& folderOverride()
{
    static QString value;
    return value;
}
QString& nameOverride()
{
    static QString value;
    return value;
}
QString& filePathOverride()
{
    static QString value;
    return value;
}
} // namespace

QString applicationFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QCoreApplication::applicationDirPath();
}

QString applicationBaseName()
{
    if (!nameOverride().isEmpty())
        return nameOverride();
    // completeBaseName drops only the last suffix: a file named sk.exe gives sk.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString applicationFilePath()
{
    if (!filePathOverride().isEmpty())
        return filePathOverride();
    return QCoreApplication::applicationFilePath();
}

// Setting an empty folder clears the override, so later calls fall back to Qt's folder.
void setApplicationFolderForTesting(const QString& folder)
{
    folderOverride() = folder;
}

void setApplicationBaseNameForTesting(const QString& name)
{
    nameOverride() = name;
}

void setApplicationFilePathForTesting(const QString& path)
{
    filePathOverride() = path;
}

} // namespace sk
