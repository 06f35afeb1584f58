/*
 * Builds the SQL text of every statement a recordset runs, using SqlDialect for quoting,
 * parameters and caseless comparison. rows() gives the shared condition for the bounded, filtered
 * rows, and order() gives the ORDER BY with the key as tie-break. The keys, end-key, count,
 * position and match statements are assembled from these two. placed() wraps a chosen condition in
 * common table expressions, so one round trip yields the bound, the key, whether any row exists,
 * the count and the fields. The write statements guard the key and, optionally, unchanged field
 * values through keyAndUnchanged(). parseSelectSource() recognises the plain query form a
 * recordset can be opened on and caches the results.
 */
#include "platform/RecordsetSql.h"

#include <QHash>
#include <QRegularExpression>

namespace sk {

namespace {
constexpr int kLastKeyParameter = 1;
constexpr int kFirstFilterParameter = 2;
} // namespace

std::optional<RecordsetSource> parseSelectSource(const QString& text)
{
    // The screens open the same few texts over and over.
    static QHash<QString, RecordsetSource> known;
    // A repeated text is answered from the cache without running the expression.
    if (const auto it = known.constFind(text); it != known.cend())
        return *it;
    // \w+ accepts only bare names, so quoted or qualified names, joins and conditions all return
    // nothing.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+(\w+)(?:\s+ORDER\s+BY\s+(\w+))?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Capture 2 is empty without ORDER BY, which means ordering by row key.
    const RecordsetSource parsed{m.captured(1), m.captured(2)};
    // The whole cache is cleared once it passes 64 entries, which bounds it at 65.
    if (known.size() > 64)
        known.clear();
    known.insert(text, parsed);
    return parsed;
}

RecordsetSql::RecordsetSql(const QString& table, const QStringList& fields, SqlDialect dialect)
    : m_dialect(dialect), m_table(m_dialect.identifier(table)), m_fields(quotedList(fields))
{
}

void RecordsetSql::setOrder(const QString& field)
{
    m_order = field.isEmpty() ? QString() : m_dialect.identifier(field);
}

int RecordsetSql::freeParameter() const
{
    // For example, a filter with 3 values gives 2 + 3 = 5; with no filter, 2.
    return kFirstFilterParameter + (m_filter ? int(m_filter->values.size()) : 0);
}

QString RecordsetSql::quotedList(const QStringList& fields) const
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields)
        quoted.append(m_dialect.identifier(field));
    return quoted.join(u',');
}

QString RecordsetSql::lastKeyParameter() const
{
    return m_dialect.parameter(kLastKeyParameter);
}

QString RecordsetSql::rows(const QString& bound) const
{
    QString condition = QStringLiteral("%1 <= %2").arg(m_dialect.rowKey(), bound);
    if (m_filter)
        condition +=
            QStringLiteral(" AND ") + m_dialect.condition(*m_filter, kFirstFilterParameter);
    return condition;
}

// Ties go by key in the same direction, so the descending order is the exact reverse and its first
// row is the last one.
QString RecordsetSql::order(bool descending) const
{
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    const QString key = m_dialect.rowKey() + direction;
    if (m_order.isEmpty())
        return QStringLiteral(" ORDER BY ") + key;
    return QStringLiteral(" ORDER BY %1%2, %3").arg(m_dialect.caseless(m_order), direction, key);
}

QString RecordsetSql::readRow() const
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
        .arg(m_fields, m_table, m_dialect.rowKey(), m_dialect.parameter(1));
}

QString RecordsetSql::readRows() const
{
    // %1 appears twice, once as the selected key and once in the ANY test against the bound array.
    return QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ANY(CAST(%4 AS bigint[]))")
        .arg(m_dialect.rowKey(), m_fields, m_table, m_dialect.parameter(1));
}

QString RecordsetSql::lastKey() const
{
    // The greatest key of any row, ignoring the filter; it serves as the bound.
    return QStringLiteral("SELECT max(%1) FROM %2").arg(m_dialect.rowKey(), m_table);
}

QString RecordsetSql::keys() const
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
        .arg(m_dialect.rowKey(), m_table, rows(lastKeyParameter()), order(false));
}

