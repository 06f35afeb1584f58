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

// `cmake --install` of this build. Staged under DESTDIR, so that the paths compiled into the
// program are those of the real install.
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

        // The help path compiled into the installed program is the install folder's, and
        // the help installed there works on its own.
        const QByteArray installedHelp = (kAppDir + "/Stallkeeper.qhc").toUtf8();
        const QByteArray program = readFile(exe.filePath());
        QVERIFY(program.contains(installedHelp));
        QVERIFY(!program.contains(QByteArray(SK_BINARY_DIR "/help/Stallkeeper.qhc")));
        QVERIFY(readFile(SK_BINARY_DIR "/Stallkeeper")
                    .contains(QByteArray(SK_BINARY_DIR "/help/Stallkeeper.qhc")));
        {
            QHelpEngineCore help(stage.path() + QString::fromUtf8(installedHelp));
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

    void anotherPrefixAtInstallTimeIsWarnedAbout()
    {
        QTemporaryDir stage;
        const Install install =
            runInstall(QString(), {"--prefix", stage.path() + "/somewhere-else"});
        QCOMPARE(install.exitCode, 0);
        const QString flat = install.output.simplified();
        QVERIFY2(flat.contains("CMake Warning"), qPrintable(install.output));
        QVERIFY2(flat.contains("Installing into " + stage.path() +
                               "/somewhere-else, but this build "
                               "was configured for " +
                               kPrefix),
                 qPrintable(install.output));
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
