// The Options dialog: the counts stored in the data file, OK, Cancel and Esc, a read-only
// file; the data source, the operator's own and never with a password; and the new commands
// offered by the toolbar's Customize only.
#include "CustomizeOffers.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestSql.h"
#include "Unprivileged.h"

#include "app/frmMain.h"
#include "app/frmOptions.h"
#include "data/Backups.h"
#include "data/BuildingSettings.h"
#include "data/DataSource.h"
#include "platform/MessageBox.h"
#include "platform/PgConnection.h"
#include "platform/Settings.h"
#include "platform/ToolbarCustomizeDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>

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

const char* const kServerBoxes[] = {"txtServerHost", "txtServerPort", "txtServerDatabase",
                                    "txtServerUser"};

QStringList typedServer(frmOptions& dialog)
{
    QStringList parts;
    for (const char* name : kServerBoxes)
        parts.append(dialog.findChild<QLineEdit*>(name)->text());
    return parts;
}

void typeServer(frmOptions& dialog, const QStringList& parts)
{
    int i = 0;
    for (const char* name : kServerBoxes)
        dialog.findChild<QLineEdit*>(name)->setText(parts.value(i++));
}

// A server nobody can reach, at once: a socket folder that does not exist.
const QString kNoServer = QStringLiteral("/nonexistent/sk socket ü@2");

