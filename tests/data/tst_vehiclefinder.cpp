/*
 * Tests VehicleFinder, which gathers the logged spellings of each plate and the tenants' plates
 * into vehicles. For typed text it returns rows ranked by match kind and then by latest visit, cut
 * to a limit, with the number left out given in `more`. Each test builds its own finder, mostly
 * from the shared fixture, and reads rows back through vehicle(). Expected kinds come from
 * hand-written tables. A brute-force Oracle that only reuses platePattern and lookAlikeKey checks
 * the kinds on random plates.
 */
#include "data/PlateKey.h"
#include "data/VehicleFinder.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using namespace sk::vehicles;
using sk::db::VisitorPlate;

namespace {

// Builds a visitor record whose key comes from plateKey, with visits logged at noon on an ISO
// date. A row of 0 means the row is numbered automatically.
VisitorPlate logged(const QString& spelling, int visits, const QString& date,
                    const QString& suite = QStringLiteral("100"), qint64 row = 0)
{
    // The counter is shared by every call in the process, so automatic row numbers keep rising
    // across fixtures and tests. Their order within one list still follows the order of the calls.
    static qint64 rows = 0;
    return {spelling,
            sk::plates::plateKey(spelling),
            visits,
            QDate::fromString(date, Qt::ISODate),
            QTime(12, 0),
            suite,
            row ? row : ++rows};
}

// Plates around ABC 123 one look-alike, one character or one spelling away, and tenants
// holding some of them.
VehicleFinder fixture()
{
    // Visits per vehicle matter below: ABC 123 has 3+1+2 = 6 visits over three spellings, and its
    // latest date, 2024-06-01, belongs to "abc-123".
    std::vector<VisitorPlate> plates = {
        // One vehicle spelled three ways; the latest visit's spelling is "abc-123".
        logged("ABC 123", 3, "2024-03-05", "301"),
        logged("abc-123", 1, "2024-06-01", "302"),
        logged("ABC123", 2, "2023-01-01", "303"),
        logged("A8C 123", 1, "2024-01-01"), // B read as 8
        logged("ABC 128", 1, "2022-05-05"), // one changed
        logged("ABC 12", 1, "2022-06-06"),  // one missing
        logged("XABC1234", 1, "2021-01-01"),
        logged("DEF 456", 4, "2024-02-02"),
        logged("WXY9", 1, "2020-01-01"),
        logged("\"Q'T%_#7", 1, "2020-02-02"), // key QT7
        logged("BOX 10", 1, "2019-01-01"),
    };
    // Fields in order are suite, last name, first name, stall, plate and whether the plate is
    // primary.
    std::vector<TenantVehicle> tenants = {
        // In the browser's order. Adams holds ABC 123 as primary: Allen's alternate does
        // not win by sorting first.
        {"11", "Adams", "Ann", "P1", "ABC-123", true},
        {"12", "Allen", "", "P7", "abc 123", false},
        // Baker's alternate sorts before Carter's primary; the primary wins.
        {"13", "Baker", "Bob", "P2", "ZZ 9", false},
        {"14", "Carter", "Cy", "P3", "ZZ-9", true},
    };
    return VehicleFinder(std::move(tenants), std::move(plates));
}

// Renders rows as "plate/kind" joined by " | ", so an empty result gives an empty string. The
// plate is the vehicle's chosen spelling, which for a tenant's vehicle is the tenant's.
QString describe(const VehicleFinder& finder, const Found& found)
{
    QStringList rows;
    for (const Match& m : found.rows)
        rows.append(finder.vehicle(m.vehicle).plate + QLatin1Char('/') + matchKindText(m.kind));
    return rows.join(QStringLiteral(" | "));
}

// The kinds, told by brute force: every vehicle against what was typed, the edit distance
// by the textbook table. Independent of the finder's pairs and its one-edit shortcut.
struct Oracle {
    // Compares typed against plate starting at offset `at`, with '?' matching any one character.
    // The caller must ensure at + typed.size() <= plate.size().
    static bool sameAt(const std::u32string& plate, size_t at, const std::u32string& typed)
    {
        for (size_t i = 0; i < typed.size(); ++i) {
            if (typed[i] != U'?' && typed[i] != plate[at + i])
                return false;
        }
        return true;
    }
    // Levenshtein distance kept in one rolling row, where `diagonal` holds the previous row's j-1
    // cell. Only a's '?' is a wildcard, so the typed text must be passed first. Example: "DEFF456"
    // against "DEF456" gives 1 (one deletion).
    static size_t distance(const std::u32string& a, const std::u32string& b)
    {
        std::vector<size_t> row(b.size() + 1);
        for (size_t j = 0; j <= b.size(); ++j)
            row[j] = j;
        for (size_t i = 1; i <= a.size(); ++i) {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= b.size(); ++j) {
                const size_t above = row[j];
                const bool same = a[i - 1] == U'?' || a[i - 1] == b[j - 1];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
                diagonal = above;
            }
        }
        return row[b.size()];
    }
    // Decides in order. Fewer than two look-alike characters typed matches nothing. If the typed
    // text appears anywhere in the look-alike key, the match is Exact when the whole exact key
    // matches, LookAlike when the lengths are equal, and Partial otherwise. A typed text of at
    // least four characters that is one edit from the whole look-alike key is Near.
    static std::optional<MatchKind> kind(const QString& key, const PlatePattern& typed)
    {
        const std::u32string exact = key.toStdU32String();
        const std::u32string look = sk::plates::lookAlikeKey(key).toStdU32String();
        const auto& t = typed.lookAlike;
        if (t.size() < 2)
            return std::nullopt;
        bool inside = false;
        for (size_t at = 0; !inside && at + t.size() <= look.size(); ++at)
            inside = sameAt(look, at, t);
        if (inside) {
            if (exact.size() == typed.exact.size() && sameAt(exact, 0, typed.exact))
                return MatchKind::Exact;
            if (look.size() == t.size())
                return MatchKind::LookAlike;
            return MatchKind::Partial;
        }
        // Near is tried only when there is no substring hit, so a one-edit match never outranks
        // Partial. "WXZ" (three characters) finds nothing while "WXZ9" finds WXY9.
        if (t.size() >= 4 && distance(t, look) <= 1)
            return MatchKind::Near;
        return std::nullopt;
    }
};

} // namespace

