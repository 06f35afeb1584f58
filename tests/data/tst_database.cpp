#include "TestEnv.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "platform/MessageBox.h"

#include <QDate>
#include <QFileInfo>

#include <sqlite3.h>

using sk::MessageBox;
using Kind = sk::Recordset::CommandType;
namespace db = sk::db;
namespace f = sk::fields;

namespace {

// Adds a tenant the way the Add Tenant screen does: all eighteen fields, blanks empty.
void storeTenant(const QString& suite, const QString& lastName, const QString& plate = {},
                 const QString& altPlate = {})
{
    db::openConnection();
    db::openTenantRecordset(f::TenantTable, Kind::Table);
    db::rsTenant->addNew();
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
    db::rsTenant->update();
    db::CloseDatabase();
}

long errorOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const sk::DbError& e) {
        return e.number;
    }
    return 0;
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { db::CloseDatabase(); }

    void deliveredFileHoldsBothEmptyTables()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(db::databasePath(), env.programFolder() + "/SK.mdb");
        QCOMPARE(db::connectionString(),
                 "Provider=SQLite3;Data Source=" + env.programFolder() + "/SK.mdb");
        db::openConnection();
        db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
        db::openVisitorRecordset(f::AllVisitsByDate, Kind::Text);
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
        sk::test::TestEnv env;
        try {
            db::openConnection();
            db::openTenantRecordset(f::TenantTable, Kind::Table);
            QFAIL("opened a missing file");
        } catch (const sk::DbError& e) {
            QCOMPARE(e.number, sk::kCannotOpen);
            const db::ErrorMessage message = db::errorMessage(e);
            QCOMPARE(message.text, QStringLiteral("Could not locate the database"));
            QCOMPARE(message.icon, MessageBox::Icon::Critical);
        }
        QVERIFY(!QFile::exists(env.databasePath()));
    }

    void corruptFileIsReportedAndLeftUntouched()
    {
        sk::test::TestEnv env;
        QFile file(env.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray junk = QByteArray("Standard Jet DB\0", 16).repeated(300);
        file.write(junk);
        file.close();
        const QDateTime stamp = QFileInfo(env.databasePath()).lastModified();
        QTest::qWait(20);

        try {
            db::openConnection();
            QFAIL("opened a corrupt file");
        } catch (const sk::DbError& e) {
            QCOMPARE(db::errorMessage(e).text, QStringLiteral("Could not locate the database"));
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), junk);
        QCOMPARE(QFileInfo(env.databasePath()).lastModified(), stamp);
    }

    void emptyAndGenericErrorMessages()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        db::openConnection();
        db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
        try {
            db::rsTenant->text(f::TenantSuiteNo);
            QFAIL("read a field of an empty table");
        } catch (const sk::DbError& e) {
            const db::ErrorMessage message = db::errorMessage(e);
            QCOMPARE(message.text, QStringLiteral("The database appears to be empty"));
            QCOMPARE(message.icon, MessageBox::Icon::Information);
        }
        const db::ErrorMessage generic =
            db::errorMessage(sk::DbError(19, "constraint failed", "SQLite"));
        QCOMPARE(generic.text, QStringLiteral("Error Code: 19\r\nDescription: constraint "
                                              "failed\r\nSource: SQLite"));
        QCOMPARE(generic.icon, MessageBox::Icon::Critical);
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
        for (bool all : {true, false}) {
            const char* cases = all ? "all" : "saves";
            QTest::addRow("%s: duplicate", cases)
                << sk::kDuplicateKey << all << duplicate << Icon::None;
            QTest::addRow("%s: cannot open", cases)
                << sk::kCannotOpen << all << missing << Icon::Critical;
            QTest::addRow("%s: no current record", cases)
                << sk::kNoCurrentRecord << all << (all ? empty : generic.arg(sk::kNoCurrentRecord))
                << (all ? Icon::Information : Icon::Critical);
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
        const db::ErrorMessage message = db::errorMessage(
            sk::DbError(number, "d", "s"),
            withEmptyTable ? db::ErrorCases::All : db::ErrorCases::WithoutEmptyTable);
        QCOMPARE(message.text, text);
        QCOMPARE(message.icon, icon);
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
        auto tenant = db::rsTenant;
        db::CloseDatabase();
        QVERIFY(!db::dbConnection && !db::rsTenant && !db::rsVisitor);
        QVERIFY(!tenant->isOpen());
        db::CloseDatabase();
        // A failed opening leaves the objects as far as they got; closing still works.
        QFile::remove(env.databasePath());
        QVERIFY(errorOf([] { db::openConnection(); }) == sk::kCannotOpen);
        QVERIFY(errorOf([] { db::openTenantRecordset(f::TenantTable, Kind::Table); }) != 0);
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
        db::openVisitorRecordset(f::AllVisitsByDate, Kind::Text);
        QCOMPARE(db::rsVisitor->text(f::TenantSuiteNo), QString(""));
        QCOMPARE(db::rsVisitor->text(f::VisitorParkingVehColor), QString(""));
        QCOMPARE(db::rsVisitor->text(f::VisitorCitationIssued), QStringLiteral("No"));
    }

    void plateRegisteredAsPrimaryOrAlternate()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QVERIFY(!db::IsPlateRegistered("ABC123")); // empty table
        QVERIFY(!db::IsPlateRegistered(""));
        storeTenant("1", "Adams", "PRIM1", "");
        storeTenant("2", "Baker", "", "ALT2");
        storeTenant("3", "Carter", "PRIM3", "ALT3");
        QVERIFY(db::IsPlateRegistered("PRIM1"));
        QVERIFY(db::IsPlateRegistered("ALT2"));
        QVERIFY(db::IsPlateRegistered("ALT3"));
        QVERIFY(db::IsPlateRegistered("prim3"));
        QVERIFY(!db::IsPlateRegistered("NOPE"));
        QVERIFY(!db::IsPlateRegistered("PRIM"));
        QVERIFY(!db::IsPlateRegistered("PRIM1#"));
        // It leaves its own connection and recordset open.
        QVERIFY(db::dbConnection && db::dbConnection->isOpen() && db::rsTenant->isOpen());
        QVERIFY(MessageBox::shownMessages().isEmpty());

        // The file gone: no error escapes, no message, and not registered.
        db::CloseDatabase();
        QFile::remove(env.databasePath());
        QVERIFY(!db::IsPlateRegistered("PRIM1"));
        QVERIFY(MessageBox::shownMessages().isEmpty());
        QVERIFY(!QFile::exists(env.databasePath()));
    }

    void plateLookupLeavesTheFileFreeForWriters()
    {
        // Both finds share one read of the file, which is over when the lookup returns,
        // although its connection and recordset stay open.
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        storeTenant("1", "Adams", "PRIM1", "ALT1");
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(env.databasePath().toUtf8().constData(), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 0);
        for (const char* plate : {"PRIM1", "ALT1", "NONE"}) {
            QCOMPARE(db::IsPlateRegistered(plate), QByteArray(plate) != "NONE");
            QVERIFY(db::rsTenant && db::rsTenant->isOpen());
            QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(other);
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
            db::rsVisitor->setValue(f::VisitorParkingDate, QDate(2004, 3, 4 - day));
            db::rsVisitor->setValue(f::VisitorParkingVehPlateNo, "ABC");
            db::rsVisitor->update();
        }
        db::openConnection();
        db::openVisitorRecordset(f::AllVisitsByDate, Kind::Text);
        db::rsVisitor->setFilter(sk::criterion(f::VisitorParkingVehPlateNo, "ABC"));
        auto searchConnection = db::dbConnection;
        QVERIFY(db::IsPlateRegistered("ABC"));
        QVERIFY(db::dbConnection != searchConnection); // replaced, yet still in use
        QCOMPARE(db::rsVisitor->recordCount(), 3);
        QCOMPARE(db::rsVisitor->value(f::VisitorParkingDate).toDate(), QDate(2004, 3, 1));
        std::weak_ptr<sk::Connection> weak = searchConnection;
        searchConnection.reset();
        QVERIFY(!weak.expired());
        db::CloseDatabase();
        QVERIFY(weak.expired());
    }
};

QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
