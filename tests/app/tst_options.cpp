// The Options dialog: the counts stored in the data file, OK, Cancel and Esc, a read-only
// file; and the new commands offered by the toolbar's Customize only.
#include "CustomizeOffers.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestSql.h"
#include "Unprivileged.h"

#include "app/frmMain.h"
#include "app/frmOptions.h"
#include "data/Backups.h"
#include "data/BuildingSettings.h"
#include "platform/MessageBox.h"
#include "platform/ToolbarCustomizeDialog.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <sys/stat.h>

using sk::MessageBox;
using sk::test::execSql;
using sk::test::querySql;

namespace {

QList<int> shown(frmOptions& dialog)
{
    QList<int> values;
    for (const char* name : {"spnKeepDaily", "spnKeepWeekly", "spnKeepMonthly"})
        values.append(dialog.findChild<QSpinBox*>(name)->value());
    return values;
}

void type(frmOptions& dialog, const QList<int>& values)
{
    int i = 0;
    for (const char* name : {"spnKeepDaily", "spnKeepWeekly", "spnKeepMonthly"})
        dialog.findChild<QSpinBox*>(name)->setValue(values[i++]);
}

QStringList stored(const QString& path)
{
    return querySql(path, "SELECT Name || '=' || Value FROM BuildingSettings ORDER BY Name");
}

} // namespace

