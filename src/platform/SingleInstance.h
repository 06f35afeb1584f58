#pragma once

#include "platform/FileLock.h"

#include <QString>

#include <memory>

namespace sk {

// A per-user marker whose existence means "a copy is running". It is a lock held on a
// file in the user's runtime folder, so the operating system releases it when the
// process ends, however it ends.
class SingleInstanceMarker {
public:
    enum class Result { Created, AlreadyExists, Failed };

    explicit SingleInstanceMarker(const QString& name);
    ~SingleInstanceMarker();
    SingleInstanceMarker(const SingleInstanceMarker&) = delete;
    SingleInstanceMarker& operator=(const SingleInstanceMarker&) = delete;

    // Creates the marker, or finds it held by another process.
    Result create();
    // Drops this process's handle; a marker held by another process is not touched.
    void close();
    bool isHeld() const;
    int handle() const;
    QString filePath() const { return m_path; }

    // The folder markers live in: the user's runtime folder.
    static QString markerFolder();

private:
    QString m_name;
    QString m_path;
    std::unique_ptr<FileLock> m_lock;
};

} // namespace sk
