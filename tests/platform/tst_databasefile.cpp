// Whole database files: the check that tells a usable one, the online copy made while other
// connections write, what a failed copy leaves, the cleanup of abandoned copies, and putting
// one file in another's place.
#include "TestFiles.h"
#include "TestSql.h"

#include "platform/DatabaseFile.h"
#include "platform/FileLock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dbfile = sk::dbfile;
using sk::test::execSql;
using sk::test::folderEntries;
using sk::test::querySql;
using sk::test::readFile;
using sk::test::writeFile;

namespace {

// The tables and fields every usable file must have, passed to each check, copy and replacement
// here; the failure reasons "has no table Others" and "has no field Size" name entries from this
// list.
const QList<sk::RequiredTable> kSchema = {{"Things", {"Name", "Size"}}, {"Others", {"Code"}}};

// A file with both required tables, `things` rows of a few hundred bytes each and 3 others.
QString makeDatabase(const QString& path, int things, const QString& prefix = "thing")
{
    // The recursive CTE counts i from 1 to `things`, so Ids run 1..things with no gaps, and
    // hex(randomblob(150)) gives each Size 300 characters. The returned string is the SQL error,
    // empty on success, which is why callers compare it with QString().
    return execSql(path, QStringLiteral("CREATE TABLE Things (Id INTEGER PRIMARY KEY, Name TEXT, "
                                        "Size TEXT);"
                                        "CREATE INDEX ThingsByName ON Things (Name);"
                                        "CREATE TABLE Others (Code TEXT);"
                                        "INSERT INTO Others VALUES ('a'), ('b'), ('c');"
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                        "FROM n WHERE i < %1) INSERT INTO Things (Name, Size) "
                                        "SELECT '%2-' || i, hex(randomblob(150)) FROM n;")
                             .arg(things)
                             .arg(prefix));
}

// A zero-byte file, which SQLite opens as a database with no tables, so checks report the first
// required table missing rather than a damaged file.
bool createFile(const QString& path)
{
    return writeFile(path, QByteArray());
}

// Copy options carrying only kSchema, so each copy's result is checked against the required
// tables; tests change the other fields as needed.
dbfile::CopyOptions options()
{
    dbfile::CopyOptions o;
    o.schema = kSchema;
    return o;
}

} // namespace

