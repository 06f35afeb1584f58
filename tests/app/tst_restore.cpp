// Restore Data and the program's hold on its data file: the backups listed, a backup that
// fails verification, the question and its answers, every screen on the restored data at
// once, the lock other programs see, and the automatic backup told in the status bar.
#include "ScreenUse.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestSql.h"

#include "app/DataFileHold.h"
#include "app/frmMain.h"
#include "app/frmRestore.h"
#include "data/Backups.h"
#include "data/Database.h"
#include "platform/FileDialog.h"
#include "platform/FileLock.h"
#include "platform/MessageBox.h"
#include "platform/ReportPreview.h"
#include "visitors/VisitorCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTreeWidget>

using sk::MessageBox;
namespace backups = sk::backups;
using sk::test::execSql;
using sk::test::folderEntries;
using sk::test::querySql;
using sk::test::readFile;

namespace {

// A data file of its own: the probe tenant and visit, and `extra` more tenants.
QString makeDataFile(sk::test::TestEnv& env, const QString& path, int extra)
{
    // Moves the real data file aside, builds a fresh database at the real path with the probe data
    // and `extra` more tenants, renames it to `path`, then moves the real file back. Returns an
    // empty string on success, otherwise the first step that failed.
    const QString real = env.databasePath();
    const QString aside = real + ".aside";
    if (QFile::exists(real) && !QFile::rename(real, aside))
        return "cannot move the data file aside";
    env.installEmptyDatabase();
    sk::test::storeProbeData();
    QString error;
    // The recursive query makes rows numbered 1 to extra, inserted as suites X1, X2 and so on. For
    // example, extra 9 plus the probe tenant gives the 10 tenants that restoreAsksAndReplaces
    // counts.
    if (extra > 0)
        error = execSql(real, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                             "SELECT i + 1 FROM n WHERE i < %1) INSERT INTO "
                                             "TenantTable (TenantSuiteNo, TenantLastName) "
                                             "SELECT 'X' || i, 'Extra' FROM n")
                                  .arg(extra));
    // Closes the connections the code keeps open, so that the file is not in use when it is
    // renamed.
    sk::Connection::closeKeptHandles();
    if (error.isEmpty() && path != real && !QFile::rename(real, path))
        error = "cannot rename " + path;
    // Runs even when an earlier step failed, so the real data file goes back in place either way.
    if (QFile::exists(aside) && !QFile::rename(aside, real))
        error = "cannot move the data file back";
    return error;
}

// The texts of the message boxes shown so far, in order.
QStringList texts()
{
    return sk::test::detail::messages();
}

QTreeWidget* list(frmRestore& dialog)
{
    return dialog.findChild<QTreeWidget*>("lstBackups");
}

} // namespace

