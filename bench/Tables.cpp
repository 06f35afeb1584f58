/*
 * Turns a suite's results into the Markdown sections that get published. Each section has one
 * column per data label, in the order given. The static row lists fix which metrics appear, in
 * what order and under what titles. Each cell looks up its metric through scenarioWith and
 * findFigure, which take the first successful scenario for that label that reported the metric.
 * One stream, rows, gathers the lines of a section and is cleared before the next section. The
 * table lambda writes a heading and header only when rows has content, so sections with no figures
 * are left out.
 */
#include "Tables.h"

#include "Scenarios.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace bench {

namespace {

// A metric key, looked up in a scenario's figures, paired with the title printed in the row's
// first cell.
struct Row {
    const char* metric;
    const char* title;
};

// The order and the wording of the published tables.
const Row kWaitRows[] = {
    {"startup.quiet", "Start to main window shown, Getting Started turned off"},
    {"startup.notice_shown", "Start to Getting Started notice shown"},
    {"startup.after_notice", "Getting Started's OK to main window shown"},
    {"browse.load.wait", "Tenants: command to first tenant shown"},
    {"browse.last.wait", "Tenant browser: \"Last >>\" to last tenant shown"},
    {"tenant_search.primary_plate.wait", "Tenant search, primary plate: click to tenant shown"},
    {"tenant_search.alt_plate.wait", "Tenant search, alternate plate: click to tenant shown"},
    {"tenant_search.stall.wait", "Tenant search, stall: click to tenant shown"},
    {"tenant_search.suite.wait", "Tenant search, suite: click to tenant shown"},
    {"tenant_search.miss.wait", "Tenant search, no match: click to message"},
    {"visitor_search.load.wait", "Visitor search: command to dialog shown"},
    {"visitor_search.ten.wait", "Visitor search, 10 matches: click to grid painted"},
    {"visitor_search.hot.wait", "Visitor search, 40,000 matches: click to grid painted"},
    {"tenant_report.layout", "Tenant Report: rows read and all pages laid out"},
    {"tenant_report.wait", "Tenant Report: command to first page shown"},
    {"add.tenant", "Add Tenant: Add click (open, add, update, close)"},
    {"add.visitor", "Add Visitor: Add click (open, add, update, close)"},
    {"find_vehicle.load.wait", "Find Vehicle: command to dialog shown, typing possible"},
    {"find_vehicle.load.ready", "Find Vehicle: command to every plate read"},
    {"find_vehicle.key.wait", "Find Vehicle: a key typed to its results painted"},
    {"statistics.12_months.wait",
     "Visitor Statistics: the last 12 months chosen to table and charts painted"},
    {"statistics.all.wait",
     "Visitor Statistics: all of the log chosen to table and charts painted"},
    {"plate_summary.upgrade",
     "First opening of a file of an earlier build: the plate summary made (once)"},
    {"visitor_rules.notice.wait", "Add Visitor: plate box left to the over-limit notice shown"},
    {"visitor_rules.report.wait", "Over-Limit Report: command to first page shown"},
};

// Compared with something else than raw SQLite: the title of the table, of the comparison,
// and the rows.
struct Comparison {
    // The section heading, the header of the first column, and the rows whose figures become
    // program/raw ratios with two decimals.
    const char* title;
    const char* first;
    std::vector<Row> rows;
};
// Each entry becomes a table of its own; the one whose first metric is find_vehicle.key also gets
// a slowest-key row, added in renderTables.
const Comparison kComparisons[] = {
    {"Find Vehicle's search against a linear scan of the plates in memory (program / scan, "
     "median ms)",
     "Search",
     {{"find_vehicle.key", "A key's results, over a typing session"}}},
    {"A visit's insert with the plate summary's triggers and without (with / without, median "
     "ms)",
     "Insert",
     {{"plate_summary.insert", "One visit, raw SQLite, committed"},
      {"plate_summary.insert_batch", "One visit of a thousand in one transaction"}}},
};

// Each row is shown as program/raw with one decimal. A row with no raw figure for any label is
// dropped.
const Row kLookupRows[] = {
    {"browse.load.data", "Browser load, the lookup (first tenant's fields, n of m)"},
    {"browse.last.data", "\"Last >>\", the lookup (the move, the fields, n of m)"},
    {"browse.load", "Browser load with its 18 boxes filled (for information)"},
    {"browse.last", "\"Last >>\" with its 18 boxes filled (for information)"},
    {"tenant_search.primary_plate", "Tenant search, primary plate (browser load)"},
    {"tenant_search.alt_plate", "Tenant search, alternate plate (second find)"},
    {"tenant_search.stall", "Tenant search, stall"},
    {"tenant_search.suite", "Tenant search, suite"},
    {"tenant_search.miss", "Tenant search, no match"},
    {"plate_registered.primary", "IsPlateRegistered, primary plate"},
    {"plate_registered.alt", "IsPlateRegistered, alternate plate"},
    {"plate_registered.miss", "IsPlateRegistered, unregistered plate"},
    {"visitor_search.ten", "Visitor search, 10 matches (Search click, visible rows read)"},
    {"visitor_search.hot", "Visitor search, 40,000 matches (Search click, visible rows read)"},
    {"tenant_report.layout", "Tenant Report layout (all rows read)"},
    {"add.tenant", "Add Tenant (open, add, update, close)"},
    {"add.visitor", "Add Visitor (open, add, update, close)"},
    {"statistics.12_months", "Visitor Statistics, the last 12 months: the figures read"},
    {"statistics.all", "Visitor Statistics, all of the log: the figures read"},
    {"visitor_rules.notice.hot", "Visitor rules notice, a plate over both limits"},
    {"visitor_rules.notice.tenant", "Visitor rules notice, a tenant's plate"},
    {"visitor_rules.notice.miss", "Visitor rules notice, a plate never seen"},
    {"visitor_rules.report", "Over-limit listing as of a day (a year of visits read)"},
    {"visitor_rules.count_12_months", "Plates over a limit in 12 months (two years read)"},
    {"visitor_rules.count_all", "Plates over a limit in ten years (every visit read)"},
};

// stallkeeper-cli and sqlite3, each a process of its own writing or reading the same file.
const Row kTransferRows[] = {
    {"transfer.export_visits", "Every visit to a CSV file: `export visits -` / `sqlite3 -csv`, the "
                               "same query"},
    {"transfer.export_tenants", "Every tenant to a CSV file: `export tenants -` / `sqlite3 -csv`, "
                                "the same query"},
    {"transfer.import_tenants", "Those tenants into an empty data file: `import tenants` / "
                                "`sqlite3 .import` and `INSERT ... SELECT`"},
};

// Fixed-point text with the given number of decimals; for example, fixed(3.14159, 2) gives "3.14".
// 64 bytes is plenty for any value this code prints.
std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Milliseconds with three significant figures or so.
std::string ms(double value)
{
    // Fewer decimals as the value grows: 123.4 gives "123", 12.34 gives "12.3", 1.234 gives
    // "1.23", and 0.1234 gives "0.123". Negative values take three decimals.
    if (value >= 100)
        return fixed(value, 0);
    if (value >= 10)
        return fixed(value, 1);
    if (value >= 1)
        return fixed(value, 2);
    return fixed(value, 3);
}

// The scenario that measured the metric on the file; a scenario that failed publishes
// nothing.
const ScenarioResult* scenarioWith(const Results& results, const std::string& label,
                                   const std::string& metric)
{
    // A label that has no results gives nullptr, so its cell stays blank.
    const auto byLabel = results.find(label);
    if (byLabel == results.end())
        return nullptr;
    // The inner map is ordered by scenario name, so when two successful scenarios report the same
    // metric, the one whose name sorts first wins. Failed scenarios are skipped even when they
    // hold figures.
    for (const auto& [name, r] : byLabel->second) {
        if (r.ok && r.figures.count(metric))
            return &r;
    }
    return nullptr;
}

// The at() here cannot throw, because scenarioWith returns a scenario only when
// figures.count(metric) is nonzero.
const Figure* findFigure(const Results& results, const std::string& label,
                         const std::string& metric)
{
    const ScenarioResult* r = scenarioWith(results, label, metric);
    return r ? &r->figures.at(metric) : nullptr;
}

} // namespace

