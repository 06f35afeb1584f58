// The features' statements as each engine spells them find the same rows in the same order
// on a data file and on the test server holding the same decoys: plates differing only in
// letter case or punctuation, LIKE and GLOB wildcards typed into plates, letters beyond A to
// Z, visits exactly on a period's edges, texts that are no dates or times.
#include "TestPg.h"

#include "data/NewDataFile.h"
#include "data/PlateKey.h"
#include "data/ServerSchema.h"
#include "data/TransferSql.h"
#include "data/VisitorRules.h"
#include "data/VisitorStatisticsSql.h"
#include "platform/Connection.h"
#include "platform/PgConnection.h"
#include "platform/Query.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using sk::PgConnection;
using sk::SqlDialect;
using Engine = sk::SqlDialect::Engine;

namespace {

// Writes the text as an SQL string literal, doubling each single quote, so O'Neil becomes
// 'O''Neil'. A null QString still becomes '', an empty text and not NULL.
QString quoted(QString text)
{
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Builds one INSERT that both engines accept. The stall numbers are made in SQL with ||, so suite
// 101 gets stalls P-101 and A-101. An omitted alternate plate is stored as empty text, because
// quoted() turns it into ''.
QString tenant(const QString& suite, const QString& last, const QString& primaryPlate,
               const QString& altPlate = QString())
{
    return QStringLiteral("INSERT INTO \"TenantTable\" (\"TenantSuiteNo\", \"TenantLastName\", "
                          "\"TenantPrimaryParkStallNo\", \"TenantPrimaryParkVehPlateNo\", "
                          "\"TenantAltParkStallNo\", \"TenantAltParkVehPlateNo\") "
                          "VALUES (%1, %2, 'P-' || %1, %3, 'A-' || %1, %4)")
        .arg(quoted(suite), quoted(last), quoted(primaryPlate), quoted(altPlate));
}

QString visit(const QString& date, const QString& time, const QString& suite, const QString& plate,
              bool ticket = false)
{
    // The citation flag is stored as the text Yes or No.
    return QStringLiteral("INSERT INTO \"VisitorParking\" (\"VisitorParkingDate\", "
                          "\"VisitorParkingTime\", \"TenantSuiteNo\", "
                          "\"VisitorParkingVehPlateNo\", \"VisitorCitationIssued\") "
                          "VALUES (%1, %2, %3, %4, '%5')")
        .arg(quoted(date), quoted(time), quoted(suite), quoted(plate),
             ticket ? QStringLiteral("Yes") : QStringLiteral("No"));
}

// Written as UTF-8 bytes so the source encoding cannot change them. These letters lie beyond A to
// Z, where the statements must not fold case.
const QString kEAcute = QString::fromUtf8("\xc3\xa9");      // é
const QString kEAcuteUpper = QString::fromUtf8("\xc3\x89"); // É

QStringList seed()
{
    // Every statement runs on both engines in this order, and ties in sorted output are broken by
    // this stored order.
    return {
        tenant("101", "smith", "ABC 123"),
        tenant("1a", "Smith", "abc-123", "Q%R_S 1*2?3"),
        tenant("1A0", "SMITH", "ABC[1]23"),
        tenant(kEAcute + "1", kEAcute + "mile", "A" + kEAcute + "BC123"),
        tenant(kEAcuteUpper + "2", kEAcuteUpper + "mile", "ZZ 9", "abc123 "),
        tenant("_03", "_under", "A_C123"),
        tenant("[04", "[bracket", "%ABC123"),
        tenant("105", "zed", "BCA 123"),
        tenant("106", "", ""),
        visit("2026-02-28", "23:59:59", "101", "ABC 123", true), // the day before
        visit("2026-03-01", "00:00:00", "101", "ABC 123"),       // the first day
        visit("2026-03-01", "00:00:00", "1a", "abc 123", true),
        visit("2026-03-15", "09:30:00", "1A0", "ABC 123"),
        visit("2026-03-15", "09:30:00", kEAcute + "1", "A" + kEAcute + "BC123"),
        visit("2026-03-15", "9:05", kEAcuteUpper + "2", "A%B_C 1*2?3", true),
        visit("2026-03-16", "", "_03", "ABC[1]23"),
        visit("2026-03-31", "23:59:59", "105", "abc-123"), // the last day
        visit("2026-04-01", "00:00:00", "105", "ABC 123"), // the day after
        visit("2026-3-20", "10:00:00", "101", "ABC 123"),  // not a date as stored
        visit("", "", "", ""),
    };
}

// ?1, ?2, ... as the server numbers its parameters.
QString serverSpelling(QString sql)
{
    // Static, so the pattern is compiled once. Only a ? followed by digits is rewritten: "?2"
    // becomes "$2", and a bare ? is left alone.
    static const QRegularExpression parameter(QStringLiteral("\\?(\\d+)"));
    return sql.replace(parameter, QStringLiteral("$\\1"));
}

} // namespace

// Each test spells a feature's statement for both engines, runs it on the data file and on the
// server seeded alike, and checks the rows agree before checking their content.
class tst_FeatureSql : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the data file made for this run; m_file connects to its path.
    std::unique_ptr<sk::dbfile::NewDatabase> m_made;
    std::shared_ptr<sk::Connection> m_file;
    PgConnection m_server;

