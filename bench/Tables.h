#pragma once

// The Markdown tables published from a suite's results.

#include "Harness.h"

#include <map>
#include <string>
#include <vector>

namespace bench {

// Results by data label, then by scenario.
using Results = std::map<std::string, std::map<std::string, ScenarioResult>>;

// The size of a data file, from its .info.
struct Size {
    long tenants = 0;
    long visits = 0;
};

// Median times of what the operator waits for, the lookups as multiples of raw SQLite,
// peak memory per scenario, the growth of plate searches between two files that differ
// only by ten times the visits, and the backup against cp. Columns in the order of labels.
std::string renderTables(const Results& results, const std::vector<std::string>& labels,
                         const std::map<std::string, Size>& sizes);

// Milliseconds with about three significant figures.
std::string formatMs(double value);

} // namespace bench
