// On a PostgreSQL server (the test run's own): Backup Data and the automatic backup write the
// server's data as a data file that any desk opens; Restore Data is refused with a pointer to
// the command-line tool; Options' Test Connection reaches a database of the program's.
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestPg.h"
#include "TestSql.h"

#include "app/DataFileHold.h"
#include "app/frmMain.h"
#include "app/frmOptions.h"
#include "data/Backups.h"
#include "data/DataSource.h"
#include "data/Migration.h"
#include "platform/DbError.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/PgConnection.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QUrl>

using sk::MessageBox;
using sk::test::execSql;
using sk::test::folderEntries;
using sk::test::querySql;
using Kind = sk::backups::Outcome::Kind;

namespace {

// These rows cover several cases. The quoted and non-ASCII names must survive the trip, and the
// leap-day date must keep its value. 'ABC 123' and 'abc 123' differ only in case, and kExpected
// lists them as separate VisitorPlate rows, each with count 1. The settings keep two daily backups
// and no weekly or monthly ones.
const QString kRows = QStringLiteral(R"sql(
INSERT INTO TenantTable (TenantSuiteNo, TenantLastName, TenantFirstName)
VALUES ('101', 'O''Brien', 'Zoë'), ('102', 'Smith', '漢字');
INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, TenantSuiteNo,
                            VisitorParkingVehPlateNo, VisitorCitationIssued)
VALUES ('2024-02-29', '08:00:00', '101', 'ABC 123', 'Yes'),
       ('2024-03-01', '09:00:00', '102', 'abc 123', 'No'),
       ('2024-03-02', '10:00:00', '101', 'ZZ-9', 'No');
INSERT INTO BuildingSettings (Name, Value) VALUES ('KeepDailyBackups', '2'),
       ('KeepWeeklyBackups', '0'), ('KeepMonthlyBackups', '0');
)sql");

// A server database of the program's holding kRows, moved there from a data file.
QString serverWithRows(const QString& name)
{
    // createTestDatabase returns an empty string on success and a message otherwise; qFatal ends
    // the whole run, because no later step can work without the database.
    const QString failure = sk::test::createTestDatabase(name);
    if (!failure.isEmpty())
        qFatal("%s", qPrintable(failure));
    const QString uri = sk::test::testDatabaseUri(name);
    // The rows go into a copy of the empty data file first, and that copy is then moved to the
    // server through the program's own file-to-server copy. The server database therefore gets the
    // program's tables and these rows without hand-written server SQL.
    QTemporaryDir folder;
    const QString file = folder.filePath("SK.mdb");
    QFile::copy(SK_EMPTY_DATABASE, file);
    // QFile::copy keeps the source's permissions, so owner read and write are set to let execSql
    // change the copy whatever the template's mode.
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString error = execSql(file, kRows);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    // The temporary folder and its SK.mdb are deleted when folder leaves scope after this copy, so
    // afterwards only the server holds the rows.
    sk::db::copyFileToServer(file, uri);
    return uri;
}

// What a written file holds, as a desk opening it would read it.
QStringList contentOf(const QString& path)
{
    QStringList all;
    // Ordering by RowKey returns rows in insertion order. Each row comes back as its columns
    // joined by '|', which is the form kExpected uses.
    all << querySql(path, "SELECT TenantSuiteNo, TenantLastName, TenantFirstName FROM "
                          "TenantTable ORDER BY RowKey");
    all << querySql(path, "SELECT VisitorParkingDate, VisitorParkingVehPlateNo FROM "
                          "VisitorParking ORDER BY RowKey");
    // ORDER BY 1 sorts the spellings so that 'ABC 123' and 'ZZ-9' come before 'abc 123', as
    // kExpected lists them.
    all << querySql(path, "SELECT PlateSpelling, VisitCount FROM VisitorPlate ORDER BY 1");
    // Sorting by Name puts Daily, Monthly, Weekly in that order, not the order they were inserted.
    all << querySql(path, "SELECT Name, Value FROM BuildingSettings ORDER BY Name");
    return all;
}

