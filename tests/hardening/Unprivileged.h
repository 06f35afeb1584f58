#pragma once

// Root ignores file modes, so a test about them runs as the unprivileged user "nobody":
// a test function started as root re-runs itself, alone, in a child process as nobody.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

namespace sk::test {

struct UnprivilegedRun {
    bool possible = false; // false: no way to drop privileges here (output says why)
    bool passed = false;
    QByteArray output;
};

inline UnprivilegedRun rerunAsNobody(const char* testFunction)
{
    UnprivilegedRun run;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const QStringList drop{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                           QStringLiteral("--clear-groups")};
    if (setpriv.isEmpty() || QProcess::execute(setpriv, drop + QStringList{"true"}) != 0) {
        run.output = "cannot run as the user nobody (setpriv missing or refused), and root "
                     "ignores file modes";
        return run;
    }
    run.possible = true;

    // The child's own runtime folder: the one the test was given belongs to root.
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::WriteOther | QFileDevice::ExeOther);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), QDir::tempPath());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.path());
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(environment);
    child.start(setpriv, drop + QStringList{QCoreApplication::applicationFilePath(),
                                            QString::fromLatin1(testFunction)});
    const bool finished = child.waitForFinished(120000);
    run.output = child.readAll();
    // Passed only if the function itself ran and passed, not merely if nothing failed.
    const QRegularExpression passLine(
        QStringLiteral("^PASS   : \\w+::%1\\(\\)$").arg(QString::fromLatin1(testFunction)),
        QRegularExpression::MultilineOption);
    run.passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                 passLine.match(QString::fromUtf8(run.output)).hasMatch();
    return run;
}

} // namespace sk::test

// At the top of a test function that needs file modes to count.
#define SK_RUN_AS_NOBODY_IF_ROOT()                                                                 \
    do {                                                                                           \
        if (::geteuid() == 0) {                                                                    \
            const sk::test::UnprivilegedRun rerun =                                                \
                sk::test::rerunAsNobody(QTest::currentTestFunction());                             \
            if (!rerun.possible)                                                                   \
                QSKIP(rerun.output.constData());                                                   \
            QVERIFY2(rerun.passed, rerun.output.constData());                                      \
            return;                                                                                \
        }                                                                                          \
    } while (false)
