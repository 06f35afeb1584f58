/*
 * Keeps dated daily backups of the data file in a "Backups" folder beside it, decides from three
 * retention counts which of them to keep, and deletes the rest. Both makeDailyBackup and
 * makeDailyServerBackup run the shared dailyBackup step: make the folder, clear abandoned partial
 * copies, make today's backup when the given test says one is due, then apply retention. The
 * counts are read from and stored in the building settings under three names, each limited to
 * 0..kMaxRetentionCount. Retention only counts and deletes names that dailyDate accepts, so the
 * safety copies that restore writes into the same folder are listed but never pruned.
 */
#include "data/Backups.h"

#include "data/BuildingSettings.h"
#include "data/DataSource.h"
#include "data/Database.h"
#include "data/Migration.h"
#include "platform/DbError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace sk::backups {

namespace {

// The setting names the retention counts are stored under in the building settings.
const QString kKeepDaily = QStringLiteral("KeepDailyBackups");
const QString kKeepWeekly = QStringLiteral("KeepWeeklyBackups");
const QString kKeepMonthly = QStringLiteral("KeepMonthlyBackups");

// Daily backups by date; other files, and folders, are none of them.
QMap<QDate, QString> dailyBackups(const QString& folder)
{
    // Keyed by QDate, so iteration runs oldest first and last() is the newest backup; isDue
    // depends on that order.
    QMap<QDate, QString> found;
    // Hidden files count too; a name enters the map only when dailyDate accepts it.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (const std::optional<QDate> date = dailyDate(name))
            found.insert(*date, name);
    }
    return found;
}

bool isDailyName(const QString& name)
{
    return dailyDate(name).has_value();
}

} // namespace

QString folder()
{
    return QFileInfo(db::databasePath()).dir().filePath(QStringLiteral("Backups"));
}

QString dailyName(const QDate& date)
{
    return QStringLiteral("SK-%1.bak").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
}

