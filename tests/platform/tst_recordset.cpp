/*
 * Tests Recordset and Connection on a data file or, when testOnServer() is set, on a database
 * server. It covers opening and refusing files, moving, finding, filtering, editing and deleting,
 * and which rows a recordset holds once it opens. Until a move makes it list its row keys, a
 * recordset answers counts, finds and positions with queries of its own, so several tests run the
 * same steps unlisted and listed and expect one result. errorOf runs a call and gives its error
 * code, 0 when the call succeeds, which is compared with the sk constants. Tests marked
 * SK_DATA_FILE_ONLY need a file's bytes or SQLite's own interface.
 */
#include "ErrorOf.h"
#include "TestEnv.h"

#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/PgConnection.h"
#include "platform/Recordset.h"
#include "platform/TextFormat.h"

#include <QDate>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTime>

#include <sqlite3.h>

using sk::Connection;
using sk::DbError;
using sk::Recordset;
using sk::test::errorOf;
using Kind = sk::Recordset::CommandType;

namespace {

// Positions in the tests follow this order, which ignores letter case and keeps equal names in the
// order they were entered.
const QString kByLastName = QStringLiteral("SELECT * FROM TenantTable ORDER BY TenantLastName");

// `path`: a data file's path, or a server's connection URI.
std::shared_ptr<Connection> openDatabase(const QString& path)
{
    auto connection = std::make_shared<Connection>();
    // namesServer tells a server's connection URI from a file path; a path gets the SQLite
    // provider prefix, and the data source runs to the end of the string.
    connection->setConnectionString(Connection::namesServer(path)
                                        ? path
                                        : QStringLiteral("Provider=SQLite3;Data Source=") + path);
    // open refuses with kCannotOpen a database that lacks any of these fields, as the "our table
    // lacking a field" case shows with a TenantTable that has no TenantLastName.
    connection->setRequiredSchema({{"TenantTable", {"TenantSuiteNo", "TenantLastName"}},
                                   {"VisitorParking", {"VisitorParkingDate"}}});
    connection->open();
    return connection;
}

// The database the environment installed, on this run's engine.
std::shared_ptr<Connection> openDatabase(const sk::test::TestEnv& env)
{
    // The same environment gives a server connection string or a file path, depending on the
    // engine of this run.
    return openDatabase(sk::test::testOnServer() ? env.connectionString() : env.databasePath());
}

std::shared_ptr<Recordset> openOn(const std::shared_ptr<Connection>& connection,
                                  const QString& source, Kind kind = Kind::Text)
{
    // Shared so that tests can drop it and watch the connection's lifetime, and so lambdas can
    // hand it back.
    auto rs = std::make_shared<Recordset>();
    rs->open(source, connection, kind);
    return rs;
}

void addTenant(Recordset& rs, const QString& suite, const QString& lastName,
               const QString& plate = QString(), const QString& stall = QString())
{
    // Empty plate and stall are saved as given; after update the added row is current, so callers
    // can read it back at once.
    rs.addNew();
    rs.setValue("TenantSuiteNo", suite);
    rs.setValue("TenantLastName", lastName);
    rs.setValue("TenantPrimaryParkVehPlateNo", plate);
    rs.setValue("TenantPrimaryParkStallNo", stall);
    rs.update();
}

// The empty data file with a tenant of each last name (and a suite of the same name), open.
std::shared_ptr<Connection> withTenants(const sk::test::TestEnv& env, const QStringList& names)
{
    env.installEmptyDatabase();
    auto connection = openDatabase(env);
    // One table recordset takes every add; the suite equals the name, so a repeated name would
    // fail with kDuplicateKey.
    auto table = openOn(connection, "TenantTable", Kind::Table);
    for (const QString& name : names)
        addTenant(*table, name, name);
    return connection;
}

QStringList column(Recordset& rs, const QString& field)
{
    QStringList values;
    // Returns at once when there are no rows, since moveFirst would then fail with
    // kNoCurrentRecord; otherwise it walks from the first row and leaves the recordset at eof.
    if (rs.recordCount() == 0)
        return values;
    rs.moveFirst();
    while (!rs.eof()) {
        values.append(rs.text(field));
        rs.moveNext();
    }
    return values;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An empty array when the file cannot be opened, so a missing file compares as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRecordset : public QObject {
    Q_OBJECT

private slots:
    void missingFileFailsWithoutCreatingIt()
    {
        SK_DATA_FILE_ONLY("a missing file");
        sk::test::TestEnv env;
        // Opening must fail instead of letting SQLite create an empty file, and must leave neither
        // the file nor a rollback journal behind.
        QCOMPARE(errorOf([&] { openDatabase(env); }), sk::kCannotOpen);
        QVERIFY(!QFile::exists(env.databasePath()));
        QVERIFY(!QFile::exists(env.databasePath() + "-journal"));
    }

    void fileThatIsNotOurDatabaseIsRejectedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("random bytes") << "random";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("foreign database") << "foreign";
        QTest::newRow("our table lacking a field") << "lacking";
    }
    void fileThatIsNotOurDatabaseIsRejectedAndLeftAlone()
    {
        SK_DATA_FILE_ONLY("its bytes");
        QFETCH(QString, kind);
        sk::test::TestEnv env;
        const QString path = env.databasePath();
        // Four inputs: 8192 random bytes, a zero-length file, a valid SQLite file with only a
        // foreign table, and our tables without TenantLastName.
        if (kind == "random") {
            QByteArray bytes(8192, '\0');
            for (char& b : bytes)
                b = char(QRandomGenerator::global()->bounded(256));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else if (kind == "empty") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
            const char* sql = kind == "foreign"
                                  ? "CREATE TABLE Invoices (Number TEXT);"
                                  : "CREATE TABLE TenantTable (TenantSuiteNo TEXT);"
                                    "CREATE TABLE VisitorParking (VisitorParkingDate DATE);";
            QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        // An old time stamp, so that any write would show.
        const QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        const QByteArray before = readAll(path);

        // Refusing must take reading alone: the same bytes, the old time stamp and no journal show
        // that nothing was written.
        QCOMPARE(errorOf([&] { openDatabase(path); }), sk::kCannotOpen);

        QCOMPARE(readAll(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), stamp);
        QVERIFY(!QFile::exists(path + "-journal"));
    }

    void connectionStringTakesAnyPath()
    {
        SK_DATA_FILE_ONLY("its path");
        // The data source runs to the end of the string and is never parsed as a URI.
        sk::test::TestEnv env;
        // Semicolon, equals, number sign, question mark and percent escape in the folder name:
        // splitting on ";" or reading it as a URI would cut or decode the path.
        const QString folder = env.programFolder() + "/Office; Data=1 #2 ?x=y %20";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(SK_EMPTY_DATABASE, folder + "/SK.mdb"));
        QFile::setPermissions(folder + "/SK.mdb", QFile::ReadOwner | QFile::WriteOwner);
        auto connection = openDatabase(folder + "/SK.mdb");
        QVERIFY(connection->isOpen());
        // dataSource returns the path exactly as it was given.
        QCOMPARE(connection->dataSource(), folder + "/SK.mdb");
    }

    void recordsetKeepsItsConnectionAndClosesWithIt()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto rs = openOn(connection, "TenantTable", Kind::Table);
        // A weak pointer watches the connection's lifetime without keeping it alive.
        std::weak_ptr<Connection> weak = connection;
        connection.reset(); // the shared variable replaced: the recordset still works
        // The recordset holds its own reference, so dropping the test's pointer leaves the
        // connection open and usable.
        QVERIFY(!weak.expired());
        addTenant(*rs, "101", "Adams");
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Adams"));

        // Closing the connection closes what was opened on it.
        weak.lock()->close();
        // Closing the connection closes every recordset opened on it; moves then fail with
        // kObjectClosed, not kNoCurrentRecord.
        QVERIFY(!rs->isOpen());
        QCOMPARE(errorOf([&] { rs->moveFirst(); }), sk::kObjectClosed);
        rs.reset();
        // Dropping the recordset releases the last reference to the connection.
        QVERIFY(weak.expired());
    }

