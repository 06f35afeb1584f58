#pragma once

#include "data/VisitorRules.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace sk {
class Connection;
}

// The shape of the visitor log over a period: its counts, its busiest day and hour, its
// visits over time, by weekday and hour, and the suites and plates seen most. Read with a
// few aggregate queries (VisitorStatisticsSql.h) and handed on as plain values.
namespace sk::db {

// How the visits over time are put in bars: chosen by the period's length.
enum class TimeStep { Day, Week, Month, Year };
TimeStep timeStepFor(const QDate& from, const QDate& to);

struct TimeBar {
    QDate start; // the bar's first day within the period
    qint64 visits = 0;
    qint64 tickets = 0;
};

struct RankedCount {
    QString name;
    qint64 visits = 0;
};

inline constexpr int kTopCount = 10;

struct VisitorFigures {
    QDate from; // the period, both days included
    QDate to;
    qint64 visits = 0;
    qint64 tickets = 0;
    // Plates equal ignoring letter case, spaces and punctuation are one (plates::plateKey);
    // a plate of nothing but those is none.
    qint64 differentPlates = 0;
    // Ties go to the earliest. Invalid / -1 when the period has no visits.
    QDate busiestDay;
    qint64 busiestDayVisits = 0;
    int busiestHour = -1; // the hour from busiestHour:00 to the next
    qint64 busiestHourVisits = 0;
    TimeStep step = TimeStep::Day;
    std::vector<TimeBar> overTime; // every step of the period, those without visits too
    // Visits by weekday, Monday first, and hour of the day.
    std::array<std::array<qint64, 24>, 7> byWeekdayAndHour{};
    // At most kTopCount each, the most visited first; ties in the order of their names (a
    // suite's with letter case ignored, a plate's key). Suites equal ignoring letter case are
    // one, named by their first spelling in text order; visits without a suite count in none.
    std::vector<RankedCount> topSuites;
    std::vector<RankedCount> topPlates; // named by the spelling logged most often
    // Only when the building sets a visitor limit (VisitorRules.h).
    std::optional<qint64> platesOverLimit;
};

// The figures of the period, read on an open connection (inside one ReadTransaction, for
// figures of one moment). A period ending before it begins has no visits. Throws DbError.
// The plates over a limit are counted when `rules` set one, as countPlatesOverLimit does.
VisitorFigures visitorFigures(Connection& connection, const QDate& from, const QDate& to,
                              const VisitorRules& rules = {});

// The figures the statistics screen shows, read afresh once per change of period from the
// data file, through a connection of their own that is closed again at once.
class VisitorStatistics : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Reads the period's figures, then tells the views. Throws DbError, the figures unchanged.
    void setPeriod(const QDate& from, const QDate& to);
    const VisitorFigures& figures() const { return m_figures; }

signals:
    void changed();

private:
    VisitorFigures m_figures;
};

} // namespace sk::db
