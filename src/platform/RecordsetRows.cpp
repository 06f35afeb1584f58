/*
 * Keeps track of which keys a recordset holds and answers first, last, count, position and match
 * questions, running statements built by RecordsetSql through Query on the Connection. m_lastKey
 * bounds the rows that existed at the last (re)query, and m_added holds the rows this recordset
 * inserted since. Each added row is checked again for existence and filter whenever it is needed.
 * The ordered key listing in m_keys is built only when listing() is called. requery() and
 * setFilter() drop it through unlist(). On a server, with nothing listed or added, first(), last()
 * and firstMatch() run one combined "placed" statement that also returns the last key, the count
 * and the row's fields. open() must come before any query method, because prepare() dereferences
 * m_connection.
 */
#include "platform/RecordsetRows.h"

#include "platform/Connection.h"
#include "platform/Query.h"

#include <algorithm>
#include <unordered_set>

namespace sk {

namespace {

// Binds the values to consecutive parameters from `first` on. For example, a filter with two
// values and `first` 2 fills parameters 2 and 3, the numbering RecordsetSql assumes, so
// freeParameter() is then 4.
void bindValues(Query& statement, const QStringList& values, int first)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        statement.bind(first + int(i), values[i]);
}

} // namespace

void RecordsetRows::open(Connection* connection, RecordsetSql sql, std::optional<qint64> lastKey,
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
    // Passing 0 rather than nothing leaves m_lastKey set, so settle() runs no statement on the
    // closed recordset.
    requery(0);
}

void RecordsetRows::requery(std::optional<qint64> lastKey)
{
    m_lastKey = lastKey;
    // With a new bound, earlier additions fall among the ordinary rows when the bound covers them;
    // keeping them here would list them twice.
    m_added.clear();
    unlist();
}

void RecordsetRows::settle()
{
    // Runs only when the key was left out and the recordset is open.
    if (m_lastKey || !m_connection)
        return;
    Query last = prepare(m_sql.lastKey());
    // With no result row, the bound falls back to 0.
    m_lastKey = last.next() ? last.int64(0) : 0;
}

void RecordsetRows::setFilter(std::optional<CaselessMatch> filter)
{
    m_sql.setFilter(std::move(filter));
    // The filter changes which rows pass, so the listing and the cached count go. m_added stays,
    // since liveAdded() tests each added row against the current filter.
    unlist();
}

void RecordsetRows::unlist()
{
    m_listed = false;
    m_keys.clear();
    // Releases the memory a large listing took, not just its size.
    m_keys.shrink_to_fit();
    forgetCount();
}

Query RecordsetRows::prepare(const QString& sql)
{
    return Query(*m_connection, sql);
}

void RecordsetRows::bindRows(Query& statement)
{
    // settle() runs first so that *m_lastKey below is always engaged. Parameter 1 is the bound and
    // the filter values start at 2, as in RecordsetSql.
    settle();
    statement.bind(1, *m_lastKey);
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
        // One prepared statement serves every key; resetting it before rebinding lets it run
        // again.
        exists.reset();
        exists.bind(1, key);
        if (m_sql.filter())
            bindValues(exists, m_sql.filter()->values, 2);
        // The match's values come after the filter's, at freeParameter(), in step with
        // rowPasses().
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
    // The bounded rows come first, in order. Added keys are not among them: they lie above the
    // bound, since keys grow. So appending the live added rows afterwards keeps them last, as
    // every other method assumes.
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
    // For the last row, the newest live added row wins without a query, since added rows sort
    // after all others.
    if (last) {
        const std::vector<qint64> added = liveAdded();
        if (!added.empty())
            return added.back();
    }
    Query statement = prepare(m_sql.endKey(last));
    bindRows(statement);
    if (statement.next())
        return statement.int64(0);
    // For the first row, an added row counts only when no ordinary row passes.
    if (!last) {
        const std::vector<qint64> added = liveAdded();
        if (!added.empty())
            return added.front();
    }
    return std::nullopt;
}

void RecordsetRows::keepCount(int count)
{
    // A zero snapshot means there is no read transaction to tie the count to, so nothing is
    // cached.
    if (const quint64 snapshot = m_connection->readSnapshot()) {
        m_count = count;
        m_countSnapshot = snapshot;
    }
}

bool RecordsetRows::placesInOne() const
{
    return !m_listed && m_added.empty() && m_connection->onServer();
}

RecordsetRows::Found RecordsetRows::placed(Query& statement)
{
    // An unknown last key stays unbound: the statement asks for it and says what it was.
    if (m_lastKey)
        statement.bind(1, *m_lastKey);
    if (m_sql.filter())
        bindValues(statement, m_sql.filter()->values, 2);
    Found found;
    if (!statement.next())
        return found;
    // Column 0 is the bound the statement used, either the bound parameter or the table's greatest
    // key, so a left-out last key gets filled here.
    m_lastKey = statement.int64(0);
    if (!statement.isNull(1))
        found.key = statement.int64(1);
    found.anyRow = statement.int64(2) != 0;
    if (!statement.isNull(3)) {
        found.count = int(statement.int64(3));
        keepCount(*found.count);
    }
    // Fields are read only with a found row; otherwise the outer join yields only nulls.
    if (found.key) {
        for (int c = 4; c < statement.columns(); ++c)
            found.fields.push_back(statement.isNull(c) ? std::nullopt
                                                       : std::optional(statement.text(c)));
    }
    return found;
}