class TestOptions : public QObject {
    Q_OBJECT

private slots:
    void theDialogAndItsPage()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmOptions dialog;
        dialog.load();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
        auto* tabs = dialog.findChild<QTabWidget*>("tabOptions");
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Backups"));
        QCOMPARE(shown(dialog), (QList<int>{7, 4, 12}));
        for (const char* name : {"spnKeepDaily", "spnKeepWeekly", "spnKeepMonthly"})
            QCOMPARE(dialog.findChild<QSpinBox*>(name)->minimum(), 0);
    }

    void okStoresCancelAndEscDiscard_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<QStringList>("after");
        const QStringList typed = {"KeepDailyBackups=0", "KeepMonthlyBackups=24",
                                   "KeepWeeklyBackups=9"};
        const QStringList earlier = {"KeepDailyBackups=3", "KeepMonthlyBackups=1",
                                     "KeepWeeklyBackups=2"};
        QTest::newRow("OK") << "ok" << typed;
        QTest::newRow("Enter") << "enter" << typed;
        QTest::newRow("Cancel") << "cancel" << earlier;
        QTest::newRow("Esc") << "esc" << earlier;
    }
    void okStoresCancelAndEscDiscard()
    {
        QFETCH(QString, close);
        QFETCH(QStringList, after);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(execSql(env.databasePath(),
                         "INSERT INTO BuildingSettings VALUES ('KeepDailyBackups', '3'), "
                         "('KeepWeeklyBackups', '2'), ('KeepMonthlyBackups', '1')"),
                 QString());
        frmOptions dialog;
        dialog.load();
        QCOMPARE(shown(dialog), (QList<int>{3, 2, 1}));
        QVERIFY(sk::test::showActive(&dialog));
        type(dialog, {0, 9, 24});
        if (close == "ok")
            dialog.findChild<QPushButton*>("cmdOK")->click();
        else if (close == "cancel")
            dialog.findChild<QPushButton*>("cmdCancel")->click();
        else
            QTest::keyClick(dialog.findChild<QSpinBox*>("spnKeepWeekly"),
                            close == "esc" ? Qt::Key_Escape : Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(),
                 int(close == "ok" || close == "enter" ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(stored(env.databasePath()), after);
        QCOMPARE(MessageBox::shownMessages().size(), 0);
    }

    // A file from an earlier build that may only be read: the defaults are shown, and OK
    // says plainly that nothing was saved, leaving the dialog open.
    void aReadOnlyFileSavesNothingAndSaysSo()
    {
        SK_RUN_AS_NOBODY_IF_ROOT();
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(
            execSql(env.databasePath(), "DROP TABLE BuildingSettings; PRAGMA user_version = 1"),
            QString());
        QVERIFY(::chmod(QFile::encodeName(env.databasePath()).constData(), 0444) == 0);
        const QByteArray before = sk::test::readFile(env.databasePath());
        frmOptions dialog;
        dialog.load();
        QCOMPARE(shown(dialog), (QList<int>{7, 4, 12}));
        QVERIFY(sk::test::showActive(&dialog));
        type(dialog, {1, 1, 1});
        dialog.findChild<QPushButton*>("cmdOK")->click();
        const QList<MessageBox::Shown> messages = MessageBox::shownMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, "The options could not be saved.\r\nThe data file " +
                                       env.databasePath() + " is read-only, so nothing was saved.");
        QCOMPARE(messages[0].icon, MessageBox::Icon::Critical);
        QVERIFY(dialog.isVisible());
        QCOMPARE(sk::test::readFile(env.databasePath()), before);
    }

    // The Visitor Rules page: the defaults, then what OK stores and Cancel leaves.
    void visitorRulesPage_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("OK") << "ok"
                            << QStringList{"VisitorMaxDaysInWindow=3", "VisitorMaxDaysPerYear=42",
                                           "VisitorWindowDays=366"};
        QTest::newRow("Cancel") << "cancel" << QStringList{};
    }
    void visitorRulesPage()
    {
        QFETCH(QString, close);
        QFETCH(QStringList, after);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmOptions dialog;
        dialog.load();
        auto* tabs = dialog.findChild<QTabWidget*>("tabOptions");
        QCOMPARE(tabs->tabText(1), QStringLiteral("Visitor Rules"));
        auto* inWindow = dialog.findChild<QSpinBox*>("spnMaxDaysInWindow");
        auto* window = dialog.findChild<QSpinBox*>("spnWindowDays");
        auto* perYear = dialog.findChild<QSpinBox*>("spnMaxDaysPerYear");
        QVERIFY(inWindow && window && perYear);
        QCOMPARE((QList<int>{inWindow->value(), window->value(), perYear->value()}),
                 (QList<int>{0, 7, 0}));
        QCOMPARE((QList<int>{window->minimum(), window->maximum()}), (QList<int>{1, 366}));
        QCOMPARE(inWindow->minimum(), 0);
        QCOMPARE(perYear->minimum(), 0);
        QVERIFY(sk::test::showActive(&dialog));
        tabs->setCurrentIndex(1);
        inWindow->setValue(3);
        window->setValue(999); // held to its range
        perYear->setValue(42);
        dialog.findChild<QPushButton*>(close == "ok" ? "cmdOK" : "cmdCancel")->click();
        QStringList rules;
        for (const QString& setting : stored(env.databasePath()))
            if (setting.startsWith("Visitor"))
                rules.append(setting);
        QCOMPARE(rules, after);
    }

    // A read-only file shows the building's rules it holds; OK says nothing was saved.
    void aReadOnlyFileShowsTheRules()
    {
        SK_RUN_AS_NOBODY_IF_ROOT();
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        QCOMPARE(execSql(env.databasePath(),
                         "INSERT INTO BuildingSettings VALUES ('VisitorMaxDaysInWindow', '3'), "
                         "('VisitorWindowDays', '14'), ('VisitorMaxDaysPerYear', '42')"),
                 QString());
        QVERIFY(::chmod(QFile::encodeName(env.databasePath()).constData(), 0444) == 0);
        const QByteArray before = sk::test::readFile(env.databasePath());
        frmOptions dialog;
        dialog.load();
        QList<int> shownRules;
        for (const char* name : {"spnMaxDaysInWindow", "spnWindowDays", "spnMaxDaysPerYear"})
            shownRules.append(dialog.findChild<QSpinBox*>(name)->value());
        QCOMPARE(shownRules, (QList<int>{3, 14, 42}));
        QVERIFY(sk::test::showActive(&dialog));
        dialog.findChild<QSpinBox*>("spnMaxDaysPerYear")->setValue(40);
        dialog.findChild<QPushButton*>("cmdOK")->click();
        const QList<MessageBox::Shown> messages = MessageBox::shownMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.endsWith(" is read-only, so nothing was saved."),
                 qPrintable(messages[0].text));
        QVERIFY(dialog.isVisible());
        QCOMPARE(sk::test::readFile(env.databasePath()), before);
    }

    void newCommandsOfferedByCustomize()
    {
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        frmMain w;
        // Not on the designed toolbar, but offered by Customize.
        QVERIFY(!w.toolbarLayout().contains("RestoreData"));
        QVERIFY(!w.toolbarLayout().contains("Options"));
        const QStringList offered = sk::test::offeredByCustomize(env, w);
        QVERIFY2(offered.contains("Restore Data") && offered.contains("Options"),
                 qPrintable(offered.join(", ")));
        // Placed on the bar, each button opens its dialog.
        env.onModal(nullptr);
        w.dispatchToolbarKey("Options");
        w.dispatchToolbarKey("RestoreData");
        w.findChild<QAction*>("mnuFileOptions")->trigger();
        w.findChild<QAction*>("mnuFileRestoreData")->trigger();
        QCOMPARE(env.modalTitles(), (QStringList{"Customize Toolbar", "Options", "Restore Data",
                                                 "Options", "Restore Data"}));
    }
};

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
