/*
 * Runs the program's queries and inserts directly on one SQLite connection, opened read-write on
 * an existing file, as the raw side of each measurement. Each SQL text is prepared once through
 * statement() and cached for the life of the object. Every method binds, steps and then passes the
 * statement to done(), so the next user finds it reset with no bindings. Fields read are copied
 * into m_row so the reads have a visible effect. The destructor finalizes all cached statements
 * before closing the connection.
 */
#include "RawSqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace bench {

namespace {
// The tenant columns in the order they are read and bound: m_row[1] is the last name, and the
// rowid selected after them is column 18.
const char* const kTenantFields =
    "TenantSuiteNo, TenantLastName, TenantFirstName, TenantOtherFirstName, "
    "TenantOtherLastName, TenantPhoneNo, TenantSecurityCode, TenantComments, "
    "TenantPrimaryParkStallNo, TenantPrimaryParkVehPlateNo, TenantPrimaryParkVehColor, "
    "TenantPrimaryParkVehMake, TenantPrimaryParkVehYear, TenantAltParkStallNo, "
    "TenantAltParkVehPlateNo, TenantAltParkVehColor, TenantAltParkVehMake, "
    "TenantAltParkVehYear";
// Must equal the number of names in kTenantFields, since keepRow and the rowid's column index
// depend on it.
constexpr int kTenantFieldCount = 18;
const char* const kVisitFields =
    "VisitorParkingDate, VisitorParkingTime, TenantSuiteNo, VisitorParkingVehPlateNo, "
    "VisitorParkingVehColor, VisitorParkingVehMake, VisitorCitationIssued";
// Must equal the number of names in kVisitFields.
constexpr int kVisitFieldCount = 7;
} // namespace

RawSqlite::RawSqlite(const std::string& path)
{
    // Without SQLITE_OPEN_CREATE, a missing file fails here rather than being created empty.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
}

RawSqlite::~RawSqlite()
{
    // Statements are finalized first: sqlite3_close will not close a connection that still has
    // unfinalized statements.
    for (auto& [sql, s] : m_statements)
        sqlite3_finalize(s);
    sqlite3_close(m_db);
}

sqlite3_stmt* RawSqlite::statement(const std::string& sql)
{
    // Keyed by the full SQL text, so a method that builds its text from field names keeps one
    // statement per distinct text.
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second;
    sqlite3_stmt* s = nullptr;
    // SQLITE_PREPARE_PERSISTENT marks the statement for long reuse. A prepare error throws with
    // SQLite's message after the SQL text.
    if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_db));
    m_statements.emplace(sql, s);
    return s;
}