class TestRestore : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, so no test leaves a database open for the next one.
    void cleanup() { sk::db::CloseDatabase(); }

    // The backup list is ordered by file modification stamp, newest first, whatever the names say.
    // A file that is not a database is listed as "not usable", and notes.txt is left out. The
    // columns are date, size, tenants, visits and file name.
    void backupsListedNewestFirst()
    {
        sk::test::TestEnv env;
        QCOMPARE(makeDataFile(env, env.databasePath(), 0), QString());
        const QDir folder(backups::folder());
        QVERIFY(QDir().mkpath(folder.path()));
        // Stamps are in nanoseconds: milliseconds times 1,000,000, and a day is 86,400 times 10^9.
        const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
        const qint64 day = qint64(86400) * 1000000000;
        // Stamps, not names, decide the order.
        struct Made {
            QString name;
            int extra;
            qint64 stamp;
        };
        // The stamps are now, now minus a day and now minus two days, and broken.bak gets now
        // minus three days, which gives the expected row order. Tenant counts are extra plus the
        // probe tenant: 1, 6 and 3.
        for (const Made& m :
             {Made{"SK-2024-05-03.bak", 2, now - 2 * day}, Made{"SK-2024-05-01.bak", 5, now - day},
              Made{"SK-before-restore-2024-05-02-101010.bak", 0, now}}) {
            QCOMPARE(makeDataFile(env, folder.filePath(m.name), m.extra), QString());
            QVERIFY(sk::test::setModifiedNs(folder.filePath(m.name), m.stamp));
        }
        QVERIFY(sk::test::writeFile(folder.filePath("broken.bak"), "not a database"));
        QVERIFY(sk::test::setModifiedNs(folder.filePath("broken.bak"), now - 3 * day));
        QVERIFY(sk::test::writeFile(folder.filePath("notes.txt"), "not listed"));

        frmRestore dialog([](const QString&, const QString&) { return QString(); });
        dialog.load();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Restore Data"));
        QTreeWidget* rows = list(dialog);
        QCOMPARE(rows->topLevelItemCount(), 4);
        QStringList files, tenants, visits;
        for (int i = 0; i < rows->topLevelItemCount(); ++i) {
            files.append(rows->topLevelItem(i)->text(4));
            tenants.append(rows->topLevelItem(i)->text(2));
            visits.append(rows->topLevelItem(i)->text(3));
        }
        QCOMPARE(files, (QStringList{"SK-before-restore-2024-05-02-101010.bak", "SK-2024-05-01.bak",
                                     "SK-2024-05-03.bak", "broken.bak"}));
        QCOMPARE(tenants, (QStringList{"1", "6", "3", "not usable"}));
        QCOMPARE(visits, (QStringList{"1", "1", "1", ""}));
        const QLocale locale;
        // The date column is the modification stamp converted back to milliseconds and shown in
        // the locale's short format.
        QCOMPARE(rows->topLevelItem(1)->text(0),
                 locale.toString(QDateTime::fromMSecsSinceEpoch((now - day) / 1000000),
                                 QLocale::ShortFormat));
        QCOMPARE(rows->topLevelItem(1)->text(1),
                 locale.formattedDataSize(QFileInfo(folder.filePath("SK-2024-05-01.bak")).size()));
        // The newest row starts selected, so Restore is enabled.
        QCOMPARE(rows->currentItem(), rows->topLevelItem(0));
        QVERIFY(dialog.findChild<QPushButton*>("cmdRestore")->isEnabled());

        // An empty folder: nothing to restore but another file.
        QVERIFY(QDir(folder).removeRecursively());
        dialog.load();
        QCOMPARE(rows->topLevelItemCount(), 0);
        QVERIFY(!dialog.findChild<QPushButton*>("cmdRestore")->isEnabled());
        QVERIFY(dialog.findChild<QPushButton*>("cmdOtherFile")->isEnabled());
    }

    // Each row gives the kind of backup, the answer queued for the question, and whether
    // restoreFrom should report success.
    void restoreAsksAndReplaces_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<MessageBox::Button>("answer");
        QTest::addColumn<bool>("restored");
        QTest::newRow("a usable backup, Yes") << "usable" << MessageBox::Button::Yes << true;
        QTest::newRow("a usable backup, No") << "usable" << MessageBox::Button::No << false;
        QTest::newRow("not a database") << "garbage" << MessageBox::Button::Yes << false;
        QTest::newRow("another program's database")
            << "foreign" << MessageBox::Button::Yes << false;
        QTest::newRow("damaged inside") << "damaged" << MessageBox::Button::Yes << false;
        QTest::newRow("cut short") << "cut" << MessageBox::Button::Yes << false;
        QTest::newRow("gone before Restore") << "missing" << MessageBox::Button::Yes << false;
    }
    // An unusable backup gets one Critical box and no question, and leaves the data file unchanged
    // with no safety copy made. A usable one is asked about, with No as the default. No changes
    // nothing. Yes replaces the data, keeps the old data under the name given in the question, and
    // leaves the backup as it was.
    void restoreAsksAndReplaces()
    {
        QFETCH(QString, backup);
        QFETCH(MessageBox::Button, answer);
        QFETCH(bool, restored);
        sk::test::TestEnv env;
        QCOMPARE(makeDataFile(env, env.databasePath(), 0), QString());
        const QString path = env.programFolder() + "/chosen.bak";
        // These three start as a valid file with 10 tenants; damaged and cut are spoiled
        // afterwards. For "missing", nothing is ever written at `path`.
        if (backup == "usable" || backup == "damaged" || backup == "cut")
            QCOMPARE(makeDataFile(env, path, 9), QString());
        if (backup == "garbage")
            QVERIFY(sk::test::writeFile(path, sk::test::randomBytes(30000, 9)));
        if (backup == "foreign")
            QCOMPARE(execSql(path, "CREATE TABLE TenantTable (TenantSuiteNo)"), QString());
        if (backup == "damaged")
            QVERIFY(sk::test::damageRootPage(path, "TenantByLastName"));
        // Shortens the file by 4096 + 10 bytes.
        if (backup == "cut")
            QVERIFY(QFile::resize(path, QFileInfo(path).size() - 4096 - 10));
        const QByteArray oldData = readFile(env.databasePath());
        const QByteArray chosen = readFile(path);

        sk::DataFileHold hold;
        frmRestore dialog(
            [&](const QString& b, const QString& s) { return hold.replaceData(b, s); });
        dialog.load();
        MessageBox::clearShown();
        // The queued answer goes to the next box that asks a question.
        MessageBox::queueAnswer(answer);
        QCOMPARE(dialog.restoreFrom(path), restored);

        const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
        const QStringList safety = QDir(backups::folder()).entryList({"SK-before-restore-*"});
        if (backup != "usable") {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].text.startsWith("chosen.bak is not a usable Stallkeeper backup: "),
                     qPrintable(shown[0].text));
            QCOMPARE(shown[0].icon, MessageBox::Icon::Critical);
            QCOMPARE(readFile(env.databasePath()), oldData);
            QVERIFY(safety.isEmpty());
            return;
        }
        QVERIFY(shown.size() >= 1);
        QCOMPARE(shown[0].icon, MessageBox::Icon::Question);
        QCOMPARE(shown[0].buttons, MessageBox::Buttons::YesNo);
        QCOMPARE(shown[0].defaultButton, MessageBox::Button::No);
        // The safety copy's name carries a date and a six-digit time. It is captured so the file
        // that appears in the folder can be checked against the name the question gave.
        const QRegularExpression question(
            "^Replace the current data with the backup chosen\\.bak\\? The current data will be "
            "kept as (SK-before-restore-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.bak)\\.$");
        const QRegularExpressionMatch match = question.match(shown[0].text);
        QVERIFY2(match.hasMatch(), qPrintable(shown[0].text));
        if (!restored) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(readFile(env.databasePath()), oldData);
            QVERIFY(safety.isEmpty());
            QVERIFY(dialog.result() != QDialog::Accepted);
            return;
        }
        QCOMPARE(texts().value(1), QStringLiteral("The data was restored from chosen.bak."));
        QCOMPARE(shown[1].icon, MessageBox::Icon::Information);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(safety, QStringList{match.captured(1)});
        QCOMPARE(readFile(QDir(backups::folder()).filePath(safety[0])), oldData);
        QCOMPARE(querySql(env.databasePath(), "SELECT count(*) FROM TenantTable"),
                 QStringList{"10"});
        QCOMPARE(readFile(path), chosen); // the backup itself is untouched
        // After a restore, the program folder holds only these entries, with no temporary files
        // left behind.
        QCOMPARE(folderEntries(env.programFolder()),
                 (QStringList{"Backups", "SK.mdb", "SK.mdb.lock", "chosen.bak"}));
    }

    // Enter on the list, Esc: the dialog's keys, each acting once.
    void keysOfTheDialog_data()
    {
        // Return on the list restores the selected backup: the question, then the confirmation.
        // Esc rejects without asking anything.
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("asked"); // the messages' first words
        QTest::addColumn<int>("result");
        QTest::newRow("Enter restores the selected backup")
            << int(Qt::Key_Return) << QStringList{"Replace", "The data was restored"}
            << int(QDialog::Accepted);
        QTest::newRow("Esc cancels")
            << int(Qt::Key_Escape) << QStringList{} << int(QDialog::Rejected);
    }
    void keysOfTheDialog()
    {
        QFETCH(int, key);
        QFETCH(QStringList, asked);
        QFETCH(int, result);
        sk::test::TestEnv env;
        QCOMPARE(makeDataFile(env, env.databasePath(), 0), QString());
        QVERIFY(QDir().mkpath(backups::folder()));
        QCOMPARE(makeDataFile(env, QDir(backups::folder()).filePath("SK-2024-05-01.bak"), 2),
                 QString());
        int replaced = 0;
        frmRestore dialog([&](const QString& b, const QString& s) {
            ++replaced;
            return backups::restore(b, s);
        });
        dialog.load();
        QVERIFY(sk::test::showActive(&dialog));
        MessageBox::clearShown();
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        QTest::keyClick(list(dialog), Qt::Key(key));
        QStringList shown;
        for (const QString& text : texts())
            shown.append(text.section(u' ', 0, text.startsWith("The data") ? 3 : 0));
        QCOMPARE(shown, asked);
        // The replace callback runs exactly once for Enter and never for Esc.
        QCOMPARE(replaced, asked.isEmpty() ? 0 : 1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
    }

    // In the Other File chooser, Cancel shows nothing. A chosen file goes through the same
    // question and restore as a listed backup. The chooser is titled Restore Data and filters on
    // *.bak. Four extra tenants plus the probe tenant give 5.
    void otherFileGoesTheSameWay()
    {
        sk::test::TestEnv env;
        QCOMPARE(makeDataFile(env, env.databasePath(), 0), QString());
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath("usb.bak");
        QCOMPARE(makeDataFile(env, path, 4), QString());
        frmRestore dialog(
            [](const QString& b, const QString& s) { return backups::restore(b, s); });
        dialog.load();
        sk::FileDialog::queueAnswer(std::nullopt); // Cancel: nothing happens
        dialog.findChild<QPushButton*>("cmdOtherFile")->click();
        QCOMPARE(texts(), QStringList());
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        sk::FileDialog::queueAnswer(path);
        dialog.findChild<QPushButton*>("cmdOtherFile")->click();
        const QList<sk::FileDialog::OpenOptions> choosers = sk::FileDialog::shownOpenDialogs();
        QCOMPARE(choosers.size(), 2);
        QCOMPARE(choosers[0].title, QStringLiteral("Restore Data"));
        QCOMPARE(choosers[0].filterPattern, QStringLiteral("*.bak"));
        QCOMPARE(texts().value(1), QStringLiteral("The data was restored from usb.bak."));
        QCOMPARE(querySql(env.databasePath(), "SELECT count(*) FROM TenantTable"),
                 QStringList{"5"});
    }

    // With every screen used and a report window open on the old file, a restore: the old
    // file is let go, and at once every screen works on the restored one.
    void everyScreenWorksOnTheRestoredDataAtOnce()
    {
        sk::test::TestEnv env;
        QCOMPARE(makeDataFile(env, env.databasePath(), 0), QString());
        const QString path = env.programFolder() + "/two.bak";
        QCOMPARE(makeDataFile(env, path, 1), QString());
        // The old file: its one tenant and the one Add Tenant stores.
        const QList<sk::test::ScreenUse> before = sk::test::useEveryScreen(env);
        // Index 1 is the tenant screen. Its "1 of 2" counts the old file's tenant and the one Add
        // Tenant stored.
        QVERIFY2(before[1].shown.startsWith("Tenant Record: 1 of 2 "),
                 sk::test::describe(before).constData());
        sk::commands::showTenantReport(nullptr);
        QVERIFY(sk::test::detail::openReport("drTenant"));

        sk::DataFileHold hold;
        frmRestore dialog(
            [&](const QString& b, const QString& s) { return hold.replaceData(b, s); });
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        QVERIFY(dialog.restoreFrom(path));
        // The report window that was open on the old file is gone after the restore.
        QVERIFY(!sk::test::detail::openReport("drTenant"));

        const QList<sk::test::ScreenUse> after = sk::test::useEveryScreen(env);
        const QByteArray all = sk::test::describe(after);
        for (const sk::test::ScreenUse& use : after) {
            // Every screen opens on the restored file except IsPlateRegistered, and no message
            // reports an error.
            QVERIFY2(use.opened || use.screen == "IsPlateRegistered", all.constData());
            for (const QString& message : use.messages)
                QVERIFY2(!message.contains("Error Code") && !message.contains("Could not"),
                         all.constData());
        }
        // The backup's two tenants and the one just added; what the screens did to the old
        // file is not there.
        QCOMPARE(after[0].shown, QStringLiteral("added"));
        QVERIFY2(after[1].shown.startsWith("Tenant Record: 1 of 3 "), all.constData());
        QCOMPARE(querySql(env.databasePath(),
                          "SELECT group_concat(TenantSuiteNo, ' ') FROM (SELECT TenantSuiteNo "
                          "FROM TenantTable ORDER BY TenantSuiteNo)"),
                 QStringList{"909 X1"}); // the browser's delete took the first by last name
    }

    // While the hold is kept, another lock on the same path cannot be taken exclusively. The
    // program's own replaceData still succeeds and keeps the hold. Once another party holds a
    // shared lock too, replaceData refuses with a message and leaves both the data file and the
    // hold unchanged.
    void theHoldKeepsOtherRestoresOut()
    {
        sk::test::TestEnv env;
        QCOMPARE(makeDataFile(env, env.databasePath(), 0), QString());
        const QString path = env.programFolder() + "/b.bak";
        QCOMPARE(makeDataFile(env, path, 2), QString());
        sk::DataFileHold hold;
        hold.hold();
        QVERIFY(hold.isHeld());
        sk::FileLock other(backups::lockPath());
        QCOMPARE(other.tryLock(sk::FileLock::Mode::Exclusive), sk::FileLock::Result::Busy);
        // The program's own restore goes ahead, and holds the file again after it.
        QCOMPARE(hold.replaceData(path, "SK-before-restore-1.bak"), QString());
        QVERIFY(hold.isHeld());
        QCOMPARE(other.tryLock(sk::FileLock::Mode::Exclusive), sk::FileLock::Result::Busy);
        // A second copy of the program (another user's) holds it too: then no restore.
        QCOMPARE(other.tryLock(sk::FileLock::Mode::Shared), sk::FileLock::Result::Locked);
        const QByteArray current = readFile(env.databasePath());
        QCOMPARE(hold.replaceData(path, "SK-before-restore-2.bak"),
                 QStringLiteral("another program is using the data file"));
        QCOMPARE(readFile(env.databasePath()), current);
        QVERIFY(hold.isHeld());
    }

    void automaticBackupToldInTheStatusBar_data()
    {
        QTest::addColumn<bool>("fault");
        QTest::newRow("made") << false;
        QTest::newRow("failed") << true;
    }
    // The outcome of the automatic backup is told only in the status bar, never in a box. In the
    // failing case, the beforeCheck hook cuts the partial copy to 1000 bytes before it is checked,
    // so the check fails and the folder is left empty.
    void automaticBackupToldInTheStatusBar()
    {
        QFETCH(bool, fault);
        sk::test::TestEnv env;
        QCOMPARE(makeDataFile(env, env.databasePath(), 3), QString());
        frmMain window;
        if (fault) {
            sk::dbfile::CopyOptions options;
            options.beforeCheck = [](const QString& partial) { QFile::resize(partial, 1000); };
            window.dataFile().setCopyOptionsForTesting(options);
        }
        QSignalSpy finished(&window.dataFile(), &sk::DataFileHold::automaticBackupFinished);
        MessageBox::clearShown();
        // The date passed here names the backup file, SK-2024-05-01.bak.
        window.dataFile().startAutomaticBackup(QDate(2024, 5, 1));
        QVERIFY(window.dataFile().automaticBackupRunning());
        // Waits up to 60 seconds for the finished signal.
        QVERIFY(finished.wait(60000));
        QVERIFY(!window.dataFile().automaticBackupRunning());
        const QString message = window.statusBar()->currentMessage();
        if (fault) {
            QVERIFY2(message.startsWith("The automatic backup failed: the copy failed its check: "),
                     qPrintable(message));
            QCOMPARE(folderEntries(backups::folder()), QStringList());
        } else {
            QCOMPARE(message, QStringLiteral("Backup made: SK-2024-05-01.bak"));
            QCOMPARE(folderEntries(backups::folder()), QStringList{"SK-2024-05-01.bak"});
        }
        QCOMPARE(texts(), QStringList()); // never a box
    }

    // A backup stopped and another started at once: the first is told stopped, the second
    // made, each once, and waiting for the second never waits on the first.
    void aStoppedBackupDoesNotSpeakForTheNextOne()
    {
        sk::test::TestEnv env;
        // 3000 extra tenants and one page per step make the copy slow enough to catch its partial
        // file before the stop.
        QCOMPARE(makeDataFile(env, env.databasePath(), 3000), QString());
        sk::DataFileHold hold;
        QSignalSpy finished(&hold, &sk::DataFileHold::automaticBackupFinished);
        sk::dbfile::CopyOptions slow;
        slow.pagesPerStep = 1;
        hold.setCopyOptionsForTesting(slow);
        hold.startAutomaticBackup(QDate(2024, 5, 1));
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDir(backups::folder()).entryList({"*.partial-*"}, QDir::Files).isEmpty(), 10000);
        hold.stopAutomaticBackup();
        // The second backup runs with default copy options, so it finishes quickly.
        hold.setCopyOptionsForTesting({});
        hold.startAutomaticBackup(QDate(2024, 5, 1));
        QVERIFY(hold.automaticBackupRunning());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
        QTest::qWait(50); // nothing more comes
        QCOMPARE(finished.size(), 2);
        using Kind = backups::Outcome::Kind;
        // The signals arrive in order: first Stopped for the first backup, then Made for the
        // second, and only the finished file is left.
        QCOMPARE(finished[0][0].value<backups::Outcome>().kind, Kind::Stopped);
        QCOMPARE(finished[1][0].value<backups::Outcome>().kind, Kind::Made);
        QVERIFY(!hold.automaticBackupRunning());
        QCOMPARE(folderEntries(backups::folder()), QStringList{"SK-2024-05-01.bak"});
    }

    // Closing the program while a backup runs stops it and leaves nothing half-made.
    void closingStopsARunningBackup()
    {
        sk::test::TestEnv env;
        // 30000 extra tenants at one page per step keep the copy running while the window is
        // destroyed at the end of the block. Afterwards the backups folder is empty, with no
        // partial file left behind.
        QCOMPARE(makeDataFile(env, env.databasePath(), 30000), QString());
        {
            frmMain window;
            sk::dbfile::CopyOptions slow;
            slow.pagesPerStep = 1;
            window.dataFile().setCopyOptionsForTesting(slow);
            window.dataFile().startAutomaticBackup(QDate(2024, 5, 1));
            QTRY_VERIFY_WITH_TIMEOUT(
                !QDir(backups::folder()).entryList({"*.partial-*"}, QDir::Files).isEmpty(), 10000);
        }
        QCOMPARE(folderEntries(backups::folder()), QStringList());
    }
};

QTEST_MAIN(TestRestore)
#include "tst_restore.moc"
