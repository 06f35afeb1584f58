#include "data/TransferSql.h"

#include "data/Fields.h"

#include <QStringList>

namespace sk::transfer::sql {

namespace f = sk::fields;

namespace {

QString quoted(const QString& name)
{
    return SqlDialect().identifier(name); // spelt alike by every engine
}

QString fieldList(const QStringList& fields)
{
    QStringList names;
    for (const QString& field : fields)
        names.append(quoted(field));
    return names.join(QStringLiteral(", "));
}

} // namespace

QString tenantsByLastName(const SqlDialect& d)
{
    return d.names(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, %4")
                       .arg(fieldList(f::tenantFields()), quoted(f::TenantTable),
                            d.caseless(quoted(f::TenantLastName)), d.rowKey()));
}

QString visitsByDateAndTime(VisitConditions conditions, const SqlDialect& d)
{
    QStringList where;
    // Letter case ignored on the field's side, so that the indexes (built so) serve the
    // range and the order.
    const QString date = d.caseless(quoted(f::VisitorParkingDate));
    // Numbered without gaps: the server cannot tell the type of a parameter never used.
    int number = 0;
    const auto next = [&] { return d.caselessValue(QStringLiteral("?%1").arg(++number)); };
    if (conditions.from)
        where.append(date + QStringLiteral(" >= ") + next());
    if (conditions.to)
        where.append(date + QStringLiteral(" <= ") + next());
    if (conditions.plate)
        where.append(d.caseless(quoted(f::VisitorParkingVehPlateNo)) + QStringLiteral(" = ") +
                     next());
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(fieldList(f::visitorFields()), quoted(f::VisitorParking));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return d.names(sql + QStringLiteral(" ORDER BY %1, %2, %3")
                             .arg(date, quoted(f::VisitorParkingTime), d.rowKey()));
}

QString storedSuite(const SqlDialect& d)
{
    // The same test as the file's triggers and the server's unique index that keep suites
    // unique.
    return d.names(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                       .arg(d.rowKey(), quoted(f::TenantTable),
                            d.caselessEquals(quoted(f::TenantSuiteNo), QStringLiteral("?1"))));
}

QString insertTenant(const SqlDialect& d)
{
    QStringList parameters;
    for (int i = 1; i <= f::tenantFields().size(); ++i)
        parameters.append(QStringLiteral("?%1").arg(i));
    return d.names(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(quoted(f::TenantTable), fieldList(f::tenantFields()),
                            parameters.join(QStringLiteral(", "))));
}

QString replaceTenant(const SqlDialect& d)
{
    QStringList assignments;
    int number = 0;
    for (const QString& field : f::tenantFields())
        assignments.append(QStringLiteral("%1 = ?%2").arg(quoted(field)).arg(++number));
    return d.names(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4")
            .arg(quoted(f::TenantTable), assignments.join(QStringLiteral(", ")), d.rowKey())
            .arg(number + 1));
}

} // namespace sk::transfer::sql
