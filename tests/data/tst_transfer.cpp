// Export and import through the data layer, on real data files: what the files hold, the
// order, the filters, Add Tenant's rules on every imported row, all or nothing, and the round
// trip of awkward texts.
#include "TestEnv.h"
#include "TestSql.h"

#include "data/Csv.h"
#include "data/Database.h"
#include "data/EntryRules.h"
#include "data/Fields.h"
#include "data/InputHelpers.h"
#include "data/TenantImport.h"
#include "data/Transfer.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"

#include <QBuffer>
#include <QFile>

using sk::test::querySql;
namespace f = sk::fields;
namespace transfer = sk::transfer;

namespace {

// The tenants' field names in their fixed order, joined by commas: the header row of every export.
const QString kHeader = f::tenantFields().join(u',');

std::shared_ptr<sk::Connection> openConnection(const QString& connectionString)
{
    auto connection = std::make_shared<sk::Connection>();
    connection->setConnectionString(connectionString);
    // The program's schema is required before opening, as the program itself opens data.
    connection->setRequiredSchema(sk::db::requiredSchema());
    connection->open();
    return connection;
}

// The test's database, on either engine.
std::shared_ptr<sk::Connection> openData(const sk::test::TestEnv& env)
{
    return openConnection(env.connectionString());
}

// A data file.
std::shared_ptr<sk::Connection> openData(const QString& path)
{
    return openConnection(QStringLiteral("Data Source=") + path);
}

// Names as the dialect takes them, for either engine.
QString quotedNames(const QStringList& names)
{
    // For example, {"A","B"} gives "A","B" with each name in double quotes.
    return u'"' + names.join(QStringLiteral("\",\"")) + u'"';
}

// A tenant row as stored: the fields named, the others empty.
void storeTenant(sk::Connection& connection, const QMap<QString, QString>& values)
{
    QStringList row;
    QStringList parameters;
    for (const QString& field : f::tenantFields()) {
        row.append(values.value(field));
        // The placeholders are numbered from 1 in field order, ?1 to ?18, matching the values in
        // row.
        parameters.append(QStringLiteral("?%1").arg(row.size()));
    }
    connection.execute(
        connection.dialect().names(QStringLiteral("INSERT INTO \"TenantTable\" (%1) VALUES (%2)")
                                       .arg(quotedNames(f::tenantFields()), parameters.join(u','))),
        row);
}

// The values follow visitorFields, seven of them, one for each placeholder.
void storeVisit(sk::Connection& connection, const QStringList& values)
{
    connection.execute(
        connection.dialect().names(
            QStringLiteral("INSERT INTO \"VisitorParking\" (%1) VALUES (?1,?2,?3,?4,?5,?6,?7)")
                .arg(quotedNames(f::visitorFields()))),
        values);
}

// The export goes into memory. The count the writer returns is handed back through rows when a
// pointer is given.
QByteArray exported(const std::function<qint64(QIODevice&)>& write, qint64* rows = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const qint64 count = write(buffer);
    if (rows)
        *rows = count;
    return buffer.data();
}

// The records of an exported file after its header, the protection undone, one line each.
QStringList records(const QByteArray& file)
{
    const sk::csv::Table table = sk::csv::read(file);
    QStringList lines;
    // Record 0 is the header, so the data starts at 1.
    for (qsizetype i = 1; i < table.records.size(); ++i) {
        QStringList values;
        for (const QString& value : table.records[i].values)
            values.append(sk::csv::unprotect(value));
        lines.append(values.join(u'|'));
    }
    return lines;
}

// Every tenant field, ordered by suite, so two stores can be compared as whole texts.
QString tenantsQuery()
{
    return QStringLiteral("SELECT %1 FROM TenantTable ORDER BY TenantSuiteNo")
        .arg(f::tenantFields().join(u','));
}

QString visitsQuery()
{
    // The order does not depend on the order of storing, so the same visits in two stores give
    // equal texts.
    return QStringLiteral("SELECT %1 FROM VisitorParking ORDER BY VisitorParkingDate, "
                          "VisitorParkingTime, VisitorParkingVehPlateNo")
        .arg(f::visitorFields().join(u','));
}

QString allTenants(const sk::test::TestEnv& env)
{
    return env.querySql(tenantsQuery()).join(u'\n');
}

QString allVisits(const sk::test::TestEnv& env)
{
    return env.querySql(visitsQuery()).join(u'\n');
}

QString allTenants(const QString& path)
{
    return querySql(path, tenantsQuery()).join(u'\n');
}

QString allVisits(const QString& path)
{
    return querySql(path, visitsQuery()).join(u'\n');
}

// The eighteen values of a row in a file of tenants, by field.
QString csvRow(const QMap<QString, QString>& values)
{
    // A field missing from values gives an empty value, so the row always has as many values as
    // the header.
    QStringList row;
    for (const QString& field : f::tenantFields())
        row.append(values.value(field));
    return row.join(u',');
}

} // namespace

