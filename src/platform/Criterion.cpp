#include "platform/Criterion.h"

namespace sk {

std::optional<ParsedCriterion> parseCriterion(const QString& criterion)
{
    static const QString mark = QStringLiteral(" = #");
    const qsizetype at = criterion.indexOf(mark);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + mark.size();
    // The closing "#" must follow the mark, not be the mark's own.
    if (criterion.size() < start + 1 || !criterion.endsWith(u'#'))
        return std::nullopt;
    return ParsedCriterion{criterion.left(at), criterion.mid(start, criterion.size() - 1 - start)};
}

} // namespace sk
