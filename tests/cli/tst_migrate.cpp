// stallkeeper-cli migrate against the test server: a data file moved onto the server and
// back comes out row for row the same, keys included; a target holding anything is refused
// and left alone; a copy that fails half-way leaves nothing behind.
#include "CliRun.h"
#include "TestFiles.h"
#include "TestPg.h"
#include "TestSql.h"

#include "data/Fields.h"
#include "data/PlateKey.h"
#include "platform/DbError.h"
#include "platform/PgConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using sk::PgConnection;
using sk::test::execSql;
using sk::test::folderEntries;
using sk::test::querySql;
using sk::test::readFile;

namespace {

// A new, empty database on the test server, and its URI.
QString freshDatabase(const QString& name)
{
    // createTestDatabase returns an error text that is empty on success. Any failure stops the
    // whole run with qFatal instead of failing one test, since every later step needs the
    // database.
    const QString failure = sk::test::createTestDatabase(name);
    if (!failure.isEmpty())
        qFatal("%s", qPrintable(failure));
    return sk::test::testDatabaseUri(name);
}

// The rows of one statement; a failure as the single row "error: ...", which no test expects.
QList<QStringList> onServer(const QString& uri, const QString& sql)
{
    // Each call opens its own connection, so no session state carries from one statement to the
    // next. Statements that return no rows give an empty list, which the tests compare against
    // QList<QStringList>{}.
    try {
        PgConnection server;
        server.setUri(uri);
        server.open();
        return server.select(sql);
    } catch (const sk::DbError& e) {
        return {{"error: " + e.description}};
    }
}

// The relations the database holds outside the server's own schemas: none when it is empty.
QString relationsOf(const QString& uri)
{
    // pg_class lists tables, sequences, indexes and views alike, so a lone sequence also makes the
    // result non-empty. The backslash keeps the underscore in 'pg\_%' literal, where LIKE would
    // otherwise read it as a wildcard. Names are joined with commas, for example "public.notes",
    // and the result is an empty string when nothing is found.
    QStringList names;
    for (const QStringList& row :
         onServer(uri, "SELECT n.nspname || '.' || c.relname FROM pg_class c JOIN pg_namespace n "
                       "ON n.oid = c.relnamespace WHERE n.nspname <> 'information_schema' AND "
                       "n.nspname NOT LIKE 'pg\\_%' ORDER BY 1"))
        names.append(row.value(0));
    return names.join(',');
}

// A copy of the delivered empty data file.
QString newDataFile(const QString& folder, const QString& name = "SK.mdb")
{
    // QFile::copy refuses to overwrite, so any earlier file by that name is removed first. The
    // mode is then set to owner read and write so sql() can write to the copy, whatever mode it
    // carried over.
    const QString path = QDir(folder).filePath(name);
    QFile::remove(path);
    if (!QFile::copy(SK_EMPTY_DATABASE, path))
        qFatal("cannot copy the empty data file");
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Used only for setup. Any error from execSql aborts the run and prints the statements that
// failed, so a broken fixture is never mistaken for a failure of the tool.
void sql(const QString& path, const QString& statements)
{
    const QString error = execSql(path, statements);
    if (!error.isEmpty())
        qFatal("%s: %s", qPrintable(error), qPrintable(statements));
}

// Every row of a table with each value's type kept apart (quote() tells 'text', 42 and NULL
// apart), in key order.
QStringList rowsOf(const QString& path, const QString& table, const QStringList& columns,
                   const QString& order)
{
    // Wrapping each column in SQLite's quote() returns text as '101', numbers bare and NULL as
    // NULL. A copy that turned the text '42' into the integer 42 would therefore differ. The ORDER
    // BY makes the two lists comparable line by line.
    QStringList quoted;
    for (const QString& column : columns)
        quoted.append("quote(" + column + ")");
    return querySql(path, "SELECT " + quoted.join(", ") + " FROM " + table + " ORDER BY " + order);
}

// Puts RowKey first so the keys are compared along with the fields; {"TenantSuiteNo"} becomes
// {"RowKey", "TenantSuiteNo"}.
QStringList withKey(const QStringList& fields)
{
    return QStringList{"RowKey"} + fields;
}

// What a file holds, table by table, for comparing two files.
QStringList contentOf(const QString& path)
{
    // The tables are appended in a fixed order, so two files compare equal only if every table
    // matches.
    QStringList all;
    all << rowsOf(path, "TenantTable", withKey(sk::fields::tenantFields()), "RowKey");
    all << rowsOf(path, "VisitorParking", withKey(sk::fields::visitorFields()), "RowKey");
    all << rowsOf(path, "BuildingSettings", {"Name", "Value"}, "Name");
    // The summary without its keys: the copy works those out afresh.
    all << rowsOf(path, "VisitorPlate",
                  {"PlateSpelling", "VisitCount", "LastDate", "LastTime", "LastSuite", "LastVisit"},
                  "PlateSpelling");
    all << rowsOf(path, "VisitorHour", {"VisitDate", "VisitHour", "VisitCount", "TicketCount"},
                  "VisitDate, VisitHour");
    // sqlite_sequence keeps the greatest key ever handed out, which after deletions is above
    // max(RowKey). Comparing it checks that the copy carries that value over and does not rebuild
    // it from the rows that are left.
    all << querySql(path, "SELECT name, seq FROM sqlite_sequence WHERE name IN ('TenantTable', "
                          "'VisitorParking') ORDER BY name");
    return all;
}

// The summary of the visits by date and hour, a row "date|hour|visits|tickets" each.
const QString kFileHours = "SELECT VisitDate, VisitHour, VisitCount, TicketCount FROM VisitorHour "
                           "ORDER BY VisitDate, VisitHour";

// On PostgreSQL the mixed-case names must be double-quoted, or they would fold to lower case. Each
// row is joined with '|' so the list compares directly with querySql's rows for kFileHours.
QStringList serverHours(const QString& uri)
{
    QStringList rows;
    for (const QStringList& row :
         onServer(uri, "SELECT \"VisitDate\", \"VisitHour\", \"VisitCount\", \"TicketCount\" "
                       "FROM \"VisitorHour\" ORDER BY \"VisitDate\", \"VisitHour\""))
        rows.append(row.join('|'));
    return rows;
}

// Covers quotes of both kinds, non-ASCII and emoji text, control characters, placeholder-like text
// ($1 ?1 %1), SQL text inside a name, and a 5000-character comment (printf('%.5000c') repeats the
// character). It also adds a suite '1a', an all-empty visit, and plates differing only in case
// ('ABC 123', 'abc 123'). The last tenant and the last visit are inserted and then deleted, so
// each sequence stays above its greatest remaining key.
const QString kAwkward = R"sql(
INSERT INTO TenantTable (TenantSuiteNo, TenantLastName, TenantFirstName, TenantComments,
                         TenantPhoneNo, TenantPrimaryParkVehPlateNo, TenantAltParkVehYear)
VALUES ('101', 'O''Brien "Bud"', 'Zoë Ångström', 'line one' || char(10) || 'line two' || char(13)
        || char(9) || 'tab', '$1 ?1 %1 \n \\', 'ABC 123', '1999'),
       ('102', '  spaces  ', '', 'Ünïcödé 漢字 😀', '555-0102', 'abc123', ''),
       ('1a', 'Smith; DROP TABLE TenantTable; --', 'x', printf('%.5000c', 'y'), '', '', ''),
       ('104', 'Gone', '', '', '', '', '');
DELETE FROM TenantTable WHERE TenantSuiteNo = '104';
INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, TenantSuiteNo,
                            VisitorParkingVehPlateNo, VisitorParkingVehColor,
                            VisitorParkingVehMake, VisitorCitationIssued)
VALUES ('2024-02-29', '23:59:59', '101', 'ABC 123', 'Rouge écarlate', 'Škoda', 'Yes'),
       ('2024-02-29', '23:59:59', '101', 'abc 123', '', '', 'No'),
       ('1999-12-31', '00:00:00', '102', 'ABC 123', 'it''s "grey"', '', 'No'),
       ('', '', '', '', '', '', 'No'),
       ('2025-01-01', '08:00:00', '1a', 'ZZ-9', '', '', 'Yes'),
       ('2025-01-01', '08:00:00', '102', 'ZZ-9', '', '', 'No'),
       ('2025-01-01', '08:00:00', '101', 'ZZ-9', '', '', 'No'),
       ('2025-01-02', '08:00:00', '1a', 'gone', '', '', 'Yes');
DELETE FROM VisitorParking WHERE VisitorParkingVehPlateNo = 'gone';
INSERT INTO BuildingSettings (Name, Value) VALUES ('BackupsKept', '7'), ('', 'empty name'),
       ('Quote''s', 'a "b" c');
)sql";

