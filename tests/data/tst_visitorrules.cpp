// The building's visitor rules: a plate's days counted at the edges of the window and the
// year, plates spelled differently taken as one and decoys not, the tenants' vehicles found
// by key, the over-limit listing, a file without the plate summary, a read-only one.
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestSql.h"
#include "Unprivileged.h"

#include "data/BuildingSettings.h"
#include "data/Database.h"
#include "data/PlateKey.h"
#include "data/VisitorPlates.h"
#include "data/VisitorRules.h"

#include <QRandomGenerator>

namespace db = sk::db;

namespace {

const QDate kAsOf(2024, 6, 15);

QString quoted(QString text)
{
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString visitSql(const QString& date, const QString& plate, const QString& suite = {},
                 const QString& ticket = QStringLiteral("No"),
                 const QString& time = QStringLiteral("10:00:00"))
{
    return QStringLiteral("INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, "
                          "TenantSuiteNo, VisitorParkingVehPlateNo, VisitorCitationIssued) "
                          "VALUES (%1, %2, %3, %4, %5);")
        .arg(quoted(date), quoted(time), quoted(suite), quoted(plate), quoted(ticket));
}

// "offset|plate": a visit that many days from kAsOf.
QString visitsSql(const QStringList& visits)
{
    QString sql;
    for (const QString& visit : visits) {
        const QStringList parts = visit.split(u'|');
        sql += visitSql(kAsOf.addDays(parts[0].toInt()).toString(Qt::ISODate), parts[1]);
    }
    return sql;
}

// The data file's two kinds: with the plate summary, or without one and unable to make it
// (a name it needs is taken), so that the visits themselves are read.
enum class FileKind { WithSummary, WithoutSummary };

void prepareFile(const sk::test::TestEnv& env, FileKind kind)
{
    env.installEmptyDatabase();
    if (kind == FileKind::WithoutSummary)
        QCOMPARE(
            env.execSql("DROP TRIGGER VisitorPlateOnInsert; DROP TRIGGER VisitorPlateOnDelete; "
                        "DROP TRIGGER VisitorPlateOnUpdate; DROP TABLE VisitorPlate; "
                        "CREATE TABLE VisitorPlateByKey (x)"),
            QString());
}

// A server database always has the summary: only data files come without one.
QList<FileKind> fileKinds()
{
    if (sk::test::testOnServer())
        return {FileKind::WithSummary};
    return {FileKind::WithSummary, FileKind::WithoutSummary};
}

bool hasSummary()
{
    return db::hasVisitorPlates(*db::dbConnection);
}

struct Logged {
    QDate date;
    QString plate;
};

// The rules' count worked out the plainest way: every visit looked at.
int bruteDays(const QList<Logged>& visits, const QString& key, const QDate& end, int length)
{
    QSet<QDate> days;
    for (const Logged& v : visits) {
        if (sk::plates::plateKey(v.plate) == key && v.date <= end && v.date > end.addDays(-length))
            days.insert(v.date);
    }
    return int(days.size());
}

} // namespace

class TestVisitorRules : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { db::CloseDatabase(); }

