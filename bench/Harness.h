#pragma once

// The measuring side of the benchmark: repetitions, medians, one process per scenario with
// its peak memory, and the tables printed from the results.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start);

// How long a measurement keeps repeating.
struct RepeatPolicy {
    int minReps = 5;
    int maxReps = 200;
    double minSeconds = 1.0; // of measured time, summed over the repetitions
    int warmups = 1;
};

struct Stats {
    int n = 0;
    double median = 0; // milliseconds
    double min = 0;
    double max = 0;
    double p95 = 0; // the 95th percentile, nearest rank
};

Stats summarize(std::vector<double> samples);

// One measured operation, timed by itself: `run` returns the milliseconds it measured
// (so that untimed setup can surround the timed part).
using TimedRun = std::function<double()>;

// Runs the program's operation and, when given, the raw-SQLite one alternately, so that
// both see the same conditions, and prints a RESULT line for each.
void measure(const std::string& metric, const RepeatPolicy& policy, const TimedRun& program,
             const TimedRun& raw = {});

// A RESULT line: "RESULT <metric> <kind> <n> <median> <min> <max> <p95>", kind program or
// raw.
void printResult(const std::string& metric, const std::string& kind, const Stats& stats);
// A figure that is not a time: "VALUE <metric> <name> <number>".
void printValue(const std::string& metric, const std::string& name, double value);

// ---- The parent: one child process per scenario ----------------------------------------

struct ChildRun {
    int exitCode = -1;
    long maxRssKb = 0;
    std::string output;
};

// Runs the program with the arguments and extra environment, collecting its standard
// output (its error output goes to ours, or nowhere), and reports its peak resident memory
// (getrusage of the waited-for child).
ChildRun runChild(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& environment = {},
                  bool discardErrors = false);

struct Figure {
    Stats program;
    std::optional<Stats> raw;
};

struct ScenarioResult {
    std::string scenario;
    std::string dataLabel;
    long maxRssKb = 0;
    bool ok = false;
    std::map<std::string, Figure> figures; // by metric
    std::map<std::string, double> values;  // "metric/name" -> number
    std::vector<std::string> metricsInOrder;
};

// Reads the RESULT and VALUE lines of a child's output.
void parseOutput(const std::string& output, ScenarioResult& into);

} // namespace bench