// Enough rows for several inserts on the server and several pages back from it.
const QString kMany = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200)
INSERT INTO TenantTable (TenantSuiteNo, TenantLastName) SELECT 'S' || i, 'Name ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000)
INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, TenantSuiteNo,
                            VisitorParkingVehPlateNo)
SELECT printf('2024-%02d-%02d', i % 12 + 1, i % 28 + 1), printf('%02d:00:00', i % 24),
       'S' || (i % 1200 + 1), 'P' || (i % 397) FROM n;
DELETE FROM VisitorParking WHERE RowKey % 1000 = 0;
)sql";

} // namespace

// Each slot runs the tool through cli() and checks its exit code and its standard output and
// error. It then inspects the server with onServer() and the files with querySql(), readFile() and
// folderEntries().
class TestMigrate : public QObject {
    Q_OBJECT

private slots:
    // An empty content leaves the delivered file untouched, so the round trip of a file with no
    // rows is tested too; "both" runs kAwkward and then kMany in one file.
    void roundTripKeepsEveryRow_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("no rows at all") << QString();
        QTest::newRow("awkward texts, dates, deleted rows") << kAwkward;
        QTest::newRow("rows across several inserts and pages") << kMany;
        QTest::newRow("both") << kAwkward + kMany;
    }
    void roundTripKeepsEveryRow()
    {
        QFETCH(QString, content);
        // A umask of 022 gives new files group and other read bits, which the permissions check on
        // the copy relies on. The old mask is put back at the end.
        const mode_t mask = ::umask(022);
        QTemporaryDir folder;
        const QString original = newDataFile(folder.path());
        if (!content.isEmpty())
            sql(original, content);
        // The exact bytes are kept to show that --to opens the file without writing to it.
        const QByteArray before = readFile(original);
        const QString uri = freshDatabase("migrate_roundtrip");

        // The tool reports per table on standard output, so a successful run must name TenantTable
        // there.
        const Run to = cli({"migrate", "--to", uri, "--data", original});
        QCOMPARE(to.err, QString());
        QCOMPARE(to.exit, 0);
        QVERIFY2(to.out.contains("TenantTable: "), qPrintable(to.out));
        QCOMPARE(readFile(original), before); // read-only
        // The server's visits by hour, made in one grouping, as the file's triggers kept them.
        QCOMPARE(serverHours(uri), querySql(original, kFileHours));

        // The copy goes into a folder of its own so folderEntries can show that nothing besides
        // SK.mdb is left behind there.
        const QString copy = QDir(folder.path()).filePath("copy/SK.mdb");
        QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
        const Run from = cli({"migrate", "--from", uri, "--data", copy});
        QCOMPARE(from.err, QString());
        QCOMPARE(from.exit, 0);
        QCOMPARE(folderEntries(QFileInfo(copy).path()), QStringList{"SK.mdb"});
        // As any new file: not the private mode of its temporary name.
        QCOMPARE(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::ReadGroup | QFile::ReadOther);

        // If both reads failed, both lists would hold the same error text and compare equal; this
        // check rules that out.
        const QStringList expected = contentOf(original);
        QVERIFY(!expected.join('\n').contains("error:"));
        QCOMPARE(contentOf(copy), expected);
        // Every spelling got its key, the program's own.
        for (const QString& row :
             querySql(copy, "SELECT PlateSpelling, PlateKey FROM VisitorPlate")) {
            const QStringList parts = row.split('|');
            QCOMPARE(parts.value(1), sk::plates::plateKey(parts.value(0)));
        }
        // The new file passes the tool's own check.
        const Run check = cli({"check", "--data", copy});
        QCOMPARE(check.exit, 0);
        ::umask(mask);
    }

    // A file of an earlier build, without the settings and the plate summary, that may only
    // be read: copied as it is, the summary made on the server from its visits.
    void earlierBuildsReadOnlyFile()
    {
        QTemporaryDir folder;
        const QString original = newDataFile(folder.path());
        // Dropping the settings, plate and hour tables leaves only tenants and visits, as in a
        // file of an earlier build.
        sql(original, kAwkward + "DROP TABLE BuildingSettings; DROP TABLE VisitorPlate; "
                                 "DROP TABLE VisitorHour;");
        // With only the owner read bit set, the tool must manage without writing to the file. The
        // folder check after the run shows that no journal or other file appears beside it.
        QVERIFY(QFile(original).setPermissions(QFile::ReadOwner));
        const QByteArray before = readFile(original);
        const QString uri = freshDatabase("migrate_earlier");

        const Run to = cli({"migrate", "--to", uri, "--data", original});
        QCOMPARE(to.err, QString());
        QCOMPARE(to.exit, 0);
        QCOMPARE(readFile(original), before);
        QCOMPARE(folderEntries(folder.path()), QStringList{"SK.mdb"});
        // The summary is grouped by exact spelling. 'ABC 123' has two visits (2024-02-29 at suite
        // 101 and 1999-12-31 at suite 102), and its last is at 101. 'ZZ-9' has three visits at the
        // same moment, and its LastSuite is 101, the one inserted last. The 'gone' visit was
        // deleted and does not count.
        QCOMPARE(onServer(uri, "SELECT \"PlateSpelling\", \"VisitCount\", \"LastSuite\" FROM "
                               "\"VisitorPlate\" ORDER BY 1"),
                 (QList<QStringList>{{"", "1", ""},
                                     {"ABC 123", "2", "101"},
                                     {"ZZ-9", "3", "101"},
                                     {"abc 123", "1", "101"}}));
        // The visits by hour made on the server from the visits alone.
        const QStringList grouped = querySql(
            original, "SELECT VisitorParkingDate, CAST(substr(VisitorParkingTime, 1, 2) AS "
                      "INTEGER), count(*), sum(VisitorCitationIssued = 'Yes') FROM VisitorParking "
                      "GROUP BY 1, 2 ORDER BY 1, 2");
        // Four groups: ('1999-12-31', 0) with 1 visit; the empty date, whose empty time casts to
        // hour 0, with 1 visit; ('2024-02-29', 23) with 2 visits and 1 ticket; and ('2025-01-01',
        // 8) with 3 visits and 1 ticket.
        QCOMPARE(grouped.size(), 4);
        QCOMPARE(serverHours(uri), grouped);

        const QString copy = QDir(folder.path()).filePath("copy.mdb");
        // Only tenants and visits can be compared with the original, which has no other tables.
        // The copy's settings table must exist and be empty.
        QCOMPARE(cli({"migrate", "--from", uri, "--data", copy}).exit, 0);
        for (const QString& table : {QString("TenantTable"), QString("VisitorParking")}) {
            const QStringList fields =
                table == "TenantTable" ? sk::fields::tenantFields() : sk::fields::visitorFields();
            QCOMPARE(rowsOf(copy, table, withKey(fields), "RowKey"),
                     rowsOf(original, table, withKey(fields), "RowKey"));
        }
        QCOMPARE(querySql(copy, "SELECT count(*) FROM BuildingSettings"), QStringList{"0"});
    }

    void keysContinueAfterTheGreatestEverGiven_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");
        // Each insert is written in the server's quoted form; the test removes the double quotes
        // to run the same statement on the file.
        QTest::newRow("tenants")
            << "TenantTable"
            << "INSERT INTO \"TenantTable\" (\"TenantSuiteNo\") VALUES ('new')";
        QTest::newRow("visits") << "VisitorParking"
                                << "INSERT INTO \"VisitorParking\" (\"VisitorParkingVehPlateNo\") "
                                   "VALUES ('NEW 1')";
    }
    void keysContinueAfterTheGreatestEverGiven()
    {
        QFETCH(QString, table);
        QFETCH(QString, insert);
        QTemporaryDir folder;
        const QString file = newDataFile(folder.path());
        sql(file, kAwkward); // its last rows deleted: the greatest key given is no row's now
        // With kAwkward, four tenants are inserted and suite 104 is deleted, giving a sequence of
        // 4 and a max of 3. Eight visits are inserted and the last one deleted, giving a sequence
        // of 8 and a max of 7.
        const qint64 fileLast =
            querySql(file, "SELECT seq FROM sqlite_sequence WHERE name = '" + table + "'")
                .value(0)
                .toLongLong();
        const qint64 fileMax =
            querySql(file, "SELECT max(RowKey) FROM " + table).value(0).toLongLong();
        QVERIFY(fileLast > fileMax);

        const QString uri = freshDatabase("migrate_keys");
        QCOMPARE(cli({"migrate", "--to", uri, "--data", file}).exit, 0);
        // RETURNING gives the key the server assigns. It must be fileLast + 1 (5 for tenants, 9
        // for visits), so the server's sequence was set from sqlite_sequence and not from the
        // greatest remaining row.
        const qint64 serverKey =
            onServer(uri, insert + " RETURNING \"RowKey\"").value(0).value(0).toLongLong();
        QCOMPARE(serverKey, fileLast + 1);

        // And back: the new file goes on after the server's latest key, though that row is
        // deleted again before the copy.
        QCOMPARE(onServer(uri, "DELETE FROM \"" + table +
                                   "\" WHERE \"RowKey\" = " + QString::number(serverKey)),
                 QList<QStringList>{});
        // The server row just given serverKey was deleted before this copy, yet the file's next
        // insert must get serverKey + 1 (6 for tenants). This shows that the server's sequence
        // value went into the new file's sqlite_sequence.
        const QString back = QDir(folder.path()).filePath("back.mdb");
        QCOMPARE(cli({"migrate", "--from", uri, "--data", back}).exit, 0);
        sql(back, QString(insert).remove('"'));
        QCOMPARE(querySql(back, "SELECT max(RowKey) FROM " + table).value(0).toLongLong(),
                 serverKey + 1);
    }

    // Each row names a direction, how the target is prepared, the expected exit code and a text
    // the error must contain. The last two rows expect success, because an empty delivered file
    // and a zero-byte file both count as empty targets.
    void nonEmptyTargetRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("target"); // how the target is prepared
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("err");
        QTest::newRow("server with the program's tables") << "to"
                                                          << "migrated" << 1 << "is not empty";
        QTest::newRow("server with a table of its own")
            << "to"
            << "other table" << 1 << "is not empty: it holds public.notes";
        QTest::newRow("server with a sequence only") << "to"
                                                     << "sequence" << 1 << "is not empty";
        QTest::newRow("file holding a tenant")
            << "from"
            << "tenant" << 1 << "already exists and is not an empty data file";
        QTest::newRow("file holding a setting only")
            << "from"
            << "setting" << 1 << "already exists and is not an empty data file";
        QTest::newRow("file of random bytes")
            << "from"
            << "garbage" << 1 << "already exists and is not an empty data file";
        QTest::newRow("a folder in the way") << "from"
                                             << "folder" << 1 << "is not a file";
        QTest::newRow("empty data file is filled") << "from"
                                                   << "empty data file" << 0 << "";
        QTest::newRow("file of no bytes is filled") << "from"
                                                    << "no bytes" << 0 << "";
    }
    // The source always holds kAwkward, and fileTarget is SK.mdb beside it, the same path
    // newDataFile uses by default.
    void nonEmptyTargetRefusedAndLeftAlone()
    {
        QFETCH(QString, direction);
        QFETCH(QString, target);
        QFETCH(int, exit);
        QFETCH(QString, err);
        QTemporaryDir folder;
        const QString source = newDataFile(folder.path(), "source.mdb");
        sql(source, kAwkward);
        const QString uri = freshDatabase("migrate_target");
        const QString fileTarget = QDir(folder.path()).filePath("SK.mdb");

        if (target == "migrated") {
            QCOMPARE(cli({"migrate", "--to", uri, "--data", source}).exit, 0);
        } else if (target == "other table") {
            QCOMPARE(onServer(uri, "CREATE TABLE notes (n text)"), QList<QStringList>{});
            QCOMPARE(onServer(uri, "INSERT INTO notes VALUES ('keep')"), QList<QStringList>{});
        } else if (target == "sequence") {
            QCOMPARE(onServer(uri, "CREATE SEQUENCE counter"), QList<QStringList>{});
        } else {
            // The file's content comes from a server that holds the program's data.
            QCOMPARE(cli({"migrate", "--to", uri, "--data", source}).exit, 0);
            if (target == "tenant")
                sql(newDataFile(folder.path()),
                    "INSERT INTO TenantTable (TenantSuiteNo) VALUES ('9')");
            else if (target == "setting")
                sql(newDataFile(folder.path()),
                    "INSERT INTO BuildingSettings (Name, Value) VALUES ('BackupsKept', '3')");
            else if (target == "garbage")
                QVERIFY(sk::test::writeFile(fileTarget, sk::test::randomBytes(4096, 7)));
            else if (target == "folder")
                QVERIFY(QDir().mkpath(QDir(fileTarget).filePath("inside")));
            else if (target == "empty data file")
                newDataFile(folder.path());
            else if (target == "no bytes")
                QVERIFY(sk::test::writeFile(fileTarget, {}));
        }
        // The snapshot joins the names of the user relations with the total pg_class count. The
        // count catches a new relation in any schema, including those relationsOf skips.
        const QString serverBefore =
            direction == "to" ? relationsOf(uri) +
                                    onServer(uri, "SELECT count(*) FROM pg_class").value(0).value(0)
                              : QString();
        const QByteArray fileBefore = readFile(fileTarget);
        const QStringList entriesBefore = folderEntries(folder.path());

        const Run run = direction == "to" ? cli({"migrate", "--to", uri, "--data", source})
                                          : cli({"migrate", "--from", uri, "--data", fileTarget});
        QCOMPARE(run.exit, exit);
        // On success the filled target must hold exactly what the source holds, and nothing else
        // is checked.
        if (exit == 0) {
            QCOMPARE(run.err, QString());
            QCOMPARE(contentOf(fileTarget), contentOf(source));
            return;
        }
        // A refusal writes only to standard error, prefixed with the command name, and nothing to
        // standard output.
        QVERIFY2(run.err.startsWith("stallkeeper-cli migrate: ") && run.err.contains(err),
                 qPrintable(run.err));
        QCOMPARE(run.out, QString());
        // The server must be unchanged and the row in notes kept. For --from, the file must be
        // unchanged byte for byte. Either way the folder must gain no leftover file.
        if (direction == "to") {
            QCOMPARE(relationsOf(uri) +
                         onServer(uri, "SELECT count(*) FROM pg_class").value(0).value(0),
                     serverBefore);
            if (target == "other table")
                QCOMPARE(onServer(uri, "SELECT n FROM notes"), QList<QStringList>{{"keep"}});
        } else {
            QCOMPARE(readFile(fileTarget), fileBefore);
        }
        QCOMPARE(folderEntries(folder.path()), entriesBefore);
    }

    void faultHalfWayLeavesTheServerEmpty_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("err");
        // Well past the first insert of visits, after every tenant went in.
        QTest::newRow("a NUL character in a late visit")
            << kMany + "UPDATE VisitorParking SET VisitorParkingVehMake = 'a' || char(0) || 'b' "
                       "WHERE RowKey = 11500;"
            << "NUL character";
        // Stored by an earlier build, before the file refused such pairs.
        QTest::newRow("two suites differing in letter case only")
            << kMany + "DROP TRIGGER TenantSuiteNoUniqueOnInsert;"
                       "INSERT INTO TenantTable (TenantSuiteNo) VALUES ('s1');"
            << "nothing was copied";
        QTest::newRow("a visit citation neither Yes nor No")
            << kMany + "PRAGMA ignore_check_constraints = 1;"
                       "UPDATE VisitorParking SET VisitorCitationIssued = 'Maybe' "
                       "WHERE RowKey = 11999;"
            << "VisitorCitationIssued";
    }
    void faultHalfWayLeavesTheServerEmpty()
    {
        QFETCH(QString, content);
        QFETCH(QString, err);
        QTemporaryDir folder;
        const QString file = newDataFile(folder.path());
        sql(file, content);
        const QString uri = freshDatabase("migrate_fault");

        // After the failure, no relation and no function may remain in public. relationsOf looks
        // only at pg_class, so functions are counted separately.
        const Run run = cli({"migrate", "--to", uri, "--data", file});
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        QCOMPARE(run.exit, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(relationsOf(uri), QString());
        QCOMPARE(onServer(uri, "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                               "p.pronamespace WHERE n.nspname = 'public'"),
                 QList<QStringList>{{"0"}});
        // Once mended, the same database takes the file: nothing of the failed try is in the way.
        sql(file, "DELETE FROM VisitorParking WHERE RowKey IN (11500, 11999);"
                  "DELETE FROM TenantTable WHERE TenantSuiteNo = 's1'");
        const Run again = cli({"migrate", "--to", uri, "--data", file});
        QCOMPARE(again.err, QString());
        QCOMPARE(again.exit, 0);
    }

    void faultHalfWayLeavesNoFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("no file there") << "none";
        QTest::newRow("the empty data file delivered") << "empty data file";
    }
    void faultHalfWayLeavesNoFile()
    {
        QFETCH(QString, target);
        QTemporaryDir folder;
        const QString source = newDataFile(folder.path(), "source.mdb");
        sql(source, kMany);
        const QString uri = freshDatabase("migrate_fault_back");
        // The server is filled from the file first; then its check constraint, under PostgreSQL's
        // default name, is dropped so it accepts 'Maybe'.
        QCOMPARE(cli({"migrate", "--to", uri, "--data", source}).exit, 0);
        // A late visit the data file's own rule refuses, once the server's rule is gone.
        QCOMPARE(onServer(uri, "ALTER TABLE \"VisitorParking\" DROP CONSTRAINT "
                               "\"VisitorParking_VisitorCitationIssued_check\""),
                 QList<QStringList>{});
        QCOMPARE(onServer(uri, "UPDATE \"VisitorParking\" SET \"VisitorCitationIssued\" = "
                               "'Maybe' WHERE \"RowKey\" = 11999"),
                 QList<QStringList>{});
        const QString file = QDir(folder.path()).filePath("SK.mdb");
        // The target is either absent or the delivered empty data file; either way it must look
        // the same after the failed copy.
        if (target == "empty data file")
            newDataFile(folder.path());
        const QByteArray before = readFile(file);
        const QStringList entries = folderEntries(folder.path());

        const Run run = cli({"migrate", "--from", uri, "--data", file});
        QCOMPARE(run.exit, 1);
        // The text is SQLite's own, so the refusal comes from the file's constraint while rows are
        // written, late in the copy.
        QVERIFY2(run.err.contains("CHECK constraint failed"), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(folderEntries(folder.path()), entries); // no partial file left
        QCOMPARE(readFile(file), before);
    }

    // The server is there; the folder the file was to go to is not.
    void newFileInAMissingFolder()
    {
        // An empty source is enough; the server only needs the program's tables for --from to
        // reach the point of creating the file.
        QTemporaryDir folder;
        const QString source = newDataFile(folder.path(), "source.mdb");
        const QString uri = freshDatabase("migrate_no_folder");
        QCOMPARE(cli({"migrate", "--to", uri, "--data", source}).exit, 0);
        const Run run = cli(
            {"migrate", "--from", uri, "--data", QDir(folder.path()).filePath("missing/SK.mdb")});
        QCOMPARE(run.exit, 1);
        QVERIFY2(run.err.startsWith("stallkeeper-cli migrate: cannot create a file in "),
                 qPrintable(run.err));
        // The tool does not create the missing folder, and nothing else appears in the parent
        // either.
        QCOMPARE(folderEntries(folder.path()), QStringList{"source.mdb"});
    }

    // "{uri}" is replaced in the test. The uri column holds either a literal URI or one of the
    // markers "missing" and "fresh", which the test turns into a test database URI.
    void unreachableOrForeignDatabase_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {uri} {data} filled in
        QTest::addColumn<QString>("uri");           // a test database name, or a URI
        QTest::newRow("--to, no server there")
            << QStringList{"--to", "{uri}"} << "postgresql:///migrate?host=/nonexistent/socket";
        QTest::newRow("--from, no server there")
            << QStringList{"--from", "{uri}"} << "postgresql:///migrate?host=/nonexistent/socket";
        QTest::newRow("--to, no such database") << QStringList{"--to", "{uri}"} << "missing";
        QTest::newRow("--from, no such database") << QStringList{"--from", "{uri}"} << "missing";
        QTest::newRow("--from, a database without the program's tables")
            << QStringList{"--from", "{uri}"} << "fresh";
        QTest::newRow("--to, not a PostgreSQL URI")
            << QStringList{"--to", "{uri}"} << "http://example.invalid/db";
    }
    void unreachableOrForeignDatabase()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, uri);
        QTemporaryDir folder;
        const QString source = newDataFile(folder.path(), "source.mdb");
        // "missing" gives the URI of a test database that is never created; "fresh" gives an empty
        // one that lacks the program's tables.
        if (uri == "missing")
            uri = sk::test::testDatabaseUri("migrate_no_such_database");
        else if (uri == "fresh")
            uri = freshDatabase("migrate_foreign");
        // --from writes to SK.mdb in the folder, while --to reads the source file.
        const bool from = arguments.first() == "--from";
        const QString data = from ? QDir(folder.path()).filePath("SK.mdb") : source;
        arguments.replaceInStrings("{uri}", uri);
        const Run run = cli(QStringList{"migrate"} + arguments + QStringList{"--data", data});
        QCOMPARE(run.exit, 1);
        // Every case, from a missing socket to a database without the program's tables, must give
        // the same message. The error must not contain the word password, in any letter case.
        QVERIFY2(run.err.startsWith("stallkeeper-cli migrate: Could not locate the database"),
                 qPrintable(run.err));
        QVERIFY2(!run.err.contains("password", Qt::CaseInsensitive), qPrintable(run.err));
        QCOMPARE(folderEntries(folder.path()), QStringList{"source.mdb"});
    }

    // Usage mistakes exit with 2, a missing source file with 1 and help with 0. The out column is
    // a regular expression and the err column a substring; an empty err means standard error must
    // be empty.
    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString uri = "postgresql:///x?host=/nonexistent";
        QTest::newRow("neither direction") << QStringList{"migrate"} << 2 << ""
                                           << "name exactly one of --to URI and --from URI";
        QTest::newRow("both directions")
            << QStringList{"migrate", "--to", uri, "--from", uri} << 2 << ""
            << "name exactly one of --to URI and --from URI";
        QTest::newRow("--to naming nothing") << QStringList{"migrate", "--to", ""} << 2 << ""
                                             << "--to names no database";
        QTest::newRow("--from without its URI") << QStringList{"migrate", "--from"} << 2 << ""
                                                << "Missing value after '--from'";
        QTest::newRow("an argument too many")
            << QStringList{"migrate", "--to", uri, "extra"} << 2 << ""
            << "unexpected argument 'extra'";
        QTest::newRow("--to from a missing file")
            << QStringList{"migrate", "--to", uri, "--data", "/nonexistent/SK.mdb"} << 1 << ""
            << "/nonexistent/SK.mdb does not exist";
        // The pattern requires the three options to appear in this order, with anything between
        // them.
        QTest::newRow("help") << QStringList{"migrate", "--help"} << 0
                              << "--data <PATH>.*--to <URI>.*--from <URI>"
                              << "";
        // The tool's general help must list migrate at the start of a line, followed by one or
        // more spaces and its description.
        QTest::newRow("in the tool's list")
            << QStringList{"--help"} << 0 << "\n  migrate +Copies the data file into"
            << "";
    }
    void usage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run run = cli(arguments);
        QCOMPARE(run.exit, exit);
        // The match is unanchored and dots match newlines, so an empty pattern matches any output,
        // and those rows leave standard output unchecked.
        QVERIFY2(QRegularExpression(out, QRegularExpression::DotMatchesEverythingOption)
                     .match(run.out)
                     .hasMatch(),
                 qPrintable(run.out));
        if (err.isEmpty())
            QCOMPARE(run.err, QString());
        else
            QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMigrate)
#include "tst_migrate.moc"
