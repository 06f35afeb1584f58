// The daily backups beside the data file: which are kept, when one is due, what a failed one
// leaves, and the data file's schema upgrade and the building's settings they rely on.
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestSql.h"

#include "data/Backups.h"
#include "data/BuildingSettings.h"
#include "data/Database.h"
#include "data/Fields.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <ctime>
#include <thread>

namespace backups = sk::backups;
namespace db = sk::db;
using sk::test::execSql;
using sk::test::folderEntries;
using sk::test::querySql;
using sk::test::setModifiedNs;
using Kind = backups::Outcome::Kind;
// Registers Retention with Qt's meta-type system, so that a QTest data column and QFETCH can hold
// a Retention value by value.
Q_DECLARE_METATYPE(sk::backups::Retention)

namespace {

// Parses an ISO date written as YYYY-MM-DD. A malformed or impossible date gives an invalid QDate
// rather than failing.
QDate d(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Keeps the order of the input and does not sort. datesKept compares lists element by element, so
// each expected list must already be in the order datesToKeep returns it, which the rows give
// newest first.
QList<QDate> dates(const QStringList& isos)
{
    QList<QDate> list;
    for (const QString& iso : isos)
        list.append(QDate::fromString(iso, Qt::ISODate));
    return list;
}

// A write to the data file, as any screen's save makes one; then the clock moves past the
// stamp it left. (A backup begun in the same tick of the clock as a write counts that write
// as a change since, and would be made again.)
void touchData(int n)
{
    // Each row gets a distinct plate number. The row count in the last backup then equals the
    // number of calls, which aYearOfDailyBackups checks against its write counter.
    const QString error = execSql(db::databasePath(),
                                  QStringLiteral("INSERT INTO VisitorParking (VisitorParkingDate, "
                                                 "VisitorParkingVehPlateNo) VALUES ('2023-01-01', "
                                                 "'P%1')")
                                      .arg(n));
    if (!error.isEmpty())
        qFatal("cannot write the data file: %s", qPrintable(error));
    // The stamp is read after the insert has finished. The loop then polls the coarse real-time
    // clock, as whole seconds times 1e9 plus nanoseconds, until it passes that stamp. It sleeps 1
    // ms between reads instead of spinning.
    const qint64 stamp = sk::dbfile::modifiedNs(db::databasePath());
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (qint64(now.tv_sec) * 1000000000 + now.tv_nsec > stamp)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Lists only plain files whose names dailyDate accepts, so decoys and a folder with a backup's
// name are left out. Sorting by name puts SK-YYYY-MM-DD.bak names in date order.
QStringList dailyFiles(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (backups::dailyDate(name))
            names.append(name);
    }
    return names;
}

// Builds the expected file names and sorts them. A row may therefore list its dates in any order
// and still match dailyFiles' name order.
QStringList names(const QStringList& isos)
{
    QStringList list;
    for (const QString& iso : isos)
        list.append(QStringLiteral("SK-%1.bak").arg(iso));
    list.sort();
    return list;
}

// A data file as an earlier build made it: no building settings (nor the later checks).
void installEarlierFile(const sk::test::TestEnv& env)
{
    // Starts from the current empty schema and drops the settings table and both suite-number
    // triggers. execSql returns error text, so an empty string means every statement ran.
    env.installEmptyDatabase();
    QCOMPARE(execSql(env.databasePath(), "DROP TABLE BuildingSettings; "
                                         "DROP TRIGGER TenantSuiteNoUniqueOnInsert; "
                                         "DROP TRIGGER TenantSuiteNoUniqueOnUpdate"),
             QString());
}

// Gives the names of whichever of the three objects exist, joined by spaces in name order. The
// upgrade test expects an empty string while none exist and all three names once the upgrade has
// run.
QString schemaObjects(const QString& path)
{
    return querySql(path, "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                          "WHERE name IN ('BuildingSettings', 'TenantSuiteNoUniqueOnInsert', "
                          "'TenantSuiteNoUniqueOnUpdate') ORDER BY name)")
        .value(0);
}

} // namespace

class TestBackups : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function, so a connection opened by one test is not still open when
    // the next TestEnv installs its file.
    void cleanup() { db::CloseDatabase(); }

    // A valid name maps to its date. Any other name maps to an invalid QDate, which stands for a
    // name dailyDate rejects.
    void namesOfDailyBackups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("date");
        QTest::newRow("a day") << "SK-2024-05-01.bak" << d("2024-05-01");
        QTest::newRow("leap day") << "SK-2024-02-29.bak" << d("2024-02-29");
        QTest::newRow("no such day") << "SK-2023-02-29.bak" << QDate();
        QTest::newRow("month 13") << "SK-2023-13-01.bak" << QDate();
        QTest::newRow("short digits") << "SK-2023-1-5.bak" << QDate();
        QTest::newRow("lower case") << "sk-2023-01-05.bak" << QDate();
        QTest::newRow("other extension") << "SK-2023-01-05.bak.old" << QDate();
        QTest::newRow("a partial copy") << "SK-2023-01-05.bak.partial-abcdef" << QDate();
        QTest::newRow("a safety copy") << "SK-before-restore-2023-01-05-101010.bak" << QDate();
        QTest::newRow("leading blank") << " SK-2023-01-05.bak" << QDate();
    }
    void namesOfDailyBackups()
    {
        QFETCH(QString, name);
        QFETCH(QDate, date);
        // A rejected name gives an empty optional, and value_or turns it into an invalid QDate to
        // compare with the row.
        QCOMPARE(backups::dailyDate(name).value_or(QDate()), date);
        // For accepted names, dailyName must give back the exact text, so the zero padding,
        // upper-case prefix and extension must all match.
        if (date.isValid())
            QCOMPARE(backups::dailyName(date), name);
    }