// Every test builds its own data with TestEnv and a connection to it. No state is shared between
// tests.
class TestTransfer : public QObject {
    Q_OBJECT

private slots:
    void tenantsExportInLastNameOrderAsStored()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto c = openData(env);
        storeTenant(*c, {{f::TenantSuiteNo, "3"}, {f::TenantLastName, "carter"}});
        storeTenant(*c, {{f::TenantSuiteNo, "2"},
                         {f::TenantLastName, "Baker"},
                         {f::TenantComments, "=HYPERLINK(\"x\")\r\nsecond, line"}});
        storeTenant(*c, {{f::TenantSuiteNo, "1"},
                         {f::TenantLastName, "baker"},
                         {f::TenantPhoneNo, "555-1234"}});
        storeTenant(*c, {{f::TenantSuiteNo, "4"}, {f::TenantLastName, "Adams"}});
        qint64 rows = 0;
        const QByteArray file =
            exported([&](QIODevice& out) { return transfer::exportTenants(*c, out); }, &rows);
        QCOMPARE(rows, 4);
        // There are eighteen fields, so seventeen commas. Suite and last name use one of them,
        // leaving 16 for the empty fields that follow.
        const QString empties(16, u',');
        // Ignoring letter case, ties in the order they were stored.
        QCOMPARE(file, QByteArray("\xEF\xBB\xBF") + kHeader.toUtf8() + "\r\n" +
                           QString("4,Adams" + empties +
                                   "\r\n"
                                   "2,Baker,,,,,,\"'=HYPERLINK(\"\"x\"\")\r\nsecond, line\"" +
                                   QString(10, u',') +
                                   "\r\n"
                                   "1,baker,,,,555-1234" +
                                   QString(12, u',') +
                                   "\r\n"
                                   "3,carter" +
                                   empties + "\r\n")
                               .toUtf8());
    }

    void visitsExportInDateAndTimeOrder_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QStringList>("expected"); // date time plate
        // A null date leaves that end of the range open.
        const QDate none;
        QTest::newRow("all") << none << none << ""
                             << QStringList{
                                    "2024-03-01 23:59:00 XYZ9", "2024-03-05 08:00:00 abc123",
                                    "2024-03-05 17:30:00 ABC123", "2024-03-05 17:30:00 ABC1234",
                                    "2024-03-06 00:00:00 ABC123"};
        // Both days are included, so from and to on the same day give all of that day's visits.
        QTest::newRow("days included at both ends")
            << QDate(2024, 3, 5) << QDate(2024, 3, 5) << ""
            << QStringList{"2024-03-05 08:00:00 abc123", "2024-03-05 17:30:00 ABC123",
                           "2024-03-05 17:30:00 ABC1234"};
        QTest::newRow("from only")
            << QDate(2024, 3, 6) << none << "" << QStringList{"2024-03-06 00:00:00 ABC123"};
        QTest::newRow("to only") << none << QDate(2024, 3, 4) << ""
                                 << QStringList{"2024-03-01 23:59:00 XYZ9"};
        // The plate matches ignoring case but as a whole: ABC1234 is not included.
        QTest::newRow("plate in any case, not a longer one")
            << none << none << "Abc123"
            << QStringList{"2024-03-05 08:00:00 abc123", "2024-03-05 17:30:00 ABC123",
                           "2024-03-06 00:00:00 ABC123"};
        QTest::newRow("plate and days") << QDate(2024, 3, 6) << QDate(2024, 12, 31) << "ABC123"
                                        << QStringList{"2024-03-06 00:00:00 ABC123"};
        QTest::newRow("no match") << none << none << "NOPE" << QStringList{};
    }
    void visitsExportInDateAndTimeOrder()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, plate);
        QFETCH(QStringList, expected);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto c = openData(env);
        // Stored out of order: the later time first, the later day before the earlier.
        storeVisit(*c, {"2024-03-06", "00:00:00", "", "ABC123", "", "", "No"});
        storeVisit(*c, {"2024-03-05", "17:30:00", "", "ABC123", "", "", "Yes"});
        storeVisit(*c, {"2024-03-05", "08:00:00", "", "abc123", "", "", "No"});
        storeVisit(*c, {"2024-03-05", "17:30:00", "", "ABC1234", "", "", "No"});
        storeVisit(*c, {"2024-03-01", "23:59:00", "", "XYZ9", "", "", "No"});
        // The visits are stored out of order, so a matching order in the output shows the export
        // sorts them.
        transfer::VisitFilter filter{from, to, plate};
        const QByteArray file =
            exported([&](QIODevice& out) { return transfer::exportVisits(*c, out, filter); });
        QStringList got;
        for (const QString& line : records(file)) {
            const QStringList v = line.split(u'|');
            // The fields after splitting on '|' are date, time, suite and plate, so v[3] is the
            // plate.
            got.append(v[0] + u' ' + v[1] + u' ' + v[3]);
        }
        QCOMPARE(got, expected);
    }

    // The visitor search's grid: its rows in its order (by day, then as stored), values as
    // stored, even a time another program wrote in a form of its own.
    void visitsOfARecordsetAsItListsThem()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto c = openData(env);
        storeVisit(*c, {"2024-03-05", "17:30:00", "12", "ABC123", "Red", "Ford", "Yes"});
        // A time without seconds, as another program might write it. It must come out exactly as
        // stored.
        storeVisit(*c, {"2024-03-05", "08:00", "", "ABC123", "", "", "No"});
        storeVisit(*c, {"2024-03-04", "09:00:00", "", "OTHER", "", "", "No"});
        storeVisit(*c, {"2024-03-01", "10:00:00", "", "abc123", "", "", "No"});
        sk::Recordset visits;
        // On 2024-03-05 the 17:30 visit is listed before 08:00 because it was stored first. The
        // export keeps the recordset's order rather than sorting.
        visits.open(f::AllVisitsByDate, c, sk::Recordset::CommandType::Text);
        // abc123 is in the result, so the filter matches ignoring case.
        visits.setFilter(sk::criterion(f::VisitorParkingVehPlateNo, "ABC123"));
        qint64 rows = 0;
        const QByteArray file =
            exported([&](QIODevice& out) { return transfer::exportVisits(visits, out); }, &rows);
        QCOMPARE(rows, 3);
        QCOMPARE(records(file), (QStringList{"2024-03-01|10:00:00||abc123|||No",
                                             "2024-03-05|17:30:00|12|ABC123|Red|Ford|Yes",
                                             "2024-03-05|08:00||ABC123|||No"}));

        // A filter that matches nothing still gives a file with the header line.
        visits.setFilter(sk::criterion(f::VisitorParkingVehPlateNo, "NONE"));
        const QByteArray header =
            exported([&](QIODevice& out) { return transfer::exportVisits(visits, out); });
        QCOMPARE(header,
                 QByteArray("\xEF\xBB\xBF") + f::visitorFields().join(u',').toUtf8() + "\r\n");
    }

    void writeFailureIsReported()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto c = openData(env);
        storeTenant(*c, {{f::TenantSuiteNo, "1"}, {f::TenantLastName, "Adams"}});
        QFile full(QStringLiteral("/dev/full"));
        // Writes to /dev/full fail. Unbuffered makes them fail during the export itself rather
        // than at a later flush.
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QVERIFY_THROWS_EXCEPTION(transfer::WriteError, transfer::exportTenants(*c, full));
    }

    // Each file against a data file holding suite 4B: what is stored, or the problems.
    void importRules_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<QString>(
            "stored"); // the imported rows, "suite|last|first|phone|plate|colour|year|comments"

        const QString header = kHeader + "\r\n";
        // Case rules and phone formatting are applied as in Add Tenant. A year of any four
        // characters and the comments are stored as typed.
        QTest::newRow("treated as Add Tenant treats its boxes")
            << header + csvRow({{f::TenantSuiteNo, "7a"},
                                {f::TenantLastName, "mcdonald-SMITH"},
                                {f::TenantFirstName, "ANNE marie"},
                                {f::TenantPhoneNo, "555.123.4567"},
                                {f::TenantSecurityCode, "ab 12"},
                                {f::TenantPrimaryParkVehPlateNo, "abc 123"},
                                {f::TenantPrimaryParkVehColor, "dark BLUE"},
                                {f::TenantPrimaryParkVehYear, "abcd"},
                                {f::TenantComments, " keep  as is "}})
            << false << QStringList{}
            << "7A|Mcdonald-smith|Anne Marie|555-123-4567|ABC 123|Dark Blue|abcd| keep  as is ";
        // Header names are matched ignoring case, in any order. Fields the header leaves out are
        // stored empty.
        QTest::newRow("columns in any order, letter case ignored, missing ones empty")
            << "tenantlastname,TENANTSUITENO\r\nwu,9\r\n"
            << false << QStringList{} << "9|Wu||||||";
        // Only one apostrophe is taken off each value: '''-y comes back as ''-y.
        QTest::newRow("protected values taken back")
            << "TenantSuiteNo,TenantLastName,TenantComments\r\n'=1,'+x,'''-y\r\n"
            << false << QStringList{} << "=1|+x||||||''-y";
        // Rows with no values, even as bare commas, are skipped and add no tenant.
        QTest::newRow("blank rows skipped")
            << "TenantSuiteNo,TenantLastName\r\n,\r\n\r\n1,A\r\n,\r\n"
            << false << QStringList{} << "1|A||||||";
        // A single space is a value, so the required fields count as filled.
        QTest::newRow("blanks count as filled") << "TenantSuiteNo,TenantLastName\r\n\" \",\" \"\r\n"
                                                << false << QStringList{} << " | ||||||";
        // A suite of 10 and a last name of 30 characters are the longest allowed, and the last
        // name still gets proper case. The 14-character phone is stored as written.
        QTest::newRow("longest values fit, a formatted phone as stored")
            << "TenantSuiteNo,TenantLastName,TenantPhoneNo\r\n1234567890," + QString(30, u'x') +
                   ",123-456-789012\r\n"
            << false << QStringList{}
            << "1234567890|X" + QString(29, u'x') + "||123-456-789012||||";
        QTest::newRow("header only") << header << false << QStringList{} << "";

        // Any problem refuses the whole file, and every value too long is reported on its own
        // line.
        QTest::newRow("a value too long is refused, never cut")
            << "TenantSuiteNo,TenantLastName,TenantPrimaryParkVehMake\r\n"
               "12345678901,A,x\r\n2," +
                   QString(31, u'y') + ",1234567890123456\r\n"
            << false
            << QStringList{"line 2: TenantSuiteNo is 11 characters long; its box takes at most 10",
                           "line 3: TenantLastName is 31 characters long; its box takes at most 30",
                           "line 3: TenantPrimaryParkVehMake is 16 characters long; its box takes "
                           "at most 15"}
            << "";
        // The phone rows are refused with the lengths as written: 14 and 15 characters, over the
        // box's 12.
        QTest::newRow("a phone that could not be typed")
            << "TenantSuiteNo,TenantLastName,TenantPhoneNo\r\n1,A,(555) 123-4567\r\n"
               "2,B,123-456-7890123\r\n"
            << false
            << QStringList{"line 2: TenantPhoneNo is 14 characters long; its box takes at most 12",
                           "line 3: TenantPhoneNo is 15 characters long; its box takes at most 12"}
            << "";
        QTest::newRow("model years")
            << "TenantSuiteNo,TenantLastName,TenantPrimaryParkVehYear,TenantAltParkVehYear\r\n"
               "1,A,99,19999\r\n"
            << false
            << QStringList{"line 2: TenantPrimaryParkVehYear must be empty or 4 characters long, "
                           "e.g. 1999 or 2001 (it is 2)",
                           "line 2: TenantAltParkVehYear must be empty or 4 characters long, e.g. "
                           "1999 or 2001 (it is 5)"}
            << "";
        QTest::newRow("required fields")
            << "TenantSuiteNo,TenantLastName,TenantFirstName\r\n,,Ann\r\n5,,Bo\r\n"
            << false
            << QStringList{"line 2: TenantSuiteNo is empty: every tenant needs a suite number",
                           "line 2: TenantLastName is empty: every tenant needs a last name",
                           "line 3: TenantLastName is empty: every tenant needs a last name"}
            << "";
        QTest::newRow("suite twice in the file, ignoring case")
            << "TenantSuiteNo,TenantLastName\r\n1a,A\r\n2,B\r\n1A,C\r\n"
            << false << QStringList{"line 4: suite 1A is also on line 2"} << "";
        QTest::newRow("suite already stored, ignoring case")
            << "TenantSuiteNo,TenantLastName\r\n1,A\r\n4b,B\r\n"
            << false << QStringList{"line 3: suite 4B is already stored"} << "";
        QTest::newRow("header faults")
            << "TenantSuiteNo,Floor,TenantLastName,tenantsuiteno\r\n1,2,A,1\r\n"
            << false
            << QStringList{"line 1: unknown column \"Floor\"",
                           "line 1: column tenantsuiteno appears twice"}
            << "";
        QTest::newRow("a row of the wrong width")
            << "TenantSuiteNo,TenantLastName\r\n1,A,extra\r\n2\r\n"
            << false
            << QStringList{"line 2: 3 values, but the header names 2 columns",
                           "line 3: 1 values, but the header names 2 columns"}
            << "";
        QTest::newRow("the format breaks after good rows")
            << "TenantSuiteNo,TenantLastName\r\n1,A\r\n2,\"B\r\n"
            << false << QStringList{"line 3: a quoted value is not closed"} << "";
        // Problems of every kind are collected in a single pass and listed by line.
        QTest::newRow("every problem, in line order")
            << "TenantSuiteNo,TenantLastName,TenantPrimaryParkVehYear\r\n4B,A,\r\n,B,\r\n"
               "9,C,1\r\n9,D,\"x\r\n"
            << false
            << QStringList{"line 2: suite 4B is already stored",
                           "line 3: TenantSuiteNo is empty: every tenant needs a suite number",
                           "line 4: TenantPrimaryParkVehYear must be empty or 4 characters long, "
                           "e.g. 1999 or 2001 (it is 1)",
                           "line 5: a quoted value is not closed"}
            << "";
        QTest::newRow("empty file") << "" << false
                                    << QStringList{"line 1: the file is empty: it needs a header "
                                                   "row naming the columns"}
                                    << "";
    }
    // Each file is imported twice, first as a dry run and then for real. Both runs must report the
    // same problems.
    void importRules()
    {
        QFETCH(QString, file);
        QFETCH(bool, update);
        QFETCH(QStringList, problems);
        QFETCH(QString, stored);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto c = openData(env);
        // Suite 4B is stored first, so files can collide with a stored suite.
        storeTenant(*c, {{f::TenantSuiteNo, "4B"}, {f::TenantLastName, "Stored"}});
        const QString before = allTenants(env);

        for (const bool dryRun : {true, false}) {
            const transfer::ImportOutcome outcome =
                transfer::importTenants(file.toUtf8(), c, {update, dryRun});
            QCOMPARE(outcome.problems, problems);
            QCOMPARE(outcome.stored, !dryRun && problems.isEmpty());
            // A dry run or a refused file must leave the tenants exactly as they were.
            if (dryRun || !problems.isEmpty())
                QCOMPARE(allTenants(env), before);
        }
        if (!problems.isEmpty())
            return;
        // The tenant stored in advance is left out, and rowid order is the order the import added
        // rows.
        const QStringList rows = env.querySql(
            "SELECT TenantSuiteNo, TenantLastName, TenantFirstName, TenantPhoneNo, "
            "TenantPrimaryParkVehPlateNo, TenantPrimaryParkVehColor, TenantPrimaryParkVehYear, "
            "TenantComments FROM TenantTable WHERE TenantLastName <> 'Stored' ORDER BY rowid");
        QCOMPARE(rows.join(u'\n'), stored);
    }

    void updateReplacesTheStoredTenant()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto c = openData(env);
        storeTenant(*c, {{f::TenantSuiteNo, "4b"},
                         {f::TenantLastName, "Old"},
                         {f::TenantComments, "old comment"},
                         {f::TenantPrimaryParkVehPlateNo, "OLD1"}});
        storeTenant(*c, {{f::TenantSuiteNo, "5"}, {f::TenantLastName, "Untouched"}});
        const QString untouched =
            env.querySql("SELECT * FROM TenantTable WHERE TenantSuiteNo = '5'").join(u'\n');
        // 4B matches the stored 4b ignoring case, so it is an update. Suite 6 is new, so it is an
        // addition.
        const QByteArray file = "TenantSuiteNo,TenantLastName,TenantFirstName\r\n4B,new,ann\r\n"
                                "6,added,\r\n";

        // The options are given as {update, dry run}.
        const transfer::ImportOutcome dry = transfer::importTenants(file, c, {true, true});
        QCOMPARE(dry.problems, QStringList{});
        QCOMPARE(dry.added, 1);
        QCOMPARE(dry.updated, 1);
        QVERIFY(!dry.stored);

        const transfer::ImportOutcome done = transfer::importTenants(file, c, {true, false});
        QVERIFY(done.stored);
        QCOMPARE(done.added, 1);
        QCOMPARE(done.updated, 1);
        // Every field replaced, the ones the file leaves out emptied; the same row.
        QCOMPARE(
            env.querySql("SELECT rowid, TenantSuiteNo, TenantLastName, TenantFirstName, "
                         "TenantComments, TenantPrimaryParkVehPlateNo FROM TenantTable ORDER BY "
                         "rowid"),
            (QStringList{"1|4B|New|Ann||", "2|5|Untouched|||", "3|6|Added|||"}));
        // Tenants the file does not name keep every field.
        QCOMPARE(env.querySql("SELECT * FROM TenantTable WHERE TenantSuiteNo = '5'").join(u'\n'),
                 untouched);
    }

    // A failure of the data file half-way through leaves it as it was.
    void allOrNothingWhenTheFileRefusesARow()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto c = openData(env);
        storeTenant(*c, {{f::TenantSuiteNo, "1"}, {f::TenantLastName, "Kept"}});
        // On the server the trigger compares in lower case. On the data file it compares with
        // 'BOOM', the form the import's upper-casing gives the suite.
        if (sk::test::testOnServer()) {
            c->execute("CREATE FUNCTION refuse_boom() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$BEGIN IF lower(NEW.\"TenantSuiteNo\") = 'boom' THEN "
                       "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END$$");
            c->execute("CREATE TRIGGER \"RefuseBoom\" BEFORE INSERT ON \"TenantTable\" "
                       "FOR EACH ROW EXECUTE FUNCTION refuse_boom()");
        } else {
            QCOMPARE(env.execSql("CREATE TRIGGER RefuseBoom BEFORE INSERT ON TenantTable "
                                 "WHEN NEW.TenantSuiteNo = 'BOOM' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                     QString());
        }
        QString file = "TenantSuiteNo,TenantLastName\r\n";
        // Five hundred good rows come first, so the refusal happens after many rows have already
        // been written.
        for (int i = 0; i < 500; ++i)
            file += QStringLiteral("S%1,Name\r\n").arg(i);
        file += "boom,Last\r\n";
        QVERIFY_THROWS_EXCEPTION(sk::DbError,
                                 transfer::importTenants(file.toUtf8(), c, {false, false}));
        // Only the tenant stored before the import remains.
        QCOMPARE(env.querySql("SELECT TenantSuiteNo FROM TenantTable"), QStringList{"1"});
        // The connection is usable again: nothing was left half-done on it.
        storeTenant(*c, {{f::TenantSuiteNo, "2"}, {f::TenantLastName, "After"}});
        QCOMPARE(env.querySql("SELECT count(*) FROM TenantTable"), QStringList{"2"});
    }

    void importNeedsAWritableFile()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto c = std::make_shared<sk::Connection>();
        c->setConnectionString(env.connectionString());
        // The connection is opened read-only.
        c->setReadOnly(true);
        c->open();
        const QByteArray file = "TenantSuiteNo,TenantLastName\r\n1,A\r\n";
        // A dry run needs no write access and still counts the row it would add.
        const transfer::ImportOutcome dry = transfer::importTenants(file, c, {false, true});
        QCOMPARE(dry.added, 1);
        // Storing for real must throw, and nothing may reach the table.
        QVERIFY_THROWS_EXCEPTION(sk::DbError, transfer::importTenants(file, c, {false, false}));
        QCOMPARE(env.querySql("SELECT count(*) FROM TenantTable"), QStringList{"0"});
    }

    // Texts the program may hold, exported and brought into an empty file, come back
    // identical: tenants through the import, visits through the data layer's own insert.
    void roundTrip()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        auto c = openData(env);
        // The texts include separators, quotes, characters spreadsheets read as formulas, texts
        // already protected, line breaks, right-to-left scripts, characters beyond the BMP and an
        // invisible direction mark.
        const QStringList awkward{"a, b",
                                  "say \"hi\"",
                                  "=1+2",
                                  "+1",
                                  "-1",
                                  "@x",
                                  "\tx",
                                  "\rx",
                                  "'=x",
                                  "''@y",
                                  "Élodie Müller",
                                  "שלום עולם",
                                  "مرحبا",
                                  "😀🚗",
                                  "line1\r\nline2\nline3\r",
                                  "'",
                                  " spaced ",
                                  ",",
                                  "\"",
                                  "x\u200Fy"};
        int suite = 0;
        for (const QString& text : awkward) {
            // Stored as the boxes would have left them.
            QMap<QString, QString> values;
            for (const sk::tenantrules::FieldRule& rule : sk::tenantrules::fields()) {
                // A maxLength of 0 means no limit, so the text is kept whole.
                QString value = rule.maxLength ? text.left(rule.maxLength) : text;
                // A year must be empty or four characters long, so the text is padded with zeros
                // and cut to four.
                if (rule.treatment == sk::Treatment::YearCheck)
                    value = (text + "0000").left(4);
                values.insert(rule.field, sk::applyTreatment(rule.treatment, value));
            }
            // Each tenant gets its own suite, S1 to S20, so no row is refused as a duplicate.
            values[f::TenantSuiteNo] = QStringLiteral("S%1").arg(++suite);
            // The comments field holds the text, then every awkward text joined into one long
            // value.
            values[f::TenantComments] = text + u'|' + awkward.join(QString());
            storeTenant(*c, values);
            // Each text gets its own day, 2024-01-01 to 2024-01-20. Its values are cased and cut
            // to 10 or 15 characters, and odd suites get Yes.
            storeVisit(*c, {QStringLiteral("2024-01-%1").arg(suite, 2, 10, QChar(u'0')), "12:00:00",
                            sk::toUpperCase(text.left(10)), sk::toUpperCase(text.left(10)),
                            sk::toProperCase(text.left(10)), sk::toProperCase(text.left(15)),
                            suite % 2 ? "Yes" : "No"});
        }
        const QByteArray tenants =
            exported([&](QIODevice& out) { return transfer::exportTenants(*c, out); });
        const QByteArray visits =
            exported([&](QIODevice& out) { return transfer::exportVisits(*c, out); });

        const QString emptyPath = env.programFolder() + "/Empty.mdb";
        QVERIFY(QFile::copy(SK_EMPTY_DATABASE, emptyPath));
        // The copy is made writable for its owner, so the import can store into it.
        QFile::setPermissions(emptyPath, QFile::ReadOwner | QFile::WriteOwner);
        auto empty = openData(emptyPath);
        // The default options store for real and add rows; they update nothing.
        const transfer::ImportOutcome outcome = transfer::importTenants(tenants, empty, {});
        QCOMPARE(outcome.problems, QStringList{});
        QCOMPARE(outcome.added, int(awkward.size()));

        const sk::csv::Table table = sk::csv::read(visits);
        QVERIFY(!table.problem);
        // The header lists the visitor fields in order, so column i is inserted into field i
        // below.
        QCOMPARE(table.records.constFirst().values, f::visitorFields());
        sk::Recordset insert;
        insert.open(f::VisitorParking, empty, sk::Recordset::CommandType::Table);
        for (qsizetype r = 1; r < table.records.size(); ++r) {
            insert.addNew();
            for (qsizetype i = 0; i < f::visitorFields().size(); ++i)
                insert.setValue(f::visitorFields()[i],
                                sk::csv::unprotect(table.records[r].values[i]));
            insert.update();
        }
        insert.close();

        QCOMPARE(allTenants(emptyPath), allTenants(env));
        QCOMPARE(allVisits(emptyPath), allVisits(env));
        // Characters beyond the BMP reached the visits, so the equality above does not rest on
        // values that were lost.
        QVERIFY(allVisits(emptyPath).contains("😀🚗"));
    }
};

QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"
