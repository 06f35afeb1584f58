// The benchmark's data generator: the same seed gives the same file, and the file holds
// what the program itself would have stored, read back through the program's data layer.

#include "TestEnv.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "data/InputHelpers.h"
#include "forms/FieldTreatments.h"

#include <QCryptographicHash>
#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTime>

namespace db = sk::db;
namespace f = sk::fields;
using Kind = sk::Recordset::CommandType;
using sk::Treatment;

namespace {

// Passed to the generator and checked against the row counts read back.
constexpr int kTenants = 300;
constexpr int kVisits = 5000;

// Runs the SK_GENDATA tool from the empty template with the fixed counts and the given seed; true
// only if it exits normally with code 0 within 60 seconds.
bool generate(const QString& out, int seed)
{
    QProcess gen;
    gen.start(QStringLiteral(SK_GENDATA),
              {"--tenants", QString::number(kTenants), "--visits", QString::number(kVisits),
               "--seed", QString::number(seed), "--template", SK_EMPTY_DATABASE, "--out", out});
    return gen.waitForFinished(60000) && gen.exitStatus() == QProcess::NormalExit &&
           gen.exitCode() == 0;
}

// SHA-256 of the whole file; a file that cannot be opened gives an empty array.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Parses path + ".info" as key=value lines, splitting at the first '=', so "hot_visits=2000" maps
// hot_visits to "2000"; lines with no '=' or a leading '=' are skipped, and a missing file gives
// an empty map.
QMap<QString, QString> info(const QString& path)
{
    QMap<QString, QString> values;
    QFile file(path + ".info");
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                values.insert(QString::fromUtf8(line.left(eq)),
                              QString::fromUtf8(line.mid(eq + 1)));
        }
    }
    return values;
}

// Every row of the open recordset, field by field, as text.
QList<QMap<QString, QString>> rowsOf(sk::Recordset& rs, const QStringList& fields)
{
    QList<QMap<QString, QString>> rows;
    // Returns before moveFirst so an empty recordset is never moved.
    if (rs.recordCount() == 0)
        return rows;
    rs.moveFirst();
    while (!rs.eof()) {
        QMap<QString, QString> row;
        // Dates and times as stored, not as shown.
        for (const QString& field : fields) {
            const QVariant value = rs.value(field);
            // Dates become yyyy-MM-dd and times HH:mm:ss, the forms the checks below parse with
            // Qt::ISODate.
            if (value.typeId() == QMetaType::QDate)
                row.insert(field, value.toDate().toString(Qt::ISODate));
            else if (value.typeId() == QMetaType::QTime)
                row.insert(field, value.toTime().toString(QStringLiteral("HH:mm:ss")));
            else
                row.insert(field, value.toString());
        }
        rows.append(row);
        rs.moveNext();
    }
    return rows;
}

// Counts visits whose plate equals the given one, in the by-date visit list, and closes the
// database so each call starts fresh.
int visitsOf(const QString& plate)
{
    db::openConnection();
    db::openVisitorRecordset(f::AllVisitsByDate, Kind::Text);
    db::rsVisitor->setFilter(sk::criterion(f::VisitorParkingVehPlateNo, plate));
    const int count = db::rsVisitor->recordCount();
    db::CloseDatabase();
    return count;
}

} // namespace

