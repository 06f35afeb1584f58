// The connection, its statements and its transactions behave the same on a data file and on a
// server (run a second time as tst_connection_server): the data layer's ?N parameters reach
// the server renumbered and nothing else of the text changes, the same failures come back
// with the same numbers, and the transactions hold.

#include "ErrorOf.h"
#include "TestEnv.h"
#include "TestPg.h"

#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/PgConnection.h"
#include "platform/Query.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"

#include <QTest>

#include <functional>

using sk::Connection;
using sk::DbError;
using sk::Query;
using sk::ReadTransaction;
using sk::Recordset;
using sk::SqlDialect;
using sk::WriteTransaction;
using sk::test::errorOf;
using Engine = sk::SqlDialect::Engine;

namespace {

// Checks the connection layer against whichever engine the test environment picks: each test
// installs an empty database through TestEnv, opens it with openOn, and drives it through select,
// execute, Query, Recordset and the transaction guards. Failures are caught with errorOf and
// compared as error numbers. The pure-text tests call SqlDialect directly and touch no database.
// Tests about killed or kept server connections, snapshots and server-side failures skip
// themselves when the run is on a data file. Server-only tests watch the server's own catalog
// views and a sequence to see what really reached it.
std::shared_ptr<Connection> openOn(const QString& connectionString)
{
    // Shared ownership is needed because Recordset::open and the WriteTransaction and
    // ReadTransaction guards below are all handed this same connection pointer.
    auto connection = std::make_shared<Connection>();
    connection->setConnectionString(connectionString);
    // The listed tables and fields must exist or open fails with kCannotOpen; the "a table lacking
    // a field" row of notLocated builds TenantTable without TenantLastName to hit exactly this.
    connection->setRequiredSchema(
        {{QStringLiteral("TenantTable"),
          {QStringLiteral("TenantSuiteNo"), QStringLiteral("TenantLastName")}},
         {QStringLiteral("VisitorParking"), {QStringLiteral("VisitorParkingDate")}}});
    connection->open();
    return connection;
}

// The count comes back as text in a single row and column.
int tenantCount(Connection& connection)
{
    // QList::value returns a default value when out of range, so an empty result would read as 0
    // rather than crash.
    return connection.select(QStringLiteral("SELECT count(*) FROM \"TenantTable\""))
        .value(0)
        .value(0)
        .toInt();
}

} // namespace

class tst_Connection : public QObject {
    Q_OBJECT

private slots:
    // Pure text: what the server is sent for the data layer's statements.
    void parametersRenumberedForTheServer_data()
    {
        // sql is the statement as the data layer writes it with ?N; server is the exact text
        // expected after conversion.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("server");
        QTest::newRow("plain") << "SELECT a FROM t WHERE b = ?1 AND c = ?2"
                               << "SELECT a FROM t WHERE b = $1 AND c = $2";
        // The number after ? is read whole: "?10" must become "$10", not "$1" followed by a
        // literal 0.
        QTest::newRow("?10 is not ?1 then 0") << "VALUES (?1, ?10, ?1)"
                                              << "VALUES ($1, $10, $1)";
        QTest::newRow("inside a literal") << "SELECT '?1', ?1"
                                          << "SELECT '?1', $1";
        QTest::newRow("literal with a doubled quote") << "SELECT 'it''s ?2', ?2"
                                                      << "SELECT 'it''s ?2', $2";
        QTest::newRow("in a quoted name") << "SELECT \"a?1\" FROM \"t \"\"?2\"\"\" WHERE x = ?3"
                                          << "SELECT \"a?1\" FROM \"t \"\"?2\"\"\" WHERE x = $3";
        QTest::newRow("in comments") << "SELECT ?1 -- ?2\n, ?3 /* ?4 */"
                                     << "SELECT $1 -- ?2\n, $3 /* ?4 */";
        // Dollar-quoted bodies, tagged ($x$) or untagged ($$), are text to the server, so a ?N
        // inside stays as written.
        QTest::newRow("dollar-quoted text") << "SELECT $x$ ?1 $x$, ?1, $$?2$$"
                                            << "SELECT $x$ ?1 $x$, $1, $$?2$$";
        // A ? with no digits after it is left alone, since PostgreSQL uses ? as an operator (for
        // example on jsonb).
        QTest::newRow("a bare ? is the server's operator") << "SELECT j ? 'k', ?1"
                                                           << "SELECT j ? 'k', $1";
        // Once a quote is left open, everything to the end counts as literal, so ?2 after it is
        // not renumbered while ?1 before it is.
        QTest::newRow("unterminated literal left alone") << "SELECT ?1, 'x ?2"
                                                         << "SELECT $1, 'x ?2";
        // Text already using $N passes through without being renumbered again.
        QTest::newRow("already numbered the server's way") << "SELECT $1, $12"
                                                           << "SELECT $1, $12";
    }
    void parametersRenumberedForTheServer()
    {
        QFETCH(QString, sql);
        QFETCH(QString, server);
        // The same statement is checked both ways: the PostgreSQL dialect renumbers, the SQLite
        // dialect returns the text unchanged because SQLite reads ?N itself.
        QCOMPARE(SqlDialect(Engine::PostgreSql).statement(sql), server);
        QCOMPARE(SqlDialect(Engine::Sqlite).statement(sql), sql);
    }

