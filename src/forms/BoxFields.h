/*
 * Pairs each text box of the tenant screens, by object name, with the field it shows and saves, in
 * one shared and ordered list.
 */
#pragma once

#include "data/Fields.h"

#include <QList>
#include <QString>

#include <utility>

namespace sk::forms {

// The boxes of the two tenant screens and the field each one shows and saves, in the
// writers' order. Every box is named after its field except the primary colour box.
inline const QList<std::pair<QString, QString>>& tenantBoxFields()
{
    // Built once, on the first call, and then shared, so every caller walks the same entries in
    // the same order. Callers match boxes to fields through this table, never by spelling, so a
    // box named differently from its field (txtTenantPhoneNumber beside TenantPhoneNo) still finds
    // it.
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("txtTenantSuiteNumber"), fields::TenantSuiteNo},
        {QStringLiteral("txtTenantLastName"), fields::TenantLastName},
        {QStringLiteral("txtTenantFirstName"), fields::TenantFirstName},
        {QStringLiteral("txtTenantOtherFirstName"), fields::TenantOtherFirstName},
        {QStringLiteral("txtTenantOtherLastName"), fields::TenantOtherLastName},
        {QStringLiteral("txtTenantPhoneNumber"), fields::TenantPhoneNo},
        {QStringLiteral("txtTenantSecurityCode"), fields::TenantSecurityCode},
        {QStringLiteral("txtTenantComments"), fields::TenantComments},
        {QStringLiteral("txtTenantPrimaryParkStallNo"), fields::TenantPrimaryParkStallNo},
        {QStringLiteral("txtTenantPrimaryParkVehPlateNo"), fields::TenantPrimaryParkVehPlateNo},
        {QStringLiteral("txtTenantPrimaryParkStallVehColor"), fields::TenantPrimaryParkVehColor},
        {QStringLiteral("txtTenantPrimaryParkVehMake"), fields::TenantPrimaryParkVehMake},
        {QStringLiteral("txtTenantPrimaryParkVehYear"), fields::TenantPrimaryParkVehYear},
        {QStringLiteral("txtTenantAltParkStallNo"), fields::TenantAltParkStallNo},
        {QStringLiteral("txtTenantAltParkVehPlateNo"), fields::TenantAltParkVehPlateNo},
        {QStringLiteral("txtTenantAltParkVehColor"), fields::TenantAltParkVehColor},
        {QStringLiteral("txtTenantAltParkVehMake"), fields::TenantAltParkVehMake},
        {QStringLiteral("txtTenantAltParkVehYear"), fields::TenantAltParkVehYear},
    };
    // The list is static, so the reference stays good for the whole run and callers may keep it.
    return list;
}

} // namespace sk::forms