// This is the full content expected from any written file. There are two tenants and three visits
// from kRows, then three plate spellings with one visit each, then the three settings.
const QStringList kExpected = {"101|O'Brien|Zoë",
                               "102|Smith|漢字",
                               "2024-02-29|ABC 123",
                               "2024-03-01|abc 123",
                               "2024-03-02|ZZ-9",
                               "ABC 123|1",
                               "ZZ-9|1",
                               "abc 123|1",
                               "KeepDailyBackups|2",
                               "KeepMonthlyBackups|0",
                               "KeepWeeklyBackups|0"};

// A file that opens on any desk: sound, with the program's tables, and these counts.
void verifyDataFile(const QString& path)
{
    // verify checks the file on its own terms, and reason says why a check failed.
    const sk::dbfile::FileCheck check = sk::backups::verify(path);
    QVERIFY2(check.passed(), qPrintable(check.reason));
    // QList::value returns 0 past the end, so a short rowCounts list fails the comparison instead
    // of crashing. The 2 and 3 are kRows' tenants and visits.
    QCOMPARE(check.rowCounts.value(0), 2);
    QCOMPARE(check.rowCounts.value(1), 3);
    QCOMPARE(contentOf(path), kExpected);
}

// The server named for the program as STALLKEEPER_SERVER names it, for one test.
struct OnServer {
    // The variable is set for the object's lifetime and unset by the destructor, so later tests in
    // the process do not see this server. It must be built before TestEnv and the window are.
    explicit OnServer(const QString& uri) { qputenv(sk::db::kServerVariable, uri.toUtf8()); }
    ~OnServer() { qunsetenv(sk::db::kServerVariable); }
};

// No socket directory exists at this path, so every connection attempt fails the way a server that
// is gone would.
const QString kNoServer = QStringLiteral("postgresql:///building?host=/nonexistent/socket");

} // namespace

class TestServerBackup : public QObject {
    Q_OBJECT

private slots:
    void backupDataWritesADataFile_data()
    {
        QTest::addColumn<QString>("existing"); // "", "other" (a file in the way) or "data"
        QTest::addColumn<QString>("answer");   // to the question whether to replace it
        QTest::addColumn<bool>("made");
        // The "never the desk's own data file" row targets SK.mdb in the program folder. It
        // expects the backup to be refused with a message naming the data file.
        QTest::newRow("a new file") << ""
                                    << "" << true;
        QTest::newRow("replacing a file, Yes") << "other"
                                               << "yes" << true;
        QTest::newRow("replacing a file, No") << "other"
                                              << "no" << false;
        QTest::newRow("never the desk's own data file") << "data"
                                                        << "" << false;
    }
    void backupDataWritesADataFile()
    {
        QFETCH(QString, existing);
        QFETCH(QString, answer);
        QFETCH(bool, made);
        // Each test seeds its own database name, so rows from another test cannot mix in.
        const OnServer server(serverWithRows("backup_data"));
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // This snapshot is taken before the window loads. It is compared at the end to show that
        // backing up the server leaves the local data file byte for byte as it was.
        const QByteArray dataFile = sk::test::readFile(env.databasePath());
        frmMain window;
        window.load();
        const QString target =
            QDir(env.programFolder()).filePath(existing == "data" ? "SK.mdb" : "SK.bak");
        const QByteArray before = "not a database, somebody's notes";
        if (existing == "other")
            QVERIFY(sk::test::writeFile(target, before));
        // Clearing first means shownMessages holds only what this action shows. The queued answers
        // are consumed in order when the action asks its questions.
        MessageBox::clearShown();
        if (!answer.isEmpty())
            MessageBox::queueAnswer(answer == "yes" ? MessageBox::Button::Yes
                                                    : MessageBox::Button::No);
        sk::FileDialog::queueAnswer(target);
        window.findChild<QAction*>("mnuFileBackupDatabase")->trigger();

        const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
        QVERIFY(!shown.isEmpty());
        // The last message is the verdict in every row, whatever questions came before it.
        QCOMPARE(shown.constLast().text, made ? QStringLiteral("Backup Completed Successfully")
                                              : QStringLiteral("Backup Operation Failed"));
        if (made) {
            verifyDataFile(target);
        } else if (existing == "other") {
            // A declined replace must leave the file that was in the way unchanged.
            QCOMPARE(sk::test::readFile(target), before);
        }
        if (existing == "data") {
            QVERIFY2(shown[0].text.contains("data file of this computer"),
                     qPrintable(shown[0].text));
        }
        QCOMPARE(sk::test::readFile(env.databasePath()), dataFile);
        // No partial file left beside it.
        for (const QString& name : folderEntries(env.programFolder()))
            QVERIFY2(!name.contains(".partial-"), qPrintable(name));
    }

