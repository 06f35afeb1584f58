#pragma once

#include <QString>

class QDate;
class QTime;

namespace sk {

// A date or a time of day converted to text "in the default way": the system's short date,
// and the system's time format with seconds. Empty for an invalid value. Recordsets, the
// visitor grid and the reports all show dates and times through these.
QString defaultDateText(const QDate& date);
QString defaultTimeText(const QTime& time);
// A date as the visitor screens show it: "March 5, 2004" (in the system's language).
QString longDateText(const QDate& date);

// "1 tenant", "2 tenants": a count with its noun, in the plural unless the count is 1.
QString counted(qint64 count, const QString& noun);

} // namespace sk
