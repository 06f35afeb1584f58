/*
 * Names the data file's tables and columns as shared constants, gives the fixed order in which
 * writers and the schema check use the tenant and visitor columns, and holds the SQL text of the
 * sources the screens open. Each inline const is a single object across the whole program, and
 * each list is built once on its first use.
 */
#pragma once

#include <QString>
#include <QStringList>

// The names of the data file's tables and fields. Screens use these, never literals.
namespace sk::fields {

// These two names are also the tables that requiredSchema requires a data file to hold.
inline const QString TenantTable = QStringLiteral("TenantTable");
inline const QString VisitorParking = QStringLiteral("VisitorParking");

// TenantTable
inline const QString TenantSuiteNo = QStringLiteral("TenantSuiteNo"); // also in VisitorParking
inline const QString TenantLastName = QStringLiteral("TenantLastName");
inline const QString TenantFirstName = QStringLiteral("TenantFirstName");
inline const QString TenantOtherFirstName = QStringLiteral("TenantOtherFirstName");
inline const QString TenantOtherLastName = QStringLiteral("TenantOtherLastName");
inline const QString TenantPhoneNo = QStringLiteral("TenantPhoneNo");
inline const QString TenantSecurityCode = QStringLiteral("TenantSecurityCode");
inline const QString TenantComments = QStringLiteral("TenantComments");
inline const QString TenantPrimaryParkStallNo = QStringLiteral("TenantPrimaryParkStallNo");
inline const QString TenantPrimaryParkVehPlateNo = QStringLiteral("TenantPrimaryParkVehPlateNo");
inline const QString TenantPrimaryParkVehColor = QStringLiteral("TenantPrimaryParkVehColor");
inline const QString TenantPrimaryParkVehMake = QStringLiteral("TenantPrimaryParkVehMake");
inline const QString TenantPrimaryParkVehYear = QStringLiteral("TenantPrimaryParkVehYear");
inline const QString TenantAltParkStallNo = QStringLiteral("TenantAltParkStallNo");
inline const QString TenantAltParkVehPlateNo = QStringLiteral("TenantAltParkVehPlateNo");
inline const QString TenantAltParkVehColor = QStringLiteral("TenantAltParkVehColor");
inline const QString TenantAltParkVehMake = QStringLiteral("TenantAltParkVehMake");
inline const QString TenantAltParkVehYear = QStringLiteral("TenantAltParkVehYear");

// VisitorParking
inline const QString VisitorParkingDate = QStringLiteral("VisitorParkingDate"); // a QDate
inline const QString VisitorParkingTime = QStringLiteral("VisitorParkingTime"); // a QTime
inline const QString VisitorParkingVehPlateNo = QStringLiteral("VisitorParkingVehPlateNo");
inline const QString VisitorParkingVehColor = QStringLiteral("VisitorParkingVehColor");
inline const QString VisitorParkingVehMake = QStringLiteral("VisitorParkingVehMake");
inline const QString VisitorCitationIssued = QStringLiteral("VisitorCitationIssued"); // Yes/No

// The eighteen tenant fields in the order every writer assigns them.
inline const QStringList& tenantFields()
{
    // A function-local static, so the list exists before any caller reads it, whatever the order
    // of static initialisation. The order matches the rules in tenantrules::fields(), and the
    // migration copies the columns in this order, after the row key.
    static const QStringList list{
        TenantSuiteNo,
        TenantLastName,
        TenantFirstName,
        TenantOtherFirstName,
        TenantOtherLastName,
        TenantPhoneNo,
        TenantSecurityCode,
        TenantComments,
        TenantPrimaryParkStallNo,
        TenantPrimaryParkVehPlateNo,
        TenantPrimaryParkVehColor,
        TenantPrimaryParkVehMake,
        TenantPrimaryParkVehYear,
        TenantAltParkStallNo,
        TenantAltParkVehPlateNo,
        TenantAltParkVehColor,
        TenantAltParkVehMake,
        TenantAltParkVehYear,
    };
    return list;
}

// The seven visitor fields in the order the visitor screen assigns them.
inline const QStringList& visitorFields()
{
    // TenantSuiteNo appears here under the same name as the tenant table's column, third in the
    // order.
    static const QStringList list{
        VisitorParkingDate,       VisitorParkingTime,     TenantSuiteNo,
        VisitorParkingVehPlateNo, VisitorParkingVehColor, VisitorParkingVehMake,
        VisitorCitationIssued,
    };
    return list;
}

// The sources the screens open.
inline const QString AllTenantsByLastName =
    QStringLiteral("SELECT * FROM TenantTable ORDER BY TenantLastName");
// Sorted by suite number; IsPlateRegistered opens rsTenant on this source before searching by
// plate.
inline const QString AllTenantsBySuite =
    QStringLiteral("SELECT * FROM TenantTable ORDER BY TenantSuiteNo");
// SQL keywords ignore case, so "Select" works here just as "SELECT" does above. The order is by
// date alone, so this text sets no order for visits logged on the same date.
inline const QString AllVisitsByDate =
    QStringLiteral("Select * FROM VisitorParking ORDER BY VisitorParkingDate");

} // namespace sk::fields
