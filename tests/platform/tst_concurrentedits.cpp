#include "ErrorOf.h"
#include "TestEnv.h"
#include "TestPg.h"

#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/Recordset.h"

#include <functional>

using sk::Connection;
using sk::DbError;
using sk::Recordset;
using sk::test::errorOf;
using Kind = sk::Recordset::CommandType;

// Two desks on one data file: each has its own connection and recordset, as two copies of
// the program would. The other desk writes between this desk's reading of a row and its save.
namespace {

const QString kByLastName = QStringLiteral("SELECT * FROM TenantTable ORDER BY TenantLastName");
const QStringList kTenantFields{"TenantSuiteNo",
                                "TenantLastName",
                                "TenantFirstName",
                                "TenantOtherFirstName",
                                "TenantOtherLastName",
                                "TenantPhoneNo",
                                "TenantSecurityCode",
                                "TenantComments",
                                "TenantPrimaryParkStallNo",
                                "TenantPrimaryParkVehPlateNo",
                                "TenantPrimaryParkVehColor",
                                "TenantPrimaryParkVehMake",
                                "TenantPrimaryParkVehYear",
                                "TenantAltParkStallNo",
                                "TenantAltParkVehPlateNo",
                                "TenantAltParkVehColor",
                                "TenantAltParkVehMake",
                                "TenantAltParkVehYear"};

// `source`: the connection string of the test's data file or server database.
std::shared_ptr<Connection> openDesk(const QString& source)
{
    auto connection = std::make_shared<Connection>();
    connection->setConnectionString(source);
    connection->setRequiredSchema({{"TenantTable", {"TenantSuiteNo", "TenantLastName"}}});
    connection->open();
    return connection;
}

// The recordset of one desk, standing on the tenant of the suite.
std::unique_ptr<Recordset> onSuite(const std::shared_ptr<Connection>& desk, const QString& suite)
{
    auto rs = std::make_unique<Recordset>();
    rs->open(kByLastName, desk, Kind::Text);
    rs->find(sk::criterion("TenantSuiteNo", suite));
    if (rs->eof())
        qFatal("no suite %s", qPrintable(suite));
    return rs;
}

// The other desk: opens, sets one field of the suite's tenant and saves, all at once.
void otherDeskSets(const QString& source, const QString& suite, const QString& field,
                   const QString& value)
{
    auto desk = openDesk(source);
    auto rs = onSuite(desk, suite);
    rs->setValue(field, value);
    rs->update();
}

void otherDeskDeletes(const QString& source, const QString& suite)
{
    auto desk = openDesk(source);
    onSuite(desk, suite)->deleteCurrent();
}

// A field of the suite's tenant as stored, read afresh.
QString stored(const QString& source, const QString& suite, const QString& field)
{
    return onSuite(openDesk(source), suite)->storedText(field);
}

int tenantCount(const QString& source)
{
    Recordset rs;
    rs.open(QStringLiteral("TenantTable"), openDesk(source), Kind::Table);
    return rs.recordCount();
}

// The empty data file with suites 1 (Adams) and 2 (Baker), every other field filled in.
QString twoTenants(const sk::test::TestEnv& env, const QString& fill = QStringLiteral("x"))
{
    env.installEmptyDatabase();
    auto desk = openDesk(env.connectionString());
    Recordset rs;
    rs.open(QStringLiteral("TenantTable"), desk, Kind::Table);
    for (const auto& [suite, name] : {std::pair{"1", "Adams"}, std::pair{"2", "Baker"}}) {
        rs.addNew();
        for (const QString& field : kTenantFields)
            rs.setValue(field, fill);
        rs.setValue("TenantSuiteNo", QString::fromLatin1(suite));
        rs.setValue("TenantLastName", QString::fromLatin1(name));
        rs.update();
    }
    return env.connectionString();
}

} // namespace

