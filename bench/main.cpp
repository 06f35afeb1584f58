// The scale benchmark: the program's own code paths on generated data files, each lookup
// next to the same query done with SQLite's C API, one process per scenario for its peak
// memory.
//
//     sk_bench suite --data LABEL=FILE [--data ...] [--backup FILE] [--quick]
//                    [--min-time SECONDS] [--out results.md] [--only SCENARIO ...]
//     sk_bench scenario NAME --data FILE [--quick] [--min-time SECONDS]
//     sk_bench upgrade FILE      (what the program adds to a file of an earlier build)
//     sk_bench list
//
// Each FILE comes from tools/sk_gendata and has its .info beside it. bench/run.sh makes the
// files and runs the suite.

#include "Harness.h"
#include "Scenarios.h"
#include "Tables.h"

#include "data/SchemaUpgrade.h"
#include "platform/AppPaths.h"
#include "platform/DbError.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalRunner.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace bench {
extern std::function<int(QDialog*)> g_modal;
}

namespace {

using namespace bench;

std::map<std::string, std::string> readInfo(const std::string& dataFile)
{
    std::map<std::string, std::string> info;
    std::ifstream in(dataFile + ".info");
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            info[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return info;
}

std::string selfPath()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, size_t(n));
}

struct Arguments {
    std::vector<std::pair<std::string, std::string>> data; // label, file
    std::string backup;
    std::string out;
    bool quick = false;
    double minSeconds = 1.0;
    std::vector<std::string> only; // scenarios to run; empty: all
};

// ---- A scenario process ----------------------------------------------------------------

// The offscreen platform's notices repeat with every dialog shown; anything else is passed on.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")) ||
        message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
        message.contains(QLatin1String("does not support raise()")))
        return;
    std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
}

