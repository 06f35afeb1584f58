// stallkeeper-cli check, backup, restore, export and import on the test server, named by
// --server or by STALLKEEPER_SERVER: exit statuses 0, 1 and 2, the reason on standard error.
#include "CliRun.h"
#include "TestFiles.h"
#include "TestPg.h"
#include "TestSql.h"

#include "data/Migration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using sk::test::execSql;
using sk::test::querySql;

namespace {

// Copies the empty database into the folder as SK.mdb and runs rows on it when given; an empty
// rows leaves every table empty, which is why the FILE rows count 0 tenants.
QString dataFile(const QString& folder, const QString& rows)
{
    const QString path = QDir(folder).filePath("SK.mdb");
    QFile::copy(SK_EMPTY_DATABASE, path);
    // QFile::copy keeps the source's permissions, so the copy is made writable before execSql adds
    // rows.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!rows.isEmpty()) {
        const QString error = execSql(path, rows);
        if (!error.isEmpty())
            qFatal("%s", qPrintable(error));
    }
    return path;
}

// Three tenants and two visits, the counts the server rows expect; 'Zoë' checks that a name
// outside ASCII survives the trip to the server and back.
const QString kRows = QStringLiteral(R"sql(
INSERT INTO TenantTable (TenantSuiteNo, TenantLastName) VALUES ('101', 'Zoë'), ('102', 'B'),
       ('103', 'C');
INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, TenantSuiteNo,
                            VisitorParkingVehPlateNo)
VALUES ('2024-02-29', '08:00:00', '101', 'ABC 123'), ('2024-03-01', '09:00:00', '102', 'X');
)sql");

QString g_server;      // a database of the program's holding kRows
// A test-server database with none of the tables, so the tool cannot find its data there.
QString g_emptyServer; // a database without the program's tables
// A PostgreSQL URI whose socket folder does not exist, so every connection fails.
const QString kNoServer = QStringLiteral("postgresql:///building?host=/nonexistent/socket");
// The tool copied into a folder of its own, with no data file beside it.
QTemporaryDir* g_bareFolder = nullptr;
// Export and import rows run this copy: with no SK.mdb beside it, they can pass only by using the
// server.
QString g_bareCli;

} // namespace

// Runs the tool against two test databases and one unreachable URI, named by --server or by
// STALLKEEPER_SERVER, and checks exit status, output, and that local files change only when they
// should.
class TestCliServer : public QObject {
    Q_OBJECT

private slots:
    // Creates both databases once, fills the first by copying a data file with kRows to it, and
    // copies the tool into a folder of its own for the whole run.
    void initTestCase()
    {
        QCOMPARE(sk::test::createTestDatabase("cli_server"), QString());
        QCOMPARE(sk::test::createTestDatabase("cli_server_empty"), QString());
        g_server = sk::test::testDatabaseUri("cli_server");
        g_emptyServer = sk::test::testDatabaseUri("cli_server_empty");
        // The folder only has to last until the copy to the server is done; it is removed when
        // this function returns.
        QTemporaryDir folder;
        sk::db::copyFileToServer(dataFile(folder.path(), kRows), g_server);
        // Kept on the heap so the bare copy of the tool lasts across all test functions until
        // cleanupTestCase.
        g_bareFolder = new QTemporaryDir;
        g_bareCli = g_bareFolder->filePath("stallkeeper-cli");
        QVERIFY(QFile::copy(SK_CLI, g_bareCli));
    }

    void cleanupTestCase() { delete g_bareFolder; }

    // The child inherits the test's environment, so the variable is cleared after each row to keep
    // it from reaching the next.
    void cleanup() { qunsetenv("STALLKEEPER_SERVER"); }

