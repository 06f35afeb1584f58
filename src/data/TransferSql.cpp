#include "data/TransferSql.h"

#include "data/Fields.h"

#include <QStringList>

namespace sk::transfer::sql {

namespace f = sk::fields;

QString tenantsByLastName()
{
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 COLLATE NOCASE, rowid")
        .arg(f::tenantFields().join(QStringLiteral(", ")), f::TenantTable, f::TenantLastName);
}

QString visitsByDateAndTime(VisitConditions conditions)
{
    QStringList where;
    // NOCASE on the left, so that the indexes (built NOCASE) serve the range and the order.
    if (conditions.from)
        where.append(QStringLiteral("%1 COLLATE NOCASE >= ?1").arg(f::VisitorParkingDate));
    if (conditions.to)
        where.append(QStringLiteral("%1 COLLATE NOCASE <= ?2").arg(f::VisitorParkingDate));
    if (conditions.plate)
        where.append(QStringLiteral("%1 COLLATE NOCASE = ?3").arg(f::VisitorParkingVehPlateNo));
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(f::visitorFields().join(QStringLiteral(", ")), f::VisitorParking);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql + QStringLiteral(" ORDER BY %1 COLLATE NOCASE, %2, rowid")
                     .arg(f::VisitorParkingDate, f::VisitorParkingTime);
}

QString storedSuite()
{
    // The same test as the triggers that keep suites unique.
    return QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?1 COLLATE NOCASE "
                          "AND lower(%2) = lower(?1)")
        .arg(f::TenantTable, f::TenantSuiteNo);
}

QString insertTenant()
{
    QStringList parameters;
    for (int i = 1; i <= f::tenantFields().size(); ++i)
        parameters.append(QStringLiteral("?%1").arg(i));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(f::TenantTable, f::tenantFields().join(QStringLiteral(", ")),
             parameters.join(QStringLiteral(", ")));
}

QString replaceTenant()
{
    QStringList assignments;
    int number = 0;
    for (const QString& field : f::tenantFields())
        assignments.append(QStringLiteral("%1 = ?%2").arg(field).arg(++number));
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
        .arg(f::TenantTable, assignments.join(QStringLiteral(", ")))
        .arg(number + 1);
}

} // namespace sk::transfer::sql