class TestConcurrentEdits : public QObject {
    Q_OBJECT

private slots:
    // Whatever field the other desk changed, this desk's save is refused and leaves the
    // other desk's change in place.
    void aSaveOverAChangedFieldIsRefused_data()
    {
        QTest::addColumn<QString>("fill");    // every field of both tenants at first
        QTest::addColumn<QString>("field");   // the one the other desk changes
        QTest::addColumn<QString>("changed"); // to this
        for (const QString& field : kTenantFields) {
            if (field != "TenantSuiteNo" && field != "TenantLastName")
                QTest::newRow(qPrintable(field)) << "x" << field << "y";
        }
        QTest::newRow("suite") << "x"
                               << "TenantSuiteNo"
                               << "1A";
        QTest::newRow("last name, letter case only") << "x"
                                                     << "TenantLastName"
                                                     << "ADAMS";
        QTest::newRow("suite, letter case only") << "x"
                                                 << "TenantSuiteNo"
                                                 << "1A";
        QTest::newRow("letter case only, beyond A-Z")
            << QString::fromUtf8("ärger") << "TenantComments" << QString::fromUtf8("Ärger");
        QTest::newRow("empty to a value") << ""
                                          << "TenantPhoneNo"
                                          << "555";
        QTest::newRow("a value to empty") << "x"
                                          << "TenantPhoneNo"
                                          << "";
        QTest::newRow("a trailing space") << "x"
                                          << "TenantComments"
                                          << "x ";
        QTest::newRow("long, last character")
            << QString(20000, u'z') << "TenantComments" << QString(19999, u'z') + u'y';
    }
    void aSaveOverAChangedFieldIsRefused()
    {
        QFETCH(QString, fill);
        QFETCH(QString, field);
        QFETCH(QString, changed);
        sk::test::TestEnv env;
        const QString source = twoTenants(env, fill);
        // Suite 1 has no letters: that case begins from "1a".
        QString suite = QStringLiteral("1");
        if (QTest::currentDataTag() == QLatin1String("suite, letter case only")) {
            otherDeskSets(source, suite, field, "1a");
            suite = QStringLiteral("1a");
        }

        auto desk = openDesk(source);
        auto rs = onSuite(desk, suite);
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Adams")); // shown

        otherDeskSets(source, suite, field, changed);

        rs->setValue("TenantFirstName", "Mine");
        QCOMPARE(errorOf([&] { rs->update(); }), sk::kChangedElsewhere);
        // The operator's typing is still pending; nothing of it reached the file.
        QVERIFY(rs->editInProgress());
        QCOMPARE(rs->text("TenantFirstName"), QStringLiteral("Mine"));
        const QString found = field == "TenantSuiteNo" ? changed : suite;
        QCOMPARE(stored(source, found, field), changed);
        if (field != "TenantFirstName")
            QCOMPARE(stored(source, found, "TenantFirstName"), fill);
        // Retrying changes nothing either: the row on file is still not the one read.
        QCOMPARE(errorOf([&] { rs->update(); }), sk::kChangedElsewhere);
        // The other tenant was never at stake.
        QCOMPARE(stored(source, "2", "TenantFirstName"), fill);
    }

