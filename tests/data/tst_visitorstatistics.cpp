// The statistics of a period checked against the same counts done straight with SQLite on a
// seeded file, whichever way the figures are read; and the plates over the visitor limits.
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestSql.h"
#include "Unprivileged.h"

#include "data/Database.h"
#include "data/VisitorHours.h"
#include "data/VisitorRules.h"
#include "data/VisitorStatistics.h"
#include "data/VisitorStatisticsSql.h"
#include "platform/SqlDialect.h"

#include <QFile>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace db = sk::db;
using sk::test::execSql;
using sk::test::querySql;

namespace {

// Builds one INSERT for VisitorParking. Each text value goes through quoted, which doubles any
// single quote and wraps the result in quotes, so O'NEIL becomes 'O''NEIL'. The citation column
// gets 'Yes' or 'No', the same word direct() tests for when it counts tickets.
QString visit(const QString& date, const QString& time, const QString& suite, const QString& plate,
              bool ticket = false)
{
    // The text is taken by value so that replace can change the copy.
    auto quoted = [](QString text) {
        return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
    };
    // The citation value is written inside fixed quotes in the template rather than passed through
    // quoted, since it is always one of two fixed words.
    return QStringLiteral("INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, "
                          "TenantSuiteNo, VisitorParkingVehPlateNo, VisitorCitationIssued) "
                          "VALUES (%1, %2, %3, %4, '%5');")
        .arg(quoted(date), quoted(time), quoted(suite), quoted(plate),
             ticket ? QStringLiteral("Yes") : QStringLiteral("No"));
}

// The edges: visits on the period's first and last day and on the days just outside it, one
// plate several times a day under several spellings, a plate of punctuation only, a suite in
// two letter cases, a tie for the busiest day and for the busiest hour.
const QString kSeed =
    visit("2023-12-31", "23:59:59", "101", "OUT 1", true) +   // the day before
    visit("2024-01-01", "00:00:00", "101", "ABC 123", true) + // the first day
    visit("2024-01-01", "09:15:00", "101", "abc-123") +
    visit("2024-01-01", "09:45:00", "a7", "ABC123") +
    visit("2024-01-01", "18:10:00", "A7", "xyz 9", true) +
    visit("2024-03-05", "18:20:00", "a7", "XYZ9") + visit("2024-03-05", "09:05:00", "202", "--") +
    visit("2024-03-05", "18:30:00", "202", "") + visit("2024-03-06", "07:00:00", "", "LONE 1") +
    visit("2024-03-31", "23:30:00", "303", "END 1", true) + // the last day
    visit("2024-04-01", "00:00:01", "303", "OUT 2");        // the day after

// Holds the plain-SQL counts. Each ranking is kept as pipe-joined query rows, and
// compareWithDirect formats the library's figures the same way, so a whole row compares as one
// string.
struct Direct {
    qint64 visits = 0;
    qint64 tickets = 0;
    qint64 plates = 0;
    QString busiestDay; // "date|count", empty for none
    // "hour|count" with the hour as a plain integer, empty when the period has no visit.
    QString busiestHour;
    QStringList suites; // "suite|count", most first
};

// The counts done straight with the engine. The seeded plates are plain ASCII, so leaving out
// blanks and hyphens and ignoring case is the plate key there.
Direct direct(const sk::test::TestEnv& env, const QString& from, const QString& to)
{
    // The dialect follows the engine the tests run on, so the hour's integer and the caseless
    // grouping below are spelled in that engine's SQL.
    const sk::SqlDialect dialect(sk::test::testOnServer() ? sk::SqlDialect::Engine::PostgreSql
                                                          : sk::SqlDialect::Engine::Sqlite);
    // Begins with a space and FROM so that each query appends it after its select list. BETWEEN
    // includes both ends, so visits on the first and last day count. ISO dates compare as text in
    // date order. With from after to, nothing matches and every count is 0.
    const QString period =
        QStringLiteral(" FROM VisitorParking WHERE VisitorParkingDate BETWEEN '%1' AND '%2'")
            .arg(from, to);
    Direct d;
    // count(*) always yields one row, "0" for an empty period.
    d.visits = env.querySql(QStringLiteral("SELECT count(*)") + period).value(0).toLongLong();
    d.tickets = env.querySql(QStringLiteral("SELECT count(*)") + period +
                             QStringLiteral(" AND VisitorCitationIssued = 'Yes'"))
                    .value(0)
                    .toLongLong();
    // The key drops spaces and hyphens and upper-cases, so "ABC 123", "abc-123" and "ABC123" all
    // become ABC123. Keys that are empty after the removal, such as "--" and "", are not counted
    // as plates.
    d.plates = env.querySql(QStringLiteral("SELECT count(DISTINCT upper(replace(replace("
                                           "VisitorParkingVehPlateNo, ' ', ''), '-', '')))") +
                            period +
                            QStringLiteral(" AND replace(replace(VisitorParkingVehPlateNo, "
                                           "' ', ''), '-', '') <> ''"))
                   .value(0)
                   .toLongLong();
    // Groups by date, most visits first, with ties going to the earlier date. In the seeded
    // quarter this gives "2024-01-01|4", against 3 visits on March 5. If there are no rows,
    // QStringList::value(0) gives an empty string.
    d.busiestDay =
        env.querySql(QStringLiteral("SELECT VisitorParkingDate, count(*) AS n") + period +
                     QStringLiteral(" GROUP BY 1 ORDER BY n DESC, 1 "
                                    "LIMIT 1"))
            .value(0);
    // The hour is the leading integer of the time's first two characters, so "09:15:00" gives 9.
    // Grouping and tie order are then numeric. In the seeded quarter, hours 9 and 18 both have 3
    // visits, so this gives "9|3".
    d.busiestHour = env.querySql(QStringLiteral("SELECT %1 AS h, count(*) AS n")
                                     .arg(dialect.leadingInteger(
                                         QStringLiteral("substr(VisitorParkingTime, 1, 2)"))) +
                                 period + QStringLiteral(" GROUP BY h ORDER BY n DESC, h LIMIT 1"))
                        .value(0);
    // Blank suites are left out. Suites are grouped caselessly, so a7 and A7 are one group, and
    // min() supplies one spelling as the group's name. Ties are broken by the caseless name, and
    // only ten are kept. In the seeded quarter the a7 group comes first with 3 visits, then 101
    // and 202 with 2 each, then 303 with 1.
    d.suites = env.querySql(QStringLiteral("SELECT min(TenantSuiteNo), count(*) AS n") + period +
                            QStringLiteral(" AND TenantSuiteNo <> '' GROUP BY %1 "
                                           "ORDER BY n DESC, %2 LIMIT 10")
                                .arg(dialect.caseless(QStringLiteral("TenantSuiteNo")),
                                     dialect.caseless(QStringLiteral("min(TenantSuiteNo)"))));
    return d;
}

// An invalid busiestDay or a negative busiestHour means none. Either becomes an empty string,
// matching the empty result of the direct query. The time bars and the weekday-by-hour grid must
// each add up to the period's visits, and the bars must also add up to its tickets.
void compareWithDirect(const db::VisitorFigures& f, const Direct& d)
{
    QCOMPARE(f.visits, d.visits);
    QCOMPARE(f.tickets, d.tickets);
    QCOMPARE(f.differentPlates, d.plates);
    // The two arg calls are chained because the visit count is a qint64, not a string.
    QCOMPARE(f.busiestDay.isValid() ? QStringLiteral("%1|%2")
                                          .arg(f.busiestDay.toString(Qt::ISODate))
                                          .arg(f.busiestDayVisits)
                                    : QString(),
             d.busiestDay);
    QCOMPARE(f.busiestHour >= 0
                 ? QStringLiteral("%1|%2").arg(f.busiestHour).arg(f.busiestHourVisits)
                 : QString(),
             d.busiestHour);
    // The suites are rebuilt as "name|count" in the figures' own order, so the comparison also
    // checks the ranking and the ten-entry cut.
    QStringList suites;
    for (const db::RankedCount& s : f.topSuites)
        suites.append(QStringLiteral("%1|%2").arg(s.name).arg(s.visits));
    QCOMPARE(suites, d.suites);
    qint64 overTime = 0;
    qint64 ticketsOverTime = 0;
    for (const db::TimeBar& bar : f.overTime) {
        overTime += bar.visits;
        ticketsOverTime += bar.tickets;
    }
    QCOMPARE(overTime, d.visits);
    QCOMPARE(ticketsOverTime, d.tickets);
    qint64 byWeekday = 0;
    for (const auto& hours : f.byWeekdayAndHour)
        for (const qint64 n : hours)
            byWeekday += n;
    QCOMPARE(byWeekday, d.visits);
}

// Reads the figures for two ISO date strings through a fresh connection. The connection is closed
// again before returning, so later reads or file checks see no open connection from here.
db::VisitorFigures figuresOf(const QString& from, const QString& to)
{
    // A connection that upgrades nothing, so that a file without the summary stays so.
    const auto connection = std::make_shared<sk::Connection>();
    connection->setConnectionString(db::connectionString());
    connection->setRequiredSchema(db::requiredSchema());
    connection->open();
    db::VisitorFigures f;
    {
        // The braces end the read transaction before the connection is closed.
        sk::ReadTransaction reading(connection);
        f = db::visitorFigures(*connection, QDate::fromString(from, Qt::ISODate),
                               QDate::fromString(to, Qt::ISODate));
    }
    connection->close();
    return f;
}

// A data file as the builds before the statistics delivered it: no visits by hour.
void dropHourSummary(const QString& path)
{
    // Drops the three VisitorHour triggers, the VisitorHour table and the VisitByDateSuitePlate
    // index. An empty string back from execSql means no error text.
    QCOMPARE(
        execSql(path, QStringLiteral("DROP TRIGGER VisitorHourOnInsert; DROP TRIGGER "
                                     "VisitorHourOnDelete; DROP TRIGGER VisitorHourOnUpdate;"
                                     "DROP TABLE VisitorHour; DROP INDEX VisitByDateSuitePlate;")),
        QString());
}

} // namespace

