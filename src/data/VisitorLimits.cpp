#include "data/VisitorLimits.h"

#include "data/PlateKey.h"
#include "data/VisitorStatisticsSql.h"
#include "platform/Connection.h"
#include "platform/Query.h"

#include <QHash>

#include <algorithm>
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

int countPlatesOverLimit(Connection& connection, const VisitorLimits& limits, const QDate& from,
                         const QDate& to)
{
    if (!limits.anyLimit() || !from.isValid() || !to.isValid() || from > to)
        return 0;
    const qint64 start = from.toJulianDay();
    const qint64 end = to.toJulianDay();
    // The earliest day a window ending in the period reaches back to.
    const QDate reach = from.addDays(1 - std::max(limits.windowDays, kYearDays));

    QHash<QByteArray, int> keyOfSpelling; // the same spelling is keyed once
    QHash<QString, int> keys;
    std::vector<std::vector<qint64>> days;
    Query query(connection, statsql::visitDays());
    query.bind(1, reach.toString(Qt::ISODate));
    query.bind(2, to.toString(Qt::ISODate));
    while (query.next()) {
        const QByteArrayView plate = query.utf8(0);
        auto known = keyOfSpelling.constFind(QByteArray::fromRawData(plate.data(), plate.size()));
        if (known == keyOfSpelling.cend()) {
            const QString key = plates::plateKey(QString::fromUtf8(plate));
            int index = -1;
            if (!key.isEmpty()) {
                index = keys.value(key, int(days.size()));
                if (index == int(days.size())) {
                    keys.insert(key, index);
                    days.emplace_back();
                }
            }
            known = keyOfSpelling.insert(plate.toByteArray(), index);
        }
        const QDate date = QDate::fromString(query.text(1), Qt::ISODate);
        if (*known >= 0 && date.isValid())
            days[size_t(*known)].push_back(date.toJulianDay());
    }

    int over = 0;
    for (std::vector<qint64>& plateDays : days) {
        std::sort(plateDays.begin(), plateDays.end());
        plateDays.erase(std::unique(plateDays.begin(), plateDays.end()), plateDays.end());
        if (overOnAnyDay(plateDays, limits.windowDays, limits.maxDaysInWindow, start, end) ||
            overOnAnyDay(plateDays, kYearDays, limits.maxDaysPerYear, start, end))
            ++over;
    }
    return over;
}

} // namespace sk::db
