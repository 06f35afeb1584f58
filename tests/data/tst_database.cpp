/*
 * Tests the data layer against a real database file, or a server database when the run targets
 * one. Helpers write tenants as the program's screens do, run statements on the file as a separate
 * SQLite connection would, and read rows and schema back through a read-only handle, so each test
 * can compare what the program did with what is on disk. The shared globals db::dbConnection,
 * db::rsTenant and db::rsVisitor carry state between calls within a test, and cleanup closes them
 * after each one. The tests cover opening and upgrading files, the case-insensitive suite checks,
 * the error-message mapping, closing in any state, blank fields, plate lookups and waiting on
 * another writer's lock.
 */
#include "ErrorOf.h"
#include "TestEnv.h"
#include "TestFiles.h"

#include "data/DataSource.h"
#include "data/Database.h"
#include "data/Fields.h"
#include "platform/MessageBox.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>
#include <thread>

using sk::MessageBox;
using sk::test::errorOf;
using Kind = sk::Recordset::CommandType;
namespace db = sk::db;
namespace f = sk::fields;

namespace {

// Adds a tenant the way the Add Tenant screen does: all eighteen fields, blanks empty.
void storeTenant(const QString& suite, const QString& lastName, const QString& plate = {},
                 const QString& altPlate = {})
{
    // Each call opens its own connection and closes it afterwards, so one call is one finished
    // write and tests can call it before or between their own openings.
    db::openConnection();
    db::openTenantRecordset(f::TenantTable, Kind::Table);
    db::rsTenant->addNew();
    // Every field in tenantFields() is set, the ones not given to empty texts rather than left
    // unset, so storeTenant("1", "Adams", "PRIM1", "") stores an empty alternate plate.
    for (const QString& field : f::tenantFields()) {
        QString value;
        if (field == f::TenantSuiteNo)
            value = suite;
        else if (field == f::TenantLastName)
            value = lastName;
        else if (field == f::TenantPrimaryParkVehPlateNo)
            value = plate;
        else if (field == f::TenantAltParkVehPlateNo)
            value = altPlate;
        db::rsTenant->setValue(field, value);
    }
    // A refused write such as a case duplicate throws from here, before CloseDatabase, leaving the
    // connection open until the caller or cleanup closes it.
    db::rsTenant->update();
    db::CloseDatabase();
}

// Runs one statement on the file as another program (the sqlite3 tool) would; SQLite's
// message, or an empty text when it succeeded.
QString runAsTool(const QString& path, const QString& sql, const QStringList& values = {})
{
    // A fresh handle for each call, so the statement runs as another connection's autocommitted
    // write and is on disk when this returns.
    sqlite3* raw = nullptr;
    sqlite3_open(qPrintable(path), &raw);
    sqlite3_stmt* statement = nullptr;
    QString message;
    // A length of -1 reads the SQL up to its terminating NUL, and only the first statement is
    // prepared.
    if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray utf8 = values[i].toUtf8(); // a NUL included
            // Parameters are 1-based, so values[0] binds ?1. The explicit byte count keeps an
            // embedded NUL such as kNulSuite's, and SQLITE_TRANSIENT makes SQLite copy the bytes
            // before utf8 goes out of scope.
            sqlite3_bind_text(statement, i + 1, utf8.constData(), int(utf8.size()),
                              SQLITE_TRANSIENT);
        }
        // One step completes an INSERT, UPDATE or DROP. Any other result, such as a refused
        // constraint, returns SQLite's text, for example "UNIQUE constraint failed:
        // TenantTable.TenantSuiteNo".
        if (sqlite3_step(statement) != SQLITE_DONE)
            message = QString::fromUtf8(sqlite3_errmsg(raw));
    } else {
        message = QString::fromUtf8(sqlite3_errmsg(raw));
    }
    // sqlite3_finalize accepts a null statement, so a failed prepare needs no separate path.
    sqlite3_finalize(statement);
    sqlite3_close(raw);
    return message;
}

// Each row becomes its columns joined by '|', so the row ("4b", "Adams") reads as "4b|Adams", and
// a NULL column reads as an empty text.
QStringList rowsOf(const QString& path, const char* sql)
{
    sqlite3* raw = nullptr;
    // Opened read-only, so reading back never writes to the file and never creates it.
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw, sql, -1, &statement, nullptr);
    QStringList rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList columns;
        // The byte count is passed as the length so an embedded NUL survives and kNulSuite rows
        // compare whole.
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            columns.append(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                  sqlite3_column_bytes(statement, i)));
        rows.append(columns.join(u'|'));
    }
    sqlite3_finalize(statement);
    sqlite3_close(raw);
    return rows;
}