    // Retention's three counts are daily, weekly and monthly, in that order, as
    // buildingSettingsRoundTrip's stored names show.
    void datesKept_data()
    {
        QTest::addColumn<QStringList>("have");
        QTest::addColumn<backups::Retention>("retention");
        QTest::addColumn<QStringList>("kept");
        // A default Retention keeps 7 daily, 4 weekly and 12 monthly backups, the same defaults
        // buildingSettingsRoundTrip reads when nothing is stored.
        const backups::Retention defaults;
        QTest::newRow("none") << QStringList{} << defaults << QStringList{};
        // With every count at zero, only 2023-01-09 is kept. It is the newest even though it is
        // listed second, so the input order does not matter.
        QTest::newRow("every count 0 still keeps the newest")
            << QStringList{"2023-01-01", "2023-01-09", "2023-01-05"} << backups::Retention{0, 0, 0}
            << QStringList{"2023-01-09"};
        QTest::newRow("daily only")
            << QStringList{"2023-01-01", "2023-01-02", "2023-01-03"} << backups::Retention{2, 0, 0}
            << QStringList{"2023-01-03", "2023-01-02"};
        // Sunday and the Monday after are two weeks; weeks without a backup do not count.
        QTest::newRow("weeks with backups")
            << QStringList{"2023-01-02", "2023-01-04", "2023-01-08",
                           "2023-01-09", "2023-01-20", "2023-02-10"}
            << backups::Retention{0, 3, 0} << QStringList{"2023-02-10", "2023-01-20", "2023-01-09"};
        // 2022-12-26 (Monday) through 2023-01-01 (Sunday) is one week, and its newest date is
        // 2023-01-01. 2023-01-02 starts the next week. Two weeks keep those two dates, and
        // 2022-12-26 goes because a newer date holds its week.
        QTest::newRow("a week across the new year")
            << QStringList{"2022-12-26", "2023-01-01", "2023-01-02"} << backups::Retention{0, 2, 0}
            << QStringList{"2023-01-02", "2023-01-01"};
        // Each month keeps its newest date: 2023-01-15 for January, 2022-12-31 for December and
        // 2022-11-30 for November. 2023-01-01 and 2022-12-01 go because newer dates stand for
        // their months.
        QTest::newRow("months across the new year")
            << QStringList{"2022-11-30", "2022-12-01", "2022-12-31", "2023-01-01", "2023-01-15"}
            << backups::Retention{0, 0, 3} << QStringList{"2023-01-15", "2022-12-31", "2022-11-30"};
        // Counts larger than the number of backups keep all of them and add nothing.
        QTest::newRow("more counted than there are")
            << QStringList{"2023-03-01", "2023-01-01"} << backups::Retention{30, 10, 24}
            << QStringList{"2023-03-01", "2023-01-01"};
        // A date listed twice is kept once.
        QTest::newRow("the same date twice")
            << QStringList{"2023-03-01", "2023-03-01"} << backups::Retention{1, 0, 0}
            << QStringList{"2023-03-01"};
    }
    void datesKept()
    {
        QFETCH(QStringList, have);
        QFETCH(backups::Retention, retention);
        QFETCH(QStringList, kept);
        // The expected lists are newest first, and the comparison depends on order.
        QCOMPARE(backups::datesToKeep(dates(have), retention), dates(kept));
    }

