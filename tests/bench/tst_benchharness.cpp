// The benchmark's own plumbing: medians, the lines a scenario process prints, the child
// processes and their peak memory, and the tables published from the results.

#include "Harness.h"
#include "Tables.h"

#include <QtTest>

using namespace bench;

namespace {

// Five samples, all equal to the median, so min, median and max agree.
Stats stats(double median)
{
    Stats s;
    s.n = 5;
    s.median = median;
    s.min = median;
    s.max = median;
    return s;
}

ScenarioResult scenario(const std::string& name, long rssKb, std::map<std::string, Figure> figures,
                        bool ok = true)
{
    ScenarioResult r;
    r.scenario = name;
    r.maxRssKb = rssKb;
    r.ok = ok;
    r.figures = std::move(figures);
    return r;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

class TestBenchHarness : public QObject {
    Q_OBJECT

private slots:
    void medians()
    {
        // An odd count takes the middle value after sorting: {1,3,5} gives 3. An even count
        // averages the middle two: {1,2,3,4} gives 2.5. An empty list gives n 0.
        QCOMPARE(summarize({5, 1, 3}).median, 3.0);
        QCOMPARE(summarize({4, 1, 3, 2}).median, 2.5);
        const Stats s = summarize({7, 2, 9, 4});
        QCOMPARE(s.n, 4);
        QCOMPARE(s.min, 2.0);
        QCOMPARE(s.max, 9.0);
        QCOMPARE(summarize({}).n, 0);
    }

    // Nearest rank: the smallest sample with at least 95% of the samples at or below it.
    void percentile95_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("p95");
        // Worked ranks: with 20 samples, 95% of 20 is 19, so the 19th smallest. With 21, 19.95
        // rounds up to 20. With 19, 18.05 rounds up to 19. With 1, the only sample.
        QTest::newRow("one sample") << 1 << 1.0;
        QTest::newRow("19: the last") << 19 << 19.0;
        QTest::newRow("20: the 19th") << 20 << 19.0;
        QTest::newRow("21: the 20th") << 21 << 20.0;
        QTest::newRow("100: the 95th") << 100 << 95.0;
        QTest::newRow("200: the 190th") << 200 << 190.0;
    }

    void percentile95()
    {
        QFETCH(int, count);
        QFETCH(double, p95);
        std::vector<double> samples;
        // The sample values are 1 to count, so the value at rank k is k, which makes the expected
        // p95 read directly as a rank.
        for (int i = count; i >= 1; --i) // unsorted on purpose
            samples.push_back(double(i));
        QCOMPARE(summarize(samples).p95, p95);
    }

    void scenarioOutputIsRead()
    {
        ScenarioResult r;
        // Only RESULT and VALUE lines count. The first number on a RESULT line is the count and
        // the second the median, and the raw line's extra last number is its p95. The line with
        // "x" is dropped whole, so "broken" gets no entry. Metrics keep the order they were first
        // seen in, each listed once.
        parseOutput("noise from the toolkit\n"
                    "RESULT b.second program 3 2.5 2.0 3.0\n"
                    "RESULT a.first program 11 1.25 1.0 9.0\n"
                    "RESULT a.first raw 11 0.5 0.4 0.9 0.85\n"
                    "RESULT broken program x\n"
                    "VALUE a.first rows 40000\n",
                    r);
        QCOMPARE(r.metricsInOrder, (std::vector<std::string>{"b.second", "a.first"}));
        QCOMPARE(r.figures.at("a.first").program.n, 11);
        QCOMPARE(r.figures.at("a.first").program.median, 1.25);
        QVERIFY(r.figures.at("a.first").raw.has_value());
        QCOMPARE(r.figures.at("a.first").raw->median, 0.5);
        QCOMPARE(r.figures.at("a.first").raw->p95, 0.85);
        QCOMPARE(r.figures.at("a.first").program.p95, 0.0); // a line without one
        QVERIFY(!r.figures.at("b.second").raw.has_value());
        // A VALUE line is stored under metric/name.
        QCOMPARE(r.values.at("a.first/rows"), 40000.0);
        QVERIFY(!r.figures.count("broken"));
    }

    void childProcessesReportOutputExitAndMemory()
    {
        // Only standard output is captured, so the "noise" written to stderr does not appear, and
        // the exit code 3 is passed through.
        const ChildRun run =
            runChild({"/bin/sh", "-c", "echo \"$SK_WORD\"; echo noise >&2; exit 3"},
                     {{"SK_WORD", "parking"}}, true);
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(run.output, std::string("parking\n"));
        QVERIFY(run.maxRssKb > 0);
        // The peak is the child's own: a child that holds 64 MB shows at least that.
        const ChildRun big =
            runChild({"/bin/dd", "if=/dev/zero", "of=/dev/null", "bs=64M", "count=1"}, {}, true);
        QCOMPARE(big.exitCode, 0);
        QVERIFY2(big.maxRssKb > 64 * 1024, qPrintable(QString::number(big.maxRssKb)));
        // A program that cannot be started still yields a result, with a nonzero exit code.
        QVERIFY(runChild({"/nonexistent/program"}).exitCode != 0);
    }

    void tablesShowRatiosGrowthAndMemory()
    {
        // Results are keyed by size, then by scenario name.
        Results results;
        results["small"]["visitor_search"] =
            scenario("visitor_search", 36 * 1024,
                     {{"visitor_search.hot", {stats(4.0), stats(2.0)}},
                      {"visitor_search.hot.wait", {stats(5.5), std::nullopt}}});
        results["large"]["visitor_search"] =
            scenario("visitor_search", 40 * 1024,
                     {{"visitor_search.hot", {stats(6.0), stats(4.0)}},
                      {"visitor_search.hot.wait", {stats(7.25), std::nullopt}}});
        // A scenario that failed publishes nothing, not even what it measured before.
        results["large"]["tenant_report"] = scenario(
            "tenant_report", 50 * 1024, {{"tenant_report.layout", {stats(45), stats(7)}}}, false);
        const std::map<std::string, Size> sizes = {{"small", {10000, 100000}},
                                                   {"large", {10000, 1000000}}};
        const std::string md = renderTables(results, {"small", "large"}, sizes);

        // The expected ratios are the program's median over raw: 4/2 gives 2.0x for small and 6/4
        // gives 1.5x for large. Growth from small to large is 6/4, or 1.50x. Memory is reported in
        // MB, so 36 × 1024 KB shows as 36.
        QVERIFY2(contains(md, "| Visitor search, 40,000 matches: click to grid painted | 5.50 | "
                              "7.25 |"),
                 md.c_str());
        QVERIFY2(contains(md, "**2.0x** (4.00 / 2.00) | **1.5x** (6.00 / 4.00) |"), md.c_str());
        QVERIFY2(contains(md, "| 4.00 | 6.00 | **1.50x** |"), md.c_str());
        QVERIFY2(contains(md, "Growth of plate searches, small to large"), md.c_str());
        QVERIFY2(contains(md, "| Visitor search | 36 | 40 |"), md.c_str());
        QVERIFY2(!contains(md, "Tenant Report layout"), md.c_str());
        QVERIFY2(!contains(md, "| Tenant Report |"), md.c_str());
        QVERIFY(!contains(md, "large to small"));
    }

    void startUpIsComparedWithTheBareWindow_data()
    {
        QTest::addColumn<bool>("measuredBare");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("expected"); // empty: no comparison published

        // 24.4 / 19.0 is 1.284, shown as 1.28x. The memory figures come from the rss values in KB
        // divided by 1024.
        QTest::newRow("both measured") << true << true
                                       << "| 101 starts of each, in turn | 24.4 | 19.0 | "
                                          "**1.28x** |\n\nPeak memory: the program 31 MB, the "
                                          "bare window 27 MB.";
        QTest::newRow("no bare window") << false << true << QString();
        QTest::newRow("start-up failed") << true << false << QString();
    }

    void startUpIsComparedWithTheBareWindow()
    {
        QFETCH(bool, measuredBare);
        QFETCH(bool, succeeded);
        QFETCH(QString, expected);

        Stats program = stats(24.4);
        program.n = 101;
        ScenarioResult start =
            scenario("startup", 31 * 1024,
                     {{"startup.quiet",
                       {program, measuredBare ? std::optional(stats(19.0)) : std::nullopt}}},
                     succeeded);
        start.values = {{"startup/rss_kb_quiet", 31 * 1024}, {"startup/rss_kb_bare", 27 * 1024}};
        Results results;
        // Start-up runs on the last file only; the first holds a comparison of another kind.
        results["small"]["browse"] =
            scenario("browse", 30 * 1024, {{"browse.load.data", {stats(0.04), stats(0.03)}}});
        results["large"]["startup"] = start;
        const std::string md =
            renderTables(results, {"small", "large"}, {{"small", {1, 1}}, {"large", {1, 2}}});

        const std::string title = "Start-up against a bare Qt Widgets window";
        if (expected.isEmpty()) {
            QVERIFY2(!contains(md, title), md.c_str());
        } else {
            QVERIFY2(contains(md, expected.toStdString()), md.c_str());
            // Equal first and last positions mean the title appears exactly once.
            QCOMPARE(md.find(title), md.rfind(title));
        }
        // The median-times row stands either way, from the program alone.
        QCOMPARE(
            contains(md, "| Start to main window shown, Getting Started turned off |  | 24.4 |"),
            succeeded);
    }

    void tablesWithoutFiguresAreLeftOut()
    {
        // As a suite run with --only startup leaves them: no lookups, no growth, no backup.
        Results results;
        results["large"]["startup"] =
            scenario("startup", 31 * 1024, {{"startup.quiet", {stats(24.4), stats(19.0)}}});
        const std::string md =
            renderTables(results, {"small", "large"}, {{"small", {1, 100}}, {"large", {1, 1000}}});
        // rfind at position 0 tests for a prefix, so the output must open with the median-times
        // heading.
        QVERIFY2(md.rfind("#### Median times (ms)\n", 0) == 0, md.c_str());
        QVERIFY2(contains(md, "| Program start |  | 31 |"), md.c_str());
        // A triple newline would mean an empty section was left between others.
        for (const char* absent : {"Lookups against raw SQLite", "Growth", "Backup", "\n\n\n"})
            QVERIFY2(!contains(md, absent), md.c_str());
        // With no results at all, the output is an empty string.
        QCOMPARE(renderTables({}, {"small"}, {{"small", {1, 1}}}), std::string());
    }

    void millisecondsKeepThreeFigures()
    {
        // As the value grows tenfold, the decimals fall from three to none: 0.04251 gives 0.043,
        // 4.2551 gives 4.26, 42.551 gives 42.6 and 425.51 gives 426.
        QCOMPARE(formatMs(0.04251), std::string("0.043"));
        QCOMPARE(formatMs(4.2551), std::string("4.26"));
        QCOMPARE(formatMs(42.551), std::string("42.6"));
        QCOMPARE(formatMs(425.51), std::string("426"));
    }
};

QTEST_MAIN(TestBenchHarness)
#include "tst_benchharness.moc"
