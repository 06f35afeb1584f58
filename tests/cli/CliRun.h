#pragma once

// stallkeeper-cli run as a script runs it, with standard input left open unless `input` is
// given: a command that waited for input would time out.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct Run {
    int exit = -1; // -2 when it crashed
    QString out;
    QString err;
    QByteArray rawOut;
};

inline Run cli(const QStringList& arguments, const QString& program = SK_CLI,
               const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = "timed out";
        return run;
    }
    run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.rawOut = process.readAllStandardOutput();
    run.out = QString::fromUtf8(run.rawOut);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