    void daysCounted_data()
    {
        QTest::addColumn<QStringList>("visits");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("counting");
        QTest::addColumn<int>("inWindow");
        QTest::addColumn<int>("inYear");
        const QString p = QStringLiteral("ABC 123");
        QTest::newRow("W days back is out")
            << QStringList{"-7|ABC 123"} << p << 7 << false << 0 << 1;
        QTest::newRow("W-1 days back is in")
            << QStringList{"-6|ABC 123"} << p << 7 << false << 1 << 1;
        QTest::newRow("365 back is out of the year")
            << QStringList{"-365|ABC 123", "-364|ABC 123"} << p << 7 << false << 0 << 1;
        QTest::newRow("a window of 366 reaches past the year")
            << QStringList{"-365|ABC 123"} << p << 366 << false << 1 << 0;
        QTest::newRow("visits after the date left out")
            << QStringList{"1|ABC 123", "30|ABC 123", "0|ABC 123"} << p << 7 << false << 1 << 1;
        QTest::newRow("two visits on one day are one day")
            << QStringList{"-1|ABC 123", "-1|ABC 123", "-2|ABC 123"} << p << 7 << false << 2 << 2;
        QTest::newRow("the visit being logged counts")
            << QStringList{"-1|ABC 123"} << p << 7 << true << 2 << 2;
        QTest::newRow("the visit being logged counts once")
            << QStringList{"0|ABC 123", "0|abc 123"} << p << 7 << true << 1 << 1;
        QTest::newRow("spellings are one plate")
            << QStringList{"-1|abc-123", "-2|ABC 123", "-3|A.B.C 1 2 3", "-4|abc123"}
            << QStringLiteral("a b c-1 2 3") << 7 << false << 4 << 4;
        QTest::newRow("letter case apart on other days")
            << QStringList{"-1|abc 123", "-2|ABC 123", "-3|Abc 123"} << p << 7 << false << 3 << 3;
        QTest::newRow("decoys are other plates")
            << QStringList{"-1|ABC 1234", "-2|ABC I23", "-3|XABC123", "-4|ABC12", "-5|ÁBC 123"} << p
            << 7 << false << 0 << 0;
        QTest::newRow("no visit at all") << QStringList{} << p << 7 << true << 1 << 1;
    }
    void daysCounted()
    {
        QFETCH(QStringList, visits);
        QFETCH(QString, plate);
        QFETCH(int, window);
        QFETCH(bool, counting);
        QFETCH(int, inWindow);
        QFETCH(int, inYear);
        for (const FileKind kind : fileKinds()) {
            sk::test::TestEnv env;
            prepareFile(env, kind);
            // A date another tool stored its own way, on a day in the window, is no day.
            QCOMPARE(env.execSql(visitsSql(visits) + visitSql(QStringLiteral("6/14/2024"), plate)),
                     QString());
            db::openConnection();
            QCOMPARE(hasSummary(), kind == FileKind::WithSummary);
            const db::PlateDays days = db::plateDays(*db::dbConnection, sk::plates::plateKey(plate),
                                                     window, kAsOf, counting);
            QCOMPARE(days.inWindow, inWindow);
            QCOMPARE(days.inYear, inYear);
            db::CloseDatabase();
        }
    }

    void noticeLines_data()
    {
        QTest::addColumn<int>("maxInWindow");
        QTest::addColumn<int>("maxPerYear");
        QTest::addColumn<int>("inWindow");
        QTest::addColumn<int>("inYear");
        QTest::addColumn<QStringList>("lines");
        const QString window =
            QStringLiteral("Over the visitor limit: parked on %1 of the last 7 days (limit %2).");
        const QString year =
            QStringLiteral("Over the yearly limit: parked on %1 days in the last 365 (limit %2).");
        QTest::newRow("limits of 0 are no limits") << 0 << 0 << 7 << 365 << QStringList{};
        QTest::newRow("at the limit is not over") << 3 << 42 << 3 << 42 << QStringList{};
        QTest::newRow("one day over the window")
            << 3 << 42 << 4 << 42 << QStringList{window.arg(4).arg(3)};
        QTest::newRow("one day over the year")
            << 3 << 42 << 3 << 43 << QStringList{year.arg(43).arg(42)};
        QTest::newRow("over both, window first")
            << 1 << 1 << 2 << 5 << QStringList{window.arg(2).arg(1), year.arg(5).arg(1)};
        QTest::newRow("window only limit")
            << 2 << 0 << 3 << 300 << QStringList{window.arg(3).arg(2)};
    }
    void noticeLines()
    {
        QFETCH(int, maxInWindow);
        QFETCH(int, maxPerYear);
        QFETCH(int, inWindow);
        QFETCH(int, inYear);
        QFETCH(QStringList, lines);
        QCOMPARE(db::noticeLines({maxInWindow, 7, maxPerYear}, {inWindow, inYear}), lines);
    }

