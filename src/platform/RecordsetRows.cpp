#include "platform/RecordsetRows.h"

#include "platform/Connection.h"
#include "platform/Query.h"

#include <algorithm>
#include <unordered_set>

namespace sk {

namespace {

void bindValues(Query& statement, const QStringList& values, int first)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        statement.bind(first + int(i), values[i]);
}

} // namespace

void RecordsetRows::open(Connection* connection, RecordsetSql sql, qint64 lastKey,
                         bool countedPositions)
{
    m_connection = connection;
    m_sql = std::move(sql);
    m_countedPositions = countedPositions;
    requery(lastKey);
}

void RecordsetRows::close()
{
    m_connection = nullptr;
    m_sql = RecordsetSql();
    requery(0);
}

void RecordsetRows::requery(qint64 lastKey)
{
    m_lastKey = lastKey;
    m_added.clear();
    unlist();
}

void RecordsetRows::setFilter(std::optional<CaselessMatch> filter)
{
    m_sql.setFilter(std::move(filter));
    unlist();
}

void RecordsetRows::unlist()
{
    m_listed = false;
    m_keys.clear();
    m_keys.shrink_to_fit();
}

Query RecordsetRows::prepare(const QString& sql)
{
    return Query(*m_connection, sql);
}

void RecordsetRows::bindRows(Query& statement) const
{
    statement.bind(1, m_lastKey);
    if (m_sql.filter())
        bindValues(statement, m_sql.filter()->values, 2);
}

// The rows this recordset added that still exist and pass the filter (and the match, when
// given), in the order they were added.
std::vector<qint64> RecordsetRows::liveAdded(const CaselessMatch* match)
{
    std::vector<qint64> live;
    if (m_added.empty())
        return live;
    Query exists = prepare(m_sql.rowPasses(match));
    for (qint64 key : m_added) {
        exists.reset();
        exists.bind(1, key);
        if (m_sql.filter())
            bindValues(exists, m_sql.filter()->values, 2);
        if (match)
            bindValues(exists, match->values, m_sql.freeParameter());
        if (exists.next())
            live.push_back(key);
    }
    return live;
}

const std::vector<qint64>& RecordsetRows::listing()
{
    if (m_listed)
        return m_keys;
    Query statement = prepare(m_sql.keys());
    bindRows(statement);
    std::vector<qint64> keys;
    while (statement.next())
        keys.push_back(statement.int64(0));
    for (qint64 key : liveAdded())
        keys.push_back(key);
    m_keys = std::move(keys);
    m_listed = true;
    return m_keys;
}

std::optional<qint64> RecordsetRows::endKey(bool last)
{
    if (last) {
        const std::vector<qint64> added = liveAdded();
        if (!added.empty())
            return added.back();
    }
    Query statement = prepare(m_sql.endKey(last));
    bindRows(statement);
    if (statement.next())
        return statement.int64(0);
    if (!last) {
        const std::vector<qint64> added = liveAdded();
        if (!added.empty())
            return added.front();
    }
    return std::nullopt;
}

std::optional<qint64> RecordsetRows::first()
{
    if (!m_listed)
        return endKey(false);
    return m_keys.empty() ? std::nullopt : std::optional<qint64>(m_keys.front());
}

std::optional<qint64> RecordsetRows::last()
{
    if (!m_listed)
        return endKey(true);
    return m_keys.empty() ? std::nullopt : std::optional<qint64>(m_keys.back());
}

int RecordsetRows::count()
{
    return m_listed ? int(m_keys.size()) : unlistedCount();
}

int RecordsetRows::unlistedCount()
{
    Query count = prepare(m_sql.count());
    bindRows(count);
    const qint64 present = count.next() ? count.int64(0) : 0;
    return int(present + qint64(liveAdded().size()));
}

std::optional<int> RecordsetRows::positionOf(qint64 key)
{
    if (!m_listed) {
        if (const std::optional<int> counted = unlistedPosition(key))
            return counted;
    }
    const std::vector<qint64>& keys = listing();
    const auto at = std::find(keys.begin(), keys.end(), key);
    if (at == keys.end())
        return std::nullopt;
    return int(at - keys.begin());
}

// Counted by index; nothing when only the listing can tell (the row is gone, or the order
// field may hold no value).
std::optional<int> RecordsetRows::unlistedPosition(qint64 key)
{
    const std::vector<qint64> added = liveAdded();
    if (const auto at = std::find(added.begin(), added.end(), key); at != added.end())
        return unlistedCount() - int(added.size()) + int(at - added.begin());
    if (key > m_lastKey || !m_countedPositions)
        return std::nullopt;
    Query count = prepare(m_sql.position());
    bindRows(count);
    count.bind(m_sql.freeParameter(), key);
    if (!count.next())
        return std::nullopt;
    return int(count.int64(0));
}

RecordsetRows::FirstMatch RecordsetRows::firstMatch(const CaselessMatch& match)
{
    // One statement, so one read of the file.
    Query statement = prepare(m_sql.firstMatch(match));
    bindRows(statement);
    bindValues(statement, match.values, m_sql.freeParameter());
    FirstMatch result;
    if (statement.next()) {
        if (!statement.isNull(0))
            result.key = statement.int64(0);
        result.anyRow = statement.int64(1) != 0;
    }
    if (!result.key && !m_added.empty()) {
        const std::vector<qint64> added = liveAdded(&match);
        if (!added.empty())
            result.key = added.front();
        result.anyRow = result.anyRow || result.key || !liveAdded().empty();
    }
    return result;
}

int RecordsetRows::nextMatch(const CaselessMatch& match, int from)
{
    // The matching keys come from an indexed query; the first of them at or after `from`
    // in this recordset's order wins.
    const std::vector<qint64>& keys = listing();
    Query matching = prepare(m_sql.matchingKeys(match));
    bindValues(matching, match.values, 1);
    std::unordered_set<qint64> hits;
    while (matching.next())
        hits.insert(matching.int64(0));
    int at = std::max(from, 0);
    while (at < int(keys.size()) && !hits.contains(keys[size_t(at)]))
        ++at;
    return at;
}

std::optional<int> RecordsetRows::added(qint64 key)
{
    m_added.push_back(key);
    if (!m_listed)
        return std::nullopt;
    m_keys.push_back(key);
    return int(m_keys.size()) - 1;
}

void RecordsetRows::removeAt(int position)
{
    const qint64 key = m_keys[size_t(position)];
    m_keys.erase(m_keys.begin() + position);
    std::erase(m_added, key);
}

} // namespace sk
