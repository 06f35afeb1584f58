/*
 * Keeps one exclusive file lock per marker name in the user's runtime folder, or in the temporary
 * folder when the platform reports no runtime folder. create() takes that lock; isHeld() and
 * handle() read it; close() or destruction releases it.
 */
#include "platform/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace sk {

SingleInstanceMarker::SingleInstanceMarker(const QString& name) : m_name(name) {}

SingleInstanceMarker::~SingleInstanceMarker()
{
    close();
}

QString SingleInstanceMarker::markerFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

SingleInstanceMarker::Result SingleInstanceMarker::create()
{
    // Any lock this object already holds is released before the path is rebuilt, so calling
    // create() twice leaves at most one lock held.
    close();
    m_path = QDir(markerFolder()).filePath(m_name + QStringLiteral(".lock"));
    // A lock the kernel releases with the last descriptor: a killed copy leaves nothing
    // stale.
    m_lock = std::make_unique<FileLock>(m_path);
    switch (m_lock->tryLock(FileLock::Mode::Exclusive)) {
    case FileLock::Result::Locked:
        return Result::Created;
    case FileLock::Result::Busy:
        return Result::AlreadyExists;
    case FileLock::Result::Failed:
        break;
    }
    return Result::Failed;
}

void SingleInstanceMarker::close()
{
    m_lock.reset();
}

bool SingleInstanceMarker::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

int SingleInstanceMarker::handle() const
{
    return m_lock ? m_lock->handle() : -1;
}

} // namespace sk
