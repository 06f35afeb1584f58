#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the entry boxes do with what is typed, below the screens, so that every other way in
// (a file of tenants) is held to the very same rules.
namespace sk {

enum class Treatment { None, UpperCase, ProperCase, PhoneFormat, YearCheck };

// The text a losing-focus treatment makes of text (the year check leaves it alone).
QString applyTreatment(Treatment treatment, const QString& text);

// A model year may be left empty or hold exactly four characters (letters pass too).
bool yearAccepted(const QString& year);

namespace tenantrules {

struct FieldRule {
    QString field;
    Treatment treatment = Treatment::None;
    int maxLength = 0; // what the box lets the operator type; 0: no limit
};

// The eighteen tenant fields in the writers' order, each with its box's treatment and limit.
const QList<FieldRule>& fields();
// Nothing for a name that is not a tenant field.
const FieldRule* rule(const QString& field);

// Whether a value could have come from the field's box: no longer than the box lets anyone
// type, or, for the telephone, already in the shape its formatting gives to digits that fit
// the box (formatting is the one treatment that makes a stored text longer than its box).
bool fitsBox(const FieldRule& rule, const QString& value);

// The required fields whose values are exactly empty, in the order the screens ask for them
// (suite number, then last name). A value of blanks counts as filled.
QStringList missingRequired(const std::function<QString(const QString& field)>& valueOf);

} // namespace tenantrules
} // namespace sk
