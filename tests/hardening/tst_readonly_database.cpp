// A data file the operator may read but not write (the file's mode, or its folder's): every
// screen reads as usual, every write says plainly that nothing was saved, and the file is
// left exactly as it was.
#include "ScreenUse.h"
#include "TestEnv.h"
#include "Unprivileged.h"

#include "app/ShellCommands.h"
#include "data/Database.h"
#include "data/Fields.h"
#include "platform/FileDialog.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

using sk::MessageBox;
using sk::test::ScreenUse;
namespace db = sk::db;
namespace f = sk::fields;

namespace {

// Equality is defaulted over all three members, so a changed byte, a new modification time or any
// new name beside the data file (a left-over "-journal", say) makes two snapshots differ.
struct Snapshot {
    QByteArray bytes;
    QDateTime modified;
    QStringList folder;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const QString& file)
{
    QFile f(file);
    Snapshot s;
    // A file that cannot be opened leaves the bytes empty instead of failing, so the comparison
    // still runs.
    if (f.open(QIODevice::ReadOnly))
        s.bytes = f.readAll();
    s.modified = QFileInfo(file).lastModified();
    // Hidden entries are listed too, so a journal or any other file created next to the data file
    // shows up.
    s.folder =
        QFileInfo(file).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    return s;
}

// What every screen does with the probe data when no write can succeed: `refusal` is the
// message each write shows.
QList<ScreenUse> readsWorkWritesRefused(const QString& refusal)
{
    // The caption the tenant browser is expected to show when it holds only the probe tenant.
    const QString browser = QStringLiteral("Tenant Record: 1 of 1 ") + sk::test::kProbeSuite;
    // Writing screens list the refusal as their only message, and delete lists it after its
    // confirmation question; the reading screens list no messages.
    return {
        {"Add Tenant", true, "not added", {refusal}},
        {"Tenant records: save", true, browser, {refusal}},
        {"Tenant records: delete",
         true,
         browser,
         {"Are you sure you want to delete this record?", refusal}},
        {"Tenant search: plate", true, browser, {}},
        {"Tenant search: suite", true, browser, {}},
        {"Tenant search: stall", true, browser, {}},
        {"Add Visitor", true, "not added", {refusal}},
        {"Visitor search", true, "1 visits, registered to a tenant", {}},
        {"Find Vehicle", true, "ABC123 Exact, 1 visits", {}},
        {"Tenant report", true, "1 pages", {}},
        {"IsPlateRegistered", false, "registered", {}},
    };
}

// Builds the three lines, joined by CRLF, that a SQLite error shows; the code is printed in
// decimal, e.g. generic(5, "x") gives "Error Code: 5\r\nDescription: x\r\nSource: SQLite".
QString generic(long code, const QString& description)
{
    return QStringLiteral("Error Code: %1\r\nDescription: %2\r\nSource: SQLite")
        .arg(code)
        .arg(description);
}

// Read bits only, with no write bit for anyone, so opening the file for writing is refused.
const QFile::Permissions kReadOnlyFile = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
// Read and search bits keep the file inside reachable and the folder listable, but without write
// permission nothing new can be created there, such as a rollback journal.
const QFile::Permissions kReadOnlyFolder =
    QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;

} // namespace

class TestReadOnlyDatabase : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function, so the next one does not start with a connection left open.
    void cleanup() { db::CloseDatabase(); }

    void aReadOnlyFileIsReadButNeverWritten()
    {
        // Root is not held back by permission bits, so the read-only modes set below only take
        // effect for an unprivileged user.
        SK_RUN_AS_NOBODY_IF_ROOT();
        readOnlyFile(false);
    }

    void aReadOnlyFileOfAnEarlierBuildIsReadButNeverWritten()
    {
        SK_RUN_AS_NOBODY_IF_ROOT();
        readOnlyFile(true);
    }

    void aReadOnlyFolderIsReadButNeverWritten()
    {
        SK_RUN_AS_NOBODY_IF_ROOT();
        readOnlyFolder(false);
    }

    void aReadOnlyFolderWithAFileOfAnEarlierBuildIsReadButNeverWritten()
    {
        SK_RUN_AS_NOBODY_IF_ROOT();
        readOnlyFolder(true);
    }

