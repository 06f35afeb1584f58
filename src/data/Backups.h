#pragma once

#include "platform/DatabaseFile.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace sk::db {
class BuildingSettings;
}

// Backups of the data file: the daily ones kept in "Backups" beside it, how many of them are
// kept, and putting one back in the data file's place.
namespace sk::backups {

// The folder "Backups" beside the data file.
QString folder();
// A daily backup's name, "SK-2024-05-01.bak", and the date a name stands for, if it is one.
QString dailyName(const QDate& date);
std::optional<QDate> dailyDate(const QString& fileName);
// The name the data replaced by a restore is kept under, "SK-before-restore-2024-05-01-134502.bak",
// made unique in the folder.
QString safetyName(const QDateTime& when);
// The file other programs see locked while the program holds the data file.
QString lockPath();

// How many daily backups are kept. Each count may be 0.
struct Retention {
    int daily = 7;    // the newest backups
    int weekly = 4;   // the newest of each of the newest weeks (Monday to Sunday) with backups
    int monthly = 12; // the newest of each of the newest months with backups
    bool operator==(const Retention&) const = default;
};
inline constexpr int kMaxRetentionCount = 999;
Retention readRetention(const db::BuildingSettings& settings);
void storeRetention(db::BuildingSettings& settings, const Retention& retention);

// The dates among these that the counts keep, newest first. The newest backup of all is
// always kept, whatever the counts say.
QList<QDate> datesToKeep(QList<QDate> dates, const Retention& retention);
// Deletes the daily backups in `folder` that the counts do not keep, and nothing else.
// Returns the names deleted.
QStringList applyRetention(const QString& folder, const Retention& retention);

// Whether a daily backup is due: the data file exists, `folder` holds no daily backup of
// `today`, and none at all or the data file was written since the newest one was taken.
// A backup's time stamp is when its snapshot was taken; a write in that same instant counts
// as a change.
bool isDue(const QString& dataPath, const QString& folder, const QDate& today);

struct Outcome {
    enum class Kind { NotDue, Made, Failed, Stopped };
    Kind kind = Kind::NotDue;
    QString fileName; // of the backup made
    QString failure;
    QStringList deleted; // by the retention
};
// The automatic backup: when one is due, a verified copy as today's daily backup, then the
// retention. A failure leaves no file under a backup's name. Safe on any thread.
Outcome makeDailyBackup(const QDate& today, const Retention& retention,
                        const std::atomic<bool>* cancel = nullptr,
                        const dbfile::CopyOptions& overrides = {});

// The same on a server, whose data is written as a data file into the backups folder beside
// the program: a backup of today is made when the folder holds none yet, since this desk
// cannot tell what the other desks changed since the newest one.
Outcome makeDailyServerBackup(const QString& uri, const QDate& today, const Retention& retention,
                              const std::atomic<bool>* cancel = nullptr);

// A backup file as the restore lists it.
struct Listed {
    QString path;
    QDateTime taken; // its time stamp: when its snapshot was taken
    qint64 size = 0;
    dbfile::FileCheck check; // opened and counted, not read through
    qint64 tenants() const { return check.rowCounts.value(0, -1); }
    qint64 visits() const { return check.rowCounts.value(1, -1); }
};
// Every backup (*.bak) in the folder, newest first.
QList<Listed> list();

// Whether the file is a usable backup of the data file: it opens, passes the integrity check
// and has the tables and fields of the data file. Counts its tenants and visits.
dbfile::FileCheck verify(const QString& path, const std::atomic<bool>* cancel = nullptr);

// Puts a verified copy of the backup in place of the data file, after keeping the current
// data as `safetyFileName` in the backups folder. Returns the failure, empty on success.
QString restore(const QString& backupPath, const QString& safetyFileName);

// The options every copy of the data file is made with.
dbfile::CopyOptions copyOptions(const std::atomic<bool>* cancel = nullptr);

} // namespace sk::backups
