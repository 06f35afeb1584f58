// The program's tables on the test server: made only in an empty UTF-8 database, checked at
// every opening as the data file's are, the suite unique ignoring case as in the file, and
// the visitor plate summary kept right by the server's own triggers.

#include "TestPg.h"
#include "TestSql.h"

#include "data/Database.h"
#include "data/NewDataFile.h"
#include "data/ServerSchema.h"
#include "data/VisitorStatisticsSql.h"
#include "platform/DbError.h"
#include "platform/PgConnection.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using sk::DbError;
using sk::PgConnection;

namespace {

// Returns the number of the DbError the action throws, or 0 when it completes. Any other exception
// passes through to the caller. A refused duplicate suite, for example, gives sk::kDuplicateKey.
long numberOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DbError& e) {
        return e.number;
    }
    return 0;
}

// A new database of the test server, opened without any schema required.
std::unique_ptr<PgConnection> freshDatabase(const QString& name)
{
    // A non-empty text is the failure. qFatal ends the whole run, since no test here works without
    // a database.
    const QString failure = sk::test::createTestDatabase(name);
    if (!failure.isEmpty())
        qFatal("%s", qPrintable(failure));
    auto connection = std::make_unique<PgConnection>();
    connection->setUri(sk::test::testDatabaseUri(name));
    connection->open();
    return connection;
}

// How many tables, indexes and sequences the database holds.
QString objectCount(PgConnection& db)
{
    // The single count cell comes back as text, so the before and after counts are compared as
    // strings.
    return db
        .select(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_class c JOIN "
                               "pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                               "WHERE n.nspname = 'public'"))
        .value(0)
        .value(0);
}

QString uriOf(const QString& name)
{
    return sk::test::testDatabaseUri(name);
}

} // namespace

// initTestCase makes one database with the whole schema, and init empties its tables before every
// test. The tests that need a damaged or refused database make their own under another name, so
// m_db stays complete.
class tst_ServerSchema : public QObject {
    Q_OBJECT

    std::unique_ptr<PgConnection> m_db; // the database with the whole schema

    // Gives one string per row, with the row's cells joined by '|', as in "text|NO|C". A query
    // with no rows gives an empty list.
    QStringList column(const QString& sql)
    {
        QStringList values;
        for (const QStringList& row : m_db->select(sql))
            values.append(row.join(u'|'));
        return values;
    }

private slots:
    void initTestCase()
    {
        // Every test needs the server, so the suite stops at once if its address is not set.
        QVERIFY2(!sk::test::testServerUri().isEmpty(), "SK_TEST_PG_URI is not set");
        m_db = freshDatabase(QStringLiteral("sk_tst_schema"));
        sk::db::createServerSchema(*m_db);
    }

    void init()
    {
        // TRUNCATE fires no row-level triggers. The two summaries are therefore emptied together
        // with the log, so they still match it when each test starts.
        m_db->execute(QStringLiteral("TRUNCATE \"TenantTable\", \"VisitorParking\", "
                                     "\"VisitorPlate\", \"VisitorHour\", \"BuildingSettings\""));
    }

    void opensWhenComplete()
    {
        // A second connection, made the way the program opens the server, to the database
        // initTestCase built.
        const auto opened = sk::db::openServerDatabase(uriOf(QStringLiteral("sk_tst_schema")));
        QVERIFY(opened->isOpen());
        QCOMPARE(sk::db::missingServerObjects(*opened), QStringList());
        // Every field the program reads or writes is a text, not null, empty by default.
        for (const sk::RequiredTable& table : sk::db::requiredSchema()) {
            for (const QString& field : table.fields) {
                const QStringList found =
                    column(QStringLiteral("SELECT data_type, is_nullable, collation_name FROM "
                                          "information_schema.columns WHERE table_name = '%1' AND "
                                          "column_name = '%2'")
                               .arg(table.name, field));
                // One row per field: type text, NOT NULL, collation C. A missing column would give
                // an empty list and fail here.
                QCOMPARE(found, QStringList{QStringLiteral("text|NO|C")});
            }
        }
    }

