// Settings that cannot be read or written: the program starts with the defaults (the
// Getting Started notice shown and ticked, the designed toolbar) and says nothing, also when
// the operator's changes cannot be stored.
#include "TestEnv.h"
#include "Unprivileged.h"

#include "app/frmMain.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QDir>
#include <QRandomGenerator>

using sk::MessageBox;

namespace {

// The title of the notice dialog, compared against the titles of the modals opened.
const QString kGettingStarted = QStringLiteral("Stallkeeper - Getting Started");

QString settingsFile(const sk::test::TestEnv& env)
{
    return QDir(env.settingsFolder()).filePath(QStringLiteral("Stallkeeper.ini"));
}

// Starts the main window as the program does, turns the notice off (a write), rearranges
// the toolbar (another write), and starts it again.
void startTwiceWithDefaults(sk::test::TestEnv& env)
{
    // The second start sees whatever the first managed to store; since the stores fail, it must
    // again get every default.
    for (int start = 0; start < 2; ++start) {
        bool ticked = false;
        // Records whether the notice's box was ticked and clears it, which is the first write; the
        // dialog's own result is passed back unchanged.
        env.onModal([&](QDialog* d) {
            // Modals without this checkbox are left alone.
            if (auto* box = d->findChild<QCheckBox*>(QStringLiteral("chkTurnOnOff"))) {
                ticked = box->isChecked();
                box->setChecked(false);
            }
            return d->result();
        });
        // Counted first so that only the modals of this start are compared.
        const qsizetype shownBefore = env.modalTitles().size();
        frmMain window;
        window.load();
        window.restoreToolbarLayout();
        QCOMPARE(env.modalTitles().mid(shownBefore), QStringList{kGettingStarted});
        QVERIFY(ticked);
        QCOMPARE(window.toolbarLayout(), frmMain::designedToolbarLayout());
        // Dropping the first button and saving is the second write, which must fail silently.
        QStringList rearranged = frmMain::designedToolbarLayout();
        rearranged.removeFirst();
        window.applyToolbarLayout(rearranged);
        window.saveToolbarLayout();
        // Messages are not cleared between the two starts, so this checks that neither start
        // showed any.
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }
}

} // namespace

class TestSettingsFaults : public QObject {
    Q_OBJECT

private slots:
    void garbageSettingsGiveTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // A fixed seed gives the same 4096 bytes on every run.
        QRandomGenerator random(5);
        QByteArray noise(4096, Qt::Uninitialized);
        for (char& c : noise)
            c = char(random.bounded(256));
        QTest::newRow("random bytes") << noise;
        QTest::newRow("zeros") << QByteArray(1000, '\0');
        // The key is percent-encoded as stored, its value is not a number, and the toolbar value
        // has an unterminated quote.
        QTest::newRow("values that are no values")
            << QByteArray("[Options]\nShow%20Tips%20at%20Startup=banana\n[Toolbars]\n"
                          "tbrMain=\"\\x0,,,Nonsense\n");
    }

    void garbageSettingsGiveTheDefaults()
    {
        QFETCH(QByteArray, contents);
        sk::test::TestEnv env;
        QFile file(settingsFile(env));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        // The notice stays on: a value that is no number was not written by the program.
        bool ticked = false;
        env.onModal([&](QDialog* d) {
            // No null check: every modal here is expected to be the notice, which has the
            // checkbox.
            ticked = d->findChild<QCheckBox*>(QStringLiteral("chkTurnOnOff"))->isChecked();
            return d->result();
        });
        frmMain window;
        window.load();
        window.restoreToolbarLayout();
        QCOMPARE(env.modalTitles(), QStringList{kGettingStarted});
        QVERIFY(ticked);
        QCOMPARE(window.toolbarLayout(), frmMain::designedToolbarLayout());
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    void aFolderWhereTheSettingsFileShouldBe()
    {
        sk::test::TestEnv env;
        // A folder at the settings file's path can neither be read nor written as a file.
        QVERIFY(QDir().mkdir(settingsFile(env)));
        startTwiceWithDefaults(env);
        // The folder must survive both starts untouched.
        QVERIFY(QFileInfo(settingsFile(env)).isDir());
    }

    void anUnwritableSettingsFolder()
    {
        SK_RUN_AS_NOBODY_IF_ROOT();
        sk::test::TestEnv env;
        // Without write permission the settings file cannot be created in the folder.
        QVERIFY(QFile::setPermissions(env.settingsFolder(), QFile::ReadOwner | QFile::ExeOwner));
        startTwiceWithDefaults(env);
        // Listed before write permission is given back, and checked after, so a failing check does
        // not leave the folder unwritable.
        const QStringList left =
            QDir(env.settingsFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        QVERIFY(QFile::setPermissions(env.settingsFolder(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(left.isEmpty());
    }

    void anUnreadableSettingsFile()
    {
        SK_RUN_AS_NOBODY_IF_ROOT();
        sk::test::TestEnv env;
        QFile file(settingsFile(env));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // This file would turn the notice off; because it cannot be read, startTwiceWithDefaults
        // still expects the box ticked.
        file.write("[Options]\nShow%20Tips%20at%20Startup=0\n");
        file.close();
        // Empty permissions: no one may read or write the file.
        QVERIFY(QFile::setPermissions(settingsFile(env), QFileDevice::Permissions()));
        QVERIFY(QFile::setPermissions(env.settingsFolder(), QFile::ReadOwner | QFile::ExeOwner));
        startTwiceWithDefaults(env);
        QVERIFY(QFile::setPermissions(env.settingsFolder(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
};

QTEST_MAIN(TestSettingsFaults)
#include "tst_settings_faults.moc"