std::optional<QDate> dailyDate(const QString& fileName)
{
    // Built once for all calls. The anchors reject any name with extra text, such as a ".tmp"
    // suffix or a different prefix.
    static const QRegularExpression form(QStringLiteral(R"(^SK-(\d{4})-(\d{2})-(\d{2})\.bak$)"));
    const QRegularExpressionMatch m = form.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A name of the right form with an impossible date, such as month 13 or February 30, is not a
    // daily backup, so retention never deletes it.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString safetyName(const QDateTime& when)
{
    const QString stem =
        QStringLiteral("SK-before-restore-") + when.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QDir backups(folder());
    QString name = stem + QStringLiteral(".bak");
    // On a collision the numbering starts at 2 (stem-2.bak, then stem-3.bak) until a free name is
    // found; the name is only checked, not reserved.
    for (int n = 2; backups.exists(name); ++n)
        name = QStringLiteral("%1-%2.bak").arg(stem).arg(n);
    return name;
}

QString lockPath()
{
    return db::databasePath() + QStringLiteral(".lock");
}

Retention readRetention(const db::BuildingSettings& settings)
{
    const Retention defaults;
    // Each count falls back to the Retention default when it is missing, not a number, or outside
    // 0..999.
    return {settings.number(kKeepDaily, defaults.daily, 0, kMaxRetentionCount),
            settings.number(kKeepWeekly, defaults.weekly, 0, kMaxRetentionCount),
            settings.number(kKeepMonthly, defaults.monthly, 0, kMaxRetentionCount)};
}

void storeRetention(db::BuildingSettings& settings, const Retention& retention)
{
    settings.setNumber(kKeepDaily, retention.daily);
    settings.setNumber(kKeepWeekly, retention.weekly);
    settings.setNumber(kKeepMonthly, retention.monthly);
}

QList<QDate> datesToKeep(QList<QDate> dates, const Retention& retention)
{
    // Newest first and without duplicates, so index i is the i-th newest distinct date and each
    // period scan meets the period's newest date first.
    std::sort(dates.begin(), dates.end(), std::greater<>());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    QSet<QDate> keep;
    // The newest date is kept even when all three counts are 0.
    if (!dates.isEmpty())
        keep.insert(dates.first());
    // Daily: the first min(daily, size) dates, e.g. 7 of 10 dates keeps indexes 0 to 6.
    for (qsizetype i = 0; i < std::min<qsizetype>(retention.daily, dates.size()); ++i)
        keep.insert(dates[i]);
    // The newest date of each period, for the newest `count` periods that have one.
    auto newestOfPeriods = [&](int count, auto periodOf) {
        // Counts periods as they change. With count 2 it keeps the first date of the first and
        // second periods met, then breaks when the third begins; with count 0 the first new period
        // already breaks, so nothing is added.
        int periods = 0;
        std::optional<qint64> current;
        for (const QDate& date : std::as_const(dates)) {
            const qint64 period = periodOf(date);
            if (current == period)
                continue;
            current = period;
            if (periods++ >= count)
                break;
            keep.insert(date);
        }
    };
    newestOfPeriods(retention.weekly,
                    [](const QDate& d) { return d.addDays(1 - d.dayOfWeek()).toJulianDay(); });
    newestOfPeriods(retention.monthly,
                    [](const QDate& d) { return qint64(d.year()) * 12 + d.month(); });
    // The set has no order, so the result is sorted again, newest first.
    QList<QDate> kept(keep.cbegin(), keep.cend());
    std::sort(kept.begin(), kept.end(), std::greater<>());
    return kept;
}

QStringList applyRetention(const QString& folder, const Retention& retention)
{
    const QMap<QDate, QString> backups = dailyBackups(folder);
    const QList<QDate> kept = datesToKeep(backups.keys(), retention);
    QStringList deleted;
    for (auto it = backups.cbegin(); it != backups.cend(); ++it) {
        // A name is reported only when its removal succeeded; a file that cannot be removed stays
        // and is left out of the list.
        if (!kept.contains(it.key()) && QFile::remove(QDir(folder).filePath(it.value())))
            deleted.append(it.value());
    }
    return deleted;
}

bool isDue(const QString& dataPath, const QString& folder, const QDate& today)
{
    // A negative time means the data file's time could not be read, and then nothing is due.
    const qint64 dataWritten = dbfile::modifiedNs(dataPath);
    if (dataWritten < 0)
        return false;
    // A file in write-ahead mode is written in its log first.
    const qint64 written =
        std::max(dataWritten, dbfile::modifiedNs(dataPath + QStringLiteral("-wal")));
    const QMap<QDate, QString> backups = dailyBackups(folder);
    if (backups.contains(today))
        return false;
    if (backups.isEmpty())
        return true;
    // The newest daily backup's time; if it cannot be read, a backup is due. The >= makes a write
    // in the very same nanosecond count as a change.
    const qint64 taken = dbfile::modifiedNs(QDir(folder).filePath(backups.last()));
    return taken < 0 || written >= taken;
}

dbfile::CopyOptions copyOptions(const std::atomic<bool>* cancel)
{
    dbfile::CopyOptions options;
    options.schema = db::requiredSchema();
    options.cancel = cancel;
    return options;
}

namespace {

// The daily backup wherever the data is: `make` writes today's backup to the path it is
// given (nothing under that name on failure) and returns the failure, empty on success.
Outcome dailyBackup(const QDate& today, const Retention& retention, const std::atomic<bool>* cancel,
                    const std::function<bool(const QString&)>& due,
                    const std::function<QString(const QString&)>& make)
{
    // Starts as NotDue and stays so when nothing is due or when another program made today's file.
    Outcome outcome;
    const QString backups = folder();
    // When the folder cannot be made, no copy is tried and retention does not run.
    if (!QDir().mkpath(backups)) {
        outcome.kind = Outcome::Kind::Failed;
        outcome.failure =
            QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(backups));
        return outcome;
    }
    dbfile::removeAbandonedPartials(backups, isDailyName);
    if (due(backups)) {
        const QString name = dailyName(today);
        const QString failure = make(QDir(backups).filePath(name));
        // A failed copy with a file under today's name counts as another program's backup: no
        // failure is reported and retention still runs.
        if (!failure.isEmpty()) {
            // Another program made today's backup meanwhile: that one stands.
            if (!QFileInfo(QDir(backups).filePath(name)).isFile()) {
                // Stopped only when a cancel flag was given and is set; any other failure is
                // Failed and skips retention.
                outcome.kind =
                    cancel && cancel->load() ? Outcome::Kind::Stopped : Outcome::Kind::Failed;
                outcome.failure = failure;
                return outcome;
            }
        } else {
            outcome.kind = Outcome::Kind::Made;
            outcome.fileName = name;
        }
    }
    // Retention runs whether or not a backup was made.
    outcome.deleted = applyRetention(backups, retention);
    return outcome;
}

} // namespace

