#include "data/VisitorLimits.h"

#include "data/StoredText.h"
#include "data/VisitorStatisticsSql.h"
#include "platform/Connection.h"
#include "platform/Query.h"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sk::db {

namespace {

constexpr int kYearDays = 365;
constexpr int kMostWindowDays = 366;

int storedNumber(const QString& text, int fallback, int minimum, int maximum)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= minimum && value <= maximum ? value : fallback;
}

// How many of the sorted distinct days fall within the `length` days ending on `end`.
int daysEnding(const std::vector<qint64>& days, int length, qint64 end)
{
    const auto first = std::lower_bound(days.begin(), days.end(), end - length + 1);
    return int(std::upper_bound(first, days.end(), end) - first);
}

// Whether more than `most` of the days fall within `length` days ending on any day from
// `from` to `to`: a count only grows on a day of its own, so those and `from` are enough.
bool overOnAnyDay(const std::vector<qint64>& days, int length, int most, qint64 from, qint64 to)
{
    if (most <= 0)
        return false;
    if (daysEnding(days, length, from) > most)
        return true;
    return std::any_of(days.begin(), days.end(), [&](qint64 day) {
        return day > from && day <= to && daysEnding(days, length, day) > most;
    });
}

} // namespace

VisitorLimits readVisitorLimits(Connection& connection)
{
    VisitorLimits limits;
    // A file of an earlier build may have no settings table, and a read-only one cannot get it.
    if (!connection.table(QStringLiteral("BuildingSettings")))
        return limits;
    Query query(connection, statsql::limitSettings());
    while (query.next()) {
        const QString name = query.text(0);
        const QString value = query.text(1);
        if (name == statsql::kMaxDaysInWindow)
            limits.maxDaysInWindow = storedNumber(value, 0, 0, kMostWindowDays);
        else if (name == statsql::kWindowDays)
            limits.windowDays = storedNumber(value, limits.windowDays, 1, kMostWindowDays);
        else if (name == statsql::kMaxDaysPerYear)
            limits.maxDaysPerYear = storedNumber(value, 0, 0, kYearDays);
    }
    return limits;
}

QDate firstDayCounted(const VisitorLimits& limits, const QDate& from)
{
    return from.addDays(1 - std::max(limits.windowDays, kYearDays));
}

bool isOverLimit(std::vector<qint64>& days, const VisitorLimits& limits, const QDate& from,
                 const QDate& to)
{
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    const qint64 start = from.toJulianDay();
    const qint64 end = to.toJulianDay();
    return overOnAnyDay(days, limits.windowDays, limits.maxDaysInWindow, start, end) ||
           overOnAnyDay(days, kYearDays, limits.maxDaysPerYear, start, end);
}

int countPlatesOverLimit(Connection& connection, const VisitorLimits& limits, const QDate& from,
                         const QDate& to)
{
    if (!limits.anyLimit() || !from.isValid() || !to.isValid() || from > to)
        return 0;
    const QDate reach = firstDayCounted(limits, from);

    // Each spelling is keyed once; the rows' texts are looked up without a copy.
    std::deque<std::string> spellings;
    std::unordered_map<std::string_view, int> keyOfSpelling; // -1: no plate
    std::unordered_map<std::string, int> keys;
    std::vector<std::vector<qint64>> days;
    Query query(connection, statsql::visitDays());
    query.bind(1, reach.toString(Qt::ISODate));
    query.bind(2, to.toString(Qt::ISODate));
    while (query.next()) {
        const QByteArrayView plate = query.utf8(0);
        const std::string_view spelling(plate.data(), size_t(plate.size()));
        auto known = keyOfSpelling.find(spelling);
        if (known == keyOfSpelling.end()) {
            const std::string key = stored::plateKeyUtf8(spelling);
            int index = -1;
            if (!key.empty()) {
                index = keys.emplace(key, int(days.size())).first->second;
                if (index == int(days.size()))
                    days.emplace_back();
            }
            known = keyOfSpelling.emplace(spellings.emplace_back(spelling), index).first;
        }
        const QDate date = stored::isoDate(query.utf8(1));
        if (known->second >= 0 && date.isValid())
            days[size_t(known->second)].push_back(date.toJulianDay());
    }

    return int(std::count_if(days.begin(), days.end(), [&](std::vector<qint64>& plateDays) {
        return isOverLimit(plateDays, limits, from, to);
    }));
}

} // namespace sk::db
