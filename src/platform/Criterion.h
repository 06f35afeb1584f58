#pragma once

#include <QString>

#include <optional>

namespace sk {

// A criterion taken apart: the field named and the text it must equal.
struct ParsedCriterion {
    QString field;
    QString value;
};

// Reads  <field> = #<value>#. The field is everything before the first " = #", the value
// everything after it up to the final "#", so a value may itself hold "#" or " = #".
// Nothing else is accepted; the field name is returned as written (not yet checked).
std::optional<ParsedCriterion> parseCriterion(const QString& criterion);

} // namespace sk