void RawSqlite::bindText(sqlite3_stmt* s, int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may be gone before the statement
    // is stepped.
    sqlite3_bind_text(s, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

std::string RawSqlite::text(sqlite3_stmt* s, int column)
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    // A NULL column reads as empty text. The length comes from column_bytes, called after
    // column_text, so it is the length of the text form.
    return std::string(data ? data : "", size_t(sqlite3_column_bytes(s, column)));
}

void RawSqlite::done(sqlite3_stmt* s)
{
    // Reset alone keeps bound values. Clearing them too means a parameter not bound on the next
    // use is NULL, not the previous call's value.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

void RawSqlite::keepRow(sqlite3_stmt* s, int count)
{
    m_row.clear();
    for (int i = 0; i < count; ++i)
        m_row.push_back(text(s, i));
}

// Tries `field`, and `secondField` only when `field` found no row; a null secondField is skipped.
bool RawSqlite::tenantSearch(const char* field, const char* secondField, const std::string& value)
{
    std::string lastName;
    sqlite3_int64 key = 0;
    bool found = false;
    for (const char* f : {field, secondField}) {
        if (!f || found)
            continue;
        sqlite3_stmt* s = statement(
            std::string("SELECT ") + kTenantFields + ", rowid FROM TenantTable WHERE " + f +
            " = ?1 COLLATE NOCASE ORDER BY TenantLastName COLLATE NOCASE, rowid "
            "LIMIT 1");
        bindText(s, 1, value);
        if (sqlite3_step(s) == SQLITE_ROW) {
            found = true;
            keepRow(s, kTenantFieldCount);
            // The last name and rowid are kept because they fix the tenant's place in the
            // last-name order for the counts below.
            lastName = m_row[1];
            key = sqlite3_column_int64(s, kTenantFieldCount);
        }
        done(s);
    }
    if (!found)
        return false;

    // "Tenant Record: n of m"
    sqlite3_int64 position = 1;
    // Position = 1 + tenants with a lower last name + tenants with the same name and a lower
    // rowid. Three earlier names and one earlier tie give 5. This matches the ORDER BY name
    // COLLATE NOCASE, rowid that found the tenant.
    sqlite3_stmt* before =
        statement("SELECT count(*) FROM TenantTable WHERE TenantLastName COLLATE NOCASE < ?1");
    bindText(before, 1, lastName);
    if (sqlite3_step(before) == SQLITE_ROW)
        position += sqlite3_column_int64(before, 0);
    done(before);
    sqlite3_stmt* ties = statement("SELECT count(*) FROM TenantTable WHERE TenantLastName "
                                   "COLLATE NOCASE = ?1 AND rowid < ?2");
    bindText(ties, 1, lastName);
    sqlite3_bind_int64(ties, 2, key);
    if (sqlite3_step(ties) == SQLITE_ROW)
        position += sqlite3_column_int64(ties, 0);
    done(ties);
    // Also reads the tenant count for the "n of m".
    return position <= tenantCount();
}

bool RawSqlite::tenantAtEnd(bool last)
{
    // Two distinct SQL texts, so the first and the last tenant each keep a prepared statement of
    // their own.
    sqlite3_stmt* s = statement(std::string("SELECT ") + kTenantFields +
                                (last ? " FROM TenantTable ORDER BY TenantLastName COLLATE NOCASE "
                                        "DESC, rowid DESC LIMIT 1"
                                      : " FROM TenantTable ORDER BY TenantLastName COLLATE NOCASE, "
                                        "rowid LIMIT 1"));
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    if (found)
        keepRow(s, kTenantFieldCount);
    done(s);
    return found;
}

bool RawSqlite::tenantFirst()
{
    // The row is read first and the count after it, even when no row was found.
    const bool found = tenantAtEnd(false);
    return tenantCount() > 0 && found;
}

bool RawSqlite::tenantLast()
{
    return tenantAtEnd(true);
}

long long RawSqlite::tenantCount()
{
    sqlite3_stmt* count = statement("SELECT count(*) FROM TenantTable");
    sqlite3_int64 total = 0;
    if (sqlite3_step(count) == SQLITE_ROW)
        total = sqlite3_column_int64(count, 0);
    done(count);
    return total;
}

bool RawSqlite::plateRegistered(const std::string& plate)
{
    // The primary plate is checked first. The alternate query runs only when the primary one finds
    // nothing.
    for (const char* field : {"TenantPrimaryParkVehPlateNo", "TenantAltParkVehPlateNo"}) {
        sqlite3_stmt* s = statement(std::string("SELECT 1 FROM TenantTable WHERE ") + field +
                                    " = ?1 COLLATE NOCASE LIMIT 1");
        bindText(s, 1, plate);
        const bool found = sqlite3_step(s) == SQLITE_ROW;
        done(s);
        if (found)
            return true;
    }
    return false;
}

int RawSqlite::visitorSearch(const std::string& plate, int visible)
{
    std::vector<sqlite3_int64> keys;
    // First only the rowids, all of them, in date then rowid order.
    sqlite3_stmt* s = statement("SELECT rowid FROM VisitorParking WHERE VisitorParkingVehPlateNo = "
                                "?1 COLLATE NOCASE ORDER BY VisitorParkingDate COLLATE NOCASE, "
                                "rowid");
    bindText(s, 1, plate);
    while (sqlite3_step(s) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(s, 0));
    done(s);

    sqlite3_stmt* row =
        statement(std::string("SELECT ") + kVisitFields + " FROM VisitorParking WHERE rowid = ?1");
    // Then the fields of the first `visible` visits, one lookup by rowid each. Fewer visits than
    // `visible` end the loop early.
    for (size_t i = 0; i < keys.size() && int(i) < visible; ++i) {
        sqlite3_bind_int64(row, 1, keys[i]);
        if (sqlite3_step(row) == SQLITE_ROW)
            keepRow(row, kVisitFieldCount);
        done(row);
    }
    plateRegistered(plate);
    return int(keys.size());
}

int RawSqlite::plateNotice(const std::string& key, const std::string& from, const std::string& to,
                           const std::string& datesSql, const std::string& tenantsSql,
                           const std::vector<std::string>& tenantParameters)
{
    int rows = 0;
    // Every settings row is stepped through. rows counts those with a non-empty value, so the
    // result depends on what was read.
    sqlite3_stmt* settings = statement("SELECT Name, Value FROM BuildingSettings");
    while (sqlite3_step(settings) == SQLITE_ROW)
        rows += int(text(settings, 1).size() > 0);
    done(settings);
    std::vector<std::string> spellings;
    sqlite3_stmt* byKey = statement("SELECT PlateSpelling FROM VisitorPlate WHERE PlateKey = ?1");
    bindText(byKey, 1, key);
    // Every spelling stored under the key. With none, the dates statement is prepared but never
    // stepped.
    while (sqlite3_step(byKey) == SQLITE_ROW)
        spellings.push_back(text(byKey, 0));
    done(byKey);
    sqlite3_stmt* dates = statement(datesSql);
    // For each spelling the dates statement is bound as ?1 spelling, ?2 from, ?3 to, stepped
    // through, and reset before the next spelling.
    for (const std::string& spelling : spellings) {
        bindText(dates, 1, spelling);
        bindText(dates, 2, from);
        bindText(dates, 3, to);
        while (sqlite3_step(dates) == SQLITE_ROW)
            rows += int(text(dates, 0).size() == 10);
        done(dates);
    }
    sqlite3_stmt* tenants = statement(tenantsSql);
    // Parameter i binds to ?(i + 1). An empty one is left unbound, which after done() means NULL.
    for (size_t i = 0; i < tenantParameters.size(); ++i) {
        if (!tenantParameters[i].empty())
            bindText(tenants, int(i) + 1, tenantParameters[i]);
    }
    while (sqlite3_step(tenants) == SQLITE_ROW) {
        // Keeps the first five columns of each tenant row.
        keepRow(tenants, 5);
        ++rows;
    }
    done(tenants);
    return rows;
}

int RawSqlite::visitsBetween(const std::string& sql, const std::string& from, const std::string& to)
{
    int rows = 0;
    long long bytes = 0;
    sqlite3_stmt* s = statement(sql);
    bindText(s, 1, from);
    bindText(s, 2, to);
    while (sqlite3_step(s) == SQLITE_ROW) {
        // Read as the program reads them: every column's text as stored.
        for (int column = 0; column < 5; ++column) {
            sqlite3_column_text(s, column);
            bytes += sqlite3_column_bytes(s, column);
        }
        // The sixth column is read as an integer, and only its low bit enters the total.
        bytes += sqlite3_column_int64(s, 5) & 1;
        ++rows;
    }
    done(s);
    // The byte total goes into m_row so the column reads have a visible result.
    m_row.assign(1, std::to_string(bytes));
    return rows;
}

int RawSqlite::tenantReportRows()
{
    // Every row is copied out in full before counting, so holding all the report's rows in memory
    // is part of the time.
    std::vector<std::array<std::string, 6>> rows;
    sqlite3_stmt* s = statement(
        "SELECT TenantSuiteNo, TenantLastName, TenantOtherLastName, TenantPrimaryParkStallNo, "
        "TenantAltParkStallNo, TenantPhoneNo FROM TenantTable ORDER BY TenantLastName COLLATE "
        "NOCASE, rowid");
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::array<std::string, 6> row;
        for (int c = 0; c < 6; ++c)
            row[size_t(c)] = text(s, c);
        rows.push_back(std::move(row));
    }
    done(s);
    return int(rows.size());
}

void RawSqlite::insertTenant(const std::array<std::string, 18>& fields)
{
    sqlite3_stmt* s = statement(std::string("INSERT INTO TenantTable (") + kTenantFields +
                                ") VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,"
                                "?16,?17,?18)");
    // The eighteen strings are bound in kTenantFields order, all as text.
    for (int i = 0; i < 18; ++i)
        bindText(s, i + 1, fields[size_t(i)]);
    // done() runs before the check, so a failed insert still leaves the statement reset for the
    // next call.
    const int rc = sqlite3_step(s);
    done(s);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("insert failed: ") + sqlite3_errmsg(m_db));
}

