#include "data/VisitorStatistics.h"

#include "data/BuildingSettings.h"
#include "data/Database.h"
#include "data/StoredText.h"
#include "data/VisitorHours.h"
#include "data/VisitorStatisticsSql.h"
#include "platform/Connection.h"
#include "platform/Query.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sk::db {

using stored::isoDate;
using stored::plateKeyUtf8;

namespace {

// Bars enough to read at a glance, and never so many that a bar is thinner than a line.
constexpr qint64 kMostDays = 62;
constexpr qint64 kMostWeekDays = 26 * 7;
constexpr int kMostMonths = 240;

QDate nextStart(const QDate& day, TimeStep step)
{
    switch (step) {
    case TimeStep::Day:
        return day.addDays(1);
    case TimeStep::Week:
        return day.addDays(8 - day.dayOfWeek()); // the next Monday
    case TimeStep::Month:
        return QDate(day.year(), day.month(), 1).addMonths(1);
    case TimeStep::Year:
        return QDate(day.year() + 1, 1, 1);
    }
    return day.addDays(1);
}

std::vector<TimeBar> emptyBars(const QDate& from, const QDate& to, TimeStep step)
{
    std::vector<TimeBar> bars;
    for (QDate day = from; day.isValid() && day <= to; day = nextStart(day, step))
        bars.push_back({day, 0, 0});
    return bars;
}

void readHours(Connection& connection, bool fromSummary, const QString& first, const QString& last,
               VisitorFigures& f)
{
    std::map<QDate, qint64> days;
    std::array<qint64, 24> hours{};
    Query query(connection, fromSummary ? statsql::hoursFromSummary(connection.dialect())
                                        : statsql::hoursFromVisits(connection.dialect()));
    query.bind(1, first);
    query.bind(2, last);
    QByteArray lastText;
    QDate date;
    while (query.next()) {
        const qint64 visits = query.int64(2);
        const qint64 tickets = query.int64(3);
        f.visits += visits;
        f.tickets += tickets;
        // Rows come a date at a time: each date is read once.
        const QByteArrayView text = query.utf8(0);
        if (text != lastText) {
            lastText = text.toByteArray();
            date = isoDate(text);
        }
        const qint64 hour = query.int64(1);
        const bool inDay = hour >= 0 && hour < 24;
        if (inDay)
            hours[size_t(hour)] += visits;
        if (!date.isValid())
            continue;
        days[date] += visits;
        if (inDay)
            f.byWeekdayAndHour[size_t(date.dayOfWeek() - 1)][size_t(hour)] += visits;
        // The bar holding the date: the last one starting on or before it.
        auto bar = std::upper_bound(f.overTime.begin(), f.overTime.end(), date,
                                    [](const QDate& d, const TimeBar& b) { return d < b.start; });
        if (bar != f.overTime.begin()) {
            --bar;
            bar->visits += visits;
            bar->tickets += tickets;
        }
    }
    // Strictly more replaces: ties stay with the earliest.
    for (const auto& [day, visits] : days) {
        if (visits > f.busiestDayVisits) {
            f.busiestDay = day;
            f.busiestDayVisits = visits;
        }
    }
    for (int hour = 0; hour < 24; ++hour) {
        if (hours[size_t(hour)] > f.busiestHourVisits) {
            f.busiestHour = hour;
            f.busiestHourVisits = hours[size_t(hour)];
        }
    }
}

// Letter case ignored as SQLite's NOCASE does: in ASCII letters only.
QByteArray foldedAscii(QByteArrayView text)
{
    QByteArray folded(text.data(), text.size());
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return folded;
}

// The suites and the plates of the period's visits, read in one pass through the index that
// holds date, suite and plate, and grouped here: two grouping queries would each read the
// period and sort it.
// With limits set, the visits as far back as their windows reach are read in the same pass,
// for the days of each plate.
void readSuitesAndPlates(Connection& connection, const VisitorRules& rules, VisitorFigures& f)
{
    const bool counting = rules.anyLimit();
    const QByteArray first = f.from.toString(Qt::ISODate).toLatin1();
    struct Suite {
        QByteArray name; // the first spelling in text order
        qint64 visits = 0;
    };
    std::vector<Suite> suites;
    QHash<QByteArray, size_t> suiteOfKey; // by the suite with letter case ignored
    // A row's texts are looked up as they are, without a copy: only a new suite or plate
    // spelling is kept, in `kept`. Qt's hash of a text costs several times the standard one
    // here, a million rows long.
    std::deque<std::string> kept;
    const auto keep = [&kept](QByteArrayView text) -> std::string_view {
        return kept.emplace_back(text.data(), size_t(text.size()));
    };
    std::unordered_map<std::string_view, size_t> suiteOfSpelling;
    struct Spelling {
        qint64 visits = 0; // in the period
        int index = 0;     // in the order first read
    };
    // When counting, each visit's spelling and day, sorted by plate once read: one array
    // instead of an array growing for each plate.
    std::vector<std::pair<int, int>> visitDays;
    std::unordered_map<std::string_view, Spelling> spellings; // by plate, as logged
    spellings.reserve(size_t(std::min<qint64>(f.visits / 4, 1 << 18)));
    Query query(connection, statsql::suitesAndPlates(connection.dialect()));
    query.bind(1, counting ? firstDayCounted(rules, f.from).toString(Qt::ISODate)
                           : QString::fromLatin1(first));
    query.bind(2, f.to.toString(Qt::ISODate));
    while (query.next()) {
        // Dates compare as stored, the way the period's condition does.
        const bool inPeriod = !counting || query.utf8(2) >= QByteArrayView(first);
        const QByteArrayView suite = query.utf8(0);
        if (inPeriod && !suite.isEmpty()) {
            const std::string_view raw(suite.data(), size_t(suite.size()));
            auto known = suiteOfSpelling.find(raw);
            if (known == suiteOfSpelling.end()) {
                const QByteArray key = foldedAscii(suite);
                auto group = suiteOfKey.constFind(key);
                if (group == suiteOfKey.cend()) {
                    group = suiteOfKey.insert(key, suites.size());
                    suites.push_back({suite.toByteArray(), 0});
                } else if (suite < QByteArrayView(suites[*group].name)) {
                    suites[*group].name = suite.toByteArray();
                }
                known = suiteOfSpelling.emplace(keep(suite), *group).first;
            }
            ++suites[known->second].visits;
        }
        const QByteArrayView plate = query.utf8(1);
        const std::string_view raw(plate.data(), size_t(plate.size()));
        auto known = spellings.find(raw);
        if (known == spellings.end())
            known = spellings.emplace(keep(plate), Spelling{0, int(spellings.size())}).first;
        Spelling& spelling = known->second;
        spelling.visits += inPeriod ? 1 : 0;
        if (counting) {
            const QDate date = isoDate(query.utf8(2));
            if (date.isValid())
                visitDays.emplace_back(spelling.index, int(date.toJulianDay()));
        }
    }

    std::vector<std::pair<QByteArray, const Suite*>> rankedSuites;
    for (auto it = suiteOfKey.cbegin(); it != suiteOfKey.cend(); ++it)
        rankedSuites.emplace_back(it.key(), &suites[it.value()]);
    const auto topSuites =
        rankedSuites.begin() + std::min<qsizetype>(kTopCount, qsizetype(rankedSuites.size()));
    std::partial_sort(
        rankedSuites.begin(), topSuites, rankedSuites.end(), [](const auto& a, const auto& b) {
            return a.second->visits != b.second->visits ? a.second->visits > b.second->visits
                                                        : a.first < b.first;
        });
    for (auto it = rankedSuites.begin(); it != topSuites; ++it)
        f.topSuites.push_back({QString::fromUtf8(it->second->name), it->second->visits});

    struct Plate {
        qint64 visits = 0;         // in the period
        std::string_view spelling; // the one logged most often
        qint64 spellingVisits = 0;
        int index = 0; // in the order first keyed
    };
    std::unordered_map<std::string, Plate> byKey; // by plates::plateKey, in UTF-8
    byKey.reserve(spellings.size());
    std::vector<int> plateOfSpelling(spellings.size(), -1); // -1: no plate
    for (auto& [spelling, read] : spellings) {
        const std::string key = plateKeyUtf8(spelling);
        if (key.empty())
            continue;
        const auto [entry, added] = byKey.try_emplace(key);
        Plate& plate = entry->second;
        if (added)
            plate.index = int(byKey.size()) - 1;
        plateOfSpelling[size_t(read.index)] = plate.index;
        const qint64 visits = read.visits;
        plate.visits += visits;
        if (visits > 0 && (visits > plate.spellingVisits ||
                           (visits == plate.spellingVisits && spelling < plate.spelling))) {
            plate.spelling = spelling;
            plate.spellingVisits = visits;
        }
    }
    if (counting) {
        for (auto& [spelling, day] : visitDays)
            spelling = plateOfSpelling[size_t(spelling)];
        std::sort(visitDays.begin(), visitDays.end());
        qint64 over = 0;
        std::vector<qint64> days;
        for (auto it = visitDays.begin(); it != visitDays.end();) {
            const int plate = it->first;
            days.clear();
            for (; it != visitDays.end() && it->first == plate; ++it)
                days.push_back(it->second);
            if (plate >= 0 && isOverLimit(days, rules, f.from, f.to))
                ++over;
        }
        f.platesOverLimit = over;
    }

    // Plates seen only before the period, for the limits, are not of it.
    std::vector<std::pair<std::string_view, const Plate*>> ranked;
    ranked.reserve(byKey.size());
    for (const auto& [key, plate] : byKey) {
        if (plate.visits > 0)
            ranked.emplace_back(key, &plate);
    }
    f.differentPlates = qint64(ranked.size());
    const auto top = ranked.begin() + std::min<qsizetype>(kTopCount, qsizetype(ranked.size()));
    std::partial_sort(ranked.begin(), top, ranked.end(), [](const auto& a, const auto& b) {
        return a.second->visits != b.second->visits ? a.second->visits > b.second->visits
                                                    : a.first < b.first;
    });
    for (auto it = ranked.begin(); it != top; ++it) {
        const std::string_view spelling = it->second->spelling;
        f.topPlates.push_back(
            {QString::fromUtf8(spelling.data(), qsizetype(spelling.size())), it->second->visits});
    }
}

} // namespace

