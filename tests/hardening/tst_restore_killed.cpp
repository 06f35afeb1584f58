// A restore killed at random instants, twenty times over: each time SK.mdb is the whole old
// file or the whole new one, never a mixture, and the next restore still works.
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestSql.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>
#include <thread>

using sk::test::execSql;
using sk::test::querySql;
using sk::test::readFile;

namespace {

constexpr int kRuns = 20;

// Tenants marked with `mark`, and enough visits that a restore takes a while.
QString fill(const QString& path, const QString& mark, int tenants)
{
    // Two recursive CTEs: the first inserts `tenants` rows with suites "MARK-1" to "MARK-n" and
    // last name MARK, the second 50000 visits with plates "MARK1" onwards and a 60-character hex
    // make from 30 random bytes, making the file large; callers treat an empty result as success.
    return execSql(path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                        "FROM n WHERE i < %1) INSERT INTO TenantTable "
                                        "(TenantSuiteNo, TenantLastName) SELECT '%2-' || i, "
                                        "'%2' FROM n;"
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                        "FROM n WHERE i < 50000) INSERT INTO VisitorParking "
                                        "(VisitorParkingDate, VisitorParkingVehPlateNo, "
                                        "VisitorParkingVehMake) SELECT '2024-01-01', '%2' || i, "
                                        "hex(randomblob(30)) FROM n")
                             .arg(tenants)
                             .arg(mark));
}

QStringList content(const QString& path)
{
    // One row: tenant count, lowest and highest suite, visit count. Suites compare as text, so for
    // the 500 OLD tenants the range runs from "OLD-1" to "OLD-99", not "OLD-500".
    return querySql(path, "SELECT count(*), min(TenantSuiteNo), max(TenantSuiteNo), "
                          "(SELECT count(*) FROM VisitorParking) FROM TenantTable");
}

} // namespace

class TestRestoreKilled : public QObject {
    Q_OBJECT

private slots:
    void killedTwentyTimesNeverMixes()
    {
        const quint32 seed = sk::test::testSeed();
        const QByteArray context = "seed " + QByteArray::number(seed);
        QRandomGenerator random(seed);

        sk::test::TestEnv env;
        const QString data = env.databasePath();
        const QString backup = env.programFolder() + "/new.bak";
        env.installEmptyDatabase();
        // 700 tenants against 500 below, so the two files' contents can never coincide.
        QCOMPARE(fill(data, "NEW", 700), QString());
        // The NEW file becomes the backup, and a fresh data file is filled with OLD.
        QVERIFY(QFile::rename(data, backup));
        env.installEmptyDatabase();
        QCOMPARE(fill(data, "OLD", 500), QString());
        const QByteArray oldBytes = readFile(data);
        const QStringList oldContent = content(data);
        const QStringList newContent = content(backup);
        // If both contents matched, a mixture could not be told from either file.
        QVERIFY(oldContent != newContent);

        auto restore = [&](QProcess& process) {
            // The process is started and only its start is awaited; each caller decides whether to
            // wait or kill.
            process.start(SK_CLI, {"restore", backup, "--data", data});
            return process.waitForStarted(10000);
        };
        // One whole restore first, for how long it takes.
        QElapsedTimer timer;
        timer.start();
        {
            QProcess whole;
            QVERIFY(restore(whole));
            QVERIFY(whole.waitForFinished(60000));
            QVERIFY2(whole.exitCode() == 0, whole.readAllStandardError().constData());
        }
        // The whole restore's time in milliseconds, which scales the random kill delay below.
        const qint64 duration = timer.elapsed();
        QCOMPARE(content(data), newContent);

        int keptOld = 0, gotNew = 0, killedMidWay = 0;
        for (int run = 0; run < kRuns; ++run) {
            // Every run starts again from the old file, so each restore replaces the same content.
            QVERIFY(sk::test::writeFile(data, oldBytes));
            // Milliseconds times 1100 gives microseconds up to 1.1 times the measured run; a 800
            // ms restore gives delays below 880000 µs, so some kills land after the restore has
            // ended.
            const auto delay = std::chrono::microseconds(random.bounded(qint64(duration * 1100)));
            QProcess process;
            QVERIFY2(restore(process), context);
            std::this_thread::sleep_for(delay);
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY2(process.waitForFinished(10000), context);
            // Only a process still running when the signal arrives ends with CrashExit; one that
            // had finished exits normally and is not counted.
            killedMidWay += process.exitStatus() == QProcess::CrashExit;

            // No rollback journal may be left, whichever file survived.
            QVERIFY2(!QFile::exists(data + "-journal"), context);
            // Identical bytes mean the old file was never replaced; anything else must be the
            // complete new file.
            if (readFile(data) == oldBytes) {
                ++keptOld;
                continue;
            }
            QCOMPARE(querySql(data, "PRAGMA integrity_check"), QStringList{"ok"});
            QVERIFY2(content(data) == newContent,
                     qPrintable(context + ": a mixture: " + content(data).join(u' ')));
            ++gotNew;
        }
        qInfo("restore of %lld ms killed %d times: %d left the old file, %d the new one; %d "
              "kills came before the restore ended",
              duration, kRuns, keptOld, gotNew, killedMidWay);

        // The pieces the killed runs left beside the data file do not stop the next one, and
        // are gone after it.
        QVERIFY(sk::test::writeFile(data, oldBytes));
        QProcess last;
        QVERIFY(restore(last));
        QVERIFY(last.waitForFinished(60000));
        QVERIFY2(last.exitCode() == 0, last.readAllStandardError().constData());
        QCOMPARE(content(data), newContent);
        // After a successful restore no "SK.mdb.partial-*" piece from the killed runs may remain
        // in the folder.
        QCOMPARE(QDir(env.programFolder()).entryList({"SK.mdb.partial-*"}, QDir::Files),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRestoreKilled)
#include "tst_restore_killed.moc"