    // A tenant's vehicle by the plate's key: punctuation and case apart, but no look-alikes,
    // no longer or shorter plates; primary vehicles first.
    void tenantVehicles_data()
    {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("another spelling of a primary")
            << "kqs-396" << QStringList{"Registered to a tenant: suite 101, stall P1."};
        QTest::newRow("an alternate") << "AMQ300"
                                      << QStringList{"Registered to a tenant: suite "
                                                     "102, stall A7."};
        QTest::newRow("primary before alternate")
            << "DUP 1"
            << QStringList{"Registered to a tenant: suite 104, stall P4.",
                           "Registered to a tenant: suite 103, stall A3."};
        QTest::newRow("full-width letters are the plain ones")
            << "ZZ 9" << QStringList{"Registered to a tenant: suite 105, stall P5."};
        QTest::newRow("other scripts by their own key")
            << "жк-77" << QStringList{"Registered to a tenant: suite 106, stall P6."};
        QTest::newRow("no stall named when none is")
            << "NS 1" << QStringList{"Registered to a tenant: suite 107."};
        QTest::newRow("a longer plate is another") << "KQS 39600" << QStringList{};
        QTest::newRow("a shorter plate is another") << "KQS 39" << QStringList{};
        QTest::newRow("a look-alike is another") << "KQS 39b" << QStringList{};
        QTest::newRow("a plate of punctuation is none") << "--" << QStringList{};
        // Stored with a first character other than the key's, in either letter case.
        QTest::newRow("stored in lower case")
            << "ZQ 5" << QStringList{"Registered to a tenant: suite 108, stall P8."};
        QTest::newRow("stored after a blank")
            << "zq6" << QStringList{"Registered to a tenant: suite 109, stall P9."};
        QTest::newRow("stored after an underscore")
            << "ZQ 7" << QStringList{"Registered to a tenant: suite 110, stall P10."};
        QTest::newRow("stored after a brace")
            << "zq-8" << QStringList{"Registered to a tenant: suite 110, stall A10."};
        QTest::newRow("stored after an at sign")
            << "ab1" << QStringList{"Registered to a tenant: suite 113, stall P13."};
        QTest::newRow("the last letter")
            << "ZZ10" << QStringList{"Registered to a tenant: suite 111, stall P11."};
        QTest::newRow("the last digit")
            << "9 AB" << QStringList{"Registered to a tenant: suite 111, stall A11."};
        QTest::newRow("an ASCII start, another script after")
            << "KÖ-1" << QStringList{"Registered to a tenant: suite 112, stall P12."};
        QTest::newRow("a plate after the last letter's") << "ZZ 1" << QStringList{};
    }
    void tenantVehicles()
    {
        QFETCH(QString, plate);
        QFETCH(QStringList, found);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(env.execSql(QStringLiteral(
                     "INSERT INTO TenantTable (TenantSuiteNo, TenantPrimaryParkStallNo, "
                     "TenantPrimaryParkVehPlateNo, TenantAltParkStallNo, "
                     "TenantAltParkVehPlateNo) VALUES "
                     "('101', 'P1', 'KQS 396', 'A1', 'KQS 3960'), "
                     "('102', 'P2', 'KQS 398', 'A7', 'AMQ 300'), "
                     "('103', 'P3', 'X 1', 'A3', 'dup-1'), "
                     "('104', 'P4', 'DUP 1', 'A4', ''), "
                     "('105', 'P5', 'ＺＺ９', 'A5', ''), "
                     "('106', 'P6', 'ЖК 77', 'A6', ''), "
                     "('107', '', 'NS-1', '', ''), "
                     "('108', 'P8', '-zq 5', '', ''), "
                     "('109', 'P9', ' ZQ 6', '', ''), "
                     "('110', 'P10', '_ZQ7', 'A10', '{ZQ8}'), "
                     "('111', 'P11', 'zz 10', 'A11', '9ab'), "
                     "('112', 'P12', 'Kö 1', '', ''), "
                     "('113', 'P13', '@AB1', '', '')")),
                 QString());
        db::openConnection();
        QCOMPARE(
            db::noticeLines(
                {}, {}, db::tenantVehiclesWithKey(*db::dbConnection, sk::plates::plateKey(plate))),
            found);
    }

