#pragma once

#include <QString>

// The statistics' SQL as text, apart from the code that runs it. A period is bound as ?1
// (its first day) and ?2 (its last), both "yyyy-MM-dd", the way dates are stored.
namespace sk::db::statsql {

// What the summary's triggers and the queries on the visits take from a visit, for the row
// `row` of a trigger ("new", "old"), or of the table itself when empty: its date as text,
// its hour as the number its time begins with, and 1 for a ticket, else 0.
QString visitDate(const QString& row = {});
QString visitHour(const QString& row = {});
QString isTicket(const QString& row = {});

// How the visits of a period are read for grouping by suite and by plate. By the period:
// through the date index, then sorted into groups, which costs by the visits in the period.
// In index order: every visit's entry in the suite's or the plate's index, already in group
// order, which costs by the visits in the whole log and sorts nothing.
enum class Scan { ByPeriod, InIndexOrder };

// Date, hour, visits and tickets, for every date and hour with visits:
QString hoursOfWholeLog();  // of the whole log, for filling the summary
QString hoursFromSummary(); // of the period, from the summary
QString hoursFromVisits();  // of the period, from the visits (a file without the summary)

// The number of visits in the whole log.
QString totalFromSummary();
QString totalFromVisits();

// The suites visited in the period with their visits, the most visited first (ties in
// the suites' order ignoring letter case), at most ?3 of them. Suites are one when equal
// ignoring letter case; each is named by its first spelling in text order. No suite (an
// empty text) is not one.
QString suites(Scan scan);
// Every plate spelling of the period, those equal ignoring letter case as one, with its
// visits: the first spelling in text order, and the count.
QString plates(Scan scan);

// The visitor limits' names among the building's settings, and the statement reading them.
inline const QString kMaxDaysInWindow = QStringLiteral("VisitorMaxDaysInWindow");
inline const QString kWindowDays = QStringLiteral("VisitorWindowDays");
inline const QString kMaxDaysPerYear = QStringLiteral("VisitorMaxDaysPerYear");
QString limitSettings();
// Plate and date of every visit of the period, through the date's index.
QString visitDays();

} // namespace sk::db::statsql
