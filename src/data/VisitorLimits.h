#pragma once

#include <QDate>

#include <vector>

namespace sk {
class Connection;
}

// The building's visitor limits as the statistics count them: how many days a plate may park
// in a window of days and in any 365. A plate's days are the distinct dates it was logged on,
// plates being one when their plates::plateKey is. Stored among the building's settings.
namespace sk::db {

struct VisitorLimits {
    int maxDaysInWindow = 0; // 0: no limit
    int windowDays = 7;
    int maxDaysPerYear = 0; // 0: no limit

    bool anyLimit() const { return maxDaysInWindow > 0 || maxDaysPerYear > 0; }
};

// The limits stored in the open data file; none when it has no settings (an earlier build's
// file) or they are not numbers in range. Throws DbError.
VisitorLimits readVisitorLimits(Connection& connection);

// The first day the windows ending on the days from `from` on reach back to.
QDate firstDayCounted(const VisitorLimits& limits, const QDate& from);
// Whether a plate with these days (Julian days, in any order, repeats allowed; sorted here)
// is over either limit on at least one day from `from` to `to`.
bool isOverLimit(std::vector<qint64>& days, const VisitorLimits& limits, const QDate& from,
                 const QDate& to);

// How many plates are over either limit on at least one day from `from` to `to`, each day's
// window ending on that day. Nothing is over when no limit is set. Throws DbError.
int countPlatesOverLimit(Connection& connection, const VisitorLimits& limits, const QDate& from,
                         const QDate& to);

} // namespace sk::db
