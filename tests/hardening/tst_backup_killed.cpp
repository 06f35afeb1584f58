// The program killed while its automatic backup of a file with 1,000,000 visits runs: the
// data file is untouched, no file is left under a backup's name but a whole one, and the next
// start cleans up and makes the backup.
#include "TestFiles.h"
#include "TestSql.h"

#include "data/Backups.h"
#include "data/Database.h"
#include "platform/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <thread>

using sk::test::querySql;

namespace {

// Each pass starts the program and kills it while its backup runs, so with two passes the killed
// state is met twice before the clean start at the end.
constexpr int kKills = 2;

// A file that cannot be opened or read yields the fixed marker instead of a hash, so comparing it
// with the hash of a readable file fails.
QByteArray hashOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return "<unreadable>";
    return hash.result().toHex();
}

// The benchmark's shared file when SK_BENCH_DATA_DIR names its folder; else one generated
// once into the build folder. Only ever copied from.
QString largeFile()
{
    // The QDir is built from an empty name when the variable is unset, but it is only used under
    // the check below.
    const QDir shared(qEnvironmentVariable("SK_BENCH_DATA_DIR"));
    if (qEnvironmentVariableIsSet("SK_BENCH_DATA_DIR")) {
        // The pattern holds the generator's parameters as the name begins, so any file made with
        // them matches; the first of several matches is taken.
        const QStringList found = shared.entryList({"sk-t10000-v1000000-s7-*.mdb"}, QDir::Files);
        if (!found.isEmpty())
            return shared.filePath(found.first());
    }
    const QString made = QStringLiteral(SK_BINARY_DIR "/test-data/sk-t10000-v1000000-s7.mdb");
    if (QFile::exists(made))
        return made;
    // The generator writes under a ".new" name that is renamed only after it exits with code 0, so
    // a file under the final name is complete and later runs reuse it.
    QDir().mkpath(QFileInfo(made).absolutePath());
    QProcess gen;
    gen.start(SK_GENDATA,
              {"--tenants", "10000", "--visits", "1000000", "--seed", "7", "--out", made + ".new"});
    // Any failure stops the whole test run, since every later step copies this file; the generator
    // gets four minutes.
    if (!gen.waitForFinished(240000) || gen.exitCode() != 0 || !QFile::rename(made + ".new", made))
        qFatal("sk_gendata failed: %s", gen.readAllStandardError().constData());
    // Removes a ".info" file next to the temporary output name if one is there; QFile::remove
    // returns false, and nothing else happens, when there is none.
    QFile::remove(made + ".new.info");
    return made;
}

// Finished backups; partialsIn below lists copies still being written, so either one shows that a
// backup has begun.
QStringList backupsIn(const QString& folder)
{
    return QDir(folder).entryList({"SK-*.bak"}, QDir::Files);
}

QStringList partialsIn(const QString& folder)
{
    return QDir(folder).entryList({"*.partial-*"}, QDir::Files);
}

} // namespace