RecordsetRows::Found RecordsetRows::first()
{
    if (placesInOne()) {
        Query statement = prepare(m_sql.placedEndKey(false));
        Found found = placed(statement);
        // The placed first row is position 0 only when a row was found.
        if (found.key)
            found.position = 0;
        return found;
    }
    Found found;
    // Unlisted, the end key comes from an indexed query; listed, it comes straight from the
    // listing.
    if (!m_listed)
        found.key = endKey(false);
    else if (!m_keys.empty())
        found.key = m_keys.front();
    found.anyRow = found.key.has_value();
    return found;
}

RecordsetRows::Found RecordsetRows::last()
{
    if (placesInOne()) {
        Query statement = prepare(m_sql.placedEndKey(true));
        Found found = placed(statement);
        // placedEndKey is counted, so a found key always comes with a count. For example, a count
        // of 12 puts the last row at 11.
        if (found.key)
            found.position = *found.count - 1;
        return found;
    }
    Found found;
    if (!m_listed)
        found.key = endKey(true);
    else if (!m_keys.empty())
        found.key = m_keys.back();
    found.anyRow = found.key.has_value();
    return found;
}

int RecordsetRows::count()
{
    return m_listed ? int(m_keys.size()) : unlistedCount();
}

int RecordsetRows::unlistedCount()
{
    // The cached count holds only within the same read snapshot it was read in; 0 means no count
    // is cached.
    if (m_countSnapshot != 0 && m_countSnapshot == m_connection->readSnapshot())
        return m_count;
    Query count = prepare(m_sql.count());
    bindRows(count);
    const qint64 present = count.next() ? count.int64(0) : 0;
    // Live added rows sit on top of the bounded count. For example, 40 counted plus 2 live added
    // gives 42.
    return int(present + qint64(liveAdded().size()));
}

std::optional<int> RecordsetRows::positionOf(qint64 key)
{
    if (!m_listed) {
        // Counting by index is tried first. Only when it cannot tell is the whole listing built,
        // and then kept.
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
    settle();
    // A key above the bound that was not added is not one of the rows; without counted positions,
    // only the listing can say.
    if (key > *m_lastKey || !m_countedPositions)
        return std::nullopt;
    // On a server the count comes along: whoever shows a position shows the count beside it.
    const bool withCount = m_connection->onServer();
    Query count = prepare(withCount ? m_sql.positionAndCount() : m_sql.position());
    bindRows(count);
    // The key goes after the filter values, where position() expects it.
    count.bind(m_sql.freeParameter(), key);
    // No row or a null position means the row is gone, so the listing decides.
    if (!count.next() || count.isNull(0))
        return std::nullopt;
    if (withCount)
        keepCount(int(count.int64(1)));
    return int(count.int64(0));
}

RecordsetRows::Found RecordsetRows::firstMatch(const CaselessMatch& match)
{
    if (placesInOne()) {
        Query statement = prepare(m_sql.placedFirstMatch(match));
        // placed() binds the bound and the filter; the match's values follow them at
        // freeParameter().
        bindValues(statement, match.values, m_sql.freeParameter());
        return placed(statement);
    }
    // One statement, so one read of the file.
    Query statement = prepare(m_sql.firstMatch(match));
    bindRows(statement);
    bindValues(statement, match.values, m_sql.freeParameter());
    Found result;
    // Column 0 is the matching key or null; column 1 is whether any bounded row exists, match or
    // not.
    if (statement.next()) {
        if (!statement.isNull(0))
            result.key = statement.int64(0);
        result.anyRow = statement.int64(1) != 0;
    }
    // Added rows are tried only when no bounded row matches, since they come after all the others.
    // Any live added row, matching or not, also makes anyRow true.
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
    // matchingKeys covers the whole table without bound or filter. Intersecting it with the
    // listing keeps only this recordset's rows.
    bindValues(matching, match.values, 1);
    std::unordered_set<qint64> hits;
    while (matching.next())
        hits.insert(matching.int64(0));
    // A negative `from` starts at 0. When nothing matches, the result is keys.size(), the count.
    int at = std::max(from, 0);
    while (at < int(keys.size()) && !hits.contains(keys[size_t(at)]))
        ++at;
    return at;
}

std::optional<int> RecordsetRows::added(qint64 key)
{
    // The count changes with the new row, so the cached count is dropped.
    forgetCount();
    m_added.push_back(key);
    if (!m_listed)
        return std::nullopt;
    // Appended at the end, in line with added rows sorting last.
    m_keys.push_back(key);
    return int(m_keys.size()) - 1;
}

void RecordsetRows::removeAt(int position)
{
    forgetCount();
    // `position` must index the current listing, so the recordset must be listed.
    const qint64 key = m_keys[size_t(position)];
    m_keys.erase(m_keys.begin() + position);
    // The key also leaves m_added, so that a later listing does not bring it back.
    std::erase(m_added, key);
}

} // namespace sk
