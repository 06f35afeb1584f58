// The visitor plate summary a data file keeps: added in place to files of earlier builds,
// kept right by the file's own triggers whoever writes the visits, read back with every key.
#include "TestEnv.h"
#include "Unprivileged.h"

#include "data/Database.h"
#include "data/PlateKey.h"
#include "data/SchemaUpgrade.h"
#include "data/Vehicles.h"
#include "data/VisitorPlates.h"
#include "platform/Query.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <sqlite3.h>

namespace db = sk::db;

namespace {

// Statements run on a handle of their own, as the sqlite3 tool or another program would.
QStringList raw(const QString& path, const QString& sql)
{
    sqlite3* handle = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(handle);
        return {QStringLiteral("<cannot open>")};
    }
    char* error = nullptr;
    const auto collect = [](void* into, int columns, char** values, char**) {
        QStringList fields;
        for (int i = 0; i < columns; ++i)
            fields.append(values[i] ? QString::fromUtf8(values[i]) : QStringLiteral("<null>"));
        static_cast<QStringList*>(into)->append(fields.join(u'|'));
        return 0;
    };
    if (sqlite3_exec(handle, sql.toUtf8().constData(), collect, &rows, &error) != SQLITE_OK)
        rows = {QStringLiteral("<error> ") + QString::fromUtf8(error)};
    sqlite3_free(error);
    sqlite3_close(handle);
    return rows;
}

// The same on the test's database, on either engine: a data file through a handle of its
// own, the server through the program's connection.
QStringList raw(const sk::test::TestEnv& env, const QString& sql)
{
    if (!sk::test::testOnServer())
        return raw(env.databasePath(), sql);
    if (sql.startsWith(QLatin1String("SELECT")))
        return env.querySql(sql);
    const QString error = env.execSql(sql);
    return error.isEmpty() ? QStringList() : QStringList{QStringLiteral("<error> ") + error};
}

