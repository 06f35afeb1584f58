#include "data/VisitorStatistics.h"

#include "data/BuildingSettings.h"
#include "data/Database.h"
#include "data/SpellingIds.h"
#include "data/StoredText.h"
#include "data/VisitorHours.h"
#include "data/VisitorStatisticsSql.h"
#include "platform/Connection.h"
#include "platform/Query.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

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
    Query query(connection, fromSummary ? statsql::hoursFromSummary() : statsql::hoursFromVisits());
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
// period and sort it. Each row's spellings are numbered as they come (SpellingIds.h) and
// counted by number; grouping by letter case or plate key is done once per spelling after.
// With limits set, the visits as far back as their windows reach are read in the same pass,
// for the days of each plate.
void readSuitesAndPlates(Connection& connection, const VisitorRules& rules, VisitorFigures& f)
{
    const bool counting = rules.anyLimit();
    const QByteArray first = f.from.toString(Qt::ISODate).toLatin1();
    const auto view = [](QByteArrayView text) {
        return std::string_view(text.data(), size_t(text.size()));
    };
    SpellingIds<> suiteIds(1024);
    std::vector<qint64> suiteVisits; // by suite spelling, in the period
    // About one spelling in seven visits in a log of years; a table too large for that is
    // slower to search than one grown once or twice.
    SpellingIds<> plateIds(size_t(std::min<qint64>(f.visits / 8, 1 << 17)));
    struct SpellingCount {
        qint64 visits = 0; // in the period
        qint64 days = 0;   // visits with a day, when counting
    };
    std::vector<SpellingCount> plateCounts; // by plate spelling
    // When counting, each visit's plate spelling and day.
    std::vector<std::pair<int, int>> visitDays;
    if (counting)
        visitDays.reserve(size_t(f.visits));
    // Rows are taken a batch at a time: their spellings hashed and the table's memory for
    // them fetched as they are read, then all looked up, and then all counted, so that the
    // memory is not waited for one row after another.
    struct Row {
        size_t suite = 0; // where its texts are in `texts`
        size_t suiteLength = 0;
        size_t plate = 0;
        size_t plateLength = 0;
        std::uint64_t suiteHash = 0;
        std::uint64_t plateHash = 0;
        bool hasSuite = false; // in the period, and given
        bool inPeriod = false;
        bool dayValid = false;
        int day = 0;
        int plateId = 0;
    };
    constexpr int kBatch = 32;
    std::array<Row, kBatch> batch;
    std::string texts;
    const auto textAt = [&texts](size_t at, size_t length) {
        return std::string_view(texts).substr(at, length);
    };
    // What the last date read gives; at first, what an empty date would.
    QByteArray lastDate;
    bool inPeriod = !counting;
    int day = 0;
    bool dayValid = false;
    Query query(connection, statsql::suitesAndPlates());
    query.bind(1, counting ? firstDayCounted(rules, f.from).toString(Qt::ISODate)
                           : QString::fromLatin1(first));
    query.bind(2, f.to.toString(Qt::ISODate));
    for (bool more = true; more;) {
        int rows = 0;
        texts.clear();
        while (rows < kBatch && (more = query.next())) {
            // Rows come a date at a time: each date is read once.
            const QByteArrayView date = query.utf8(2);
            if (date != lastDate) {
                lastDate = date.toByteArray();
                // Dates compare as stored, the way the period's condition does.
                inPeriod = !counting || date >= QByteArrayView(first);
                const QDate read = counting ? isoDate(date) : QDate();
                dayValid = read.isValid();
                day = dayValid ? int(read.toJulianDay()) : 0;
            }
            Row& row = batch[size_t(rows++)];
            row.inPeriod = inPeriod;
            row.dayValid = dayValid;
            row.day = day;
            const std::string_view suite = view(query.utf8(0));
            row.hasSuite = inPeriod && !suite.empty();
            if (row.hasSuite) {
                row.suite = texts.size();
                row.suiteLength = suite.size();
                texts.append(suite);
                row.suiteHash = suiteIds.hashOf(suite);
                suiteIds.prefetch(row.suiteHash);
            }
            const std::string_view plate = view(query.utf8(1));
            row.plate = texts.size();
            row.plateLength = plate.size();
            texts.append(plate);
            row.plateHash = plateIds.hashOf(plate);
            plateIds.prefetch(row.plateHash);
        }
        for (int i = 0; i < rows; ++i) {
            Row& row = batch[size_t(i)];
            if (row.hasSuite) {
                const int id = suiteIds.idOf(textAt(row.suite, row.suiteLength), row.suiteHash);
                if (size_t(id) == suiteVisits.size())
                    suiteVisits.push_back(0);
                ++suiteVisits[size_t(id)];
            }
            row.plateId = plateIds.idOf(textAt(row.plate, row.plateLength), row.plateHash);
            if (size_t(row.plateId) == plateCounts.size())
                plateCounts.emplace_back();
            __builtin_prefetch(&plateCounts[size_t(row.plateId)]);
        }
        for (int i = 0; i < rows; ++i) {
            const Row& row = batch[size_t(i)];
            SpellingCount& count = plateCounts[size_t(row.plateId)];
            count.visits += row.inPeriod ? 1 : 0;
            if (counting && row.dayValid) {
                visitDays.emplace_back(row.plateId, row.day);
                ++count.days;
            }
        }
    }

    // Suites equal ignoring letter case are one, named by their first spelling in text order.
    struct Suite {
        QByteArray key;
        std::string_view name;
        qint64 visits = 0;
    };
    std::vector<Suite> suites;
    QHash<QByteArray, size_t> suiteOfKey;
    for (int id = 0; id < suiteIds.size(); ++id) {
        const std::string_view name = suiteIds.text(id);
        const QByteArray key = foldedAscii(QByteArrayView(name.data(), qsizetype(name.size())));
        auto group = suiteOfKey.constFind(key);
        if (group == suiteOfKey.cend()) {
            group = suiteOfKey.insert(key, suites.size());
            suites.push_back({key, name, 0});
        } else if (name < suites[*group].name) {
            suites[*group].name = name;
        }
        suites[*group].visits += suiteVisits[size_t(id)];
    }
    const auto topSuites =
        suites.begin() + std::min<qsizetype>(kTopCount, qsizetype(suites.size()));
    std::partial_sort(suites.begin(), topSuites, suites.end(), [](const auto& a, const auto& b) {
        return a.visits != b.visits ? a.visits > b.visits : a.key < b.key;
    });
    for (auto it = suites.begin(); it != topSuites; ++it)
        f.topSuites.push_back(
            {QString::fromUtf8(it->name.data(), qsizetype(it->name.size())), it->visits});

    // Plates by their key, numbered like the spellings.
    struct Plate {
        qint64 visits = 0;         // in the period
        std::string_view spelling; // the one logged most often
        qint64 spellingVisits = 0;
        qint64 days = 0; // visits with a day, when counting
    };
    SpellingIds<> keyIds(size_t(plateIds.size()) * 3 / 4); // room for them all, two thirds full
    std::vector<Plate> plates;
    std::vector<int> plateOfSpelling(size_t(plateIds.size()), -1); // -1: no plate
    for (int id = 0; id < plateIds.size(); ++id) {
        const std::string_view spelling = plateIds.text(id);
        const std::string key = plateKeyUtf8(spelling);
        if (key.empty())
            continue;
        const int index = keyIds.idOf(key);
        if (size_t(index) == plates.size())
            plates.emplace_back();
        plateOfSpelling[size_t(id)] = index;
        Plate& plate = plates[size_t(index)];
        const qint64 visits = plateCounts[size_t(id)].visits;
        plate.visits += visits;
        if (visits > 0 && (visits > plate.spellingVisits ||
                           (visits == plate.spellingVisits && spelling < plate.spelling))) {
            plate.spelling = spelling;
            plate.spellingVisits = visits;
        }
        plate.days += plateCounts[size_t(id)].days;
    }
    if (counting) {
        // Each plate's days side by side in the order read, by counting them out: a plate
        // with no more visits than the smallest limit can never be over it and is not asked.
        const int fewest = std::min(rules.maxDaysInWindow > 0 ? rules.maxDaysInWindow : INT_MAX,
                                    rules.maxDaysPerYear > 0 ? rules.maxDaysPerYear : INT_MAX);
        std::vector<size_t> start(plates.size() + 1, 0);
        for (size_t p = 0; p < plates.size(); ++p)
            start[p + 1] = start[p] + (plates[p].days > fewest ? size_t(plates[p].days) : 0);
        std::vector<int> days(start.back());
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (const auto& [spelling, day] : visitDays) {
            const int plate = plateOfSpelling[size_t(spelling)];
            if (plate >= 0 && plates[size_t(plate)].days > fewest)
                days[next[size_t(plate)]++] = day;
        }
        qint64 over = 0;
        std::vector<qint64> plateDays;
        for (size_t p = 0; p < plates.size(); ++p) {
            if (start[p + 1] == start[p])
                continue;
            plateDays.assign(days.begin() + qsizetype(start[p]),
                             days.begin() + qsizetype(start[p + 1]));
            if (isOverLimit(plateDays, rules, f.from, f.to))
                ++over;
        }
        f.platesOverLimit = over;
    }

    // Plates seen only before the period, for the limits, are not of it.
    std::vector<std::pair<std::string_view, const Plate*>> ranked;
    ranked.reserve(plates.size());
    for (size_t p = 0; p < plates.size(); ++p) {
        if (plates[p].visits > 0)
            ranked.emplace_back(keyIds.text(int(p)), &plates[p]);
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