// A desk on its data file, STALLKEEPER_SERVER unset, Options loaded.
struct OptionsOnFile {
    OptionsOnFile()
    {
        env.installEmptyDatabase();
        qunsetenv(sk::db::kServerVariable);
        dialog.load();
    }
    sk::test::TestEnv env;
    frmOptions dialog;
};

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

    // The choice of file or server, stored for the operator and read back as the program
    // will open it; a host with spaces, letters beyond ASCII and '@' survives the URI.
    void dataSourceChoiceStoredAndReadBack_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("answer"); // to "Work on this server anyway?", "" for none
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("storedServer");
        QTest::newRow("the file") << false << QStringList{} << "" << true << false;
        QTest::newRow("an unreachable server, kept")
            << true << QStringList{kNoServer, "5433", "Tower B", "desk@2"} << "yes" << true << true;
        QTest::newRow("an unreachable server, not kept")
            << true << QStringList{kNoServer, "5433", "Tower B", "desk@2"} << "no" << false
            << false;
        QTest::newRow("every part left to the defaults")
            << true << QStringList{"", "", "", ""} << "yes" << true << true;
    }
    void dataSourceChoiceStoredAndReadBack()
    {
        QFETCH(bool, server);
        QFETCH(QStringList, typed);
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(bool, storedServer);
        OptionsOnFile desk;
        frmOptions& dialog = desk.dialog;
        auto* file = dialog.findChild<QRadioButton*>("radDataFile");
        auto* onServer = dialog.findChild<QRadioButton*>("radServer");
        QVERIFY(file && onServer);
        QVERIFY(file->isChecked());
        QVERIFY(!dialog.findChild<QLineEdit*>("txtServerHost")->isEnabled());
        QVERIFY(dialog.findChild<QLabel*>("lblServerOverride")->isHidden());
        QVERIFY(sk::test::showActive(&dialog));
        if (server) {
            onServer->click();
            for (const char* name : kServerBoxes)
                QVERIFY(dialog.findChild<QLineEdit*>(name)->isEnabled());
            typeServer(dialog, typed);
        }
        if (!answer.isEmpty())
            MessageBox::queueAnswer(answer == "yes" ? MessageBox::Button::Yes
                                                    : MessageBox::Button::No);
        dialog.findChild<QPushButton*>("cmdOK")->click();
        QCOMPARE(dialog.isVisible(), !closed);
        QCOMPARE(MessageBox::shownMessages().size(), answer.isEmpty() ? 0 : 1);
        if (!answer.isEmpty()) {
            const MessageBox::Shown asked = MessageBox::shownMessages()[0];
            QVERIFY2(asked.text.startsWith("Could not locate the database\r\n"),
                     qPrintable(asked.text));
            QCOMPARE(asked.buttons, MessageBox::Buttons::YesNo);
        }

        const sk::db::DataSource chosen = sk::db::chosenDataSource();
        QCOMPARE(chosen.onServer, storedServer);
        QVERIFY(!chosen.overridden);
        if (storedServer) {
            const std::optional<sk::PgAddress> address = sk::pgAddress(chosen.serverUri);
            QVERIFY2(address, qPrintable(chosen.serverUri));
            QCOMPARE((QStringList{address->host, address->port, address->database, address->user}),
                     typed);
            // Opened again, the page shows what was stored.
            frmOptions again;
            again.load();
            QVERIFY(again.findChild<QRadioButton*>("radServer")->isChecked());
            QCOMPARE(typedServer(again), typed);
        }
    }

    // STALLKEEPER_SERVER wins: the page says so and what it names, never its password, and
    // nothing on the page can be changed or is stored by OK.
    void theVariableOverridesAndDisables_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("shown"); // part of the notice
        QTest::newRow("a URI with a password")
            << "postgresql://desk:s3cr3t-pw@db.example:5433/tower?password=other-pw"
            << "database tower on db.example port 5433 as user desk";
        QTest::newRow("no URI at all") << "SK.mdb"
                                       << "not to a PostgreSQL connection URI";
    }
    void theVariableOverridesAndDisables()
    {
        QFETCH(QString, variable);
        QFETCH(QString, shown);
        sk::test::TestEnv env;
        env.installEmptyDatabase();
        sk::db::saveDataSourceChoice(false, {"stored-host", "", "stored", ""});
        qputenv(sk::db::kServerVariable, variable.toUtf8());
        auto unset = qScopeGuard([] { qunsetenv(sk::db::kServerVariable); });
        frmOptions dialog;
        dialog.load();
        auto* notice = dialog.findChild<QLabel*>("lblServerOverride");
        QVERIFY(!notice->isHidden());
        QVERIFY2(notice->text().contains(shown), qPrintable(notice->text()));
        QVERIFY(notice->text().contains("STALLKEEPER_SERVER"));
        QVERIFY(!notice->text().contains("pw"));
        for (const char* name : {"radDataFile", "radServer", "txtServerHost", "txtServerPort",
                                 "txtServerDatabase", "txtServerUser", "cmdTestConnection"})
            QVERIFY2(!dialog.findChild<QWidget*>(name)->isEnabled(), name);
        QVERIFY(dialog.findChild<QRadioButton*>("radDataFile")->isChecked());
        QVERIFY(sk::test::showActive(&dialog));
        dialog.findChild<QPushButton*>("cmdOK")->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(MessageBox::shownMessages().isEmpty());
        unset.dismiss();
        qunsetenv(sk::db::kServerVariable);
        QVERIFY(!sk::db::chosenDataSource().onServer);
        QCOMPARE(sk::db::storedServerAddress().host, QStringLiteral("stored-host"));
        const QByteArray settings = sk::test::readFile(sk::settingsFilePath());
        QVERIFY(!settings.contains("pw"));
        QVERIFY(!settings.toLower().contains("password"));
    }

    // There is no box for a password; a connection URI pasted into the host box is taken
    // apart, and its password is dropped, not stored.
    void noPasswordIsEverStored_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("user and password before the host")
            << "postgresql://desk:s3cr3t-pw@" +
                   QString::fromLatin1(QUrl::toPercentEncoding(kNoServer)) + ":5433/tower"
            << QStringList{kNoServer, "5433", "tower", "desk"};
        QTest::newRow("password in the query")
            << "postgres:///tower?host=%2Fnonexistent&user=desk&password=s3cr3t-pw"
            << QStringList{"/nonexistent", "", "tower", "desk"};
    }
    void noPasswordIsEverStored()
    {
        QFETCH(QString, pasted);
        QFETCH(QStringList, parts);
        OptionsOnFile desk;
        frmOptions& dialog = desk.dialog;
        for (QLineEdit* box : dialog.findChildren<QLineEdit*>()) {
            QVERIFY2(box->echoMode() == QLineEdit::Normal, qPrintable(box->objectName()));
            QVERIFY(!box->objectName().contains("assword", Qt::CaseInsensitive));
        }
        QVERIFY(sk::test::showActive(&dialog));
        dialog.findChild<QRadioButton*>("radServer")->click();
        auto* host = dialog.findChild<QLineEdit*>("txtServerHost");
        host->setFocus();
        host->setText(pasted);
        dialog.findChild<QLineEdit*>("txtServerUser")->setFocus(); // leaving the box
        QCOMPARE(typedServer(dialog), parts);
        MessageBox::queueAnswer(MessageBox::Button::Yes); // the server cannot be reached
        dialog.findChild<QPushButton*>("cmdOK")->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(!MessageBox::shownMessages().value(0).text.contains("pw"));
        const QByteArray settings = sk::test::readFile(sk::settingsFilePath());
        QVERIFY2(settings.contains("Source=Server"), settings.constData());
        QVERIFY(!settings.contains("pw"));
        QVERIFY(!settings.toLower().contains("password"));
        QVERIFY(!sk::db::chosenDataSource().serverUri.contains("pw"));
    }

    // Test Connection to a server that is not there says so with the program's message.
    void testConnectionToNoServer()
    {
        OptionsOnFile desk;
        frmOptions& dialog = desk.dialog;
        QVERIFY(sk::test::showActive(&dialog));
        dialog.findChild<QRadioButton*>("radServer")->click();
        typeServer(dialog, {kNoServer, "", "tower", ""});
        dialog.findChild<QPushButton*>("cmdTestConnection")->click();
        const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith("Could not locate the database\r\n"),
                 qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, MessageBox::Icon::Critical);
        QVERIFY(dialog.isVisible());
        QVERIFY(!sk::db::chosenDataSource().onServer); // testing stores nothing
    }

    // Every access key of the dialog is its own; the page's keys choose and reach its boxes,
    // and Tab walks them in order.
    void dataSourcePageByKeyboard()
    {
        OptionsOnFile desk;
        frmOptions& dialog = desk.dialog;
        // The page's keys are its own, and none is another page's either.
        static const QRegularExpression mnemonic(QStringLiteral("&([^&])"));
        QWidget* page = dialog.findChild<QWidget*>("pageDataSource");
        QStringList pageKeys;
        QStringList otherKeys;
        auto collect = [&](QWidget* widget, const QString& text) {
            if (const QRegularExpressionMatch m = mnemonic.match(text); m.hasMatch())
                (page->isAncestorOf(widget) ? pageKeys : otherKeys).append(m.captured(1).toLower());
        };
        for (QLabel* label : dialog.findChildren<QLabel*>())
            collect(label, label->text());
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            collect(button, button->text());
        QStringList unique = pageKeys;
        unique.removeDuplicates();
        QCOMPARE(pageKeys.size(), unique.size());
        QCOMPARE(pageKeys.size(), 7);
        for (const QString& key : pageKeys)
            QVERIFY2(!otherKeys.contains(key), qPrintable(key));

        QVERIFY(sk::test::showActive(&dialog));
        auto* tabs = dialog.findChild<QTabWidget*>("tabOptions");
        tabs->setCurrentWidget(dialog.findChild<QWidget*>("pageDataSource"));
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Data source"));
        // A button's access key clicks it animated, a moment later.
        QTest::keyClick(&dialog, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(dialog.findChild<QRadioButton*>("radServer")->isChecked());
        QTest::keyClick(&dialog, Qt::Key_H, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), dialog.findChild<QWidget*>("txtServerHost"));
        for (const char* next : {"txtServerPort", "txtServerDatabase", "txtServerUser",
                                 "cmdTestConnection", "cmdOK"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
        }
        QTest::keyClick(&dialog, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(dialog.findChild<QRadioButton*>("radDataFile")->isChecked());
        QVERIFY(!dialog.findChild<QWidget*>("txtServerHost")->isEnabled());
    }

    // A source that cannot be written (a read-only file here) does not keep the operator
    // from choosing another, when the building's settings were left as they were.
    void aReadOnlyFileDoesNotBlockTheChoice()
    {
        SK_RUN_AS_NOBODY_IF_ROOT();
        OptionsOnFile desk;
        frmOptions& dialog = desk.dialog;
        QVERIFY(::chmod(QFile::encodeName(desk.env.databasePath()).constData(), 0444) == 0);
        QVERIFY(sk::test::showActive(&dialog));
        dialog.findChild<QRadioButton*>("radServer")->click();
        typeServer(dialog, {kNoServer, "", "tower", ""});
        MessageBox::queueAnswer(MessageBox::Button::Yes);
        dialog.findChild<QPushButton*>("cmdOK")->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(sk::db::chosenDataSource().onServer);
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
