/*
 * Helpers that write and read visitor and tenant rows through the program's own data layer, so
 * tests see rows exactly as the program stores them. The two store helpers follow the same order:
 * open the connection, open the matching recordset as a table, add every row inside one
 * WriteTransaction, commit, then call CloseDatabase. storedVisits opens and closes the same way
 * around a walk of the visitor recordset, so each helper leaves the database closed when it
 * returns.
 */
#pragma once

#include "data/Database.h"
#include "data/Fields.h"

#include <QDate>
#include <QTime>

#include <sqlite3.h>

// Rows written and read the way the program does, through the data layer.
namespace sk::test {

// One visitor row. The ticket defaults to "No", so tests can list just the first six fields in
// brace initialisers.
struct Visit {
    QDate date;
    QTime time;
    QString suite;
    QString plate;
    QString color;
    QString make;
    QString ticket = QStringLiteral("No");
};

// Appends one record to rsVisitor, which must already be open on the visitor table: addNew starts
// the record, each setValue fills one field, and update stores it.
inline void writeVisit(const Visit& v)
{
    namespace f = sk::fields;
    db::rsVisitor->addNew();
    db::rsVisitor->setValue(f::VisitorParkingDate, v.date);
    db::rsVisitor->setValue(f::VisitorParkingTime, v.time);
    db::rsVisitor->setValue(f::TenantSuiteNo, v.suite);
    db::rsVisitor->setValue(f::VisitorParkingVehPlateNo, v.plate);
    db::rsVisitor->setValue(f::VisitorParkingVehColor, v.color);
    db::rsVisitor->setValue(f::VisitorParkingVehMake, v.make);
    db::rsVisitor->setValue(f::VisitorCitationIssued, v.ticket);
    db::rsVisitor->update();
}

inline void storeVisits(const QList<Visit>& visits)
{
    db::openConnection();
    db::openVisitorRecordset(sk::fields::VisitorParking, Recordset::CommandType::Table);
    // One transaction, so that thousands of rows do not wait for the disk one by one.
    sk::WriteTransaction writing(db::dbConnection);
    for (const Visit& v : visits)
        writeVisit(v);
    // Commit comes only after the loop, so every row of the list is written together.
    writing.commit();
    db::CloseDatabase();
}

// Brace initialisers in the tests fill the fields in this order: suite, last name, other last
// name, phone, primary stall, alternate stall, primary plate, alternate plate.
struct Tenant {
    QString suite;
    QString lastName;
    QString otherLastName;
    QString phone;
    QString primaryStall;
    QString altStall;
    QString primaryPlate;
    QString altPlate;
};

inline void storeTenants(const QList<Tenant>& tenants)
{
    namespace f = sk::fields;
    db::openConnection();
    db::openTenantRecordset(f::TenantTable, Recordset::CommandType::Table);
    sk::WriteTransaction writing(db::dbConnection);
    for (const Tenant& t : tenants) {
        db::rsTenant->addNew();
        // Each tenant field starts as an empty string, so columns that Tenant does not carry hold
        // empty text.
        for (const QString& field : f::tenantFields())
            db::rsTenant->setValue(field, QString());
        db::rsTenant->setValue(f::TenantSuiteNo, t.suite);
        db::rsTenant->setValue(f::TenantLastName, t.lastName);
        db::rsTenant->setValue(f::TenantOtherLastName, t.otherLastName);
        db::rsTenant->setValue(f::TenantPhoneNo, t.phone);
        db::rsTenant->setValue(f::TenantPrimaryParkStallNo, t.primaryStall);
        db::rsTenant->setValue(f::TenantAltParkStallNo, t.altStall);
        db::rsTenant->setValue(f::TenantPrimaryParkVehPlateNo, t.primaryPlate);
        db::rsTenant->setValue(f::TenantAltParkVehPlateNo, t.altPlate);
        db::rsTenant->update();
    }
    writing.commit();
    db::CloseDatabase();
}

// Every stored visit, in the order they were added, as the seven fields' values: the date
// and the time in ISO form, the rest as text.
inline QList<QStringList> storedVisits()
{
    namespace f = sk::fields;
    QList<QStringList> rows;
    db::openConnection();
    db::openVisitorRecordset(f::VisitorParking, Recordset::CommandType::Table);
    // The guard keeps moveFirst off an empty recordset; an empty table gives an empty list.
    if (db::rsVisitor->recordCount() > 0) {
        db::rsVisitor->moveFirst();
        while (!db::rsVisitor->eof()) {
            rows.append({db::rsVisitor->value(f::VisitorParkingDate).toDate().toString(Qt::ISODate),
                         db::rsVisitor->value(f::VisitorParkingTime).toTime().toString(Qt::ISODate),
                         db::rsVisitor->text(f::TenantSuiteNo),
                         db::rsVisitor->text(f::VisitorParkingVehPlateNo),
                         db::rsVisitor->text(f::VisitorParkingVehColor),
                         db::rsVisitor->text(f::VisitorParkingVehMake),
                         db::rsVisitor->text(f::VisitorCitationIssued)});
            db::rsVisitor->moveNext();
        }
    }
    db::CloseDatabase();
    return rows;
}

} // namespace sk::test
