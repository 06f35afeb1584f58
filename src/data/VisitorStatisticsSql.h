#pragma once

#include "platform/SqlDialect.h"

#include <QString>

// The statistics' SQL as text, apart from the code that runs it. A period is bound as ?1
// (its first day) and ?2 (its last), both "yyyy-MM-dd", the way dates are stored. Each is
// spelt for the engine of `dialect`.
namespace sk::db::statsql {

// What the summary's triggers and the queries on the visits take from a visit, for the row
// `row` of a trigger ("new", "old"), or of the table itself when empty: its date as text,
// its hour as the number its time begins with, and 1 for a ticket, else 0.
QString visitDate(const QString& row = {}, const SqlDialect& dialect = SqlDialect());
QString visitHour(const QString& row = {}, const SqlDialect& dialect = SqlDialect());
QString isTicket(const QString& row = {}, const SqlDialect& dialect = SqlDialect());

// Date, hour, visits and tickets, for every date and hour with visits:
QString
hoursOfWholeLog(const SqlDialect& dialect = SqlDialect()); // of the whole log, for the summary
QString
hoursFromSummary(const SqlDialect& dialect = SqlDialect()); // of the period, from the summary
QString hoursFromVisits(const SqlDialect& dialect = SqlDialect()); // of the period, from the visits

// Suite, plate and date of every visit of the period, as stored, through the index holding
// them (VisitByDateSuitePlate) where the database has it.
QString suitesAndPlates(const SqlDialect& dialect = SqlDialect());

} // namespace sk::db::statsql
