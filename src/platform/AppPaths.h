#pragma once

#include <QString>

namespace sk {

// The folder of the running executable, where the data file lives. Tests point it at a
// temporary folder of their own.
QString applicationFolder();
// The executable's file name without extension; the per-user settings are keyed by it.
QString applicationBaseName();
// Full path of the running executable.
QString applicationFilePath();

void setApplicationFolderForTesting(const QString& folder);
void setApplicationBaseNameForTesting(const QString& name);
// Lets a test stand any file in for the running executable (its time stamp is the build date).
void setApplicationFilePathForTesting(const QString& path);

} // namespace sk
