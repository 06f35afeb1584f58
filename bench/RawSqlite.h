#pragma once

// The limit each lookup is compared with: the same query done directly with SQLite's C API,
// on an open connection with prepared statements, over the same file and indexes.

#include <array>
#include <map>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

class RawSqlite {
public:
    explicit RawSqlite(const std::string& path);
    ~RawSqlite();
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    // What the tenant browser shows after a search: the first tenant in last-name order
    // whose field equals the value (the second field when the first matches nothing), all
    // its fields, its position in that order and the number of tenants. False: no match.
    bool tenantSearch(const char* field, const char* secondField, const std::string& value);
    // The browser opened on all tenants: the first in last-name order and the count.
    bool tenantFirst();
    // "Last >>": the last tenant in last-name order.
    bool tenantLast();
    // The number of tenants ("n of m" after "Last >>").
    long long tenantCount();
    // Whether a tenant has the plate as primary or alternate plate.
    bool plateRegistered(const std::string& plate);
    // The visitor search: the keys of the plate's visits in date order (all of them, so the
    // grid can scroll to any), the fields of the first `visible` rows, and the tenant check.
    // Returns the number of visits.
    int visitorSearch(const std::string& plate, int visible);
    // The statements of a plate's notice, their texts the program's: the building's
    // settings, the spellings of the plate's key, the dates of each from `from` to `to`
    // (`datesSql`), and the tenants' plates `tenantsSql` gives for its parameters (an empty
    // one left unbound). Returns the rows read.
    int plateNotice(const std::string& key, const std::string& from, const std::string& to,
                    const std::string& datesSql, const std::string& tenantsSql,
                    const std::vector<std::string>& tenantParameters);
    // Every visit from `from` to `to` by the program's statement, the six columns the
    // over-limit listing reads.
    int visitsBetween(const std::string& sql, const std::string& from, const std::string& to);
    // The Tenant Report's rows: six fields of every tenant in last-name order.
    int tenantReportRows();
    void insertTenant(const std::array<std::string, 18>& fields);
    void insertVisitor(const std::array<std::string, 7>& fields);
    // Every row of a query with its parameters bound as texts (?1, ?2, ...) and every column
    // read; returns the number of rows.
    long long rows(const std::string& sql, const std::vector<std::string>& parameters);
    // Statements without results (BEGIN, COMMIT).
    void execute(const std::string& sql);

private:
    sqlite3_stmt* statement(const std::string& sql);
    void bindText(sqlite3_stmt* s, int index, const std::string& text);
    std::string text(sqlite3_stmt* s, int column);
    void done(sqlite3_stmt* s);
    // Copies the first `count` columns of the statement's row into m_row.
    void keepRow(sqlite3_stmt* s, int count);
    // The first or the last tenant in last-name order; false for no tenant.
    bool tenantAtEnd(bool last);

    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_statements;
    std::vector<std::string> m_row; // the fields last read, so that nothing is optimized away
};

} // namespace bench
