#include "platform/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
    close();
    m_path = QDir(markerFolder()).filePath(m_name + QStringLiteral(".lock"));
    const QByteArray path = QFile::encodeName(m_path);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return Result::Failed;
    // flock is atomic and released by the kernel with the last descriptor, so two copies
    // started at the same instant cannot both win and a killed copy leaves nothing stale.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_held = true;
        return Result::Created;
    }
    const int err = errno;
    if (err == EWOULDBLOCK)
        return Result::AlreadyExists;
    return Result::Failed;
}

void SingleInstanceMarker::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_held = false;
}

} // namespace sk
