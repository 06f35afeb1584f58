// Connections hand their SQLite handle on to the next connection to the same file, and a
// read transaction shares one lock between several reads. Neither may change what a screen
// sees: a file that is gone, replaced, damaged or changed must behave as with a fresh handle,
// and nothing may stay locked once the connection or the transaction is done.

#include "ErrorOf.h"
#include "TestEnv.h"

#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/Recordset.h"

#include <QFile>
#include <QRandomGenerator>

#include <sqlite3.h>

using sk::Connection;
using sk::Recordset;
using sk::test::errorOf;
using Kind = sk::Recordset::CommandType;

namespace {

const QString kByLastName = QStringLiteral("SELECT * FROM TenantTable ORDER BY TenantLastName");

std::shared_ptr<Connection> connectTo(const QString& path)
{
    auto connection = std::make_shared<Connection>();
    connection->setConnectionString(QStringLiteral("Provider=SQLite3;Data Source=") + path);
    connection->setRequiredSchema(
        {{"TenantTable", {"TenantSuiteNo", "TenantLastName"}},
         {"VisitorParking", {"VisitorParkingDate", "VisitorParkingVehColor"}}});
    connection->open();
    return connection;
}

// The last names in order, through a new connection: what a screen opening the file sees.
QStringList lastNames(const QString& path)
{
    auto connection = connectTo(path);
    Recordset rs;
    rs.open(kByLastName, connection, Kind::Text);
    QStringList names;
    while (!rs.eof()) {
        names.append(rs.text("TenantLastName"));
        rs.moveNext();
    }
    connection->close();
    return names;
}

void addTenant(const QString& path, const QString& suite, const QString& lastName)
{
    auto connection = connectTo(path);
    Recordset rs;
    rs.open("TenantTable", connection, Kind::Table);
    rs.addNew();
    rs.setValue("TenantSuiteNo", suite);
    rs.setValue("TenantLastName", lastName);
    rs.update();
    connection->close();
}

// Whether another program could write to the file right now, without waiting.
bool othersCanWrite(const QString& path)
{
    sqlite3* other = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &other) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(other, 0);
    const bool locked =
        sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    return locked;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool overwriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) // truncated: the same file
           && f.write(bytes) == bytes.size();
}

} // namespace

