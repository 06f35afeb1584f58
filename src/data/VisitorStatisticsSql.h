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

// Date, hour, visits and tickets, for every date and hour with visits:
QString hoursOfWholeLog();  // of the whole log, for filling the summary
QString hoursFromSummary(); // of the period, from the summary
QString hoursFromVisits();  // of the period, from the visits (a file without the summary)

// Suite, plate and date of every visit of the period, as stored, through the index holding
// them (VisitByDateSuitePlate) where the file has it.
QString suitesAndPlates();

} // namespace sk::db::statsql