// Each test builds its own database through TestEnv, seeds it with SQL, and reads figures through
// the library to check them.
class TestVisitorStatistics : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every test function, so a database left open by one test never
    // carries into the next.
    void cleanup() { db::CloseDatabase(); }

    // Each period appears twice, once with the hour summary and once with it dropped. For example,
    // "first and last day inside" expects 9 visits: the 11 seeded rows minus the day before and
    // the day after.
    void edgesMatchDirectCounts_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("hourSummary");
        QTest::addColumn<qint64>("visits"); // what the direct count must be, so it is checked too
        const struct {
            const char* name;
            const char* from;
            const char* to;
            qint64 visits;
        } periods[] = {
            {"first and last day inside", "2024-01-01", "2024-03-31", 9},
            {"first day alone", "2024-01-01", "2024-01-01", 4},
            {"last day alone", "2024-03-31", "2024-03-31", 1},
            {"one plate's day, three spellings", "2024-03-05", "2024-03-06", 4},
            {"empty period", "2024-02-01", "2024-02-28", 0},
            {"ending before it begins", "2024-03-31", "2024-01-01", 0},
            {"everything", "2000-01-01", "2030-12-31", 11},
        };
        for (const auto& p : periods) {
            for (const bool summary : {true, false}) {
                // The variant without the summary gets a suffix on the row name, so a failure
                // shows which file shape it came from.
                QTest::addRow("%s%s", p.name, summary ? "" : ", a file without the summaries")
                    << QString::fromLatin1(p.from) << QString::fromLatin1(p.to) << summary
                    << p.visits;
            }
        }
    }

    // The order matters: empty database, seed, then drop the summary, so the visits exist without
    // any summary. Only after that are the figures and the direct counts read.
    void edgesMatchDirectCounts()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, hourSummary);
        QFETCH(qint64, visits);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        if (!hourSummary)
            SK_DATA_FILE_ONLY("a file of an earlier build, without the hour summary");
        QCOMPARE(env.execSql(kSeed), QString());
        if (!hourSummary)
            dropHourSummary(env.databasePath());
        const db::VisitorFigures f = figuresOf(from, to);
        const Direct d = direct(env, from, to);
        // The direct count is pinned to the table's number first, so a mistake in the seed or in
        // direct() fails here rather than passing as a match.
        QCOMPARE(d.visits, visits);
        compareWithDirect(f, d);
    }

    // The values a reader sees, for the seed's first quarter: the spellings of ABC 123 are one
    // plate, "--" and "" none; the day and the hour with most visits, ties to the earliest.
    void seededQuarterInDetail()
    {
        // Runs on the summary-bearing file, with nothing dropped.
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(env.execSql(kSeed), QString());
        const db::VisitorFigures f =
            figuresOf(QStringLiteral("2024-01-01"), QStringLiteral("2024-03-31"));
        QCOMPARE(f.differentPlates, qint64(4)); // ABC123, XYZ9, LONE1, END1
        // January 1 has 4 visits, against 3 on March 5.
        QCOMPARE(f.busiestDay, QDate(2024, 1, 1));
        QCOMPARE(f.busiestDayVisits, qint64(4));
        QCOMPARE(f.busiestHour, 9); // 9 and 18 have three each: the earlier wins
        QCOMPARE(f.busiestHourVisits, qint64(3));
        // The four keys are ABC123 (three spellings on January 1), XYZ9, LONE1 and END1. The 3
        // visits of the first are all of ABC123's spellings.
        QCOMPARE(f.topPlates.size(), size_t(4));
        QCOMPARE(f.topPlates[0].visits, qint64(3));
        // Of two spellings logged as often, the first in text order names the plate.
        QCOMPARE(f.topPlates[1].name, QStringLiteral("XYZ9"));
        // XYZ9 counts the "xyz 9" visit on January 1 and the "XYZ9" visit on March 5. Each
        // spelling appears once, and "XYZ9" comes first in text order because upper case sorts
        // before lower.
        QCOMPARE(f.topPlates[1].visits, qint64(2));
        // A period of 91 days is shown in weeks. January 1, 2024 is a Monday, so the first bar
        // starts there, and the last starts on March 25, the Monday of the final week.
        QCOMPARE(f.step, db::TimeStep::Week);
        QCOMPARE(f.overTime.front().start, QDate(2024, 1, 1));
        QCOMPARE(f.overTime.back().start, QDate(2024, 3, 25));
        // The grid is indexed by weekday from Monday and then by hour. Cell [1][18] holds the
        // 18:20 and 18:30 visits on Tuesday, March 5. The 18:10 visit on January 1 is a Monday and
        // falls elsewhere.
        QCOMPARE(f.byWeekdayAndHour[0][0], qint64(1));  // Monday, Jan 1, midnight
        QCOMPARE(f.byWeekdayAndHour[1][18], qint64(2)); // Tuesday, Mar 5
        // No limits are stored in the fresh database, so the figures carry no count of plates over
        // a limit.
        QVERIFY(!f.platesOverLimit);
    }

    // Random visits over two years, against the direct counts.
    void randomLogMatchesDirectCounts_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The periods cover a month, a year, the whole log and a single day of the random log.
        QTest::newRow("a month") << "2023-02-01"
                                 << "2023-02-28";
        QTest::newRow("a year") << "2023-01-01"
                                << "2023-12-31";
        QTest::newRow("everything") << "2022-01-01"
                                    << "2023-12-31";
        QTest::newRow("a single day") << "2022-07-04"
                                      << "2022-07-04";
    }

    // Visits are random but drawn from testSeed's value, so the same seed gives the same log.
    void randomLogMatchesDirectCounts()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const quint32 seed = sk::test::testSeed();
        QRandomGenerator random(seed);
        // Two keys are spelled several ways, and "-" has no key, so both merging and exclusion
        // occur at random.
        const QStringList plates{"AB 1", "ab-1", "AB1",  "CD 22", "cd22",  "EF 3",  "GH 4", "IJ 5",
                                 "KL 6", "MN 7", "OP 8", "QR 9",  "ST 10", "UV 11", "-"};
        // All 3000 inserts go in one transaction in one script.
        QString sql = QStringLiteral("BEGIN;");
        for (int i = 0; i < 3000; ++i) {
            // bounded(730) gives 0 to 729 days, which spans 2022-01-01 through 2023-12-31.
            const QDate day = QDate(2022, 1, 1).addDays(random.bounded(730));
            // Times are zero-padded as HH:MM:00, so the first two characters are the hour. There
            // are fourteen suites, S0 to S13, so the top-ten cut comes into play. About one visit
            // in five is ticketed.
            sql += visit(day.toString(Qt::ISODate),
                         QStringLiteral("%1:%2:00")
                             .arg(random.bounded(24), 2, 10, QLatin1Char('0'))
                             .arg(random.bounded(60), 2, 10, QLatin1Char('0')),
                         QStringLiteral("S%1").arg(random.bounded(14)),
                         plates[random.bounded(plates.size())], random.bounded(5) == 0);
        }
        QCOMPARE(env.execSql(sql + QStringLiteral("COMMIT;")), QString());
        const Direct d = direct(env, from, to);
        compareWithDirect(figuresOf(from, to), d);
        // A suite logged in two letter cases is one, named by its first spelling.
        QCOMPARE(env.execSql(QStringLiteral("UPDATE VisitorParking SET TenantSuiteNo = lower("
                                            "TenantSuiteNo) WHERE RowKey % 3 = 0")),
                 QString());
        // After a third of the suites are lowered, direct() still groups them caselessly, so the
        // figures must keep the same suite totals.
        compareWithDirect(figuresOf(from, to), direct(env, from, to));

        // With limits, the plates over them are counted in the same reading as the rest: the
        // same count as the visitor rules' own counting, and the other figures unchanged.
        const auto connection = std::make_shared<sk::Connection>();
        // One connection serves all three sets of limits below.
        connection->setConnectionString(db::connectionString());
        connection->setRequiredSchema(db::requiredSchema());
        connection->open();
        const QDate first = QDate::fromString(from, Qt::ISODate);
        const QDate last = QDate::fromString(to, Qt::ISODate);
        // Each set of limits has at least one nonzero limit.
        for (const db::VisitorRules limits :
             {db::VisitorRules{2, 7, 0}, db::VisitorRules{0, 7, 40}, db::VisitorRules{3, 30, 60}}) {
            const db::VisitorFigures f = db::visitorFigures(*connection, first, last, limits);
            // A count is present whenever limits are given. It must equal countPlatesOverLimit's
            // own count on the same connection and dates. compareWithDirect then shows that the
            // other figures are unchanged by the limits.
            QVERIFY(f.platesOverLimit.has_value());
            QCOMPARE(*f.platesOverLimit,
                     qint64(db::countPlatesOverLimit(*connection, limits, first, last)));
            compareWithDirect(f, direct(env, from, to));
        }
        connection->close();
    }

    // Plates beyond plain ASCII are one with the spellings of the same key, full-width
    // letters, accents and all, as plates::plateKey has it.
    void platesBeyondAscii_data()
    {
        QTest::addColumn<QStringList>("spellings");
        QTest::addColumn<qint64>("plates");
        QTest::addColumn<QString>("top"); // the most visited, named by its commonest spelling
        QTest::addColumn<qint64>("topVisits");
        // The full-width letters fold into the same key as AB 1 and ab-1, which gives 3 visits,
        // while CD 2 is a second plate. Every spelling appears once, so the first in text order,
        // "AB 1", names it.
        QTest::newRow("full-width is plain")
            << QStringList{"AB 1", QString::fromUtf8("\uFF21\uFF22\uFF11"), "ab-1", "CD 2"}
            << qint64(2) << "AB 1" << qint64(3);
        // The accented spellings share one key, and plain AB 1 has another, making 2 plates.
        // "àb-1" is logged twice, so it names the plate with 3 visits.
        QTest::newRow("accents stay, case does not")
            << QStringList{QString::fromUtf8("\u00C0B 1"), QString::fromUtf8("\u00E0b-1"),
                           QString::fromUtf8("\u00E0b-1"), "AB 1"}
            << qint64(2) << QString::fromUtf8("\u00E0b-1") << qint64(3);
        // The em dash, "--" and " " leave empty keys, so only X counts: 1 plate with 1 visit.
        QTest::newRow("punctuation alone is no plate")
            << QStringList{QString::fromUtf8("\u2014"), "--", " ", "X"} << qint64(1) << "X"
            << qint64(1);
    }

    // All visits share one day, time and suite, so only the plate differs. The check uses expected
    // numbers rather than direct(), because direct()'s replace and upper handle only the ASCII
    // cases.
    void platesBeyondAscii()
    {
        QFETCH(QStringList, spellings);
        QFETCH(qint64, plates);
        QFETCH(QString, top);
        QFETCH(qint64, topVisits);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QString sql;
        for (const QString& plate : spellings)
            sql += visit(QStringLiteral("2024-05-01"), QStringLiteral("10:00:00"),
                         QStringLiteral("1"), plate);
        QCOMPARE(env.execSql(sql), QString());
        const db::VisitorFigures f =
            figuresOf(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01"));
        QCOMPARE(f.differentPlates, plates);
        QVERIFY(!f.topPlates.empty());
        QCOMPARE(f.topPlates.front().name, top);
        QCOMPARE(f.topPlates.front().visits, topVisits);
    }

    // Visits changed by another program after the summary was made: the figures follow.
    void hourSummaryFollowsOtherWriters()
    {
        // The dialect is needed for truthAsInteger below.
        const sk::SqlDialect dialect(sk::test::testOnServer() ? sk::SqlDialect::Engine::PostgreSql
                                                              : sk::SqlDialect::Engine::Sqlite);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(env.execSql(kSeed), QString());
        // Plain SQL moves the abc-123 visit from 09:15 to 22:00, tickets it, and deletes LONE 1,
        // all without going through the library.
        QCOMPARE(env.execSql(QStringLiteral("UPDATE VisitorParking SET VisitorParkingTime = "
                                            "'22:00:00', VisitorCitationIssued = 'Yes' WHERE "
                                            "VisitorParkingVehPlateNo = 'abc-123';"
                                            "DELETE FROM VisitorParking WHERE "
                                            "VisitorParkingVehPlateNo = 'LONE 1';")),
                 QString());
        const QString from = QStringLiteral("2024-01-01");
        const QString to = QStringLiteral("2024-03-31");
        compareWithDirect(figuresOf(from, to), direct(env, from, to));
        // truthAsInteger turns the comparison into 1 or 0, so the sum counts tickets. The seed now
        // holds 10 visits and 5 tickets, and the summary over the whole table must match.
        QCOMPARE(env.querySql(QStringLiteral("SELECT sum(VisitCount), sum(TicketCount) FROM "
                                             "VisitorHour")),
                 env.querySql(QStringLiteral("SELECT count(*), sum(%1) FROM VisitorParking")
                                  .arg(dialect.truthAsInteger(
                                      QStringLiteral("VisitorCitationIssued = 'Yes'")))));
    }

    // A read-only file of an earlier build is read as it is: no summary, nothing written.
    // Root ignores file modes: run as nobody.
    void readOnlyEarlierFile()
    {
        SK_DATA_FILE_ONLY("a read-only file of an earlier build");
        // As root, this test is run again as nobody, and this run reports that run's result,
        // showing its output on failure.
        if (geteuid() == 0) {
            const sk::test::UnprivilegedRun run = sk::test::rerunAsNobody("readOnlyEarlierFile");
            QVERIFY2(run.possible, run.output.constData());
            QVERIFY2(run.passed, run.output.constData());
            return;
        }
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString path = env.databasePath();
        // The path-based execSql writes to the file directly.
        QCOMPARE(execSql(path, kSeed), QString());
        dropHourSummary(path);
        // Dropping BuildingSettings leaves no limits to read, which the platesOverLimit check
        // below relies on.
        QCOMPARE(execSql(path, QStringLiteral("DROP TABLE BuildingSettings")), QString());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
        // The bytes are captured after the file is made read-only and before any library read.
        const QByteArray before = sk::test::readFile(path);

        db::VisitorStatistics statistics;
        statistics.setPeriod(QDate(2024, 1, 1), QDate(2024, 3, 31));
        compareWithDirect(statistics.figures(),
                          direct(env, QStringLiteral("2024-01-01"), QStringLiteral("2024-03-31")));
        QVERIFY(!statistics.figures().platesOverLimit);
        // Identical bytes show that the reading wrote nothing to the file.
        QCOMPARE(sk::test::readFile(path), before);
    }

    // Opened writable, a file of an earlier build gets the summary, filled from its visits.
    void earlierFileGetsTheSummary()
    {
        SK_DATA_FILE_ONLY("a file of an earlier build brought up to date");
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString path = env.databasePath();
        QCOMPARE(execSql(path, kSeed), QString());
        dropHourSummary(path);
        // Here the file is writable, so opening it must bring the summary back.
        db::openConnection();
        QVERIFY(db::hasVisitorHours(*db::dbConnection));
        // The database is closed before the file is queried by path.
        db::CloseDatabase();
        // January 1 has hour 0 with one ticketed visit (ABC 123), hour 9 with 09:15 and 09:45 and
        // no ticket, and hour 18 with the ticketed xyz 9. Rows are ordered by hour.
        QCOMPARE(querySql(path, QStringLiteral("SELECT VisitDate, VisitHour, VisitCount, "
                                               "TicketCount FROM VisitorHour WHERE VisitDate = "
                                               "'2024-01-01' ORDER BY 2")),
                 (QStringList{"2024-01-01|0|1|1", "2024-01-01|9|2|0", "2024-01-01|18|1|1"}));
        // The index dropped with the summary is created again too.
        QCOMPARE(querySql(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                               "'VisitByDateSuitePlate'")),
                 QStringList{"1"});
    }

    // The period's suites and plates are read from the index alone, not visit by visit.
    void periodReadFromTheIndexAlone()
    {
        SK_DATA_FILE_ONLY("SQLite's plans");
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // SQLite reports "COVERING INDEX" when a query is answered from the index without reading
        // table rows. The single plan line is printed on failure.
        const QStringList plan =
            querySql(env.databasePath(),
                     QStringLiteral("EXPLAIN QUERY PLAN ") + db::statsql::suitesAndPlates());
        QCOMPARE(plan.size(), 1);
        QVERIFY2(plan.first().contains(QLatin1String("COVERING INDEX VisitByDateSuitePlate")),
                 qPrintable(plan.first()));
    }

    // A plate is over a limit on a day when more of its distinct days than the limit fall in
    // the window (or the 365 days) ending that day, on some day of the period.
    void platesOverLimit_data()
    {
        QTest::addColumn<QStringList>("days"); // "plate date" of each visit
        QTest::addColumn<int>("maxInWindow");
        QTest::addColumn<int>("windowDays");
        QTest::addColumn<int>("maxPerYear");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("over");
        // Three spellings of one key on three consecutive days.
        const QStringList threeDays{"AB 1|2024-03-01", "ab-1|2024-03-02", "AB1|2024-03-03"};
        // Both limits at 0 set no limit, so the count is absent.
        QTest::newRow("no limit") << threeDays << 0 << 7 << 0 << "2024-03-01"
                                  << "2024-03-31" << 0;
        // Three days against a limit of 3 is not over, because a plate is over only with more days
        // than the limit.
        QTest::newRow("at the limit is not over") << threeDays << 3 << 7 << 0 << "2024-03-01"
                                                  << "2024-03-31" << 0;
        QTest::newRow("spellings are one plate") << threeDays << 2 << 7 << 0 << "2024-03-01"
                                                 << "2024-03-31" << 1;
        // Three visits on one day make one distinct day, which is not more than 1.
        QTest::newRow("one day counted once")
            << QStringList{"AB 1|2024-03-01", "AB 1|2024-03-01", "AB 1|2024-03-01"} << 1 << 7 << 0
            << "2024-03-01"
            << "2024-03-31" << 0;
        // The window of 7 ending March 8 covers March 2 to 8, so March 1 falls out and each window
        // holds one day.
        QTest::newRow("window too short to hold them")
            << QStringList{"AB 1|2024-03-01", "AB 1|2024-03-08"} << 1 << 7 << 0 << "2024-03-01"
            << "2024-03-31" << 0;
        // The window ending March 7 covers March 1 to 7, which holds 2 days, more than 1.
        QTest::newRow("window just long enough")
            << QStringList{"AB 1|2024-03-01", "AB 1|2024-03-07"} << 1 << 7 << 0 << "2024-03-01"
            << "2024-03-31" << 1;
        // The window ending March 4, the period's first day, covers February 27 to March 4 and
        // holds all three days.
        QTest::newRow("over by days before the period, on its first day")
            << threeDays << 2 << 7 << 0 << "2024-03-04"
            << "2024-03-05" << 1;
        // By March 2 only two days have passed. The third, March 3, falls after the period.
        QTest::newRow("over only after the period") << threeDays << 2 << 7 << 0 << "2024-02-01"
                                                    << "2024-03-02" << 0;
        // The 365 days ending January 2, 2024 reach back to January 3, 2023, so all three days
        // count, which is more than 2.
        QTest::newRow("yearly limit across the year's turn")
            << QStringList{"CD 2|2023-06-01", "CD 2|2023-12-31", "CD 2|2024-01-02"} << 0 << 7 << 2
            << "2024-01-01"
            << "2024-01-31" << 1;
        QTest::newRow("364 days back is in")
            << QStringList{"CD 2|2023-01-03", "CD 2|2023-12-31", "CD 2|2024-01-02"} << 0 << 7 << 2
            << "2024-01-02"
            << "2024-01-02" << 1;
        // 2023-01-02 is 365 days back and falls out, which leaves two days, not more than 2. A
        // visit before the period on January 1 still counts in a window ending January 2.
        QTest::newRow("365 days back is out")
            << QStringList{"CD 2|2023-01-02", "CD 2|2023-12-31", "CD 2|2024-01-01"} << 0 << 7 << 2
            << "2024-01-02"
            << "2024-01-02" << 0;
        // Only a plate with more visits than the smaller limit can be over one: here that is
        // the yearly limit, not the window's.
        QTest::newRow("the smaller limit is the yearly one")
            << QStringList{"EF 3|2024-01-10", "EF 3|2024-03-01", "EF 3|2024-06-01"} << 5 << 7 << 2
            << "2024-06-01"
            << "2024-06-30" << 1;
        // "--", "" and "- -" all reduce to empty keys.
        QTest::newRow("plates without a key are none")
            << QStringList{"--|2024-03-01", "|2024-03-02", "- -|2024-03-03"} << 1 << 7 << 0
            << "2024-03-01"
            << "2024-03-31" << 0;
        // AB 1 is over the window limit in March 1 to 3. CD 2 is over the yearly limit on March 2,
        // with June 1 and December 31 within 365 days.
        QTest::newRow("two plates, either limit")
            << (threeDays + QStringList{"CD 2|2023-06-01", "CD 2|2023-12-31", "CD 2|2024-03-02"})
            << 2 << 7 << 2 << "2024-03-01"
            << "2024-03-31" << 2;
    }

    // The limits are stored as text in BuildingSettings, and VisitorStatistics reads them along
    // with the period's figures.
    void platesOverLimit()
    {
        QFETCH(QStringList, days);
        QFETCH(int, maxInWindow);
        QFETCH(int, windowDays);
        QFETCH(int, maxPerYear);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, over);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QString sql;
        // The date is the part after the pipe and the plate the part before it. "|2024-03-02"
        // gives an empty plate.
        for (const QString& day : days)
            sql += visit(day.section(u'|', 1), QStringLiteral("10:00:00"), QStringLiteral("1"),
                         day.section(u'|', 0, 0));
        // The limits as the building's settings store them.
        sql += QStringLiteral("INSERT INTO BuildingSettings VALUES ('VisitorMaxDaysInWindow', "
                              "'%1'), ('VisitorWindowDays', '%2'), ('VisitorMaxDaysPerYear', "
                              "'%3');")
                   .arg(maxInWindow)
                   .arg(windowDays)
                   .arg(maxPerYear);
        QCOMPARE(env.execSql(sql), QString());

        db::VisitorStatistics statistics;
        statistics.setPeriod(QDate::fromString(from, Qt::ISODate),
                             QDate::fromString(to, Qt::ISODate));
        const db::VisitorFigures& f = statistics.figures();
        // A count is present exactly when either limit is positive. value_or(0) then lets the
        // no-limit rows expect 0.
        QCOMPARE(f.platesOverLimit.has_value(), maxInWindow > 0 || maxPerYear > 0);
        QCOMPARE(f.platesOverLimit.value_or(0), qint64(over));
    }

    // Settings that are not numbers in range set no limit: no row for the plates over one.
    void unreadableLimitsAreNone_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("text") << "three";
        QTest::newRow("negative") << "-2";
        QTest::newRow("beyond a year") << "400";
        QTest::newRow("empty") << "";
    }

    // Both limits get the same unreadable value, and no window length is stored.
    void unreadableLimitsAreNone()
    {
        QFETCH(QString, value);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(env.execSql(QStringLiteral("INSERT INTO BuildingSettings VALUES "
                                            "('VisitorMaxDaysInWindow', '%1'), "
                                            "('VisitorMaxDaysPerYear', '%1')")
                                 .arg(value)),
                 QString());
        db::VisitorStatistics statistics;
        statistics.setPeriod(QDate(2024, 1, 1), QDate(2024, 12, 31));
        QVERIFY(!statistics.figures().platesOverLimit);
    }

    // The step is compared as the enum's integer. The quarter test shows that 1 is Week, and the
    // bar counts mark 0 as days, 2 as months and 3 as years.
    void timeStepByLength_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("bars");
        QTest::newRow("a day") << QDate(2024, 3, 5) << QDate(2024, 3, 5) << 0 << 1;
        QTest::newRow("a month") << QDate(2024, 2, 1) << QDate(2024, 2, 29) << 0 << 29;
        // January 3 is a Wednesday. The first bar starts there, then Mondays follow from January 8
        // to March 25: 12 more, 13 in all.
        QTest::newRow("a quarter, weeks from Monday")
            << QDate(2024, 1, 3) << QDate(2024, 3, 31) << 1 << 13;
        // Starting on Monday, January 1, 26 weekly bars reach June 24, the last start on or before
        // June 30.
        QTest::newRow("half a year, weeks") << QDate(2024, 1, 1) << QDate(2024, 6, 30) << 1 << 26;
        QTest::newRow("a year") << QDate(2024, 1, 1) << QDate(2024, 12, 31) << 2 << 12;
        QTest::newRow("ten years") << QDate(2015, 1, 1) << QDate(2024, 12, 31) << 2 << 120;
        // Thirty years are shown as 30 yearly bars, while ten years still use months, 120 of them.
        QTest::newRow("thirty years") << QDate(1995, 1, 1) << QDate(2024, 12, 31) << 3 << 30;
    }

    // The database is empty, so the bars depend on the period alone. The first bar must start on
    // from, starts must rise strictly, and the last must start no later than to.
    void timeStepByLength()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, step);
        QFETCH(int, bars);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const db::VisitorFigures f =
            figuresOf(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
        QCOMPARE(int(f.step), step);
        QCOMPARE(int(f.overTime.size()), bars);
        QCOMPARE(f.overTime.front().start, from);
        for (size_t i = 1; i < f.overTime.size(); ++i)
            QVERIFY(f.overTime[i - 1].start < f.overTime[i].start);
        QVERIFY(f.overTime.back().start <= to);
    }
};

// QTEST_MAIN supplies main and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestVisitorStatistics)
#include "tst_visitorstatistics.moc"
