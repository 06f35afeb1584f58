/*
 * Tests the getting-started notice. It checks the notice form's own layout, keys and tab order,
 * the text that load() puts in it, and how the "Show Tips at Startup" setting decides whether
 * frmMain shows the notice when it loads. TestEnv hands each modal dialog to a script. capture()
 * builds one that records what the operator would see while the notice is open, runs an optional
 * action, then presses OK. The tests then compare that record and the stored setting with what
 * start-up, unticking and the Help menu should leave behind.
 */
#include "TestEnv.h"

#include "app/frmMain.h"
#include "app/frmQuickStart.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// The notice's window title, matched against env.modalTitles() to count how often the notice was
// shown.
const QString kTitle = QStringLiteral("Stallkeeper - Getting Started");

// Reads the raw stored string. "absent" comes back when nothing has been written, which the
// first-start test relies on, so a missing key is never confused with any stored value.
QString storedSetting()
{
    return sk::getSetting("Options", "Show Tips at Startup", "absent");
}

// What the operator sees, captured while the notice is open; then `act` runs and the
// dialog is closed as OK closes it.
struct Seen {
    QString notice;
    bool ticked = false;
    QString storedWhileOpen;
};
// The script captures `seen` by reference, so the Seen must outlive the modal run. Everything is
// read before `act` runs, so the record shows the dialog as it opened.
sk::test::TestEnv::ModalScript capture(Seen& seen, std::function<void(QDialog*)> act = nullptr)
{
    return [&seen, act](QDialog* dialog) {
        seen.notice = dialog->findChild<QPlainTextEdit*>("txtNotice")->toPlainText();
        seen.ticked = dialog->findChild<QCheckBox*>("chkTurnOnOff")->isChecked();
        seen.storedWhileOpen = storedSetting();
        if (act)
            act(dialog);
        // OK is clicked after the action, and the dialog's result is returned to the environment
        // as the modal's answer.
        dialog->findChild<QPushButton*>("cmdOK")->click();
        return dialog->result();
    };
}
} // namespace

class TestQuickStart : public QObject {
    Q_OBJECT

private slots:
    // Before load() the notice is empty and the box is unticked. load() fills the text and ticks
    // the box.
    void designAndNotice()
    {
        sk::test::TestEnv env;
        frmQuickStart dialog;
        QCOMPARE(dialog.windowTitle(), kTitle);
        auto* notice = sk::test::child<QPlainTextEdit>(&dialog, "txtNotice");
        auto* check = sk::test::child<QCheckBox>(&dialog, "chkTurnOnOff");
        auto* ok = sk::test::child<QPushButton>(&dialog, "cmdOK");
        QVERIFY(notice && check && ok);
        QVERIFY(notice->toPlainText().isEmpty());
        QVERIFY(!notice->isReadOnly());
        QCOMPARE(notice->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(check->text(), QStringLiteral("Show On Start Up"));
        QVERIFY(!check->isChecked());
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        // OK is neither default nor auto-default, so Enter on another widget does not press it;
        // okIsNeitherDefaultNorCancel checks this with keys.
        QVERIFY(!ok->isDefault());
        QVERIFY(!ok->autoDefault());
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));

        // A true result from load() means the notice is to be shown, as
        // storedValueIsReadAsAWholeNumber compares it.
        QVERIFY(dialog.load());
        const QString expected = QStringLiteral(
            "1. Stallkeeper comes with a blank database, you must add your own records.\n\n"
            "2. To add records for Tenants you may click the Add Tenant button on the toolbar "
            "or choose the menu item Tenants and then click Add.\n\n"
            "3 To add records for Visitor Parking you may click the Add Visitor button on the "
            "toolbar or choose the menu item Visitor and then click Add.\n\n"
            "4. Anytime you have added or changed records you should perform a database backup "
            "by choosing the menu item File and then click Backup Data... and finally click the "
            "Save button.");
        QCOMPARE(notice->toPlainText(), expected);
        QVERIFY(check->isChecked());

