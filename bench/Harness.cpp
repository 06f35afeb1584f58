/*
 * Times operations and reports the results for the benchmark's scenario process and for the parent
 * that starts it. measure repeats a timed operation, and an optional raw counterpart, under a
 * RepeatPolicy, and prints each set of samples as a RESULT line on standard output. printValue
 * prints figures that are not times as VALUE lines. The parent starts each scenario with runChild,
 * which captures that output through a pipe and reports the exit status and peak memory, and
 * parseOutput turns the lines back into Stats and values keyed by metric. The formats printed here
 * and read in parseOutput must stay in step.
 */
#include "Harness.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

// Uses the steady clock, so a change of the wall clock during a run cannot make a sample negative
// or inflate it.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the samples by value because it sorts them. An empty list gives n = 0 and every figure 0.
Stats summarize(std::vector<double> samples)
{
    Stats s;
    s.n = int(samples.size());
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    const size_t mid = samples.size() / 2;
    // With an even count the two middle values are averaged: sorted 1, 2, 3, 9 gives mid = 2 and a
    // median of (2 + 3) / 2 = 2.5.
    s.median = samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
    s.min = samples.front();
    s.max = samples.back();
    // Nearest rank: 10 samples give ceil(9.5) = 10, so index 9, the maximum. One sample gives
    // ceil(0.95) = 1, so index 0, and the index stays inside the vector.
    s.p95 = samples[size_t(std::ceil(0.95 * double(samples.size()))) - 1];
    return s;
}

void printResult(const std::string& metric, const std::string& kind, const Stats& stats)
{
    std::printf("RESULT %s %s %d %.6f %.6f %.6f %.6f\n", metric.c_str(), kind.c_str(), stats.n,
                stats.median, stats.min, stats.max, stats.p95);
    // Flushed at once: standard output is a pipe to the parent, so it is fully buffered, and lines
    // still in the buffer would be lost if the process ended abnormally.
    std::fflush(stdout);
}

void printValue(const std::string& metric, const std::string& name, double value)
{
    std::printf("VALUE %s %s %.6f\n", metric.c_str(), name.c_str(), value);
    std::fflush(stdout);
}

void measure(const std::string& metric, const RepeatPolicy& policy, const TimedRun& program,
             const TimedRun& raw)
{
    // The warm-up results are thrown away. Each warm-up runs the raw side too, so both sides start
    // warm.
    for (int i = 0; i < policy.warmups; ++i) {
        program();
        if (raw)
            raw();
    }
    std::vector<double> programTimes;
    std::vector<double> rawTimes;
    double total = 0;
    // The loop stops at maxReps. Below that it continues until there are minReps samples and
    // minSeconds of summed time. With the defaults, a 300 ms program plus a 100 ms raw run sum to
    // 2000 ms in five rounds, so it stops at five. A 1 ms program alone stops at 200 rounds,
    // having summed only 200 ms.
    while (int(programTimes.size()) < policy.maxReps &&
           (int(programTimes.size()) < policy.minReps || total < policy.minSeconds * 1000)) {
        const double p = program();
        programTimes.push_back(p);
        total += p;
        // The raw run follows each program run, so the two alternate, and its time counts toward
        // minSeconds too.
        if (raw) {
            const double r = raw();
            rawTimes.push_back(r);
            total += r;
        }
    }
    printResult(metric, "program", summarize(programTimes));
    if (raw)
        printResult(metric, "raw", summarize(rawTimes));
}

// Returns exitCode -1 and empty output when the pipe or the spawn fails.
ChildRun runChild(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& environment, bool discardErrors)
{
    ChildRun result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;

    std::map<std::string, std::string> merged;
    // The child gets the whole current environment with `environment` laid over it, so a name
    // given in both takes the override. Entries without '=' are dropped.
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq)
            merged[std::string(*e, size_t(eq - *e))] = eq + 1;
    }
    for (const auto& [key, value] : environment)
        merged[key] = value;
    // envStrings and args must outlive posix_spawn because envp and argp point into their buffers.
    // args is a copy because data() of a const string cannot give a char*.
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : merged)
        envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& s : args)
        argp.push_back(s.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipe's write end becomes standard output and the read end is closed, so
    // the child holds no reader of its own pipe.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    if (discardErrors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn, not posix_spawnp: argp[0] must be a path, and it is not searched for in PATH.
    const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its own copy of the write end before reading. If it stayed open, read
    // would never see end-of-file after the child exits.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", argp[0], std::strerror(rc));
        return result;
    }
    char buffer[4096];
    // All output is read before waiting, so a child that fills the pipe cannot block forever on a
    // write. A read interrupted by a signal is retried; any other error ends the loop with what
    // was read so far.
    for (;;) {
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got > 0)
            result.output.append(buffer, size_t(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 both reaps the child and fills in its resource usage. It is retried on EINTR.
    // ru_maxrss is the child's peak resident set, in kilobytes on Linux.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL gives
    // 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.maxRssKb = usage.ru_maxrss;
    return result;
}

// Lines with other tags, and RESULT lines with fewer than six fields after the tag, are skipped.
void parseOutput(const std::string& output, ScenarioResult& into)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "RESULT") {
            std::string metric, kind;
            Stats s;
            words >> metric >> kind >> s.n >> s.median >> s.min >> s.max;
            if (!words)
                continue;
            // When p95 is missing, the extraction fails and p95 stays 0. The stream's state is not
            // checked after this.
            words >> s.p95; // absent from the lines of earlier builds
            // The map orders metrics by name, so the order in which they first appeared is kept in
            // a separate list.
            if (!into.figures.count(metric))
                into.metricsInOrder.push_back(metric);
            Figure& f = into.figures[metric];
            // Any kind but raw fills the program figure. A second line for the same metric and
            // kind replaces the first.
            if (kind == "raw")
                f.raw = s;
            else
                f.program = s;
        } else if (tag == "VALUE") {
            std::string metric, name;
            double value = 0;
            words >> metric >> name >> value;
            // Keyed metric/name: "VALUE startup rss_kb_quiet 5" becomes startup/rss_kb_quiet = 5.
            if (words)
                into.values[metric + "/" + name] = value;
        }
    }
}

} // namespace bench
