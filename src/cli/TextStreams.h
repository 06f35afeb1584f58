#pragma once

#include <QString>
#include <QTextStream>

namespace sk::cli {

// Standard output for results; standard error for everything else a person reads.
QTextStream& out();
QTextStream& err();
// The tool's file name, as messages begin with it.
QString programName();

} // namespace sk::cli
