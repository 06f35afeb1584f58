#pragma once

// Internal to src/platform: which rows a recordset holds, and in what order.

#include "platform/RecordsetSql.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace sk {

class Connection;
class Query;

// The rows of one recordset, named by key: those with a key up to the last key at the last
// (re)query, then the rows the recordset added itself in the order they were added (keys
// grow, so later rows of other writers stay out), and of these only the ones that pass the
// filter.
//
// Listing the keys in order takes a read of every row, so it is made only when asked for
// (a move or a write needs it). Until then the first and last row, the count, a row's
// position and the first match are indexed queries of their own, so that opening a large
// table to find or show one row never lists it. Every answer reads the file; only the
// listing is kept.
class RecordsetRows {
public:
    // `countedPositions`: a row's position can be counted by index, as the order field (if
    // any) holds a value in every row.
    void open(Connection* connection, RecordsetSql sql, qint64 lastKey, bool countedPositions);
    void close();
    // The rows present now, the filter kept; nothing listed.
    void requery(qint64 lastKey);
    void setFilter(std::optional<CaselessMatch> filter);
    const RecordsetSql& sql() const { return m_sql; }

    bool isListed() const { return m_listed; }
    // The keys in order, listed now if they were not.
    const std::vector<qint64>& listing();

    std::optional<qint64> first();
    std::optional<qint64> last();
    int count();
    // The 0-based position of the row; nothing when it is not one of the rows.
    std::optional<int> positionOf(qint64 key);

    struct FirstMatch {
        std::optional<qint64> key; // the first row in order that passes the match
        bool anyRow = false;       // whether there is a row at all
    };
    FirstMatch firstMatch(const CaselessMatch& match);
    // The position of the first listed row at or after `from` that passes the match, or the
    // count when none does.
    int nextMatch(const CaselessMatch& match, int from);

    // A row the recordset added: it comes after the others. Its position when listed.
    std::optional<int> added(qint64 key);
    // The listed row at `position` was deleted.
    void removeAt(int position);

private:
    Query prepare(const QString& sql);
    void bindRows(Query& statement) const;
    std::vector<qint64> liveAdded(const CaselessMatch* match = nullptr);
    std::optional<qint64> endKey(bool last);
    int unlistedCount();
    std::optional<int> unlistedPosition(qint64 key);
    void unlist();

    Connection* m_connection = nullptr;
    RecordsetSql m_sql;
    qint64 m_lastKey = 0;
    bool m_countedPositions = true;
    std::vector<qint64> m_added;
    bool m_listed = false;
    std::vector<qint64> m_keys;
};

} // namespace sk
