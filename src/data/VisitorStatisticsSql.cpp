/*
 * Builds the statistics' SQL as text, each query spelt for the given dialect. One hourly grouping
 * of the visits serves both the whole log and a period. The summary is read by date range alone,
 * and the suite, plate and date listing uses the same period condition as the grouped visits.
 */
#include "data/VisitorStatisticsSql.h"

namespace sk::db::statsql {

namespace {

// Double-quotes the column and, when a row is given, puts it in front: ("new",
// "VisitorParkingTime") gives new."VisitorParkingTime", and an empty row gives just
// "VisitorParkingTime".
QString column(const QString& row, const char* name)
{
    const QString quoted = u'"' + QLatin1String(name) + u'"';
    return row.isEmpty() ? quoted : row + u'.' + quoted;
}

// The period's condition. The date's indexes compare ignoring letter case, so the condition
// does too (dates hold no letters), for them to serve it.
QString inPeriod(const SqlDialect& d)
{
    return QStringLiteral("%1 BETWEEN %2 AND %3")
        .arg(d.caseless(column({}, "VisitorParkingDate")), d.caselessValue(QStringLiteral("?1")),
             d.caselessValue(QStringLiteral("?2")));
}

// Grouping by the two aliases gives one row per date and hour, with count(*) as its visits and the
// sum of the ticket flags as its tickets; `where` is added as given, and is empty for the whole
// log.
QString hoursOfVisits(const QString& where, const SqlDialect& d)
{
    return d.names(
        QStringLiteral("SELECT %1 AS \"VisitDate\", %2 AS \"VisitHour\", count(*), sum(%3) "
                       "FROM \"VisitorParking\"%4 GROUP BY \"VisitDate\", \"VisitHour\"")
            .arg(visitDate({}, d), visitHour({}, d), isTicket({}, d), where));
}

} // namespace

QString visitDate(const QString& row, const SqlDialect& dialect)
{
    // A date stored as a number by another program is grouped with its text.
    return dialect.names(dialect.asText(column(row, "VisitorParkingDate")));
}

QString visitHour(const QString& row, const SqlDialect& dialect)
{
    // Only the time's first two characters are read, so a time such as "14:05" gives its hour from
    // "14".
    return dialect.names(dialect.leadingInteger(
        QStringLiteral("substr(%1, 1, 2)").arg(column(row, "VisitorParkingTime"))));
}

QString isTicket(const QString& row, const SqlDialect& dialect)
{
    return dialect.names(dialect.truthAsInteger(
        QStringLiteral("%1 = 'Yes'").arg(column(row, "VisitorCitationIssued"))));
}

QString hoursOfWholeLog(const SqlDialect& dialect)
{
    return hoursOfVisits(QString(), dialect);
}

QString hoursFromSummary(const SqlDialect& dialect)
{
    // The summary is filtered on its own date column against the bare bounds, without the caseless
    // wrapping that inPeriod adds for the visits' indexes.
    return dialect.names(
        QStringLiteral("SELECT \"VisitDate\", \"VisitHour\", \"VisitCount\", \"TicketCount\" "
                       "FROM \"VisitorHour\" WHERE \"VisitDate\" BETWEEN ?1 AND ?2"));
}

QString hoursFromVisits(const SqlDialect& dialect)
{
    return hoursOfVisits(QStringLiteral(" WHERE ") + inPeriod(dialect), dialect);
}

QString suitesAndPlates(const SqlDialect& dialect)
{
    // Nothing is grouped here: every visit of the period comes back as its own row, and
    // readSuitesAndPlates groups suites and plates itself.
    return dialect.names(QStringLiteral("SELECT \"TenantSuiteNo\", \"VisitorParkingVehPlateNo\", "
                                        "\"VisitorParkingDate\" FROM \"VisitorParking\" WHERE ") +
                         inPeriod(dialect));
}

} // namespace sk::db::statsql
