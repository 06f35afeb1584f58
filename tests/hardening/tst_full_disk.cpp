// A backup onto a disk that fills up half-way: "Backup Operation Failed", the previous
// backup intact, no partial file left behind. Run on a real full filesystem (a small tmpfs
// mounted in a private mount namespace) wherever the test may mount one, otherwise with the
// copy's writes cut short by the test seam.
#include "TestEnv.h"
#include "TestFiles.h"

#include "app/FileCopy.h"
#include "app/ShellCommands.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using sk::MessageBox;

using sk::test::folderEntries;
using sk::test::randomBytes;
using sk::test::readFile;
using sk::test::writeFile;

namespace {

constexpr qsizetype kDiskSize = 1024 * 1024;
constexpr qsizetype kDatabaseSize = 3 * 1024 * 1024 + 123;
constexpr qsizetype kOldBackupSize = 300 * 1024;

const char* const kChildVariable = "SK_FULL_DISK_CHILD";

QStringList texts()
{
    QStringList list;
    for (const MessageBox::Shown& shown : MessageBox::shownMessages())
        list.append(shown.text);
    return list;
}

// Backs up onto `disk`, first over an earlier backup, then under a new name; both fail for
// want of space and leave the disk as it was.
void backUpOntoAFullDisk(const QString& disk)
{
    sk::test::TestEnv env;
    const QByteArray database = randomBytes(kDatabaseSize, 1);
    QVERIFY(writeFile(env.databasePath(), database));
    const QByteArray old = randomBytes(kOldBackupSize, 2);
    const QString backup = QDir(disk).filePath("SK.bak");
    QVERIFY(writeFile(backup, old));

    MessageBox::clearShown();
    MessageBox::queueAnswer(MessageBox::Button::Yes); // replace the earlier backup
    sk::FileDialog::queueAnswer(backup);
    sk::commands::backupDatabase(nullptr);
    QStringList shown = texts();
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown[0].contains("already exists"), qPrintable(shown[0]));
    QVERIFY2(shown[1].startsWith("Cannot copy \"SK.mdb\""), qPrintable(shown[1]));
    QCOMPARE(shown[2], QStringLiteral("Backup Operation Failed"));
    QCOMPARE(MessageBox::shownMessages()[2].icon, MessageBox::Icon::Critical);
    QVERIFY(readFile(backup) == old);
    QCOMPARE(folderEntries(disk), QStringList{"SK.bak"});

    MessageBox::clearShown();
    sk::FileDialog::queueAnswer(QDir(disk).filePath("Tuesday.bak"));
    sk::commands::backupDatabase(nullptr);
    shown = texts();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1], QStringLiteral("Backup Operation Failed"));
    QCOMPARE(folderEntries(disk), QStringList{"SK.bak"});
    QVERIFY(readFile(backup) == old);
    QVERIFY(readFile(env.databasePath()) == database);
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { sk::setChunkWriterForTesting(nullptr); }

    void backupOntoAFullDisk()
    {
        if (qEnvironmentVariableIsSet(kChildVariable)) {
            // Inside a private mount namespace: a real filesystem of 1 MiB.
            QTemporaryDir disk;
            const QByteArray options = "size=" + QByteArray::number(kDiskSize);
            if (::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", 0,
                        options.constData()) != 0)
                QSKIP("cannot mount a tmpfs here");
            struct statvfs fs {};
            QCOMPARE(::statvfs(QFile::encodeName(disk.path()).constData(), &fs), 0);
            QVERIFY(qsizetype(fs.f_blocks * fs.f_frsize) <= kDiskSize);
            qInfo("backing up onto a real tmpfs of %lld bytes", qlonglong(kDiskSize));
            backUpOntoAFullDisk(disk.path());
            ::umount2(QFile::encodeName(disk.path()).constData(), MNT_DETACH);
            return;
        }

        const QString unshare = QStandardPaths::findExecutable("unshare");
        if (::geteuid() == 0 && !unshare.isEmpty()) {
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(kChildVariable, "1");
            child.setProcessEnvironment(environment);
            child.start(unshare, {"--mount", "--propagation", "private",
                                  QCoreApplication::applicationFilePath(), "backupOntoAFullDisk"});
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            // Its verdict counts whenever it got as far as mounting; a refused namespace or
            // mount falls back.
            const bool ran = output.contains("Start testing of TestFullDisk");
            if (ran && !output.contains("SKIP   : TestFullDisk::backupOntoAFullDisk()")) {
                QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                             output.contains("PASS   : TestFullDisk::backupOntoAFullDisk()"),
                         output.constData());
                QVERIFY2(output.contains("onto a real tmpfs"), output.constData());
                qInfo("backed up onto a real tmpfs of %lld bytes", qlonglong(kDiskSize));
                return;
            }
            qInfo("no tmpfs to be had: %s", output.constData());
        }

        // The disk fills up after 700 KiB: every write past that point comes up short.
        qInfo("backing up with the copy's writes cut short after %lld bytes",
              qlonglong(kDiskSize - kOldBackupSize));
        QTemporaryDir disk;
        qint64 room = kDiskSize - kOldBackupSize;
        int shortWrites = 0;
        sk::setChunkWriterForTesting([&](QIODevice& out, const char* data, qint64 size) {
            const qint64 fits = qMin(size, room);
            room -= fits;
            shortWrites += fits < size;
            return fits > 0 ? out.write(data, fits) : qint64(0);
        });
        backUpOntoAFullDisk(disk.path());
        QCOMPARE(shortWrites, 2); // one for each backup
    }
};

QTEST_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
