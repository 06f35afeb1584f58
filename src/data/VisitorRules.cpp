#include "data/VisitorRules.h"

#include "data/BuildingSettings.h"
#include "data/Database.h"
#include "data/PlateKey.h"
#include "data/StoredDates.h"
#include "data/VisitorPlates.h"
#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/Query.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace sk::db {

namespace {

const QString kMaxDaysInWindow = QStringLiteral("VisitorMaxDaysInWindow");
const QString kWindowDays = QStringLiteral("VisitorWindowDays");
const QString kMaxDaysPerYear = QStringLiteral("VisitorMaxDaysPerYear");

QString isoDate(qint64 julianDay)
{
    return QDate::fromJulianDay(julianDay).toString(Qt::ISODate);
}

// How many of the sorted distinct days fall within the `length` days ending on `end`.
int daysEnding(const std::vector<qint64>& days, int length, qint64 end)
{
    const auto first = std::lower_bound(days.begin(), days.end(), end - length + 1);
    return int(std::upper_bound(first, days.end(), end) - first);
}

// The most of them within `length` days ending on any day from `from` to `to`: a count only
// grows on a day with a visit, so those days and the first one are all that need asking.
int mostDaysEnding(const std::vector<qint64>& days, int length, qint64 from, qint64 to)
{
    int most = daysEnding(days, length, from);
    for (const qint64 day : days) {
        if (day > from && day <= to)
            most = std::max(most, daysEnding(days, length, day));
    }
    return most;
}

// Whether more than `most` of them fall within `length` days ending on a day from `from` to
// `to`: mostDaysEnding's question, answered at the first such day.
bool overOnAnyDay(const std::vector<qint64>& days, int length, int most, qint64 from, qint64 to)
{
    if (daysEnding(days, length, from) > most)
        return true;
    return std::any_of(days.begin(), days.end(), [&](qint64 day) {
        return day > from && day <= to && daysEnding(days, length, day) > most;
    });
}

void sortDistinct(std::vector<qint64>& days)
{
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
}

// A period's visits, each reduced to what the rules need, grouped by plate key.
// Kept small: a count over ten years holds a million of them.
struct Visit {
    qint64 row;
    int key;
    int day; // Julian day
    int spelling;
    int suite;  // -1: none given
    int second; // of the day; -1 for a time another tool stored in a form of its own
    bool ticket;
};

struct PeriodVisits {
    std::vector<Visit> visits; // by key, then day
    QStringList spellings;
    QStringList keys;
    std::vector<QByteArray> suites;
};

// Every visit from `first` to `last` of a plate with a key. `onlyKey`, when given, keeps
// that key's visits alone. Dates another tool stored in a form of its own are left out.
PeriodVisits readVisits(Connection& connection, qint64 first, qint64 last,
                        const QString& onlyKey = QString())
{
    PeriodVisits period;
    // A hundred thousand visits a year, a few thousand plates: each spelling is keyed once.
    struct Spelling {
        int key; // -1: not a plate, or not the one asked for
        int index;
    };
    QHash<QByteArray, Spelling> spellings;
    QHash<QString, int> keyIndex;
    QHash<QByteArray, int> suiteIndex;
    Query visits(connection, rulesSql::visitsBetween(connection.dialect()));
    visits.bind(1, isoDate(first));
    visits.bind(2, isoDate(last));
    while (visits.next()) {
        const QByteArrayView plate = visits.utf8(0);
        auto known = spellings.constFind(QByteArray::fromRawData(plate.data(), plate.size()));
        if (known == spellings.cend()) {
            const QString spelling = QString::fromUtf8(plate);
            const QString key = plates::plateKey(spelling);
            Spelling entry{-1, -1};
            if (!key.isEmpty() && (onlyKey.isEmpty() || key == onlyKey)) {
                entry.key = keyIndex.value(key, int(period.keys.size()));
                if (entry.key == period.keys.size()) {
                    keyIndex.insert(key, entry.key);
                    period.keys.append(key);
                }
                entry.index = int(period.spellings.size());
                period.spellings.append(spelling);
            }
            known = spellings.insert(plate.toByteArray(), entry);
        }
        if (known->key < 0)
            continue;
        const QDate date = storedDate(visits.utf8(1));
        if (!date.isValid() || date.toJulianDay() < first || date.toJulianDay() > last)
            continue;
        const QTime time = storedTime(visits.utf8(2));
        const QByteArrayView suite = visits.utf8(3);
        int suiteNumber = -1;
        if (!suite.isEmpty()) {
            const QByteArray raw = QByteArray::fromRawData(suite.data(), suite.size());
            suiteNumber = suiteIndex.value(raw, int(period.suites.size()));
            if (suiteNumber == int(period.suites.size())) {
                period.suites.push_back(suite.toByteArray());
                suiteIndex.insert(period.suites.back(), suiteNumber);
            }
        }
        period.visits.push_back({visits.int64(5), known->key, int(date.toJulianDay()), known->index,
                                 suiteNumber,
                                 time.isValid() ? time.msecsSinceStartOfDay() / 1000 : -1,
                                 visits.utf8(4) == QByteArrayView("Yes")});
    }
    std::sort(period.visits.begin(), period.visits.end(), [](const Visit& a, const Visit& b) {
        return std::tie(a.key, a.day) < std::tie(b.key, b.day);
    });
    return period;
}

} // namespace

