#pragma once

#include <QString>
#include <QStringList>

namespace sk {
class Connection;
}

// The visits by date and hour of the day: how many, and how many with a ticket. Grouping a
// million visits by date and hour takes most of a second, and the statistics ask for it at
// every change of their period, so the data file keeps it summed up in the table
// VisitorHour, kept right by triggers of the file's own on every insert, delete and update
// of VisitorParking, whoever writes it (the sqlite3 tool too). The hour is the number the
// stored time begins with ("18:05:00" is hour 18); a ticket is "Yes", exactly.
namespace sk::db {

inline const QString VisitorHourTable = QStringLiteral("VisitorHour");
// What the summary adds to a data file, as "type Name".
QStringList visitorHourObjects();

// Whether the file has the whole summary: table and triggers.
bool hasVisitorHours(Connection& connection);
// The upgrade's step (SchemaUpgrade.h): the table and its triggers made anew, the table
// filled from the visitor log. Runs inside the upgrade's transaction.
void addVisitorHours(Connection& connection);

} // namespace sk::db
