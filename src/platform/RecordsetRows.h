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
    // any) holds a value in every row. `lastKey`: the greatest key present now; left out on a
    // server inside a read transaction, where any statement of that transaction sees the same,
    // the first one to need it asks for it along with what else it reads.
    void open(Connection* connection, RecordsetSql sql, std::optional<qint64> lastKey,
              bool countedPositions);
    void close();
    // The rows present now, the filter kept; nothing listed.
    void requery(std::optional<qint64> lastKey);
    // Asks for the last key left out, while the transaction that saw it is still open.
    void settle();
    void setFilter(std::optional<CaselessMatch> filter);
    const RecordsetSql& sql() const { return m_sql; }

    bool isListed() const { return m_listed; }
    // The keys in order, listed now if they were not.
    const std::vector<qint64>& listing();

    using Fields = std::vector<std::optional<QString>>;
    // A row found, and what was read with it on a server, where each answer is a round trip.
    struct Found {
        std::optional<qint64> key;
        bool anyRow = false;         // whether there is a row at all
        std::optional<int> position; // 0-based
        std::optional<int> count;
        Fields fields; // as readRow() reads them; empty when not read
    };
    Found first();
    Found last();
    int count();
    // The 0-based position of the row; nothing when it is not one of the rows.
    std::optional<int> positionOf(qint64 key);

    // The first row in order that passes the match.
    Found firstMatch(const CaselessMatch& match);
    // The position of the first listed row at or after `from` that passes the match, or the
    // count when none does.
    int nextMatch(const CaselessMatch& match, int from);

    // A row the recordset added: it comes after the others. Its position when listed.
    std::optional<int> added(qint64 key);
    // The listed row at `position` was deleted.
    void removeAt(int position);

private:
    Query prepare(const QString& sql);
    void bindRows(Query& statement);
    std::vector<qint64> liveAdded(const CaselessMatch* match = nullptr);
    std::optional<qint64> endKey(bool last);
    // On a server, with nothing listed or added: one statement for the row and its place.
    bool placesInOne() const;
    Found placed(Query& statement);
    void forgetCount() { m_countSnapshot = 0; }
    // A count read now holds while the server's read transaction does.
    void keepCount(int count);
    int unlistedCount();
    std::optional<int> unlistedPosition(qint64 key);
    void unlist();

    Connection* m_connection = nullptr;
    RecordsetSql m_sql;
    std::optional<qint64> m_lastKey;
    // The count as read in the server's read transaction m_countSnapshot (0: none): it holds
    // while that transaction does.
    int m_count = 0;
    quint64 m_countSnapshot = 0;
    bool m_countedPositions = true;
    std::vector<qint64> m_added;
    bool m_listed = false;
    std::vector<qint64> m_keys;
};

} // namespace sk