// Each test works in its own QTemporaryDir, which is removed when the test ends, so files and
// folders never leak between tests.
class TestDatabaseFile : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the expected reason at both check depths. They differ in two cases: the
    // damaged index is reported as "malformed" when only the schema is read but "damaged" by the
    // full check, and the damaged free list passes the schema check entirely.
    void checkTellsAUsableFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("schemaReason");    // "" when it passes
        QTest::addColumn<QString>("integrityReason"); // "" when it passes
        QTest::newRow("sound") << "sound"
                               << ""
                               << "";
        QTest::newRow("missing") << "missing"
                                 << "it does not exist"
                                 << "it does not exist";
        QTest::newRow("a folder") << "folder"
                                  << "it is not a file"
                                  << "it is not a file";
        QTest::newRow("empty") << "empty"
                               << "has no table Things"
                               << "has no table Things";
        QTest::newRow("random bytes") << "random"
                                      << "not a database"
                                      << "not a database";
        QTest::newRow("cut short") << "cut"
                                   << "is damaged"
                                   << "is damaged";
        QTest::newRow("another program's database") << "foreign"
                                                    << "has no table Things"
                                                    << "has no table Things";
        QTest::newRow("a field missing") << "field"
                                         << "has no field Size"
                                         << "has no field Size";
        QTest::newRow("a damaged index") << "index"
                                         << "malformed"
                                         << "it is damaged";
        // Only reading every page finds this one.
        QTest::newRow("a damaged free list") << "freelist"
                                             << ""
                                             << "it is damaged";
    }
    void checkTellsAUsableFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, schemaReason);
        QFETCH(QString, integrityReason);
        QTemporaryDir dir;
        const QString path = dir.filePath("file.bak");
        // Only these kinds start from a real 400-row database; the rest build their file from
        // nothing or leave the path missing.
        if (kind == "sound" || kind == "cut" || kind == "index" || kind == "freelist")
            QCOMPARE(makeDatabase(path, 400), QString());
        if (kind == "folder")
            QVERIFY(QDir(dir.path()).mkdir("file.bak"));
        if (kind == "empty")
            QVERIFY(createFile(path));
        if (kind == "random")
            QVERIFY(writeFile(path, sk::test::randomBytes(8192, 11)));
        // Cutting 100 bytes from the end leaves a partial last page, which both depths report as
        // damaged.
        if (kind == "cut")
            QVERIFY(QFile::resize(path, QFileInfo(path).size() - 100));
        if (kind == "foreign")
            QCOMPARE(execSql(path, "CREATE TABLE Notes (Text TEXT)"), QString());
        // Things is given only a Name field while Others is complete, so the first shortfall found
        // is the missing Size field.
        if (kind == "field")
            QCOMPARE(execSql(path, "CREATE TABLE Things (Name TEXT); CREATE TABLE Others (Code)"),
                     QString());
        if (kind == "index")
            QVERIFY(sk::test::damageRootPage(path, "ThingsByName"));
        if (kind == "freelist") {
            // Pages freed, then the count of the free list's trunk page made impossible.
            QCOMPARE(execSql(path, "DELETE FROM Things WHERE Id > 100"), QString());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Offset 32 of the SQLite header holds the big-endian number of the first free-list
            // trunk page; the earlier DELETE guarantees there is one.
            QVERIFY(file.seek(32));
            const QByteArray trunk = file.read(4);
            const quint32 page = (quint32(uchar(trunk[0])) << 24) |
                                 (quint32(uchar(trunk[1])) << 16) |
                                 (quint32(uchar(trunk[2])) << 8) | quint32(uchar(trunk[3]));
            // Zero would mean no free list and page 1 is the header page, so only a larger number
            // points at a real trunk page.
            QVERIFY(page > 1);
            // This assumes SQLite's default 4096-byte page; the 4 skips the trunk's pointer to the
            // next trunk and lands on its leaf count.
            QVERIFY(file.seek(qint64(page - 1) * 4096 + 4));
            QVERIFY(file.write(QByteArray("\0\0\x03\x84", 4)) == 4);
        }
        // Taken after all damage is done, so the comparison below shows the two checks themselves
        // changed no byte.
        const QByteArray before = readFile(path);

        const dbfile::FileCheck schema =
            dbfile::checkFile(path, kSchema, dbfile::CheckDepth::Schema);
        QVERIFY2(schemaReason.isEmpty() ? schema.passed() : schema.reason.contains(schemaReason),
                 qPrintable(schema.reason));
        const dbfile::FileCheck whole =
            dbfile::checkFile(path, kSchema, dbfile::CheckDepth::Integrity);
        QVERIFY2(integrityReason.isEmpty() ? whole.passed()
                                           : whole.reason.contains(integrityReason),
                 qPrintable(whole.reason));
        // rowCounts follow kSchema's order: 400 Things rows, then the 3 Others rows.
        if (kind == "sound")
            QCOMPARE(whole.rowCounts, (QList<qint64>{400, 3}));
        if (!whole.passed())
            QVERIFY(whole.rowCounts.isEmpty());
        // A check never writes, not even to a damaged file.
        QCOMPARE(readFile(path), before);
        // A leftover journal would mean a check opened a write transaction.
        QVERIFY(!QFile::exists(path + "-journal"));
    }

    // Another connection adds rows, one transaction each, all through the copy: the copy
    // finishes, is whole, and holds an unbroken run of the rows from the first.
    void copyWhileAnotherConnectionWrites()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("SK.mdb");
        QCOMPARE(makeDatabase(source, 3000), QString());
        std::atomic<bool> stop{false};
        // Starts at the 3000 rows makeDatabase writes, so each added Name carries the number of
        // the row it becomes.
        std::atomic<int> committed{3000};
        std::thread writer([&] {
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(source).constData(), &db);
            // With a busy timeout the writer waits while the copy holds its lock instead of
            // failing at once; a failed insert leaves the count unchanged and is simply tried
            // again.
            sqlite3_busy_timeout(db, 10000);
            while (!stop) {
                const QByteArray sql = QStringLiteral("INSERT INTO Things (Name, Size) VALUES "
                                                      "('added-%1', hex(randomblob(150)))")
                                           .arg(committed + 1)
                                           .toUtf8();
                if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                    ++committed;
            }
            sqlite3_close(db);
        });
        // Waiting for 20 commits makes sure the writer is running before the copy begins.
        while (committed < 3020) // the writer is under way
            std::this_thread::yield();
        const int before = committed;
        dbfile::CopyOptions o = options();
        // Small steps let the writer's transactions fall between them, so the copy must cope with
        // a source that changes while it is being read.
        o.pagesPerStep = 16; // many steps, each a chance for the writer
        const QString target = dir.filePath("copy.bak");
        dbfile::FileCheck check;
        // false: the target may not be replaced. The check of the finished copy is handed back
        // through `check`.
        const QString failure = dbfile::copyDatabase(source, target, o, false, &check);
        // Read before stopping the writer, so only commits made while the copy ran are counted.
        const int during = committed - before;
        stop = true;
        writer.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(during > 0, "the writer wrote nothing while the copy ran");
        QCOMPARE(querySql(target, "PRAGMA integrity_check"), QStringList{"ok"});
        const QStringList counts = querySql(target, "SELECT count(*), max(Id) FROM Things");
        const int rows = counts.value(0).section(u'|', 0, 0).toInt();
        // Ids start at 1 with no deletes, so count equal to max(Id) means no row is missing: 3150
        // rows with max(Id) 3150 is one unbroken run, while 3149 rows with max 3150 would show a
        // gap.
        QCOMPARE(counts.value(0).section(u'|', 1, 1).toInt(), rows); // no gap: one snapshot
        // The copy cannot hold fewer rows than were committed before it started, nor more than
        // were ever committed.
        QVERIFY2(rows >= before && rows <= committed, qPrintable(counts.value(0)));
        // The check handed back counted the rows of the copy itself, not of the still-growing
        // source.
        QCOMPARE(check.rowCounts.value(0), qint64(rows));
        // Written after the snapshot: its stamp says so.
        QVERIFY(dbfile::modifiedNs(source) >= dbfile::modifiedNs(target));
        qInfo("%d rows committed during the copy; the copy holds %d of %d", during, rows,
              int(committed));
    }

    // Each fault: the failure told, the folder exactly as before, an existing file intact.
    void aFailedCopyLeavesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the copy damaged before its check") << "damage"
                                                           << "failed its check";
        QTest::newRow("an existing backup is not replaced") << "exists"
                                                            << "already exists";
        QTest::newRow("replacing a folder") << "folder"
                                            << "could not take the name";
        QTest::newRow("no such source") << "nosource"
                                        << "does not exist";
        QTest::newRow("the source not a database") << "garbage"
                                                   << "failed";
        QTest::newRow("no such target folder") << "nofolder"
                                               << "cannot create a file in";
        QTest::newRow("cancelled") << "cancel"
                                   << "cancelled";
    }
    void aFailedCopyLeavesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString source = dir.filePath("SK.mdb");
        QCOMPARE(makeDatabase(source, 300), QString());
        QString target = dir.filePath("Backups/SK.bak");
        QVERIFY(QDir(dir.path()).mkdir("Backups"));
        dbfile::CopyOptions o = options();
        // Already true, so a copy given this flag is cancelled at its first chance.
        std::atomic<bool> cancel{true};
        bool replace = false;
        if (fault == "damage")
            o.beforeCheck = [](const QString& partial) {
                QFile file(partial);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.seek(4096));
                file.write(QByteArray(3 * 4096, '\0'));
            };
        if (fault == "exists")
            QVERIFY(writeFile(target, "an earlier backup"));
        if (fault == "folder") {
            // A folder with something inside stands at the target's name, and replacing is
            // allowed, so the copy gets as far as taking the name and fails only there.
            QVERIFY(QDir().mkpath(target + "/inside"));
            replace = true;
        }
        if (fault == "nosource")
            source = dir.filePath("nothing.mdb");
        if (fault == "garbage")
            QVERIFY(writeFile(source, sk::test::randomBytes(20000, 4)));
        if (fault == "nofolder")
            target = dir.filePath("Nowhere/SK.bak");
        if (fault == "cancel")
            o.cancel = &cancel;
        // The listing and any earlier backup's bytes are kept here so the test can show the failed
        // copy left no partial file and did not touch an existing one.
        const QStringList before = folderEntries(dir.filePath("Backups"));
        const QByteArray existing = readFile(target);

        const QString failure = dbfile::copyDatabase(source, target, o, replace);
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        QCOMPARE(folderEntries(dir.filePath("Backups")), before);
        QCOMPARE(readFile(target), existing);
        // A failed copy must not create a missing target folder either.
        QVERIFY(!QDir(dir.filePath("Nowhere")).exists());
    }

    void aCopyMayReplaceWhenAsked()
    {
        QTemporaryDir dir;
        QCOMPARE(makeDatabase(dir.filePath("SK.mdb"), 50), QString());
        QVERIFY(writeFile(dir.filePath("SK.bak"), "old"));
        QCOMPARE(
            dbfile::copyDatabase(dir.filePath("SK.mdb"), dir.filePath("SK.bak"), options(), true),
            QString());
        QCOMPARE(querySql(dir.filePath("SK.bak"), "SELECT count(*) FROM Things"),
                 QStringList{"50"});
        // Only the two named files remain, so no partial copy is left beside the replaced backup.
        QCOMPARE(folderEntries(dir.path()), (QStringList{"SK.bak", "SK.mdb"}));
    }

    void onlyAbandonedCopiesAreRemoved()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        // The names cover both cases: SK-1 is abandoned and removed, and SK-2 is kept because it
        // is locked below. SK-3 has too short a suffix to be one of ours, and notes fails the name
        // test passed below. SK-4 is a finished copy.
        const QStringList files = {"SK-1.bak.partial-aaaaaa", // abandoned: removed
                                   "SK-2.bak.partial-bbbbbb", // still being written: kept
                                   "SK-3.bak.partial-cc",     // not a name we make
                                   "notes.partial-dddddd",    // a final name we do not use
                                   "SK-4.bak"};
        for (const QString& name : files)
            QVERIFY(writeFile(folder.filePath(name), name.toUtf8()));
        // A folder and a symbolic link carrying partial-style names are never removed, since
        // neither is a regular file.
        QVERIFY(folder.mkdir("SK-5.bak.partial-eeeeee"));
        QVERIFY(
            QFile::link(folder.filePath("SK-4.bak"), folder.filePath("SK-6.bak.partial-ffffff")));
        // Holding an exclusive lock on SK-2 stands for a copy still being written, so it must
        // survive the cleanup.
        sk::FileLock writer(folder.filePath("SK-2.bak.partial-bbbbbb"));
        QCOMPARE(writer.tryLock(sk::FileLock::Mode::Exclusive), sk::FileLock::Result::Locked);

        // The predicate decides which final names belong to this program; here only names starting
        // with "SK-" are claimed.
        const QStringList removed = dbfile::removeAbandonedPartials(
            dir.path(), [](const QString& name) { return name.startsWith("SK-"); });
        QCOMPARE(removed, QStringList{"SK-1.bak.partial-aaaaaa"});
        QCOMPARE(folderEntries(dir.path()),
                 (QStringList{"SK-2.bak.partial-bbbbbb", "SK-3.bak.partial-cc", "SK-4.bak",
                              "SK-5.bak.partial-eeeeee", "SK-6.bak.partial-ffffff",
                              "notes.partial-dddddd"}));
        writer.unlock();
        // Once the lock is gone and every name is accepted, SK-2 and notes are removed. SK-3, the
        // folder and the link still stay.
        QCOMPARE(dbfile::removeAbandonedPartials(dir.path(), [](const QString&) { return true; }),
                 (QStringList{"SK-2.bak.partial-bbbbbb", "notes.partial-dddddd"}));
    }

    // The old file was left by a write cut short: its journal belongs to it. It is kept with
    // the old data, rolled back, and never applied to the file put in its place.
    void replacingAFileWithAnUnfinishedWrite()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath("SK.mdb");
        const QString backup = dir.filePath("new.bak");
        const QString safety = dir.filePath("kept.bak");
        QCOMPARE(makeDatabase(data, 600, "old"), QString());
        QCOMPARE(makeDatabase(backup, 250, "new"), QString());
        // The interrupted writer runs in a child process so it can die without closing its
        // connection; closing would roll back and remove the journal.
        const pid_t child = ::fork();
        if (child == 0) {
            // A writer whose changes spill into the file before it dies uncommitted.
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(data).constData(), &db);
            // A two-page cache forces the UPDATE's dirty pages to be written into the database
            // file before any commit, leaving a hot journal next to a changed file.
            sqlite3_exec(db, "PRAGMA cache_size = 2; BEGIN; UPDATE Things SET Name = 'torn'",
                         nullptr, nullptr, nullptr);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Without this journal the test would not exercise the rollback at all.
        QVERIFY2(QFileInfo(data + "-journal").size() > 0, "no journal was left behind");

        // The replacement puts the chosen file in the old file's place and keeps the old file at
        // the safety path.
        QCOMPARE(dbfile::replaceDatabase(backup, data, safety, options()), QString());
        QVERIFY(!QFile::exists(data + "-journal"));
        QCOMPARE(querySql(data, "PRAGMA integrity_check"), QStringList{"ok"});
        // "250|1|1" means 250 rows, with the lowest and highest Name both from the new file, so no
        // old data survives in the file put in place.
        QCOMPARE(querySql(data, "SELECT count(*), min(Name) LIKE 'new-%', max(Name) LIKE 'new-%' "
                                "FROM Things"),
                 QStringList{"250|1|1"});
        QCOMPARE(querySql(safety, "PRAGMA integrity_check"), QStringList{"ok"});
        // "600|0" means the old rows are all present and none reads 'torn', so the journal was
        // rolled back into the kept file rather than lost or applied elsewhere.
        QCOMPARE(querySql(safety, "SELECT count(*), sum(Name = 'torn') FROM Things"),
                 QStringList{"600|0"});
        // The backup chosen is left exactly as it was.
        QCOMPARE(querySql(backup, "SELECT count(*) FROM Things"), QStringList{"250"});
    }

    void replacingWhenThereIsNoDataFile()
    {
        QTemporaryDir dir;
        QCOMPARE(makeDatabase(dir.filePath("new.bak"), 20), QString());
        QCOMPARE(dbfile::replaceDatabase(dir.filePath("new.bak"), dir.filePath("SK.mdb"),
                                         dir.filePath("kept.bak"), options()),
                 QString());
        QCOMPARE(querySql(dir.filePath("SK.mdb"), "SELECT count(*) FROM Things"),
                 QStringList{"20"});
        // With no old file to keep, no safety file is created.
        QCOMPARE(folderEntries(dir.path()), (QStringList{"SK.mdb", "new.bak"}));
    }

    void anUnusableReplacementChangesNothing()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath("SK.mdb");
        QCOMPARE(makeDatabase(data, 20), QString());
        // This file has Things but no Others, so it fails the schema check before anything is
        // moved.
        QCOMPARE(execSql(dir.filePath("other.bak"), "CREATE TABLE Things (Name, Size)"), QString());
        const QByteArray before = readFile(data);
        const QString failure = dbfile::replaceDatabase(dir.filePath("other.bak"), data,
                                                        dir.filePath("kept.bak"), options());
        QVERIFY2(failure.contains("has no table Others"), qPrintable(failure));
        QCOMPARE(readFile(data), before);
        // Neither a safety copy nor any partial file is left behind.
        QCOMPARE(folderEntries(dir.path()), (QStringList{"SK.mdb", "other.bak"}));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDatabaseFile)
#include "tst_databasefile.moc"
