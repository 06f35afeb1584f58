#pragma once

#include "Harness.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace bench {

// What a scenario process works with.
struct Context {
    QString programFolder; // the application folder, holding SK.mdb
    std::string databasePath;
    std::string dataFile;                    // the generated file SK.mdb stands for
    std::map<std::string, std::string> info; // the generator's .info values
    RepeatPolicy policy;
    std::string self; // this executable, for the start-up measurements
    bool quick = false;

    const std::string& value(const std::string& key) const;
};

struct Scenario {
    const char* name;
    const char* title;
    void (*run)(Context&);
    bool writes; // works on a copy of the data file
    // Works on the data file as generated, not on the copy the suite gave what this build
    // adds to files of earlier builds.
    bool asGenerated = false;
};

// Whether this is a file of an earlier build, lacking what this build adds.
bool earlierBuild(const std::string& dataFile);
// Whether the program would write to the file when it reads it: a file of an earlier build,
// or one whose plate keys are still to be stored.
bool programWouldWrite(const std::string& dataFile);
// Adds and stores all that, as the program's first opening and reading would.
void upgrade(const std::string& dataFile);

const std::vector<Scenario>& scenarios();
const Scenario* findScenario(const std::string& name);

// The program as main.cpp starts it, reporting when the Getting Started notice and the
// main window were first painted (CLOCK_MONOTONIC nanoseconds), then closing at once.
int startupChild(int argc, char* argv[]);

} // namespace bench
