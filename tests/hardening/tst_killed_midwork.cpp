// A writer adding tenants and visitors through the data layer is killed with SIGKILL at
// random moments, twenty times over, on one data file. Afterwards the file must be intact,
// every add the writer had reported as saved must be there, and no row may be half-written.
#include "KillWriterData.h"
#include "TestEnv.h"
#include "TestFiles.h"

#include "data/Database.h"
#include "data/Fields.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <sqlite3.h>

#include <csignal>
#include <thread>

namespace f = sk::fields;
namespace kt = sk::killtest;

namespace {

constexpr int kRuns = 20;
constexpr int kAddsPerRun = 1000;

struct Reported {
    QSet<QString> tenants;
    QSet<QString> visits;
    int lastIndex = -1; // the number of the last add reported, per run
};

// Everything in one table, one row per entry, each a list of the columns as stored.
QList<QStringList> readAll(sqlite3* db, const QString& table, const QStringList& columns)
{
    QList<QStringList> rows;
    const QByteArray sql =
        QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u','), table).toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < columns.size(); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            row.append(sqlite3_column_type(statement, i) == SQLITE_NULL
                           ? QStringLiteral("<null>")
                           : QString::fromUtf8(text, sqlite3_column_bytes(statement, i)));
        }
        rows.append(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

QStringList integrityCheck(sqlite3* db)
{
    QStringList result;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK)
        return {QString::fromUtf8(sqlite3_errmsg(db))};
    while (sqlite3_step(statement) == SQLITE_ROW)
        result.append(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    return result;
}

} // namespace

class TestKilledMidWork : public QObject {
    Q_OBJECT

private slots:
    void killedTwentyTimesLosesNothing()
    {
        const quint32 seed = sk::test::testSeed();
        const QByteArray context = "seed " + QByteArray::number(seed);
        QRandomGenerator random(seed);

        sk::test::TestEnv env;
        env.installEmptyDatabase();

        Reported reported[kRuns];
        int killedMidWrite = 0;
        for (int run = 0; run < kRuns; ++run) {
            // Killed after a random number of reported adds plus a random fraction of the
            // next one, so that the kill lands anywhere in an add, start-up included.
            const int afterLines = int(random.bounded(0, 300));
            const auto extraMicroseconds = std::chrono::microseconds(random.bounded(0, 6000));

            QProcess writer;
            writer.start(QStringLiteral(SK_KILL_WRITER),
                         {env.programFolder(), QString::number(run), QString::number(kAddsPerRun)});
            QVERIFY2(writer.waitForStarted(10000), context);
            QByteArray output;
            QElapsedTimer waited;
            waited.start();
            while (output.count('\n') < afterLines) {
                QVERIFY2(writer.state() == QProcess::Running,
                         context + ": the writer ended early: " + writer.readAllStandardError());
                QVERIFY2(waited.elapsed() < 60000, context + ": the writer made no progress");
                writer.waitForReadyRead(1000);
                output += writer.readAllStandardOutput();
            }
            std::this_thread::sleep_for(extraMicroseconds);
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY2(writer.waitForFinished(10000), context);
            QVERIFY2(writer.exitStatus() == QProcess::CrashExit,
                     context + ": the writer finished before it was killed");
            output += writer.readAllStandardOutput();
            // A journal left behind means the kill caught a write half-way.
            killedMidWrite += QFile::exists(env.databasePath() + QStringLiteral("-journal"));

            // Only whole lines count: a line is written in one piece after the add returned.
            const QList<QByteArray> lines = output.split('\n');
            for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                const QString line = QString::fromUtf8(lines[i]);
                const QString id = line.mid(2);
                if (line.startsWith(QLatin1String("T ")))
                    reported[run].tenants.insert(id);
                else if (line.startsWith(QLatin1String("V ")))
                    reported[run].visits.insert(id);
                else
                    QFAIL(qPrintable(context + ": unexpected output " + line));
                ++reported[run].lastIndex;
            }
        }

        sqlite3* handle = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(env.databasePath()).constData(), &handle,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(handle, sqlite3_close);
        QCOMPARE(integrityCheck(handle), QStringList{QStringLiteral("ok")});

        // Every stored tenant is complete, and belongs to an add that was reported or to
        // the one add that was under way when its writer was killed.
        QSet<QString> storedTenants;
        for (const QStringList& row : readAll(handle, f::TenantTable, f::tenantFields())) {
            const QString suite = row.value(0);
            const auto id = kt::parseId(suite, u'K');
            QVERIFY2(id && id->first < kRuns, qPrintable(context + ": stray tenant " + suite));
            for (qsizetype i = 0; i < row.size(); ++i)
                QVERIFY2(row[i] == kt::tenantValue(suite, f::tenantFields()[i]),
                         qPrintable(context + ": tenant " + suite + " field " +
                                    f::tenantFields()[i] + " holds " + row[i].left(60)));
            const Reported& r = reported[id->first];
            QVERIFY2(r.tenants.contains(suite) || id->second == r.lastIndex + 1,
                     qPrintable(context + ": tenant " + suite + " was never reported"));
            storedTenants.insert(suite);
        }

        QSet<QString> storedVisits;
        const QStringList visitColumns = f::visitorFields();
        for (const QStringList& row : readAll(handle, f::VisitorParking, visitColumns)) {
            const QString plate = row.value(visitColumns.indexOf(f::VisitorParkingVehPlateNo));
            const auto id = kt::parseId(plate, u'P');
            QVERIFY2(id && id->first < kRuns, qPrintable(context + ": stray visit " + plate));
            const kt::Visit v = kt::visit(id->first, id->second);
            const QStringList expected{v.date.toString(Qt::ISODate),
                                       v.time.toString(QStringLiteral("HH:mm:ss")),
                                       v.suite,
                                       v.plate,
                                       v.color,
                                       v.make,
                                       v.citation};
            QVERIFY2(row == expected,
                     qPrintable(context + ": visit " + plate + " holds " + row.join(u'|')));
            const Reported& r = reported[id->first];
            QVERIFY2(r.visits.contains(plate) || id->second == r.lastIndex + 1,
                     qPrintable(context + ": visit " + plate + " was never reported"));
            storedVisits.insert(plate);
        }

        int reportedAdds = 0;
        for (const Reported& r : reported) {
            for (const QString& suite : r.tenants)
                QVERIFY2(storedTenants.contains(suite),
                         qPrintable(context + ": reported tenant " + suite + " is lost"));
            for (const QString& plate : r.visits)
                QVERIFY2(storedVisits.contains(plate),
                         qPrintable(context + ": reported visit " + plate + " is lost"));
            reportedAdds += int(r.tenants.size() + r.visits.size());
        }
        qInfo("%d adds reported in %d killed runs, %d of them killed half-way through a write; "
              "%lld tenants and %lld visits stored",
              reportedAdds, kRuns, killedMidWrite, qlonglong(storedTenants.size()),
              qlonglong(storedVisits.size()));

        // And the program itself reads the file as before.
        sk::db::openConnection();
        sk::db::openTenantRecordset(f::AllTenantsByLastName, sk::Recordset::CommandType::Text);
        QCOMPARE(sk::db::rsTenant->recordCount(), int(storedTenants.size()));
        sk::db::CloseDatabase();
    }
};

QTEST_GUILESS_MAIN(TestKilledMidWork)
#include "tst_killed_midwork.moc"