void RawSqlite::insertVisitor(const std::array<std::string, 7>& fields)
{
    sqlite3_stmt* s = statement(std::string("INSERT INTO VisitorParking (") + kVisitFields +
                                ") VALUES (?1,?2,?3,?4,?5,?6,?7)");
    for (int i = 0; i < 7; ++i)
        bindText(s, i + 1, fields[size_t(i)]);
    const int rc = sqlite3_step(s);
    done(s);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("insert failed: ") + sqlite3_errmsg(m_db));
}

// Parameters are bound in order as ?1, ?2, and so on. m_row is sized from the prepared statement's
// column count and ends up holding the last row; with no rows it keeps its size and old contents.
long long RawSqlite::rows(const std::string& sql, const std::vector<std::string>& parameters)
{
    sqlite3_stmt* s = statement(sql);
    for (size_t i = 0; i < parameters.size(); ++i)
        bindText(s, int(i + 1), parameters[i]);
    long long n = 0;
    m_row.resize(size_t(sqlite3_column_count(s)));
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int column = 0; column < int(m_row.size()); ++column)
            m_row[size_t(column)] = text(s, column);
        ++n;
    }
    done(s);
    return n;
}

void RawSqlite::execute(const std::string& sql)
{
    char* message = nullptr;
    // sqlite3_exec can run several statements in one text. On error, the message it allocated is
    // freed before the exception is thrown.
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string error = message ? message : "failed";
        sqlite3_free(message);
        throw std::runtime_error(sql + ": " + error);
    }
}

} // namespace bench