TimeStep timeStepFor(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || from.daysTo(to) < kMostDays)
        return TimeStep::Day;
    if (from.daysTo(to) < kMostWeekDays)
        return TimeStep::Week;
    const int months = (to.year() - from.year()) * 12 + to.month() - from.month() + 1;
    return months <= kMostMonths ? TimeStep::Month : TimeStep::Year;
}

VisitorFigures visitorFigures(Connection& connection, const QDate& from, const QDate& to,
                              const VisitorRules& rules)
{
    VisitorFigures f;
    f.from = from;
    f.to = to;
    f.step = timeStepFor(from, to);
    if (rules.anyLimit())
        f.platesOverLimit = 0;
    if (!from.isValid() || !to.isValid() || from > to)
        return f;
    f.overTime = emptyBars(from, to, f.step);

    const QString first = from.toString(Qt::ISODate);
    const QString last = to.toString(Qt::ISODate);
    // A read-only file of an earlier build has no summary: its visits are grouped instead.
    const bool summary = hasVisitorHours(connection);
    readHours(connection, summary, first, last, f);
    if (f.visits == 0) {
        // A plate may be over a limit on the period's first day by the visits before it.
        if (rules.anyLimit())
            f.platesOverLimit = countPlatesOverLimit(connection, rules, from, to);
        return f;
    }
    readSuitesAndPlates(connection, rules, f);
    return f;
}

void VisitorStatistics::setPeriod(const QDate& from, const QDate& to)
{
    const std::shared_ptr<Connection> connection = openDataFile();
    VisitorFigures figures;
    {
        ReadTransaction reading(connection);
        figures = visitorFigures(*connection, from, to,
                                 readVisitorRules(BuildingSettings::read(*connection)));
    }
    connection->close();
    m_figures = std::move(figures);
    emit changed();
}

} // namespace sk::db
