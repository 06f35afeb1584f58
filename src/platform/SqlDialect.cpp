#include "platform/SqlDialect.h"

#include <QLocale>

namespace sk {

namespace {

// NOCASE folds A to Z only.
QString foldAscii(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return out;
}

} // namespace

QString SqlDialect::identifier(const QString& name) const
{
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString SqlDialect::parameter(int number) const
{
    return (m_engine == Engine::PostgreSql ? u'$' : u'?') + QString::number(number);
}

QString SqlDialect::rowKey() const
{
    return m_engine == Engine::PostgreSql ? QStringLiteral("\"RowKey\"") : QStringLiteral("rowid");
}

QString SqlDialect::byKeyOnly(const QString& table) const
{
    if (m_engine == Engine::PostgreSql)
        return table; // the server's planner takes no such hint
    return table + QStringLiteral(" NOT INDEXED");
}

QString SqlDialect::caseless(const QString& expression) const
{
    // The field's own collation ("C") is lower()'s, and the expression is the very one the
    // server's indexes were made on.
    if (m_engine == Engine::PostgreSql)
        return QStringLiteral("lower(%1)").arg(expression);
    return expression + QStringLiteral(" COLLATE NOCASE");
}

QString SqlDialect::caselessValue(const QString& expression) const
{
    // A parameter would otherwise take the database's collation, whose lower() may fold
    // letters beyond A to Z.
    if (m_engine == Engine::PostgreSql)
        return QStringLiteral("lower(%1 COLLATE \"C\")").arg(expression);
    return expression;
}

QString SqlDialect::sameValue(const QString& expression, const QString& parameter) const
{
    if (m_engine == Engine::PostgreSql)
        return QStringLiteral("%1 IS NOT DISTINCT FROM %2").arg(expression, parameter);
    return QStringLiteral("%1 IS %2").arg(expression, parameter);
}

CaselessMatch SqlDialect::caselessMatch(const QString& field, const QString& value) const
{
    // Letters outside A to Z match in either case through their locale upper- and
    // lower-case forms, so the case-insensitive indexes still serve the lookup.
    const QLocale locale;
    CaselessMatch match{field, {}, value.contains(QChar(0))};
    QStringList folded;
    for (const QString& s : {value, locale.toUpper(value), locale.toLower(value)}) {
        const QString f = foldAscii(s);
        if (!folded.contains(f)) {
            folded.append(f);
            match.values.append(s);
        }
    }
    return match;
}

QString SqlDialect::condition(const CaselessMatch& match, int first) const
{
    QStringList parameters;
    QStringList lowered;
    for (qsizetype i = 0; i < match.values.size(); ++i) {
        parameters.append(caselessValue(parameter(first + int(i))));
        lowered.append(QStringLiteral("lower(%1)").arg(parameters.last()));
    }
    const QString column = identifier(match.field);
    const QString test = caseless(column) + QStringLiteral(" IN (%1)").arg(parameters.join(u','));
    // NOCASE stops comparing at a NUL character, so "A<NUL>B" would equal "A<NUL>C". Only a
    // value holding a NUL can be fooled that way (a stored NUL never equals a letter); for
    // it, lower() folds the same letters but keeps the whole text. The index still serves
    // the first test, and other values skip the per-row lower().
    // The server compares whole texts, and stores no NUL.
    if (!match.wholeText || m_engine == Engine::PostgreSql)
        return test;
    return test + QStringLiteral(" AND lower(%1) IN (%2)").arg(column, lowered.join(u','));
}

} // namespace sk