// A data file as the builds before the summary delivered it.
void makeOldFile(const QString& path)
{
    QFile::remove(path);
    QFile schema(QStringLiteral(SK_SCHEMA_SQL));
    QVERIFY(schema.open(QIODevice::ReadOnly));
    sqlite3* handle = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
    QCOMPARE(sqlite3_exec(handle, schema.readAll().constData(), nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(handle);
}

QString visit(const QString& date, const QString& time, const QString& suite, const QString& plate)
{
    auto quoted = [](QString text) {
        return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
    };
    return QStringLiteral("INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, "
                          "TenantSuiteNo, VisitorParkingVehPlateNo) VALUES (%1, %2, %3, %4);")
        .arg(quoted(date), quoted(time), quoted(suite), quoted(plate));
}

// The summary as stored, key aside; and what it must be, worked out from the log.
QStringList summary(const auto& path)
{
    return raw(path, QStringLiteral("SELECT PlateSpelling, VisitCount, LastDate, LastTime, "
                                    "LastSuite, LastVisit FROM VisitorPlate ORDER BY 1"));
}
QStringList expectedSummary(const auto& path)
{
    return raw(path,
               QStringLiteral("SELECT v.VisitorParkingVehPlateNo, count(*), l.VisitorParkingDate, "
                              "l.VisitorParkingTime, l.TenantSuiteNo, l.RowKey "
                              "FROM VisitorParking v JOIN VisitorParking l ON l.RowKey = ("
                              "  SELECT RowKey FROM VisitorParking x "
                              "  WHERE x.VisitorParkingVehPlateNo = v.VisitorParkingVehPlateNo "
                              "  ORDER BY VisitorParkingDate DESC, VisitorParkingTime DESC, "
                              "  RowKey DESC LIMIT 1) "
                              "GROUP BY v.VisitorParkingVehPlateNo, l.VisitorParkingDate, "
                              "l.VisitorParkingTime, l.TenantSuiteNo, l.RowKey ORDER BY 1"));
}
// Spellings whose stored key is not the program's: NULL or wrong.
QStringList wrongKeys(const auto& path)
{
    QStringList wrong;
    for (const QString& row : raw(path, QStringLiteral("SELECT PlateSpelling, "
                                                       "coalesce(PlateKey, '<null>') "
                                                       "FROM VisitorPlate"))) {
        const QStringList fields = row.split(u'|');
        if (fields.size() != 2 || sk::plates::plateKey(fields[0]) != fields[1])
            wrong.append(row);
    }
    return wrong;
}

QStringList summaryObjects(const QString& path)
{
    return raw(path, QStringLiteral("SELECT type || ' ' || name FROM sqlite_master WHERE "
                                    "name LIKE 'VisitorPlate%' ORDER BY 1"));
}

// The visits a test starts from: one plate spelt three ways, letter case apart, ties of
// date and time, an empty plate and a date the program would not have written.
const QString kVisits =
    visit("2024-03-05", "09:00:00", "301", "ABC 123") +
    visit("2024-03-05", "09:00:00", "302", "ABC 123") + // same moment, logged later
    visit("2024-01-01", "23:59:00", "303", "ABC 123") +
    visit("2023-12-31", "08:00:00", "304", "abc 123") +
    visit("2024-06-01", "10:00:00", "305", "ABC-123") +
    visit("2022-02-02", "12:00:00", "306", "O'NEIL 7") +
    visit("2022-02-02", "12:00:00", "307", "") + visit("3/5/2004", "7:05", "308", "ODD 1");

} // namespace

class TestVisitorPlates : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { db::CloseDatabase(); }

    void firstOpeningAddsTheSummaryInPlace()
    {
        SK_DATA_FILE_ONLY("a file of an earlier build brought up to date");
        sk::test::TestEnv env;
        makeOldFile(env.databasePath());
        QVERIFY(raw(env.databasePath(), kVisits).isEmpty());
        QVERIFY(summaryObjects(env.databasePath()).isEmpty());

        db::openConnection();
        QVERIFY(db::missingUpgrades(*db::dbConnection).isEmpty());
        db::CloseDatabase();

        QCOMPARE(summaryObjects(env.databasePath()),
                 (QStringList{"index VisitorPlateByKey", "table VisitorPlate",
                              "trigger VisitorPlateOnDelete", "trigger VisitorPlateOnInsert",
                              "trigger VisitorPlateOnUpdate"}));
        const QStringList made = summary(env.databasePath());
        QCOMPARE(made, expectedSummary(env.databasePath()));
        QCOMPARE(made.size(), 6);
        // Of two visits at the same moment, the one logged later is the latest.
        QVERIFY(made.contains(QStringLiteral("ABC 123|3|2024-03-05|09:00:00|302|2")));
        QVERIFY(wrongKeys(env.databasePath()).isEmpty());
        QCOMPARE(raw(env.databasePath(), QStringLiteral("PRAGMA integrity_check")),
                 QStringList{"ok"});
    }

    void anOpeningWithNothingMissingWritesNothing()
    {
        SK_DATA_FILE_ONLY("the file's bytes");
        sk::test::TestEnv env;
        makeOldFile(env.databasePath());
        raw(env.databasePath(), kVisits);
        db::openConnection();
        db::CloseDatabase();
        // The file's change counter (bytes 24 to 27 of its header) counts every commit.
        auto counter = [&] {
            QFile file(env.databasePath());
            return file.open(QIODevice::ReadOnly) ? file.read(28).mid(24) : QByteArray();
        };
        const QByteArray before = counter();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!db::IsPlateRegistered(QStringLiteral("NONE")));
            db::CloseDatabase();
        }
        QCOMPARE(counter(), before);
    }

    // Whoever writes the visits (the sqlite3 tool, another program), the summary follows:
    // rows added, removed and changed in every field it sums up.
    void triggersKeepItRight()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        if (!sk::test::testOnServer())
            QVERIFY(summaryObjects(env.databasePath()).size() == 5);
        QRandomGenerator random(7);
        const QStringList plates{"AB 1", "ab 1", "AB-1", "CD 2", "EF 3"};
        auto any = [&](const QStringList& from) { return from[int(random.bounded(from.size()))]; };
        for (int step = 0; step < 300; ++step) {
            const QString date =
                QDate(2024, 1, 1).addDays(int(random.bounded(5))).toString(Qt::ISODate);
            const QString time = QStringLiteral("%1:00:00").arg(random.bounded(3) + 10);
            QString sql;
            switch (random.bounded(6)) {
            case 0:
            case 1:
            case 2:
                sql = visit(date, time, QString::number(step), any(plates));
                break;
            case 3:
                sql = QStringLiteral("DELETE FROM VisitorParking WHERE RowKey = (SELECT RowKey "
                                     "FROM VisitorParking ORDER BY random() LIMIT 1)");
                break;
            case 4:
                sql = QStringLiteral("UPDATE VisitorParking SET VisitorParkingVehPlateNo = '%1' "
                                     "WHERE RowKey = (SELECT RowKey FROM VisitorParking "
                                     "ORDER BY random() LIMIT 1)")
                          .arg(any(plates));
                break;
            default:
                sql = QStringLiteral("UPDATE VisitorParking SET VisitorParkingDate = '%1', "
                                     "VisitorParkingTime = '%2', TenantSuiteNo = 'U%3' "
                                     "WHERE RowKey = (SELECT RowKey FROM VisitorParking "
                                     "ORDER BY random() LIMIT 1)")
                          .arg(date, time)
                          .arg(step);
            }
            QCOMPARE(raw(env, sql), QStringList());
            if (step % 25 == 0 || step == 299)
                QCOMPARE(summary(env), expectedSummary(env));
        }
        // Deleting every visit leaves no spelling behind.
        QCOMPARE(raw(env, QStringLiteral("DELETE FROM VisitorParking")).join(u'\n'), QString());
        QCOMPARE(summary(env), QStringList());
    }

    // New spellings come in without a key; the program stores them when it next reads.
    void keysFilledWhenRead()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(raw(env, visit("2024-01-01", "10:00:00", "1", "xy 12") +
                              visit("2024-01-02", "10:00:00", "1", "XY-12") +
                              visit("2024-01-02", "10:00:00", "1", "Q  9")),
                 QStringList());
        QCOMPARE(wrongKeys(env).size(), 3);

        db::openConnection();
        const QStringList spellings = db::spellingsOf(*db::dbConnection, QStringLiteral("XY12"));
        QCOMPARE(QSet<QString>(spellings.begin(), spellings.end()),
                 (QSet<QString>{"xy 12", "XY-12"}));
        QCOMPARE(wrongKeys(env), QStringList());
        const std::vector<db::VisitorPlate> plates = db::visitorPlates(*db::dbConnection);
        QCOMPARE(plates.size(), size_t(3));
        db::CloseDatabase();
    }

    // A key's spellings are looked up through the key's index, and so are the keys still to
    // be filled in: neither reads the whole summary.
    void keyLookupsUseTheIndex_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("by key") << "SELECT PlateSpelling FROM VisitorPlate WHERE PlateKey = 'A'";
        QTest::newRow("unkeyed") << "SELECT PlateSpelling FROM VisitorPlate WHERE PlateKey IS NULL";
    }

    void keyLookupsUseTheIndex()
    {
        SK_DATA_FILE_ONLY("SQLite's plans");
        QFETCH(QString, query);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QStringList plan =
            raw(env.databasePath(), QStringLiteral("EXPLAIN QUERY PLAN ") + query);
        QCOMPARE(plan.size(), 1);
        QVERIFY2(plan.first().contains(QLatin1String("USING COVERING INDEX VisitorPlateByKey")) ||
                     plan.first().contains(QLatin1String("USING INDEX VisitorPlateByKey")),
                 qPrintable(plan.first()));
    }

    // Part of the summary removed (a trigger dropped) and visits logged meanwhile: the next
    // opening makes it anew, counting them. Through a kept handle, whose check comes at its
    // first statement, inside that statement's reading.
    void halfRemovedSummaryIsMadeAnew()
    {
        SK_DATA_FILE_ONLY("the file's own summary made anew");
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString path = env.databasePath();
        QVERIFY(!db::IsPlateRegistered(QStringLiteral("X")));
        db::CloseDatabase();
        raw(path, QStringLiteral("DROP TRIGGER VisitorPlateOnInsert;") +
                      visit("2024-01-01", "10:00:00", "1", "GONE 1"));
        QCOMPARE(summary(path), QStringList());

        QVERIFY(!db::IsPlateRegistered(QStringLiteral("X")));
        db::CloseDatabase();
        QCOMPARE(summaryObjects(path).size(), 5);
        QCOMPARE(summary(path), QStringList{"GONE 1|1|2024-01-01|10:00:00|1|1"});
    }

    // A step that fails half-way leaves the file as it was, and the program goes on without
    // the summary: Find Vehicle reads the visits themselves.
    void failedUpgradeChangesNothing()
    {
        SK_DATA_FILE_ONLY("a file of an earlier build brought up to date");
        sk::test::TestEnv env;
        makeOldFile(env.databasePath());
        const QString path = env.databasePath();
        // The index's name is taken, so the step fails after making the table.
        raw(path, QStringLiteral("CREATE TABLE VisitorPlateByKey (x);") + kVisits);
        const QStringList schemaBefore =
            raw(path, QStringLiteral("SELECT type, name FROM sqlite_master ORDER BY 2"));

        db::openConnection();
        QVERIFY(!db::missingUpgrades(*db::dbConnection).isEmpty());
        const sk::vehicles::VehicleFinder finder = sk::vehicles::loadVehicles(db::dbConnection);
        db::CloseDatabase();
        QCOMPARE(raw(path, QStringLiteral("SELECT type, name FROM sqlite_master ORDER BY 2")),
                 schemaBefore);
        const sk::vehicles::Found found = finder.find(u"ABC123", 10);
        QCOMPARE(found.rows.size(), size_t(1));
        const sk::vehicles::Vehicle& v = finder.vehicle(found.rows.front().vehicle);
        QCOMPARE(v.visits, 5);
        QCOMPARE(v.plate, QStringLiteral("ABC-123"));
    }

    // The sqlite3 tool reads and writes a file with the summary: its rows keep it right.
    void sqlite3ToolWritesThrough()
    {
        SK_DATA_FILE_ONLY("the sqlite3 tool on the file");
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        QVERIFY2(!tool.isEmpty(), "the sqlite3 tool (Debian package sqlite3) is needed");
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QProcess run;
        run.start(tool,
                  {env.databasePath(),
                   visit("2024-02-02", "08:00:00", "9", "TOOL 1") +
                       visit("2024-02-03", "08:00:00", "8", "tool-1") +
                       QStringLiteral("DELETE FROM VisitorParking WHERE TenantSuiteNo = '8';"
                                      "SELECT PlateSpelling, VisitCount FROM VisitorPlate;")});
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()).trimmed(),
                 QStringLiteral("TOOL 1|1"));
        QCOMPARE(summary(env.databasePath()), expectedSummary(env.databasePath()));
    }

    // A read-only file of an earlier build is not changed: its plates are worked out in
    // memory from the visits, keys and all. Root ignores file modes: run as nobody.
    void readOnlyOldFileReadsTheVisits()
    {
        SK_DATA_FILE_ONLY("a read-only file of an earlier build");
        if (geteuid() == 0) {
            const sk::test::UnprivilegedRun run =
                sk::test::rerunAsNobody("readOnlyOldFileReadsTheVisits");
            QVERIFY2(run.possible, run.output.constData());
            QVERIFY2(run.passed, run.output.constData());
            return;
        }
        sk::test::TestEnv env;
        makeOldFile(env.databasePath());
        raw(env.databasePath(), kVisits);
        QFile::setPermissions(env.databasePath(), QFile::ReadOwner | QFile::ReadGroup);
        const QByteArray before = [&] {
            QFile f(env.databasePath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        db::openConnection();
        QVERIFY(db::dbConnection->isReadOnly());
        const sk::vehicles::VehicleFinder finder = sk::vehicles::loadVehicles(db::dbConnection);
        QCOMPARE(db::spellingsOf(*db::dbConnection, QStringLiteral("ABC123")).size(), 3);
        db::CloseDatabase();
        QFile f(env.databasePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        const sk::vehicles::Found found = finder.find(u"0'NEIL7", 10);
        QCOMPARE(found.rows.size(), size_t(1));
        QVERIFY(found.rows.front().kind == sk::vehicles::MatchKind::LookAlike);
        QCOMPARE(finder.vehicle(found.rows.front().vehicle).visits, 1);
    }
};

QTEST_MAIN(TestVisitorPlates)
#include "tst_visitorplates.moc"