    void statuses_data()
    {
        QTest::addColumn<QStringList>("arguments"); // SERVER, EMPTY, NOSERVER, FILE, OUT
        QTest::addColumn<QString>("variable");      // STALLKEEPER_SERVER, the same names
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // The counts kRows puts on the server.
        const QString counts = "Tenants: 3\nVisits: 2\n";
        QTest::newRow("check --server")
            << QStringList{"check", "--server", "SERVER"} << "" << 0 << counts << "";
        QTest::newRow("check by the variable")
            << QStringList{"check"} << "SERVER" << 0 << counts << "";
        // FILE is the empty local data file, so counts of 0 rather than the server's show that
        // --data was used.
        QTest::newRow("check --data wins over the variable")
            << QStringList{"check", "--data", "FILE"} << "SERVER" << 0 << "Tenants: 0\nVisits: 0\n"
            << "";
        QTest::newRow("check --server wins over the variable")
            << QStringList{"check", "--server", "SERVER"} << "NOSERVER" << 0 << counts << "";
        QTest::newRow("check, server unreachable")
            << QStringList{"check", "--server", "NOSERVER"} << "" << 1 << ""
            << "Could not locate the database";
        QTest::newRow("check, the variable unreachable")
            << QStringList{"check"} << "NOSERVER" << 1 << ""
            << "Could not locate the database";
        // A database without the tables fails with the same message as an unreachable one.
        QTest::newRow("check, no tables there")
            << QStringList{"check", "--server", "EMPTY"} << "" << 1 << ""
            << "Could not locate the database";
        QTest::newRow("check, a variable that is no URI")
            << QStringList{"check"} << "SK.mdb" << 1 << ""
            << "Could not locate the database";
        QTest::newRow("check --server empty")
            << QStringList{"check", "--server", ""} << "" << 2 << ""
            << "--server names no database";
        QTest::newRow("check --server and --data")
            << QStringList{"check", "--server", "SERVER", "--data", "FILE"} << "" << 2 << ""
            << "not both";
        // An empty out pattern passes any output; backup's message is checked in the test method.
        QTest::newRow("backup --server")
            << QStringList{"backup", "--server", "SERVER", "OUT"} << "" << 0 << ""
            << "";
        QTest::newRow("backup by the variable")
            << QStringList{"backup", "OUT"} << "SERVER" << 0 << ""
            << "";
        QTest::newRow("backup, server unreachable")
            << QStringList{"backup", "OUT"} << "NOSERVER" << 1 << ""
            << "no backup was made: Could not locate the database";
        QTest::newRow("backup without FILE")
            << QStringList{"backup", "--server", "SERVER"} << "" << 2 << ""
            << "missing FILE";
        // Restore is refused on a server, with status 1 and a message pointing to the migrate
        // command, and the local file stays as it was.
        QTest::newRow("restore on the server")
            << QStringList{"restore", "BACKUP"} << "SERVER" << 1 << ""
            << "stallkeeper-cli migrate --to";
        QTest::newRow("restore --server")
            << QStringList{"restore", "--server", "SERVER", "BACKUP"} << "" << 1 << ""
            << "stallkeeper-cli migrate --to";
        // Export and import follow the variable, and fail as the other commands do.
        const QString located = "Could not locate the database (";
        QTest::newRow("export by the variable")
            << QStringList{"export", "tenants", "OUT"} << "SERVER" << 0 << "Exported 3 tenants"
            << "";
        QTest::newRow("export, the variable unreachable")
            << QStringList{"export", "visits", "OUT"} << "NOSERVER" << 1 << ""
            << "export: nothing was exported: " + located;
        QTest::newRow("export, no tables there")
            << QStringList{"export", "tenants", "OUT"} << "EMPTY" << 1 << ""
            << "export: nothing was exported: " + located;
        QTest::newRow("export, a variable that is no URI")
            << QStringList{"export", "tenants", "-"} << "SK.mdb" << 1 << ""
            << "export: nothing was exported: " + located;
        // The dry run reports suite 104 from in.csv as new and stores nothing; every import into
        // SERVER is a dry run, so the server keeps kRows for later rows.
        QTest::newRow("import by the variable")
            << QStringList{"import", "tenants", "--dry-run", "IN"} << "SERVER" << 0
            << "Would add 1 tenant"
            << "";
        QTest::newRow("import, the variable unreachable")
            << QStringList{"import", "tenants", "IN"} << "NOSERVER" << 1 << ""
            << "import: nothing was imported: " + located;
        QTest::newRow("import, no tables there")
            << QStringList{"import", "tenants", "IN"} << "EMPTY" << 1 << ""
            << "import: nothing was imported: " + located;
        // Or the server --server names, as check and backup do.
        QTest::newRow("export --server")
            << QStringList{"export", "--server", "SERVER", "tenants", "OUT"} << "" << 0
            << "Exported 3 tenants"
            << "";
        QTest::newRow("export --server wins over the variable")
            << QStringList{"export", "--server", "SERVER", "visits", "OUT"} << "NOSERVER" << 0
            << "Exported 2 visits"
            << "";
        QTest::newRow("export --data wins over the variable")
            << QStringList{"export", "--data", "FILE", "tenants", "OUT"} << "SERVER" << 0
            << "Exported 0 tenants"
            << "";
        QTest::newRow("export --server unreachable")
            << QStringList{"export", "--server", "NOSERVER", "tenants", "OUT"} << "SERVER" << 1
            << ""
            << "export: nothing was exported: " + located;
        QTest::newRow("import --server")
            << QStringList{"import", "--server", "SERVER", "tenants", "--dry-run", "IN"} << "" << 0
            << "Would add 1 tenant"
            << "";
        // --server EMPTY wins over a variable naming a good server, and fails.
        QTest::newRow("import --server, no tables there")
            << QStringList{"import", "--server", "EMPTY", "tenants", "IN"} << "SERVER" << 1 << ""
            << "import: nothing was imported: " + located;
        QTest::newRow("import --server and --data")
            << QStringList{"import", "--server", "SERVER", "--data", "FILE", "tenants", "IN"} << ""
            << 2 << ""
            << "not both";
    }
    // Fills the placeholders, sets the variable, runs the tool and checks status and streams, then
    // checks that the local data file is unchanged, that OUT exists only after success, and what a
    // backup holds.
    void statuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, variable);
        QFETCH(int, exit);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Each row gets a fresh folder: an empty data file, a copy of it as the restore source, an
        // out folder and a CSV.
        QTemporaryDir folder;
        const QString file = dataFile(folder.path(), {});
        const QByteArray fileBefore = sk::test::readFile(file);
        const QString backup = folder.filePath("SK.bak");
        QFile::copy(file, backup);
        // The folder is created so a backup or export to OUT can succeed; the file itself is
        // absent until then.
        const QString target = folder.filePath("out/server.bak");
        QDir().mkpath(folder.filePath("out"));
        const QString csv = folder.filePath("in.csv");
        // Suite 104 is not in kRows, so an import would add one tenant.
        QVERIFY(sk::test::writeFile(csv, "TenantSuiteNo,TenantLastName\r\n104,Dunn\r\n"));
        const QMap<QString, QString> names = {
            {"SERVER", g_server}, {"EMPTY", g_emptyServer}, {"NOSERVER", kNoServer},
            {"FILE", file},       {"OUT", target},          {"BACKUP", backup},
            {"IN", csv}};
        // Arguments that are not placeholders, such as commands, options and kinds, are kept as
        // written.
        for (QString& argument : arguments)
            argument = names.value(argument, argument);
        // With no variable, STALLKEEPER_SERVER stays unset from cleanup; a value that is not a
        // placeholder, such as "SK.mdb", is set as written.
        if (!variable.isEmpty())
            qputenv("STALLKEEPER_SERVER", names.value(variable, variable).toUtf8());
        // Export and import work where the program's data is: a server needs no data file
        // beside the tool.
        const bool everywhere = arguments[0] == "export" || arguments[0] == "import";
        const Run run = cli(arguments, everywhere ? g_bareCli : SK_CLI);
        QCOMPARE(run.exit, exit);
        // An empty err requires standard error to be empty; otherwise standard error must contain
        // the text as given, not as a pattern.
        if (!err.isEmpty())
            QVERIFY2(run.err.contains(err), qPrintable(run.err));
        else
            QCOMPARE(run.err, QString());
        // check output is compared whole; for the other commands an empty out leaves the output
        // unchecked.
        if (arguments[0] == "check")
            QCOMPARE(run.out, out);
        else
            QVERIFY2(run.out.contains(out), qPrintable(run.out));
        // The file is never touched: restore refused, backup and check only read.
        QCOMPARE(sk::test::readFile(file), fileBefore);
        // Written only when the command succeeds.
        if (arguments.contains(target))
            QCOMPARE(QFile::exists(target), exit == 0);
        if (arguments[0] == "backup") {
            if (exit == 0) {
                QVERIFY2(run.out.contains(": 3 tenants, 2 visits."), qPrintable(run.out));
                // The counts of the three tables in the written backup, VisitorPlate included.
                QCOMPARE(querySql(target, "SELECT count(*) FROM TenantTable UNION ALL "
                                          "SELECT count(*) FROM VisitorParking UNION ALL "
                                          "SELECT count(*) FROM VisitorPlate"),
                         (QStringList{"3", "2", "2"}));
                QCOMPARE(querySql(target, "PRAGMA integrity_check"), QStringList{"ok"});
            }
        }
    }

    // Written to standard output only whole and checked; an existing file only with --force.
    void backupToStandardOutputAndForce()
    {
        const Run piped = cli({"backup", "--server", g_server, "-"});
        QCOMPARE(piped.exit, 0);
        // Every SQLite database file begins with this header, so standard output carries a
        // database file from its first byte.
        QVERIFY(piped.rawOut.startsWith("SQLite format 3"));
        QTemporaryDir folder;
        const QString written = folder.filePath("piped.bak");
        QVERIFY(sk::test::writeFile(written, piped.rawOut));
        // The names come back in kRows order, 'Zoë' included.
        QCOMPARE(querySql(written, "SELECT TenantLastName FROM TenantTable ORDER BY RowKey"),
                 (QStringList{"Zoë", "B", "C"}));

        const QString existing = folder.filePath("there.bak");
        QVERIFY(sk::test::writeFile(existing, "notes"));
        // Without --force an existing file is refused with status 1 and left as it was.
        const Run refused = cli({"backup", "--server", g_server, existing});
        QCOMPARE(refused.exit, 1);
        QVERIFY2(refused.err.contains("--force"), qPrintable(refused.err));
        QCOMPARE(sk::test::readFile(existing), QByteArray("notes"));
        const Run forced = cli({"backup", "--server", g_server, "--force", existing});
        QCOMPARE(forced.exit, 0);
        QCOMPARE(querySql(existing, "SELECT count(*) FROM TenantTable"), QStringList{"3"});

        // When the server cannot be reached, nothing is written to standard output, so a pipe
        // receives no partial backup.
        const Run gone = cli({"backup", "--server", kNoServer, "-"});
        QCOMPARE(gone.exit, 1);
        QVERIFY(gone.rawOut.isEmpty());
    }
};

QTEST_MAIN(TestCliServer)
#include "tst_cli_server.moc"
