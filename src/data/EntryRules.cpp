/*
 * Applies the entry boxes' treatments to typed text and checks tenant values against the boxes'
 * rules. applyTreatment hands text to the formatting helpers. fields() holds one table of rules,
 * which rule() searches by name and fitsBox checks a value against. missingRequired asks a lookup
 * supplied by the caller for each required field, so it works on a screen's boxes and on rows read
 * from a file alike.
 */
#include "data/EntryRules.h"

#include "data/Fields.h"
#include "data/InputHelpers.h"

namespace sk {

namespace {
constexpr qsizetype kYearLength = 4;
const QString kDigits = QStringLiteral("0123456789");
} // namespace

QString applyTreatment(Treatment treatment, const QString& text)
{
    switch (treatment) {
    case Treatment::UpperCase:
        return toUpperCase(text);
    case Treatment::ProperCase:
        return toProperCase(text);
    case Treatment::PhoneFormat:
        return FormatPhoneNumber(text);
    case Treatment::None:
    // YearCheck alters no text; the year is judged separately by yearAccepted, so both cases fall
    // out of the switch and return the text unchanged.
    case Treatment::YearCheck:
        break;
    }
    return text;
}

bool yearAccepted(const QString& year)
{
    // Size counts UTF-16 units: "" and "1998" pass, "98" and "19988" fail.
    return year.isEmpty() || year.size() == kYearLength;
}

namespace tenantrules {

const QList<FieldRule>& fields()
{
    namespace f = sk::fields;
    // Built once, on the first call; rule() hands out pointers into this list, which stay valid
    // for the rest of the run.
    static const QList<FieldRule> list{
        {f::TenantSuiteNo, Treatment::UpperCase, 10},
        {f::TenantLastName, Treatment::ProperCase, 30},
        {f::TenantFirstName, Treatment::ProperCase, 25},
        {f::TenantOtherFirstName, Treatment::ProperCase, 25},
        {f::TenantOtherLastName, Treatment::ProperCase, 30},
        {f::TenantPhoneNo, Treatment::PhoneFormat, 12},
        {f::TenantSecurityCode, Treatment::None, 10},
        {f::TenantComments, Treatment::None, 0},
        {f::TenantPrimaryParkStallNo, Treatment::UpperCase, 10},
        {f::TenantPrimaryParkVehPlateNo, Treatment::UpperCase, 10},
        {f::TenantPrimaryParkVehColor, Treatment::ProperCase, 10},
        {f::TenantPrimaryParkVehMake, Treatment::ProperCase, 15},
        {f::TenantPrimaryParkVehYear, Treatment::YearCheck, 4},
        {f::TenantAltParkStallNo, Treatment::UpperCase, 10},
        {f::TenantAltParkVehPlateNo, Treatment::UpperCase, 10},
        {f::TenantAltParkVehColor, Treatment::ProperCase, 10},
        {f::TenantAltParkVehMake, Treatment::ProperCase, 15},
        {f::TenantAltParkVehYear, Treatment::YearCheck, 4},
    };
    return list;
}

const FieldRule* rule(const QString& field)
{
    // A linear search with exact, case-sensitive comparison; the first rule whose field matches
    // wins.
    for (const FieldRule& r : fields())
        if (r.field == field)
            return &r;
    return nullptr;
}

bool fitsBox(const FieldRule& rule, const QString& value)
{
    // For the telephone (limit 12), "555-123-4567" is 12 long and passes here; "555-123-45678" is
    // 13 long and goes on below.
    if (rule.maxLength == 0 || value.size() <= rule.maxLength)
        return true;
    if (rule.treatment != Treatment::PhoneFormat)
        return false;
    const QString digits = KeepChars(value, kDigits);
    // Continuing the example, the 11 digits fit within 12 and format back to the very same text,
    // so it passes; "555 123 45678" has the same digits but a different shape and fails.
    return digits.size() <= rule.maxLength && FormatPhoneNumber(digits) == value;
}

QStringList missingRequired(const std::function<QString(const QString& field)>& valueOf)
{
    QStringList missing;
    // Checked in this order, so the list names the suite number first when both are empty.
    for (const QString& field : {fields::TenantSuiteNo, fields::TenantLastName})
        if (valueOf(field).isEmpty())
            missing.append(field);
    return missing;
}

} // namespace tenantrules
} // namespace sk
