// Many desks at once on one data source: desk processes log visitors and edit the same few
// tenants for a while (desk_probe.cpp). Every acknowledged write must be stored exactly
// once, and every save over a tenant another desk changed meanwhile refused with the
// operator's message, never lost.

#include "TestEnv.h"
#include "TestPg.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "platform/DbError.h"
#include "platform/Recordset.h"

#include <QMap>
#include <QProcess>
#include <QSet>

#include <memory>

namespace f = sk::fields;
namespace db = sk::db;

namespace {

constexpr int kSuites = 4;

int setting(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// On a data file, several programs writing at once may find it busy past the wait; the
// server has no such limit.
bool onServer()
{
    return sk::test::testOnServer();
}

// Every value of the field in the table, read through the data layer.
QStringList column(const QString& table, const QString& field)
{
    auto connection = db::openDataFile();
    sk::Recordset rs;
    rs.open(table, connection, sk::Recordset::CommandType::Table);
    QStringList values;
    for (; rs.recordCount() > 0 && !rs.eof(); rs.moveNext())
        values.append(rs.text(field));
    return values;
}

} // namespace

class TestDesks : public QObject {
    Q_OBJECT

private slots:
    void everyWriteStoredOnceAndNoSaveLost()
    {
        try {
            run();
        } catch (const sk::DbError& error) {
            QFAIL(error.what());
        }
    }

private:
    void run()
    {
        const int desks = setting("SK_TEST_DESKS", 20);
        // The server's run is the minute; a data file's is shorter, for the budget.
        const int seconds = setting("SK_TEST_DESK_SECONDS", onServer() ? 60 : 20);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        // On the server the data source is the one the environment chose (STALLKEEPER_SERVER);
        // a data file named for the run would take its place.
        const QString dataFile = onServer() ? QStringLiteral("server") : env.databasePath();
        if (!onServer())
            db::setDatabasePath(dataFile);
        {
            auto connection = db::openDataFile();
            sk::Recordset rs;
            rs.open(f::TenantTable, connection, sk::Recordset::CommandType::Table);
            for (int suite = 1; suite <= kSuites; ++suite) {
                rs.addNew();
                rs.setValue(f::TenantSuiteNo, QString::number(suite));
                rs.setValue(f::TenantLastName, QStringLiteral("Desk%1").arg(suite));
                rs.setValue(f::TenantFirstName, QStringLiteral("0"));
                rs.update();
            }
        }

        std::vector<std::unique_ptr<QProcess>> running;
        for (int desk = 0; desk < desks; ++desk) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // A file, not a pipe: a desk waited for last must not block on a full pipe.
            process->setStandardOutputFile(env.programFolder() +
                                           QStringLiteral("/desk%1.txt").arg(desk));
            process->start(QStringLiteral(SK_DESK_PROBE),
                           {dataFile, QString::number(desk), QString::number(seconds),
                            QString::number(kSuites)});
            QVERIFY(process->waitForStarted());
            running.push_back(std::move(process));
        }

        QStringList acknowledged;            // plates
        QMap<QString, QList<int>> savedOver; // suite -> the counters saves were made over
        int refused = 0;
        int busy = 0; // a data file busy past the wait (never on the server)
        const QString message =
            QStringLiteral("This tenant was changed at another desk since you opened it. "
                           "Nothing was saved; close the record and open it again.");
        for (int desk = 0; desk < desks; ++desk) {
            QProcess* process = running[size_t(desk)].get();
            QVERIFY(process->waitForFinished((seconds + 120) * 1000));
            QFile output(env.programFolder() + QStringLiteral("/desk%1.txt").arg(desk));
            QVERIFY(output.open(QIODevice::ReadOnly));
            const QStringList lines =
                QString::fromUtf8(output.readAll()).split(u'\n', Qt::SkipEmptyParts);
            for (const QString& line : lines) {
                const QStringList words = line.split(u' ');
                if (words[0] == "visit") {
                    acknowledged.append(words[1]);
                } else if (words[0] == "saved") {
                    savedOver[words[1]].append(words[2].toInt());
                } else if (words[0] == "busy" && !onServer()) {
                    ++busy;
                } else if (words[0] == "refused") {
                    QCOMPARE(line.section(u' ', 2), message);
                    ++refused;
                } else {
                    QFAIL(qPrintable(line));
                }
            }
            QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                     qPrintable(QStringLiteral("desk %1 exit %2: %3")
                                    .arg(desk)
                                    .arg(process->exitCode())
                                    .arg(lines.join(u'\n').right(2000))));
        }

        // Each acknowledged visit once, and nothing stored that was not acknowledged.
        QStringList stored = column(f::VisitorParking, f::VisitorParkingVehPlateNo);
        stored.sort();
        acknowledged.sort();
        QCOMPARE(QSet<QString>(acknowledged.begin(), acknowledged.end()).size(),
                 acknowledged.size());
        QCOMPARE(stored, acknowledged);
        QVERIFY2(acknowledged.size() >= desks, qPrintable(QString::number(acknowledged.size())));

        // Each save went over the counter the one before it left: 0, 1, 2, ... once each,
        // and the counter stored is their number.
        const QStringList suites = column(f::TenantTable, f::TenantSuiteNo);
        const QStringList counters = column(f::TenantTable, f::TenantFirstName);
        int saves = 0;
        for (qsizetype i = 0; i < suites.size(); ++i) {
            QList<int> over = savedOver.value(suites[i]);
            std::sort(over.begin(), over.end());
            QList<int> chain;
            for (int n = 0; n < over.size(); ++n)
                chain.append(n);
            QCOMPARE(over, chain);
            QCOMPARE(counters[i], QString::number(over.size()));
            saves += int(over.size());
        }
        // The desks did meet: without refusals the check above would prove nothing.
        QVERIFY2(refused > 0 && saves > 0,
                 qPrintable(QStringLiteral("%1 saved, %2 refused").arg(saves).arg(refused)));
        qInfo("%d desks, %d s: %lld visits, %d saves, %d refused, %d busy", desks, seconds,
              qlonglong(acknowledged.size()), saves, refused, busy);
    }
};

QTEST_MAIN(TestDesks)
#include "tst_desks.moc"
