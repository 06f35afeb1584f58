#include "TestEnv.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QHelpEngineCore>
#include <QImage>
#include <QProcess>

using sk::test::readFile;

namespace {

const QString kPrefix = QStringLiteral(SK_INSTALL_PREFIX);
const QString kAppDir = kPrefix + QStringLiteral("/" SK_INSTALL_APPDIR);

struct Install {
    int exitCode = -1;
    QString output;
};

// `cmake --install` of this build, staged under DESTDIR unless a test installs into a
// prefix of its own.
Install runInstall(const QString& destDir, const QStringList& extra = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DESTDIR", destDir);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(SK_CMAKE_COMMAND),
                  QStringList{"--install", QStringLiteral(SK_BINARY_DIR)} + extra);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    const QStringList lines = QString::fromUtf8(readFile(path)).split('\n');
    if (lines.value(0) != QLatin1String("[Desktop Entry]"))
        return keys;
    for (const QString& line : lines.mid(1)) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void installsOneProgramFolderAndAMenuEntry()
    {
        QTemporaryDir stage;
        const Install install = runInstall(stage.path());
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
        const QDir appDir(stage.path() + kAppDir);

        // The executable, its help and (when this build makes one) the empty data file, in
        // one folder.
        const QFileInfo exe(appDir.filePath("Stallkeeper"));
        QVERIFY(exe.isFile());
        QVERIFY(exe.isExecutable());
        for (const char* name : {"Stallkeeper.qhc", "Stallkeeper.qch"})
            QVERIFY2(QFileInfo(appDir.filePath(name)).size() > 0, name);
        // The command-line tool beside it, with its manual page.
        QVERIFY(QFileInfo(appDir.filePath("stallkeeper-cli")).isExecutable());
        QVERIFY(readFile(stage.path() + kPrefix + "/share/man/man1/stallkeeper-cli.1")
                    .startsWith(".TH STALLKEEPER-CLI 1"));

        // No help path is compiled into the program, neither the install folder's nor the
        // build folder's: it finds the help beside itself (e2e_relocated_install moves an
        // installed copy and starts it). The help installed there works on its own.
        const QString installedHelp = kAppDir + "/Stallkeeper.qhc";
        for (const QString& program :
             {exe.filePath(), QStringLiteral(SK_BINARY_DIR "/Stallkeeper")}) {
            const QByteArray bytes = readFile(program);
            QVERIFY(!bytes.isEmpty());
            for (const QString& path :
                 {installedHelp, QStringLiteral(SK_BINARY_DIR "/help/Stallkeeper.qhc"),
                  QStringLiteral(SK_BINARY_DIR "/Stallkeeper.qhc")})
                QVERIFY2(!bytes.contains(path.toUtf8()), qPrintable(program + ": " + path));
        }
        {
            QHelpEngineCore help(stage.path() + installedHelp);
            QVERIFY(help.setupData());
            QCOMPARE(help.registeredDocumentations(), QStringList{"org.stallkeeper.help"});
        }

        // The desktop's menu entry starts the installed program and shows its icon.
        const auto entry =
            desktopEntry(stage.path() + kPrefix + "/share/applications/stallkeeper.desktop");
        QCOMPARE(entry.value("Type"), QStringLiteral("Application"));
        QCOMPARE(entry.value("Name"), QStringLiteral("Stallkeeper"));
        QCOMPARE(entry.value("Exec"), '"' + kAppDir + "/Stallkeeper\"");
        QCOMPARE(entry.value("Icon"), QStringLiteral("stallkeeper"));
        QCOMPARE(entry.value("Terminal"), QStringLiteral("false"));
        QVERIFY(entry.value("Categories").split(';').contains("Office"));
        const QImage icon(stage.path() + kPrefix +
                          "/share/icons/hicolor/256x256/apps/stallkeeper.png");
        QCOMPARE(icon.size(), QSize(256, 256));

        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (!validator.isEmpty()) {
            QProcess check;
            check.start(validator,
                        {stage.path() + kPrefix + "/share/applications/stallkeeper.desktop"});
            QVERIFY(check.waitForFinished());
            QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
        }
    }

    void reinstallingKeepsTheOperatorsData()
    {
        // The delivered empty file, never the build folder's SK.mdb, which may hold the
        // developer's own records.
        const QString delivered = QStringLiteral(SK_EMPTY_DATABASE);
        QTemporaryDir stage;
        QVERIFY(runInstall(stage.path()).exitCode == 0);
        const QString installed = stage.path() + kAppDir + "/SK.mdb";
        QCOMPARE(readFile(installed), readFile(delivered));

        QFile records(installed);
        QVERIFY(records.open(QIODevice::WriteOnly | QIODevice::Append));
        records.write("the operator's records");
        records.close();
        const QByteArray before = readFile(installed);
        QVERIFY(runInstall(stage.path()).exitCode == 0);
        QCOMPARE(readFile(installed), before);
    }

    // Another prefix than the configured one at install time: a complete install there,
    // whose menu entry starts the copy installed there. A prefix with characters that need
    // quoting in the entry is the decoy.
    void anotherPrefixAtInstallTimeGetsItsOwnMenuEntry()
    {
        QTemporaryDir stage;
        const QString prefix = stage.path() + "/some \"where\" $else";
        const Install install = runInstall(QString(), {"--prefix", prefix});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
        QVERIFY2(!install.output.contains("CMake Warning"), qPrintable(install.output));
        const QString appDir = prefix + "/" SK_INSTALL_APPDIR;
        QVERIFY(QFileInfo(appDir + "/Stallkeeper").isExecutable());
        QVERIFY(QFileInfo(appDir + "/Stallkeeper.qhc").isFile());
        QVERIFY(QFileInfo(appDir + "/SK.mdb").isFile());
        const auto entry = desktopEntry(prefix + "/share/applications/stallkeeper.desktop");
        QCOMPARE(entry.value("Exec"), "\"" + stage.path() +
                                          "/some \\\"where\\\" \\$else/" SK_INSTALL_APPDIR +
                                          "/Stallkeeper\"");
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