    void notLocated_data()
    {
        // Rows with make false start from a database without the schema.
        QTest::addColumn<QStringList>("damage"); // statements run on a complete schema first
        QTest::addColumn<bool>("make");          // the schema is made before the damage

        QTest::newRow("an empty database") << QStringList() << false;
        QTest::newRow("only the tenants")
            << QStringList{QStringLiteral("CREATE TABLE \"TenantTable\" (\"TenantSuiteNo\" text)")}
            << false;
        QTest::newRow("no visitor log")
            << QStringList{QStringLiteral("DROP TABLE \"VisitorParking\" CASCADE")} << true;
        QTest::newRow("a field gone")
            << QStringList{QStringLiteral("ALTER TABLE \"TenantTable\" DROP COLUMN "
                                          "\"TenantAltParkVehYear\"")}
            << true;
        QTest::newRow("no settings table")
            << QStringList{QStringLiteral("DROP TABLE \"BuildingSettings\"")} << true;
        QTest::newRow("suite uniqueness gone")
            << QStringList{QStringLiteral("DROP INDEX \"TenantSuiteNoUnique\"")} << true;
        // The index keeps its name but no longer refuses duplicates, so the check must look at
        // uniqueness, not just at the name.
        QTest::newRow("suite index that lets duplicates in")
            << QStringList{QStringLiteral("DROP INDEX \"TenantSuiteNoUnique\""),
                           QStringLiteral("CREATE INDEX \"TenantSuiteNoUnique\" ON "
                                          "\"TenantTable\" (lower(\"TenantSuiteNo\"))")}
            << true;
        QTest::newRow("a summary trigger gone")
            << QStringList{QStringLiteral("DROP TRIGGER \"VisitorPlateOnDelete\" ON "
                                          "\"VisitorParking\"")}
            << true;
        // The trigger still exists. Its being disabled must be enough to refuse the database.
        QTest::newRow("a summary trigger disabled")
            << QStringList{QStringLiteral("ALTER TABLE \"VisitorParking\" DISABLE TRIGGER "
                                          "\"VisitorPlateOnInsert\"")}
            << true;
        QTest::newRow("the summary gone")
            << QStringList{QStringLiteral("DROP TABLE \"VisitorPlate\"")} << true;
        QTest::newRow("the hours' summary gone")
            << QStringList{QStringLiteral("DROP TABLE \"VisitorHour\"")} << true;
        QTest::newRow("an hours' trigger gone")
            << QStringList{QStringLiteral("DROP TRIGGER \"VisitorHourOnUpdate\" ON "
                                          "\"VisitorParking\"")}
            << true;
        QTest::newRow("an hours' trigger disabled")
            << QStringList{QStringLiteral("ALTER TABLE \"VisitorParking\" DISABLE TRIGGER "
                                          "\"VisitorHourOnInsert\"")}
            << true;
        QTest::newRow("the statistics' index gone")
            << QStringList{QStringLiteral("DROP INDEX \"VisitByDateSuitePlate\"")} << true;
    }

    // Every row rebuilds the database under one separate name, so damage never reaches m_db.
    void notLocated()
    {
        QFETCH(QStringList, damage);
        QFETCH(bool, make);
        const QString name = QStringLiteral("sk_tst_schema_damaged");
        auto db = freshDatabase(name);
        if (make)
            sk::db::createServerSchema(*db);
        for (const QString& statement : damage)
            db->execute(statement);
        // The count taken before the open shows that a refused open created nothing, such as the
        // missing tables.
        const QString before = objectCount(*db);
        try {
            // Reaching QFAIL means the damaged schema was accepted.
            sk::db::openServerDatabase(uriOf(name));
            QFAIL("opened");
        } catch (const DbError& e) {
            // Every kind of damage gives the same number and text as a server that cannot be
            // reached.
            QCOMPARE(e.number, sk::kCannotOpen);
            QCOMPARE(sk::db::errorMessage(e).text, QStringLiteral("Could not locate the database"));
        }
        QCOMPARE(objectCount(*db), before); // opening made nothing
    }

    void notLocatedWithoutServer()
    {
        // No server listens on a socket in a folder that does not exist.
        const long number = numberOf([] {
            sk::db::openServerDatabase(
                QStringLiteral("postgresql:///sk?host=/nonexistent-sk-socket&port=5"));
        });
        QCOMPARE(number, sk::kCannotOpen);
        // This server answers, but a database of that name is never created by these tests.
        QCOMPARE(numberOf([] { sk::db::openServerDatabase(uriOf(QStringLiteral("sk_none"))); }),
                 sk::kCannotOpen);
    }