        // Tab order: OK, the notice, the check box, and round again.
        QVERIFY(sk::test::showActive(&dialog));
        ok->setFocus();
        QTRY_VERIFY(ok->hasFocus());
        // The key goes to whichever widget holds focus now, so each Tab follows the real tab
        // chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(notice->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(check->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(ok->hasFocus());
    }

    // Neither Escape nor Return on the check box closes the dialog. Only Return on the focused OK
    // button does.
    void okIsNeitherDefaultNorCancel()
    {
        sk::test::TestEnv env;
        frmQuickStart dialog;
        QVERIFY(dialog.load());
        QVERIFY(sk::test::showActive(&dialog));
        auto* check = dialog.findChild<QCheckBox*>("chkTurnOnOff");
        check->setFocus();
        QTRY_VERIFY(check->hasFocus());
        QTest::keyClick(check, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QTest::keyClick(check, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        // The focused OK button takes Enter as any focused button does.
        auto* ok = dialog.findChild<QPushButton*>("cmdOK");
        ok->setFocus();
        QTRY_VERIFY(ok->hasFocus());
        QTest::keyClick(ok, Qt::Key_Return);
        QTRY_VERIFY(!dialog.isVisible());
    }

    // On a first start with no stored setting, the notice appears once, ticked. "1" is already
    // stored while it is open, so the setting is written when the notice is shown, not when OK is
    // pressed.
    void firstStartShowsItTickedAndStoresOne()
    {
        sk::test::TestEnv env;
        QCOMPARE(storedSetting(), QStringLiteral("absent"));
        Seen seen;
        env.onModal(capture(seen));
        frmMain w;
        w.load();
        QCOMPARE(env.modalTitles(), QStringList{kTitle});
        QVERIFY(seen.ticked);
        QVERIFY(seen.notice.startsWith("1. Stallkeeper comes with a blank database"));
        QCOMPARE(seen.storedWhileOpen, QStringLiteral("1"));
        QCOMPARE(storedSetting(), QStringLiteral("1"));
    }

    // The notice is centred within 2 pixels of the centre of the screen's available area, even
    // though the main window has not been shown yet.
    void centredWhereTheMainWindowWillAppear()
    {
        sk::test::TestEnv env;
        QPoint centre;
        env.onModal([&](QDialog* d) {
            centre = d->frameGeometry().center();
            return int(QDialog::Accepted);
        });
        frmMain w;
        w.load(); // before the window is shown, as at start-up
        const QPoint screenCentre = w.screen()->availableGeometry().center();
        QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }

    // Unticking writes "0" at once, and the next start skips the notice. The GetStarted action
    // shows it again, ticked, with "1" stored, so the start after that shows it too.
    void clearedStaysOffUntilTheHelpMenuTurnsItOn()
    {
        sk::test::TestEnv env;
        Seen seen;
        env.onModal(capture(seen, [](QDialog* d) {
            d->findChild<QCheckBox*>("chkTurnOnOff")->click();
            QCOMPARE(storedSetting(), QStringLiteral("0")); // written on the click
        }));
        {
            // This main window is destroyed at the end of the block, before the next start is
            // simulated.
            frmMain w;
            w.load();
        }
        QCOMPARE(storedSetting(), QStringLiteral("0"));

        // Next start: the main window opens directly.
        Seen again;
        env.onModal(capture(again));
        frmMain w;
        w.load();
        QCOMPARE(env.modalTitles(), QStringList{kTitle});

        // Help > Getting Started... turns it on and shows it ticked.
        w.findChild<QAction*>("GetStarted")->trigger();
        QCOMPARE(env.modalTitles(), (QStringList{kTitle, kTitle}));
        QVERIFY(again.ticked);
        QCOMPARE(again.storedWhileOpen, QStringLiteral("1"));

        frmMain restarted;
        restarted.load();
        QCOMPARE(env.modalTitles(), (QStringList{kTitle, kTitle, kTitle}));
    }

    // Two clicks take the box off and back on, leaving "1". The second start shows the notice, so
    // two titles are recorded.
    void clearAndRetickStaysOn()
    {
        sk::test::TestEnv env;
        Seen seen;
        env.onModal(capture(seen, [](QDialog* d) {
            auto* check = d->findChild<QCheckBox*>("chkTurnOnOff");
            check->click();
            check->click();
        }));
        frmMain w;
        w.load();
        QCOMPARE(storedSetting(), QStringLiteral("1"));
        frmMain again;
        again.load();
        QCOMPARE(env.modalTitles().size(), 2);
    }

    // " 0" hides the notice just as "0" does, while "2", "-1", "" and "off" all show it: only a
    // value read as zero hides it.
    void storedValueIsReadAsAWholeNumber()
    {
        sk::test::TestEnv env;
        const struct {
            const char* stored;
            bool shown;
        } cases[] = {{"0", false}, {" 0", false}, {"2", true},
                     {"-1", true}, {"", true},    {"off", true}};
        for (const auto& c : cases) {
            sk::saveSetting("Options", "Show Tips at Startup", c.stored);
            frmQuickStart dialog;
            // The stored value doubles as the failure message.
            QVERIFY2(dialog.load() == c.shown, c.stored);
        }
        // Showing it always leaves 1 behind.
        QCOMPARE(storedSetting(), QStringLiteral("1"));
    }

    // The setting is stored per executable base name. Under "StallkeeperCopy" it is absent, so the
    // notice shows and a StallkeeperCopy.ini is used. Back under the first name, its "0" is still
    // in force.
    void anotherExecutableNameStartsFromTheDefault()
    {
        sk::test::TestEnv env;
        sk::saveSetting("Options", "Show Tips at Startup", "0");
        QVERIFY(!frmQuickStart::showAtStartUp());

        sk::setApplicationBaseNameForTesting("StallkeeperCopy");
        QCOMPARE(storedSetting(), QStringLiteral("absent"));
        frmMain w;
        w.load();
        QCOMPARE(env.modalTitles(), QStringList{kTitle});
        QVERIFY(sk::settingsFilePath().endsWith("/StallkeeperCopy.ini"));

        sk::setApplicationBaseNameForTesting("Stallkeeper");
        QVERIFY(!frmQuickStart::showAtStartUp());
    }
};

QTEST_MAIN(TestQuickStart)
#include "tst_quickstart.moc"
