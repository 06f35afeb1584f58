/*
 * Drives the main window's Backup Data command end to end and checks the file it leaves, the save
 * dialog it asks for and the message boxes it shows. Each test builds a TestEnv and then a Backup
 * fixture, which writes a random database and loads frmMain. The fixture's run() queues the save
 * dialog's answer and triggers the menu action, and the test checks the results once it returns.
 * Hooks installed with setChunkWriterForTesting see each chunk of the copy and can count,
 * short-write, cancel or throw. The fixture's destructor and cleanup() both clear the hook, so one
 * test's hook is not left for the next. Queued MessageBox answers decide the overwrite question.
 */
#include "TestEnv.h"
#include "TestFiles.h"

#include "app/DataFileHold.h"
#include "app/FileCopy.h"
#include "app/frmMain.h"
#include "data/DataSource.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using sk::MessageBox;

using sk::test::folderEntries;
using sk::test::randomBytes;
using sk::test::readFile;
using sk::test::writeFile;

namespace {

// Pairs each shown message's text with its icon, in the order shown, so a test can compare a whole
// run in one QCOMPARE. A title other than the program's name only logs a warning and does not fail
// the test.
QList<QPair<QString, MessageBox::Icon>> messages()
{
    QList<QPair<QString, MessageBox::Icon>> list;
    for (const MessageBox::Shown& shown : MessageBox::shownMessages()) {
        if (shown.title != QLatin1String("Stallkeeper"))
            qWarning("message titled %s", qPrintable(shown.title));
        list.append({shown.text, shown.icon});
    }
    return list;
}

// Exact texts of the program's closing verdict. The failure text follows each failed or declined
// backup below, except an unexpected exception, whose own text is shown instead.
const QString kDone = QStringLiteral("Backup Completed Successfully");
const QString kFailed = QStringLiteral("Backup Operation Failed");

// A database of a few chunks, so that a copy can be interrupted half-way.
constexpr qsizetype kDatabaseSize = 1024 * 1024 + 4321;

// Fixture for one backup scenario: a random database of kDatabaseSize bytes (seed 7) in the
// program folder, and a loaded main window whose File menu performs the backup.
class Backup {
public:
    // Members are built in declaration order, so window already exists when the body writes the
    // database; load() runs only once the file is in place.
    explicit Backup(sk::test::TestEnv& env) : env(env), folder(env.programFolder())
    {
        database = randomBytes(kDatabaseSize, 7);
        writeFile(env.databasePath(), database);
        window.load(); // the Getting Started notice goes to the default modal script
    }
    // Clears the chunk hook even when a test leaves early on a failed check, since the hook's
    // lambda captures that test's locals.
    ~Backup() { sk::setChunkWriterForTesting(nullptr); }

    // Clears earlier messages first, so shownMessages() holds only this run's messages;
    // std::nullopt as typed answers the save dialog with Cancel. The checks after each call expect
    // the whole backup to be finished when trigger() returns.
    void run(std::optional<QString> typed)
    {
        MessageBox::clearShown();
        sk::FileDialog::queueAnswer(std::move(typed));
        window.findChild<QAction*>("mnuFileBackupDatabase")->trigger();
    }
    // Path of name inside the program folder, where the proposed backup goes.
    QString path(const QString& name) const { return folder.filePath(name); }

    sk::test::TestEnv& env;
    QDir folder;
    QByteArray database;
    frmMain window;
};

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, in addition to the fixture's destructor, so a hook left
    // behind by a failing test is gone before the next one starts.
    void cleanup() { sk::setChunkWriterForTesting(nullptr); }