    void backupDataOfAServerThatIsGone()
    {
        const OnServer server(kNoServer);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmMain window;
        window.load();
        MessageBox::clearShown();
        sk::FileDialog::queueAnswer(QDir(env.programFolder()).filePath("SK.bak"));
        window.findChild<QAction*>("mnuFileBackupDatabase")->trigger();
        const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
        // Exactly two messages are expected: the connection failure, then the failure verdict.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].text.contains("Could not locate the database"),
                 qPrintable(shown[0].text));
        QCOMPARE(shown[1].text, QStringLiteral("Backup Operation Failed"));
        // Only SK.mdb remains, so neither SK.bak nor a partial file was left.
        QCOMPARE(folderEntries(env.programFolder()), QStringList{"SK.mdb"});
    }

    // Once a day into Backups beside the program, named and kept as on the file.
    void automaticBackupOnTheServer()
    {
        const OnServer server(serverWithRows("automatic_backup"));
        sk::test::TestEnv env;
        // No data file on this desk at all: the server's data is backed up all the same.
        const QString backups = QDir(env.programFolder()).filePath("Backups");
        // A fixed date makes the file name predictable: SK-2024-03-05.bak.
        const QDate today(2024, 3, 5);
        sk::DataFileHold hold;
        // startAutomaticBackup returns before the work is done; the spy waits up to a minute for
        // automaticBackupFinished.
        QSignalSpy finished(&hold, &sk::DataFileHold::automaticBackupFinished);
        hold.startAutomaticBackup(today);
        QVERIFY(finished.wait(60000));
        // Index [0][0] is the first emission's first argument, the Outcome.
        const auto outcome = finished[0][0].value<sk::backups::Outcome>();
        QCOMPARE(outcome.failure, QString());
        QCOMPARE(outcome.kind, Kind::Made);
        QCOMPARE(outcome.fileName, QStringLiteral("SK-2024-03-05.bak"));
        verifyDataFile(QDir(backups).filePath(outcome.fileName));
        QCOMPARE(folderEntries(backups), QStringList{"SK-2024-03-05.bak"});

        // The same day again: none due.
        hold.startAutomaticBackup(today);
        // Index [1] is the second emission, the one for this repeat on the same day.
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished[1][0].value<sk::backups::Outcome>().kind, Kind::NotDue);
    }

    void automaticBackupKeepsTheCounts()
    {
        const QString uri = serverWithRows("automatic_retention");
        sk::test::TestEnv env;
        const QString backups = QDir(env.programFolder()).filePath("Backups");
        QVERIFY(QDir().mkpath(backups));
        // There are two older dated backups and one unrelated file. With a keep of 2 and today's
        // backup added, the oldest, SK-2024-01-01, is deleted and SK-2024-01-02 stays. notes.txt
        // is never touched.
        for (const char* name : {"SK-2024-01-01.bak", "SK-2024-01-02.bak", "notes.txt"})
            QVERIFY(sk::test::writeFile(QDir(backups).filePath(name), "old"));
        const sk::backups::Outcome outcome =
            sk::backups::makeDailyServerBackup(uri, QDate(2024, 3, 5), {2, 0, 0});
        QCOMPARE(outcome.kind, Kind::Made);
        QCOMPARE(outcome.deleted, QStringList{"SK-2024-01-01.bak"});
        QCOMPARE(folderEntries(backups),
                 (QStringList{"SK-2024-01-02.bak", "SK-2024-03-05.bak", "notes.txt"}));
    }

    void automaticBackupOfAServerThatIsGone()
    {
        sk::test::TestEnv env;
        const sk::backups::Outcome outcome =
            sk::backups::makeDailyServerBackup(kNoServer, QDate(2024, 3, 5), {});
        QCOMPARE(outcome.kind, Kind::Failed);
        QVERIFY2(outcome.failure.startsWith("Could not locate the database"),
                 qPrintable(outcome.failure));
        QCOMPARE(folderEntries(QDir(env.programFolder()).filePath("Backups")), QStringList{});
    }

    // A stop asked for before the end leaves nothing under the backup's name.
    void aStoppedBackupLeavesNothing()
    {
        const QString uri = serverWithRows("stopped_backup");
        QTemporaryDir folder;
        // Cancellation is asked for before the call starts. backupServerToFile must therefore
        // throw DbError and leave the folder empty, with no target and no partial file.
        const std::atomic<bool> cancel{true};
        const QString target = folder.filePath("SK.bak");
        QVERIFY_THROWS_EXCEPTION(sk::DbError, sk::db::backupServerToFile(uri, target, &cancel));
        QCOMPARE(folderEntries(folder.path()), QStringList{});
    }

    void restoreIsRefusedOnTheServer()
    {
        // The test never creates this database; the refusal is expected before any Restore Data
        // dialog opens.
        const OnServer server(sk::test::testDatabaseUri("anything"));
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QByteArray before = sk::test::readFile(env.databasePath());
        frmMain window;
        window.load();
        // Comparing the modal titles before and after shows that no dialog was opened by the
        // action.
        const QStringList modalsBefore = env.modalTitles();
        MessageBox::clearShown();
        window.findChild<QAction*>("mnuFileRestoreData")->trigger();
        QCOMPARE(env.modalTitles(), modalsBefore); // no Restore Data dialog
        const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, sk::db::restoreOnServerRefused());
        QVERIFY(shown[0].text.contains("stallkeeper-cli migrate --to"));
        // The refused restore leaves the local data file unchanged.
        QCOMPARE(sk::test::readFile(env.databasePath()), before);
    }

    void testConnection_data()
    {
        QTest::addColumn<bool>("withSchema");
        QTest::addColumn<QString>("message");
        QTest::newRow("a database of the program's") << true << "Connected to database ";
        // A bare database without the program's tables must be reported by name. The check is on
        // TenantTable, with the same opening words as a missing database.
        QTest::newRow("a database without its tables")
            << false << "Could not locate the database\r\n";
    }
    void testConnection()
    {
        QFETCH(bool, withSchema);
        QFETCH(QString, message);
        const QString name = withSchema ? "test_connection" : "test_connection_empty";
        // Only the bare case creates its database here; serverWithRows creates its own.
        if (!withSchema)
            QCOMPARE(sk::test::createTestDatabase(name), QString());
        const QString uri = withSchema ? serverWithRows(name) : sk::test::testDatabaseUri(name);
        // pgAddress splits the URI into host, port, database and user. These are then typed into
        // the Options fields.
        const std::optional<sk::PgAddress> address = sk::pgAddress(uri);
        QVERIFY(address);
        // Unsetting the variable means no server from the environment is in force; the choice
        // comes only from what the dialog is given.
        qunsetenv(sk::db::kServerVariable);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmOptions dialog;
        dialog.load();
        QVERIFY(sk::test::showActive(&dialog));
        dialog.findChild<QRadioButton*>("radServer")->click();
        dialog.findChild<QLineEdit*>("txtServerHost")->setText(address->host);
        dialog.findChild<QLineEdit*>("txtServerPort")->setText(address->port);
        dialog.findChild<QLineEdit*>("txtServerDatabase")->setText(address->database);
        dialog.findChild<QLineEdit*>("txtServerUser")->setText(address->user);
        dialog.findChild<QPushButton*>("cmdTestConnection")->click();
        QList<MessageBox::Shown> shown = MessageBox::shownMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith(message), qPrintable(shown[0].text));
        if (withSchema)
            QVERIFY(shown[0].text.contains(name));
        else
            QVERIFY2(shown[0].text.contains("TenantTable"), qPrintable(shown[0].text));
        // OK then asks nothing more of a server that answered.
        MessageBox::clearShown();
        // For the bare database, OK asks one question, and the No keeps the dialog open and the
        // choice off the server. For the program's database, the dialog closes and records the
        // server with that database's name.
        if (!withSchema)
            MessageBox::queueAnswer(MessageBox::Button::No);
        dialog.findChild<QPushButton*>("cmdOK")->click();
        QCOMPARE(dialog.isVisible(), !withSchema);
        QCOMPARE(sk::db::chosenDataSource().onServer, withSchema);
        if (withSchema)
            QCOMPARE(sk::pgAddress(sk::db::chosenDataSource().serverUri)->database, name);
    }
};

QTEST_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
