#pragma once

#include <QString>
#include <QStringList>

class QChart;

namespace sk::db {
struct VisitorFigures;
}

// The statistics' charts, drawn from the figures alone: each call puts the figures' series
// in place of what the chart showed.
namespace sk::visitors::charts {

// The names of the series, as the legends show them.
inline const QString kTickets = QStringLiteral("Tickets issued");
inline const QString kOtherVisits = QStringLiteral("Visits without a ticket");
inline const QString kVisits = QStringLiteral("Visits");

// Visits per day, week, month or year, the tickets stacked within them.
void showOverTime(QChart* chart, const db::VisitorFigures& figures);
// Visits by day of the week, a bar for each quarter of the day.
void showWeekdayHour(QChart* chart, const db::VisitorFigures& figures);
// The suites and plates most visited, the most visited at the top.
void showTopSuites(QChart* chart, const db::VisitorFigures& figures);
void showTopPlates(QChart* chart, const db::VisitorFigures& figures);

// The bands of hours the weekday chart groups the hours in: [first hour, next band's).
inline constexpr int kHourBands[] = {0, 6, 12, 18, 24};
QStringList hourBandNames();

} // namespace sk::visitors::charts
