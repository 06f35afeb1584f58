#include "data/VisitorStatisticsSql.h"

namespace sk::db::statsql {

namespace {

QString column(const QString& row, const char* name)
{
    return row.isEmpty() ? QLatin1String(name) : row + u'.' + QLatin1String(name);
}

// The period's condition. The date index compares ignoring letter case, so the condition
// does too (dates hold no letters); the unary plus keeps the index out of it.
QString inPeriod(Scan scan)
{
    return QStringLiteral("%1VisitorParkingDate COLLATE NOCASE BETWEEN ?1 AND ?2")
        .arg(scan == Scan::InIndexOrder ? QStringLiteral("+") : QString());
}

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
    return hoursOfVisits(QStringLiteral(" WHERE ") + inPeriod(Scan::ByPeriod));
}

QString totalFromSummary()
{
    return QStringLiteral("SELECT ifnull(sum(VisitCount), 0) FROM VisitorHour");
}

QString totalFromVisits()
{
    return QStringLiteral("SELECT count(*) FROM VisitorParking");
}

QString suites(Scan scan)
{
    return QStringLiteral("SELECT min(TenantSuiteNo) AS Suite, count(*) AS Visits "
                          "FROM VisitorParking WHERE %1 AND TenantSuiteNo <> '' "
                          "GROUP BY TenantSuiteNo COLLATE NOCASE "
                          "ORDER BY Visits DESC, Suite COLLATE NOCASE LIMIT ?3")
        .arg(inPeriod(scan));
}

QString plates(Scan scan)
{
    return QStringLiteral("SELECT min(VisitorParkingVehPlateNo), count(*) FROM VisitorParking "
                          "WHERE %1 GROUP BY VisitorParkingVehPlateNo COLLATE NOCASE")
        .arg(inPeriod(scan));
}

QString limitSettings()
{
    return QStringLiteral("SELECT Name, Value FROM BuildingSettings WHERE Name IN ('%1', '%2', "
                          "'%3')")
        .arg(kMaxDaysInWindow, kWindowDays, kMaxDaysPerYear);
}

QString visitDays()
{
    return QStringLiteral("SELECT VisitorParkingVehPlateNo, VisitorParkingDate FROM "
                          "VisitorParking WHERE %1")
        .arg(inPeriod(Scan::ByPeriod));
}

} // namespace sk::db::statsql
