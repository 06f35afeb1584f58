#include "data/VisitorStatisticsSql.h"

namespace sk::db::statsql {

namespace {

QString column(const QString& row, const char* name)
{
    return row.isEmpty() ? QLatin1String(name) : row + u'.' + QLatin1String(name);
}

// The period's condition. The date's indexes compare ignoring letter case, so the condition
// does too (dates hold no letters), for them to serve it.
const QString kInPeriod = QStringLiteral("VisitorParkingDate COLLATE NOCASE BETWEEN ?1 AND ?2");

QString hoursOfVisits(const QString& where)
{
    return QStringLiteral("SELECT %1 AS VisitDate, %2 AS VisitHour, count(*), sum(%3) "
                          "FROM VisitorParking%4 GROUP BY VisitDate, VisitHour")
        .arg(visitDate(), visitHour(), isTicket(), where);
}

} // namespace

QString visitDate(const QString& row)
{
    // A date stored as a number by another program is grouped with its text.
    return QStringLiteral("CAST(%1 AS TEXT)").arg(column(row, "VisitorParkingDate"));
}

QString visitHour(const QString& row)
{
    return QStringLiteral("CAST(substr(%1, 1, 2) AS INTEGER)")
        .arg(column(row, "VisitorParkingTime"));
}

QString isTicket(const QString& row)
{
    return QStringLiteral("(%1 = 'Yes')").arg(column(row, "VisitorCitationIssued"));
}

QString hoursOfWholeLog()
{
    return hoursOfVisits(QString());
}

QString hoursFromSummary()
{
    return QStringLiteral("SELECT VisitDate, VisitHour, VisitCount, TicketCount "
                          "FROM VisitorHour WHERE VisitDate BETWEEN ?1 AND ?2");
}

QString hoursFromVisits()
{
    return hoursOfVisits(QStringLiteral(" WHERE ") + kInPeriod);
}

QString suitesAndPlates()
{
    return QStringLiteral("SELECT TenantSuiteNo, VisitorParkingVehPlateNo, VisitorParkingDate "
                          "FROM VisitorParking WHERE ") +
           kInPeriod;
}

} // namespace sk::db::statsql
