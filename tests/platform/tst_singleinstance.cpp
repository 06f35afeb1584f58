/*
 * Checks that the single-instance marker lets only one holder at a time, for the plain marker and
 * for the frmMutex guard. Each claim is checked from outside through probe(), which runs the
 * SK_MARKER_PROBE helper in its own process and reads the word it prints for a marker name. The
 * TestEnv tests record message boxes instead of showing them. The last test starts the real
 * program and kills it, to check that the marker goes free as soon as its holder dies.
 */
#include "TestEnv.h"

#include "app/frmMutex.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"

#include <QProcess>
#include <QStandardPaths>

#include <csignal>

using sk::MessageBox;
using sk::SingleInstanceMarker;

class TestSingleInstance : public QObject {
    Q_OBJECT

    static QString probe(const QString& name = QStringLiteral("MutexTest.frmMutex"))
    {
        // Returns the helper's trimmed output, or "timeout" if it does not finish within 10
        // seconds; QProcess's destructor then kills a helper that is still running.
        QProcess p;
        p.start(QStringLiteral(SK_MARKER_PROBE), {name});
        if (!p.waitForFinished(10000))
            return QStringLiteral("timeout");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Waits until another process holds the marker.
    static bool waitUntilHeld(int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        // Polls every 50 ms, so the default 15000 ms allows about 300 probes before the test gives
        // up.
        while (t.elapsed() < ms) {
            if (probe() == QLatin1String("AlreadyExists"))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

private slots:
    void markerIsExclusiveAndReleasedOnClose()
    {
        SingleInstanceMarker first(QStringLiteral("tst.marker"));
        QCOMPARE(first.create(), SingleInstanceMarker::Result::Created);
        QVERIFY(first.isHeld());

        {
            SingleInstanceMarker second(QStringLiteral("tst.marker"));
            // A second marker with the same name in the same process is refused just as another
            // process would be.
            QCOMPARE(second.create(), SingleInstanceMarker::Result::AlreadyExists);
            // The refused copy still had a handle of its own, and closing it leaves the
            // holder's marker in place.
            QVERIFY(second.handle() >= 0);
        }
        // The probe is a separate process, so this shows the refused copy's scope exit left the
        // holder's marker in place.
        QCOMPARE(probe(QStringLiteral("tst.marker")), QStringLiteral("AlreadyExists"));

        first.close();
        // "Created" from the probe shows that close() alone frees the name, with no wait.
        QCOMPARE(probe(QStringLiteral("tst.marker")), QStringLiteral("Created"));
    }

    void secondCopyIsRefusedWithTheMessage()
    {
        sk::test::TestEnv env;
        frmMutex running;
        QVERIFY(running.initialize());
        // A nonzero handle means the guard holds the marker; unusableMarkerStartsNormally expects
        // 0 when it could not take it.
        QVERIFY(running.mutexHandle() != 0);
        QVERIFY(MessageBox::shownMessages().isEmpty());

        {
            frmMutex second;
            // The refusal shows exactly one message, OK only, with an exclamation icon;
            // shownMessages() is what MessageBox's test mode recorded.
            QVERIFY(!second.initialize());
            const auto shown = MessageBox::shownMessages();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, QStringLiteral("Stallkeeper is already running."));
            QCOMPARE(shown[0].title, QStringLiteral("Stallkeeper"));
            QCOMPARE(shown[0].icon, MessageBox::Icon::Exclamation);
            QCOMPARE(shown[0].buttons, MessageBox::Buttons::Ok);
        }
        // The running copy keeps the guard after the refusal.
        QCOMPARE(probe(), QStringLiteral("AlreadyExists"));
    }

    void guardOutlivesUnloadUntilDestroyed()
    {
        sk::test::TestEnv env;
        auto* guard = new frmMutex;
        QVERIFY(guard->initialize());
        // The probe's default name, MutexTest.frmMutex, is the marker these tests expect frmMutex
        // to take.
        QCOMPARE(probe(), QStringLiteral("AlreadyExists"));
        delete guard; // termination closes the handle
        QCOMPARE(probe(), QStringLiteral("Created"));
    }

    void unusableMarkerStartsNormally()
    {
        sk::test::TestEnv env;
        // A folder where the marker file should be: the marker cannot be created for a
        // reason other than "already held".
        QDir folder(SingleInstanceMarker::markerFolder());
        const QString blocker = QStringLiteral("MutexTest.frmMutex.lock");
        folder.remove(blocker); // left by earlier copies; a plain file is harmless
        // A folder with the marker's file name makes creation fail for a reason other than another
        // holder.
        QVERIFY(folder.mkdir(blocker));
        frmMutex guard;
        const bool started = guard.initialize();
        // The folder goes before any check, because a failing QVERIFY returns at once and would
        // leave it to block later runs.
        folder.rmdir(blocker);
        QVERIFY(started);
        // In this case initialize() still succeeds, but holds no handle and shows no message.
        QCOMPARE(guard.mutexHandle(), 0);
        QVERIFY(MessageBox::shownMessages().isEmpty());
    }

    void killedCopyLeavesNoStaleGuard()
    {
        QTemporaryDir config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program run without a display, and the temporary
        // XDG_CONFIG_HOME keeps its settings out of the user's own.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(SK_EXECUTABLE), {});
        QVERIFY(app.waitForStarted());
        QVERIFY2(waitUntilHeld(), "the program never took the marker");

        ::kill(pid_t(app.processId()), SIGKILL);
        // SIGKILL gives the program no chance to close the marker itself, so whatever frees it is
        // the operating system's cleanup of the dead process.
        QVERIFY(app.waitForFinished(5000));
        // The next copy starts at once: no stale-time wait.
        QCOMPARE(probe(), QStringLiteral("Created"));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