    // The rows of the statement `build` spells for the engine, each "a|b|c". A NULL text
    // among `parameters` is left unbound, as the features leave it; the file's rows then
    // have `columns` columns.
    QStringList rows(Engine engine, const std::function<QString(const SqlDialect&)>& build,
                     const QStringList& parameters = {}, int columns = 0)
    {
        const SqlDialect dialect(engine);
        QStringList out;
        // With no column count, the file's rows come straight from the connection's select, each
        // row already a list of texts.
        if (engine == Engine::Sqlite && columns == 0) {
            for (const QStringList& row : m_file->select(build(dialect), parameters))
                out.append(row.join(u'|'));
            return out;
        }
        if (engine == Engine::Sqlite) {
            sk::Query query(*m_file, build(dialect));
            for (qsizetype i = 0; i < parameters.size(); ++i) {
                // A null parameter is skipped rather than bound, but the index still advances, so
                // each later value keeps its own ?n position.
                if (!parameters[i].isNull())
                    query.bind(int(i + 1), parameters[i]);
            }
            while (query.next()) {
                QStringList row;
                for (int c = 0; c < columns; ++c)
                    row.append(query.text(c));
                out.append(row.join(u'|'));
            }
            return out;
        }
        // The server numbers parameters with $n, so the statement is respelled. Nulls are bound
        // explicitly, and the column count is read from the result.
        sk::PgQuery query(m_server, serverSpelling(build(dialect)));
        for (qsizetype i = 0; i < parameters.size(); ++i) {
            if (parameters[i].isNull())
                query.bindNull(int(i + 1));
            else
                query.bind(int(i + 1), parameters[i]);
        }
        while (query.next()) {
            QStringList row;
            for (int c = 0; c < query.columns(); ++c)
                row.append(query.text(c));
            out.append(row.join(u'|'));
        }
        return out;
    }

    // The file's rows, the same on the server; sorted first when the statement sets no order.
    QStringList sameOnBoth(const std::function<QString(const SqlDialect&)>& build,
                           const QStringList& parameters = {}, bool ordered = true)
    {
        // The file runs first, then the server, with the same built statement and parameters.
        QStringList file = rows(Engine::Sqlite, build, parameters);
        QStringList server = rows(Engine::PostgreSql, build, parameters);
        // For statements with no ORDER BY, both lists are sorted so that only the set of rows is
        // compared.
        if (!ordered) {
            file.sort();
            server.sort();
        }
        if (server != file)
            qWarning("file:   %s\nserver: %s", qPrintable(file.join(u'\n')),
                     qPrintable(server.join(u'\n')));
        // On a mismatch both row lists have already been printed, and a single sentinel row stands
        // in for the result.
        return server == file ? file : QStringList{QStringLiteral("<engines differ>")};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A fresh data file in the temporary folder, opened through a Data Source connection
        // string.
        m_made = sk::db::makeDataFile(m_dir.filePath(QStringLiteral("SK.mdb")));
        m_file = std::make_shared<sk::Connection>();
        m_file->setConnectionString(QStringLiteral("Data Source=") + m_made->path());
        m_file->open();

        const QString name = QStringLiteral("sk_tst_featuresql");
        // An empty text means the server database was made; anything else is the reason it was
        // not.
        const QString failure = sk::test::createTestDatabase(name);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_server.setUri(sk::test::testDatabaseUri(name));
        m_server.open();
        // The server gets its schema before the seed, so the inserts find the same tables as on
        // the file.
        sk::db::createServerSchema(m_server);

        for (const QString& statement : seed()) {
            m_file->execute(statement);
            m_server.execute(statement);
        }
    }

