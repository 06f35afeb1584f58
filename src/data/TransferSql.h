#pragma once

#include "platform/SqlDialect.h"

#include <QString>

// The statements of the export and import, as text, apart from the code that runs them.
// Orders ignore letter case as the screens' do, ties going by the hidden row key. Each is
// spelt for the engine of `dialect`.
namespace sk::transfer::sql {

// The eighteen tenant fields, in last-name order.
QString tenantsByLastName(const SqlDialect& dialect = SqlDialect());

// The seven visit fields in date and time order. The conditions present take their values
// from ?1, ?2, ... in this order: the first date, the last date (both yyyy-MM-dd,
// inclusive), the plate, in any letter case.
struct VisitConditions {
    bool from = false;
    bool to = false;
    bool plate = false;
};
QString visitsByDateAndTime(VisitConditions conditions, const SqlDialect& dialect = SqlDialect());

// The row key of the stored tenant whose suite equals ?1 as the file's own uniqueness rule
// compares them: letters A to Z in either case.
QString storedSuite(const SqlDialect& dialect = SqlDialect());
// ?1 to ?18: the tenant fields in the writers' order.
QString insertTenant(const SqlDialect& dialect = SqlDialect());
// The same, over the tenant with row key ?19.
QString replaceTenant(const SqlDialect& dialect = SqlDialect());

} // namespace sk::transfer::sql
