#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sk {

FileLock::FileLock(QString path) : m_path(std::move(path)) {}

FileLock::~FileLock()
{
    unlock();
}

FileLock::Result FileLock::tryLock(Mode mode)
{
    if (m_fd < 0) {
        const QByteArray path = QFile::encodeName(m_path);
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0 && errno == EACCES) // another user's file: flock needs no write access
            m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd < 0)
            return Result::Failed;
    }
    // flock is atomic, so two processes asking at the same instant cannot both win.
    if (::flock(m_fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) {
        m_locked = true;
        return Result::Locked;
    }
    const int err = errno;
    // A refused change of mode may already have dropped the old lock.
    ::flock(m_fd, LOCK_UN);
    m_locked = false;
    return err == EWOULDBLOCK ? Result::Busy : Result::Failed;
}

void FileLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_locked = false;
}

} // namespace sk