Outcome makeDailyBackup(const QDate& today, const Retention& retention,
                        const std::atomic<bool>* cancel, const dbfile::CopyOptions& overrides)
{
    const QString dataPath = db::databasePath();
    // No data file: a default Outcome (NotDue), with no folder made and no retention applied.
    if (!QFileInfo::exists(dataPath))
        return {}; // nothing to back up
    return dailyBackup(
        today, retention, cancel,
        [&](const QString& backups) { return isDue(dataPath, backups, today); },
        [&](const QString& path) {
            // The caller's overrides are the base, but schema, cancel and sourceReadOnly are
            // always set here, so overrides cannot change those three.
            dbfile::CopyOptions options = overrides;
            options.schema = db::requiredSchema();
            options.cancel = cancel;
            options.sourceReadOnly = false; // a write cut short is rolled back, as any open would
            return dbfile::copyDatabase(dataPath, path, options, /*replace=*/false);
        });
}

Outcome makeDailyServerBackup(const QString& uri, const QDate& today, const Retention& retention,
                              const std::atomic<bool>* cancel)
{
    return dailyBackup(
        today, retention, cancel,
        [&](const QString& backups) { return !dailyBackups(backups).contains(today); },
        [&](const QString& path) {
            try {
                db::backupServerToFile(uri, path, cancel);
            } catch (const DbError& error) {
                // A DbError becomes the failure text; the empty string on success is what
                // dailyBackup reads as made.
                return db::serverFailureText(error);
            }
            return QString();
        });
}

QList<Listed> list()
{
    QList<Listed> found;
    const QDir backups(folder());
    const QFileInfoList files =
        backups.entryInfoList({QStringLiteral("*.bak")}, QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo& file : files) {
        Listed listed;
        listed.path = file.absoluteFilePath();
        listed.taken = file.lastModified();
        listed.size = file.size();
        // Each listed file gets only the Schema-depth check; the full integrity check is verify's.
        listed.check =
            dbfile::checkFile(listed.path, db::requiredSchema(), dbfile::CheckDepth::Schema);
        found.append(listed);
    }
    return found;
}

dbfile::FileCheck verify(const QString& path, const std::atomic<bool>* cancel)
{
    return dbfile::checkFile(path, db::requiredSchema(), dbfile::CheckDepth::Integrity, cancel);
}

QString restore(const QString& backupPath, const QString& safetyFileName)
{
    const QString backups = folder();
    // Made first because the current data is kept as the safety copy in this folder.
    if (!QDir().mkpath(backups))
        return QStringLiteral("the folder %1 cannot be made")
            .arg(QDir::toNativeSeparators(backups));
    const QString dataPath = db::databasePath();
    const QString dataName = QFileInfo(dataPath).fileName();
    // The predicate limits the cleanup to names equal to the data file's own name in its folder.
    dbfile::removeAbandonedPartials(QFileInfo(dataPath).absolutePath(),
                                    [&](const QString& name) { return name == dataName; });
    return dbfile::replaceDatabase(backupPath, dataPath, QDir(backups).filePath(safetyFileName),
                                   copyOptions());
}

} // namespace sk::backups