    // With the data on a server, the data file beside the program is no one's data: the
    // program does not hold it, so nothing keeps a tool from working on it.
    void onAServerTheDesksOwnFileIsNotHeld()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QByteArray serverVariable(sk::db::kServerVariable);
        // The server address points at a socket that does not exist, so the hold is expected to
        // stay off without any server being reachable.
        qputenv(serverVariable, "postgresql:///sk?host=/nonexistent-sk-socket&port=5");
        // Unsets the variable on every exit, including a failed check that returns early, so later
        // tests run without a server.
        const auto unset = qScopeGuard([&] { qunsetenv(serverVariable); });
        // The listing is taken before hold(), so any file the hold creates or removes would show
        // up in the comparison.
        const QStringList before = folderEntries(env.programFolder());
        sk::DataFileHold hold;
        hold.hold();
        QVERIFY(!hold.isHeld());
        QCOMPARE(folderEntries(env.programFolder()), before);
    }

    void proposedNameMakesAnExactCopy()
    {
        sk::test::TestEnv env;
        Backup backup(env);
        // The window is shown and active, so the progress dialog has a visible parent to be modal
        // over.
        QVERIFY(sk::test::showActive(&backup.window));

        // The progress window is up, owned by the main window, while the chunks are written.
        int chunks = 0;
        // Starts true and is ANDed on each chunk, so one chunk written while the dialog is not
        // visible, not parented to the main window or not modal makes it false.
        bool progressShown = true;
        sk::setChunkWriterForTesting([&](QIODevice& out, const char* data, qint64 size) {
            ++chunks;
            auto* progress = backup.window.findChild<QProgressDialog*>("dlgCopyProgress");
            progressShown = progressShown && progress && progress->isVisible() &&
                            progress->parentWidget() == &backup.window && progress->isModal();
            // Passes the write through unchanged, so the copy completes and the content check
            // still holds.
            return out.write(data, size);
        });
        backup.run(QStringLiteral("SK.bak"));

        const QList<sk::FileDialog::SaveOptions> dialogs = sk::FileDialog::shownDialogs();
        // Exactly one save dialog, seeded with the program folder and SK.bak.
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].initialFolder, env.programFolder());
        QCOMPARE(dialogs[0].fileName, QStringLiteral("SK.bak"));
        QCOMPARE(dialogs[0].filterDescription, QStringLiteral("Access Database Backup"));
        QCOMPARE(dialogs[0].filterPattern, QStringLiteral("*.bak"));
        QCOMPARE(dialogs[0].title, QStringLiteral("Stallkeeper Backup"));
        QCOMPARE(dialogs[0].defaultSuffix, QStringLiteral("bak"));
        // The dialog itself does not ask about overwriting; the program asks with its own Yes/No
        // box, as the next test shows.
        QVERIFY(!dialogs[0].confirmOverwrite);

        QCOMPARE(readFile(backup.path("SK.bak")), backup.database);
        QCOMPARE(messages(),
                 (QList<QPair<QString, MessageBox::Icon>>{{kDone, MessageBox::Icon::Information}}));
        // kDatabaseSize is 1,048,576 + 4,321 bytes. With a chunk size that divides a mebibyte and
        // exceeds 4,321, the last chunk is the 4,321-byte remainder, so five calls mean four full
        // chunks of 262,144 bytes and that short one.
        QCOMPARE(chunks, 5);
        QVERIFY(progressShown);
        // The progress dialog is destroyed once run() returns, not merely hidden.
        QVERIFY(!backup.window.findChild<QProgressDialog*>());
        // Only the backup and the database remain, so no temporary file is left beside them.
        QCOMPARE(folderEntries(env.programFolder()), (QStringList{"SK.bak", "SK.mdb"}));
    }

    void anExistingBackupIsReplacedOnlyAfterYes()
    {
        sk::test::TestEnv env;
        Backup backup(env);
        const QByteArray old = randomBytes(5000, 1);
        QVERIFY(writeFile(backup.path("SK.bak"), old));

        // Answering No to the replace question must leave the old backup unchanged byte for byte.
        MessageBox::queueAnswer(MessageBox::Button::No);
        backup.run(QStringLiteral("SK.bak"));
        QCOMPARE(readFile(backup.path("SK.bak")), old);
        const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
        // Two boxes: the Yes/No question naming the file, then the failure verdict.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].icon, MessageBox::Icon::Question);
        QCOMPARE(shown[0].buttons, MessageBox::Buttons::YesNo);
        QVERIFY(shown[0].text.contains("\"SK.bak\" already exists"));
        QVERIFY(shown[0].text.contains("replace"));
        // Nothing was backed up, so nothing may claim success.
        QCOMPARE(shown[1].text, kFailed);
        QCOMPARE(shown[1].icon, MessageBox::Icon::Critical);

        MessageBox::queueAnswer(MessageBox::Button::Yes);
        backup.run(QStringLiteral("SK.bak"));
        QCOMPARE(readFile(backup.path("SK.bak")), backup.database);
        // With Yes there are again two boxes: the question, then kDone.
        QCOMPARE(MessageBox::shownMessages().size(), 2);
        QCOMPARE(MessageBox::shownMessages()[1].text, kDone);
        QCOMPARE(folderEntries(env.programFolder()), (QStringList{"SK.bak", "SK.mdb"}));
    }

    void typedNamesAndOtherFolders()
    {
        sk::test::TestEnv env;
        Backup backup(env);
        // A bare name gets the dialog's default suffix, so Monday becomes Monday.bak in the
        // program folder.
        backup.run(QStringLiteral("Monday"));
        QCOMPARE(readFile(backup.path("Monday.bak")), backup.database);
        // value(0) gives an empty pair when nothing was shown, so the comparison fails instead of
        // reading out of range.
        QCOMPARE(messages().value(0).first, kDone);

        QTemporaryDir elsewhere;
        // A full path into another folder, with a space in the file name, is used as typed.
        backup.run(elsewhere.filePath("office copy.bak"));
        QCOMPARE(readFile(elsewhere.filePath("office copy.bak")), backup.database);
        QCOMPARE(messages().value(0).first, kDone);
    }

    void cancelDoesNothingAtAll()
    {
        sk::test::TestEnv env;
        Backup backup(env);
        bool copied = false;
        sk::setChunkWriterForTesting([&](QIODevice& out, const char* data, qint64 size) {
            copied = true;
            return out.write(data, size);
        });
        // nullopt answers the save dialog with Cancel. The dialog is shown once, and then no box
        // appears, no chunk is written and no file is created.
        backup.run(std::nullopt);
        QCOMPARE(sk::FileDialog::shownDialogs().size(), 1);
        QVERIFY(MessageBox::shownMessages().isEmpty());
        QVERIFY(!copied);
        QCOMPARE(folderEntries(env.programFolder()), QStringList{"SK.mdb"});
    }

    void aMissingDatabaseFails()
    {
        sk::test::TestEnv env;
        Backup backup(env);
        // The fixture wrote the database; removing it leaves the backup nothing to read.
        QVERIFY(QFile::remove(env.databasePath()));
        backup.run(QStringLiteral("SK.bak"));
        const auto shown = messages();
        QCOMPARE(shown.size(), 2);
        // The copy's own account of what went wrong, then the program's verdict.
        QVERIFY(shown[0].first.contains("\"SK.mdb\""));
        QVERIFY(shown[0].first.contains("does not exist"));
        QCOMPARE(shown[0].second, MessageBox::Icon::Critical);
        QCOMPARE(shown[1], qMakePair(kFailed, MessageBox::Icon::Critical));
        // The listing is empty: neither the database nor any partial backup exists.
        QVERIFY(folderEntries(env.programFolder()).isEmpty());
    }

    void theDatabaseIsNeverItsOwnBackup()
    {
        sk::test::TestEnv env;
        Backup backup(env);
        struct stat before {};
        // The inode is recorded first, so a replace by rename, which gives the path a new inode
        // even with equal bytes, would be caught.
        QCOMPARE(::stat(QFile::encodeName(env.databasePath()).constData(), &before), 0);
        // SK.mdb already exists, so the replace question comes first; even after Yes, the database
        // must not be overwritten.
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        backup.run(QStringLiteral("SK.mdb"));
        QCOMPARE(messages().constLast(), qMakePair(kFailed, MessageBox::Icon::Critical));
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(env.databasePath()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino); // still the file an open connection would hold
        QCOMPARE(readFile(env.databasePath()), backup.database);
        QCOMPARE(folderEntries(env.programFolder()), QStringList{"SK.mdb"});
    }

    void aFullDiskLeavesTheOldBackupIntact()
    {
        sk::test::TestEnv env;
        Backup backup(env);
        const QByteArray old = randomBytes(3000, 2);
        QVERIFY(writeFile(backup.path("SK.bak"), old));
        // The third chunk only half fits.
        int chunk = 0;
        sk::setChunkWriterForTesting([&](QIODevice& out, const char* data, qint64 size) {
            // Chunks one and two are written whole; the third and any later chunk write only half
            // their bytes, a short write the copy must treat as failure.
            if (++chunk < 3)
                return out.write(data, size);
            return out.write(data, size / 2);
        });
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        backup.run(QStringLiteral("SK.bak"));
        const auto shown = messages();
        // Three boxes: the replace question, the copy's "Cannot copy" error, and the verdict.
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown[1].first.startsWith("Cannot copy \"SK.mdb\""));
        QCOMPARE(shown[2], qMakePair(kFailed, MessageBox::Icon::Critical));
        // The old bytes are unchanged, since the failed copy never replaced the existing backup.
        QCOMPARE(readFile(backup.path("SK.bak")), old);
        QCOMPARE(folderEntries(env.programFolder()), (QStringList{"SK.bak", "SK.mdb"}));

        // Nor does a copy that fails before any backup existed leave a partial one.
        QVERIFY(QFile::remove(backup.path("SK.bak")));
        // Resets the counter so the short write again falls on the third chunk. No answer is
        // queued, since no backup exists to replace.
        chunk = 0;
        backup.run(QStringLiteral("SK.bak"));
        QCOMPARE(messages().constLast().first, kFailed);
        // Only the database remains: the failed copy left no file under SK.bak or under any other
        // name.
        QCOMPARE(folderEntries(env.programFolder()), QStringList{"SK.mdb"});
    }

    void stoppingTheCopyLeavesTheOldBackupIntact()
    {
        sk::test::TestEnv env;
        Backup backup(env);
        const QByteArray old = randomBytes(3000, 3);
        QVERIFY(writeFile(backup.path("SK.bak"), old));
        int chunk = 0;
        sk::setChunkWriterForTesting([&](QIODevice& out, const char* data, qint64 size) {
            // Cancels the progress dialog while the second chunk is being written; that chunk
            // still goes through.
            if (++chunk == 2)
                backup.window.findChild<QProgressDialog*>("dlgCopyProgress")->cancel();
            return out.write(data, size);
        });
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        backup.run(QStringLiteral("SK.bak"));
        // The copy stopped after the cancel: no third chunk was asked for.
        QCOMPARE(chunk, 2);
        // Stopped by the operator: no error to explain, but no backup either.
        const auto shown = messages();
        // Two boxes: the replace question and the verdict, with no error message between them.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1], qMakePair(kFailed, MessageBox::Icon::Critical));
        QCOMPARE(readFile(backup.path("SK.bak")), old);
        QCOMPARE(folderEntries(env.programFolder()), (QStringList{"SK.bak", "SK.mdb"}));
    }

    void anyOtherErrorShowsItsOwnDescription()
    {
        sk::test::TestEnv env;
        Backup backup(env);
        const QByteArray old = randomBytes(3000, 4);
        QVERIFY(writeFile(backup.path("SK.bak"), old));
        // Every chunk throws, standing for an error that is not a file write failure.
        sk::setChunkWriterForTesting([](QIODevice&, const char*, qint64) -> qint64 {
            throw std::runtime_error("Out of memory");
        });
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        backup.run(QStringLiteral("SK.bak"));
        const auto shown = messages();
        QCOMPARE(shown.size(), 2);
        // The exception's text is shown with no icon and takes the place of the verdict; it is the
        // last message.
        QCOMPARE(shown[1], qMakePair(QStringLiteral("Out of memory"), MessageBox::Icon::None));
        QCOMPARE(readFile(backup.path("SK.bak")), old);
        QCOMPARE(folderEntries(env.programFolder()), (QStringList{"SK.bak", "SK.mdb"}));
    }

    void anUnwritableFolderFailsAndKeepsTheOldBackup()
    {
        // Running as root, folder permissions do not block writes, so the test runs itself again
        // as an ordinary user.
        if (::geteuid() == 0) {
            // Permissions do not stop root: run this very test as an ordinary user.
            const QString setpriv = QStandardPaths::findExecutable("setpriv");
            if (setpriv.isEmpty())
                QSKIP("needs setpriv to drop root's rights");
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // The offscreen platform lets the child create its windows without a display.
            environment.insert("QT_QPA_PLATFORM", "offscreen");
            child.setProcessEnvironment(environment);
            // setpriv switches to user nobody and group nogroup and clears the supplementary
            // groups, then starts this same test binary with only this test function.
            child.start(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                  QCoreApplication::applicationFilePath(),
                                  "anUnwritableFolderFailsAndKeepsTheOldBackup"});
            // The child gets up to a minute; its merged output is printed when a check fails.
            QVERIFY(child.waitForFinished(60000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     output.constData());
            // A skipped test also exits with zero, so the PASS line for this very function is
            // required as well.
            QVERIFY2(output.contains("PASS   : TestBackup::"
                                     "anUnwritableFolderFailsAndKeepsTheOldBackup()"),
                     output.constData());
            return;
        }

        sk::test::TestEnv env;
        Backup backup(env);
        const QString locked = backup.path("locked");
        QVERIFY(QDir().mkdir(locked));
        const QByteArray old = randomBytes(3000, 5);
        QVERIFY(writeFile(locked + "/SK.bak", old));
        // The owner may still read and enter locked, but may not create, rename or delete entries
        // in it.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));

        MessageBox::queueAnswer(MessageBox::Button::Yes);
        backup.run(locked + "/SK.bak");
        auto shown = messages();
        // Three boxes: the replace question, an error, and the verdict.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[1].second, MessageBox::Icon::Critical);
        QCOMPARE(shown[2], qMakePair(kFailed, MessageBox::Icon::Critical));
        QCOMPARE(readFile(locked + "/SK.bak"), old);

        // A new name in the locked folder brings no replace question, so there is an error and the
        // verdict, and no file is created.
        backup.run(locked + "/Tuesday.bak");
        shown = messages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1], qMakePair(kFailed, MessageBox::Icon::Critical));
        QCOMPARE(folderEntries(locked), QStringList{"SK.bak"});

        // A write-protected backup in a writable folder: renaming over it would bypass its mode.
        const QString open = backup.path("open");
        QVERIFY(QDir().mkdir(open));
        QVERIFY(writeFile(open + "/SK.bak", old));
        // The folder stays writable; only the backup file loses its write permission.
        QVERIFY(QFile::setPermissions(open + "/SK.bak", QFile::ReadOwner));
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        backup.run(open + "/SK.bak");
        shown = messages();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[2], qMakePair(kFailed, MessageBox::Icon::Critical));
        // The read-only backup keeps its bytes, and no temporary file is left beside it.
        QCOMPARE(readFile(open + "/SK.bak"), old);
        QCOMPARE(folderEntries(open), QStringList{"SK.bak"});

        // Gives the owner write permission on locked again, so its contents can be deleted after
        // the test.
        QVERIFY(
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
};

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
