#pragma once

#include "platform/SqlDialect.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sk {
class Connection;
}

// The building's visitor parking rules: how many days a plate may park in a window of days
// and in any 365. A plate's days are the distinct dates with a logged visit of it, plates
// being one when their plates::plateKey is (letter case, spaces and punctuation ignored).
// "The last W days" as of a date D are D-W+1 to D: a visit W days back no longer counts.
namespace sk::db {

class BuildingSettings;

inline constexpr int kYearDays = 365;
inline constexpr int kMaxWindowDays = 366;

struct VisitorRules {
    int maxDaysInWindow = 0; // 0: no limit
    int windowDays = 7;
    int maxDaysPerYear = 0; // 0: no limit

    bool anyLimit() const { return maxDaysInWindow > 0 || maxDaysPerYear > 0; }
    bool operator==(const VisitorRules&) const = default;
};

// Stored among the building's settings; what is not stored, or not a number in range, is
// the default.
VisitorRules readVisitorRules(const BuildingSettings& settings);
void storeVisitorRules(BuildingSettings& settings, const VisitorRules& rules);
// The stored rules of the data file; the defaults when it cannot be read.
VisitorRules readVisitorRules();

struct PlateDays {
    int inWindow = 0; // the rules' window ending on the date
    int inYear = 0;   // the 365 days ending on it
};

// The days of the plate with this key as of `asOf`, visits after it left out. With
// `countingAsOf`, a visit being logged on `asOf` counts as one of them, once, whatever is
// logged that day already. Throws DbError.
PlateDays plateDays(Connection& connection, const QString& key, int windowDays, const QDate& asOf,
                    bool countingAsOf);

// A tenant's vehicle with the plate, by its key: the tenant's suite and the vehicle's stall.
struct RegisteredVehicle {
    QString suite;
    QString stall;
};
// Primary vehicles before alternate ones, each in suite order. Throws DbError.
std::vector<RegisteredVehicle> tenantVehiclesWithKey(Connection& connection, const QString& key);

// The notice's lines, in order: the window's limit, the yearly limit, each tenant's vehicle.
QStringList noticeLines(const VisitorRules& rules, const PlateDays& days,
                        const std::vector<RegisteredVehicle>& tenants = {});

enum class NoticeFor {
    VisitBeingLogged, // the visit on `asOf` counts, tenants' vehicles included
    LoggedVisits,     // logged visits only, the limits only
};
// What the operator is told about a plate as of a date, from the data file and its rules:
// nothing for a plate without a key. Throws DbError.
QStringList plateNotice(const QString& plate, const QDate& asOf, NoticeFor kind);

// A plate over a limit, as the over-limit report lists it.
struct OverLimitPlate {
    QString plate; // the spelling of its latest visit
    QString key;
    // The most days in the window and in 365 on any day of the period (as of that day).
    int daysInWindow = 0;
    int daysInYear = 0;
    // Of the visits from 364 days before the period to its end: the suites visited, those
    // with the most visits first, and the tickets issued.
    QStringList suites;
    int tickets = 0;
};

// The plates over either limit on at least one day from `from` to `to`: for a single day,
// the plates over a limit as of that day. Most days in the window first, then most days in
// the year, then by plate. Nothing when the rules set no limit. Throws DbError.
std::vector<OverLimitPlate> platesOverLimit(Connection& connection, const VisitorRules& rules,
                                            const QDate& from, const QDate& to);
// How many plates that is, without reading who they visited.
int countPlatesOverLimit(Connection& connection, const VisitorRules& rules, const QDate& from,
                         const QDate& to);
// The same count from days already read, for a reading of its own (the statistics'): the
// first day whose visits count for a period starting on `from`, and whether a plate with
// these days (Julian days, in any order, repeats allowed; sorted here) is over either limit
// on at least one day from `from` to `to`.
QDate firstDayCounted(const VisitorRules& rules, const QDate& from);
bool isOverLimit(std::vector<qint64>& days, const VisitorRules& rules, const QDate& from,
                 const QDate& to);

// The same from the data file and the rules stored in it, in one reading of it.
struct OverLimitListing {
    VisitorRules rules;
    std::vector<OverLimitPlate> plates;
};
// The plates over the stored limits from `from` to `to` (one day: as of that day), with the
// rules they were measured by. Throws DbError.
OverLimitListing readPlatesOverLimit(const QDate& from, const QDate& to);
// How many plates were over a stored limit on at least one day from `from` to `to`;
// std::nullopt when the building sets no limit. Throws DbError.
std::optional<int> countPlatesOverLimit(const QDate& from, const QDate& to);

// The statements, apart from the code running them, spelt for the engine of `dialect`.
namespace rulesSql {
// The distinct dates of one spelling (?1) from ?2 to ?3, through the plate's index.
QString spellingDates(const SqlDialect& dialect = SqlDialect());
// The tenants' vehicles whose plate may have the key, through the plates' indexes: those
// whose first character is from ?3 up to ?4 (letter case ignored; NULL for none) or is not
// an ASCII letter or digit, and of those the plates ?1 (a LIKE pattern) or ?2 (a GLOB
// pattern) takes.
QString tenantVehicleCandidates(const SqlDialect& dialect = SqlDialect());
// The values bound to it for a key, in the order ?1 to ?4; a NULL text is left unbound.
QStringList tenantVehicleParameters(const QString& key, const SqlDialect& dialect = SqlDialect());
// Every visit from ?1 to ?2, through the date's index.
QString visitsBetween(const SqlDialect& dialect = SqlDialect());
} // namespace rulesSql

} // namespace sk::db