VisitorRules readVisitorRules(const BuildingSettings& settings)
{
    const VisitorRules defaults;
    return {settings.number(kMaxDaysInWindow, defaults.maxDaysInWindow, 0, kMaxWindowDays),
            settings.number(kWindowDays, defaults.windowDays, 1, kMaxWindowDays),
            settings.number(kMaxDaysPerYear, defaults.maxDaysPerYear, 0, kYearDays)};
}

void storeVisitorRules(BuildingSettings& settings, const VisitorRules& rules)
{
    settings.setNumber(kMaxDaysInWindow, rules.maxDaysInWindow);
    settings.setNumber(kWindowDays, rules.windowDays);
    settings.setNumber(kMaxDaysPerYear, rules.maxDaysPerYear);
}

VisitorRules readVisitorRules()
{
    return readVisitorRules(BuildingSettings::read());
}

PlateDays plateDays(Connection& connection, const QString& key, int windowDays, const QDate& asOf,
                    bool countingAsOf)
{
    const qint64 end = asOf.toJulianDay();
    const qint64 first = end - std::max(windowDays, kYearDays) + 1;
    std::vector<qint64> days;
    if (countingAsOf)
        days.push_back(end);
    if (hasVisitorPlates(connection)) {
        Query dates(connection, rulesSql::spellingDates(connection.dialect()));
        for (const QString& spelling : spellingsOf(connection, key)) {
            dates.reset();
            dates.bind(1, spelling);
            dates.bind(2, isoDate(first));
            dates.bind(3, isoDate(end));
            while (dates.next()) {
                const QDate date = storedDate(dates.utf8(0));
                if (date.isValid())
                    days.push_back(date.toJulianDay());
            }
        }
    } else {
        // A read-only file of an earlier build has no summary of the spellings: the
        // period's visits are keyed instead, which is slower but still only a year's.
        for (const Visit& visit : readVisits(connection, first, end, key).visits)
            days.push_back(visit.day);
    }
    sortDistinct(days);
    return {daysEnding(days, windowDays, end), daysEnding(days, kYearDays, end)};
}

std::vector<RegisteredVehicle> tenantVehiclesWithKey(Connection& connection, const QString& key)
{
    std::vector<RegisteredVehicle> primary;
    std::vector<RegisteredVehicle> alternate;
    if (key.isEmpty())
        return primary;
    Query tenants(connection, rulesSql::tenantVehicleCandidates(connection.dialect()));
    const QStringList parameters = rulesSql::tenantVehicleParameters(key, connection.dialect());
    for (int i = 0; i < parameters.size(); ++i) {
        if (!parameters[i].isNull())
            tenants.bind(i + 1, parameters[i]);
    }
    while (tenants.next()) {
        if (plates::plateKey(tenants.text(2)) == key)
            primary.push_back({tenants.text(0), tenants.text(1)});
        if (plates::plateKey(tenants.text(4)) == key)
            alternate.push_back({tenants.text(0), tenants.text(3)});
    }
    primary.insert(primary.end(), alternate.begin(), alternate.end());
    return primary;
}