private:
    // A file of an earlier build lacks what this build adds when it may write the file.
    static void makeEarlierBuild(const QString& path)
    {
        // Each dropped object must exist, or sqlite3_exec stops at the first failing statement and
        // the QCOMPARE fails; it therefore runs after the empty database is installed.
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(path), &raw), SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw,
                              "DROP TRIGGER TenantSuiteNoUniqueOnInsert;"
                              "DROP TRIGGER TenantSuiteNoUniqueOnUpdate;"
                              "DROP TABLE BuildingSettings;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Closed before the permissions change, since this handle writes.
        sqlite3_close(raw);
    }

    static void readOnlyFile(bool earlierBuild)
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        sk::test::storeProbeData();
        // Must come before the permissions are dropped, because it writes to the file.
        if (earlierBuild)
            makeEarlierBuild(env.databasePath());
        QVERIFY(QFile::setPermissions(env.databasePath(), kReadOnlyFile));
        // Taken once all setup writes are done, so any later difference comes from the screens or
        // the backup.
        const Snapshot before = snapshot(env.databasePath());

        const QList<ScreenUse> uses = sk::test::useEveryScreen(env);
        const QString refusal = generic(
            SQLITE_READONLY, QStringLiteral("The data file %1 is read-only, so nothing was saved.")
                                 .arg(env.databasePath()));
        QCOMPARE(sk::test::describe(uses), sk::test::describe(readsWorkWritesRefused(refusal)));
        // Only messages equal to the refusal are checked: each must carry the Critical icon.
        for (const MessageBox::Shown& shown : MessageBox::shownMessages())
            QVERIFY(shown.text != refusal || shown.icon == MessageBox::Icon::Critical);

        // A backup only reads the file.
        QTemporaryDir elsewhere;
        // Cleared so that value(0) is the backup's first message; value(0) yields an empty entry
        // if nothing was shown, so the comparison fails instead of crashing.
        MessageBox::clearShown();
        sk::FileDialog::queueAnswer(elsewhere.filePath("SK.bak"));
        sk::commands::backupDatabase(nullptr);
        QCOMPARE(MessageBox::shownMessages().value(0).text,
                 QStringLiteral("Backup Completed Successfully"));

        QVERIFY(snapshot(env.databasePath()) == before);
        // The backup must be byte for byte the data file.
        QCOMPARE(snapshot(elsewhere.filePath("SK.bak")).bytes, before.bytes);
    }

    static void readOnlyFolder(bool earlierBuild)
    {
        // The file may be written, but the journal that makes a write safe cannot be made.
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        sk::test::storeProbeData();
        if (earlierBuild)
            makeEarlierBuild(env.databasePath());
        QVERIFY(QFile::setPermissions(env.programFolder(), kReadOnlyFolder));
        const Snapshot before = snapshot(env.databasePath());

        const QList<ScreenUse> uses = sk::test::useEveryScreen(env);
        const QString refusal = generic(
            SQLITE_READONLY_DIRECTORY,
            QStringLiteral("The folder of the data file %1 is read-only, so nothing was saved.")
                .arg(env.databasePath()));
        QCOMPARE(sk::test::describe(uses), sk::test::describe(readsWorkWritesRefused(refusal)));

        // Compared before write permission is given back but verified after, because a failing
        // QVERIFY returns at once and would leave the folder unwritable.
        const bool unchanged = snapshot(env.databasePath()) == before;
        QVERIFY(QFile::setPermissions(env.programFolder(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(unchanged);
    }
};

QTEST_MAIN(TestReadOnlyDatabase)
#include "tst_readonly_database.moc"