QString RecordsetSql::endKey(bool last) const
{
    // With order(true) descending, LIMIT 1 yields the last row.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3%4 LIMIT 1")
        .arg(m_dialect.rowKey(), m_table, rows(lastKeyParameter()), order(last));
}

QString RecordsetSql::firstMatch(const CaselessMatch& match) const
{
    // The scalar subquery yields null when nothing matches. EXISTS ignores the match, so both
    // answers come from one statement.
    return QStringLiteral("SELECT (SELECT %1 FROM %2 WHERE %3 AND %4%5 LIMIT 1), "
                          "EXISTS (SELECT 1 FROM %2 WHERE %3)")
        .arg(m_dialect.rowKey(), m_table, rows(lastKeyParameter()),
             m_dialect.condition(match, freeParameter()), order(false));
}

QString RecordsetSql::count() const
{
    return count(lastKeyParameter());
}

QString RecordsetSql::count(const QString& bound) const
{
    if (m_filter)
        return QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(m_table, rows(bound));
    // count(*) of a whole table is served from its smallest index; the rows that came after
    // the (re)query are counted off.
    return QStringLiteral("SELECT (SELECT count(*) FROM %1) - "
                          "(SELECT count(*) FROM %1 WHERE %2 > %3)")
        .arg(m_table, m_dialect.rowKey(), bound);
}

QString RecordsetSql::position() const
{
    return position(lastKeyParameter(), m_dialect.parameter(freeParameter()));
}

QString RecordsetSql::position(const QString& bound, const QString& key) const
{
    const QString rowKey = m_dialect.rowKey();
    // Reading FROM the row itself returns no row when the key is gone, which the caller takes to
    // mean only the listing can tell.
    if (m_order.isEmpty())
        return QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE %2 AND %3 < %4) "
                              "FROM %1 WHERE %3 = %4")
            .arg(m_table, rows(bound), rowKey, key);

    // Rows with a smaller value, and rows with the same value and a smaller key.
    const QString value = m_dialect.caseless(m_order);
    // The row's own value as the other side of the comparisons (the server folds it).
    const QString fromRow = QStringLiteral("FROM (SELECT %1 AS o FROM %2 WHERE %3 = %4) AS v")
                                .arg(m_dialect.caselessValue(m_order), m_table, rowKey, key);
    const QString equalBefore = QStringLiteral("%1 = v.o AND %2 < %3").arg(value, rowKey, key);
    // Both counts use rows(), so only bounded rows that pass the filter are counted.
    if (m_filter)
        return QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE %2 AND %3 < v.o) + "
                              "(SELECT count(*) FROM %1 WHERE %2 AND %4) %5")
            .arg(m_table, rows(bound), value, equalBefore, fromRow);
    // Without a filter, the rows that came after the (re)query are counted off by key rather
    // than tested one by one while the index is counted.
    return QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE %2 < v.o) - "
                          "(SELECT count(*) FROM %3 WHERE %4 > %5 AND %2 < v.o) + "
                          "(SELECT count(*) FROM %1 WHERE %6) %7")
        .arg(m_table, value, m_dialect.byKeyOnly(m_table), rowKey, bound, equalBefore, fromRow);
}

QString RecordsetSql::placed(const QString& chosen, bool counted) const
{
    // Named so as to clash with no field of the table.
    const QString bound = QStringLiteral("(SELECT sk_last FROM sk_bound)");
    const QString key = QStringLiteral("(SELECT sk_key FROM sk_chosen)");
    const QString rowKey = m_dialect.rowKey();
    // sk_bound takes the bound parameter, else the table's greatest key, else 0 for an empty
    // table. sk_chosen picks the first key meeting `chosen`. The outer select starts from the
    // one-row sk_one and left-joins the table on that key, so exactly one row comes back even when
    // nothing is chosen, with null fields then.
    return QStringLiteral("WITH sk_bound AS (SELECT coalesce(CAST(%1 AS bigint), "
                          "(SELECT max(%2) FROM %3), 0) AS sk_last),\n"
                          "sk_chosen AS (SELECT %2 AS sk_key FROM %3 WHERE %4 LIMIT 1)\n"
                          "SELECT %5, %6, EXISTS (SELECT 1 FROM %3 WHERE %7),\n"
                          "CASE WHEN %6 IS NOT NULL THEN (%8) END, %9\n"
                          "FROM (SELECT 1) AS sk_one LEFT JOIN %3 ON %3.%2 = %6")
        .arg(lastKeyParameter(), rowKey, m_table, chosen, bound, key, rows(bound),
             counted ? count(bound) : QStringLiteral("NULL"), m_fields);
}