    void parametersReachTheEngine_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QStringList>("row");
        // The quoted '?1' comes back as the two characters ?1, while the bare ?1 is bound to "x".
        QTest::newRow("literal decoy")
            << "SELECT '?1', ?1" << QStringList{"x"} << QStringList{"?1", "x"};
        QStringList ten;
        for (int i = 1; i <= 10; ++i)
            ten.append(QStringLiteral("v%1").arg(i));
        // With ten values bound, the concatenation "v10v1v2…v9" proves ?10 took the tenth value
        // and ?1 the first, not the first value followed by a 0.
        QTest::newRow("?10 beside ?1")
            << "SELECT ?10 || ?1 || ?2 || ?3 || ?4 || ?5 || ?6 || ?7 || ?8 || ?9" << ten
            << QStringList{"v10v1v2v3v4v5v6v7v8v9"};
        QTest::newRow("repeated parameter")
            << "SELECT ?1 || '-' || ?1" << QStringList{"ab"} << QStringList{"ab-ab"};
        // A value with accented letters, both quote kinds, a ?1 and a backslash must come back
        // unchanged, character for character.
        QTest::newRow("text kept exactly")
            << "SELECT ?1" << QStringList{QString::fromUtf8("\xc3\x89t\xc3\xa9 'x' \"y\" ?1 \\")}
            << QStringList{QString::fromUtf8("\xc3\x89t\xc3\xa9 'x' \"y\" ?1 \\")};
    }
    void parametersReachTheEngine()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, parameters);
        QFETCH(QStringList, row);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openOn(env.connectionString());
        // select yields rows as lists of texts; each case expects exactly one row.
        QCOMPARE(connection->select(sql, parameters), QList<QStringList>{row});
    }

    void quotedNameHoldingAQuestionMark()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openOn(env.connectionString());
        // Table and column names contain ?1 and ?2 inside double quotes; only the unquoted ?1 in
        // VALUES is a parameter.
        connection->execute(QStringLiteral("CREATE TABLE \"a?1\" (\"b?2\" text)"));
        connection->execute(QStringLiteral("INSERT INTO \"a?1\" (\"b?2\") VALUES (?1)"),
                            {QStringLiteral("kept")});
        QCOMPARE(
            connection->select(QStringLiteral("SELECT \"b?2\" FROM \"a?1\" WHERE \"b?2\" = ?1"),
                               {QStringLiteral("kept")}),
            QList<QStringList>{{QStringLiteral("kept")}});
    }

    void dialectFollowsTheEngine()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openOn(env.connectionString());
        QCOMPARE(connection->onServer(), sk::test::testOnServer());
        // The dialect's engine must match the engine actually opened.
        QCOMPARE(connection->dialect().engine(),
                 sk::test::testOnServer() ? Engine::PostgreSql : Engine::Sqlite);
        // A connection to a data file reports a non-empty data source; a server connection reports
        // an empty one.
        QCOMPARE(connection->dataSource().isEmpty(), sk::test::testOnServer());
    }

    void changesAndInsertedKey()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openOn(env.connectionString());
        const SqlDialect dialect = connection->dialect();
        // Zero-initialised so a failed first iteration cannot leave an undefined key behind.
        qint64 keys[2] = {};
        for (int i = 0; i < 2; ++i) {
            // The dialect's returningKey suffix is appended so that lastInsertKey can report the
            // new row's key on either engine.
            Query insert(
                *connection,
                QStringLiteral("INSERT INTO \"TenantTable\" (\"TenantSuiteNo\") VALUES (?1)") +
                    dialect.returningKey());
            insert.bind(1, QStringLiteral("S%1").arg(i));
            insert.run();
            QCOMPARE(insert.changes(), qint64(1));
            keys[i] = insert.lastInsertKey();
        }
        QVERIFY(keys[0] > 0);
        // Two inserts in a row get consecutive keys, e.g. 1 then 2.
        QCOMPARE(keys[1], keys[0] + 1);
        // rowKey names the key column in the dialect's spelling; looking up the second key must
        // find suite "S1".
        QCOMPARE(connection->select(QStringLiteral("SELECT \"TenantSuiteNo\" FROM \"TenantTable\" "
                                                   "WHERE %1 = ?1")
                                        .arg(dialect.rowKey()),
                                    {QString::number(keys[1])}),
                 QList<QStringList>{{QStringLiteral("S1")}});

        // One prepared statement is run twice to check that changes counts only the latest run.
        Query change(*connection, QStringLiteral("UPDATE \"TenantTable\" SET \"TenantLastName\" = "
                                                 "'x' WHERE \"TenantSuiteNo\" LIKE ?1"));
        change.bind(1, QStringLiteral("S%"));
        change.run();
        // Both "S0" and "S1" match LIKE 'S%', so two rows change.
        QCOMPARE(change.changes(), qint64(2));
        // reset is needed before binding again and rerunning the same Query; the second run with
        // "none" matches nothing, giving 0.
        change.reset();
        change.bind(1, QStringLiteral("none"));
        change.run();
        QCOMPARE(change.changes(), qint64(0));
    }

    // An unbound parameter is NULL on either engine; a parameter's spelling in a quoted text
    // counts for nothing.
    void unboundParametersAreNull()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openOn(env.connectionString());
        // Only ?1, ?2 and ?3 are parameters here; '?5' is a literal. ?1 and ?3 stay unbound and
        // read as NULL, so coalesce turns them into 'none'.
        Query query(*connection, QStringLiteral("SELECT '?5', coalesce(?1, 'none'), ?2, "
                                                "coalesce(?3, 'none')"));
        query.bind(2, QStringLiteral("b"));
        // next steps onto the first row; it returns false once the rows are used up.
        QVERIFY(query.next());
        QCOMPARE(query.text(0), QStringLiteral("?5"));
        QCOMPARE(query.text(1), QStringLiteral("none"));
        QCOMPARE(query.text(2), QStringLiteral("b"));
        QCOMPARE(query.text(3), QStringLiteral("none"));
        QVERIFY(!query.next());
    }

    void nullsReadAsNull()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openOn(env.connectionString());
        // NULL and the empty text must stay apart: isNull tells them apart, and text reads both as
        // an empty QString.
        Query query(*connection, QStringLiteral("SELECT NULL, '', 7, 1 = 1, 1 = 0"));
        QVERIFY(query.next());
        QVERIFY(query.isNull(0));
        QVERIFY(!query.isNull(1));
        QCOMPARE(query.text(1), QString());
        // The comparisons 1 = 1 and 1 = 0 read as 1 and 0 through int64 on both engines.
        QCOMPARE(query.int64(2), qint64(7));
        // Truth values as numbers, as the recordset's statements read them.
        QCOMPARE(query.int64(3), qint64(1));
        QCOMPARE(query.int64(4), qint64(0));
        QVERIFY(!query.next());
    }

    void duplicateSuiteInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The duplicate check on suite numbers ignores letter case: "12A" after "12a" is refused
        // just like "12a" twice.
        QTest::newRow("same") << "12a"
                              << "12a";
        QTest::newRow("differs in letter case") << "12a"
                                                << "12A";
    }
    void duplicateSuiteInAnyLetterCase()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openOn(env.connectionString());
        Recordset rs;
        rs.open(QStringLiteral("TenantTable"), connection, Recordset::CommandType::Table);
        rs.addNew();
        rs.setValue(QStringLiteral("TenantSuiteNo"), first);
        rs.update();
        rs.addNew();
        rs.setValue(QStringLiteral("TenantSuiteNo"), second);
        QCOMPARE(errorOf([&] { rs.update(); }), sk::kDuplicateKey);
        QVERIFY(rs.editInProgress()); // kept for another try
        QCOMPARE(tenantCount(*connection), 1);
        // The connection goes on working after the refusal.
        rs.setValue(QStringLiteral("TenantSuiteNo"), QStringLiteral("13"));
        rs.update();
        QCOMPARE(tenantCount(*connection), 2);
    }

    // Nested WriteTransaction guards act as parts of the outer one: a part that is destroyed
    // without commit undoes only its own statements. Trace: 1 is kept, 2 is undone, 3 is committed
    // with its part, the duplicate 1 fails inside a part that is then undone, and the outer commit
    // leaves rows 1 and 3.
    void writeTransactionWholeOrNothing()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openOn(env.connectionString());
        const QString insert =
            QStringLiteral("INSERT INTO \"TenantTable\" (\"TenantSuiteNo\") VALUES (?1)");
        {
            WriteTransaction writing(connection);
            connection->execute(insert, {QStringLiteral("1")});
            {
                // A part undone on its own, the rest kept.
                WriteTransaction part(connection);
                connection->execute(insert, {QStringLiteral("2")});
            }
            {
                WriteTransaction part(connection);
                connection->execute(insert, {QStringLiteral("3")});
                part.commit();
            }
            // A failed statement inside a part leaves the whole usable.
            {
                WriteTransaction part(connection);
                // The duplicate insert throws kDuplicateKey inside the part; the part's destructor
                // undoes it, and the outer transaction must still be able to commit afterwards.
                QCOMPARE(errorOf([&] { connection->execute(insert, {QStringLiteral("1")}); }),
                         sk::kDuplicateKey);
            }
            writing.commit();
        }
        QCOMPARE(connection->select(QStringLiteral("SELECT \"TenantSuiteNo\" FROM \"TenantTable\" "
                                                   "ORDER BY 1")),
                 (QList<QStringList>{{QStringLiteral("1")}, {QStringLiteral("3")}}));
        {
            // The outer guard goes out of scope uncommitted, so row 4 is undone and the count
            // stays at 2.
            WriteTransaction writing(connection);
            connection->execute(insert, {QStringLiteral("4")});
        } // never committed
        QCOMPARE(tenantCount(*connection), 2);
    }

    void readTransactionSeesOneSnapshot()
    {
        // Only on the server can a writer commit while a reader's transaction is open.
        if (!sk::test::testOnServer())
            QSKIP("a data file's reader keeps other writers out until it ends");
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto reader = openOn(env.connectionString());
        auto writer = openOn(env.connectionString());
        const QString insert =
            QStringLiteral("INSERT INTO \"TenantTable\" (\"TenantSuiteNo\") VALUES (?1)");
        writer->execute(insert, {QStringLiteral("1")});
        {
            ReadTransaction reading(reader);
            QCOMPARE(tenantCount(*reader), 1);
            writer->execute(insert, {QStringLiteral("2")});
            QCOMPARE(tenantCount(*writer), 2);
            // The reader still counts 1 after the writer's committed second row; once the
            // ReadTransaction ends, the reader sees 2.
            QCOMPARE(tenantCount(*reader), 1); // still the first reading's view
        }
        QCOMPARE(tenantCount(*reader), 2);
    }

    void notLocated_data()
    {
        // A target starting with '@' is replaced by the URI of a database of that name on the test
        // server.
        QTest::addColumn<QString>("target"); // "@name": that database on the test server
        QTest::addColumn<QString>("setup");  // run on a fresh server database first
        // The socket directory does not exist, so no server can answer there.
        QTest::newRow("no server at that socket")
            << "postgresql:///sk?host=/nonexistent-sk-socket&port=5" << QString();
        QTest::newRow("no such database") << "@sk_no_such_database" << QString();
        QTest::newRow("a database without the tables") << "@sk_tst_connection_bare" << QString();
        QTest::newRow("a table lacking a field")
            << "@sk_tst_connection_bare"
            << "CREATE TABLE \"TenantTable\" (\"TenantSuiteNo\" text);"
               "CREATE TABLE \"VisitorParking\" (\"VisitorParkingDate\" text)";
        QTest::newRow("postgres:// spelling, no server")
            << "postgres:///sk?host=/nonexistent-sk-socket&port=5" << QString();
    }
    void notLocated()
    {
        QFETCH(QString, target);
        QFETCH(QString, setup);
        if (!sk::test::testOnServer())
            QSKIP("the server's own failures");
        if (target.startsWith(u'@')) {
            const QString name = target.mid(1);
            // sk_no_such_database is deliberately never created, so that it stays absent.
            if (name != QLatin1String("sk_no_such_database")) {
                const QString failure = sk::test::createTestDatabase(name);
                QVERIFY2(failure.isEmpty(), qPrintable(failure));
            }
            target = sk::test::testDatabaseUri(name);
            // The setup runs through a connection with no required schema, so opening it does not
            // depend on the tables it is about to create; statements are split on ';'.
            if (!setup.isEmpty()) {
                Connection bare;
                bare.setConnectionString(target);
                bare.open();
                for (const QString& statement : setup.split(u';'))
                    bare.execute(statement);
            }
        }
        auto connection = std::make_shared<Connection>();
        connection->setConnectionString(target);
        connection->setRequiredSchema(
            {{QStringLiteral("TenantTable"),
              {QStringLiteral("TenantSuiteNo"), QStringLiteral("TenantLastName")}},
             {QStringLiteral("VisitorParking"), {QStringLiteral("VisitorParkingDate")}}});
        // Every case, from an unreachable server to a missing field, reports the same kCannotOpen
        // and leaves the connection closed.
        QCOMPARE(errorOf([&] { connection->open(); }), sk::kCannotOpen);
        QVERIFY(!connection->isOpen());
        // Nothing was made in a database the program was only pointed at.
        if (target.contains(QLatin1String("sk_tst_connection_bare")) && setup.isEmpty()) {
            Connection bare;
            bare.setConnectionString(target);
            bare.open();
            QCOMPARE(bare.select(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables "
                                                "WHERE schemaname = 'public'")),
                     QList<QStringList>{{QStringLiteral("0")}});
        }
    }

    void keptServerConnectionDroppedByTheServer()
    {
        if (!sk::test::testOnServer())
            QSKIP("the server's own connections");
        // A server that ended the kept connection (restarted, or an administrator's doing):
        // the next opening connects afresh instead of failing the operator's action.
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto first = openOn(env.connectionString());
        // The server process id behind the first connection, used later to terminate exactly that
        // connection.
        const QString pid =
            first->select(QStringLiteral("SELECT pg_backend_pid()")).value(0).value(0);
        auto killer = openOn(env.connectionString()); // a connection of its own
        first->close();                               // kept, and the first to be taken again
        // Termination is done from a separate connection, because the kept one is idle and cannot
        // act on itself.
        killer->execute(QStringLiteral("SELECT pg_terminate_backend(?1::int)"), {pid});
        // pg_terminate_backend returns before the process is gone, so QTRY_COMPARE polls until
        // pg_stat_activity no longer lists that pid.
        QTRY_COMPARE(killer->select(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                   "pid = ?1::int"),
                                    {pid}),
                     QList<QStringList>{{QStringLiteral("0")}});
        // This opening takes the kept, now dead connection and must connect afresh; reading 0
        // tenants shows it works.
        auto again = openOn(env.connectionString());
        QCOMPARE(tenantCount(*again), 0);
    }

    // A kept connection is no longer asked whether it still answers at every opening: its
    // first statement tells. A read or a BEGIN that finds it gone is sent again on a fresh
    // connection; a write is preceded by the question, as it may reach the server before the
    // connection breaks, and then must not be sent twice.
    void keptServerConnectionFirstStatement_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::addColumn<bool>("write");
        // roundTrips is the expected rise in PgConnection's round-trip counter for the opening and
        // its first statement.
        QTest::addColumn<quint64>("roundTrips"); // 0: not counted (a reconnection's own)
        // Alive and reading: the statement alone is sent, one round trip.
        QTest::newRow("alive, read") << false << false << quint64(1);
        // Alive and writing: the liveness question goes first, then the insert, two round trips.
        QTest::newRow("alive, write") << false << true << quint64(2);
        QTest::newRow("ended by the server, read") << true << false << quint64(0);
        QTest::newRow("ended by the server, write") << true << true << quint64(0);
    }
    void keptServerConnectionFirstStatement()
    {
        if (!sk::test::testOnServer())
            QSKIP("the server's own connections");
        QFETCH(bool, killed);
        QFETCH(bool, write);
        QFETCH(quint64, roundTrips);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto first = openOn(env.connectionString());
        const QString pid =
            first->select(QStringLiteral("SELECT pg_backend_pid()")).value(0).value(0);
        auto other = openOn(env.connectionString());
        first->close(); // kept
        if (killed) {
            other->execute(QStringLiteral("SELECT pg_terminate_backend(?1::int)"), {pid});
            QTRY_COMPARE(other->select(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                      "WHERE pid = ?1::int"),
                                       {pid}),
                         QList<QStringList>{{QStringLiteral("0")}});
        }
        // roundTrips is a process-wide counter, so only its difference across the opening and the
        // statement is compared.
        const quint64 before = sk::PgConnection::roundTrips();
        auto again = openOn(env.connectionString());
        if (write)
            again->execute(
                QStringLiteral("INSERT INTO \"TenantTable\" (\"TenantSuiteNo\") VALUES ('1')"));
        else
            QCOMPARE(tenantCount(*again), 0);
        if (roundTrips != 0)
            QCOMPARE(sk::PgConnection::roundTrips() - before, roundTrips);
        // The separate connection sees the insert only in the write cases, including the one where
        // the kept connection had been killed.
        QCOMPARE(tenantCount(*other), write ? 1 : 0);
    }

    // The server ends the connection while it runs the first statement of an opening: a
    // read is answered through a fresh connection, a write fails and is never sent again,
    // as it may have been stored (here it was not; a second sending would store it).
    void keptServerConnectionLostDuringTheFirstStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<long>("error");
        QTest::addColumn<QString>("sent"); // how often the statement reached the server
        QTest::addColumn<int>("tenants");
        QTest::newRow("read") << "SELECT sk_flaky()" << 0L << "2" << 0;
        QTest::newRow("write") << "INSERT INTO \"TenantTable\" (\"TenantSuiteNo\") VALUES ('1')"
                               << long(sk::kCannotOpen) << "1" << 0;
    }
    void keptServerConnectionLostDuringTheFirstStatement()
    {
        if (!sk::test::testOnServer())
            QSKIP("the server's own connections");
        QFETCH(QString, sql);
        QFETCH(long, error);
        QFETCH(QString, sent);
        QFETCH(int, tenants);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto other = openOn(env.connectionString());
        // Ends its own connection the first time it runs, and only then.
        const QString dies = QStringLiteral(
            "IF nextval('sk_sent') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
            "PERFORM pg_sleep(5); END IF;");
        // The read path calls sk_flaky directly; the write path reaches the same code through a
        // BEFORE INSERT trigger on TenantTable.
        for (const QString& statement :
             {QStringLiteral("CREATE SEQUENCE sk_sent"),
              QStringLiteral("CREATE FUNCTION sk_flaky() RETURNS int LANGUAGE plpgsql AS $$ "
                             "BEGIN %1 RETURN 1; END $$")
                  .arg(dies),
              QStringLiteral("CREATE FUNCTION sk_flaky_row() RETURNS trigger LANGUAGE plpgsql "
                             "AS $$ BEGIN %1 RETURN NEW; END $$")
                  .arg(dies),
              QStringLiteral("CREATE TRIGGER sk_flaky BEFORE INSERT ON \"TenantTable\" "
                             "FOR EACH ROW EXECUTE FUNCTION sk_flaky_row()")})
            other->execute(statement);
        // A first opening that reads and closes leaves a kept connection for the next opening to
        // take.
        auto first = openOn(env.connectionString());
        QCOMPARE(tenantCount(*first), 0);
        first->close(); // kept
        auto again = openOn(env.connectionString());
        // The statement is the first one sent on the kept connection. A read is resent on a fresh
        // connection (sequence at 2, no error); a write fails with kCannotOpen and is not resent
        // (sequence at 1), so no tenant is stored.
        QCOMPARE(errorOf([&] { again->execute(sql); }), error);
        QCOMPARE(other->select(QStringLiteral("SELECT last_value FROM sk_sent")),
                 QList<QStringList>{{sent}});
        QCOMPARE(tenantCount(*other), tenants);
    }

    void closingDuringATransactionUndoesIt()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openOn(env.connectionString());
        {
            WriteTransaction writing(connection);
            connection->execute(
                QStringLiteral("INSERT INTO \"TenantTable\" (\"TenantSuiteNo\") VALUES ('1')"));
            // Closing while the write transaction is open must undo it.
            connection->close();
            // After the close, commit fails with some non-zero error; the exact number is not
            // checked.
            QCOMPARE(errorOf([&] { writing.commit(); }) != 0, true);
        }
        // A fresh opening finds the insert from the closed transaction undone.
        auto again = openOn(env.connectionString());
        QCOMPARE(tenantCount(*again), 0);
        // The connection kept or made for it is at rest: a write is its own again.
        again->execute(
            QStringLiteral("INSERT INTO \"TenantTable\" (\"TenantSuiteNo\") VALUES ('2')"));
        again->close();
        auto third = openOn(env.connectionString());
        QCOMPARE(tenantCount(*third), 1);
    }
};

// The tests need no GUI event loop, only the core application.
QTEST_GUILESS_MAIN(tst_Connection)
#include "tst_connection.moc"