    void duplicateSuiteFailsAndStoresNothing()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto rs = openOn(openDatabase(env), "TenantTable", Kind::Table);
        addTenant(*rs, "12", "Adams");
        rs->addNew();
        rs->setValue("TenantSuiteNo", "12");
        rs->setValue("TenantLastName", "Baker");
        // A second "12" fails with kDuplicateKey, but the edit and its values stay, so changing
        // the suite and calling update again saves the row.
        QCOMPARE(errorOf([&] { rs->update(); }), sk::kDuplicateKey);
        QVERIFY(rs->editInProgress()); // the entries stay for another try

        // A separate connection sees only Adams, so the failed save stored nothing.
        auto check = openOn(openDatabase(env), kByLastName);
        QCOMPARE(column(*check, "TenantLastName"), QStringList{"Adams"});

        rs->setValue("TenantSuiteNo", "13");
        rs->update();
        // check was opened before Baker was saved and holds only its rows from then, so it needs a
        // requery to see Baker.
        check->requery();
        QCOMPARE(column(*check, "TenantLastName"), (QStringList{"Adams", "Baker"}));

        // Editing a row onto another's suite fails the same way and changes nothing.
        check->moveFirst();
        check->setValue("TenantSuiteNo", "13");
        QCOMPARE(errorOf([&] { check->update(); }), sk::kDuplicateKey);
        check->cancelUpdate();
        // After the refused edit, cancelUpdate gives the row back its stored suite, 12.
        QCOMPARE(check->text("TenantSuiteNo"), QStringLiteral("12"));
    }

    void emptyTableHasNoCurrentRecord()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto rs = openOn(openDatabase(env), kByLastName);
        // An empty result is both bof and eof, counts 0 and stands at position -1. Moves, finds
        // and reads fail with kNoCurrentRecord, but setFilter does not fail and simply leaves the
        // recordset empty.
        QVERIFY(rs->bof() && rs->eof());
        QCOMPARE(rs->recordCount(), 0);
        QCOMPARE(rs->absolutePosition(), -1);
        QCOMPARE(errorOf([&] { rs->find("TenantSuiteNo = #1#"); }), sk::kNoCurrentRecord);
        QCOMPARE(errorOf([&] { rs->text("TenantSuiteNo"); }), sk::kNoCurrentRecord);
        QCOMPARE(errorOf([&] { rs->moveFirst(); }), sk::kNoCurrentRecord);
        QCOMPARE(errorOf([&] { rs->moveLast(); }), sk::kNoCurrentRecord);
        QCOMPARE(errorOf([&] { rs->moveNext(); }), sk::kNoCurrentRecord);
        rs->setFilter("TenantSuiteNo = #1#");
        QVERIFY(rs->bof() && rs->eof());
    }

    void orderPositionsAndMoves()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto table = openOn(connection, "TenantTable", Kind::Table);
        // Letter case does not decide the order; equal names keep the order of entry.
        addTenant(*table, "1", "baker");
        addTenant(*table, "2", "Adams");
        addTenant(*table, "3", "Carter");
        addTenant(*table, "4", "adams");
        addTenant(*table, "5", "Zed");
        QCOMPARE(table->absolutePosition(), 5); // an added row is current, after the others

        // Keywords in lower case are accepted in a text source.
        auto rs = openOn(connection, "select * from TenantTable order by TenantLastName");
        QCOMPARE(rs->recordCount(), 5);
        // Positions count from 1, and a fresh open stands on the first row.
        QCOMPARE(rs->absolutePosition(), 1);
        QCOMPARE(column(*rs, "TenantSuiteNo"), (QStringList{"2", "4", "1", "3", "5"}));

        rs->moveLast();
        QCOMPARE(rs->absolutePosition(), 5);
        // Moving past the last row gives eof with position -1; a second move fails, and moving
        // back returns to the last row. The same holds before the first row.
        rs->moveNext();
        QVERIFY(rs->eof() && !rs->bof());
        QCOMPARE(rs->absolutePosition(), -1);
        QCOMPARE(errorOf([&] { rs->moveNext(); }), sk::kNoCurrentRecord);
        rs->movePrevious();
        QCOMPARE(rs->text("TenantSuiteNo"), QStringLiteral("5"));
        rs->moveFirst();
        rs->movePrevious();
        QVERIFY(rs->bof() && !rs->eof());
        QCOMPARE(errorOf([&] { rs->movePrevious(); }), sk::kNoCurrentRecord);
        rs->moveNext();
        QCOMPARE(rs->absolutePosition(), 1);

        QCOMPARE(rs->fieldNames().size(), 18); // the row key stays hidden
        QVERIFY(!rs->fieldNames().contains("RowKey"));
    }

    void deleteLeavesAGapThatMoveNextCloses()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto table = openOn(connection, "TenantTable", Kind::Table);
        for (const char* name : {"Adams", "Baker", "Carter"})
            addTenant(*table, name, name);

        auto rs = openOn(connection, kByLastName);
        // moveNext reaches Baker, the second row, and deletes it. The recordset now stands in a
        // gap that is neither bof nor eof, so reads fail until the next move. That move lands on
        // Carter, at position 2 of a count that has already dropped to 2.
        rs->moveNext();
        rs->deleteCurrent(); // Baker
        QVERIFY(!rs->bof() && !rs->eof());
        QCOMPARE(errorOf([&] { rs->text("TenantLastName"); }), sk::kNoCurrentRecord);
        rs->moveNext();
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Carter"));
        QCOMPARE(rs->absolutePosition(), 2);
        QCOMPARE(rs->recordCount(), 2);

        // Deleting the last row: the next move is past the end; a requery shows the rest.
        rs->deleteCurrent();
        rs->moveNext();
        QVERIFY(rs->eof());
        rs->requery();
        QCOMPARE(column(*rs, "TenantLastName"), QStringList{"Adams"});

        // Deleting the only row, then the requery finds nothing to move to.
        rs->moveFirst();
        // With the only row deleted, the requery finds no rows, so moveLast fails.
        rs->deleteCurrent();
        rs->moveNext();
        QVERIFY(rs->eof());
        rs->requery();
        QCOMPARE(errorOf([&] { rs->moveLast(); }), sk::kNoCurrentRecord);
    }

    void rowsAreFixedWhenTheRecordsetOpens()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto writer = openOn(connection, "TenantTable", Kind::Table);
        addTenant(*writer, "1", "Adams");

        auto listed = openOn(connection, kByLastName);
        // Once recordCount has listed listed's keys, a row added later through writer does not
        // join it. unlisted has read nothing yet, but Baker does not join it either, because its
        // rows were fixed when it opened; only the requery takes Baker in.
        QCOMPARE(listed->recordCount(), 1);              // its keys are listed now
        auto unlisted = openOn(connection, kByLastName); // not yet listed
        addTenant(*writer, "2", "Baker");
        QCOMPARE(listed->recordCount(), 1);
        QCOMPARE(unlisted->recordCount(), 1);
        unlisted->requery();
        QCOMPARE(unlisted->recordCount(), 2);

        // A row a recordset adds itself joins it at the end, also before listing.
        auto own = openOn(connection, kByLastName);
        // Aaron sorts first but joins own at its end and becomes current at position 3; a requery
        // would place it among the others.
        addTenant(*own, "3", "Aaron");
        QCOMPARE(own->text("TenantLastName"), QStringLiteral("Aaron"));
        QCOMPARE(own->absolutePosition(), 3);
        QCOMPARE(column(*own, "TenantLastName"), (QStringList{"Adams", "Baker", "Aaron"}));
    }

    void findSearchesForwardFromTheCurrentRow()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto table = openOn(connection, "TenantTable", Kind::Table);
        addTenant(*table, "1", "Carter", "", "S7");
        addTenant(*table, "2", "Adams", "", "S1");
        addTenant(*table, "3", "Baker", "", "S7");

        auto rs = openOn(connection, kByLastName);
        // Stalls by name order are Adams S1, Baker S7, Carter S7. From Adams the find stops on
        // Baker; repeated, it stays on Baker, since the search includes the current row; after
        // moveNext it finds Carter at position 3.
        rs->find("TenantPrimaryParkStallNo = #S7#");
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Baker"));
        rs->find("TenantPrimaryParkStallNo = #S7#"); // the current row counts
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Baker"));
        rs->moveNext();
        rs->find("TenantPrimaryParkStallNo = #S7#");
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Carter"));
        QCOMPARE(rs->absolutePosition(), 3);
        rs->moveNext();
        // From eof a find fails; after the requery a find starts at the first row again, and a
        // find with no match leaves eof but not bof.
        QCOMPARE(errorOf([&] { rs->find("TenantPrimaryParkStallNo = #S7#"); }),
                 sk::kNoCurrentRecord);
        rs->requery();
        rs->find("TenantPrimaryParkStallNo = #S1#");
        QCOMPARE(rs->absolutePosition(), 1);
        rs->find("TenantPrimaryParkStallNo = #none#");
        QVERIFY(rs->eof() && !rs->bof());
    }

    void criterionValuesMatchLiterally_data()
    {
        // Each row pairs a plate value with a decoy that a pattern match, an escaping mistake or a
        // value cut short would match; sk::criterion must build a criterion that matches only the
        // value itself.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("decoy"); // what a pattern or a cut-off value would match
        QTest::newRow("number sign") << "AB#12"
                                     << "AB";
        QTest::newRow("number signs around") << "#12#"
                                             << "12";
        QTest::newRow("criterion mark inside") << "A = #B"
                                               << "A";
        QTest::newRow("apostrophe") << "O'NEIL"
                                    << "O";
        QTest::newRow("double quote") << "X\"Y"
                                      << "X";
        QTest::newRow("percent") << "A%"
                                 << "AB";
        QTest::newRow("underscore") << "A_C"
                                    << "ABC";
        QTest::newRow("backslash") << "A\\B"
                                   << "A\\\\B";
        QTest::newRow("star and question") << "A*?"
                                           << "AXY";
        QTest::newRow("brackets") << "[A-Z]"
                                  << "Q";
        QTest::newRow("sql") << "1' OR '1'='1"
                             << "1";
        QTest::newRow("unicode") << QString::fromUtf8("ÅSA-ÖL ✓ 😀") << QString::fromUtf8("ÅSA");
        QTest::newRow("trailing blank") << "ABC "
                                        << "ABC";
        // Blanks count: an empty value must not match a single blank.
        QTest::newRow("empty") << ""
                               << " ";
        // The case-insensitive comparison of the engine stops at a NUL character.
        QTest::newRow("NUL inside")
            << QString::fromUtf16(u"A\0B", 3) << QString::fromUtf16(u"A\0C", 3);
        // The two texts differ only after a NUL, so a comparison that stopped at the NUL would
        // take them as equal.
        QTest::newRow("control characters")
            << QString::fromUtf16(u"\t\n\r\x1b\0x", 6) << QString::fromUtf16(u"\t\n\r\x1b\0y", 6);
        QTest::newRow("nul first")
            << QString(QChar(0)) + QStringLiteral("B") << QString(QChar(0)) + QStringLiteral("C");
        // A value without a NUL is compared by the index alone: a stored NUL must still differ.
        QTest::newRow("NUL only stored") << QStringLiteral("A1B") << QString::fromUtf16(u"A\0B", 3);
        QTest::newRow("NUL only stored, letter case")
            << QStringLiteral("ab") << QString::fromUtf16(u"A\0", 2);
    }
    void criterionValuesMatchLiterally()
    {
        QFETCH(QString, value);
        QFETCH(QString, decoy);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto table = openOn(connection, "TenantTable", Kind::Table);
        // On a server, a text holding a NUL is refused by the add with kInvalidArgument, and
        // cancelUpdate drops the pending row, leaving the table empty.
        if (sk::test::testOnServer() && (value.contains(QChar(0)) || decoy.contains(QChar(0)))) {
            // The server stores no NUL: such a text is refused, never cut short there.
            QCOMPARE(errorOf([&] {
                         addTenant(*table, "1", "Nul", value.contains(QChar(0)) ? value : decoy);
                     }),
                     sk::kInvalidArgument);
            table->cancelUpdate();
            QCOMPARE(table->recordCount(), 0);
            return;
        }
        // In name order the rows are Decoy, Wanted, Zz, so a criterion that matched too widely
        // would stop on Decoy, or would keep Zz in the filter.
        addTenant(*table, "1", "Decoy", decoy);
        addTenant(*table, "2", "Wanted", value);
        addTenant(*table, "3", "Zz", decoy + "x");

        auto rs = openOn(connection, kByLastName);
        rs->find(sk::criterion("TenantPrimaryParkVehPlateNo", value));
        QVERIFY(!rs->eof());
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Wanted"));
        QCOMPARE(rs->text("TenantPrimaryParkVehPlateNo"), value);

        // The same criterion as a filter must leave exactly the one row.
        rs->setFilter(sk::criterion("TenantPrimaryParkVehPlateNo", value));
        QCOMPARE(column(*rs, "TenantLastName"), QStringList{"Wanted"});
    }

    void comparisonIgnoresLetterCase()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto table = openOn(connection, "TenantTable", Kind::Table);
        // Mixed case with accented letters: criteria written in the other case must still match,
        // beyond plain ASCII letters too. Each requery puts the next find back on the first row.
        addTenant(*table, "1", "Adams", QString::fromUtf8("ÄÖÜ-É1"), "7B");
        addTenant(*table, "2", "Baker", "abc123", QString::fromUtf8("ÆØ"));

        auto rs = openOn(connection, kByLastName);
        rs->find("TenantPrimaryParkStallNo = #7b#");
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Adams"));
        rs->requery();
        rs->find(QString::fromUtf8("TenantPrimaryParkVehPlateNo = #äöü-é1#"));
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Adams"));
        rs->requery();
        rs->find(QString::fromUtf8("TenantPrimaryParkStallNo = #æø#"));
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Baker"));
        rs->setFilter("TenantPrimaryParkVehPlateNo = #ABC123#");
        QCOMPARE(column(*rs, "TenantLastName"), QStringList{"Baker"});
        // Field names are not case-sensitive either.
        rs->setFilter("tenantprimaryparkvehplateno = #Abc123#");
        QCOMPARE(rs->recordCount(), 1);
    }

    void filterLeavesOnlyMatchesInOrder()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto visits = openOn(connection, "VisitorParking", Kind::Table);
        // Each visit gets the same time and is saved at once by update.
        auto visit = [&](QDate date, const QString& plate, const QString& ticket) {
            visits->addNew();
            visits->setValue("VisitorParkingDate", date);
            visits->setValue("VisitorParkingTime", QTime(9, 30));
            visits->setValue("VisitorParkingVehPlateNo", plate);
            visits->setValue("VisitorCitationIssued", ticket);
            visits->update();
        };
        // Entered out of order, the three ABC visits read 2003-12-31, 2004-01-02, 2004-03-05 by
        // date, and the XYZ visit shares a date with one of them.
        visit(QDate(2004, 3, 5), "ABC", "No");
        visit(QDate(2003, 12, 31), "ABC", "Yes");
        visit(QDate(2004, 1, 2), "XYZ", "No");
        visit(QDate(2004, 1, 2), "ABC", "No");

        auto rs = openOn(connection, "Select * FROM VisitorParking ORDER BY VisitorParkingDate");
        // setFilter stands on the first match, position 1 of 3, and keeps the source's date order.
        rs->setFilter("VisitorParkingVehPlateNo = #ABC#");
        QCOMPARE(rs->absolutePosition(), 1);
        QCOMPARE(rs->recordCount(), 3);
        QStringList dates;
        while (!rs->eof()) {
            dates.append(rs->value("VisitorParkingDate").toDate().toString(Qt::ISODate));
            rs->moveNext();
        }
        QCOMPARE(dates, (QStringList{"2003-12-31", "2004-01-02", "2004-03-05"}));

        // No match leaves both bof and eof with count 0; an empty filter restores all four rows
        // and returns to the first.
        rs->setFilter("VisitorParkingVehPlateNo = #NONE#");
        QVERIFY(rs->bof() && rs->eof());
        QCOMPARE(rs->recordCount(), 0);
        rs->setFilter(QString());
        QCOMPARE(rs->recordCount(), 4);
        QCOMPARE(rs->absolutePosition(), 1);
    }

    void datesAndTimesAreStoredSortablyAndShownByLocale()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto rs = openOn(connection, "VisitorParking", Kind::Table);
        rs->addNew();
        rs->setValue("VisitorParkingDate", QDate(2004, 3, 5));
        rs->setValue("VisitorParkingTime", QTime(14, 7));
        rs->setValue("VisitorParkingVehPlateNo", "P1");
        rs->update();
        // value gives back a QDate and a QTime, while text gives the default display form, which
        // holds 14:07:00 or, in a 12-hour form, 2:07:00.
        QCOMPARE(rs->value("VisitorParkingDate"), QVariant(QDate(2004, 3, 5)));
        QCOMPARE(rs->value("VisitorParkingTime"), QVariant(QTime(14, 7)));
        QCOMPARE(rs->text("VisitorParkingDate"), sk::defaultDateText(QDate(2004, 3, 5)));
        QCOMPARE(rs->text("VisitorParkingTime"), sk::defaultTimeText(QTime(14, 7)));
        QVERIFY(rs->text("VisitorParkingTime").contains("14:07:00") ||
                rs->text("VisitorParkingTime").contains("2:07:00"));
        // A citation that was never set reads as the table's default, "No".
        QCOMPARE(rs->text("VisitorCitationIssued"), QStringLiteral("No")); // the default

        // Read around the recordset with select, the stored form is an ISO date and an hh:mm:ss
        // time, texts whose order matches the order of the dates and times.
        QCOMPARE(
            connection->select(
                "SELECT \"VisitorParkingDate\", \"VisitorParkingTime\" FROM \"VisitorParking\""),
            (QList<QStringList>{{"2004-03-05", "14:07:00"}}));

        // A text that is not a date, or a ticket value the table does not know, is refused.
        rs->addNew();
        // setValue refuses a date text it cannot read at once. An unknown citation value passes
        // setValue and is refused only by update: on a file the SQLite error, whose low byte is
        // SQLITE_CONSTRAINT, and on a server any error other than a duplicate key.
        QCOMPARE(errorOf([&] { rs->setValue("VisitorParkingDate", "5.3.2004"); }),
                 sk::kInvalidArgument);
        rs->setValue("VisitorCitationIssued", "Maybe");
        const long rejected = errorOf([&] { rs->update(); });
        if (sk::test::testOnServer())
            QVERIFY(rejected != 0 && rejected != sk::kDuplicateKey);
        else
            QCOMPARE(rejected & 0xff, long(SQLITE_CONSTRAINT));
        // Drops the refused new row.
        rs->cancelUpdate();
    }

    void fieldsWithoutValueReadAsEmptyText()
    {
        SK_DATA_FILE_ONLY("a file of another tool");
        // Another tool may have left nulls in a table of its own making.
        sk::test::TestEnv env;
        // Plain SQLite tables with no defaults or constraints can hold NULLs; they carry just the
        // required fields, so openDatabase accepts them.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(env.databasePath().toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TABLE TenantTable (TenantSuiteNo TEXT, TenantLastName TEXT);"
                              "CREATE TABLE VisitorParking (VisitorParkingDate DATE,"
                              " VisitorParkingTime TIME);"
                              "INSERT INTO TenantTable VALUES ('1', NULL);"
                              "INSERT INTO VisitorParking VALUES (NULL, NULL);",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        auto connection = openDatabase(env);
        auto tenants = openOn(connection, kByLastName);
        QCOMPARE(tenants->text("TenantLastName"), QString(""));
        // NULL reads as empty text, but value stays a null QVariant, so the two can still be told
        // apart.
        QVERIFY(tenants->value("TenantLastName").isNull());
        auto visits = openOn(connection, "VisitorParking", Kind::Table);
        QCOMPARE(visits->text("VisitorParkingDate"), QString(""));
        QCOMPARE(visits->text("VisitorParkingTime"), QString(""));
    }

    void badCriteriaSourcesAndFieldsAreErrors()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto table = openOn(connection, "TenantTable", Kind::Table);
        addTenant(*table, "1", "Adams");
        auto rs = openOn(connection, kByLastName);
        // An unknown field gives kUnknownField. A value not enclosed in # on both sides, or a
        // criterion with no comparison, gives kInvalidArgument. None of these calls starts an
        // edit.
        QCOMPARE(errorOf([&] { rs->find("NoSuchField = #1#"); }), sk::kUnknownField);
        QCOMPARE(errorOf([&] { rs->find("TenantSuiteNo = 1"); }), sk::kInvalidArgument);
        QCOMPARE(errorOf([&] { rs->find("TenantSuiteNo = #1"); }), sk::kInvalidArgument);
        QCOMPARE(errorOf([&] { rs->setFilter("TenantSuiteNo"); }), sk::kInvalidArgument);
        QCOMPARE(errorOf([&] { rs->text("Nope"); }), sk::kUnknownField);
        QCOMPARE(errorOf([&] { rs->setValue("Nope", "x"); }), sk::kUnknownField);
        QVERIFY(!rs->editInProgress());

        Recordset other;
        // Each of these is refused as a text source: a column list, a WHERE, an unknown field or
        // table, a second statement, and a bare table name given as text.
        const QStringList badSources = {
            "SELECT TenantSuiteNo FROM TenantTable",
            "SELECT * FROM TenantTable WHERE 1",
            "SELECT * FROM TenantTable ORDER BY Nope",
            "SELECT * FROM Nope",
            "SELECT * FROM TenantTable; DROP TABLE TenantTable",
            "TenantTable",
        };
        for (const QString& source : badSources)
            QVERIFY2(errorOf([&] { other.open(source, connection, Kind::Text); }) != 0,
                     qPrintable(source));
        // As Table kind, an unknown table gives kInvalidArgument.
        QCOMPARE(errorOf([&] { other.open("Nope", connection, Kind::Table); }),
                 sk::kInvalidArgument);
        QVERIFY(!other.isOpen());
        // The DROP in a refused source never ran: the table still holds its row.
        QCOMPARE(column(*openOn(connection, kByLastName), "TenantSuiteNo"), QStringList{"1"});
    }

    void editsAreSavedOrDiscarded()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto table = openOn(connection, "TenantTable", Kind::Table);
        addTenant(*table, "1", "Adams");
        addTenant(*table, "2", "Baker");

        auto rs = openOn(connection, kByLastName);
        // setValue on the current row starts the edit by itself, and text already reads the value
        // that has not been saved.
        rs->setValue("TenantLastName", "Zed");
        QVERIFY(rs->editInProgress());
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Zed"));
        rs->update();
        // The row keeps its place until the next requery.
        QCOMPARE(rs->absolutePosition(), 1);
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Zed"));
        rs->setValue("TenantLastName", "Unsaved");
        rs->moveNext(); // a move discards the unsaved edit
        QVERIFY(!rs->editInProgress());
        rs->requery();
        // The requery sorts the renamed row again: Baker, then Zed.
        QCOMPARE(column(*rs, "TenantLastName"), (QStringList{"Baker", "Zed"}));

        // A record begun and not saved is gone with the recordset.
        auto adder = openOn(connection, "TenantTable", Kind::Table);
        adder->addNew();
        adder->setValue("TenantSuiteNo", "3");
        // Dropping the recordset in the middle of an add saves nothing, so the count stays 2.
        adder.reset();
        rs->requery();
        QCOMPARE(rs->recordCount(), 2);
    }

    // Until a move needs the listing, finds, counts and positions are answered by queries
    // of their own; they must give what the listing gives, whatever the order, letter
    // case, gaps, ties and filters.
    void unlistedAnswersAgreeWithTheListing()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto table = openOn(connection, "TenantTable", Kind::Table);
        // A fixed seed gives the same data every run: 60 tenants drawn from nine names that differ
        // in case and in Ö/ø, plates P0 to P7 and stalls S0 to S4.
        QRandomGenerator random(20240607);
        const QStringList names = {"adams",
                                   "Adams",
                                   "ADAMS",
                                   "baker",
                                   "Carter",
                                   "carter",
                                   "Zed",
                                   QString::fromUtf8("Ölund"),
                                   QString::fromUtf8("ølund")};
        for (int i = 0; i < 60; ++i)
            addTenant(*table, QString::number(i), names[random.bounded(int(names.size()))],
                      "P" + QString::number(random.bounded(8)),
                      "S" + QString::number(random.bounded(5)));
        auto visits = openOn(connection, "VisitorParking", Kind::Table);
        for (int i = 0; i < 40; ++i) {
            visits->addNew();
            visits->setValue("VisitorParkingDate", QDate(2004, 1, 1).addDays(random.bounded(9)));
            visits->setValue("TenantSuiteNo", QString::number(random.bounded(4)));
            visits->setValue("VisitorParkingVehPlateNo", random.bounded(2) ? "abc" : "ABC");
            visits->update();
        }
        // Deleting three suites and two visits by row key leaves gaps, so answers cannot count on
        // keys that follow one another.
        connection->execute(
            "DELETE FROM \"TenantTable\" WHERE \"TenantSuiteNo\" IN ('0','17','42')");
        connection->execute(QStringLiteral("DELETE FROM \"VisitorParking\" WHERE %1 IN (1, 9)")
                                .arg(connection->dialect().rowKey()));

        // A move lists the keys; moving back leaves the same current row as a fresh open.
        auto listedTwin = [&](const QString& source, Kind kind, const QString& filter) {
            auto rs = openOn(connection, source, kind);
            if (!filter.isEmpty())
                rs->setFilter(filter);
            // moveNext makes the recordset list its keys, and moveFirst puts it back where a fresh
            // open stands.
            rs->moveNext();
            rs->moveFirst();
            return rs;
        };
        auto unlisted = [&](const QString& source, Kind kind, const QString& filter) {
            auto rs = openOn(connection, source, kind);
            if (!filter.isEmpty()) {
                rs->setFilter(filter);
                rs->requery(); // the filter stays, the listing goes
            }
            return rs;
        };
        // Compares bof, eof, count and position, and the field's text when both stand on a row.
        auto same = [](Recordset& a, Recordset& b, const QString& field) {
            QCOMPARE(a.bof(), b.bof());
            QCOMPARE(a.eof(), b.eof());
            QCOMPARE(a.recordCount(), b.recordCount());
            QCOMPARE(a.absolutePosition(), b.absolutePosition());
            if (!a.eof() && !a.bof())
                QCOMPARE(a.text(field), b.text(field));
        };

        const struct {
            QString source;
            Kind kind;
            QString filter;
            QString field; // found by, and compared
        } cases[] = {
            {kByLastName, Kind::Text, {}, "TenantPrimaryParkVehPlateNo"},
            {kByLastName, Kind::Text, {}, "TenantPrimaryParkStallNo"},
            {"SELECT * FROM TenantTable ORDER BY TenantSuiteNo",
             Kind::Text,
             {},
             "TenantPrimaryParkStallNo"},
            {"TenantTable", Kind::Table, {}, "TenantPrimaryParkVehPlateNo"},
            {"Select * FROM VisitorParking ORDER BY VisitorParkingDate", Kind::Text,
             "VisitorParkingVehPlateNo = #Abc#", "TenantSuiteNo"},
            {"VisitorParking", Kind::Table, "VisitorParkingVehPlateNo = #ABC#", "TenantSuiteNo"},
        };
        int found = 0;
        for (const auto& c : cases) {
            // Suites are bare numbers, plates start with P, stalls with S. Values run 0 to 8, so
            // P8 and S5 to S8 never match and test the no-match path as well.
            const QString prefix = c.field.startsWith("TenantSuite") ? QString()
                                   : c.field.contains("Plate")       ? QStringLiteral("P")
                                                                     : QStringLiteral("S");
            for (int value = 0; value <= 8; ++value) {
                const QString criterion = sk::criterion(c.field, prefix + QString::number(value));
                // A fresh pair for each value, so every find starts from the first row.
                auto a = unlisted(c.source, c.kind, c.filter);
                auto b = listedTwin(c.source, c.kind, c.filter);
                same(*a, *b, c.field);
                a->find(criterion);
                b->find(criterion);
                same(*a, *b, c.field);
                // Counts the finds that hit, to show the comparisons did not all end at eof.
                found += a->eof() ? 0 : 1;
            }
            auto a = unlisted(c.source, c.kind, c.filter);
            auto b = listedTwin(c.source, c.kind, c.filter);
            // Also compares moveLast and moveFirst on an unlisted and a listed recordset.
            a->moveLast();
            b->moveLast();
            same(*a, *b, c.field);
            a->moveFirst();
            b->moveFirst();
            same(*a, *b, c.field);
        }
        // With found above 20, enough finds landed on a row for the comparisons to mean something.
        QVERIFY(found > 20);
    }

    // Moves, finds, deletes and adds in sequence, unlisted and listed alike, ending on a row,
    // a gap left by a delete, before the first or past the last row, or with no rows left.
    // Steps: F L N P first, last, next, previous; D delete; R requery; ?Name find by last
    // name; +Name add; =Name rename the current row. A step ending in ! must fail with 3021.
    void movesFindsAndDeletesInSequence_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("state"); // bof eof position last-name count; - unreadable

        // Tenants Adams, Baker and Carter, entered out of order; the opened recordset stands on
        // Adams, 1 of 3.
        QTest::newRow("opened") << ""
                                << "0 0 1 Adams 3";
        QTest::newRow("last") << "L"
                              << "0 0 3 Carter 3";
        QTest::newRow("past the end") << "L N N!"
                                      << "0 1 -1 - 3";
        QTest::newRow("back from the end") << "L N P"
                                           << "0 0 3 Carter 3";
        QTest::newRow("before the first") << "P P!"
                                          << "1 0 -1 - 3";
        QTest::newRow("back from before the first") << "P N"
                                                    << "0 0 1 Adams 3";
        // Deleting in a gap fails because there is no current row, though neither bof nor eof is
        // set and the count has already dropped to 2.
        QTest::newRow("gap") << "N D D!"
                             << "0 0 -1 - 2";
        QTest::newRow("next after a gap") << "N D N"
                                          << "0 0 2 Carter 2";
        QTest::newRow("previous after a gap") << "N D P"
                                              << "0 0 1 Adams 2";
        QTest::newRow("gap at the end, next") << "L D N"
                                              << "0 1 -1 - 2";
        QTest::newRow("gap at the end, previous") << "L D P"
                                                  << "0 0 2 Baker 2";
        // Deleting the first row and moving back goes before the first row: bof, position -1.
        QTest::newRow("gap at the start, previous") << "D P"
                                                    << "1 0 -1 - 2";
        QTest::newRow("gap at the start, next") << "D N"
                                                << "0 0 1 Baker 2";
        // After three deletes the first move from the last gap succeeds and sets both bof and eof
        // with count 0; only the moves after it fail.
        QTest::newRow("all deleted") << "D N D N D N N! P!"
                                     << "1 1 -1 - 0";
        QTest::newRow("all deleted, back") << "D N D N D P"
                                           << "1 1 -1 - 0";
        QTest::newRow("first after a gap") << "N D F"
                                           << "0 0 1 Adams 2";
        QTest::newRow("last after a gap") << "N D L"
                                          << "0 0 2 Carter 2";
        QTest::newRow("find from a gap") << "N D ?Carter"
                                         << "0 0 2 Carter 2";
        // A find from a gap searches forward only, so Adams, behind it, is not found and the find
        // ends at eof.
        QTest::newRow("find from a gap looks forward only") << "N D ?Adams"
                                                            << "0 1 -1 - 2";
        // From a gap at the end the find fails and the recordset stays in the gap, unlike a find
        // from a gap in the middle.
        QTest::newRow("find from a gap at the end") << "L D ?Adams!"
                                                    << "0 0 -1 - 2";
        QTest::newRow("requery after a gap") << "N D R"
                                             << "0 0 1 Adams 2";
        QTest::newRow("find") << "?Baker"
                              << "0 0 2 Baker 3";
        QTest::newRow("find counts the current row") << "?Baker ?Baker"
                                                     << "0 0 2 Baker 3";
        // Adams lies behind Baker, so the second find ends at eof.
        QTest::newRow("find looks forward only") << "?Baker ?Adams"
                                                 << "0 1 -1 - 3";
        QTest::newRow("find from the last row") << "L ?Adams"
                                                << "0 1 -1 - 3";
        QTest::newRow("find, listed") << "N ?Baker"
                                      << "0 0 2 Baker 3";
        QTest::newRow("no match") << "?Nobody N!"
                                  << "0 1 -1 - 3";
        QTest::newRow("back from no match") << "?Nobody P"
                                            << "0 0 3 Carter 3";
        QTest::newRow("requery after no match") << "?Nobody R ?Carter"
                                                << "0 0 3 Carter 3";
        // Aaron sorts first but joins at the end, position 4, until a requery places it first.
        QTest::newRow("added") << "+Aaron"
                               << "0 0 4 Aaron 4";
        QTest::newRow("added, first") << "+Aaron F"
                                      << "0 0 1 Adams 4";
        QTest::newRow("added, last") << "+Aaron L"
                                     << "0 0 4 Aaron 4";
        QTest::newRow("added, previous") << "+Aaron P"
                                         << "0 0 3 Carter 4";
        QTest::newRow("added when listed, previous") << "N +Aaron P"
                                                     << "0 0 3 Carter 4";
        QTest::newRow("added, found from itself") << "+Aaron ?Aaron"
                                                  << "0 0 4 Aaron 4";
        QTest::newRow("added, found from the first") << "+Aaron F ?Aaron"
                                                     << "0 0 4 Aaron 4";
        // After the added row is deleted, moving back reaches Carter and the count returns to 3.
        QTest::newRow("added, deleted") << "+Aaron D P"
                                        << "0 0 3 Carter 3";
        QTest::newRow("added, requeried among the others") << "+Aaron R"
                                                           << "0 0 1 Aaron 4";
        // A renamed row keeps its position until a requery.
        QTest::newRow("renamed keeps its place") << "N =Zed"
                                                 << "0 0 2 Zed 3";
        // Adams renamed to Zed stays at position 1, so the next move reaches Baker at 2.
        QTest::newRow("renamed, then next") << "=Zed N"
                                            << "0 0 2 Baker 3";
        // Saving a rename in a gap fails with kNoCurrentRecord.
        QTest::newRow("rename in a gap") << "N D =Zed!"
                                         << "0 0 -1 - 2";
    }
    void movesFindsAndDeletesInSequence()
    {
        QFETCH(QString, steps);
        QFETCH(QString, state);
        sk::test::TestEnv env;
        auto rs = openOn(withTenants(env, {"Carter", "Adams", "Baker"}), kByLastName);
        // Steps are split on blanks; a trailing ! marks an expected kNoCurrentRecord and is
        // removed before the step runs, and name is whatever follows the first letter.
        for (QString step : steps.split(' ', Qt::SkipEmptyParts)) {
            const bool fails = step.endsWith('!');
            if (fails)
                step.chop(1);
            const QString name = step.mid(1);
            const long error = errorOf([&] {
                // Each branch returns from the lambda, so exactly one call runs; a letter that is
                // not handled falls through to QFAIL.
                switch (step[0].toLatin1()) {
                case 'F':
                    return rs->moveFirst();
                case 'L':
                    return rs->moveLast();
                case 'N':
                    return rs->moveNext();
                case 'P':
                    return rs->movePrevious();
                case 'D':
                    return rs->deleteCurrent();
                case 'R':
                    return rs->requery();
                case '?':
                    return rs->find(sk::criterion("TenantLastName", name));
                case '+':
                    return addTenant(*rs, name, name);
                case '=':
                    rs->setValue("TenantLastName", name);
                    return rs->update();
                }
                QFAIL(qPrintable("unknown step " + step));
            });
            QVERIFY2(error == (fails ? sk::kNoCurrentRecord : 0), qPrintable(step));
        }
        // A read that fails with anything but kNoCurrentRecord fails the test; otherwise the state
        // is built in the same form as the data's.
        const long unreadable = errorOf([&] { rs->text("TenantLastName"); });
        const QString current = unreadable ? QStringLiteral("-") : rs->text("TenantLastName");
        QCOMPARE(unreadable == 0 || unreadable == sk::kNoCurrentRecord, true);
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(int(rs->bof()))
                     .arg(int(rs->eof()))
                     .arg(rs->absolutePosition())
                     .arg(current)
                     .arg(rs->recordCount()),
                 state);
    }

    // A row another program deleted while the recordset stood on it: an edit must fail as
    // on a deleted row, and never land on another tenant.
    void anEditOfARowDeletedMeanwhileChangesNoOtherRow_data()
    {
        QTest::addColumn<QString>("reach"); // how the recordset came to the row
        QTest::addColumn<QString>("victim");
        QTest::newRow("found, not listed") << "find"
                                           << "Baker";
        QTest::newRow("moved to, listed") << "next"
                                          << "Baker";
        QTest::newRow("added, not listed") << "add"
                                           << "Aaron";
        QTest::newRow("last, not listed") << "last"
                                          << "Carter";
    }
    void anEditOfARowDeletedMeanwhileChangesNoOtherRow()
    {
        QFETCH(QString, reach);
        QFETCH(QString, victim);
        sk::test::TestEnv env;
        auto rs = openOn(withTenants(env, {"Adams", "Baker", "Carter"}), kByLastName);
        // The four ways leave the recordset found and unlisted, moved and listed, standing on its
        // own new row, or moved last without listing; in each case the update must find the row
        // gone.
        if (reach == "find")
            rs->find(sk::criterion("TenantLastName", victim));
        else if (reach == "next")
            rs->moveNext();
        else if (reach == "add")
            addTenant(*rs, victim, victim);
        else
            rs->moveLast();
        QCOMPARE(rs->text("TenantLastName"), victim);

        auto other = openDatabase(env);
        // Another connection deletes the row by last name through a bound parameter and is closed
        // before the edit.
        other->execute("DELETE FROM \"TenantTable\" WHERE \"TenantLastName\" = ?1", {victim});
        other->close();

        rs->setValue("TenantLastName", "Edited");
        QCOMPARE(errorOf([&] { rs->update(); }), sk::kNoCurrentRecord);
        // Clears the refused edit.
        rs->cancelUpdate();

        QStringList expected{"Adams", "Baker", "Carter"};
        expected.removeAll(victim);
        // A fresh connection reads the other two rows unchanged.
        QCOMPARE(column(*openOn(openDatabase(env), kByLastName), "TenantLastName"), expected);
    }

    // More rows than a server reads at once, paged both ways, with writes in between: every
    // row reads as stored at that moment, never as a neighbour or an earlier read had it.
    void pagingThroughManyRowsReadsEachRowAsStored()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        const int count = 700;
        {
            // All 700 adds run in one write transaction, saved by a single commit.
            sk::WriteTransaction writing(connection);
            auto table = openOn(connection, "TenantTable", Kind::Table);
            // Suite i gets name N(700-i), four digits with leading zeros, so in name order index i
            // reads nameAt(i) with suite 699-i; for example, index 0 is N0001 with suite 699.
            for (int i = 0; i < count; ++i) // stored in reverse of the order read
                addTenant(*table, QString::number(i),
                          QStringLiteral("N%1").arg(count - i, 4, 10, QChar(u'0')));
            writing.commit();
        }
        auto rs = openOn(connection, kByLastName);
        auto nameAt = [](int i) { return QStringLiteral("N%1").arg(i + 1, 4, 10, QChar(u'0')); };
        QStringList wrong;
        rs->moveFirst();
        // Collects each wrong index instead of stopping at the first one, and reports them all
        // together.
        for (int i = 0; i < count; ++i, rs->moveNext()) {
            if (rs->text("TenantLastName") != nameAt(i) ||
                rs->text("TenantSuiteNo") != QString::number(count - 1 - i))
                wrong.append(QString::number(i));
        }
        QVERIFY(rs->eof());
        rs->moveLast();
        // Walks back from the last row and checks each name again.
        for (int i = count - 1; i >= 0; --i, rs->movePrevious()) {
            if (rs->text("TenantLastName") != nameAt(i))
                wrong.append(QString::number(i));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u',')));

        // Edited through the recordset: read back as saved, and its neighbours as they were.
        rs->moveFirst();
        // 300 moves from the first row reach index 300, N0301; the row after it, N0302, has no
        // first name.
        for (int i = 0; i < 300; ++i)
            rs->moveNext();
        rs->setValue("TenantFirstName", "Edited");
        rs->update();
        QCOMPARE(rs->text("TenantFirstName"), QStringLiteral("Edited"));
        rs->moveNext();
        QCOMPARE(rs->text("TenantFirstName"), QString());
        QCOMPARE(rs->text("TenantLastName"), nameAt(301));
        // Changed by another connection: a requery reads it afresh.
        auto other = openDatabase(env);
        // Another connection sets the first name of nameAt(302), N0303; after the requery, 302
        // moves reach it and read the new value.
        other->execute("UPDATE \"TenantTable\" SET \"TenantFirstName\" = 'Other' WHERE "
                       "\"TenantLastName\" = ?1",
                       {nameAt(302)});
        rs->requery();
        for (int i = 0; i < 302; ++i)
            rs->moveNext();
        QCOMPARE(rs->text("TenantLastName"), nameAt(302));
        QCOMPARE(rs->text("TenantFirstName"), QStringLiteral("Other"));
    }

    void rowsAddedByTheRecordsetAreFoundAfterTheOthers()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        auto table = openOn(connection, "TenantTable", Kind::Table);
        // Baker and Carter exist when rs opens; Aaron and Abbot are added through rs and follow
        // them, so the order is Baker, Carter, Aaron, Abbot, positions 1 to 4, though both added
        // names sort first.
        addTenant(*table, "1", "Baker", "SHARED");
        addTenant(*table, "2", "Carter", "OTHER");

        auto rs = openOn(connection, kByLastName);
        addTenant(*rs, "3", "Aaron", "SHARED");
        addTenant(*rs, "4", "Abbot", "OWN");
        rs->moveFirst(); // not listed yet: the first of the rows present when it opened
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Baker"));
        QCOMPARE(rs->recordCount(), 4);
        rs->find("TenantPrimaryParkVehPlateNo = #OWN#");
        QCOMPARE(rs->text("TenantSuiteNo"), QStringLiteral("4"));
        QCOMPARE(rs->absolutePosition(), 4);
        rs->moveFirst();
        // Baker and Aaron share a plate; Baker is found first because rows present at the opening
        // come before added ones.
        rs->find("TenantPrimaryParkVehPlateNo = #SHARED#"); // the older row comes first
        QCOMPARE(rs->text("TenantSuiteNo"), QStringLiteral("1"));
        QCOMPARE(rs->absolutePosition(), 1);
        rs->moveLast();
        QCOMPARE(rs->text("TenantSuiteNo"), QStringLiteral("4"));
        QCOMPARE(rs->absolutePosition(), 4);
        // Listed, the recordset keeps the same order: Aaron, suite 3, at position 3.
        rs->movePrevious(); // now listed
        QCOMPARE(rs->text("TenantSuiteNo"), QStringLiteral("3"));
        QCOMPARE(rs->absolutePosition(), 3);
    }

    // A recordset opened inside a reading holds the rows that reading sees, however late
    // it first reads them: on a server the last key comes with its first answer, or is asked
    // for as the reading ends. An answer read inside a reading is not taken for one outside.
    void rowsAreThoseOfTheReadingItOpenedIn_data()
    {
        QTest::addColumn<bool>("readInside"); // the count and the first row, in the reading
        QTest::addColumn<QString>("change");  // by another desk: +Name adds, -Name deletes
        QTest::addColumn<bool>("changeInside");
        QTest::addColumn<int>("count"); // after the reading
        QTest::addColumn<QString>("first");
        QTest::newRow("added after, nothing read inside")
            << false << "+Aaron" << false << 2 << "Adams";
        QTest::newRow("added after, read inside") << true << "+Aaron" << false << 2 << "Adams";
        QTest::newRow("added during") << false << "+Aaron" << true << 2 << "Adams";
        QTest::newRow("deleted after, counted inside") << true << "-Adams" << false << 1 << "Baker";
        QTest::newRow("deleted during, counted inside") << true << "-Adams" << true << 1 << "Baker";
    }
    void rowsAreThoseOfTheReadingItOpenedIn()
    {
        QFETCH(bool, readInside);
        QFETCH(QString, change);
        QFETCH(bool, changeInside);
        QFETCH(int, count);
        QFETCH(QString, first);
        // On a file the reading's lock keeps another connection from writing, as the skip message
        // says.
        if (changeInside && !sk::test::testOnServer())
            QSKIP("a data file takes no write while it is being read");
        sk::test::TestEnv env;
        auto connection = withTenants(env, {"Adams", "Baker"});
        // desk is a second connection that makes the change from outside.
        auto desk = openDatabase(env);
        auto changeElsewhere = [&] {
            if (change.startsWith(u'+'))
                addTenant(*openOn(desk, "TenantTable", Kind::Table), change.mid(1), change.mid(1));
            else
                desk->execute("DELETE FROM \"TenantTable\" WHERE \"TenantLastName\" = ?1",
                              {change.mid(1)});
        };
        std::shared_ptr<Recordset> rs;
        {
            sk::ReadTransaction reading(connection);
            // Opened inside the reading, before the select that takes the reading's view.
            rs = openOn(connection, kByLastName);
            // The reading's view is taken by its first statement.
            connection->select("SELECT count(*) FROM \"VisitorParking\"");
            if (changeInside)
                changeElsewhere();
            if (readInside) {
                QCOMPARE(rs->recordCount(), 2);
                QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Adams"));
            }
        }
        if (!changeInside)
            changeElsewhere();
        // An added row never joins, even when nothing was read inside, but a deleted Adams drops
        // out even when it was counted inside: the count falls to 1 and Baker comes first. Baker
        // stays last and its position equals the count.
        QCOMPARE(rs->recordCount(), count);
        rs->moveFirst();
        QCOMPARE(rs->text("TenantLastName"), first);
        QCOMPARE(rs->absolutePosition(), 1);
        rs->moveLast();
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Baker"));
        QCOMPARE(rs->absolutePosition(), count);
    }

    // On a server each statement waits its turn at a busy machine: the operator's common
    // actions take a few, each answered whole.
    void serverRoundTripsPerAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<quint64>("most");
        // The reading's BEGIN with the find, the place with the count, COMMIT.
        QTest::newRow("tenant search") << "search" << quint64(3);
        QTest::newRow("first tenant shown") << "first" << quint64(2);
        QTest::newRow("search missing") << "miss" << quint64(2);
        // A reading that runs no statement must cost no round trip at all.
        QTest::newRow("a reading that reads nothing") << "nothing" << quint64(0);
        QTest::newRow("last tenant") << "last" << quint64(2);
        QTest::newRow("a found tenant saved") << "save" << quint64(3);
    }
    void serverRoundTripsPerAction()
    {
        if (!sk::test::testOnServer())
            QSKIP("a data file has no round trips");
        QFETCH(QString, action);
        QFETCH(quint64, most);
        sk::test::TestEnv env;
        QStringList names;
        // Thirty tenants named N00 to N29, each with a suite of the same name.
        for (int i = 0; i < 30; ++i)
            names.append(QStringLiteral("N%1").arg(i, 2, 10, QChar(u'0')));
        auto connection = withTenants(env, names);
        // roundTrips is a running total, so the difference measures only this action.
        const quint64 before = sk::PgConnection::roundTrips();
        if (action == "nothing") {
            sk::ReadTransaction reading(connection);
        } else if (action == "search" || action == "first" || action == "miss") {
            sk::ReadTransaction reading(connection);
            auto rs = openOn(connection, kByLastName);
            if (action == "miss") {
                rs->find(sk::criterion("TenantSuiteNo", "N99"));
                QVERIFY(rs->eof());
            } else {
                if (action == "search")
                    rs->find(sk::criterion("TenantSuiteNo", "n17"));
                // The lower-case n17 still finds N17, at position 18, since N00 is at 1.
                QCOMPARE(rs->absolutePosition(), action == "search" ? 18 : 1);
                QCOMPARE(rs->recordCount(), 30);
                QCOMPARE(rs->text("TenantLastName"), action == "search" ? "N17" : "N00");
            }
        } else if (action == "last") {
            auto rs = openOn(connection, kByLastName);
            rs->moveLast();
            QCOMPARE(rs->absolutePosition(), 30);
            QCOMPARE(rs->text("TenantLastName"), QStringLiteral("N29"));
        } else {
            auto rs = openOn(connection, kByLastName);
            rs->find(sk::criterion("TenantSuiteNo", "N05"));
            rs->setValue("TenantFirstName", QStringLiteral("Ann"));
            rs->update();
            QCOMPARE(rs->text("TenantFirstName"), QStringLiteral("Ann"));
        }
        const quint64 trips = sk::PgConnection::roundTrips() - before;
        QVERIFY2(trips <= most, qPrintable(QString::number(trips)));
        // A new recordset's find for "ann", in lower case, reaches N05 at position 6, showing the
        // save went to the found row.
        if (action == "save") {
            auto rs = openOn(connection, kByLastName);
            rs->find(sk::criterion("TenantFirstName", "ann"));
            QCOMPARE(rs->absolutePosition(), 6);
        }
    }

    // An edit that leaves the order field as it was keeps the rows where they stand without
    // listing them first; one that changes it still keeps the order of the opening.
    void savesKeepTheOrderOfTheOpening_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("order"); // the last names, first to last, after it
        QTest::newRow("order field unchanged") << "TenantFirstName"
                                               << "Zoe" << QStringList{"Adams", "Baker", "Carter"};
        QTest::newRow("order field set to what it held")
            << "TenantLastName"
            << "Baker" << QStringList{"Adams", "Baker", "Carter"};
        QTest::newRow("order field changed") << "TenantLastName"
                                             << "Aaron" << QStringList{"Adams", "Aaron", "Carter"};
        QTest::newRow("order field changed in letter case only")
            << "TenantLastName"
            << "BAKER" << QStringList{"Adams", "BAKER", "Carter"};
    }
    void savesKeepTheOrderOfTheOpening()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, order);
        sk::test::TestEnv env;
        // Entered out of order; the suite equals the name, so the find by suite "Baker" stands on
        // position 2.
        auto connection = withTenants(env, {"Carter", "Adams", "Baker"});
        auto rs = openOn(connection, kByLastName);
        rs->find(sk::criterion("TenantSuiteNo", "Baker"));
        rs->setValue(field, value);
        rs->update();
        // The saved row keeps position 2 and Carter still follows, even where the new last name
        // would sort elsewhere, because the order is the one fixed at the opening.
        QCOMPARE(rs->absolutePosition(), 2);
        rs->moveNext();
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Carter"));
        QCOMPARE(column(*rs, "TenantLastName"), order);
        // Saved again over the row as the first save left it.
        rs->moveFirst();
        rs->moveNext();
        rs->setValue("TenantComments", QStringLiteral("again"));
        rs->update();
        // A second save over that row keeps the value the first save left.
        QCOMPARE(rs->text(field), value);
    }

    void findAndFilterUseTheIndexes()
    {
        SK_DATA_FILE_ONLY("SQLite's plans");
        // Every statement the recordset runs for finds, filters, ordering, counts and
        // positions is served by an index: no statement walks a whole table in the order of
        // its rows, and only the few matches of a criterion are ever sorted.
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto connection = openDatabase(env);
        QStringList statements;
        // Every statement the connection runs is collected with its bound values expanded; the
        // text from sqlite3_expanded_sql must be freed with sqlite3_free.
        sqlite3_trace_v2(
            connection->handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) {
                char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
                static_cast<QStringList*>(context)->append(QString::fromUtf8(sql));
                sqlite3_free(sql);
                return 0;
            },
            &statements);

        auto tenants = openOn(connection, kByLastName);
        addTenant(*tenants, "1", "Adams", "P", "S");
        addTenant(*tenants, "2", "Baker", "Q", "T");
        // For each of these fields: a find that matches nothing, one that matches "2", and a
        // position, each starting after a requery.
        for (const char* field :
             {"TenantSuiteNo", "TenantPrimaryParkVehPlateNo", "TenantAltParkVehPlateNo",
              "TenantPrimaryParkStallNo", "TenantAltParkStallNo"}) {
            tenants->requery();
            tenants->find(sk::criterion(field, QString::fromUtf8("é")));
            tenants->requery();
            tenants->find(sk::criterion(field, QStringLiteral("2")));
            tenants->absolutePosition();
        }
        tenants->requery();
        tenants->moveLast();
        tenants->recordCount();
        tenants->absolutePosition();
        auto visits =
            openOn(connection, "Select * FROM VisitorParking ORDER BY VisitorParkingDate");
        visits->setFilter("VisitorParkingVehPlateNo = #ABC#");
        visits->requery();
        visits->recordCount();
        visits->setFilter(QString());
        visits->recordCount();

        int checked = 0;
        for (const QString& sql : statements) {
            // A row read by its key, and the schema, need no checking.
            static const QRegularExpression byKey(QStringLiteral("WHERE rowid = \\d+$"));
            // Only SELECTs are checked; single-row reads by rowid and schema queries are skipped.
            if (!sql.startsWith("SELECT") || sql.contains(byKey) || sql.contains("pragma_") ||
                sql.contains("sqlite_master"))
                continue;
            sqlite3_stmt* plan = nullptr;
            // Prepares EXPLAIN QUERY PLAN for the statement; column 3 of each plan row is its
            // detail text.
            QCOMPARE(sqlite3_prepare_v2(connection->handle(),
                                        ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1,
                                        &plan, nullptr),
                     SQLITE_OK);
            QStringList details;
            while (sqlite3_step(plan) == SQLITE_ROW)
                details.append(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3))));
            sqlite3_finalize(plan);
            const QString why = sql + " -> " + details.join(" | ");
            // A SCAN step passes only when it goes through an index or is SCAN CONSTANT ROW; a
            // plain scan of a table fails.
            for (const QString& line : details)
                QVERIFY2(!line.startsWith("SCAN") || line.contains("INDEX") ||
                             line == "SCAN CONSTANT ROW",
                         qPrintable(why));
            // Only the matches of a criterion may be sorted.
            if (!sql.contains(" IN ("))
                QVERIFY2(!why.contains("TEMP B-TREE"), qPrintable(why));
            ++checked;
        }
        // At least 25 statements were checked, so the loop cannot pass on too few.
        QVERIFY2(checked >= 25, qPrintable(QString::number(checked)));
    }
};

QTEST_MAIN(TestRecordset)
#include "tst_recordset.moc"