    void madeOnlyInAnEmptyUtf8Database_data()
    {
        // "make" and "latin1" are handled by the test itself; any other value is run as SQL on the
        // new database.
        QTest::addColumn<QString>("setup");
        QTest::newRow("made already") << QStringLiteral("make");
        QTest::newRow("one table of the program's there")
            << QStringLiteral("CREATE TABLE \"BuildingSettings\" (\"Name\" text)");
        QTest::newRow("texts in LATIN1") << QStringLiteral("latin1");
    }

    void madeOnlyInAnEmptyUtf8Database()
    {
        QFETCH(QString, setup);
        const QString name = QStringLiteral("sk_tst_schema_refused");
        std::unique_ptr<PgConnection> db;
        // The LATIN1 database is made on the server directly. PostgreSQL only takes an encoding
        // other than the template's when template0 is used.
        if (setup == QLatin1String("latin1")) {
            PgConnection server;
            server.setUri(sk::test::testServerUri());
            server.open();
            // Dropping first lets a rerun start clean after an earlier failure.
            server.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            server.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'LATIN1' LC_COLLATE 'C' "
                                          "LC_CTYPE 'C' TEMPLATE template0")
                               .arg(name));
            db = std::make_unique<PgConnection>();
            db->setUri(uriOf(name));
            db->open();
        } else {
            db = freshDatabase(name);
            if (setup == QLatin1String("make"))
                sk::db::createServerSchema(*db);
            else
                db->execute(setup);
        }
        const QString before = objectCount(*db);
        // Making the schema here must be refused with kInvalidArgument and leave the object count
        // as it was.
        QCOMPARE(numberOf([&] { sk::db::createServerSchema(*db); }), sk::kInvalidArgument);
        QCOMPARE(objectCount(*db), before);
        // The refusal must not leave a transaction open on the connection.
        QVERIFY(!db->inTransaction());
    }

    void suiteUniqueIgnoringCase_data()
    {
        QTest::addColumn<QString>("suite");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("the same") << QStringLiteral("4b") << true;
        QTest::newRow("other case") << QStringLiteral("4B") << true;
        QTest::newRow("mixed case of a longer one") << QStringLiteral("pH-12") << true;
        QTest::newRow("trailing space is another suite") << QStringLiteral("4b ") << false;
        QTest::newRow("another suite") << QStringLiteral("4c") << false;
        // Letter case is folded for A-Z only, as in the data file.
        QTest::newRow("accented letters differ in case") << QString::fromUtf8("\xc3\x89"
                                                                              "4")
                                                         << false; // "É4" beside "é4"
    }

    // The test stores three suites and a fourth tenant on 9. The suite is then tried twice: as a
    // new row and as a change to tenant Moved.
    void suiteUniqueIgnoringCase()
    {
        QFETCH(QString, suite);
        QFETCH(bool, duplicate);
        const QString insert =
            QStringLiteral("INSERT INTO \"TenantTable\" (\"TenantSuiteNo\", \"TenantLastName\") "
                           "VALUES ($1, $2)");
        for (const char* existing : {"4b", "Ph-12", "\xc3\xa9\x34"})
            m_db->execute(insert, {QString::fromUtf8(existing), QStringLiteral("Held")});
        m_db->execute(insert, {QStringLiteral("9"), QStringLiteral("Moved")});

        const long added = numberOf([&] { m_db->execute(insert, {suite, QStringLiteral("New")}); });
        // A duplicate insert is refused with kDuplicateKey; any other insert succeeds.
        QCOMPARE(added, duplicate ? sk::kDuplicateKey : 0L);
        // The accepted row is removed. Otherwise moving Moved onto the same suite below would
        // collide with it rather than with the held ones.
        if (!duplicate)
            m_db->execute(QStringLiteral("DELETE FROM \"TenantTable\" WHERE \"TenantLastName\" = "
                                         "'New'"));
        // Another tenant given that suite by a change.
        const long changed = numberOf([&] {
            m_db->execute(QStringLiteral("UPDATE \"TenantTable\" SET \"TenantSuiteNo\" = $1 "
                                         "WHERE \"TenantLastName\" = 'Moved'"),
                          {suite});
        });
        QCOMPARE(changed, duplicate ? sk::kDuplicateKey : 0L);
        // The four rows are the three held and Moved. Every row added was either refused or
        // deleted.
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM \"TenantTable\"")),
                 QStringList{QStringLiteral("4")});
    }

    // Changing only the case of a row's own suite must not clash with that row under the
    // case-insensitive index.
    void keepingOwnSuiteIsNoDuplicate()
    {
        m_db->execute(QStringLiteral("INSERT INTO \"TenantTable\" (\"TenantSuiteNo\") VALUES "
                                     "('7a')"));
        m_db->execute(QStringLiteral("UPDATE \"TenantTable\" SET \"TenantSuiteNo\" = '7A', "
                                     "\"TenantComments\" = 'x'"));
        QCOMPARE(column(QStringLiteral("SELECT \"TenantSuiteNo\" FROM \"TenantTable\"")),
                 QStringList{QStringLiteral("7A")});
    }

    // The next key is one above the larger of the highest stored key and lastUsed. For example,
    // keys 3 and 90 with lastUsed 12 give 91.
    void rowKeysContinue_data()
    {
        QTest::addColumn<QList<qint64>>("keys"); // stored with these keys
        QTest::addColumn<qint64>("lastUsed");
        QTest::addColumn<qint64>("next");
        QTest::newRow("empty, never used") << QList<qint64>() << qint64(0) << qint64(1);
        QTest::newRow("empty, rows deleted before") << QList<qint64>() << qint64(7) << qint64(8);
        QTest::newRow("rows") << QList<qint64>{1, 2, 5} << qint64(0) << qint64(6);
        QTest::newRow("the last rows deleted before")
            << QList<qint64>{1, 2, 5} << qint64(40) << qint64(41);
        QTest::newRow("an older count than the rows")
            << QList<qint64>{3, 90} << qint64(12) << qint64(91);
    }

    void rowKeysContinue()
    {
        QFETCH(QList<qint64>, keys);
        QFETCH(qint64, lastUsed);
        QFETCH(qint64, next);
        for (const QString& table :
             {QStringLiteral("TenantTable"), QStringLiteral("VisitorParking")}) {
            const QString suite = QStringLiteral("\"TenantSuiteNo\"");
            // Rows go in with explicit keys, which leave the table's own numbering untouched. Only
            // continueRowKeys moves it on.
            for (qint64 key : keys)
                m_db->execute(QStringLiteral("INSERT INTO \"%1\" (\"RowKey\", %2) VALUES ($1, "
                                             "$2)")
                                  .arg(table, suite),
                              {QString::number(key), QString::number(key)});
            sk::db::continueRowKeys(*m_db, table, lastUsed);
            // Twice changes nothing.
            sk::db::continueRowKeys(*m_db, table, lastUsed);
            // RETURNING gives the key the server chose for a row stored without one.
            const QStringList added =
                column(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES ('new') RETURNING \"RowKey\"")
                           .arg(table, suite));
            QCOMPARE(added, QStringList{QString::number(next)});
        }
    }

    void plateSummaryKeptByTriggers_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("latest"); // spelling:visits:suite of the latest visit
        const QString add = QStringLiteral(
            "INSERT INTO \"VisitorParking\" (\"VisitorParkingDate\", \"VisitorParkingTime\", "
            "\"TenantSuiteNo\", \"VisitorParkingVehPlateNo\") VALUES ('%1', '%2', '%3', '%4')");
        const QStringList visits{
            add.arg("2026-03-01", "10:00:00", "1", "ABC 123"),
            add.arg("2026-03-02", "09:00:00", "2", "ABC 123"),
            add.arg("2026-03-02", "09:00:00", "3", "ABC 123"), // same time: the later row wins
            add.arg("2026-02-28", "23:59:59", "4", "abc 123"), // another spelling
            add.arg("2026-03-05", "08:00:00", "5", "XYZ 9"),
        };
        const QString update = QStringLiteral("UPDATE \"VisitorParking\" SET %1 WHERE %2");
        const QString remove = QStringLiteral("DELETE FROM \"VisitorParking\" WHERE %1");
        // Plate case is kept, so abc 123 is a spelling of its own. ABC 123 has three visits, and
        // the last was suite 3: it has the same date and time as suite 2 but a later row.
        QTest::newRow("logged") << visits << QStringList{"ABC 123:3:3", "XYZ 9:1:5", "abc 123:1:4"};
        QTest::newRow("latest visit deleted")
            << visits + QStringList{remove.arg("\"TenantSuiteNo\" = '3'")}
            << QStringList{"ABC 123:2:2", "XYZ 9:1:5", "abc 123:1:4"};
        QTest::newRow("a spelling's only visit deleted")
            << visits + QStringList{remove.arg("\"TenantSuiteNo\" = '5'")}
            << QStringList{"ABC 123:3:3", "abc 123:1:4"};
        // Suite 2's visit moves to XYZ 9, so ABC 123 has two visits and its last stays suite 3.
        // XYZ 9's latest stays suite 5, because 2026-03-05 is later than 2026-03-02.
        QTest::newRow("plate corrected to another spelling")
            << visits + QStringList{update.arg("\"VisitorParkingVehPlateNo\" = 'XYZ 9'",
                                               "\"TenantSuiteNo\" = '2'")}
            << QStringList{"ABC 123:2:3", "XYZ 9:2:5", "abc 123:1:4"};
        // With suites 2 and 3 moved to 2020, ABC 123's latest visit is suite 1's, on 2026-03-01.
        QTest::newRow("date moved back")
            << visits + QStringList{update.arg("\"VisitorParkingDate\" = '2020-01-01'",
                                               "\"TenantSuiteNo\" IN ('2', '3')")}
            << QStringList{"ABC 123:3:1", "XYZ 9:1:5", "abc 123:1:4"};
        // Changing the colour of every row leaves the summary as logged.
        QTest::newRow("colour changed only")
            << visits + QStringList{update.arg("\"VisitorParkingVehColor\" = 'Red'", "true")}
            << QStringList{"ABC 123:3:3", "XYZ 9:1:5", "abc 123:1:4"};
        QTest::newRow("everything deleted")
            << visits + QStringList{remove.arg("true")} << QStringList();
    }

    void plateSummaryKeptByTriggers()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, latest);
        for (const QString& statement : statements)
            m_db->execute(statement);
        QCOMPARE(column(QStringLiteral("SELECT \"PlateSpelling\" || ':' || \"VisitCount\" || "
                                       "':' || \"LastSuite\" FROM \"VisitorPlate\" ORDER BY 1")),
                 latest);
        // Every value of the summary as the log itself gives it.
        const QStringList expected = column(QStringLiteral(
            "SELECT p, count(*), (array_agg(d ORDER BY d DESC, t DESC, k DESC))[1], "
            "(array_agg(t ORDER BY d DESC, t DESC, k DESC))[1], "
            "(array_agg(s ORDER BY d DESC, t DESC, k DESC))[1], "
            "(array_agg(k ORDER BY d DESC, t DESC, k DESC))[1] FROM (SELECT "
            "\"VisitorParkingVehPlateNo\" p, \"VisitorParkingDate\" d, \"VisitorParkingTime\" t, "
            "\"TenantSuiteNo\" s, \"RowKey\" k FROM \"VisitorParking\") v GROUP BY p ORDER BY p"));
        // Every summary column, not only the three above, must equal the grouping computed from
        // the log.
        QCOMPARE(column(QStringLiteral("SELECT \"PlateSpelling\", \"VisitCount\", \"LastDate\", "
                                       "\"LastTime\", \"LastSuite\", \"LastVisit\" FROM "
                                       "\"VisitorPlate\" ORDER BY \"PlateSpelling\"")),
                 expected);
        // Keys are the program's to fill in.
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM \"VisitorPlate\" WHERE "
                                       "\"PlateKey\" IS NOT NULL")),
                 QStringList{QStringLiteral("0")});
    }

    // The same writes on the server and on a new data file: both summaries hold what a
    // grouping of the visits gives, row for row.
    void hourSummaryKeptByTriggers_data()
    {
        // Visits and tickets are counted per date and hour.
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("hours"); // date|hour|visits|tickets
        const QString add = QStringLiteral(
            "INSERT INTO \"VisitorParking\" (\"VisitorParkingDate\", \"VisitorParkingTime\", "
            "\"TenantSuiteNo\", \"VisitorParkingVehPlateNo\", \"VisitorCitationIssued\") "
            "VALUES ('%1', '%2', '%3', 'P', '%4')");
        const QStringList visits{
            add.arg("2026-03-01", "09:00:00", "1", "Yes"),
            add.arg("2026-03-01", "09:59:59", "2", "No"),
            add.arg("2026-03-01", "10:00:00", "3", "Yes"),
            add.arg("2026-03-02", "00:00:00", "4", "No"),
            add.arg("2026-03-02", "23:59:59", "5", "Yes"),
            // Written by another tool: no time, an hour of one digit, letters.
            add.arg("2026-03-03", "", "6", "No"),
            add.arg("2026-03-03", "7:05", "7", "Yes"),
            add.arg("2026-03-03", "ab", "8", "No"),
        };
        const QString update = QStringLiteral("UPDATE \"VisitorParking\" SET %1 WHERE %2");
        const QString remove = QStringLiteral("DELETE FROM \"VisitorParking\" WHERE %1");
        // 09:00:00 and 09:59:59 both fall in hour 9, giving 2 visits and 1 ticket. The empty time
        // and "ab" both count as hour 0, and "7:05" as hour 7.
        const QStringList logged{"2026-03-01|9|2|1",  "2026-03-01|10|1|1", "2026-03-02|0|1|0",
                                 "2026-03-02|23|1|1", "2026-03-03|0|2|0",  "2026-03-03|7|1|1"};
        QTest::newRow("logged") << visits << logged;
        QTest::newRow("an hour's only visit deleted")
            << visits + QStringList{remove.arg("\"TenantSuiteNo\" = '3'")}
            << QStringList{"2026-03-01|9|2|1", "2026-03-02|0|1|0", "2026-03-02|23|1|1",
                           "2026-03-03|0|2|0", "2026-03-03|7|1|1"};
        QTest::newRow("a ticket deleted with its visit")
            << visits + QStringList{remove.arg("\"TenantSuiteNo\" = '1'")}
            << QStringList{"2026-03-01|9|1|0",  "2026-03-01|10|1|1", "2026-03-02|0|1|0",
                           "2026-03-02|23|1|1", "2026-03-03|0|2|0",  "2026-03-03|7|1|1"};
        QTest::newRow("ticket given afterwards")
            << visits + QStringList{update.arg("\"VisitorCitationIssued\" = 'Yes'",
                                               "\"TenantSuiteNo\" = '4'")}
            << QStringList{"2026-03-01|9|2|1",  "2026-03-01|10|1|1", "2026-03-02|0|1|1",
                           "2026-03-02|23|1|1", "2026-03-03|0|2|0",  "2026-03-03|7|1|1"};
        QTest::newRow("time moved to another hour")
            << visits + QStringList{update.arg("\"VisitorParkingTime\" = '10:30:00'",
                                               "\"TenantSuiteNo\" = '2'")}
            << QStringList{"2026-03-01|9|1|1",  "2026-03-01|10|2|1", "2026-03-02|0|1|0",
                           "2026-03-02|23|1|1", "2026-03-03|0|2|0",  "2026-03-03|7|1|1"};
        QTest::newRow("date moved")
            << visits + QStringList{update.arg("\"VisitorParkingDate\" = '2026-03-02'",
                                               "\"TenantSuiteNo\" IN ('1', '2')")}
            << QStringList{"2026-03-01|10|1|1", "2026-03-02|0|1|0", "2026-03-02|9|2|1",
                           "2026-03-02|23|1|1", "2026-03-03|0|2|0", "2026-03-03|7|1|1"};
        // The plate takes no part in the hour summary, so changing it leaves the rows as logged.
        QTest::newRow("plate changed only")
            << visits + QStringList{update.arg("\"VisitorParkingVehPlateNo\" = 'Q'", "true")}
            << logged;
        QTest::newRow("everything deleted")
            << visits + QStringList{remove.arg("true")} << QStringList();
    }

    void hourSummaryKeptByTriggers()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, hours);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // makeDataFile gives a new data file in the temporary folder, which is removed with the
        // folder when the test ends.
        const auto file = sk::db::makeDataFile(dir.filePath(QStringLiteral("SK.mdb")));
        for (const QString& statement : statements) {
            m_db->execute(statement);
            // execSql returns an empty text when the statement succeeded on the data file.
            QCOMPARE(sk::test::execSql(file->path(), statement), QString());
        }
        const QString summary = QStringLiteral(
            "SELECT \"VisitDate\" || '|' || \"VisitHour\" || '|' || \"VisitCount\" || '|' || "
            "\"TicketCount\" FROM \"VisitorHour\" ORDER BY \"VisitDate\", \"VisitHour\"");
        QCOMPARE(column(summary), hours);
        // The data file's summary must hold the same rows as the server's, in the same order.
        QCOMPARE(sk::test::querySql(file->path(), summary), hours);
        // The statistics group the visits by the same reading of them.
        QCOMPARE(column(QStringLiteral("SELECT d || '|' || h || '|' || n || '|' || t FROM (%1) "
                                       "AS g(d, h, n, t) ORDER BY d, h")
                            .arg(sk::db::statsql::hoursOfWholeLog(
                                sk::SqlDialect(sk::SqlDialect::Engine::PostgreSql)))),
                 hours);
    }
};

QTEST_GUILESS_MAIN(tst_ServerSchema)
#include "tst_serverschema.moc"