    void tenantsInLastNameOrder()
    {
        // The statement is wrapped as a subquery so that only the last name column is compared.
        const QStringList names = sameOnBoth([](const SqlDialect& d) {
            return QStringLiteral("SELECT \"TenantLastName\" FROM (%1) AS t")
                .arg(sk::transfer::sql::tenantsByLastName(d));
        });
        // Letter case ignored in A to Z only, ties by the order stored.
        const QStringList expected{"",
                                   "[bracket",
                                   "_under",
                                   "smith",
                                   "Smith",
                                   "SMITH",
                                   "zed",
                                   kEAcuteUpper + "mile",
                                   kEAcute + "mile"};
        // Punctuation and the empty name sort before letters. The three smiths tie and keep their
        // stored order. Both accented names sort after zed, and É (U+00C9) comes before é (U+00E9)
        // although é was stored first, because case is not ignored there.
        QCOMPARE(names, expected);
    }

    void visitsExported_data()
    {
        QTest::addColumn<bool>("from");
        QTest::addColumn<bool>("to");
        QTest::addColumn<bool>("plate");
        QTest::addColumn<int>("count");
        // The period 2026-03-01 to 2026-03-31, the plate "ABC 123".
        QTest::newRow("all") << false << false << false << 11;
        QTest::newRow("from the first day") << true << false << false << 9;
        QTest::newRow("to the last day") << false << true << false << 9;
        QTest::newRow("the period") << true << true << false << 7;
        // Six visits hold ABC 123 in some letter case, counting abc 123 on 2026-03-01. abc-123
        // differs by punctuation and is not counted.
        QTest::newRow("the plate in any case") << false << false << true << 6;
        QTest::newRow("the plate to the last day") << false << true << true << 4;
        QTest::newRow("the plate in the period") << true << true << true << 3;
    }

    void visitsExported()
    {
        QFETCH(bool, from);
        QFETCH(bool, to);
        QFETCH(bool, plate);
        QFETCH(int, count);
        // Parameters are appended only for the chosen filters, always in the order from, to,
        // plate, and the statement built from the same flags must number its own in that order.
        QStringList parameters;
        if (from)
            parameters.append(QStringLiteral("2026-03-01"));
        if (to)
            parameters.append(QStringLiteral("2026-03-31"));
        if (plate)
            parameters.append(QStringLiteral("abc 123"));
        const QStringList visits = sameOnBoth(
            [&](const SqlDialect& d) {
                return sk::transfer::sql::visitsByDateAndTime({from, to, plate}, d);
            },
            parameters);
        QCOMPARE(visits.size(), count);
    }

    void storedSuite_data()
    {
        QTest::addColumn<QString>("suite");
        QTest::addColumn<int>("found"); // rows
        // 1A finds 1a, because case is ignored in A to Z. A prefix, or % typed as a wildcard,
        // finds nothing. _03 finds only itself, and É1 does not find é1.
        QTest::newRow("as stored") << "101" << 1;
        QTest::newRow("other letter case") << "1A" << 1;
        QTest::newRow("a prefix") << "10" << 0;
        QTest::newRow("a wildcard") << "1%" << 0;
        QTest::newRow("an underscore") << "_03" << 1;
        QTest::newRow("accented, as stored") << kEAcute + "1" << 1;
        QTest::newRow("accented, other case") << kEAcuteUpper + "1" << 0;
    }

    void storedSuite()
    {
        QFETCH(QString, suite);
        QFETCH(int, found);
        QCOMPARE(sameOnBoth([](const SqlDialect& d) { return sk::transfer::sql::storedSuite(d); },
                            {suite})
                     .size(),
                 found);
    }

    void spellingDates()
    {
        // One spelling exactly, from the first to the last day, each date once.
        const QStringList dates = sameOnBoth(
            [](const SqlDialect& d) {
                return sk::db::rulesSql::spellingDates(d) + QStringLiteral(" ORDER BY 1");
            },
            {QStringLiteral("ABC 123"), QStringLiteral("2026-03-01"),
             QStringLiteral("2026-03-31")});
        // The 2026-02-28 and 2026-04-01 visits with this spelling lie outside the period, and
        // 2026-03-31 holds abc-123, another spelling. That leaves the first and the fifteenth.
        QCOMPARE(dates, (QStringList{"2026-03-01", "2026-03-15"}));
    }

