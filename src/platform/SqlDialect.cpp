#include "platform/SqlDialect.h"

#include <QLocale>

#include <algorithm>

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

// A character of a regular expression by its code, whatever it is: never taken for an
// operator, inside a bracket expression or out of it.
QString regexCharacter(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'))
        return QString(QChar(char16_t(c)));
    return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
}

// SQLite's GLOB as a regular expression of the server: '*' any text, '?' one character,
// '[...]' one of a set ('^' first inverts it, ']' first is itself, 'a-z' a range), all else
// itself. A set left open matches nothing, as in SQLite.
QString globAsRegex(const QString& glob)
{
    const QList<uint> codes = glob.toUcs4();
    QString regex = QStringLiteral("^");
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        if (c == U'*') {
            regex += QStringLiteral(".*");
        } else if (c == U'?') {
            regex += u'.';
        } else if (c == U'[') {
            qsizetype at = i + 1;
            QString set = QStringLiteral("[");
            if (at < codes.size() && codes[at] == U'^') {
                set += u'^';
                ++at;
            }
            bool closed = false;
            bool first = true;
            for (; at < codes.size(); ++at) {
                const char32_t m = codes[at];
                if (m == U']' && !first) {
                    closed = true;
                    break;
                }
                // A leading ']' begins no range.
                const bool rangeStart = !(first && m == U']');
                first = false;
                set += regexCharacter(m);
                if (rangeStart && at + 2 < codes.size() && codes[at + 1] == U'-' &&
                    codes[at + 2] != U']') {
                    set += u'-' + regexCharacter(codes[at + 2]);
                    at += 2;
                }
            }
            if (!closed)
                return QStringLiteral("^.^"); // an anchor after a character: never
            regex += set + u']';
            i = at;
        } else {
            regex += regexCharacter(c);
        }
    }
    return regex + u'$';
}

} // namespace

QString SqlDialect::identifier(const QString& name) const
{
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString SqlDialect::names(const QString& statement) const
{
    if (m_engine == Engine::PostgreSql)
        return statement;
    const auto plain = [](QStringView name) {
        if (name.isEmpty() || name.front().isDigit())
            return false;
        return std::all_of(name.begin(), name.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   (c >= u'0' && c <= u'9') || c == u'_';
        });
    };
    QString out;
    out.reserve(statement.size());
    bool inText = false; // inside a '...' literal, whose '' is two quotes in a row
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar c = statement[i];
        if (c == u'\'')
            inText = !inText;
        if (c == u'"' && !inText) {
            const qsizetype end = statement.indexOf(u'"', i + 1);
            if (end > i && plain(QStringView(statement).sliced(i + 1, end - i - 1))) {
                out += QStringView(statement).sliced(i + 1, end - i - 1);
                i = end;
                continue;
            }
        }
        out += c;
    }
    return out;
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

QString SqlDialect::caselessEquals(const QString& field, const QString& value) const
{
    if (m_engine == Engine::PostgreSql)
        return caseless(field) + QStringLiteral(" = ") + caselessValue(value);
    return QStringLiteral("%1 COLLATE NOCASE = %2 AND lower(%1) = lower(%2)").arg(field, value);
}

QString SqlDialect::like(const QString& field, const QString& pattern) const
{
    // The server's LIKE takes the backslash as its escape unless told otherwise, and counts
    // letter case.
    if (m_engine == Engine::PostgreSql)
        return QStringLiteral("%1 LIKE %2 ESCAPE ''").arg(caseless(field), caselessValue(pattern));
    return QStringLiteral("%1 LIKE %2").arg(field, pattern);
}

QString SqlDialect::glob(const QString& field, const QString& pattern) const
{
    if (m_engine == Engine::PostgreSql)
        return QStringLiteral("%1 ~ %2").arg(field, pattern);
    return QStringLiteral("%1 GLOB %2").arg(field, pattern);
}

QString SqlDialect::globValue(const QString& globPattern) const
{
    return m_engine == Engine::PostgreSql ? globAsRegex(globPattern) : globPattern;
}

QString SqlDialect::truthAsInteger(const QString& condition) const
{
    if (m_engine == Engine::PostgreSql)
        return QStringLiteral("(%1)::integer").arg(condition);
    return u'(' + condition + u')';
}

QString SqlDialect::leadingInteger(const QString& text) const
{
    // At most 18 digits: never more than a bigint holds.
    if (m_engine == Engine::PostgreSql)
        return QStringLiteral(
                   "coalesce(substring(%1 from '^[[:space:]]*[-+]?[0-9]{1,18}')::bigint, "
                   "0)")
            .arg(text);
    return QStringLiteral("CAST(%1 AS INTEGER)").arg(text);
}

QString SqlDialect::asText(const QString& expression) const
{
    if (m_engine == Engine::PostgreSql)
        return expression;
    return QStringLiteral("CAST(%1 AS TEXT)").arg(expression);
}

QString SqlDialect::returningKey() const
{
    if (m_engine == Engine::PostgreSql)
        return QStringLiteral(" RETURNING ") + rowKey();
    return QString();
}

namespace {

// The end of the quoted text, name or comment starting at `at`, or `at` itself when none
// starts there. Quotes repeated inside ('', "") belong to it.
qsizetype skipQuoted(const QString& sql, qsizetype at)
{
    const qsizetype n = sql.size();
    const QChar c = sql[at];
    if (c == u'\'' || c == u'"') {
        qsizetype i = at + 1;
        while (i < n) {
            if (sql[i] == c) {
                if (i + 1 < n && sql[i + 1] == c) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return n;
    }
    if (c == u'-' && at + 1 < n && sql[at + 1] == u'-') {
        const qsizetype end = sql.indexOf(u'\n', at);
        return end < 0 ? n : end + 1;
    }
    if (c == u'/' && at + 1 < n && sql[at + 1] == u'*') {
        const qsizetype end = sql.indexOf(QStringLiteral("*/"), at + 2);
        return end < 0 ? n : end + 2;
    }
    if (c == u'$') {
        // A dollar-quoted text: $$...$$ or $tag$...$tag$ (a $1 parameter is no tag).
        qsizetype i = at + 1;
        while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_'))
            ++i;
        if (i < n && sql[i] == u'$' && !(i > at + 1 && sql[at + 1].isDigit())) {
            const QString tag = sql.mid(at, i - at + 1);
            const qsizetype end = sql.indexOf(tag, i + 1);
            return end < 0 ? n : end + tag.size();
        }
    }
    return at;
}

} // namespace

QString SqlDialect::statement(const QString& sql) const
{
    if (m_engine != Engine::PostgreSql || !sql.contains(u'?'))
        return sql;
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuoted(sql, i);
        if (skipped > i) {
            out += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        // A ? followed by digits; any other ? (an operator of the server's) stays.
        if (sql[i] == u'?' && i + 1 < n && sql[i + 1].isDigit()) {
            out += u'$';
            ++i;
            continue;
        }
        out += sql[i];
        ++i;
    }
    return out;
}

} // namespace sk