class TestVehicleFinder : public QObject {
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rows");

        // ABC-123 appears in Adams's spelling. Both Near rows are dated 2022, and ABC 12 (June)
        // comes before ABC 128 (May) because the later visit ranks first.
        QTest::newRow("exact, spelt as a tenant's")
            << "ABC123"
            << "ABC-123/Exact | A8C 123/Look-alike | XABC1234/Partial | ABC 12/Near | "
               "ABC 128/Near";
        // The expectation is computed from a second fixture. This works because fixtures built
        // from the same lists give the same vehicle indices.
        QTest::newRow("any spelling is the same")
            << "abc 1-2.3" << describe(fixture(), fixture().find(u"ABC123", 200));
        QTest::newRow("an 8 typed for a B")
            << "A8C123"
            << "A8C 123/Exact | ABC-123/Look-alike | XABC1234/Partial | ABC 12/Near | "
               "ABC 128/Near";
        // Only the look-alike key matches here, since the exact keys differ in 0/O and I/1.
        QTest::newRow("a zero for an O, a one for an I") << "B0X-I0"
                                                         << "BOX 10/Look-alike";
        QTest::newRow("one character changed") << "AB0123"
                                               << "ABC-123/Near | A8C 123/Near";
        QTest::newRow("question mark for one character")
            << "A?C123"
            << "ABC-123/Exact | A8C 123/Exact | XABC1234/Partial | ABC 12/Near | ABC 128/Near";
        // "A?123" has five characters, so it cannot be a substring of a six-character key. It is
        // one edit away, so those rows are Near.
        QTest::newRow("question mark is one character, not more") << "A?123"
                                                                  << "ABC-123/Near | A8C 123/Near";
        QTest::newRow("part of a plate") << "C12"
                                         << "ABC-123/Partial | A8C 123/Partial | "
                                            "ABC 12/Partial | ABC 128/Partial | "
                                            "XABC1234/Partial";
        // '%' and '_' are not wildcards. They are dropped from the key, leaving "AC1", which
        // appears in no plate.
        QTest::newRow("percent and underscore are no wildcards") << "A%C_1"
                                                                 << "";
        QTest::newRow("quotes and hash dropped") << "'QT#7\""
                                                 << "\"Q'T%_#7/Exact";
        QTest::newRow("one character is not searched") << "A"
                                                       << "";
        QTest::newRow("punctuation alone is not searched") << "%_"
                                                           << "";
        QTest::newRow("two characters are") << "EF"
                                            << "DEF 456/Partial";
        QTest::newRow("near needs four typed") << "WXZ"
                                               << "";
        QTest::newRow("near at four") << "WXZ9"
                                      << "WXY9/Near";
        QTest::newRow("one extra typed") << "DEFF456"
                                         << "DEF 456/Near";
        QTest::newRow("tenant's primary beats an alternate sorting first") << "ZZ9"
                                                                           << "ZZ-9/Exact";
        QTest::newRow("nothing like it") << "JKLM"
                                         << "";
    }

    // The limit of 200 exceeds every fixture match, so nothing should be counted as left out.
    void rows()
    {
        QFETCH(QString, typed);
        QFETCH(QString, rows);
        const VehicleFinder finder = fixture();
        const Found found = finder.find(typed, 200);
        QCOMPARE(describe(finder, found), rows);
        QCOMPARE(found.more, 0);
    }

    // Checks the columns of the first, Exact row: tenant name, suite, summed visits and last visit
    // date.
    void vehicleColumns_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("suite");
        QTest::addColumn<int>("visits");
        QTest::addColumn<QDate>("lastVisit");

        // A tenant's plate also logged as a visitor: the tenant's suite, every visit counted.
        QTest::newRow("tenant's, logged three ways") << "ABC123"
                                                     << "Adams, Ann"
                                                     << "11" << 6 << QDate(2024, 6, 1);
        // Carter's plate was never logged: zero visits and a null date, with the suite from the
        // tenant row.
        QTest::newRow("tenant's, never logged") << "ZZ9"
                                                << "Carter, Cy"
                                                << "14" << 0 << QDate();
        // Visitor-only vehicles take the suite of the latest visit, here the default "100". They
        // have no tenant name.
        QTest::newRow("a visitor's: the latest visit's suite") << "DEF456"
                                                               << ""
                                                               << "100" << 4 << QDate(2024, 2, 2);
    }

    void vehicleColumns()
    {
        QFETCH(QString, typed);
        QFETCH(QString, tenant);
        QFETCH(QString, suite);
        QFETCH(int, visits);
        QFETCH(QDate, lastVisit);
        const VehicleFinder finder = fixture();
        const Found found = finder.find(typed, 200);
        QVERIFY(!found.rows.empty());
        QVERIFY(found.rows.front().kind == MatchKind::Exact);
        const Vehicle& v = finder.vehicle(found.rows.front().vehicle);
        // A negative tenant index means no tenant holds the vehicle.
        const QString name =
            v.tenant >= 0 ? tenantName(finder.tenantVehicles()[size_t(v.tenant)]) : QString();
        QCOMPARE(name, tenant);
        QCOMPARE(v.suite, suite);
        QCOMPARE(v.visits, visits);
        QCOMPARE(v.lastDate, lastVisit);
    }

    // Both Baker and Carter hold ZZ 9. The stall must be that of Carter, the primary holder, not
    // Baker, whose alternate comes first in the list.
    void tenantStallIsTheHoldersOwn()
    {
        const VehicleFinder finder = fixture();
        const Found found = finder.find(u"ZZ 9", 200);
        QCOMPARE(found.rows.size(), size_t(1));
        const Vehicle& v = finder.vehicle(found.rows.front().vehicle);
        QCOMPARE(finder.tenantVehicles()[size_t(v.tenant)].stall, QStringLiteral("P3"));
    }

    // The visit time is compared before the row number. kl1 has the highest row but an earlier
    // minute, so it loses, and row 21 beats row 20 at 9:30.
    void sameMomentGoesByLoggingOrder()
    {
        // Two spellings last seen at the same minute: the one logged later is the latest.
        const QDate day(2024, 5, 5);
        std::vector<VisitorPlate> plates = {
            {"KL 1", "KL1", 1, day, QTime(9, 30), "A", 20},
            {"KL-1", "KL1", 1, day, QTime(9, 30), "B", 21},
            {"kl1", "KL1", 1, day, QTime(9, 29), "C", 99},
        };
        const VehicleFinder finder({}, std::move(plates));
        const Vehicle& v = finder.vehicle(finder.find(u"KL1", 200).rows.front().vehicle);
        QCOMPARE(v.plate, QStringLiteral("KL-1"));
        QCOMPARE(v.suite, QStringLiteral("B"));
        QCOMPARE(v.visits, 3);
    }

    // There are 250 plates with one visit each, a day apart, so the latest-first order runs LIM
    // 249 down to LIM 050 for 200 rows. The remaining 50 are counted in `more`.
    void atMostTheLimitTheRestCounted()
    {
        std::vector<VisitorPlate> plates;
        for (int i = 0; i < 250; ++i)
            plates.push_back(logged(QStringLiteral("LIM %1").arg(i, 3, 10, QLatin1Char('0')), 1,
                                    QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate)));
        const VehicleFinder finder({}, std::move(plates));
        const Found found = finder.find(u"LIM", 200);
        QCOMPARE(found.rows.size(), size_t(200));
        QCOMPARE(found.more, 50);
        // The latest visit first.
        QCOMPARE(finder.vehicle(found.rows.front().vehicle).plate, QStringLiteral("LIM 249"));
        QCOMPARE(finder.vehicle(found.rows.back().vehicle).plate, QStringLiteral("LIM 050"));
        // A limit of 0 returns no rows and counts all 250 matches as more.
        QCOMPARE(finder.find(u"LIM", 0).more, 250);
    }

    // A default finder holds nothing. A spelling that is only punctuation leaves no key
    // characters, so no vehicle is kept for it.
    void emptyFinderFindsNothing()
    {
        const VehicleFinder none;
        QVERIFY(none.find(u"ABC123", 200).rows.empty());
        const VehicleFinder keyless({}, {logged("---", 2, "2024-01-01")});
        QCOMPARE(keyless.size(), 0);
    }

    // Plates drawn from characters that collide (look-alikes, one apart, with '?' and
    // punctuation typed), every kind checked against brute force.
    void agreesWithBruteForce()
    {
        // A fixed seed makes every run draw the same plates and typed texts.
        QRandomGenerator random(20240513);
        // The alphabet holds look-alike groups, separators and few distinct letters, so near
        // misses and look-alike collisions are common.
        const QString alphabet = QStringLiteral("AB8OD0Q1IZ2S5- ");
        auto draw = [&](int shortest, int longest, const QString& extra) {
            const QString letters = alphabet + extra;
            QString text;
            const int length = shortest + int(random.bounded(longest - shortest + 1));
            for (int i = 0; i < length; ++i)
                text += letters[int(random.bounded(letters.size()))];
            return text;
        };
        std::vector<VisitorPlate> plates;
        for (int i = 0; i < 400; ++i)
            plates.push_back(
                logged(draw(1, 8, {}), 1 + int(random.bounded(3)),
                       QDate(2020, 1, 1).addDays(int(random.bounded(900))).toString(Qt::ISODate)));
        std::vector<TenantVehicle> tenants;
        for (int i = 0; i < 40; ++i)
            tenants.push_back({QString::number(i),
                               QStringLiteral("T%1").arg(i),
                               {},
                               {},
                               draw(2, 7, {}),
                               i % 2 == 0});
        const VehicleFinder finder(std::move(tenants), std::move(plates));

        for (int round = 0; round < 600; ++round) {
            const QString typed = draw(0, 7, QStringLiteral("??"));
            // The limit exceeds the 400 plates and 40 tenants, so every match is returned.
            const Found found = finder.find(typed, 10000);
            const PlatePattern pattern = platePattern(typed);
            QMap<int, MatchKind> expected;
            // Vehicles are indexed 0 to size()-1, and each is judged alone through its key.
            for (int v = 0; v < finder.size(); ++v) {
                if (const auto kind = Oracle::kind(finder.key(v), pattern))
                    expected.insert(v, *kind);
            }
            QMap<int, MatchKind> got;
            for (const Match& m : found.rows)
                got.insert(m.vehicle, m.kind);
            // A vehicle listed twice would collapse in the map, so the size check catches
            // duplicate rows.
            QVERIFY2(got.size() == qsizetype(found.rows.size()), qPrintable(typed));
            QVERIFY2(got == expected, qPrintable(typed));
            // Ranked: kind first, then the latest visit first.
            for (size_t i = 1; i < found.rows.size(); ++i) {
                const Match& a = found.rows[i - 1];
                const Match& b = found.rows[i];
                const Vehicle& x = finder.vehicle(a.vehicle);
                const Vehicle& y = finder.vehicle(b.vehicle);
                // The kind order is ascending. Within a kind, vehicles with visits come before
                // unvisited ones, and visited ones run from the latest date to the oldest. Order
                // among unvisited vehicles is not checked.
                QVERIFY2(a.kind < b.kind ||
                             (a.kind == b.kind && (x.visits > 0) >= (y.visits > 0) &&
                              ((x.visits > 0) != (y.visits > 0) || x.lastDate >= y.lastDate)),
                         qPrintable(typed));
            }
        }
    }
};

// Runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(TestVehicleFinder)
#include "tst_vehiclefinder.moc"
