#pragma once

#include "data/Backups.h"

#include <QDate>
#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

class QTimer;

namespace sk {

class FileLock;

// The running program's hold on its data file: a shared lock that tells other programs (the
// command-line tool's restore) that the file is in use, and the automatic backup, made on a
// thread of its own so that no screen waits for it. A restore lets go of the file through
// here too.
class DataFileHold : public QObject {
    Q_OBJECT
public:
    explicit DataFileHold(QObject* parent = nullptr);
    ~DataFileHold() override; // stops a running backup and waits for its thread

    // Takes the shared lock; while another program holds the file alone, tries again every
    // second. Without a lock the program still runs.
    void hold();
    bool isHeld() const;

    // Reads the retention counts, then makes the day's backup in the background when one is
    // due. A failure never stops the program: automaticBackupFinished tells it.
    void startAutomaticBackup(const QDate& today = QDate::currentDate());
    bool automaticBackupRunning() const { return m_running; }
    // Stops a running backup (its partial copy is removed) and waits for its thread.
    void stopAutomaticBackup();

    // Lets go of everything the program keeps open on the data file, puts a checked copy of
    // the backup in its place, and holds the new file. Returns the failure, empty on success.
    QString replaceData(const QString& backupPath, const QString& safetyFileName);

    // Test seam: the options the automatic backup copies with (a fault injected, a pace).
    void setCopyOptionsForTesting(dbfile::CopyOptions options)
    {
        m_copyOptions = std::move(options);
    }

signals:
    // The automatic backup has ended: made, not due, failed or stopped.
    void automaticBackupFinished(const sk::backups::Outcome& outcome);

private:
    void retryHold();
    void finishBackup(quint64 run, const sk::backups::Outcome& outcome);

    std::unique_ptr<FileLock> m_lock;
    QTimer* m_retry = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    quint64 m_run = 0; // which start the thread belongs to
    dbfile::CopyOptions m_copyOptions;
};

} // namespace sk