    // The notice as a screen asks for it: the stored rules, the limits, the tenants'
    // vehicles only for a visit being logged, nothing for a plate without a key.
    void plateNotice_data()
    {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("lines");
        const QString window =
            QStringLiteral("Over the visitor limit: parked on 3 of the last 10 days (limit 2).");
        const QString year =
            QStringLiteral("Over the yearly limit: parked on %1 days in the last 365 (limit 3).");
        const QString tenant = QStringLiteral("Registered to a tenant: suite 9, stall S9.");
        QTest::newRow("logging") << "TEN 1" << int(db::NoticeFor::VisitBeingLogged)
                                 << QStringList{window, year.arg(5), tenant};
        // Two days in the last 10 is the limit itself: only the year is over.
        QTest::newRow("logged only")
            << "ten-1" << int(db::NoticeFor::LoggedVisits) << QStringList{year.arg(4)};
        QTest::newRow("no key") << " - " << int(db::NoticeFor::VisitBeingLogged) << QStringList{};
    }
    void plateNotice()
    {
        QFETCH(QString, plate);
        QFETCH(int, kind);
        QFETCH(QStringList, lines);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // Logged: 2 days in the last 10, 3 in the year; the visit being logged adds one.
        QCOMPARE(env.execSql(visitsSql({"-1|TEN 1", "-9|ten 1", "-10|TEN-1", "-200|TEN 1"}) +
                             "INSERT INTO TenantTable (TenantSuiteNo, TenantPrimaryParkStallNo, "
                             "TenantPrimaryParkVehPlateNo) VALUES ('9', 'S9', 'Ten 1');"
                             "INSERT INTO BuildingSettings VALUES ('VisitorMaxDaysInWindow', "
                             "'2'), ('VisitorWindowDays', '10'), ('VisitorMaxDaysPerYear', '3')"),
                 QString());
        QCOMPARE(db::plateNotice(plate, kAsOf, db::NoticeFor(kind)), lines);
    }