    // Decoys: writes that leave this desk's row as it was read must not refuse the save.
    void aSaveOverAnUnchangedRowGoesThrough_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("nobody else wrote") << "none";
        QTest::newRow("the same value written again") << "same";
        QTest::newRow("another tenant changed") << "another";
        QTest::newRow("another tenant deleted") << "deleteAnother";
        QTest::newRow("a tenant added") << "add";
    }
    void aSaveOverAnUnchangedRowGoesThrough()
    {
        QFETCH(QString, other);
        sk::test::TestEnv env;
        const QString source = twoTenants(env);
        auto desk = openDesk(source);
        auto rs = onSuite(desk, "1");
        QCOMPARE(rs->text("TenantFirstName"), QStringLiteral("x"));

        if (other == "same") {
            otherDeskSets(source, "1", "TenantFirstName", "x");
        } else if (other == "another") {
            otherDeskSets(source, "2", "TenantFirstName", "changed");
        } else if (other == "deleteAnother") {
            otherDeskDeletes(source, "2");
        } else if (other == "add") {
            auto otherDesk = openDesk(source);
            Recordset added;
            added.open(QStringLiteral("TenantTable"), otherDesk, Kind::Table);
            added.addNew();
            added.setValue("TenantSuiteNo", "3");
            added.update();
        }

        rs->setValue("TenantFirstName", "Mine");
        rs->update();
        QVERIFY(!rs->editInProgress());
        QCOMPARE(stored(source, "1", "TenantFirstName"), QStringLiteral("Mine"));
    }

    // One screen saving the same record again and again compares with what it saved last,
    // not with what it first read; a change by the other desk in between is still caught.
    void savingAgainComparesWithTheLastSave()
    {
        sk::test::TestEnv env;
        const QString source = twoTenants(env);
        auto desk = openDesk(source);
        auto rs = onSuite(desk, "1");
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Adams"));

        rs->setValue("TenantLastName", "Aaron");
        rs->update();
        rs->setValue("TenantLastName", "AARON"); // only the case, over its own save
        rs->setValue("TenantSuiteNo", "1b");
        rs->update();
        // Saving unchanged texts over its own save.
        for (const QString& field : kTenantFields)
            rs->setValue(field, rs->storedText(field));
        rs->update();
        QCOMPARE(stored(source, "1b", "TenantLastName"), QStringLiteral("AARON"));

        otherDeskSets(source, "1b", "TenantPhoneNo", "555");
        rs->setValue("TenantLastName", "Abbot");
        QCOMPARE(errorOf([&] { rs->update(); }), sk::kChangedElsewhere);
        QCOMPARE(stored(source, "1b", "TenantLastName"), QStringLiteral("AARON"));
        QCOMPARE(stored(source, "1b", "TenantPhoneNo"), QStringLiteral("555"));
    }

    // Saving texts equal to those read still counts as a save over the row read: another
    // desk's change in between is not overwritten with the old texts.
    void aSaveChangingNothingStillGuardsTheOtherDesksChange()
    {
        sk::test::TestEnv env;
        const QString source = twoTenants(env);
        auto desk = openDesk(source);
        auto rs = onSuite(desk, "1");
        QStringList shown;
        for (const QString& field : kTenantFields)
            shown.append(rs->text(field));

        otherDeskSets(source, "1", "TenantSecurityCode", "4711");
        for (qsizetype i = 0; i < kTenantFields.size(); ++i)
            rs->setValue(kTenantFields[i], shown[i]);
        QCOMPARE(errorOf([&] { rs->update(); }), sk::kChangedElsewhere);
        QCOMPARE(stored(source, "1", "TenantSecurityCode"), QStringLiteral("4711"));
    }

    // A row deleted meanwhile is no current record, as it always was. A row changed
    // meanwhile is not deleted.
    void deletesAndTheOtherDesk_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<long>("error");
        QTest::addColumn<int>("left");
        QTest::newRow("untouched") << "none" << 0L << 1;
        QTest::newRow("changed meanwhile") << "change" << long(sk::kChangedElsewhere) << 2;
        QTest::newRow("letter case changed meanwhile")
            << "case" << long(sk::kChangedElsewhere) << 2;
        QTest::newRow("deleted meanwhile") << "delete" << long(sk::kNoCurrentRecord) << 1;
    }
    void deletesAndTheOtherDesk()
    {
        QFETCH(QString, other);
        QFETCH(long, error);
        QFETCH(int, left);
        sk::test::TestEnv env;
        const QString source = twoTenants(env);
        auto desk = openDesk(source);
        auto rs = onSuite(desk, "1");
        QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Adams"));

        if (other == "change")
            otherDeskSets(source, "1", "TenantAltParkVehPlateNo", "NEW1");
        else if (other == "case")
            otherDeskSets(source, "1", "TenantLastName", "adams");
        else if (other == "delete")
            otherDeskDeletes(source, "1");

        QCOMPARE(errorOf([&] { rs->deleteCurrent(); }), error);
        QCOMPARE(tenantCount(source), left);
        if (error == 0) {
            // The position stays on the gap, as after any delete.
            QCOMPARE(errorOf([&] { rs->text("TenantLastName"); }), sk::kNoCurrentRecord);
            rs->moveNext();
            QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Baker"));
        } else if (error == sk::kChangedElsewhere) {
            QCOMPARE(rs->text("TenantLastName"), QStringLiteral("Adams"));
        }
    }

    // Texts holding a NUL: the comparison takes the whole text, not the part before it.
    void aNulDoesNotHideAChange()
    {
        if (sk::test::testOnServer())
            QSKIP("the server stores no NUL");
        sk::test::TestEnv env;
        const QString source = twoTenants(env);
        const QString before = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        otherDeskSets(source, "1", "TenantComments", before);
        auto desk = openDesk(source);
        auto rs = onSuite(desk, "1");
        QCOMPARE(rs->storedText("TenantComments"), before);

        otherDeskSets(source, "1", "TenantComments", QStringLiteral("a") + QChar(0) + u'c');
        rs->setValue("TenantFirstName", "Mine");
        QCOMPARE(errorOf([&] { rs->update(); }), sk::kChangedElsewhere);

        // Re-read, the row is saved over its NUL without a false refusal.
        auto again = onSuite(desk, "1");
        again->setValue("TenantFirstName", "Mine");
        again->update();
        again->setValue("TenantFirstName", "Mine again");
        again->update();
        QCOMPARE(stored(source, "1", "TenantFirstName"), QStringLiteral("Mine again"));
    }
};

QTEST_MAIN(TestConcurrentEdits)
#include "tst_concurrentedits.moc"
