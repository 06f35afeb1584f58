#include "app/DataFileHold.h"

#include "data/BuildingSettings.h"
#include "data/DataSource.h"
#include "data/Database.h"
#include "platform/FileLock.h"
#include "platform/ReportPreview.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sk {

DataFileHold::DataFileHold(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<sk::backups::Outcome>();
}

DataFileHold::~DataFileHold()
{
    stopAutomaticBackup();
}

void DataFileHold::hold()
{
    // On a server there is no data file beside the program to hold: the server keeps its
    // own database safe from other programs.
    if (db::onServer())
        return;
    if (!m_lock)
        m_lock = std::make_unique<FileLock>(backups::lockPath());
    if (m_lock->tryLock(FileLock::Mode::Shared) != FileLock::Result::Busy)
        return;
    // A restore by another program is under way; it lets go within seconds.
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setInterval(1000);
        connect(m_retry, &QTimer::timeout, this, &DataFileHold::retryHold);
    }
    m_retry->start();
}

void DataFileHold::retryHold()
{
    if (m_lock->tryLock(FileLock::Mode::Shared) != FileLock::Result::Busy)
        m_retry->stop();
}

bool DataFileHold::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

void DataFileHold::startAutomaticBackup(const QDate& today)
{
    if (m_running)
        return;
    // The counts come from the data file; read here, where the program's connections live.
    const backups::Retention retention = backups::readRetention(db::BuildingSettings::read());
    m_cancel = false;
    m_running = true;
    const quint64 run = ++m_run;
    const dbfile::CopyOptions options = m_copyOptions;
    // The source as the program opens it now: on a server, its data written as a data file.
    const db::DataSource source = db::chosenDataSource();
    m_thread = std::thread([this, run, today, retention, options, source] {
        // Behind every screen: the operator's work goes first.
        ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 10);
        const backups::Outcome outcome =
            source.onServer
                ? backups::makeDailyServerBackup(source.serverUri, today, retention, &m_cancel)
                : backups::makeDailyBackup(today, retention, &m_cancel, options);
        QMetaObject::invokeMethod(
            this, [this, run, outcome] { finishBackup(run, outcome); }, Qt::QueuedConnection);
    });
}

void DataFileHold::finishBackup(quint64 run, const backups::Outcome& outcome)
{
    // A run that was stopped has been told already, and its thread may be another's now.
    if (run != m_run || !m_running)
        return;
    m_thread.join();
    m_running = false;
    emit automaticBackupFinished(outcome);
}

void DataFileHold::stopAutomaticBackup()
{
    if (!m_thread.joinable())
        return;
    m_cancel = true;
    m_thread.join();
    if (m_running) {
        m_running = false;
        backups::Outcome stopped;
        stopped.kind = backups::Outcome::Kind::Stopped;
        emit automaticBackupFinished(stopped);
    }
}

QString DataFileHold::replaceData(const QString& backupPath, const QString& safetyFileName)
{
    stopAutomaticBackup();
    // Only this program may hold the file while it is replaced.
    if (!m_lock)
        m_lock = std::make_unique<FileLock>(backups::lockPath());
    if (m_lock->tryLock(FileLock::Mode::Exclusive) == FileLock::Result::Busy) {
        hold();
        return QStringLiteral("another program is using the data file");
    }
    // Nothing may go on showing or writing the old file: the report windows read it, and
    // the connection layer keeps handles on it for reuse.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<report::PreviewWindow*>(window) && window->isVisible())
            window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    db::CloseDatabase();
    Connection::closeKeptHandles();

    const QString failure = backups::restore(backupPath, safetyFileName);
    m_lock->tryLock(FileLock::Mode::Shared);
    return failure;
}

} // namespace sk