    // The program started every day of 2023, the data changed on all but a few of them:
    // exactly the backups the counts name remain, and nothing else in the folder is touched.
    void aYearOfDailyBackups()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // The folder is created ahead of time so the decoys and the stale partial copy can be put
        // there before the first backup.
        const QString folder = backups::folder();
        QVERIFY(QDir().mkpath(folder));
        // Every decoy is a name dailyDate rejects: an impossible date, short digits, lower case,
        // an extra extension, a safety copy, a partial copy of no backup's form, and a prefix. The
        // test later checks each one byte for byte.
        const QStringList decoys = {"notes.txt",
                                    "SK-2023-02-30.bak",
                                    "SK-2023-1-5.bak",
                                    "sk-2023-03-01.bak",
                                    "SK-2023-03-01.bak.old",
                                    "SK-before-restore-2023-01-15-101010.bak",
                                    "SK-2023.bak.partial-abcdef",
                                    "Copy of SK-2023-04-01.bak"};
        for (const QString& name : decoys)
            QVERIFY(sk::test::writeFile(QDir(folder).filePath(name), name.toUtf8()));
        QVERIFY(QDir(folder).mkdir("SK-2022-06-15.bak")); // a folder is no backup, however old
        // Left by a backup that was killed: removed, since nobody holds it.
        QVERIFY(
            sk::test::writeFile(QDir(folder).filePath("SK-2022-12-31.bak.partial-Xy12Zq"), "half"));

