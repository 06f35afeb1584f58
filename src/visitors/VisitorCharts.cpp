/*
 * Fills a QChart with bar charts of visitor figures: stacked tickets and other visits over time,
 * visits per weekday by hour band, and horizontal rankings of suites and plates. Each show
 * function first removes the chart's old series and axes, then adds the new series and only then
 * attaches axes through addAxes. A series can only attach to an axis after it has been added to
 * the chart, so that order is needed.
 */
#include "visitors/VisitorCharts.h"

#include "data/VisitorStatistics.h"

#include <QLocale>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

namespace sk::visitors::charts {

namespace {

// Bars this many or more get their labels turned upright, so they do not overlap.
constexpr int kUprightLabels = 8;

void clear(QChart* chart, const QString& title)
{
    // removeAllSeries deletes the series. removeAxis only hands the axis back to the caller, so
    // each axis is deleted here.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation); // drawn at once, for every period
}

// The category axis along the bars and the count axis across them, from nothing up.
void addAxes(QChart* chart, QAbstractBarSeries* series, const QStringList& categories, qreal most,
             bool horizontal)
{
    auto* names = new QBarCategoryAxis;
    names->append(categories);
    auto* counts = new QValueAxis;
    counts->setLabelFormat(QStringLiteral("%d"));
    // The upper bound is at least 1, so a chart of all-zero counts still gets a range;
    // applyNiceNumbers then rounds that range.
    counts->setRange(0, std::max<qreal>(most, 1));
    counts->applyNiceNumbers();
    // Horizontal charts put the names on the left and the counts along the bottom; vertical charts
    // swap them.
    chart->addAxis(names, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(counts, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(names);
    series->attachAxis(counts);
    // Only vertical charts turn their labels, for example a chart of eight or more days.
    if (!horizontal && categories.size() >= kUprightLabels)
        names->setLabelsAngle(-90);
}

QString barName(const QDate& start, db::TimeStep step)
{
    switch (step) {
    case db::TimeStep::Day:
    case db::TimeStep::Week:
        // A week's bar is named by its first day, in the same format as a day's bar.
        return QLocale().toString(start, QStringLiteral("MMM d"));
    case db::TimeStep::Month:
        return QLocale().toString(start, QStringLiteral("MMM yyyy"));
    case db::TimeStep::Year:
        return QString::number(start.year());
    }
    // Reached only for a step outside the four cases.
    return {};
}

QString overTimeTitle(db::TimeStep step)
{
    switch (step) {
    case db::TimeStep::Day:
        return QStringLiteral("Visits per day");
    case db::TimeStep::Week:
        return QStringLiteral("Visits per week");
    case db::TimeStep::Month:
        return QStringLiteral("Visits per month");
    case db::TimeStep::Year:
        return QStringLiteral("Visits per year");
    }
    return {};
}

void showRanked(QChart* chart, const QString& title, const std::vector<db::RankedCount>& ranked)
{
    clear(chart, title);
    auto* set = new QBarSet(kVisits);
    QStringList names;
    qreal most = 0;
    // A horizontal chart draws its first category at the bottom: the most visited goes last.
    for (auto it = ranked.rbegin(); it != ranked.rend(); ++it) {
        set->append(qreal(it->visits));
        names.append(it->name);
        most = std::max(most, qreal(it->visits));
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    chart->addSeries(series);
    chart->legend()->hide();
    addAxes(chart, series, names, most, true);
}

} // namespace

QStringList hourBandNames()
{
    QStringList names;
    // A list of n boundaries gives n-1 bands, each from one boundary to the next, padded to two
    // digits: boundaries 6 and 9 give "06-09 h".
    for (size_t band = 0; band + 1 < std::size(kHourBands); ++band)
        names.append(QStringLiteral("%1-%2 h")
                         .arg(kHourBands[band], 2, 10, QLatin1Char('0'))
                         .arg(kHourBands[band + 1], 2, 10, QLatin1Char('0')));
    return names;
}

void showOverTime(QChart* chart, const db::VisitorFigures& figures)
{
    clear(chart, overTimeTitle(figures.step));
    auto* tickets = new QBarSet(kTickets);
    auto* others = new QBarSet(kOtherVisits);
    tickets->setColor(QColor(190, 40, 40));
    others->setColor(QColor(70, 120, 200));
    QStringList names;
    qreal most = 0;
    for (const db::TimeBar& bar : figures.overTime) {
        tickets->append(qreal(bar.tickets));
        // The two stacked parts add up to the visits, so the tallest stack, and with it the axis
        // range, is taken from visits.
        others->append(qreal(bar.visits - bar.tickets));
        names.append(barName(bar.start, figures.step));
        most = std::max(most, qreal(bar.visits));
    }
    auto* series = new QStackedBarSeries;
    series->append(tickets);
    series->append(others);
    chart->addSeries(series);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    addAxes(chart, series, names, most, false);
}

void showWeekdayHour(QChart* chart, const db::VisitorFigures& figures)
{
    clear(chart, QStringLiteral("Visits by day of the week and time of day"));
    auto* series = new QBarSeries;
    const QStringList bandNames = hourBandNames();
    qreal most = 0;
    // One bar set per hour band, with one value per entry of byWeekdayAndHour. Each value sums the
    // hours from the band's start up to the next boundary, not including it.
    for (qsizetype band = 0; band < bandNames.size(); ++band) {
        auto* set = new QBarSet(bandNames[band]);
        for (const auto& hours : figures.byWeekdayAndHour) {
            qint64 visits = 0;
            for (int hour = kHourBands[band]; hour < kHourBands[band + 1]; ++hour)
                visits += hours[size_t(hour)];
            set->append(qreal(visits));
            most = std::max(most, qreal(visits));
        }
        series->append(set);
    }
    QStringList days;
    // The category names run from QLocale's day 1 to day 7, Monday to Sunday, and are matched to
    // the figures by position.
    for (int day = 1; day <= 7; ++day)
        days.append(QLocale().dayName(day, QLocale::ShortFormat));
    chart->addSeries(series);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    addAxes(chart, series, days, most, false);
}

void showTopSuites(QChart* chart, const db::VisitorFigures& figures)
{
    // The bars show however many entries topSuites holds, in ranked order.
    showRanked(chart, QStringLiteral("The ten suites with the most visitors"), figures.topSuites);
}

void showTopPlates(QChart* chart, const db::VisitorFigures& figures)
{
    // Like showTopSuites, with the plate ranking.
    showRanked(chart, QStringLiteral("The ten plates with the most visits"), figures.topPlates);
}

} // namespace sk::visitors::charts