QStringList noticeLines(const VisitorRules& rules, const PlateDays& days,
                        const std::vector<RegisteredVehicle>& tenants)
{
    QStringList lines;
    if (rules.maxDaysInWindow > 0 && days.inWindow > rules.maxDaysInWindow)
        lines.append(QStringLiteral("Over the visitor limit: parked on %1 of the last %2 days "
                                    "(limit %3).")
                         .arg(days.inWindow)
                         .arg(rules.windowDays)
                         .arg(rules.maxDaysInWindow));
    if (rules.maxDaysPerYear > 0 && days.inYear > rules.maxDaysPerYear)
        lines.append(QStringLiteral("Over the yearly limit: parked on %1 days in the last %2 "
                                    "(limit %3).")
                         .arg(days.inYear)
                         .arg(kYearDays)
                         .arg(rules.maxDaysPerYear));
    for (const RegisteredVehicle& vehicle : tenants) {
        // A vehicle registered without a stall: no empty stall is named.
        lines.append(vehicle.stall.isEmpty()
                         ? QStringLiteral("Registered to a tenant: suite %1.").arg(vehicle.suite)
                         : QStringLiteral("Registered to a tenant: suite %1, stall %2.")
                               .arg(vehicle.suite, vehicle.stall));
    }
    return lines;
}

QStringList plateNotice(const QString& plate, const QDate& asOf, NoticeFor kind)
{
    const QString key = plates::plateKey(plate);
    if (key.isEmpty())
        return {};
    const std::shared_ptr<Connection> connection = openDataFile();
    try {
        // Before the reading: a write inside it could not wait for another program's.
        fillPlateKeys(*connection);
    } catch (const DbError&) {
        // The spellings still unkeyed are keyed as they are looked up.
    }
    ReadTransaction reading(connection);
    const VisitorRules rules = readVisitorRules(BuildingSettings::read(*connection));
    const bool logging = kind == NoticeFor::VisitBeingLogged;
    PlateDays days;
    if (rules.anyLimit())
        days = plateDays(*connection, key, rules.windowDays, asOf, logging);
    std::vector<RegisteredVehicle> tenants;
    if (logging)
        tenants = tenantVehiclesWithKey(*connection, key);
    return noticeLines(rules, days, tenants);
}

namespace {

constexpr int kSuitesNamed = 3;

// What each plate over a limit in the period comes to; `details` also gathers the suites,
// tickets and latest spelling, which a count does not need.
std::vector<OverLimitPlate> overLimit(Connection& connection, const VisitorRules& rules,
                                      const QDate& from, const QDate& to, bool details)
{
    std::vector<OverLimitPlate> over;
    if (!rules.anyLimit() || !from.isValid() || !to.isValid() || from > to)
        return over;
    const qint64 start = from.toJulianDay();
    const qint64 end = to.toJulianDay();
    const qint64 yearStart = start - kYearDays + 1;
    const PeriodVisits period =
        readVisits(connection, firstDayCounted(rules, from).toJulianDay(), end);
    std::vector<qint64> days;
    for (auto group = period.visits.begin(); group != period.visits.end();) {
        const auto groupEnd =
            std::find_if(group, period.visits.end(),
                         [key = group->key](const Visit& v) { return v.key != key; });
        days.clear();
        for (auto v = group; v != groupEnd; ++v)
            days.push_back(v->day);
        sortDistinct(days);
        OverLimitPlate plate;
        plate.daysInWindow = mostDaysEnding(days, rules.windowDays, start, end);
        plate.daysInYear = mostDaysEnding(days, kYearDays, start, end);
        const bool overWindow =
            rules.maxDaysInWindow > 0 && plate.daysInWindow > rules.maxDaysInWindow;
        const bool overYear = rules.maxDaysPerYear > 0 && plate.daysInYear > rules.maxDaysPerYear;
        if (overWindow || overYear) {
            plate.key = period.keys[group->key];
            if (details) {
                QHash<int, int> visitsPerSuite;
                auto latest = group;
                for (auto v = group; v != groupEnd; ++v) {
                    if (std::tie(v->day, v->second, v->row) >
                        std::tie(latest->day, latest->second, latest->row))
                        latest = v;
                    if (v->day < yearStart)
                        continue;
                    plate.tickets += v->ticket ? 1 : 0;
                    if (v->suite >= 0)
                        ++visitsPerSuite[v->suite];
                }
                plate.plate = period.spellings[latest->spelling];
                QList<std::pair<int, QString>> suites;
                for (auto it = visitsPerSuite.cbegin(); it != visitsPerSuite.cend(); ++it)
                    suites.append({-it.value(), QString::fromUtf8(period.suites[it.key()])});
                std::sort(suites.begin(), suites.end());
                for (const auto& suite : suites)
                    plate.suites.append(suite.second);
            }
            over.push_back(std::move(plate));
        }
        group = groupEnd;
    }
    std::sort(over.begin(), over.end(), [](const OverLimitPlate& a, const OverLimitPlate& b) {
        return std::tie(b.daysInWindow, b.daysInYear, a.plate, a.key) <
               std::tie(a.daysInWindow, a.daysInYear, b.plate, b.key);
    });
    return over;
}

} // namespace