int scenarioMain(const std::string& name, int argc, char* argv[], const Arguments& args)
{
    const Scenario* scenario = findScenario(name);
    if (!scenario || args.data.size() != 1) {
        std::fprintf(stderr, "sk_bench scenario: unknown scenario or no --data\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);

    Context c;
    c.dataFile = args.data.front().second;
    c.info = readInfo(c.dataFile);
    c.self = selfPath();
    c.quick = args.quick;
    c.policy.minSeconds = args.quick ? 0 : args.minSeconds;
    c.policy.minReps = args.quick ? 1 : 5;
    c.policy.maxReps = args.quick ? 1 : 200;
    c.policy.warmups = 1;

    // The data file under the name the program opens, in a program folder of its own: a
    // link for the scenarios that only read, a copy for those that write.
    const QFileInfo data(QString::fromStdString(c.dataFile));
    QTemporaryDir folder(data.absolutePath() + QStringLiteral("/run-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "sk_bench: cannot make a folder beside %s\n", c.dataFile.c_str());
        return 1;
    }
    const QString database = folder.filePath(QStringLiteral("SK.mdb"));
    // The program adds to a file of an earlier build when it first opens it, and stores plate
    // keys when it reads them: the shared generated files are never linked then, only
    // copied.
    const bool copied = scenario->writes || programWouldWrite(c.dataFile);
    const bool placed = copied ? QFile::copy(data.absoluteFilePath(), database)
                               : ::link(QFile::encodeName(data.absoluteFilePath()).constData(),
                                        QFile::encodeName(database).constData()) == 0 ||
                                     QFile::copy(data.absoluteFilePath(), database);
    if (!placed) {
        std::fprintf(stderr, "sk_bench: cannot place %s\n", c.dataFile.c_str());
        return 1;
    }
    c.programFolder = folder.path();
    c.databasePath = database.toStdString();

    sk::setApplicationFolderForTesting(c.programFolder);
    sk::setApplicationBaseNameForTesting(QStringLiteral("Stallkeeper"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       folder.filePath(QStringLiteral("settings")));
    // Messages are recorded and answered with their default button, files chosen from a
    // queue, and modal dialogs handed to the scenario: nothing waits for a person.
    sk::MessageBox::setTestMode(true);
    sk::FileDialog::setTestMode(true);
    sk::setModalHookForTesting(
        [](QDialog* dialog) { return g_modal ? g_modal(dialog) : int(QDialog::Rejected); });

    try {
        scenario->run(c);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sk_bench %s: %s\n", name.c_str(), error.what());
        return 1;
    }
    g_modal = nullptr;
    return 0;
}

// ---- The suite: every scenario on every file ---------------------------------------------

int suiteMain(const Arguments& args)
{
    const std::string self = selfPath();
    Results results;
    std::vector<std::string> labels;
    bool allOk = true;

    auto runScenario = [&](const std::string& label, const std::string& file, const Scenario& s) {
        std::vector<std::string> argv = {self, "scenario", s.name, "--data", file};
        if (args.quick)
            argv.push_back("--quick");
        else
            argv.insert(argv.end(), {"--min-time", std::to_string(args.minSeconds)});
        std::fprintf(stderr, "[%s] %s ...\n", label.c_str(), s.name);
        const auto start = Clock::now();
        const ChildRun run = runChild(argv, {{"QT_QPA_PLATFORM", "offscreen"}});
        ScenarioResult r;
        r.scenario = s.name;
        r.dataLabel = label;
        r.maxRssKb = run.maxRssKb;
        r.ok = run.exitCode == 0;
        parseOutput(run.output, r);
        // Start-up runs the program in processes of its own; their peak is the figure.
        if (std::string(s.name) == "startup") {
            r.maxRssKb = 0;
            for (const char* key : {"startup/rss_kb_quiet", "startup/rss_kb_notice"}) {
                const auto v = r.values.find(key);
                if (v != r.values.end())
                    r.maxRssKb = std::max(r.maxRssKb, long(v->second));
            }
        }
        std::fprintf(stderr, "[%s] %s %s in %.1f s, max RSS %.0f MB\n", label.c_str(), s.name,
                     r.ok ? "done" : "FAILED", millisecondsSince(start) / 1000,
                     double(r.maxRssKb) / 1024);
        std::fputs(run.output.c_str(), stderr);
        allOk = allOk && r.ok;
        results[label][s.name] = std::move(r);
    };

    // The generated files are shared and stay as generated: what this build adds to a file
    // of an earlier one is added to a copy of this run's, which the scenarios work on.
    const QFileInfo first(QString::fromStdString(args.data.front().second));
    QTemporaryDir upgradedFolder(first.absolutePath() + QStringLiteral("/upgraded-XXXXXX"));
    std::map<std::string, std::string> upgraded;
    for (const auto& [label, file] : args.data) {
        if (upgraded.count(file) || !programWouldWrite(file)) {
            upgraded.emplace(file, file);
            continue;
        }
        const QString name = QFileInfo(QString::fromStdString(file)).fileName();
        const QString copy = upgradedFolder.filePath(name);
        if (!upgradedFolder.isValid() || !QFile::copy(QString::fromStdString(file), copy) ||
            !QFile::copy(QString::fromStdString(file + ".info"), copy + QStringLiteral(".info"))) {
            std::fprintf(stderr, "sk_bench: cannot copy %s\n", file.c_str());
            return 1;
        }
        std::fprintf(stderr, "[%s] adding what this build adds to a copy ...\n", label.c_str());
        // In a process of its own: a child's peak memory counts its parent's at the fork.
        if (runChild({self, "upgrade", copy.toStdString()}).exitCode != 0) {
            std::fprintf(stderr, "sk_bench: cannot upgrade %s\n", copy.toUtf8().constData());
            return 1;
        }
        upgraded.emplace(file, copy.toStdString());
    }

    std::map<std::string, Size> sizes;
    for (const auto& [label, file] : args.data) {
        labels.push_back(label);
        const auto info = readInfo(file);
        sizes[label] = {std::atol(info.count("tenants") ? info.at("tenants").c_str() : "0"),
                        std::atol(info.count("visits") ? info.at("visits").c_str() : "0")};
    }
    auto wanted = [&](const std::string& name) {
        return args.only.empty() ||
               std::find(args.only.begin(), args.only.end(), name) != args.only.end();
    };
    // A scenario on every file before the next scenario: the figures compared across sizes
    // are taken close together, under the same conditions.
    for (const Scenario& s : scenarios()) {
        const std::string name = s.name;
        if (name == "backup" || !wanted(name))
            continue;
        for (const auto& [label, file] : args.data) {
            // Start-up reads no data, and the background backup is about the largest file:
            // once, on the last (largest) file.
            if ((name == "startup" || name == "backup_background") &&
                label != args.data.back().first)
                continue;
            runScenario(label, s.asGenerated ? file : upgraded.at(file), s);
        }
    }
    if (!args.backup.empty() && wanted("backup"))
        runScenario("backup", args.backup, *findScenario("backup"));

    const std::string tables = renderTables(results, labels, sizes);
    std::fputs(tables.c_str(), stdout);
    if (!args.out.empty()) {
        std::ofstream out(args.out);
        out << tables;
    }
    return allOk ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: sk_bench suite|scenario|list ... (see bench/main.cpp)\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "startup-child")
        return startupChild(argc, argv);
    if (mode == "upgrade" && argc == 3) {
        try {
            upgrade(argv[2]);
            return 0;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "sk_bench upgrade: %s\n", error.what());
            return 1;
        }
    }
    if (mode == "list") {
        for (const Scenario& s : scenarios())
            std::printf("%s\t%s\n", s.name, s.title);
        return 0;
    }

    Arguments args;
    std::string scenarioName;
    int first = 2;
    if (mode == "scenario") {
        if (argc < 3) {
            std::fprintf(stderr, "sk_bench scenario: name missing\n");
            return 2;
        }
        scenarioName = argv[2];
        first = 3;
    } else if (mode != "suite") {
        std::fprintf(stderr, "sk_bench: unknown mode %s\n", mode.c_str());
        return 2;
    }
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "sk_bench: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--data") {
            const std::string v = value();
            const size_t eq = v.find('=');
            if (eq == std::string::npos)
                args.data.emplace_back(v, v);
            else
                args.data.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (arg == "--backup") {
            args.backup = value();
        } else if (arg == "--out") {
            args.out = value();
        } else if (arg == "--only") {
            const std::string name = value();
            if (!findScenario(name)) {
                std::fprintf(stderr, "sk_bench: unknown scenario %s\n", name.c_str());
                return 2;
            }
            args.only.push_back(name);
        } else if (arg == "--quick") {
            args.quick = true;
        } else if (arg == "--min-time") {
            args.minSeconds = std::atof(value().c_str());
        } else {
            std::fprintf(stderr, "sk_bench: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (mode == "scenario")
        return scenarioMain(scenarioName, argc, argv, args);
    if (args.data.empty()) {
        std::fprintf(stderr, "sk_bench suite: no --data\n");
        return 2;
    }
    return suiteMain(args);
}
