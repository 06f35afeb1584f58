// stallkeeper-cli as scripts run it: every command's exit status, what it writes where, and
// what it leaves on disk. Run as a separate process, with standard input left open: a
// command that waited for input would time out.
#include "CliRun.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestSql.h"

#include "data/Fields.h"
#include "platform/FileLock.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using sk::test::execSql;
using sk::test::folderEntries;
using sk::test::querySql;
using sk::test::readFile;

namespace {

// One tenant, suite 101, and one visit.
void storeData(const QString& path)
{
    // Inserts suite 101 and one visit, the contents the check and backup rows count as "Tenants:
    // 1" and "Visits: 1"; execSql returns an empty string when the statements succeed.
    const QString error = execSql(
        path, "INSERT INTO TenantTable (TenantSuiteNo, TenantLastName) VALUES ('101', 'Adams');"
              "INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingVehPlateNo) VALUES "
              "('2024-03-05', 'ABC123')");
    // A QVERIFY here would only return from this helper and let the row go on without its data, so
    // qFatal stops the run instead.
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
}

} // namespace

// Runs the built tool as a child process and checks its exit status, both output streams, and the
// files in the program folder afterwards. Exit 0 is success, 1 a failure while running, and 2 a
// usage error.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    // Each row names a setup, the arguments, the expected exit status and two patterns. The setup
    // is one or more words joined by '+', and the test method looks for each word with contains,
    // so "good+backup+held" sets up three things.
    void exitStatusesAndMessages_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("arguments"); // {data} and {dir} are filled in
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("out"); // a pattern
        QTest::addColumn<QString>("err"); // a pattern
        // Without --data the tool would use the SK.mdb beside its own executable; pointing it at
        // the row's database keeps each row apart.
        const QStringList onData = {"--data", "{data}"};

        // A usage error exits 2, leaves standard output empty, and ends standard error with a hint
        // to the help.
        QTest::newRow("no command") << "" << QStringList{} << 2 << "^$"
                                    << "^stallkeeper-cli: no command given\nTry 'stallkeeper-cli "
                                       "--help'.\n$";
        // Not anchored: the pattern only asks for the check, backup and restore lines, in that
        // order, right after "Commands:".
        QTest::newRow("help") << "" << QStringList{"--help"} << 0
                              << "Commands:\n  check +Checks.*\n  backup +Makes.*\n  restore +Puts"
                              << "^$";
        QTest::newRow("help of a command") << "" << QStringList{"help", "backup"} << 0
                                           << "^Usage: stallkeeper-cli backup \\[options\\] FILE\n"
                                           << "^$";
        QTest::newRow("version") << "" << QStringList{"--version"} << 0
                                 << "^stallkeeper-cli \\d+\\.\\d+\\.\\d+\n$"
                                 << "^$";
        QTest::newRow("unknown command") << "" << QStringList{"bogus"} << 2 << "^$"
                                         << "unknown command 'bogus'";

        QTest::newRow("check") << "good" << QStringList{"check"} + onData << 0
                               << "^Tenants: 1\nVisits: 1\n$"
                               << "^$";
        QTest::newRow("check --help")
            << "" << QStringList{"check", "--help"} << 0 << "--data <PATH>"
            << "^$";
        QTest::newRow("check, an argument too many")
            << "good" << QStringList{"check", "extra"} + onData << 2 << "^$"
            << "^stallkeeper-cli check: unexpected argument 'extra'\nTry 'stallkeeper-cli check "
               "--help'.\n$";
        // The unknown option alone decides the status, even though no --data is given.
        QTest::newRow("check, an unknown option")
            << "good" << QStringList{"check", "--nope"} << 2 << "^$"
            << "Unknown option 'nope'";
        // An empty --data value is a usage error (2), while a path to a missing file, as in the
        // next row, fails while running (1).
        QTest::newRow("check, --data naming nothing")
            << "good" << QStringList{"check", "--data", ""} << 2 << "^$"
            << "--data names no file";
        // Setup "" installs no database, so SK.mdb is absent.
        QTest::newRow("check, no data file")
            << "" << QStringList{"check"} + onData << 1 << "^$"
            << "^stallkeeper-cli check: .*/SK\\.mdb does not exist\n$";
        // The pattern takes the tool's own wording and, after it, SQLite's reason for rejecting
        // 40000 random bytes.
        QTest::newRow("check, random bytes")
            << "garbage" << QStringList{"check"} + onData << 1 << "^$"
            << "SK\\.mdb is not sound: .*not a database";
        QTest::newRow("check, damaged inside")
            << "damaged" << QStringList{"check"} + onData << 1 << "^$"
            << "SK\\.mdb is not sound: it is damaged";
        // A shared lock, like the one the running program holds, does not stop check from reading
        // the file.
        QTest::newRow("check, while the program holds it")
            << "good+held" << QStringList{"check"} + onData << 0 << "^Tenants: 1\n"
            << "^$";

        QTest::newRow("backup, no file named")
            << "good" << QStringList{"backup"} + onData << 2 << "^$"
            << "missing FILE";
        QTest::newRow("backup")
            << "good" << QStringList{"backup", "{dir}/out.bak"} + onData << 0
            << "^Backed up .*/SK\\.mdb to .*/out\\.bak: 1 tenants, 1 visits\\.\n$"
            << "^$";
        // The refusal leaves the earlier out.bak as it was; the final branch of the test method
        // compares its bytes.
        QTest::newRow("backup over an existing file")
            << "good+existing" << QStringList{"backup", "{dir}/out.bak"} + onData << 1 << "^$"
            << "out\\.bak already exists \\(--force replaces it\\)\n$";
        QTest::newRow("backup --force over an existing file")
            << "good+existing" << QStringList{"backup", "--force", "{dir}/out.bak"} + onData << 0
            << "^Backed up "
            << "^$";
        // The missing folder is not created and no partial file is left; the test checks that the
        // folder holds only the expected names.
        QTest::newRow("backup into no such folder")
            << "good" << QStringList{"backup", "{dir}/none/out.bak"} + onData << 1 << "^$"
            << "no backup was made: cannot create a file in .*/none: No such file";
        // The tool checks its copy before keeping it; a source with a damaged index fails there,
        // and no out.bak remains.
        QTest::newRow("backup of a damaged file")
            << "damaged" << QStringList{"backup", "{dir}/out.bak"} + onData << 1 << "^$"
            << "no backup was made: the copy failed its check: it is damaged";
        // Backup, like check, goes ahead under a shared lock.
        QTest::newRow("backup while the program holds it")
            << "good+held" << QStringList{"backup", "{dir}/out.bak"} + onData << 0 << "^Backed up "
            << "^$";

        // The data file is replaced, and its previous bytes are kept under Backups in a file named
        // with the date and a six-digit time.
        QTest::newRow("restore") << "good+backup" << QStringList{"restore", "{dir}/in.bak"} + onData
                                 << 0
                                 << "^The data was restored from in\\.bak\\. The previous data was "
                                    "kept as .*/Backups/SK-before-restore-\\d{4}-\\d\\d-\\d\\d-"
                                    "\\d{6}\\.bak\\.\n$"
                                 << "^$";
        // With no data file to replace, no earlier copy is made, and the message stops after its
        // first sentence.
        QTest::newRow("restore, no data file yet")
            << "backup" << QStringList{"restore", "{dir}/in.bak"} + onData << 0
            << "^The data was restored from in\\.bak\\.\n$"
            << "^$";
        // Unlike check and backup, restore refuses while the shared lock is held, and changes
        // nothing.
        QTest::newRow("restore while the program holds the file")
            << "good+backup+held" << QStringList{"restore", "{dir}/in.bak"} + onData << 1 << "^$"
            << "^stallkeeper-cli restore: Close Stallkeeper first: it is using .*/SK\\.mdb\n$";
        // notes.txt is written for every row, so it exists here; its contents are not a backup.
        QTest::newRow("restore a file that is not a backup")
            << "good" << QStringList{"restore", "{dir}/notes.txt"} + onData << 1 << "^$"
            << "^stallkeeper-cli restore: notes\\.txt is not a usable Stallkeeper backup: ";
        QTest::newRow("restore a file that does not exist")
            << "good" << QStringList{"restore", "{dir}/none.bak"} + onData << 1 << "^$"
            << "none\\.bak is not a usable Stallkeeper backup: it does not exist\n$";
        QTest::newRow("restore, no file named")
            << "good" << QStringList{"restore"} + onData << 2 << "^$"
            << "missing FILE";
    }
    // Builds the row's setup, runs the tool with the placeholders filled in, then checks what the
    // command left: a sound copy after a backup, the restored data and one kept copy after a
    // restore, and otherwise unchanged files and no new ones.
    void exitStatusesAndMessages()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Each row gets its own TestEnv, so files written by one row cannot reach another.
        sk::test::TestEnv env;
        const QString dir = env.programFolder();
        const QString data = env.databasePath();
        // The backup setup must come before "good": it builds a database with suites 101 and 202
        // and moves it to in.bak, and "good" then installs a fresh database at the same path
        // holding only 101. In the other order the rename would carry the good data away.
        if (setup.contains("backup")) {
            env.installEmptyDatabase();
            storeData(data);
            // Suite 202 tells the restored data apart from the data it replaced: after a restore
            // the test expects both 101 and 202.
            QCOMPARE(execSql(data, "INSERT INTO TenantTable (TenantSuiteNo) VALUES ('202')"),
                     QString());
            QVERIFY(QFile::rename(data, dir + "/in.bak"));
        }
        if (setup.contains("good")) {
            env.installEmptyDatabase();
            storeData(data);
        }
        // The data file is 40000 bytes from randomBytes, not a database.
        if (setup == "garbage")
            QVERIFY(sk::test::writeFile(data, sk::test::randomBytes(40000, 2)));
        if (setup == "damaged") {
            env.installEmptyDatabase();
            // The recursive query inserts 2000 visits, plates P1 to P2000, before damageRootPage
            // is applied to VisitByPlateDate.
            QCOMPARE(execSql(data, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                   "FROM n WHERE i < 2000) INSERT INTO VisitorParking "
                                   "(VisitorParkingVehPlateNo) SELECT 'P' || i FROM n"),
                     QString());
            QVERIFY(sk::test::damageRootPage(data, "VisitByPlateDate"));
        }
        if (setup.contains("existing"))
            QVERIFY(sk::test::writeFile(dir + "/out.bak", "an earlier backup"));
        // Written for every row: it is the restore source in one row and an allowed name in the
        // leftover check.
        QVERIFY(sk::test::writeFile(dir + "/notes.txt", "some notes"));
        // As the running program holds it.
        sk::FileLock program(data + ".lock");
        if (setup.contains("held"))
            QCOMPARE(program.tryLock(sk::FileLock::Mode::Shared), sk::FileLock::Result::Locked);
        // Snapshots from before the run; the checks after it compare against these bytes.
        const QByteArray dataBefore = readFile(data);
        const QByteArray outBefore = readFile(dir + "/out.bak");

        // A placeholder may sit inside a longer argument, as in {dir}/out.bak, so replace works on
        // substrings.
        for (QString& argument : arguments)
            argument.replace("{data}", data).replace("{dir}", dir);
        const Run run = cli(arguments);
        // The patterns are searched for, not matched whole, so only ^ and $ tie a pattern to the
        // ends; the failure message shows what the tool printed.
        QVERIFY2(QRegularExpression(out).match(run.out).hasMatch(), qPrintable("out: " + run.out));
        QVERIFY2(QRegularExpression(err).match(run.err).hasMatch(), qPrintable("err: " + run.err));
        QCOMPARE(run.exit, exit);

        // What a command leaves behind.
        const QString command = arguments.value(0);
        // A successful backup must hold the one tenant and pass SQLite's integrity check.
        if (command == "backup" && exit == 0) {
            QCOMPARE(querySql(dir + "/out.bak", "SELECT count(*) FROM TenantTable"),
                     QStringList{"1"});
            QCOMPARE(querySql(dir + "/out.bak", "PRAGMA integrity_check"), QStringList{"ok"});
        } else if (command == "restore" && exit == 0) {
            QCOMPARE(querySql(data, "SELECT TenantSuiteNo FROM TenantTable ORDER BY 1"),
                     (QStringList{"101", "202"}));
            const QStringList kept = QDir(dir + "/Backups").entryList(QDir::Files);
            // A dataBefore of "<unreadable>" means there was no data file to read before the run,
            // as in the "no data file yet" row, and then nothing is kept; otherwise exactly one
            // copy, equal byte for byte to the old data.
            QCOMPARE(kept.size(), dataBefore == "<unreadable>" ? 0 : 1);
            if (!kept.isEmpty())
                QCOMPARE(readFile(dir + "/Backups/" + kept[0]), dataBefore);
        } else {
            // Nothing changed: the data file, an earlier backup, and no stray files.
            QCOMPARE(readFile(data), dataBefore);
            QCOMPARE(readFile(dir + "/out.bak"), outBefore);
            // Any other entry, such as a Backups folder or a partly written file, fails the check,
            // and the message lists what the folder holds.
            QStringList entries = folderEntries(dir);
            entries.removeAll("SK.mdb.lock");
            QVERIFY2(
                std::all_of(
                    entries.cbegin(), entries.cend(),
                    [](const QString& e) {
                        return QStringList{"SK.mdb", "in.bak", "notes.txt", "out.bak"}.contains(e);
                    }),
                qPrintable(entries.join(", ")));
        }
    }

    // Export and import as scripts use them. The data file holds tenant 101 and one visit.
    void exportAndImport_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {data} and {dir} are filled in
        QTest::addColumn<QByteArray>("csv");        // in {dir}/in.csv, and on standard input
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("out");        // a pattern
        QTest::addColumn<QString>("err");        // a pattern
        QTest::addColumn<QStringList>("suites"); // stored afterwards
        const QStringList onData = {"--data", "{data}"};
        // Only suite 101, for rows that must store nothing.
        const QStringList before{"101"};
        // A header and one new suite, 102, with CRLF line ends.
        const QByteArray good = "TenantSuiteNo,TenantLastName\r\n102,baker\r\n";
        // The expected start of an exported visits file: a UTF-8 byte order mark, then the visitor
        // field names in the tool's order, joined by commas.
        const QString header = "\xEF\xBB\xBF" + sk::fields::visitorFields().join(u',');

        // The one stored visit, with its date and plate set and the other fields as the tool
        // writes them; each line ends in CRLF.
        QTest::newRow("export visits to standard output")
            << QStringList{"export", "visits", "-"} + onData << QByteArray() << 0
            << "^" + header + "\r\n2024-03-05,,,ABC123,,,No\r\n$"
            << "^$" << before;
        // The only visit is on 2024-03-05, before --from, so only the header line is written.
        QTest::newRow("export visits of a plate and days")
            << QStringList{"export", "visits", "-", "--plate", "abc123", "--from", "2024-03-06"} +
                   onData
            << QByteArray() << 0 << "^" + header + "\r\n$"
            << "^$" << before;
        // When the file is not "-", the CSV goes to the file and a count goes to standard output,
        // here in the singular.
        QTest::newRow("export tenants to a file")
            << QStringList{"export", "tenants", "{dir}/out.csv"} + onData << QByteArray() << 0
            << "^Exported 1 tenant to .*/out\\.csv\\.\n$"
            << "^$" << before;
        // The test method checks afterwards that notes.txt still reads "some notes".
        QTest::newRow("export over an existing file")
            << QStringList{"export", "tenants", "{dir}/notes.txt"} + onData << QByteArray() << 1
            << "^$"
            << "notes\\.txt already exists \\(--force replaces it\\)\n$" << before;
        // --force after the file name is accepted; the test method then checks that notes.txt
        // starts with the BOM and the tenants header.
        QTest::newRow("export --force over an existing file")
            << QStringList{"export", "tenants", "{dir}/notes.txt", "--force"} + onData
            << QByteArray() << 0 << "^Exported 1 tenant to "
            << "^$" << before;
        QTest::newRow("export into no such folder")
            << QStringList{"export", "tenants", "{dir}/none/out.csv"} + onData << QByteArray() << 1
            << "^$"
            << "out\\.csv cannot be written: " << before;
        // An unknown kind is a usage error (2), and the message names the kinds that exist.
        QTest::newRow("export of a kind there is not")
            << QStringList{"export", "cars", "-"} + onData << QByteArray() << 2 << "^$"
            << "^stallkeeper-cli export: cannot export 'cars': tenants or visits\n"
            << before;
        QTest::newRow("export tenants with a visits option")
            << QStringList{"export", "tenants", "-", "--plate", "X"} + onData << QByteArray() << 2
            << "^$"
            << "--plate is for visits only" << before;
        // 2024-02-30 has the right shape but is not a day, and is refused as a usage error.
        QTest::newRow("export with a day that is not one")
            << QStringList{"export", "visits", "-", "--from", "2024-02-30"} + onData << QByteArray()
            << 2 << "^$"
            << "--from takes a day as YYYY-MM-DD, not '2024-02-30'" << before;
        QTest::newRow("export with the days the wrong way round")
            << QStringList{"export", "visits", "-", "--from", "2024-03-06", "--to", "2024-03-05"} +
                   onData
            << QByteArray() << 2 << "^$"
            << "--from is after --to" << before;
        QTest::newRow("export, no file named")
            << QStringList{"export", "tenants"} + onData << QByteArray() << 2 << "^$"
            << "missing FILE" << before;

        QTest::newRow("import") << QStringList{"import", "tenants", "{dir}/in.csv"} + onData << good
                                << 0 << "^Added 1 tenant and updated 0\\.\n$"
                                << "^$" << QStringList{"101", "102"};
        // The same CSV, named as "-", is read from standard input, which the test method fills
        // only for import rows.
        QTest::newRow("import from standard input")
            << QStringList{"import", "tenants", "-"} + onData << good << 0
            << "^Added 1 tenant and updated 0\\.\n$"
            << "^$" << QStringList{"101", "102"};
        QTest::newRow("import, a dry run")
            << QStringList{"import", "tenants", "--dry-run", "{dir}/in.csv"} + onData << good << 0
            << "^Would add 1 tenant and update 0; nothing was stored\\.\n$"
            << "^$" << before;
        QTest::newRow("import of a stored suite")
            << QStringList{"import", "tenants", "{dir}/in.csv"} + onData
            << QByteArray("TenantSuiteNo,TenantLastName\r\n102,B\r\n101,A\r\n,C\r\n") << 1 << "^$"
            << "^line 3: suite 101 is already stored\nline 4: TenantSuiteNo is empty: every "
               "tenant needs a suite number\nstallkeeper-cli import: nothing was imported: 2 "
               "problems\n$"
            << before;
        // --update makes the stored suite 101 an update instead of a problem.
        QTest::newRow("import --update of a stored suite")
            << QStringList{"import", "tenants", "--update", "{dir}/in.csv"} + onData
            << QByteArray("TenantSuiteNo,TenantLastName\r\n102,B\r\n101,A\r\n") << 0
            << "^Added 1 tenant and updated 1\\.\n$"
            << "^$" << QStringList{"101", "102"};
        // Even a dry run exits 1 when the file has problems; the unknown column is reported on the
        // header line.
        QTest::newRow("import, a dry run with problems")
            << QStringList{"import", "tenants", "--dry-run", "{dir}/in.csv"} + onData
            << QByteArray("TenantSuiteNo,Floor\r\n") << 1 << "^$"
            << "^line 1: unknown column \"Floor\"\nstallkeeper-cli import: nothing was "
               "imported: 1 problem\n$"
            << before;
        QTest::newRow("import of visits")
            << QStringList{"import", "visits", "{dir}/in.csv"} + onData << good << 2 << "^$"
            << "cannot import 'visits': only tenants" << before;
        // csv is empty, so no in.csv is written either, and the tool reports the file it could not
        // read.
        QTest::newRow("import of no such file")
            << QStringList{"import", "tenants", "{dir}/none.csv"} + onData << QByteArray() << 1
            << "^$"
            << "none\\.csv cannot be read: " << before;
        // A data file that is no database: the program's message, and SQLite's reason.
        const QStringList onNotes = {"--data", "{dir}/notes.txt"};
        QTest::newRow("export from a file that is no database")
            << QStringList{"export", "tenants", "-"} + onNotes << QByteArray() << 1 << "^$"
            << "^stallkeeper-cli export: nothing was exported: Could not locate the database "
               "\\(file is not a database: .*notes\\.txt\\)\n$"
            << before;
        // in.csv is valid here, so the refusal comes from the data file alone, and the suites stay
        // {101}.
        QTest::newRow("import into a file that is no database")
            << QStringList{"import", "tenants", "{dir}/in.csv"} + onNotes << good << 1 << "^$"
            << "^stallkeeper-cli import: nothing was imported: Could not locate the database "
               "\\(file is not a database: .*notes\\.txt\\)\n$"
            << before;
    }
    // Each row starts from a fresh database holding tenant 101 and one visit on 2024-03-05, runs
    // the tool, then checks the stored suites and, for file exports, the written file.
    void exportAndImport()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, csv);
        QFETCH(int, exit);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QStringList, suites);
        sk::test::TestEnv env;
        const QString dir = env.programFolder();
        const QString data = env.databasePath();
        env.installEmptyDatabase();
        QCOMPARE(execSql(data, "INSERT INTO TenantTable (TenantSuiteNo, TenantLastName) VALUES "
                               "('101', 'Adams'); INSERT INTO VisitorParking "
                               "(VisitorParkingDate, VisitorParkingVehPlateNo) VALUES "
                               "('2024-03-05', 'ABC123')"),
                 QString());
        // notes.txt serves as an existing export target and, given to --data, as a file that is
        // not a database.
        QVERIFY(sk::test::writeFile(dir + "/notes.txt", "some notes"));
        // Rows with no CSV leave in.csv absent.
        if (!csv.isEmpty())
            QVERIFY(sk::test::writeFile(dir + "/in.csv", csv));
        for (QString& argument : arguments)
            argument.replace("{data}", data).replace("{dir}", dir);
        // Only import reads "-" as input; for an export "-" means standard output, so it gets no
        // input and standard input stays open.
        const bool fromInput = arguments.contains("-") && arguments.value(0) == "import";
        const Run run = cli(arguments, SK_CLI, fromInput ? csv : QByteArray());
        QVERIFY2(QRegularExpression(out).match(run.out).hasMatch(), qPrintable("out: " + run.out));
        QVERIFY2(QRegularExpression(err).match(run.err).hasMatch(), qPrintable("err: " + run.err));
        QCOMPARE(run.exit, exit);
        // Checked for every row, so dry runs, refusals and failures are all shown to store
        // nothing.
        QCOMPARE(querySql(data, "SELECT TenantSuiteNo FROM TenantTable ORDER BY 1"), suites);
        const int written = arguments.indexOf("export") == 0 && exit == 0 ? 1 : 0;
        // In every export row the file operand is the third argument, after the command and the
        // kind.
        const QString target = arguments.value(2);
        // Every export row that writes a file exports tenants, so the file must start with the BOM
        // and the tenants header.
        if (written && target != "-")
            QVERIFY(readFile(target).startsWith("\xEF\xBB\xBFTenantSuiteNo,"));
        else if (target.endsWith("notes.txt"))
            QCOMPARE(readFile(target), QByteArray("some notes"));
    }

    // "-" sends a whole, checked backup down a pipe, and nothing else.
    void backupToStandardOutput()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeData(env.databasePath());
        // "-" as the file sends the backup to standard output.
        const Run run = cli({"backup", "-", "--data", env.databasePath()});
        QCOMPARE(run.exit, 0);
        QCOMPARE(run.err, QString());
        const QString copy = env.programFolder() + "/piped.bak";
        // rawOut is used because decoding the bytes as UTF-8, as out is, would alter a binary
        // file.
        QVERIFY(sk::test::writeFile(copy, run.rawOut));
        QCOMPARE(querySql(copy, "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(querySql(copy, "SELECT TenantSuiteNo FROM TenantTable"), QStringList{"101"});
    }

    // Without --data the tool works on SK.mdb beside itself, wherever it was put.
    void findsTheDataFileBesideItself()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeData(env.databasePath());
        // The copy sits in the program folder, beside SK.mdb, under the tool's name.
        const QString copy = env.programFolder() + "/stallkeeper-cli";
        QVERIFY(QFile::copy(SK_CLI, copy));
        // With no --data, the tool must find SK.mdb in the folder of the executable it was run as,
        // not in the folder of SK_CLI.
        const Run run = cli({"check"}, copy);
        QCOMPARE(run.err, QString());
        // Compared whole, so nothing else may be printed.
        QCOMPARE(run.out, QStringLiteral("Tenants: 1\nVisits: 1\n"));
        QCOMPARE(run.exit, 0);
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication, which is enough for QProcess and file work without
// a display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