    void rulesStoredAndRead_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QList<int>>("rules");
        QTest::newRow("nothing stored: no limits, a week") << QStringList{} << QList<int>{0, 7, 0};
        QTest::newRow("stored") << QStringList{"3", "7", "42"} << QList<int>{3, 7, 42};
        QTest::newRow("widest") << QStringList{"366", "366", "365"} << QList<int>{366, 366, 365};
        // Written by hand with the sqlite3 tool: what is out of range is the default.
        QTest::newRow("out of range") << QStringList{"-1", "0", "366"} << QList<int>{0, 7, 0};
        QTest::newRow("not numbers") << QStringList{"three", "", "4x"} << QList<int>{0, 7, 0};
    }
    void rulesStoredAndRead()
    {
        QFETCH(QStringList, stored);
        QFETCH(QList<int>, rules);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QStringList names{"VisitorMaxDaysInWindow", "VisitorWindowDays",
                                "VisitorMaxDaysPerYear"};
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(env.execSql("INSERT INTO BuildingSettings VALUES (" + quoted(names[i]) + ", " +
                                 quoted(stored[i]) + ")"),
                     QString());
        const db::VisitorRules read = db::readVisitorRules();
        QCOMPARE((QList<int>{read.maxDaysInWindow, read.windowDays, read.maxDaysPerYear}), rules);
        // What is stored reads back the same.
        db::BuildingSettings settings = db::BuildingSettings::read();
        db::storeVisitorRules(settings, {5, 30, 100});
        settings.save();
        QVERIFY(db::readVisitorRules() == (db::VisitorRules{5, 30, 100}));
    }

    // The report's rows as of a day: the latest spelling, the most days in the window first,
    // suites by visits and tickets within the 365 days, nothing after the day.
    void overLimitPlates()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto day = [](int offset) { return kAsOf.addDays(offset).toString(Qt::ISODate); };
        QString sql;
        // "HOT 1": 4 days of 7, 5 in the year; its latest spelling "hot-1"; a ticket and a
        // suite from 400 days ago do not count, nor a visit tomorrow.
        for (int offset : {0, -1, -3, -6})
            sql += visitSql(day(offset), "HOT 1", "12", offset == -1 ? "Yes" : "No");
        sql += visitSql(day(0), "hot-1", "7", "Yes", "23:00:00");
        sql += visitSql(day(0), "Hot 1", "7", "No", "08:00:00");
        sql += visitSql(day(-100), "HOT 1", "3");
        sql += visitSql(day(-400), "HOT 1", "99", "Yes");
        sql += visitSql(day(1), "HOT 1", "98", "Yes", "23:00:00");
        // "YEAR 2": over the year only (4 days), 1 in the window.
        for (int offset : {-2, -50, -150, -250})
            sql += visitSql(day(offset), "YEAR 2", "", offset == -50 ? "Yes" : "No");
        // At both limits exactly: not listed.
        for (int offset : {0, -1, -2})
            sql += visitSql(day(offset), "EDGE 3", "1");
        // Four suites, one named more often.
        for (int offset : {0, -1, -2, -3})
            sql += visitSql(day(offset), "MANY 4", QString::number(20 + offset));
        sql += visitSql(day(-4), "MANY 4", "17");
        QCOMPARE(env.execSql(sql), QString());

        db::openConnection();
        const db::VisitorRules rules{3, 7, 3};
        const std::vector<db::OverLimitPlate> over =
            db::platesOverLimit(*db::dbConnection, rules, kAsOf, kAsOf);
        QStringList rows;
        for (const db::OverLimitPlate& p : over)
            rows.append(QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(p.plate, p.key)
                            .arg(p.daysInWindow)
                            .arg(p.daysInYear)
                            .arg(p.suites.join(u','))
                            .arg(p.tickets));
        QCOMPARE(rows, (QStringList{"MANY 4|MANY4|5|5|17,18,19,20|0", "hot-1|HOT1|4|5|12,7,3|2",
                                    "YEAR 2|YEAR2|1|4||1"}));
        QCOMPARE(db::countPlatesOverLimit(*db::dbConnection, rules, kAsOf, kAsOf), 3);
        // Limits of 0 list nothing, however many days.
        QVERIFY(db::platesOverLimit(*db::dbConnection, {0, 7, 0}, kAsOf, kAsOf).empty());
        QCOMPARE(db::countPlatesOverLimit(*db::dbConnection, {0, 1, 0}, kAsOf, kAsOf), 0);
    }

    // Over a period: a plate over the limit on any day of it counts, with the most days it
    // reached; one over only before or after the period does not.
    void overLimitInPeriod_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("over");
        // Three days in a row, 20 to 18 days back: over 2 in 7 from day -18 to day -14.
        QTest::newRow("the day it went over") << -18 << -18 << QStringList{"RUN 1|3"};
        QTest::newRow("a period around it") << -30 << 0 << QStringList{"RUN 1|3"};
        QTest::newRow("the last day it was over") << -14 << -14 << QStringList{"RUN 1|3"};
        QTest::newRow("the day after") << -13 << 0 << QStringList{};
        QTest::newRow("before it") << -60 << -19 << QStringList{};
        QTest::newRow("ending on the first of them") << -40 << -20 << QStringList{};
    }
    void overLimitInPeriod()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, over);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(env.execSql(visitsSql(
                     {"-20|RUN 1", "-19|RUN 1", "-18|RUN 1", "-5|OTHER 2", "-1|OTHER 2"})),
                 QString());
        db::openConnection();
        QStringList found;
        for (const db::OverLimitPlate& p : db::platesOverLimit(
                 *db::dbConnection, {2, 7, 0}, kAsOf.addDays(from), kAsOf.addDays(to)))
            found.append(p.plate + u'|' + QString::number(p.daysInWindow));
        QCOMPARE(found, over);
        QCOMPARE(db::countPlatesOverLimit(*db::dbConnection, {2, 7, 0}, kAsOf.addDays(from),
                                          kAsOf.addDays(to)),
                 int(over.size()));
    }

    // The count the statistics ask for, by the rules stored in the data file: none when no
    // limit is set, which is not the same as no plate over one.
    void storedRulesCount_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("count"); // -1: no limit set
        QTest::newRow("nothing stored") << "" << -1;
        QTest::newRow("limits of 0") << "('VisitorMaxDaysInWindow', '0'), "
                                        "('VisitorMaxDaysPerYear', '0')"
                                     << -1;
        QTest::newRow("within the limits") << "('VisitorMaxDaysInWindow', '3'), "
                                              "('VisitorMaxDaysPerYear', '5')"
                                           << 0;
        QTest::newRow("over the window") << "('VisitorMaxDaysInWindow', '2')" << 1;
        QTest::newRow("over the year") << "('VisitorMaxDaysPerYear', '4')" << 1;
        // Five days of OTHER 2 in the last 30, two in any 7.
        QTest::newRow("a wider window, over it")
            << "('VisitorMaxDaysInWindow', '4'), ('VisitorWindowDays', '30')" << 1;
    }
    void storedRulesCount()
    {
        QFETCH(QString, settings);
        QFETCH(int, count);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QString sql = visitsSql({"-20|RUN 1", "-19|RUN 1", "-18|run-1", "-2|OTHER 2", "-3|OTHER 2",
                                 "-10|OTHER 2", "-25|OTHER 2", "-26|OTHER 2"});
        if (!settings.isEmpty())
            sql += "INSERT INTO BuildingSettings VALUES " + settings;
        QCOMPARE(env.execSql(sql), QString());
        const std::optional<int> counted = db::countPlatesOverLimit(kAsOf.addDays(-30), kAsOf);
        QCOMPARE(counted.value_or(-1), count);
        const db::OverLimitListing listing = db::readPlatesOverLimit(kAsOf.addDays(-30), kAsOf);
        QCOMPARE(int(listing.plates.size()), std::max(count, 0));
        QCOMPARE(listing.rules.anyLimit(), count >= 0);
    }

    // Random visits of a few plates in several spellings, counted by the program with and
    // without the summary and the plainest way: the same, for every plate, day and window.
    void agreesWithCountingEveryVisit()
    {
        const quint32 seed = sk::test::testSeed();
        QRandomGenerator random(seed);
        const QStringList spellings{"AB 1", "ab-1", "A B 1", "CD 22", "cd22", "EF 3", "AB 11"};
        QList<Logged> visits;
        QString sql;
        for (int i = 0; i < 600; ++i) {
            const Logged v{kAsOf.addDays(-int(random.bounded(800))),
                           spellings[int(random.bounded(spellings.size()))]};
            visits.append(v);
            sql += visitSql(v.date.toString(Qt::ISODate), v.plate);
        }
        for (const FileKind kind : fileKinds()) {
            sk::test::TestEnv env;
            prepareFile(env, kind);
            QCOMPARE(env.execSql(sql), QString());
            db::openConnection();
            QCOMPARE(hasSummary(), kind == FileKind::WithSummary);
            for (int trial = 0; trial < 40; ++trial) {
                const QDate end = kAsOf.addDays(-int(random.bounded(500)));
                const int window = 1 + int(random.bounded(db::kMaxWindowDays));
                const QString key =
                    sk::plates::plateKey(spellings[int(random.bounded(spellings.size()))]);
                const db::PlateDays days =
                    db::plateDays(*db::dbConnection, key, window, end, false);
                QCOMPARE(days.inWindow, bruteDays(visits, key, end, window));
                QCOMPARE(days.inYear, bruteDays(visits, key, end, db::kYearDays));
                // The over-limit listing as of that day agrees with the same counts.
                const db::VisitorRules rules{int(random.bounded(4)), window,
                                             int(random.bounded(60))};
                QStringList expected;
                for (const QString& k : {QStringLiteral("AB1"), QStringLiteral("CD22"),
                                         QStringLiteral("EF3"), QStringLiteral("AB11")}) {
                    const int w = bruteDays(visits, k, end, window);
                    const int y = bruteDays(visits, k, end, db::kYearDays);
                    if ((rules.maxDaysInWindow && w > rules.maxDaysInWindow) ||
                        (rules.maxDaysPerYear && y > rules.maxDaysPerYear))
                        expected.append(QStringLiteral("%1 %2 %3").arg(k).arg(w).arg(y));
                }
                QStringList listed;
                for (const db::OverLimitPlate& p :
                     db::platesOverLimit(*db::dbConnection, rules, end, end))
                    listed.append(QStringLiteral("%1 %2 %3")
                                      .arg(p.key)
                                      .arg(p.daysInWindow)
                                      .arg(p.daysInYear));
                expected.sort();
                listed.sort();
                QVERIFY2(listed == expected,
                         qPrintable(QStringLiteral("seed %1: %2 / %3")
                                        .arg(seed)
                                        .arg(listed.join(u','), expected.join(u','))));
            }
            db::CloseDatabase();
        }
    }

    // The statements a notice runs on every plate typed, and the report's, go through the
    // indexes rather than reading every visit.
    void statementsUseTheIndexes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("table");
        QTest::newRow("a spelling's dates") << db::rulesSql::spellingDates() << "VisitByPlateDate"
                                            << "VisitorParking";
        QTest::newRow("a period's visits") << db::rulesSql::visitsBetween() << "VisitByDate"
                                           << "VisitorParking";
        QTest::newRow("tenants' primary plates")
            << db::rulesSql::tenantVehicleCandidates() << "TenantByPrimaryPlate"
            << "TenantTable";
        QTest::newRow("tenants' alternate plates")
            << db::rulesSql::tenantVehicleCandidates() << "TenantByAltPlate"
            << "TenantTable";
    }
    void statementsUseTheIndexes()
    {
        SK_DATA_FILE_ONLY("SQLite's plans");
        QFETCH(QString, sql);
        QFETCH(QString, index);
        QFETCH(QString, table);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QStringList plan = env.querySql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        QVERIFY2(
            plan.join(u'\n').contains(QStringLiteral("USING INDEX ") + index + u' ') ||
                plan.join(u'\n').contains(QStringLiteral("USING COVERING INDEX ") + index + u' '),
            qPrintable(plan.join(u'\n')));
        QVERIFY2(!plan.join(u'\n').contains(QStringLiteral("SCAN ") + table),
                 qPrintable(plan.join(u'\n')));
    }

    // A read-only file of an earlier build: no summary, no settings table, nothing may be
    // written. The days are counted from the visits, the rules are none, the tenants' line
    // is still given, and the file is not touched. Root ignores file modes: run as nobody.
    void readOnlyEarlierFile()
    {
        SK_DATA_FILE_ONLY("a read-only file of an earlier build");
        SK_RUN_AS_NOBODY_IF_ROOT();
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(
            env.execSql("DROP TRIGGER VisitorPlateOnInsert; DROP TRIGGER VisitorPlateOnDelete; "
                        "DROP TRIGGER VisitorPlateOnUpdate; DROP TABLE VisitorPlate; "
                        "DROP TABLE BuildingSettings; " +
                        visitsSql({"-1|OLD 1", "-2|old-1", "-2|OLD 1", "-9|OLD 1"}) +
                        "INSERT INTO TenantTable (TenantSuiteNo, TenantPrimaryParkStallNo, "
                        "TenantPrimaryParkVehPlateNo) VALUES ('5', 'S5', 'OLD1')"),
            QString());
        QVERIFY(QFile::setPermissions(env.databasePath(), QFile::ReadOwner | QFile::ReadGroup));
        const QByteArray before = sk::test::readFile(env.databasePath());

        QCOMPARE(db::plateNotice(QStringLiteral("old 1"), kAsOf, db::NoticeFor::VisitBeingLogged),
                 QStringList{"Registered to a tenant: suite 5, stall S5."});
        db::openConnection();
        QVERIFY(db::dbConnection->isReadOnly());
        QVERIFY(!hasSummary());
        const db::PlateDays days =
            db::plateDays(*db::dbConnection, QStringLiteral("OLD1"), 7, kAsOf, true);
        QCOMPARE(days.inWindow, 3);
        QCOMPARE(days.inYear, 4);
        QCOMPARE(db::countPlatesOverLimit(*db::dbConnection, {2, 7, 0}, kAsOf, kAsOf), 0);
        QCOMPARE(db::countPlatesOverLimit(*db::dbConnection, {1, 7, 0}, kAsOf, kAsOf), 1);
        db::CloseDatabase();
        QCOMPARE(sk::test::readFile(env.databasePath()), before);
    }
};

QTEST_MAIN(TestVisitorRules)
#include "tst_visitorrules.moc"