QStringList schemaOf(const QString& path)
{
    // Every table, index and trigger together with its creating SQL, sorted, so two files compare
    // equal only when their schemas match text for text.
    return rowsOf(path, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
}

QStringList suitesOf(const QString& path)
{
    // Rowid order, which here is the order the rows were inserted, so expected lists can be
    // written in that order.
    return rowsOf(path, "SELECT TenantSuiteNo, TenantLastName FROM TenantTable ORDER BY rowid");
}

// SQLite's case-insensitive comparison stops at a NUL.
const QString kNulSuite = QStringLiteral("N") + QChar(0) + QStringLiteral("B");

// The delivered file as an earlier build made it, which did not refuse suites differing
// only in letter case, nor kept the building's settings, holding such suites.
void makeEarlierFile(const QString& path)
{
    // Dropping both triggers and the settings table turns the delivered schema into the earlier
    // one. The rows are then added through ?1 and ?2, for example "4b|Adams" split into "4b" and
    // "Adams".
    runAsTool(path, "DROP TRIGGER TenantSuiteNoUniqueOnInsert");
    runAsTool(path, "DROP TRIGGER TenantSuiteNoUniqueOnUpdate");
    runAsTool(path, "DROP TABLE BuildingSettings");
    // Two spellings of one suite, a plain suite, and one with a NUL inside: the cases the later
    // checks need to find already on disk.
    const QStringList rows{"4b|Adams", "4B|Baker", "C1|Clark", kNulSuite + "|Evans"};
    for (const QString& row : rows)
        runAsTool(path, "INSERT INTO TenantTable (TenantSuiteNo, TenantLastName) VALUES (?1, ?2)",
                  row.split(u'|'));
    // A failed QCOMPARE returns only from this helper; the failure is still recorded for the
    // calling test.
    QCOMPARE(suitesOf(path), rows);
}

// The data file removed, or the server's database the program uses one that does not exist.
void makeDataUnreachable(const sk::test::TestEnv& env)
{
    // On a file run, removing the file is enough. On a server run, the variable is pointed at a
    // database name that does not exist, so either kind of opening fails with kCannotOpen.
    QFile::remove(env.databasePath());
    if (sk::test::testOnServer())
        qputenv(db::kServerVariable,
                sk::test::testDatabaseUri(QStringLiteral("sk_no_such_database")).toUtf8());
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and every data row, including ones stopped by a failed check,
    // so the next test starts with nothing open.
    void cleanup() { db::CloseDatabase(); }

    void deliveredFileHoldsBothEmptyTables()
    {
        SK_DATA_FILE_ONLY("the delivered file");
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // The file is looked up in the program folder under a fixed name, and the connection
        // string is that path after "Provider=SQLite3;Data Source=".
        QCOMPARE(db::databasePath(), env.programFolder() + "/SK.mdb");
        QCOMPARE(db::connectionString(),
                 "Provider=SQLite3;Data Source=" + env.programFolder() + "/SK.mdb");
        db::openConnection();
        db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
        db::openVisitorRecordset(f::AllVisitsByDate, Kind::Text);
        // Tenant fields must match in order. Visitor fields are sorted first, so only the set of
        // names has to match.
        QCOMPARE(db::rsTenant->fieldNames(), f::tenantFields() /* schema order = writers' */);
        QStringList visitorNames = db::rsVisitor->fieldNames();
        QStringList expected = f::visitorFields();
        visitorNames.sort();
        expected.sort();
        QCOMPARE(visitorNames, expected);
        QCOMPARE(db::rsTenant->recordCount(), 0);
        QCOMPARE(db::rsVisitor->recordCount(), 0);

        // The default rollback journal, so the file alone is always whole.
        sqlite3* raw = nullptr;
        // A fresh handle reports what the file itself holds. A file switched to WAL keeps that
        // mode and would answer "wal", while "delete" is the default rollback journal.
        QCOMPARE(sqlite3_open(env.databasePath().toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                 QByteArray("delete"));
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }

    void missingFileIsReportedAndNotCreated()
    {
        // TestEnv installs no file here, so the path does not exist.
        SK_DATA_FILE_ONLY("a missing file");
        sk::test::TestEnv env;
        try {
            // Either the connection or the recordset may be the call that throws; both count as
            // long as the error is kCannotOpen.
            db::openConnection();
            db::openTenantRecordset(f::TenantTable, Kind::Table);
            QFAIL("opened a missing file");
        } catch (const sk::DbError& e) {
            QCOMPARE(e.number, sk::kCannotOpen);
            const db::ErrorMessage message = db::errorMessage(e);
            QCOMPARE(message.text, QStringLiteral("Could not locate the database"));
            QCOMPARE(message.icon, MessageBox::Icon::Critical);
        }
        // SQLite creates a missing file on open by default, so the file still being absent shows
        // the opening used no mode that creates it.
        QVERIFY(!QFile::exists(env.databasePath()));
    }

    void corruptFileIsReportedAndLeftUntouched()
    {
        SK_DATA_FILE_ONLY("its bytes");
        sk::test::TestEnv env;
        QFile file(env.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 16 bytes repeated 300 times, 4800 bytes with no SQLite header, so the file cannot be
        // opened as a database.
        const QByteArray junk = QByteArray("Standard Jet DB\0", 16).repeated(300);
        file.write(junk);
        file.close();
        const QDateTime stamp = QFileInfo(env.databasePath()).lastModified();
        // Lets time pass after the stamp, so a write during the opening would leave a later
        // modification time.
        QTest::qWait(20);

        try {
            db::openConnection();
            QFAIL("opened a corrupt file");
        } catch (const sk::DbError& e) {
            // A corrupt file reads to the operator the same as a missing one.
            QCOMPARE(db::errorMessage(e).text, QStringLiteral("Could not locate the database"));
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Identical bytes and modification time: the failed opening neither repaired nor rewrote
        // the file.
        QCOMPARE(file.readAll(), junk);
        QCOMPARE(QFileInfo(env.databasePath()).lastModified(), stamp);
    }

    void anEarlierFileIsBroughtUpToDateOnceAndKeepsItsRows()
    {
        SK_DATA_FILE_ONLY("files of earlier builds");
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        makeEarlierFile(env.databasePath());
        const QStringList delivered = schemaOf(QStringLiteral(SK_EMPTY_DATABASE));
        // The earlier file must really differ first, or the comparison after opening would prove
        // nothing.
        QVERIFY(schemaOf(env.databasePath()) != delivered);

        // Opening alone, with no recordset, brings the schema up to date.
        db::openConnection();
        db::CloseDatabase();
        QCOMPARE(schemaOf(env.databasePath()), delivered);
        // All four rows are kept, including the 4b/4B pair and the NUL suite that the restored
        // triggers would refuse as new rows.
        QCOMPARE(suitesOf(env.databasePath()),
                 (QStringList{"4b|Adams", "4B|Baker", "C1|Clark", kNulSuite + "|Evans"}));
        // Up to date: opening again writes nothing (the header's change counter included).
        const QByteArray before = sk::test::readFile(env.databasePath());
        db::openConnection();
        db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
        QCOMPARE(db::rsTenant->recordCount(), 4);
        db::CloseDatabase();
        QCOMPARE(sk::test::readFile(env.databasePath()), before);
        QCOMPARE(rowsOf(env.databasePath(), "PRAGMA integrity_check"), QStringList{"ok"});
    }

    void checksDroppedWhileTheProgramRunsAreMadeAgain()
    {
        SK_DATA_FILE_ONLY("the sqlite3 tool on the file");
        // The program keeps its handle on the file between openings, and reads the schema
        // again only when it changed: then inside the read that opening a recordset makes.
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString path = env.databasePath();
        storeTenant("C1", "Clark");
        // The triggers are dropped through another connection while the program still holds its
        // handle.
        runAsTool(path, "DROP TRIGGER TenantSuiteNoUniqueOnInsert");
        runAsTool(path, "DROP TRIGGER TenantSuiteNoUniqueOnUpdate");
        // The duplicate "c1" is still refused, so the program noticed the schema change and
        // restored the checks before writing.
        QCOMPARE(errorOf([] { storeTenant("c1", "Dunn"); }), sk::kDuplicateKey);
        QCOMPARE(suitesOf(path), QStringList{"C1|Clark"});
        // The schema matches the delivered file again: both triggers were recreated.
        QCOMPARE(schemaOf(path), schemaOf(QStringLiteral(SK_EMPTY_DATABASE)));
    }

    // Searches ignore letter case, so a suite equal to a stored one but for case is a
    // duplicate for every writer, the program and the sqlite3 tool alike; a file holding
    // both spellings from an earlier build still takes every other change.
    void suitesDifferingOnlyInCaseAreRefused_data()
    {
        // The file starts with 4b Adams, 4B Baker, C1 Clark and N\0B Evans. A tenant of Dunn adds
        // a new row; any other name saves that tenant's row with the suite.
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("tenant"); // a new one (Dunn) is added, another saved
        QTest::addColumn<QString>("suite");
        QTest::addColumn<bool>("refused");
        for (const char* writer : {"program", "tool"}) {
            QTest::addRow("%s: new, another's in lower case", writer) << writer << "Dunn"
                                                                      << "c1" << true;
            QTest::addRow("%s: new, another's exactly", writer) << writer << "Dunn"
                                                                << "4B" << true;
            QTest::addRow("%s: new, a free suite", writer) << writer << "Dunn"
                                                           << "C2" << false;
            QTest::addRow("%s: renamed to another's in other case", writer) << writer << "Evans"
                                                                            << "c1" << true;
            // Clark moving from C1 to c1 matches only his own row, so it is accepted.
            QTest::addRow("%s: renamed to its own in other case", writer) << writer << "Clark"
                                                                          << "c1" << false;
            // Adams keeping 4b is accepted even though Baker's 4B equals it but for case, while
            // moving Adams to 4B exactly is refused.
            QTest::addRow("%s: saved keeping a suite held twice", writer) << writer << "Adams"
                                                                          << "4b" << false;
            QTest::addRow("%s: renamed to the other spelling", writer) << writer << "Adams"
                                                                       << "4B" << true;
            // Replacing B with C gives N\0C, which agrees with Evans's N\0B only up to the NUL and
            // is accepted. n\0b, equal to it but for case, is refused, so the check looks past the
            // NUL.
            QTest::addRow("%s: new, another's up to a NUL", writer)
                << writer << "Dunn" << QString(kNulSuite).replace(u'B', u'C') << false;
            QTest::addRow("%s: new, another's with a NUL in lower case", writer)
                << writer << "Dunn" << kNulSuite.toLower() << true;
        }
    }

    void suitesDifferingOnlyInCaseAreRefused()
    {
        SK_DATA_FILE_ONLY("files of earlier builds and the sqlite3 tool");
        QFETCH(QString, writer);
        QFETCH(QString, tenant);
        QFETCH(QString, suite);
        QFETCH(bool, refused);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString path = env.databasePath();
        makeEarlierFile(path);
        // Closed straight away, so each writer below starts from the upgraded file with no
        // recordset open.
        db::openConnection(); // brings the file up to date
        db::CloseDatabase();
        // The expected rows start as what is on disk. When the write is accepted, Dunn's new row
        // is appended, or the named tenant's row takes the new suite; for example "C1|Clark"
        // becomes "c1|Clark".
        QStringList expected = suitesOf(path);
        const bool adding = tenant == QLatin1String("Dunn");
        if (!refused) {
            if (adding)
                expected.append(suite + "|Dunn");
            for (QString& row : expected)
                if (row.endsWith("|" + tenant))
                    row = suite + "|" + tenant;
        }

        bool wasRefused = false;
        if (writer == QLatin1String("tool")) {
            // The UPDATE also sets TenantFirstName, so the row is written even when its suite
            // stays the same.
            const QString message =
                adding ? runAsTool(path,
                                   "INSERT INTO TenantTable (TenantSuiteNo, TenantLastName) "
                                   "VALUES (?1, ?2)",
                                   {suite, tenant})
                       : runAsTool(path,
                                   "UPDATE TenantTable SET TenantSuiteNo = ?1, "
                                   "TenantFirstName = 'Edited' WHERE TenantLastName = ?2",
                                   {suite, tenant});
            // The unique-constraint message is the only failure allowed; any other fails the test
            // and shows the message.
            QVERIFY2(message.isEmpty() ||
                         message ==
                             QLatin1String("UNIQUE constraint failed: TenantTable.TenantSuiteNo"),
                     qPrintable(message));
            wasRefused = !message.isEmpty();
        } else {
            // As the tenant screens write: all eighteen fields.
            const long error = errorOf([&] {
                db::openConnection();
                if (adding) {
                    db::openTenantRecordset(f::TenantTable, Kind::Table);
                    db::rsTenant->addNew();
                } else {
                    // A save opens the by-name query and moves to the tenant with find, where an
                    // addition opens the table and calls addNew.
                    db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
                    db::rsTenant->find(sk::criterion(f::TenantLastName, tenant));
                }
                for (const QString& field : f::tenantFields())
                    db::rsTenant->setValue(field, field == f::TenantSuiteNo    ? suite
                                                  : field == f::TenantLastName ? tenant
                                                                               : QString());
                db::rsTenant->update();
            });
            // Closed outside errorOf, because a throw from update skips anything after it inside
            // the lambda.
            db::CloseDatabase();
            QVERIFY(error == 0 || error == sk::kDuplicateKey);
            wasRefused = error == sk::kDuplicateKey;
        }
        QCOMPARE(wasRefused, refused);
        // Whatever the outcome, the file holds exactly the expected rows in rowid order; a refusal
        // changes nothing.
        QCOMPARE(suitesOf(path), expected);
    }

    void emptyAndGenericErrorMessages()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        db::openConnection();
        db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
        try {
            // The recordset is empty, so there is no current record and reading a field throws.
            db::rsTenant->text(f::TenantSuiteNo);
            QFAIL("read a field of an empty table");
        } catch (const sk::DbError& e) {
            const db::ErrorMessage message = db::errorMessage(e);
            QCOMPARE(message.text, QStringLiteral("The database appears to be empty"));
            QCOMPARE(message.icon, MessageBox::Icon::Information);
        }
        // Unmapped numbers get the generic text: three lines separated by CRLF giving number,
        // description and source.
        const db::ErrorMessage generic =
            db::errorMessage(sk::DbError(19, "constraint failed", "SQLite"));
        QCOMPARE(generic.text, QStringLiteral("Error Code: 19\r\nDescription: constraint "
                                              "failed\r\nSource: SQLite"));
        QCOMPARE(generic.icon, MessageBox::Icon::Critical);
        // The same layout for any number, negative ones included.
        QCOMPARE(db::genericErrorMessage(sk::DbError(-5, "x", "y")),
                 QStringLiteral("Error Code: -5\r\nDescription: x\r\nSource: y"));
        QVERIFY(MessageBox::shownMessages().isEmpty()); // the data layer shows nothing
    }

    // The mapping shared by every screen; the browser's saves and deletes leave out the
    // empty table. Numbers next to the mapped ones are decoys.
    void errorMessages_data()
    {
        QTest::addColumn<long>("number");
        QTest::addColumn<bool>("withEmptyTable");
        QTest::addColumn<QString>("text");
        QTest::addColumn<MessageBox::Icon>("icon");
        const QString generic = QStringLiteral("Error Code: %1\r\nDescription: d\r\nSource: s");
        const QString duplicate =
            QStringLiteral("Suite number already exists in the tenant database");
        const QString missing = QStringLiteral("Could not locate the database");
        const QString empty = QStringLiteral("The database appears to be empty");
        using Icon = MessageBox::Icon;
        // Every case runs once with all special cases and once without the empty-table case.
        for (bool all : {true, false}) {
            const char* cases = all ? "all" : "saves";
            QTest::addRow("%s: duplicate", cases)
                << sk::kDuplicateKey << all << duplicate << Icon::None;
            QTest::addRow("%s: cannot open", cases)
                << sk::kCannotOpen << all << missing << Icon::Critical;
            // kNoCurrentRecord has its own message only when the empty-table case applies; without
            // it, it reads as generic and Critical.
            QTest::addRow("%s: no current record", cases)
                << sk::kNoCurrentRecord << all << (all ? empty : generic.arg(sk::kNoCurrentRecord))
                << (all ? Icon::Information : Icon::Critical);
            // The neighbours of mapped numbers, zero and 2067 must all give the generic text, so
            // the mapping matches exact numbers only.
            for (long decoy :
                 {sk::kDuplicateKey + 1, sk::kCannotOpen - 1, sk::kNoCurrentRecord + 1, 0L, 2067L})
                QTest::addRow("%s: %ld", cases, decoy)
                    << decoy << all << generic.arg(decoy) << Icon::Critical;
        }
    }

    void errorMessages()
    {
        QFETCH(long, number);
        QFETCH(bool, withEmptyTable);
        QFETCH(QString, text);
        QFETCH(MessageBox::Icon, icon);
        // The second argument chooses which special cases the mapping applies.
        const db::ErrorMessage message = db::errorMessage(
            sk::DbError(number, "d", "s"),
            withEmptyTable ? db::ErrorCases::All : db::ErrorCases::WithoutEmptyTable);
        QCOMPARE(message.text, text);
        QCOMPARE(message.icon, icon);
    }

    // A visit sent to the server over a connection that then broke may have been stored:
    // only that failure says so; the others read as anywhere else.
    void addingToTheServer_data()
    {
        QTest::addColumn<long>("number");
        QTest::addColumn<QString>("text");
        // Under AddingToServer only kCannotOpen reads differently; the rows below keep the texts
        // they have under the other case sets.
        QTest::newRow("connection lost")
            << sk::kCannotOpen
            << "The connection to the database was lost while the visitor was being added, so "
               "it may have been stored. Search the visitor log for it before adding it again.";
        QTest::newRow("duplicate")
            << sk::kDuplicateKey << "Suite number already exists in the tenant database";
        QTest::newRow("no current record")
            << sk::kNoCurrentRecord << "The database appears to be empty";
        QTest::newRow("other") << sk::kCannotOpen - 1
                               << QStringLiteral("Error Code: %1\r\nDescription: d\r\nSource: s")
                                      .arg(sk::kCannotOpen - 1);
    }
    void addingToTheServer()
    {
        QFETCH(long, number);
        QFETCH(QString, text);
        QCOMPARE(
            db::errorMessage(sk::DbError(number, "d", "s"), db::ErrorCases::AddingToServer).text,
            text);
    }

    // A save or delete over a tenant changed meanwhile, whichever cases apply.
    void changedElsewhere()
    {
        // The same text and the Exclamation icon under both case sets.
        for (auto cases : {db::ErrorCases::All, db::ErrorCases::WithoutEmptyTable}) {
            const db::ErrorMessage message =
                db::errorMessage(sk::DbError(sk::kChangedElsewhere, "d", "s"), cases);
            QCOMPARE(message.text,
                     QStringLiteral("This tenant was changed at another desk since you opened "
                                    "it. Nothing was saved; close the record and open it again."));
            QCOMPARE(message.icon, MessageBox::Icon::Exclamation);
        }
    }

    void closeDatabaseIsSafeInAnyState()
    {
        sk::test::TestEnv env;
        db::CloseDatabase(); // before anything was opened
        db::CloseDatabase();
        env.installEmptyDatabase();
        db::openConnection();
        db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
        db::openVisitorRecordset(f::VisitorParking, Kind::Table);
        // A copy of the shared pointer outlives the global, so the isOpen check shows
        // CloseDatabase closes the recordset itself, not only drops its reference.
        auto tenant = db::rsTenant;
        db::CloseDatabase();
        QVERIFY(!db::dbConnection && !db::rsTenant && !db::rsVisitor);
        QVERIFY(!tenant->isOpen());
        db::CloseDatabase();
        // A failed opening leaves the objects as far as they got; closing still works.
        makeDataUnreachable(env);
        // Here the connection fails with kCannotOpen, and the tenant recordset then fails with
        // some nonzero error.
        QVERIFY(errorOf([] { db::openConnection(); }) == sk::kCannotOpen);
        QVERIFY(errorOf([] { db::openTenantRecordset(f::TenantTable, Kind::Table); }) != 0);
        // After the failures the connection and recordset objects exist but the recordset is not
        // open, and CloseDatabase still works, twice over.
        QVERIFY(db::dbConnection && db::rsTenant && !db::rsTenant->isOpen());
        db::CloseDatabase();
        db::CloseDatabase();
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    void blankFieldsReadBackAsEmptyTexts()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeTenant("12", "Adams");
        db::openConnection();
        db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
        for (const QString& field : f::tenantFields()) {
            // Fields stored as empty texts read back as non-null values with empty text, not as
            // NULL.
            const QVariant v = db::rsTenant->value(field);
            QVERIFY2(!v.isNull(), qPrintable(field));
            if (field != f::TenantSuiteNo && field != f::TenantLastName)
                QCOMPARE(db::rsTenant->text(field), QString(""));
        }
        // A visit with only its plate and date: empty texts and "No".
        db::openVisitorRecordset(f::VisitorParking, Kind::Table);
        db::rsVisitor->addNew();
        db::rsVisitor->setValue(f::VisitorParkingDate, QDate(2004, 3, 5));
        db::rsVisitor->setValue(f::VisitorParkingTime, QTime(9, 0));
        db::rsVisitor->setValue(f::VisitorParkingVehPlateNo, "ABC");
        db::rsVisitor->update();
        // Reopened under the by-date query to read the stored visit; a suite never set reads
        // empty, and an unset citation flag reads "No".
        db::openVisitorRecordset(f::AllVisitsByDate, Kind::Text);
        QCOMPARE(db::rsVisitor->text(f::TenantSuiteNo), QString(""));
        QCOMPARE(db::rsVisitor->text(f::VisitorParkingVehColor), QString(""));
        QCOMPARE(db::rsVisitor->text(f::VisitorCitationIssued), QStringLiteral("No"));
    }

    void plateRegisteredAsPrimaryOrAlternate()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // Both run before any tenant exists, so nothing can match.
        QVERIFY(!db::IsPlateRegistered("ABC123")); // empty table
        QVERIFY(!db::IsPlateRegistered(""));
        storeTenant("1", "Adams", "PRIM1", "");
        storeTenant("2", "Baker", "", "ALT2");
        storeTenant("3", "Carter", "PRIM3", "ALT3");
        // A match in either plate column counts, whichever of the two the tenant filled.
        QVERIFY(db::IsPlateRegistered("PRIM1"));
        QVERIFY(db::IsPlateRegistered("ALT2"));
        QVERIFY(db::IsPlateRegistered("ALT3"));
        // Letter case is ignored.
        QVERIFY(db::IsPlateRegistered("prim3"));
        QVERIFY(!db::IsPlateRegistered("NOPE"));
        // Only the whole plate counts: a prefix or a longer text does not match.
        QVERIFY(!db::IsPlateRegistered("PRIM"));
        QVERIFY(!db::IsPlateRegistered("PRIM1#"));
        // It leaves its own connection and recordset open.
        QVERIFY(db::dbConnection && db::dbConnection->isOpen() && db::rsTenant->isOpen());
        QVERIFY(MessageBox::shownMessages().isEmpty());

        // The data gone: no error escapes, no message, and not registered.
        db::CloseDatabase();
        makeDataUnreachable(env);
        // With the data unreachable the lookup answers false and lets no error or message escape.
        QVERIFY(!db::IsPlateRegistered("PRIM1"));
        QVERIFY(MessageBox::shownMessages().isEmpty());
        // The failed lookup does not create the file.
        QVERIFY(!QFile::exists(env.databasePath()));
    }

    void plateLookupLeavesTheFileFreeForWriters()
    {
        SK_DATA_FILE_ONLY("the file's locks");
        // Both finds share one read of the file, which is over when the lookup returns,
        // although its connection and recordset stay open.
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeTenant("1", "Adams", "PRIM1", "ALT1");
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(env.databasePath().toUtf8().constData(), &other), SQLITE_OK);
        // A busy timeout of 0 makes BEGIN EXCLUSIVE fail at once with SQLITE_BUSY if the program
        // still holds any lock, rather than waiting.
        sqlite3_busy_timeout(other, 0);
        for (const char* plate : {"PRIM1", "ALT1", "NONE"}) {
            QCOMPARE(db::IsPlateRegistered(plate), QByteArray(plate) != "NONE");
            QVERIFY(db::rsTenant && db::rsTenant->isOpen());
            // Taking and releasing an exclusive lock after each lookup, the missed one included,
            // shows the lookup holds no read lock once it returns.
            QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(other);
    }

    // Another program writing the file locks readers out: an opening waits for it as a
    // statement does, and one that waits in vain says the file is locked, not missing. A
    // kept handle's opening reads the file at its first statement.
    void openingWaitsForAnotherProgramsWrite_data()
    {
        // Whether the opening reuses the handle kept from storeTenant's connection or starts with
        // a new one.
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("holdMs"); // 0: until the opening has failed
        QTest::newRow("new handle, a short write") << false << 300;
        QTest::newRow("kept handle, a short write") << true << 300;
        QTest::newRow("new handle, a write outlasting the wait") << false << 0;
        QTest::newRow("kept handle, a write outlasting the wait") << true << 0;
    }
    void openingWaitsForAnotherProgramsWrite()
    {
        QFETCH(bool, kept);
        QFETCH(int, holdMs);
        SK_DATA_FILE_ONLY("the file's locks");
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeTenant("1", "Adams");
        // Dropping the kept handles makes this opening start with a new handle; otherwise the one
        // left from storeTenant is reused.
        if (!kept)
            sk::Connection::closeKeptHandles();

        std::atomic<bool> locked = false;
        std::atomic<bool> release = false;
        // The writer thread holds an exclusive lock from another connection. It sets locked only
        // when BEGIN EXCLUSIVE succeeded, and clears it after rolling back.
        std::thread writer([&] {
            sqlite3* other = nullptr;
            sqlite3_open(env.databasePath().toUtf8().constData(), &other);
            locked = sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
            QElapsedTimer held;
            held.start();
            // Polls every 5 ms until release is set or, with holdMs above 0, until that many
            // milliseconds have passed.
            while (!release && (holdMs == 0 || held.elapsed() < holdMs))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            locked = false;
        });
        // QTRY_VERIFY waits, by default up to five seconds, until the lock is held, so the opening
        // starts under it.
        QTRY_VERIFY(locked);
        QElapsedTimer waited;
        waited.start();
        long failure = 0;
        QString text;
        try {
            db::openConnection();
            db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
            // Reading a field forces the first statement, where a kept handle first touches the
            // file.
            QCOMPARE(db::rsTenant->text(f::TenantLastName), QStringLiteral("Adams"));
        } catch (const sk::DbError& e) {
            failure = e.number;
            text = db::errorMessage(e).text;
        }
        // Measured before release, so the time covers only the opening's wait.
        const qint64 ms = waited.elapsed();
        release = true;
        // Joined before CloseDatabase, so the lock is gone before closing and before the final
        // opening.
        writer.join();
        db::CloseDatabase();
        // A 300 ms write must succeed after at least 250 ms, proving the opening waited rather
        // than failed. A write that outlasts the wait gives SQLITE_BUSY, 5, after at least 1900
        // ms, shown as the generic text instead of "Could not locate".
        if (holdMs > 0) {
            QCOMPARE(failure, 0L);
            QVERIFY2(ms >= holdMs - 50, qPrintable(QString::number(ms)));
        } else {
            QCOMPARE(failure, long(SQLITE_BUSY));
            QVERIFY2(ms >= 1900, qPrintable(QString::number(ms))); // the whole wait
            QCOMPARE(text, QStringLiteral("Error Code: 5\r\nDescription: database is locked\r\n"
                                          "Source: SQLite"));
        }
        // Whatever the wait did, the next opening works.
        db::openConnection();
        db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
        QCOMPARE(db::rsTenant->text(f::TenantLastName), QStringLiteral("Adams"));
    }

    void visitorRecordsetOutlivesTheReplacedConnection()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeTenant("1", "Adams", "ABC");
        db::openConnection();
        db::openVisitorRecordset(f::VisitorParking, Kind::Table);
        for (int day = 1; day <= 3; ++day) {
            db::rsVisitor->addNew();
            // Day 1 to 3 give 3, 2 and 1 March 2004, so the visits are inserted newest first.
            db::rsVisitor->setValue(f::VisitorParkingDate, QDate(2004, 3, 4 - day));
            db::rsVisitor->setValue(f::VisitorParkingVehPlateNo, "ABC");
            db::rsVisitor->update();
        }
        // A second openConnection replaces the global connection; the by-date recordset below is
        // opened on this new one.
        db::openConnection();
        db::openVisitorRecordset(f::AllVisitsByDate, Kind::Text);
        db::rsVisitor->setFilter(sk::criterion(f::VisitorParkingVehPlateNo, "ABC"));
        auto searchConnection = db::dbConnection;
        // The lookup opens its own connection and replaces the global again, yet the filtered
        // visitor recordset keeps working on the one it was opened on.
        QVERIFY(db::IsPlateRegistered("ABC"));
        QVERIFY(db::dbConnection != searchConnection); // replaced, yet still in use
        QCOMPARE(db::rsVisitor->recordCount(), 3);
        // The first row is 1 March, inserted last, so the by-date query orders oldest first.
        QCOMPARE(db::rsVisitor->value(f::VisitorParkingDate).toDate(), QDate(2004, 3, 1));
        // The weak pointer stays valid after the test's own copy is dropped, so the search
        // connection is still held elsewhere, and it expires only when CloseDatabase runs.
        std::weak_ptr<sk::Connection> weak = searchConnection;
        searchConnection.reset();
        QVERIFY(!weak.expired());
        db::CloseDatabase();
        QVERIFY(weak.expired());
    }
};

// QTEST_MAIN builds the application object and runs every private slot; the moc include is needed
// because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
