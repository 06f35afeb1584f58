/*
 * Does VehicleFinder::find's work by brute force. The constructor copies each vehicle's key and
 * its look-alike key once. find then tests every plate against the typed pattern, classifies each
 * hit and sorts the hits by kind and recency. It keeps as many as the limit allows. Find Vehicle's
 * results are compared row by row with this scan, so its classification and order must agree with
 * the finder's.
 */
#include "LinearScan.h"

#include "data/PlateKey.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace bench {

using sk::vehicles::Found;
using sk::vehicles::Match;
using sk::vehicles::MatchKind;

namespace {

// Whether typed matches plate starting at `at`, with '?' matching any character. The caller must
// keep at + typed.size() within plate.
bool sameAt(const QString& plate, qsizetype at, const QString& typed)
{
    for (qsizetype i = 0; i < typed.size(); ++i) {
        if (typed[i] != u'?' && typed[i] != plate[at + i])
            return false;
    }
    return true;
}

// The edit distance by the textbook table, '?' equal to anything.
int distance(const QString& typed, const QString& plate)
{
    // Two rolling rows of the edit-distance table. After each swap `previous` holds the finished
    // row, so its last cell is the distance. AB? against ABC costs 0; ABX against ABC costs 1.
    std::vector<int> previous(size_t(plate.size() + 1));
    std::vector<int> current(previous.size());
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= typed.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= plate.size(); ++j) {
            const int change = (typed[i - 1] == u'?' || typed[i - 1] == plate[j - 1]) ? 0 : 1;
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1,
                                           previous[size_t(j - 1)] + change});
        }
        std::swap(previous, current);
    }
    return previous.back();
}

// Earlier dates order first, an unreadable one before all.
qint64 dayOf(const QDate& date)
{
    // Half the minimum, so that the sort's negation cannot overflow, as negating the minimum
    // itself would.
    return date.isValid() ? date.toJulianDay() : std::numeric_limits<qint64>::min() / 2;
}

int msecsOf(const QTime& time)
{
    // An invalid time gives -1, which after the sort's negation orders after every valid time.
    return time.isValid() ? time.msecsSinceStartOfDay() : -1;
}

} // namespace

LinearScan::LinearScan(const sk::vehicles::VehicleFinder& finder) : m_finder(finder)
{
    m_plates.reserve(size_t(finder.size()));
    for (int i = 0; i < finder.size(); ++i) {
        const QString key = finder.key(i);
        m_plates.push_back({key, sk::plates::lookAlikeKey(key)});
    }
}

Found LinearScan::find(const QString& typed, int limit) const
{
    const sk::vehicles::PlatePattern pattern = sk::vehicles::platePattern(typed);
    const QString exact = QString::fromStdU32String(pattern.exact);
    const QString look = QString::fromStdU32String(pattern.lookAlike);
    Found found;
    // A pattern shorter than kMinimumTyped matches nothing, and found is returned empty.
    if (look.size() < sk::vehicles::VehicleFinder::kMinimumTyped)
        return found;
    std::vector<Match> matches;
    for (size_t v = 0; v < m_plates.size(); ++v) {
        const Plate& plate = m_plates[v];
        bool inside = false;
        // Slides the look-alike pattern along the plate's look-alike key and stops at the first
        // position that matches.
        for (qsizetype at = 0; !inside && at + look.size() <= plate.lookAlike.size(); ++at)
            inside = sameAt(plate.lookAlike, at, look);
        if (inside) {
            // Exact when the exact spelling matches the whole plate. LookAlike when only the
            // look-alike key covers the whole plate. Otherwise the pattern sits inside a longer
            // plate.
            MatchKind kind = MatchKind::Partial;
            if (plate.exact.size() == exact.size() && sameAt(plate.exact, 0, exact))
                kind = MatchKind::Exact;
            else if (plate.lookAlike.size() == look.size())
                kind = MatchKind::LookAlike;
            matches.push_back({int(v), kind});
        } else if (look.size() >= sk::vehicles::VehicleFinder::kNearMinimum &&
                   distance(look, plate.lookAlike) <= 1) {
            // A plate that does not contain the pattern counts as Near only when the pattern
            // reaches kNearMinimum and is at most one edit away.
            matches.push_back({int(v), MatchKind::Near});
        }
    }
    // Orders by kind in the enum's order, then puts vehicles with visits before those without.
    // Then it puts the latest date, time and visit first, then orders by plate. The vehicle index
    // comes last, so no two matches compare equal and the order is fully determined.
    std::sort(matches.begin(), matches.end(), [this](const Match& a, const Match& b) {
        const sk::vehicles::Vehicle& x = m_finder.vehicle(a.vehicle);
        const sk::vehicles::Vehicle& y = m_finder.vehicle(b.vehicle);
        // The latest first: negated.
        return std::tuple(int(a.kind), x.visits == 0, -dayOf(x.lastDate), -msecsOf(x.lastTime),
                          -x.lastVisit, x.plate, a.vehicle) <
               std::tuple(int(b.kind), y.visits == 0, -dayOf(y.lastDate), -msecsOf(y.lastTime),
                          -y.lastVisit, y.plate, b.vehicle);
    });
    // more counts the matches cut off: 250 matches with a limit of 200 give 200 rows and more =
    // 50.
    const size_t shown = std::min(matches.size(), size_t(limit));
    found.more = qsizetype(matches.size() - shown);
    matches.resize(shown);
    found.rows = std::move(matches);
    return found;
}

} // namespace bench
