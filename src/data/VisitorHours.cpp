/*
 * Keeps visit and ticket counts per date and hour in the VisitorHour table, maintained by SQL
 * triggers on VisitorParking. countIn and countOut build the trigger bodies that add or remove one
 * visit row. triggers() assembles them into insert, delete and update triggers. addVisitorHours
 * rebuilds the table and triggers, then fills the table from the whole log.
 */
#include "data/VisitorHours.h"

#include "data/SchemaUpgrade.h"
#include "data/VisitorStatisticsSql.h"
#include "platform/Connection.h"
#include "platform/Query.h"

namespace sk::db {

namespace {

const QString kOnInsert = QStringLiteral("VisitorHourOnInsert");
const QString kOnDelete = QStringLiteral("VisitorHourOnDelete");
const QString kOnUpdate = QStringLiteral("VisitorHourOnUpdate");

// One row per date and hour that has visits; a row whose last visit goes is deleted.
const QString kTable = QStringLiteral("CREATE TABLE VisitorHour (\n"
                                      "    VisitDate   TEXT NOT NULL,\n"
                                      "    VisitHour   INTEGER NOT NULL,\n"
                                      "    VisitCount  INTEGER NOT NULL,\n"
                                      "    TicketCount INTEGER NOT NULL,\n"
                                      "    PRIMARY KEY (VisitDate, VisitHour)\n"
                                      ") WITHOUT ROWID");

// The statement that counts the visit `row` (new or old, in a trigger) into the summary.
QString countIn(const QString& row)
{
    // An upsert: the first visit of a date and hour inserts a row with count 1, and each later one
    // adds 1 and the new row's ticket value. For example, visits at 18:05 and 18:40 on one date
    // leave a single row with VisitCount 2.
    return QStringLiteral("    INSERT INTO VisitorHour (VisitDate, VisitHour, VisitCount, "
                          "TicketCount)\n"
                          "    VALUES (%1, %2, 1, %3)\n"
                          "    ON CONFLICT (VisitDate, VisitHour) DO UPDATE SET\n"
                          "        VisitCount = VisitCount + 1,\n"
                          "        TicketCount = TicketCount + excluded.TicketCount;\n")
        .arg(statsql::visitDate(row), statsql::visitHour(row), statsql::isTicket(row));
}

// The decrement undoes countIn. The delete then drops the date-and-hour row once its count falls
// below 1, so hours without visits keep no row.
QString countOut(const QString& row)
{
    // Built once and used by both the update and the delete.
    const QString where = QStringLiteral("VisitDate = %1 AND VisitHour = %2")
                              .arg(statsql::visitDate(row), statsql::visitHour(row));
    return QStringLiteral("    UPDATE VisitorHour SET VisitCount = VisitCount - 1,\n"
                          "        TicketCount = TicketCount - %1\n"
                          "    WHERE %2;\n"
                          "    DELETE FROM VisitorHour WHERE %2 AND VisitCount < 1;\n")
        .arg(statsql::isTicket(row), where);
}

QStringList triggers()
{
    // The update trigger fires only when one of these columns changes, since only they decide the
    // date, hour and ticket.
    const QString columns =
        QStringLiteral("VisitorParkingDate, VisitorParkingTime, VisitorCitationIssued");
    // The update trigger counts the old row out before counting the new one in. A visit moved from
    // hour 18 to 19 therefore lowers 18 and raises 19. If the emptied row of its own hour was
    // deleted, countIn inserts it again.
    return {
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON VisitorParking BEGIN\n%2END")
            .arg(kOnInsert, countIn(QStringLiteral("new"))),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON VisitorParking BEGIN\n%2END")
            .arg(kOnDelete, countOut(QStringLiteral("old"))),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON VisitorParking BEGIN\n%3%4END")
            .arg(kOnUpdate, columns, countOut(QStringLiteral("old")),
                 countIn(QStringLiteral("new"))),
    };
}

} // namespace

QStringList visitorHourObjects()
{
    return {QStringLiteral("table ") + VisitorHourTable, QStringLiteral("trigger ") + kOnInsert,
            QStringLiteral("trigger ") + kOnDelete, QStringLiteral("trigger ") + kOnUpdate};
}

bool hasVisitorHours(Connection& connection)
{
    return hasSchemaObjects(connection, QStringLiteral("VisitorHour"), visitorHourObjects());
}

void addVisitorHours(Connection& connection)
{
    // Whatever is left of an earlier summary goes: its contents may have missed visits.
    for (const QString& trigger : {kOnInsert, kOnDelete, kOnUpdate})
        connection.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger));
    // The triggers belong to VisitorParking, so dropping this table alone would leave them firing;
    // that is why they are dropped separately above.
    connection.execute(QStringLiteral("DROP TABLE IF EXISTS VisitorHour"));
    connection.execute(kTable);
    for (const QString& trigger : triggers())
        connection.execute(trigger);
    // INSERT … SELECT fills the columns by position, so hoursOfWholeLog's columns must come in
    // this order.
    connection.execute(QStringLiteral("INSERT INTO VisitorHour (VisitDate, VisitHour, "
                                      "VisitCount, TicketCount) ") +
                       statsql::hoursOfWholeLog());
}

} // namespace sk::db