std::vector<OverLimitPlate> platesOverLimit(Connection& connection, const VisitorRules& rules,
                                            const QDate& from, const QDate& to)
{
    return overLimit(connection, rules, from, to, true);
}

QDate firstDayCounted(const VisitorRules& rules, const QDate& from)
{
    return from.addDays(1 - std::max(rules.windowDays, kYearDays));
}

bool isOverLimit(std::vector<qint64>& days, const VisitorRules& rules, const QDate& from,
                 const QDate& to)
{
    sortDistinct(days);
    const qint64 start = from.toJulianDay();
    const qint64 end = to.toJulianDay();
    return (rules.maxDaysInWindow > 0 &&
            overOnAnyDay(days, rules.windowDays, rules.maxDaysInWindow, start, end)) ||
           (rules.maxDaysPerYear > 0 &&
            overOnAnyDay(days, kYearDays, rules.maxDaysPerYear, start, end));
}

int countPlatesOverLimit(Connection& connection, const VisitorRules& rules, const QDate& from,
                         const QDate& to)
{
    return int(overLimit(connection, rules, from, to, false).size());
}

namespace {
// The stored rules and what `work` makes of them, in one reading of the data file.
template <typename Work> auto withStoredRules(Work work)
{
    const std::shared_ptr<Connection> connection = openDataFile();
    ReadTransaction reading(connection);
    return work(*connection, readVisitorRules(BuildingSettings::read(*connection)));
}
} // namespace

OverLimitListing readPlatesOverLimit(const QDate& from, const QDate& to)
{
    return withStoredRules([&](Connection& connection, const VisitorRules& rules) {
        return OverLimitListing{rules, platesOverLimit(connection, rules, from, to)};
    });
}

std::optional<int> countPlatesOverLimit(const QDate& from, const QDate& to)
{
    return withStoredRules(
        [&](Connection& connection, const VisitorRules& rules) -> std::optional<int> {
            if (!rules.anyLimit())
                return std::nullopt;
            return countPlatesOverLimit(connection, rules, from, to);
        });
}