class TestGenData : public QObject {
    Q_OBJECT

private slots:
    // Two runs with seed 11 must match byte for byte and in their info; seed 12 must differ in
    // both the file and hot_plate.
    void sameSeedSameFile()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.mdb"), b = dir.filePath("b.mdb"),
                      c = dir.filePath("c.mdb");
        QVERIFY(generate(a, 11));
        QVERIFY(generate(b, 11));
        QVERIFY(generate(c, 12));
        QCOMPARE(digest(a), digest(b));
        QCOMPARE(info(a), info(b));
        QVERIFY(digest(a) != digest(c));
        QVERIFY(info(a).value("hot_plate") != info(c).value("hot_plate"));
        // Nothing is left under the temporary name next to the output.
        QVERIFY(!QFile::exists(a + ".tmp"));
    }

    // Generates with seed 5 into the test database, reads every row through the program's
    // recordsets, and checks each value is already in the form its input treatment would give.
    void rowsAreWhatTheScreensWouldStore()
    {
        sk::test::TestEnv env;
        QVERIFY(generate(env.databasePath(), 5));
        const QMap<QString, QString> values = info(env.databasePath());

        db::openConnection();
        db::openTenantRecordset(f::TenantTable, Kind::Table);
        const auto tenants = rowsOf(*db::rsTenant, f::tenantFields());
        db::openVisitorRecordset(f::VisitorParking, Kind::Table);
        const auto visits = rowsOf(*db::rsVisitor, f::visitorFields());
        db::CloseDatabase();
        QCOMPARE(tenants.size(), kTenants);
        QCOMPARE(visits.size(), kVisits);

        // Each box's own treatment leaves the stored text as it is.
        auto treated = [](Treatment t, const QString& text) {
            return sk::applyTreatment(t, text) == text;
        };
        // A year is either empty or exactly four digits.
        static const QRegularExpression year(QStringLiteral("^(\\d{4})?$"));
        QSet<QString> suites;
        QSet<QString> tenantPlates;
        for (const auto& t : tenants) {
            QVERIFY(!t[f::TenantSuiteNo].isEmpty() && !t[f::TenantLastName].isEmpty());
            suites.insert(t[f::TenantSuiteNo]);
            for (const QString& field :
                 {f::TenantSuiteNo, f::TenantPrimaryParkStallNo, f::TenantPrimaryParkVehPlateNo,
                  f::TenantAltParkStallNo, f::TenantAltParkVehPlateNo})
                QVERIFY2(treated(Treatment::UpperCase, t[field]), qPrintable(t[field]));
            for (const QString& field :
                 {f::TenantLastName, f::TenantFirstName, f::TenantOtherFirstName,
                  f::TenantOtherLastName, f::TenantPrimaryParkVehColor, f::TenantPrimaryParkVehMake,
                  f::TenantAltParkVehColor, f::TenantAltParkVehMake})
                QVERIFY2(treated(Treatment::ProperCase, t[field]), qPrintable(t[field]));
            QCOMPARE(sk::FormatPhoneNumber(t[f::TenantPhoneNo]), t[f::TenantPhoneNo]);
            QVERIFY(year.match(t[f::TenantPrimaryParkVehYear]).hasMatch());
            QVERIFY(year.match(t[f::TenantAltParkVehYear]).hasMatch());
            for (const QString& plate :
                 {t[f::TenantPrimaryParkVehPlateNo], t[f::TenantAltParkVehPlateNo]}) {
                if (!plate.isEmpty())
                    tenantPlates.insert(plate);
            }
        }
        // 300 distinct suites means no two tenants share one.
        QCOMPARE(suites.size(), kTenants);

        int tickets = 0;
        int shared = 0;
        QDate previous;
        for (const auto& v : visits) {
            const QDate date = QDate::fromString(v[f::VisitorParkingDate], Qt::ISODate);
            QVERIFY2(date.isValid() && date.year() >= 2015 && date.year() <= 2024,
                     qPrintable(v[f::VisitorParkingDate]));
            // Dates never go backward in table order.
            QVERIFY(!previous.isValid() || previous <= date); // logged as they happened
            previous = date;
            const QTime time = QTime::fromString(v[f::VisitorParkingTime], Qt::ISODate);
            QVERIFY(time.isValid() && time.second() == 0); // the picker has no seconds
            QVERIFY(!v[f::VisitorParkingVehPlateNo].isEmpty());
            QVERIFY(treated(Treatment::UpperCase, v[f::VisitorParkingVehPlateNo]));
            QVERIFY(treated(Treatment::UpperCase, v[f::TenantSuiteNo]));
            QVERIFY(treated(Treatment::ProperCase, v[f::VisitorParkingVehColor]));
            QVERIFY(treated(Treatment::ProperCase, v[f::VisitorParkingVehMake]));
            // A visit's suite is blank or one of the tenants' suites.
            QVERIFY(v[f::TenantSuiteNo].isEmpty() || suites.contains(v[f::TenantSuiteNo]));
            const QString ticket = v[f::VisitorCitationIssued];
            QVERIFY(ticket == "Yes" || ticket == "No");
            tickets += ticket == "Yes";
            // Counts visits by a plate that is also a tenant's plate; at least one must exist.
            shared += tenantPlates.contains(v[f::VisitorParkingVehPlateNo]);
        }
        // With 5000 visits, the Yes count must lie strictly between 150 and 350.
        QVERIFY2(tickets > kVisits * 3 / 100 && tickets < kVisits * 7 / 100,
                 qPrintable(QString::number(tickets)));
        QVERIFY(shared > 0);

        // The values listed for the searches are there as described.
        QCOMPARE(visitsOf(values["hot_plate"]), values["hot_visits"].toInt());
        // kVisits * 2 / 5 is 2000 visits for the hot plate.
        QCOMPARE(values["hot_visits"].toInt(), kVisits * 2 / 5);
        QCOMPARE(visitsOf(values["ten_plate"]), 10);
        QCOMPARE(visitsOf(values["miss_plate"]), 0);
        // miss_plate has no visits and belongs to no tenant; the alt and primary plates listed do
        // belong to tenants.
        QVERIFY(!db::IsPlateRegistered(values["miss_plate"]));
        QVERIFY(db::IsPlateRegistered(values["tenant_alt_plate"]));
        QVERIFY(db::IsPlateRegistered(values["tenant_primary_plate"]));
        db::CloseDatabase();
        int primaries = 0;
        int alternates = 0;
        int inTheMiddle = 0;
        for (const auto& t : tenants) {
            primaries += t[f::TenantPrimaryParkVehPlateNo] == values["tenant_alt_plate"];
            alternates += t[f::TenantAltParkVehPlateNo] == values["tenant_alt_plate"];
            // Exactly one tenant holds the listed primary plate, stall and suite together.
            inTheMiddle += t[f::TenantPrimaryParkVehPlateNo] == values["tenant_primary_plate"] &&
                           t[f::TenantPrimaryParkStallNo] == values["tenant_stall"] &&
                           t[f::TenantSuiteNo] == values["tenant_suite"];
        }
        QCOMPARE(primaries, 0); // found only by the second find
        QCOMPARE(alternates, 1);
        QCOMPARE(inTheMiddle, 1);

        // That tenant sits in the middle of the browser's last-name order.
        db::openConnection();
        // Finds that suite in the last-name-ordered list; its position must lie within kTenants /
        // 10 = 30 of 150, that is from 120 to 180.
        db::openTenantRecordset(f::AllTenantsByLastName, Kind::Text);
        db::rsTenant->find(sk::criterion(f::TenantSuiteNo, values["tenant_suite"]));
        const int position = db::rsTenant->absolutePosition();
        db::CloseDatabase();
        QVERIFY2(qAbs(position - kTenants / 2) <= kTenants / 10,
                 qPrintable(QString::number(position)));
    }
};

// QTEST_MAIN runs each private slot as a test; the moc include supplies the Q_OBJECT code for the
// class declared here.
QTEST_MAIN(TestGenData)
#include "tst_gendata.moc"
