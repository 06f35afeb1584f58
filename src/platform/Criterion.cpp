#include "platform/Criterion.h"

#include "platform/Recordset.h"

namespace sk {

namespace {
const QString& mark()
{
    static const QString value = QStringLiteral(" = #");
    return value;
}
} // namespace

// Declared with the recordset, whose criteria it writes; kept beside the reader.
QString criterion(const QString& field, const QString& value)
{
    return field + mark() + value + u'#';
}

std::optional<ParsedCriterion> parseCriterion(const QString& criterion)
{
    const qsizetype at = criterion.indexOf(mark());
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + mark().size();
    // The closing "#" must follow the mark, not be the mark's own.
    if (criterion.size() < start + 1 || !criterion.endsWith(u'#'))
        return std::nullopt;
    return ParsedCriterion{criterion.left(at), criterion.mid(start, criterion.size() - 1 - start)};
}

} // namespace sk