namespace rulesSql {

QString spellingDates(const SqlDialect& d)
{
    // The first condition lets the plate's index serve, the second is the spelling itself;
    // the dates compare as the index orders them.
    return d.names(QStringLiteral("SELECT DISTINCT \"VisitorParkingDate\" FROM \"VisitorParking\" "
                                  "WHERE %1 = %2 AND \"VisitorParkingVehPlateNo\" = ?1 "
                                  "AND %3 BETWEEN %4 AND %5")
                       .arg(d.caseless(QStringLiteral("\"VisitorParkingVehPlateNo\"")),
                            d.caselessValue(QStringLiteral("?1")),
                            d.caseless(QStringLiteral("\"VisitorParkingDate\"")),
                            d.caselessValue(QStringLiteral("?2")),
                            d.caselessValue(QStringLiteral("?3"))));
}

QString tenantVehicleCandidates(const SqlDialect& d)
{
    // Each range is a search of one plate index (the indexes and ?3 compare letter case
    // ignored, as lower case): the plates starting with the key's first character, then
    // those starting with a blank, punctuation, a symbol or a character of another script,
    // empty plates left out. The patterns are matched in the index too.
    QString candidates;
    const std::pair<const char*, const char*> ranges[] = {
        {">= ?3", "< ?4"}, {"> ''", "< '0'"}, {">= ':'", "< 'a'"}, {">= '{'", nullptr}};
    // "op value": the comparison, its value folded as the index's are.
    const auto compare = [&d](const QString& column, const char* test) {
        const QString text = QLatin1String(test);
        const qsizetype blank = text.indexOf(u' ');
        return QStringLiteral("%1 %2 %3")
            .arg(d.caseless(column), text.left(blank), d.caselessValue(text.mid(blank + 1)));
    };
    for (const char* name : {"TenantPrimaryParkVehPlateNo", "TenantAltParkVehPlateNo"}) {
        const QString column = u'"' + QLatin1String(name) + u'"';
        for (const auto& [low, high] : ranges) {
            if (!candidates.isEmpty())
                candidates += QStringLiteral(" UNION ALL ");
            candidates += QStringLiteral("SELECT %1 FROM \"TenantTable\" WHERE %2")
                              .arg(d.rowKey(), compare(column, low));
            if (high)
                candidates += QStringLiteral(" AND ") + compare(column, high);
            candidates += QStringLiteral(" AND (%1 OR %2)")
                              .arg(d.like(column, QStringLiteral("?1")),
                                   d.glob(column, QStringLiteral("?2")));
        }
    }
    return d.names(
        QStringLiteral("SELECT \"TenantSuiteNo\", \"TenantPrimaryParkStallNo\", "
                       "\"TenantPrimaryParkVehPlateNo\", \"TenantAltParkStallNo\", "
                       "\"TenantAltParkVehPlateNo\" FROM \"TenantTable\" WHERE %1 IN (%2) "
                       "ORDER BY %3, %1")
            .arg(d.rowKey(), candidates, d.caseless(QStringLiteral("\"TenantSuiteNo\""))));
}

QStringList tenantVehicleParameters(const QString& key, const SqlDialect& d)
{
    // A plate of plain ASCII characters has exactly its letters and digits as its key, in
    // the same order, so only plates holding them in that order can be the one. A key of
    // other characters can only come from a plate holding other characters. A plate starting
    // with an ASCII letter or digit has a key starting with it, in upper case. The
    // candidates are keyed to decide.
    const QString otherScripts = d.globValue(QStringLiteral("*[^ -~]*"));
    if (key.isEmpty())
        return {QString(), otherScripts, QString(), QString()};
    bool ascii = true;
    QString pattern = QStringLiteral("%");
    for (const QChar c : key) {
        ascii = ascii && c.unicode() < 0x80;
        pattern += c + QStringLiteral("%");
    }
    if (!ascii)
        pattern = QString();
    const char16_t first = key[0].toLower().unicode();
    if (first >= 0x80)
        return {pattern, otherScripts, QString(), QString()};
    // The first character's range as the indexes order it: "9" is followed by ":", "z" by "{".
    return {pattern, otherScripts, QString(QChar(first)), QString(QChar(char16_t(first + 1)))};
}

QString visitsBetween(const SqlDialect& d)
{
    return d.names(QStringLiteral("SELECT \"VisitorParkingVehPlateNo\", \"VisitorParkingDate\", "
                                  "\"VisitorParkingTime\", \"TenantSuiteNo\", "
                                  "\"VisitorCitationIssued\", \"RowKey\" FROM \"VisitorParking\" "
                                  "WHERE %1 BETWEEN %2 AND %3")
                       .arg(d.caseless(QStringLiteral("\"VisitorParkingDate\"")),
                            d.caselessValue(QStringLiteral("?1")),
                            d.caselessValue(QStringLiteral("?2"))));
}

} // namespace rulesSql

} // namespace sk::db
