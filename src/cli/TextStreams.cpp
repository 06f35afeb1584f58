/*
 * Shared standard output and error streams, each made on first use, and the tool's file name for
 * message prefixes.
 */
#include "cli/TextStreams.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace sk::cli {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString programName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace sk::cli