    void visitsBetween()
    {
        const QStringList visits =
            sameOnBoth([](const SqlDialect& d) { return sk::db::rulesSql::visitsBetween(d); },
                       {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31")}, false);
        // The same seven visits from 2026-03-01 to 2026-03-31 that "the period" counts in
        // visitsExported.
        QCOMPARE(visits.size(), 7);
    }

    void tenantVehicles_data()
    {
        QTest::addColumn<QString>("plate"); // whose key is looked for
        QTest::addColumn<int>("tenants");   // rows holding a vehicle of that key
        QTest::newRow("spaced") << "ABC 123" << 5;
        QTest::newRow("another script") << "A" + kEAcute + "BC123" << 1;
        QTest::newRow("wildcards in a plate") << "q%r_s 1*2?3" << 1;
        QTest::newRow("letters in another order") << "BCA 123" << 1;
        QTest::newRow("none") << "QQQ" << 0;
    }

    void tenantVehicles()
    {
        QFETCH(QString, plate);
        QFETCH(int, tenants);
        const QString key = sk::plates::plateKey(plate);
        QVERIFY(!key.isEmpty());
        // The parameters come from the dialect, so they may differ per engine. Index 0 holds the
        // file's parameters and rows, index 1 the server's.
        QStringList parameters[2];
        QStringList candidates[2];
        for (const Engine engine : {Engine::Sqlite, Engine::PostgreSql}) {
            const SqlDialect d(engine);
            const auto i = size_t(engine == Engine::PostgreSql);
            parameters[i] = sk::db::rulesSql::tenantVehicleParameters(key, d);
            // Five columns are read; the checks below treat the third and fifth as the primary and
            // alternate plates.
            candidates[i] = rows(
                engine,
                [](const SqlDialect& d) { return sk::db::rulesSql::tenantVehicleCandidates(d); },
                parameters[i], 5);
        }
        QCOMPARE(candidates[1], candidates[0]);
        // The candidates hold every vehicle of the key, each tenant once.
        int holding = 0;
        // The candidates may include tenants whose plates lack the key. Only those whose primary
        // or alternate plate gives the same key are counted.
        for (const QString& row : candidates[0]) {
            const QStringList f = row.split(u'|');
            holding +=
                sk::plates::plateKey(f.value(2)) == key || sk::plates::plateKey(f.value(4)) == key
                    ? 1
                    : 0;
        }
        QCOMPARE(holding, tenants);
        // removeDuplicates returns how many rows it dropped, so 0 means no tenant appears twice.
        QCOMPARE(candidates[0].removeDuplicates(), 0);
    }

    void hoursOfPeriod_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("the period") << "2026-03-01"
                                    << "2026-03-31";
        QTest::newRow("one day") << "2026-03-15"
                                 << "2026-03-15";
        // An empty from and a far-off to give the widest text range, reaching rows such as the
        // empty and unpadded dates.
        QTest::newRow("everything") << ""
                                    << "9999-12-31";
    }

    void hoursOfPeriod()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QStringList grouped =
            sameOnBoth([](const SqlDialect& d) { return sk::db::statsql::hoursFromVisits(d); },
                       {from, to}, false);
        // Required to be non-empty, so that the comparison below cannot pass with two empty lists.
        QVERIFY(!grouped.isEmpty());
        // The summaries the triggers keep hold exactly that.
        QCOMPARE(
            sameOnBoth([](const SqlDialect& d) { return sk::db::statsql::hoursFromSummary(d); },
                       {from, to}, false),
            grouped);
    }

    void suitesAndPlates()
    {
        const QStringList read =
            sameOnBoth([](const SqlDialect& d) { return sk::db::statsql::suitesAndPlates(d); },
                       {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31")}, false);
        QCOMPARE(read.size(), 7);
    }

    void statisticsReadTheIndexAlone()
    {
        // Refreshes the table's statistics and visibility map, so the planner can consider reading
        // the index alone.
        m_server.execute(QStringLiteral("VACUUM ANALYZE \"VisitorParking\""));
        // On a table this small the planner could choose a plain scan, so sequential scans are
        // switched off to expose whether the index can serve the query.
        m_server.execute(QStringLiteral("SET enable_seqscan = off"));
        QStringList plan;
        for (const QStringList& row : m_server.select(
                 serverSpelling(QStringLiteral("EXPLAIN ") +
                                sk::db::statsql::suitesAndPlates(SqlDialect(Engine::PostgreSql))),
                 {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31")}))
            plan.append(row.value(0));
        // Reset before the check, so a failing check cannot leave sequential scans off for later
        // statements on this connection.
        m_server.execute(QStringLiteral("RESET enable_seqscan"));
        // The plan text must name the VisitByDateSuitePlate index.
        QVERIFY2(plan.join(u'\n').contains(QLatin1String("VisitByDateSuitePlate")),
                 qPrintable(plan.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(tst_FeatureSql)
#include "tst_featuresql.moc"