class TestBackupKilled : public QObject {
    Q_OBJECT

private slots:
    // The seed picks each kill instant, and testSeed lets a failing run be repeated.
    void killedDuringTheAutomaticBackup()
    {
        const quint32 seed = sk::test::testSeed();
        QRandomGenerator random(seed);

        QTemporaryDir home;
        const QDir program(home.filePath("prog"));
        QVERIFY(QDir().mkpath(program.path()));
        QVERIFY(QDir().mkpath(home.filePath("config")));
        QVERIFY(QDir().mkpath(home.filePath("runtime")));
        // The settings file sits where XDG_CONFIG_HOME points the started program below; the
        // spaces in the key are written as %20, the way QSettings escapes them.
        QVERIFY(sk::test::writeFile(home.filePath("config/Stallkeeper.ini"),
                                    "[Options]\nShow%20Tips%20at%20Startup=0\n"));
        QVERIFY(QFile::copy(SK_EXECUTABLE, program.filePath("Stallkeeper")));
        const QString data = program.filePath("SK.mdb");
        QVERIFY(QFile::copy(largeFile(), data));
        QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner));
        // Brought up to date first, so that the program itself never needs to write it.
        sk::setApplicationFolderForTesting(program.path());
        // Opening the connection brings the copied file up to date, and the handles are closed
        // before the hash is taken, so later runs of the program compare against the file as it
        // stands after that.
        sk::db::openConnection();
        sk::db::CloseDatabase();
        sk::Connection::closeKeptHandles();
        const QByteArray dataHash = hashOf(data);
        const QString folder = program.filePath("Backups");
        const QString today = sk::backups::dailyName(QDate::currentDate());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        // Each start gets the private config and runtime folders; its stderr goes to the test's
        // output, and the call returns false when the program has not started within 10 s.
        auto start = [&](QProcess& process) {
            process.setProcessEnvironment(environment);
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(program.filePath("Stallkeeper"), {});
            return process.waitForStarted(10000);
        };
        // Polls about once a millisecond; the condition is tested before the elapsed time, so it
        // is checked at least once, and with 60000 the wait gives up just over a minute after it
        // began.
        auto waitFor = [](const std::function<bool()>& condition, int ms) {
            QElapsedTimer waited;
            waited.start();
            while (!condition()) {
                if (waited.elapsed() > ms)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return true;
        };

        int whole = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            QProcess process;
            QVERIFY(start(process));
            // Once the copy is under way, at a random instant of it or of its check.
            QVERIFY2(
                waitFor(
                    [&] { return !partialsIn(folder).isEmpty() || !backupsIn(folder).isEmpty(); },
                    60000),
                "no backup was begun");
            // 0 to 1999 ms after the first backup file appeared, which can fall during the copy or
            // after the backup got its final name.
            std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(2000)));
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(10000));

            QCOMPARE(hashOf(data), dataHash);
            const QStringList made = backupsIn(folder);
            // No finished backup means the kill came while the copy still had its partial name;
            // the pass then makes no further checks.
            if (made.isEmpty())
                continue;
            // Killed after the backup took its name: it is whole.
            QCOMPARE(made, QStringList{today});
            // quick_check returns the single row "ok" only when the backup's structure is sound.
            QCOMPARE(querySql(program.filePath("Backups/" + today), "PRAGMA quick_check"),
                     QStringList{"ok"});
            ++whole;
            // Removed so the next pass starts with no finished backup; otherwise the wait for a
            // backup would be met at once by this one.
            QVERIFY(QFile::remove(program.filePath("Backups/" + today)));
        }
        qInfo("%d kills, %d of them after the backup was complete", kKills, whole);

        // The next start removes what the killed ones left and makes the day's backup.
        QProcess process;
        QVERIFY(start(process));
        // Succeeds only once a finished backup exists and no partial file is left; if the wait
        // times out, the folder's listing becomes the failure message.
        QVERIFY2(
            waitFor([&] { return !backupsIn(folder).isEmpty() && partialsIn(folder).isEmpty(); },
                    120000),
            qPrintable(QDir(folder).entryList(QDir::Files).join(u' ')));
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(10000));
        // Exactly one file, so every partial from the killed passes is gone and no second backup
        // was made.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{today});
        const QString backup = program.filePath("Backups/" + today);
        QCOMPARE(querySql(backup, "PRAGMA quick_check"), QStringList{"ok"});
        // Both counts come back as one row joined by "|", and must equal the generator's 10000
        // tenants and 1,000,000 visits.
        QCOMPARE(querySql(backup, "SELECT (SELECT count(*) FROM TenantTable), count(*) FROM "
                                  "VisitorParking"),
                 QStringList{"10000|1000000"});
        QCOMPARE(hashOf(data), dataHash);
    }
};

// No GUI object is needed in the test process itself; the program under test runs as a separate
// process.
QTEST_GUILESS_MAIN(TestBackupKilled)
#include "tst_backup_killed.moc"