QString RecordsetSql::placedFirstMatch(const CaselessMatch& match) const
{
    // Not counted: a find often only asks whether there is a match.
    const QString bound = QStringLiteral("(SELECT sk_last FROM sk_bound)");
    return placed(QStringLiteral("%1 AND %2%3")
                      .arg(rows(bound), m_dialect.condition(match, freeParameter()), order(false)),
                  false);
}

QString RecordsetSql::placedEndKey(bool last) const
{
    // The last row's position is the count less one.
    const QString bound = QStringLiteral("(SELECT sk_last FROM sk_bound)");
    // Counted, so that last() can derive the last row's position from the count.
    return placed(rows(bound) + order(last), true);
}

QString RecordsetSql::positionAndCount() const
{
    // Both parts share parameter 1 and the filter's parameters; the key comes at freeParameter().
    return QStringLiteral("SELECT (%1), (%2)").arg(position(), count());
}

QString RecordsetSql::rowPasses(const CaselessMatch* match) const
{
    // The key is parameter 1, the filter's values start at 2, and the match follows at
    // freeParameter(), as liveAdded() binds them.
    QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = %3")
                      .arg(m_table, m_dialect.rowKey(), m_dialect.parameter(1));
    if (m_filter)
        sql += QStringLiteral(" AND ") + m_dialect.condition(*m_filter, kFirstFilterParameter);
    if (match)
        sql += QStringLiteral(" AND ") + m_dialect.condition(*match, freeParameter());
    return sql;
}

QString RecordsetSql::matchingKeys(const CaselessMatch& match) const
{
    // Covers every row of the table, without bound or filter, with the match's values from
    // parameter 1.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
        .arg(m_dialect.rowKey(), m_table, m_dialect.condition(match, 1));
}

QString RecordsetSql::insert(const QStringList& fields) const
{
    // With no fields, the row takes its defaults.
    if (fields.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table) +
               m_dialect.returningKey();
    QStringList values;
    for (qsizetype i = 0; i < fields.size(); ++i)
        values.append(m_dialect.parameter(int(i + 1)));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(m_table, quotedList(fields), values.join(u',')) +
           m_dialect.returningKey();
}

// The key comes at keyParameter and the unchanged values follow it. For example, an update of 2
// fields with 1 unchanged binds the values at 1 and 2, the key at 3 and the unchanged value at 4.
QString RecordsetSql::keyAndUnchanged(int keyParameter, const QStringList& unchanged) const
{
    QString condition =
        QStringLiteral("%1 = %2").arg(m_dialect.rowKey(), m_dialect.parameter(keyParameter));
    for (qsizetype i = 0; i < unchanged.size(); ++i)
        condition += QStringLiteral(" AND ") +
                     m_dialect.sameValue(m_dialect.identifier(unchanged[i]),
                                         m_dialect.parameter(keyParameter + 1 + int(i)));
    return condition;
}

QString RecordsetSql::update(const QStringList& fields, const QStringList& unchanged,
                             bool returningRow) const
{
    QStringList assignments;
    for (qsizetype i = 0; i < fields.size(); ++i)
        assignments.append(QStringLiteral("%1 = %2").arg(m_dialect.identifier(fields[i]),
                                                         m_dialect.parameter(int(i + 1))));
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(m_table, assignments.join(u','),
                           keyAndUnchanged(int(fields.size() + 1), unchanged));
    // Returns the fields in readRow()'s order, so the caller reads the stored row without another
    // statement.
    if (returningRow)
        sql += QStringLiteral(" RETURNING ") + m_fields;
    return sql;
}

QString RecordsetSql::remove(const QStringList& unchanged) const
{
    // The key is parameter 1, and the unchanged values come from parameter 2 on.
    return QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, keyAndUnchanged(1, unchanged));
}

} // namespace sk