class TestKeptConnections : public QObject {
    Q_OBJECT

private slots:
    void closedConnectionsLeaveTheFileFree()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        addTenant(env.databasePath(), "1", "Adams");
        QCOMPARE(lastNames(env.databasePath()), QStringList{"Adams"});
        QVERIFY(othersCanWrite(env.databasePath()));
        // Rows another program writes meanwhile are seen by the next connection.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(env.databasePath().toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other,
                              "INSERT INTO TenantTable (TenantSuiteNo, TenantLastName) "
                              "VALUES ('2', 'Baker')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
        QCOMPARE(lastNames(env.databasePath()), (QStringList{"Adams", "Baker"}));
    }

    void aRemovedFileIsNotFoundAgain()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        addTenant(env.databasePath(), "1", "Adams");
        QVERIFY(QFile::remove(env.databasePath()));
        QCOMPARE(errorOf([&] { connectTo(env.databasePath()); }), sk::kCannotOpen);
        QVERIFY(!QFile::exists(env.databasePath()));
    }

    void aReplacedFileIsReadAfresh()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString path = env.databasePath();
        const QString other = env.programFolder() + "/other.mdb";
        QVERIFY(QFile::copy(path, other));
        addTenant(path, "1", "Adams");
        addTenant(other, "2", "Baker");
        const QByteArray otherBytes = readAll(other);

        // Renamed over it: another file under the same name.
        QCOMPARE(lastNames(path), QStringList{"Adams"});
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(other, path));
        QCOMPARE(lastNames(path), QStringList{"Baker"});

        // Written over in place: the same file with other contents.
        addTenant(path, "3", "Carter");
        QCOMPARE(lastNames(path), (QStringList{"Baker", "Carter"}));
        QVERIFY(overwriteInPlace(path, otherBytes));
        QCOMPARE(lastNames(path), QStringList{"Baker"});
    }

    void aDamagedOrForeignFileInPlaceIsRejectedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("random bytes") << "random";
        QTest::newRow("emptied") << "empty";
        QTest::newRow("a required field dropped") << "field";
    }
    void aDamagedOrForeignFileInPlaceIsRejectedAndLeftAlone()
    {
        QFETCH(QString, kind);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString path = env.databasePath();
        addTenant(path, "1", "Adams");
        QCOMPARE(lastNames(path), QStringList{"Adams"}); // a handle is kept now

        if (kind == "random") {
            QByteArray bytes(16384, '\0');
            for (char& b : bytes)
                b = char(QRandomGenerator::global()->bounded(256));
            QVERIFY(overwriteInPlace(path, bytes));
        } else if (kind == "empty") {
            QVERIFY(overwriteInPlace(path, QByteArray()));
        } else {
            sqlite3* other = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other,
                                  "ALTER TABLE VisitorParking DROP COLUMN VisitorParkingVehColor",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(other);
        }
        const QByteArray before = readAll(path);

        // Rejected as a fresh open rejects it (at the latest by the first statement), and
        // the connection is closed afterwards.
        std::shared_ptr<Connection> connection;
        const long error = errorOf([&] {
            connection = connectTo(path);
            Recordset rs;
            rs.open(kByLastName, connection, Kind::Text);
        });
        QCOMPARE(error, sk::kCannotOpen);
        QVERIFY(!connection || !connection->isOpen());
        QCOMPARE(readAll(path), before);
        QVERIFY(!QFile::exists(path + "-journal"));
        // And again: nothing of the old file was kept.
        QCOMPARE(errorOf([&] { lastNames(path); }), sk::kCannotOpen);
    }

    void aKeptHandleIsCheckedForEachConnectionsOwnSchema()
    {
        // The same file passes for one caller's required fields and fails for another's.
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(lastNames(env.databasePath()), QStringList());
        auto stricter = std::make_shared<Connection>();
        stricter->setConnectionString("Data Source=" + env.databasePath());
        stricter->setRequiredSchema({{"TenantTable", {"TenantSuiteNo", "TenantShoeSize"}}});
        const long error = errorOf([&] {
            stricter->open();
            Recordset rs;
            rs.open("TenantTable", stricter, Kind::Table);
        });
        QCOMPARE(error, sk::kCannotOpen);
        QCOMPARE(lastNames(env.databasePath()), QStringList());
    }

    void aTableChangedByAnotherProgramIsDescribedAfresh()
    {
        // The first recordset opened on a kept handle after the change already sees it.
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const auto fieldsNow = [&] {
            auto connection = connectTo(env.databasePath());
            Recordset rs;
            rs.open("TenantTable", connection, Kind::Table);
            const QStringList names = rs.fieldNames();
            connection->close();
            return names;
        };
        const QStringList before = fieldsNow();
        QVERIFY(!before.contains("TenantShoeSize"));

        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open_v2(env.databasePath().toUtf8().constData(), &other,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(other,
                              "ALTER TABLE TenantTable ADD COLUMN TenantShoeSize TEXT NOT NULL "
                              "DEFAULT ''",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);

        QCOMPARE(fieldsNow(), before + QStringList{"TenantShoeSize"});
    }

    void readTransactionHoldsOneLockUntilItEnds()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        const QString path = env.databasePath();
        addTenant(path, "1", "Adams");

        auto connection = connectTo(path);
        {
            sk::ReadTransaction reading(connection);
            Recordset rs;
            rs.open(kByLastName, connection, Kind::Text);
            QCOMPARE(rs.recordCount(), 1);
            QVERIFY(!othersCanWrite(path)); // read-locked between the statements
            {
                sk::ReadTransaction inner(connection); // joins, and leaves the outer alone
            }
            QVERIFY(!othersCanWrite(path));
            QCOMPARE(rs.text("TenantLastName"), QStringLiteral("Adams"));
        }
        QVERIFY(othersCanWrite(path));

        // Closing the connection ends it too; the transaction's own end then does nothing.
        {
            sk::ReadTransaction reading(connection);
            Recordset rs;
            rs.open(kByLastName, connection, Kind::Text);
            QCOMPARE(rs.recordCount(), 1);
            connection->close();
            QVERIFY(othersCanWrite(path));
        }
        QVERIFY(othersCanWrite(path));
        QCOMPARE(lastNames(path), QStringList{"Adams"});
    }
};

QTEST_MAIN(TestKeptConnections)
#include "tst_keptconnections.moc"