        // Days the office made no change: no backup is due on them.
        const QList<QDate> quiet = {d("2023-03-05"), d("2023-07-09"), d("2023-07-10")};
        // Counts the inserts made, so the year's last backup can be checked to hold every one of
        // them.
        int writes = 0;
        for (QDate day = d("2023-01-01"); day <= d("2023-12-31"); day = day.addDays(1)) {
            // On quiet days nothing is written, so the data file is no newer than the previous
            // day's backup and makeDailyBackup must answer NotDue.
            if (!quiet.contains(day))
                touchData(++writes);
            const backups::Outcome outcome = backups::makeDailyBackup(day, backups::Retention());
            // On a mismatch, the message gives the day and the outcome's failure text.
            QVERIFY2(outcome.kind == (quiet.contains(day) ? Kind::NotDue : Kind::Made),
                     qPrintable(day.toString(Qt::ISODate) + ": " + outcome.failure));
            const QStringList present = dailyFiles(folder);
            // Pruning happens inside each makeDailyBackup call, so after any day at most 7 + 4 +
            // 12 = 23 dated backups remain.
            QVERIFY2(present.size() <= 7 + 4 + 12, qPrintable(present.join(u' ')));
            // A made backup must survive its own pruning. On quiet days only the earlier backups
            // are present.
            if (!quiet.contains(day))
                QVERIFY(present.contains(backups::dailyName(day)));
            // On 2023-03-15 the daily count keeps 03-09 to 03-15. The weekly count keeps 03-12,
            // 03-04 (03-05 made none) and 02-26, and the monthly count keeps 02-28 and 01-31. A
            // date kept for more than one reason appears once, 11 in all.
            if (day == d("2023-03-15")) {
                // The week of the quiet Sunday keeps its Saturday.
                QCOMPARE(present, names({"2023-01-31", "2023-02-26", "2023-02-28", "2023-03-04",
                                         "2023-03-09", "2023-03-10", "2023-03-11", "2023-03-12",
                                         "2023-03-13", "2023-03-14", "2023-03-15"}));
            }
        }
        // At year's end: the daily count keeps 12-25 to 12-31. Weeks end on Sundays 12-31, 12-24,
        // 12-17 and 12-10. Each month keeps its last day, including July's 07-31 despite the quiet
        // 07-09 and 07-10. That makes 21 files.
        QCOMPARE(dailyFiles(folder),
                 names({"2023-01-31", "2023-02-28", "2023-03-31", "2023-04-30", "2023-05-31",
                        "2023-06-30", "2023-07-31", "2023-08-31", "2023-09-30", "2023-10-31",
                        "2023-11-30", "2023-12-10", "2023-12-17", "2023-12-24", "2023-12-25",
                        "2023-12-26", "2023-12-27", "2023-12-28", "2023-12-29", "2023-12-30",
                        "2023-12-31"}));
        // Everything in the folder except the dated backups must be exactly the decoys plus the
        // folder with a backup's name. The stale partial copy must be gone.
        QStringList others = folderEntries(folder);
        for (const QString& name : dailyFiles(folder))
            others.removeOne(name);
        QStringList expected = decoys + QStringList{"SK-2022-06-15.bak"};
        expected.sort();
        QCOMPARE(others, expected);
        for (const QString& name : decoys)
            QCOMPARE(sk::test::readFile(QDir(folder).filePath(name)), name.toUtf8());
        // The last one holds the last write.
        QCOMPARE(querySql(QDir(folder).filePath("SK-2023-12-31.bak"),
                          "SELECT count(*) FROM VisitorParking"),
                 QStringList{QString::number(writes)});
    }

    // Every time is relative to T, and "today" is 2024-05-10 in the test below. Backup times are
    // in seconds, while the data file's and the log's offsets are in nanoseconds.
    void whenABackupIsDue_data()
    {
        QTest::addColumn<QStringList>("backupNames");
        QTest::addColumn<QList<qint64>>("backupTimes"); // their time stamps, s from T
        QTest::addColumn<qint64>("dataOffsetNs");       // the data file's stamp from T
        QTest::addColumn<qint64>("walOffsetNs");        // -1: no log
        QTest::addColumn<bool>("due");
        const QList<qint64> at0 = {0};
        QTest::newRow("no backup yet")
            << QStringList{} << QList<qint64>{} << qint64(0) << qint64(-1) << true;
        // Today's backup already exists, so none is due even though the data file is 5 s newer.
        // One backup is made per day.
        QTest::newRow("today's exists, data newer") << QStringList{"SK-2024-05-10.bak"} << at0
                                                    << qint64(5'000'000'000) << qint64(-1) << false;
        // The data file is 1 ns older than yesterday's backup, so nothing changed since it was
        // made.
        QTest::newRow("unchanged since yesterday's")
            << QStringList{"SK-2024-05-09.bak"} << at0 << qint64(-1) << qint64(-1) << false;
        // An equal stamp counts as a change, so ties make a backup due.
        QTest::newRow("written in the very instant it was taken")
            << QStringList{"SK-2024-05-09.bak"} << at0 << qint64(0) << qint64(-1) << true;
        QTest::newRow("written a nanosecond later")
            << QStringList{"SK-2024-05-09.bak"} << at0 << qint64(1) << qint64(-1) << true;
        // By name, the newest is 05-09, stamped T. 05-01 is stamped T+100 s. The data file at T+50
        // s is newer than 05-09's stamp, so a backup is due. Comparing with the newest stamp
        // (05-01) would say it is not due.
        QTest::newRow("compared with the newest by name, not by stamp")
            << QStringList{"SK-2024-05-09.bak", "SK-2024-05-01.bak"} << QList<qint64>{0, 100}
            << qint64(50'000'000'000) << qint64(-1) << true;
        // The data file is older than the backup, but its -wal log is 10 ns newer, and the log's
        // stamp alone makes a backup due.
        QTest::newRow("only a log written since")
            << QStringList{"SK-2024-05-09.bak"} << at0 << qint64(-10) << qint64(10) << true;
        // The .old file is not taken as today's backup, and the data file is 1 ns newer than
        // yesterday's, so a backup is due.
        QTest::newRow("a copy of today's under another name does not count")
            << QStringList{"SK-2024-05-10.bak.old", "SK-2024-05-09.bak"} << QList<qint64>{0, 0}
            << qint64(1) << qint64(-1) << true;
        // A backup dated after today, stamped T, with the data file 1 ns older: no backup is due.
        QTest::newRow("a newer future backup, data unchanged")
            << QStringList{"SK-2024-06-01.bak"} << at0 << qint64(-1) << qint64(-1) << false;
    }
    void whenABackupIsDue()
    {
        QFETCH(QStringList, backupNames);
        QFETCH(QList<qint64>, backupTimes);
        QFETCH(qint64, dataOffsetNs);
        QFETCH(qint64, walOffsetNs);
        QFETCH(bool, due);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString folder = backups::folder();
        QVERIFY(QDir().mkpath(folder));
        // T is 1.7e9 s expressed in nanoseconds, 1.7e18, which fits in a qint64.
        const qint64 t = qint64(1'700'000'000) * 1'000'000'000;
        for (qsizetype i = 0; i < backupNames.size(); ++i) {
            const QString path = QDir(folder).filePath(backupNames[i]);
            QVERIFY(sk::test::writeFile(path, "x"));
            // The row's seconds are scaled to nanoseconds before being added to T.
            QVERIFY(setModifiedNs(path, t + backupTimes[i] * 1'000'000'000));
        }
        QVERIFY(setModifiedNs(env.databasePath(), t + dataOffsetNs));
        // -1 means no log. Otherwise an empty -wal file is created only to carry its stamp.
        if (walOffsetNs >= 0) {
            QVERIFY(sk::test::writeFile(env.databasePath() + "-wal", ""));
            QVERIFY(setModifiedNs(env.databasePath() + "-wal", t + walOffsetNs));
        }
        QCOMPARE(backups::isDue(env.databasePath(), folder, d("2024-05-10")), due);
        // Without a data file there is nothing to back up.
        QVERIFY(QFile::remove(env.databasePath()));
        QVERIFY(!backups::isDue(env.databasePath(), folder, d("2024-05-10")));
    }

    // A backup made, then nothing written: the next day none is due; after a write one is.
    void theBackupsStampIsItsSnapshot()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // Written before the first backup, so the second day's check has a write stamp to compare
        // with the backup's own.
        touchData(1);
        QCOMPARE(backups::makeDailyBackup(d("2024-05-01"), {}).kind, Kind::Made);
        // No write between the backups, so the copy's stamp must not be older than the data
        // file's. Otherwise this call would make a backup again.
        QCOMPARE(backups::makeDailyBackup(d("2024-05-02"), {}).kind, Kind::NotDue);
        touchData(2);
        // After a write, 05-02 has no backup yet, so one is made on the same day that just
        // answered NotDue.
        const backups::Outcome made = backups::makeDailyBackup(d("2024-05-02"), {});
        QCOMPARE(made.kind, Kind::Made);
        QCOMPARE(made.fileName, QStringLiteral("SK-2024-05-02.bak"));
        const QString copy = QDir(backups::folder()).filePath(made.fileName);
        // The copy holds both inserted rows and passes SQLite's integrity check, so it is a
        // complete database.
        QCOMPARE(querySql(copy, "SELECT count(*) FROM VisitorParking"), QStringList{"2"});
        QCOMPARE(querySql(copy, "PRAGMA integrity_check"), QStringList{"ok"});
    }

    // Each fault ends with "failed", the reason told, and no file under a backup's name nor
    // any partial copy left.
    void aFailedBackupLeavesNothing_data()
    {
        // reason is matched as a substring of the failure text. The empty reason of the garbage
        // row matches any text, so only the Failed outcome is checked there.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("copy damaged before its check") << "damage"
                                                       << "the copy failed its check";
        QTest::newRow("copy cut short before its check") << "truncate"
                                                         << "the copy failed its check";
        QTest::newRow("today's name taken by a folder") << "folder"
                                                        << "already exists";
        QTest::newRow("Backups is a file") << "backups-file"
                                           << "cannot be made";
        QTest::newRow("data file not a database") << "garbage"
                                                  << "";
    }
    void aFailedBackupLeavesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // Makes sure a backup is due, so each fault is hit by an actual copy attempt.
        touchData(1);
        const QString folder = backups::folder();
        // The copy options reach the file copy. beforeCheck runs on the partial file after it is
        // written and before the check that decides whether it becomes the backup.
        sk::dbfile::CopyOptions options;
        if (fault == "damage") {
            // Overwrites 12288 bytes starting at offset 4096 with bytes from randomBytes.
            options.beforeCheck = [](const QString& partial) {
                // Page 2 onwards overwritten: the tables' pages are garbage now.
                QFile file(partial);
                QVERIFY(file.open(QIODevice::ReadWrite));
                file.seek(4096);
                file.write(sk::test::randomBytes(4096 * 3, 5));
            };
        } else if (fault == "truncate") {
            options.beforeCheck = [](const QString& partial) {
                // Cuts 100 bytes off the end of the partial copy.
                QVERIFY(QFile::resize(partial, QFileInfo(partial).size() - 100));
            };
        } else if (fault == "folder") {
            // A directory already holds today's name, so the finished copy cannot be given it.
            QVERIFY(QDir().mkpath(QDir(folder).filePath("SK-2024-05-01.bak")));
        } else if (fault == "backups-file") {
            // A plain file sits where the backups folder should be, so the folder cannot be made.
            QVERIFY(sk::test::writeFile(folder, "not a folder"));
        } else if (fault == "garbage") {
            // Replaces the data file with 50000 bytes from randomBytes.
            QVERIFY(sk::test::writeFile(env.databasePath(), sk::test::randomBytes(50000, 3)));
        }
        // When the backups path is not a directory, both snapshots are empty, so the comparison
        // still holds.
        const QStringList before =
            QFileInfo(folder).isDir() ? folderEntries(folder) : QStringList();
        const backups::Outcome outcome =
            backups::makeDailyBackup(d("2024-05-01"), {}, nullptr, options);
        QCOMPARE(outcome.kind, Kind::Failed);
        QVERIFY2(outcome.failure.contains(reason), qPrintable(outcome.failure));
        // The folder must list exactly what it listed before: no partial copy and no new file.
        QCOMPARE(QFileInfo(folder).isDir() ? folderEntries(folder) : QStringList(), before);
        // In the folder case the directory remains under today's name. isFile only rules out a
        // file there.
        QVERIFY(!QFileInfo(QDir(folder).filePath("SK-2024-05-01.bak")).isFile());
    }

    void aBackupStoppedHalfWayLeavesNothing()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // Enough pages that the copy takes many steps.
        QCOMPARE(execSql(env.databasePath(),
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 20000) INSERT INTO VisitorParking (VisitorParkingVehPlateNo, "
                         "VisitorParkingVehMake) SELECT 'P' || i, hex(randomblob(40)) FROM n"),
                 QString());
        // Shared with the stopper thread, which sets it while the copy reads it, hence atomic.
        std::atomic<bool> cancel{false};
        sk::dbfile::CopyOptions options;
        // Few pages per step give many steps, and so many chances to see the flag before the copy
        // ends.
        options.pagesPerStep = 8;
        bool checked = false;
        // The copy must stop before its check. This flag stays false unless the check stage is
        // reached.
        options.beforeCheck = [&](const QString&) { checked = true; };
        // Stopped as soon as the partial copy is there, many steps before its end.
        std::thread stopper([&] {
            // The backups folder may not exist yet, so both conditions are polled every
            // millisecond until a partial file appears.
            while (!QDir(backups::folder()).exists() ||
                   QDir(backups::folder()).entryList({"*.partial-*"}, QDir::Files).isEmpty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            cancel = true;
        });
        const backups::Outcome outcome =
            backups::makeDailyBackup(d("2024-05-01"), {}, &cancel, options);
        // Joined before any assertion, so a failing check cannot leave the thread running.
        stopper.join();
        QVERIFY(!checked);
        QCOMPARE(outcome.kind, Kind::Stopped);
        // The folder exists but is empty: the partial copy was removed and no backup was made.
        QCOMPARE(folderEntries(backups::folder()), QStringList());
    }

    // Another program holds the file for writing: the upgrade is not half-done, the file
    // opens as before, and the next opening upgrades it.
    void anUpgradeThatCannotRunLeavesTheFileAsItWas()
    {
        sk::test::TestEnv env;
        installEarlierFile(env);
        // A second, raw SQLite connection, separate from the program's own, so it can hold the
        // reservation while the program opens the file.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(env.databasePath()).constData(), &other),
                 SQLITE_OK);
        // Reserved for writing: readers may go on, a second writer waits and gives up.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Opening and reading tenants still succeeds while the upgrade cannot take the write lock.
        // The empty file has no tenants.
        db::openConnection();
        db::openTenantRecordset(sk::fields::AllTenantsByLastName, sk::Recordset::CommandType::Text);
        QCOMPARE(db::rsTenant->recordCount(), 0);
        db::CloseDatabase();
        // The building's settings read as the defaults meanwhile.
        QCOMPARE(backups::readRetention(db::BuildingSettings::read()), backups::Retention());
        // Rolling back releases the reservation, so a later opening can write again.
        QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        // None of the three objects exists, so no part of the upgrade was applied.
        QCOMPARE(schemaObjects(env.databasePath()), QString());
        // The next opening's first read tries again.
        db::openConnection();
        db::openTenantRecordset(sk::fields::AllTenantsByLastName, sk::Recordset::CommandType::Text);
        db::CloseDatabase();
        QCOMPARE(schemaObjects(env.databasePath()),
                 QStringLiteral("BuildingSettings TenantSuiteNoUniqueOnInsert "
                                "TenantSuiteNoUniqueOnUpdate"));
    }

    void buildingSettingsRoundTrip_data()
    {
        // An empty string means no row is stored. Values that are negative, too large, non-numeric
        // or fractional fall back to the default 7, and blanks around a number are ignored.
        QTest::addColumn<QString>("stored"); // "" for none
        QTest::addColumn<int>("read");
        QTest::newRow("none stored") << "" << 7;
        QTest::newRow("a number") << "3" << 3;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("blanks around") << " 12 " << 12;
        QTest::newRow("negative") << "-1" << 7;
        QTest::newRow("too large") << "1000" << 7;
        QTest::newRow("not a number") << "seven" << 7;
        QTest::newRow("a fraction") << "2.5" << 7;
    }
    void buildingSettingsRoundTrip()
    {
        QFETCH(QString, stored);
        QFETCH(int, read);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        if (!stored.isEmpty())
            QCOMPARE(execSql(env.databasePath(),
                             "INSERT INTO BuildingSettings VALUES ('KeepDailyBackups', '" + stored +
                                 "')"),
                     QString());
        const backups::Retention retention = backups::readRetention(db::BuildingSettings::read());
        // Only the daily count is stored in these rows, so weekly and monthly read as their
        // defaults, 4 and 12.
        QCOMPARE(retention, (backups::Retention{read, 4, 12}));

        // Reads a fresh settings object, changes it, and saves it, then reads it back through a
        // new read.
        db::BuildingSettings settings = db::BuildingSettings::read();
        backups::storeRetention(settings, {1, 2, 3});
        settings.save();
        QCOMPARE(backups::readRetention(db::BuildingSettings::read()),
                 (backups::Retention{1, 2, 3}));
        // Each count is stored as its own named row. Ordering by Name puts Monthly before Weekly,
        // and querySql joins the two columns with |.
        QCOMPARE(
            querySql(env.databasePath(), "SELECT Name, Value FROM BuildingSettings ORDER BY Name"),
            (QStringList{"KeepDailyBackups|1", "KeepMonthlyBackups|3", "KeepWeeklyBackups|2"}));
    }
};

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