// The exported name for ms, so other files use the same rounding.
std::string formatMs(double value)
{
    return ms(value);
}

// Every label must have an entry in sizes; otherwise sizes.at in the growth section throws
// std::out_of_range.
std::string renderTables(const Results& results, const std::vector<std::string>& labels,
                         const std::map<std::string, Size>& sizes)
{
    std::ostringstream out;
    // Sections are separated by a blank line; the first has none before it.
    auto heading = [&](const std::string& title) {
        // A nonzero put position means an earlier section has written something, so a blank line
        // goes in first.
        if (out.tellp() > 0)
            out << "\n";
        out << "#### " << title << "\n\n";
    };
    // A table with a column per file, left out when no row has a figure (a suite run with
    // --only).
    auto table = [&](const char* title, const char* first, const std::ostringstream& rows) {
        // An empty rows stream means no row found a figure for any label, so neither heading nor
        // header is written.
        if (rows.str().empty())
            return;
        heading(title);
        out << "| " << first << " |";
        for (const std::string& label : labels)
            out << " " << label << " |";
        // The "---:" markers right-align each figure column; the first column keeps the default
        // alignment.
        out << "\n|---|";
        for (size_t i = 0; i < labels.size(); ++i)
            out << "---:|";
        out << "\n" << rows.str();
    };

    // Reused by every section after this one; each resets it with str("") before it fills it.
    std::ostringstream rows;
    for (const Row& row : kWaitRows) {
        // A row is kept when at least one label has the metric; labels without it get an empty
        // cell.
        bool any = false;
        std::ostringstream line;
        line << "| " << row.title << " |";
        for (const std::string& label : labels) {
            const Figure* f = findFigure(results, label, row.metric);
            any = any || f;
            line << " " << (f ? ms(f->program.median) : "") << " |";
        }
        if (any)
            rows << line.str() << "\n";
    }

    table("Median times (ms)", "Operation the operator waits for", rows);

    // Start-up runs on one file only; its comparison is the bare window started in turn.
    for (const std::string& label : labels) {
        // The loop stops at the first label that has a usable startup.quiet figure. The suite runs
        // start-up only on its last file.
        const ScenarioResult* r = scenarioWith(results, label, "startup.quiet");
        const Figure* f = r ? &r->figures.at("startup.quiet") : nullptr;
        // With no raw median, or a raw median of zero or less, the ratio below would be
        // meaningless or a division by zero, so the label is skipped.
        if (!f || !f->raw || f->raw->median <= 0)
            continue;
        heading("Start-up against a bare Qt Widgets window (median ms)");
        // For example, program 450 ms against a bare window at 150 ms prints "**3.00x**".
        out << "| Start to main window shown, Getting Started turned off | program | bare "
               "window | ratio |\n|---|---:|---:|---:|\n"
            << "| " << f->program.n << (f->program.n == 1 ? " start" : " starts")
            << " of each, in turn | " << ms(f->program.median) << " | " << ms(f->raw->median)
            << " | **" << fixed(f->program.median / f->raw->median, 2) << "x** |\n";
        const auto& values = r->values;
        const auto program = values.find("startup/rss_kb_quiet");
        const auto bare = values.find("startup/rss_kb_bare");
        // The RSS values are in KB; 204800 KB becomes 200 MB. The line is written only when both
        // readings exist.
        if (program != values.end() && bare != values.end())
            out << "\nPeak memory: the program " << fixed(program->second / 1024.0, 0)
                << " MB, the bare window " << fixed(bare->second / 1024.0, 0) << " MB.\n";
        break;
    }

    // A row of ratios, one cell per file, each "this / that" with both medians; no row when
    // no file has a figure.
    using Pair = std::optional<std::pair<double, double>>;
    // Appends one ratio line to rows. A cell is blank when medians gives no pair or the
    // denominator is not positive. For example, 2.4 against 0.8 with one decimal prints "**3.0x**
    // (2.40 / 0.800)".
    auto ratioRow = [&](const std::string& title, int decimals,
                        const std::function<Pair(const std::string&)>& medians) {
        bool any = false;
        std::ostringstream line;
        line << "| " << title << " |";
        for (const std::string& label : labels) {
            const Pair pair = medians(label);
            if (pair && pair->second > 0) {
                any = true;
                line << " **" << fixed(pair->first / pair->second, decimals) << "x** ("
                     << ms(pair->first) << " / " << ms(pair->second) << ") |";
            } else {
                line << " |";
            }
        }
        if (any)
            rows << line.str() << "\n";
    };
    // Builds the medians callback for a metric: the program median over the raw median, or nullopt
    // when the figure or its raw part is missing. It keeps metric as a pointer into the static
    // tables and results by reference, and is only called inside ratioRow.
    auto againstRaw = [&](const char* metric) {
        return [&results, metric](const std::string& label) -> Pair {
            const Figure* f = findFigure(results, label, metric);
            if (!f || !f->raw)
                return std::nullopt;
            return std::make_pair(f->program.median, f->raw->median);
        };
    };

    // Drops the median-time lines already written into the first table.
    rows.str("");
    for (const Row& row : kLookupRows)
        ratioRow(row.title, 1, againstRaw(row.metric));
    table("Lookups against raw SQLite (program / raw, median ms)", "Lookup", rows);

    // Each comparison is rendered the same way as the lookups, but with two decimals.
    for (const Comparison& comparison : kComparisons) {
        rows.str("");
        for (const Row& row : comparison.rows)
            ratioRow(row.title, 2, againstRaw(row.metric));
        // The slowest key of a typing session, each key's own median.
        if (std::string(comparison.rows.front().metric) == "find_vehicle.key")
            ratioRow("The slowest key of the session (its own median)", 2,
                     [&](const std::string& label) -> Pair {
                         // The slowest-key row reads both numbers from the scenario's values, not
                         // its figures: the program's own slowest key over the scan's slowest key.
                         // The comparison's rows.front() needs at least one row, which each
                         // kComparisons entry has.
                         const ScenarioResult* r = scenarioWith(results, label, "find_vehicle.key");
                         if (!r)
                             return std::nullopt;
                         const auto own = r->values.find("find_vehicle.key/slowest_ms");
                         const auto scan = r->values.find("find_vehicle.key/slowest_scan_ms");
                         if (own == r->values.end() || scan == r->values.end())
                             return std::nullopt;
                         return std::make_pair(own->second, scan->second);
                     });
        table(comparison.title, comparison.first, rows);
    }

    rows.str("");
    // Gives the same cells as ratioRow with againstRaw at two decimals, written out inline.
    for (const Row& row : kTransferRows) {
        bool any = false;
        std::ostringstream line;
        line << "| " << row.title << " |";
        for (const std::string& label : labels) {
            const Figure* f = findFigure(results, label, row.metric);
            if (f && f->raw && f->raw->median > 0) {
                any = true;
                line << " **" << fixed(f->program.median / f->raw->median, 2) << "x** ("
                     << ms(f->program.median) << " / " << ms(f->raw->median) << ") |";
            } else {
                line << " |";
            }
        }
        if (any)
            rows << line.str() << "\n";
    }
    table("Export and import against sqlite3 (program / sqlite3, median ms)", "Operation", rows);

    rows.str("");
    // Reads each scenario's peak memory by scenario name rather than by metric. The backup
    // scenario is skipped because it appears under its own label in the last section.
    for (const Scenario& s : scenarios()) {
        if (std::string(s.name) == "backup")
            continue;
        bool any = false;
        std::ostringstream line;
        line << "| " << s.title << " |";
        for (const std::string& label : labels) {
            const auto byLabel = results.find(label);
            const ScenarioResult* r = nullptr;
            if (byLabel != results.end()) {
                const auto it = byLabel->second.find(s.name);
                // A failed scenario's RSS is not shown; the cell stays blank.
                if (it != byLabel->second.end() && it->second.ok)
                    r = &it->second;
            }
            any = any || r;
            line << " " << (r ? fixed(double(r->maxRssKb) / 1024.0, 0) : "") << " |";
        }
        if (any)
            rows << line.str() << "\n";
    }
    table("Peak memory per scenario (max RSS, MB)", "Scenario", rows);

    // Plate searches on the same tenants with ten times the visits.
    std::ostringstream growth;
    // Every ordered pair of labels is tried. A pair is compared when the tenant counts match and
    // the larger file has exactly ten times the visits, for example 5,000 tenants with 100,000 and
    // then 1,000,000 visits.
    for (const std::string& small : labels) {
        for (const std::string& large : labels) {
            const Size a = sizes.at(small);
            const Size b = sizes.at(large);
            if (a.tenants != b.tenants || b.visits != 10 * a.visits)
                continue;
            for (const Row& row : kLookupRows) {
                const std::string metric = row.metric;
                // rfind(prefix, 0) == 0 tests whether the name starts with the prefix, so only
                // visitor_search.* and plate_registered.* lookups are compared.
                if (metric.rfind("visitor_search.", 0) != 0 &&
                    metric.rfind("plate_registered.", 0) != 0)
                    continue;
                const Figure* fa = findFigure(results, small, metric);
                const Figure* fb = findFigure(results, large, metric);
                // Growth is the large median over the small one; 0.5 ms growing to 2.0 ms prints
                // "**4.00x**". A zero small median leaves the row out.
                if (fa && fb && fa->program.median > 0)
                    growth << "| " << row.title << " | " << ms(fa->program.median) << " | "
                           << ms(fb->program.median) << " | **"
                           << fixed(fb->program.median / fa->program.median, 2) << "x** |\n";
            }
            if (!growth.str().empty()) {
                heading("Growth of plate searches, " + small + " to " + large + " (median ms)");
                out << "| Search | " << small << " | " << large
                    << " | growth |\n|---|---:|---:|---:|\n"
                    << growth.str();
            }
            // Cleared after each pair so that one pair's rows never carry over into the next
            // pair's section.
            growth.str("");
        }
    }

    // The background backup, on the one file it ran on.
    for (const std::string& label : labels) {
        const auto byLabel = results.find(label);
        if (byLabel == results.end())
            continue;
        const auto it = byLabel->second.find("backup_background");
        if (it == byLabel->second.end() || !it->second.ok)
            continue;
        // Each metric below is stored twice, with the suffix .idle and with .busy. Medians fill
        // the middle columns and program.max fills the slowest columns.
        const ScenarioResult& r = it->second;
        const Row rows[] = {
            {"background.plate", "IsPlateRegistered, primary plate"},
            {"background.browse", "Tenant browser: load with the first tenant shown"},
            {"background.visitor_search", "Visitor search, 10 matches: click to grid painted"},
            {"background.add_visitor", "Add Visitor: Add click (open, add, update, close)"},
        };
        heading("The screens while the automatic backup runs, " + label +
                " (ms: median, and the slowest of the run)");
        out << "| Operation | no backup | during backups | slowest, no backup | slowest, "
               "during backups |\n|---|---:|---:|---:|---:|\n";
        for (const Row& row : rows) {
            const auto idle = r.figures.find(std::string(row.metric) + ".idle");
            const auto busy = r.figures.find(std::string(row.metric) + ".busy");
            if (idle == r.figures.end() || busy == r.figures.end())
                continue;
            out << "| " << row.title << " | " << ms(idle->second.program.median) << " | "
                << ms(busy->second.program.median) << " | " << ms(idle->second.program.max) << " | "
                << ms(busy->second.program.max) << " |\n";
        }
        // For the start-up row, the raw part fills the no-backup columns and the program part
        // fills the backup-due columns, as the row's title says.
        const auto start = r.figures.find("background.start");
        if (start != r.figures.end() && start->second.raw)
            out << "| Start to main window shown (none due / backup due) | "
                << ms(start->second.raw->median) << " | " << ms(start->second.program.median)
                << " | " << ms(start->second.raw->max) << " | " << ms(start->second.program.max)
                << " |\n";
        // The number of backups comes from the scenario's values and the time per backup from its
        // figures; the note is written only when both exist.
        const auto made = r.values.find("background.backup/made");
        const auto took = r.figures.find("background.backup");
        if (made != r.values.end() && took != r.figures.end())
            out << "\nBackups made meanwhile: " << fixed(made->second, 0)
                << ", each (copy, sync, integrity check, rename) taking "
                << ms(took->second.program.median)
                << " ms (median) beside the screens' work. Peak memory of the scenario: "
                << fixed(double(r.maxRssKb) / 1024.0, 0) << " MB.\n";
    }

    // Here "backup" is looked up as the label and then again as the scenario name inside it.
    const auto backupLabel = results.find("backup");
    if (backupLabel != results.end()) {
        const auto it = backupLabel->second.find("backup");
        if (it != backupLabel->second.end() && it->second.ok) {
            const ScenarioResult& r = it->second;
            const auto copy = r.figures.find("backup.copy");
            const auto synced = r.figures.find("backup.cp_sync");
            const auto bytes = r.values.find("backup.copy/bytes");
            if (copy != r.figures.end() && copy->second.raw && synced != r.figures.end()) {
                // Bytes are turned into decimal megabytes (1e6), unlike the memory figures, which
                // use KB/1024. With no byte count the heading reads 0 MB.
                const double mb = bytes != r.values.end() ? bytes->second / 1e6 : 0;
                heading("Backup of a " + fixed(mb, 0) + " MB file (median ms)");
                // Both ratios divide the program's copy median: first by cp's median, then by the
                // cp-and-sync median. For example, 900 against 300 prints "3.00x".
                out << "| Copy | ms | ratio |\n|---|---:|---:|\n"
                    << "| Backup Data... (copy with progress, synced to disk) | "
                    << ms(copy->second.program.median) << " | |\n"
                    << "| `cp` | " << ms(copy->second.raw->median) << " | "
                    << fixed(copy->second.program.median / copy->second.raw->median, 2) << "x |\n"
                    << "| `cp`, then `sync` of the copy | " << ms(synced->second.program.median)
                    << " | "
                    << fixed(copy->second.program.median / synced->second.program.median, 2)
                    << "x |\n"
                    << "\nPeak memory of the backup scenario: "
                    << fixed(double(r.maxRssKb) / 1024.0, 0) << " MB.\n";
            }
        }
    }
    // An empty string when no section had any figures.
    return out.str();
}

} // namespace bench
