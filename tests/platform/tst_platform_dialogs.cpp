/*
 * Tests the dialog layer without a user. Message boxes and save dialogs take answers queued in
 * advance, keep a record of what they showed, and fall back to the default button when nothing is
 * queued. The modal runner has to hand the keyboard back to the window that held it before. The
 * toolbar helpers clean a stored layout and edit it in a dialog that announces each change.
 */
#include "TestEnv.h"

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalRunner.h"
#include "platform/ToolbarCustomizeDialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using sk::FileDialog;
using sk::MessageBox;

class TestPlatformDialogs : public QObject {
    Q_OBJECT

    static QList<sk::ToolbarEntry> entries()
    {
        // Three known keys, A, B and C; any other key except the separator "-" counts as unknown
        // to the sanitizer and the customize dialog.
        return {{"A", "Alpha", {}}, {"B", "Beta", {}}, {"C", "Gamma", {}}};
    }

private slots:
    void messageBoxRecordsAndAnswers()
    {
        sk::test::TestEnv env;
        // With no answer queued, show returns the default button it was given, here No, and the
        // call is still recorded.
        QCOMPARE(MessageBox::show("Delete?", MessageBox::Icon::Question, MessageBox::Buttons::YesNo,
                                  MessageBox::Button::No),
                 MessageBox::Button::No); // nothing queued: the default button
        // A queued answer is used by the next show even when it differs from that show's default
        // button.
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        QCOMPARE(MessageBox::show("Again?", MessageBox::Icon::Question, MessageBox::Buttons::YesNo,
                                  MessageBox::Button::No),
                 MessageBox::Button::Yes);
        // Both calls are recorded in order, the unanswered one included, so index 1 is the second
        // message; the title comes from MessageBox itself, since show is given none.
        const auto shown = MessageBox::shownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text, QStringLiteral("Again?"));
        QCOMPARE(shown[1].title, QStringLiteral("Stallkeeper"));
        QCOMPARE(shown[1].defaultButton, MessageBox::Button::No);
    }

    void fileDialogResolvesTypedNamesLikeTheRealDialog()
    {
        FileDialog::SaveOptions o;
        o.initialFolder = "/data/office";
        o.defaultSuffix = "bak";
        // A bare name is joined to initialFolder and gets defaultSuffix; a name with its own
        // suffix keeps it; an absolute path ignores the folder but still gets the suffix.
        QCOMPARE(FileDialog::resolveTypedName("monday", o),
                 QStringLiteral("/data/office/monday.bak"));
        QCOMPARE(FileDialog::resolveTypedName("monday.old", o),
                 QStringLiteral("/data/office/monday.old"));
        QCOMPARE(FileDialog::resolveTypedName("/tmp/x", o), QStringLiteral("/tmp/x.bak"));

        sk::test::TestEnv env;
        // Answers are used in the order queued: the first call gets nullopt and so acts as
        // cancelled; the second resolves "copy" like a typed name, giving /data/office/copy.bak.
        FileDialog::queueAnswer(std::nullopt);
        FileDialog::queueAnswer(QStringLiteral("copy"));
        QVERIFY(!FileDialog::getSaveFileName(nullptr, o).has_value());
        QCOMPARE(FileDialog::getSaveFileName(nullptr, o).value(),
                 QStringLiteral("/data/office/copy.bak"));
        QCOMPARE(FileDialog::shownDialogs().size(), 2);
    }

    // The offscreen platform gives the keyboard to no window when one closes, as openbox
    // did when a dialog closed right behind its message box: the runner must do it.
    void theKeyboardGoesBackWhereItWas_data()
    {
        // path picks how the dialogs close; mainGetsItBack is false only where a window shown from
        // the dialog should keep the keyboard.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("mainGetsItBack");
        QTest::newRow("dialog closed behind its message box") << "dialog after message" << true;
        QTest::newRow("dialog closed by its button") << "dialog" << true;
        QTest::newRow("message box of the main window") << "message" << true;
        QTest::newRow("dialog of a dialog, both closed") << "nested" << true;
        QTest::newRow("a window shown from the dialog keeps it") << "new window" << false;
    }

    void theKeyboardGoesBackWhereItWas()
    {
        QFETCH(QString, path);
        QFETCH(bool, mainGetsItBack);
        QWidget main;
        main.setWindowTitle("Stallkeeper");
        // main must be active before any dialog opens, since it is the window the keyboard is
        // expected to return to.
        QVERIFY(sk::test::showActive(&main));
        QDialog dialog(&main);
        QDialog inner(&dialog);
        QWidget report;

        if (path == "message") {
            sk::test::showAnsweredMessageBox(&main, "Backup Completed Successfully");
        } else {
            // A zero timer with the dialog as context fires once runModal's loop is running, so
            // the closing happens while the dialog is modal.
            QTimer::singleShot(0, &dialog, [&] {
                if (path == "dialog after message") {
                    sk::test::showAnsweredMessageBox(&dialog, "Your Record Was Successfully Added");
                } else if (path == "nested") {
                    // The inner dialog hides its owner before accepting, so when runModal(&inner)
                    // returns the outer dialog is already gone and the keyboard must skip past it
                    // to main.
                    QTimer::singleShot(0, &inner, [&] {
                        dialog.hide(); // the inner one unloads its owner, as a search does
                        inner.accept();
                    });
                    sk::runModal(&inner);
                } else if (path == "new window") {
                    report.show();
                    // The dialog is hidden, not accepted, after report is shown, so report is the
                    // window expected to keep the keyboard.
                    dialog.hide();
                    return;
                }
                dialog.accept();
            });
            sk::runModal(&dialog);
        }
        QVERIFY(!dialog.isVisible());
        QWidget* expected = mainGetsItBack ? &main : &report;
        // Polls for up to 2000 ms because activation arrives through later events, not at once.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), expected, 2000);
    }

    void layoutKeepsKnownKeysOnceAndSeparators()
    {
        // Unknown X, the second B and the empty key are dropped; every separator stays, repeated
        // ones included, and the first B keeps its place.
        const QStringList layout =
            sk::sanitizeToolbarLayout({"B", "-", "X", "B", "-", "-", "A", ""}, entries());
        QCOMPARE(layout, (QStringList{"B", "-", "-", "-", "A"}));
    }

    void customizeDialogEditsAndAnnouncesEveryChange()
    {
        // The second list is the layout reset restores, the third the bar's current keys, which is
        // why only the separator and C start out available.
        sk::ToolbarCustomizeDialog dialog(entries(), {"A", "-", "B", "C"}, {"A", "B"});
        QSignalSpy changed(&dialog, &sk::ToolbarCustomizeDialog::layoutChanged);
        auto* available = dialog.findChild<QListWidget*>("lstAvailable");
        auto* current = dialog.findChild<QListWidget*>("lstCurrent");
        auto* add = dialog.findChild<QPushButton*>("cmdAdd");
        auto* remove = dialog.findChild<QPushButton*>("cmdRemove");
        auto* up = dialog.findChild<QPushButton*>("cmdMoveUp");
        auto* down = dialog.findChild<QPushButton*>("cmdMoveDown");
        auto* reset = dialog.findChild<QPushButton*>("cmdReset");
        QVERIFY(available && current && add && remove && up && down && reset);

        // Available: the separator and C (A and B are on the bar already).
        QCOMPARE(available->count(), 2);

        // Removing A from the current A, B leaves B and returns A to the available list, which now
        // holds three.
        current->setCurrentRow(0);
        remove->click();
        QCOMPARE(dialog.layout(), QStringList{"B"});
        QCOMPARE(available->count(), 3);

        // Row 0 of the available list is the separator; add inserts it in front of the selected
        // current row, B.
        available->setCurrentRow(0); // separator, in front of B
        current->setCurrentRow(0);
        add->click();
        QCOMPARE(dialog.layout(), (QStringList{"-", "B"}));
        // Up is disabled on the first row; down moves the separator below B, the selection follows
        // it, and down is then disabled on the last row.
        QVERIFY(!up->isEnabled());
        down->click();
        QCOMPARE(dialog.layout(), (QStringList{"B", "-"}));
        QCOMPARE(current->currentRow(), 1);
        QVERIFY(!down->isEnabled());

        reset->click();
        QCOMPARE(dialog.layout(), (QStringList{"A", "-", "B", "C"}));
        // One signal for each of remove, add, move down and reset; the last one carries the reset
        // layout.
        QCOMPARE(changed.size(), 4);
        QCOMPARE(changed.last().at(0).toStringList(), (QStringList{"A", "-", "B", "C"}));
    }
};

QTEST_MAIN(TestPlatformDialogs)
#include "tst_platform_dialogs.moc"
