#pragma once

// Internal to src/platform: the text of every statement a recordset runs, built by pure
// functions from the table, its order and its filter, so that it can be read and tested as
// text. The engine's spelling comes from SqlDialect.

#include "platform/SqlDialect.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace sk {

// What a recordset is opened on: a table and, for a query text, the field it is ordered by.
struct RecordsetSource {
    QString table;
    QString orderField; // empty: by row key
};

// The table and order of "SELECT * FROM <table> [ORDER BY <field>]" (keywords in any case,
// an optional final ';'); nothing for any other text.
std::optional<RecordsetSource> parseSelectSource(const QString& text);

// The statements of one recordset. Those over its rows (the rows present at the last
// (re)query that pass the filter) take the last key present then as parameter 1, and the
// filter's values from parameter 2 on; what a statement adds (a match's values, a key)
// starts at freeParameter().
class RecordsetSql {
public:
    RecordsetSql() = default;
    // `fields`: the fields a row is read with, in order. The rows go by key until ordered.
    RecordsetSql(const QString& table, const QStringList& fields,
                 SqlDialect dialect = SqlDialect());

    // Text orders ignore letter case, and ties go by key; an empty field orders by key.
    void setOrder(const QString& field);
    void setFilter(std::optional<CaselessMatch> filter) { m_filter = std::move(filter); }
    const std::optional<CaselessMatch>& filter() const { return m_filter; }
    int freeParameter() const;
    const SqlDialect& dialect() const { return m_dialect; }

    // The fields of the row whose key is parameter 1.
    QString readRow() const;
    // The key and fields of the rows whose keys parameter 1 lists as the server's array
    // ("{1,2,3}"): on the server only, where every row read alone costs a round trip.
    QString readRows() const;
    // The greatest key of the table, of any row.
    QString lastKey() const;
    // The keys of the rows in order.
    QString keys() const;
    // The key of the first row in order, or of the last one.
    QString endKey(bool last) const;
    // One row: the key of the first row in order that passes `match` (or null), and whether
    // there is any row at all.
    QString firstMatch(const CaselessMatch& match) const;
    QString count() const;
    // The 0-based position in order of the row whose key is parameter freeParameter(). Only
    // exact where the order field holds a value in every row.
    QString position() const;
    // For a server, where every statement is a round trip: the first row in order that
    // passes `match` (or the first or last row) with what else showing it takes, in one
    // row: the last key (parameter 1 when bound, else the table's greatest), the row's key
    // (or null), whether there is any row, the count (the end rows only, and only when there
    // is a row), then its fields.
    QString placedFirstMatch(const CaselessMatch& match) const;
    QString placedEndKey(bool last) const;
    // position() and count() in one row.
    QString positionAndCount() const;
    // A row whose key is parameter 1, if it exists and passes the filter and `match`.
    QString rowPasses(const CaselessMatch* match) const;
    // The keys of every row of the table that passes `match`, its values from parameter 1.
    QString matchingKeys(const CaselessMatch& match) const;

    // Returns the new row's key where the engine needs to be asked for it.
    QString insert(const QStringList& fields) const;
    // Sets the fields of the row whose key follows their values, provided each field of
    // `unchanged` still holds the value bound for it after the key; `returningRow` (a server,
    // or SQLite from 3.35 on) gives back the row as stored, as readRow() would read it.
    QString update(const QStringList& fields, const QStringList& unchanged = {},
                   bool returningRow = false) const;
    // Deletes the row whose key is parameter 1, provided each field of `unchanged` still
    // holds the value bound for it from parameter 2 on.
    QString remove(const QStringList& unchanged = {}) const;

private:
    QString lastKeyParameter() const;
    // The rows up to the last key `bound` (an expression) that pass the filter.
    QString rows(const QString& bound) const;
    QString count(const QString& bound) const;
    QString position(const QString& bound, const QString& key) const;
    QString placed(const QString& chosen, bool counted) const;
    QString order(bool descending) const;
    QString quotedList(const QStringList& fields) const;
    QString keyAndUnchanged(int keyParameter, const QStringList& unchanged) const;

    SqlDialect m_dialect;
    QString m_table;  // quoted
    QString m_fields; // quoted and joined, for reading a row
    QString m_order;  // the quoted order field, or empty
    std::optional<CaselessMatch> m_filter;
};

} // namespace sk
