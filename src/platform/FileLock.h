#pragma once

#include <QString>

namespace sk {

// An advisory lock (flock) held on a file of its own. The kernel drops it when the holder
// ends, however it ends, so nothing stale is ever left behind. Shared holders coexist; an
// exclusive holder excludes everyone else, in this process too.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Result { Locked, Busy, Failed };

    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Never waits. Creates the file when it is missing. A holder may change its mode; a
    // change refused because someone else holds the file leaves no lock held.
    Result tryLock(Mode mode);
    void unlock();
    bool isLocked() const { return m_locked; }
    int handle() const { return m_fd; }
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_locked = false;
};

} // namespace sk
